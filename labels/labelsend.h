#pragma once
#include "labels/labelimage.h"
#include "printing/receiptsend.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <vector>

class QWidget;
struct LabelSettings;
struct ReceiptSettings;

// A one-bit label image as ESC/POS raster (GS v 0, a set bit prints), then fed out: a receipt
// printer with a sticker roll prints it as it prints a logo.
QByteArray EscPosLabel(const QImage &mono);
// The same image as a TSPL job, the language of the label printers sold here: the label's size
// and gap, the image as BITMAP (whose 0 bits print), one copy.
QByteArray TsplLabel(const QImage &mono, const QSizeF &sizeMm);
// TSPL's status query (ESC ! ?) and what its answer byte says is wrong, or empty.
inline const QByteArray kTsplStatusQuery("\x1b!?", 3);
QString TsplStatusProblem(char status);

// A PDF with a page the label's size for each label, drawn as vectors; empty, or why not.
QString WriteLabelPdf(const QString &path, const std::vector<LabelContent> &labels, const QSizeF &sizeMm);
// The folder 方式 PDF文件 writes into: 标签's PDF目录, or the data folder's labels/.
QString LabelPdfFolder(const LabelSettings &settings);

// Prints one label the way the settings say (receipt: the 小票打印 settings, for the receipt
// printer), on the calling thread within about timeoutMs; empty, or why it was not printed.
QString SendLabelNow(const LabelContent &label, const LabelSettings &settings, const ReceiptSettings &receipt,
                     int timeoutMs = kReceiptSendMs);
// The same off the GUI thread; a failure is a notice on owner (see SendInBackground), and so is
// a test label (serial 0) that went out.
void SendLabel(QWidget *owner, const LabelContent &label, const LabelSettings &settings);
