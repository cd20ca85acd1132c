/*
 * Turns label contents into something a printer takes: raster bytes for a receipt or label
 * printer, or painted pages for the system printer or a PDF. rowBytes packs a one-bit image into
 * rows of bytes, which EscPosLabel wraps as GS v 0 and TsplLabel as a TSPL BITMAP job, each with
 * its own bit polarity. paintPages draws labels as vectors, one page each, on a QPdfWriter or
 * QPrinter. SendLabelNow picks one of these paths by the settings' mode, and SendLabel runs it off
 * the GUI thread, turning its reason into a notice.
 */
#include "labels/labelsend.h"

#include "datalayer/programfolder.h"
#include "labels/labelsettings.h"
#include "printing/escpos.h"
#include "printing/receiptsettings.h"

#include <QDateTime>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// The image's rows as bytes, eight dots a byte from the left, the first dot in the top bit.
QByteArray rowBytes(const QImage &mono, bool setBitPrints)
{
    const QImage image = mono.convertToFormat(QImage::Format_Mono);
    // in Format_Mono index 0 is black here (MonoOnly conversion puts black first); read colours
    const bool zeroIsBlack = qGray(image.color(0)) < qGray(image.color(1));
    // A 320-dot row packs into 40 bytes; 321 dots need 41, the last byte holding one dot.
    const int bytesPerRow = (image.width() + 7) / 8;
    QByteArray out;
    out.reserve(bytesPerRow * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const uchar *line = image.constScanLine(y);
        for (int b = 0; b < bytesPerRow; ++b) {
            // After this a set bit means a black dot.
            uchar dark = zeroIsBlack ? uchar(~line[b]) : line[b];
            // dots beyond the width are blank paper
            if (b == bytesPerRow - 1 && image.width() % 8)
                dark &= uchar(0xff << (8 - image.width() % 8));
            // ESC/POS prints set bits and TSPL's BITMAP prints clear ones, so the same image is
            // inverted for the latter.
            out += char(setBitPrints ? dark : uchar(~dark));
        }
    }
    return out;
}

QByteArray twoBytes(int v)
{
    // Low byte first, so 300 becomes 0x2c then 0x01.
    return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff);
}

QPageLayout labelPage(const QSizeF &sizeMm)
{
    // ExactMatch keeps the label's own size instead of snapping it to the nearest standard paper,
    // and with no margins the painter's origin is the label's corner, as DrawLabel expects.
    return QPageLayout(QPageSize(sizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                       QMarginsF());
}

// Paints the labels a page each on a device whose pages are the label's size.
QString paintPages(QPagedPaintDevice &device, const std::vector<LabelContent> &labels, const QSizeF &sizeMm)
{
    QPainter painter;
    if (!painter.begin(&device))
        return QStringLiteral("无法开始打印");
    // The painter's units per mm come from the device's resolution, e.g. 1200 dpi gives about
    // 47.2.
    const double unitsPerMm = device.logicalDpiX() / 25.4;
    QString problem;
    for (size_t i = 0; i < labels.size(); ++i) {
        // A new page before every label but the first, so n labels make n pages.
        if (i > 0)
            device.newPage();
        // The first label that does not draw stops the run with its reason; pages drawn before it
        // stay on the device.
        if (!DrawLabel(painter, labels[i], sizeMm, unitsPerMm, &problem))
            break;
    }
    painter.end();
    return problem;
}

} // namespace

QByteArray EscPosLabel(const QImage &mono)
{
    const int bytesPerRow = (mono.width() + 7) / 8;
    // GS v 0 with mode 0, then the width in bytes and the height in dots, two bytes each low
    // first, the rows, and ESC d 2 to feed two lines past the print.
    return EscPos::Initialise + QByteArray("\x1d\x76\x30\x00", 4) + twoBytes(bytesPerRow) + twoBytes(mono.height()) +
           rowBytes(mono, true) + QByteArray("\x1b\x64\x02", 3);
}

QByteArray TsplLabel(const QImage &mono, const QSizeF &sizeMm)
{
    // The BITMAP width is in bytes, so an image 320 dots wide gives 40; the last field, 0, is
    // TSPL's overwrite mode.
    const QByteArray head = QStringLiteral("SIZE %1 mm,%2 mm\r\nGAP 2 mm,0 mm\r\nDIRECTION 1\r\nCLS\r\nBITMAP 0,0,%3,%4,0,")
                                .arg(sizeMm.width())
                                .arg(sizeMm.height())
                                .arg((mono.width() + 7) / 8)
                                .arg(mono.height())
                                .toLatin1();
    // The CRLF after the raw rows ends the binary data before the PRINT command.
    return head + rowBytes(mono, false) + QByteArray("\r\nPRINT 1,1\r\n");
}

QString TsplStatusProblem(char status)
{
    const auto s = static_cast<unsigned char>(status);
    // The bits are tested from the lowest up and the first set one is reported, so 0x06 reads as
    // paper jam only; empty when none of the five is set.
    if (s & 0x01)
        return QStringLiteral("标签打印机打印头未合上");
    if (s & 0x02)
        return QStringLiteral("标签打印机卡纸");
    if (s & 0x04)
        return QStringLiteral("标签打印机缺纸");
    if (s & 0x08)
        return QStringLiteral("标签打印机碳带用完");
    if (s & 0x10)
        return QStringLiteral("标签打印机暂停中");
    return {};
}

QString WriteLabelPdf(const QString &path, const std::vector<LabelContent> &labels, const QSizeF &sizeMm)
{
    QPdfWriter pdf(path);
    // The high resolution gives the vector drawing fine units per mm.
    pdf.setResolution(1200);
    pdf.setPageLayout(labelPage(sizeMm));
    pdf.setTitle(QStringLiteral("标签"));
    return paintPages(pdf, labels, sizeMm);
}

QString LabelPdfFolder(const LabelSettings &settings)
{
    return settings.pdfFolder.isEmpty() ? DataPath(QStringLiteral("labels")) : settings.pdfFolder;
}

QString SendLabelNow(const LabelContent &label, const LabelSettings &settings, const ReceiptSettings &receipt,
                     int timeoutMs)
{
    QString problem;
    // The image is drawn only for the modes that send a raster, and LabelImage fills problem when
    // it returns a null image.
    const auto image = [&] { return LabelImage(label, settings.SizeMm(), &problem); };
    switch (settings.mode) {
    case LabelMode::Off:
        return QStringLiteral("标签打印未开启");
    case LabelMode::ReceiptPrinter: {
        const QImage mono = image();
        if (mono.isNull())
            return problem;
        // The receipt printer's own mode decides the transport; the ESC/POS bytes are the same
        // either way.
        if (receipt.mode == ReceiptMode::Network)
            return SendToNetwork(receipt.host, receipt.port, EscPosLabel(mono), timeoutMs);
        if (receipt.mode == ReceiptMode::Device)
            return SendToDevice(receipt.device, EscPosLabel(mono), timeoutMs);
        return QStringLiteral("小票打印机应设为“网络”或“设备”方式才能打印标签");
    }
    case LabelMode::LabelPrinter: {
        const QImage mono = image();
        if (mono.isNull())
            return problem;
        // The status query and TsplStatusProblem let SendToRawPrinter put the printer's own
        // complaint into the reason.
        return SendToRawPrinter(settings.host, settings.port, TsplLabel(mono, settings.SizeMm()), kTsplStatusQuery,
                                TsplStatusProblem, timeoutMs);
    }
    case LabelMode::SystemPrinter: {
        // SystemPrinterNamed fills problem when it finds no printer.
        const QPrinterInfo info = SystemPrinterNamed(settings.printer, problem);
        if (info.isNull())
            return problem;
        QPrinter printer(info, QPrinter::HighResolution);
        printer.setDocName(QStringLiteral("标签"));
        printer.setPageLayout(labelPage(settings.SizeMm()));
        return paintPages(printer, {label}, settings.SizeMm());
    }
    case LabelMode::Pdf: {
        const QString folder = LabelPdfFolder(settings);
        // mkpath also succeeds when the folder already exists.
        if (!QDir().mkpath(folder))
            return QStringLiteral("无法创建文件夹: ") + folder;
        // The serial and a timestamp to the second name the file, so reprints of one bag land in
        // separate files unless sent within the same second.
        const QString name = QStringLiteral("标签%1_%2.pdf")
                                 .arg(label.serial)
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
        return WriteLabelPdf(QDir(folder).filePath(name), {label}, settings.SizeMm());
    }
    }
    // Reached only for a mode value outside the enum.
    return {};
}

void SendLabel(QWidget *owner, const LabelContent &label, const LabelSettings &settings)
{
    // The receipt settings are read here on the GUI thread and copied, with label and settings,
    // into the job the background thread runs.
    const ReceiptSettings receipt = CurrentReceiptSettings();
    // a label of a bag is counted before it prints; a test label is not
    const bool counted = label.serial > 0;
    // Only a counted label's failure adds the reprint hint, and only a test label gets a message
    // on success.
    SendInBackground(
        owner, [label, settings, receipt] { return SendLabelNow(label, settings, receipt); },
        [counted](const QString &reason) {
            return QStringLiteral("标签没有打印（") + reason +
                   (counted ? QStringLiteral("）。这一袋已记录，可按“重印”再打印。") : QStringLiteral("）。"));
        },
        counted ? QString() : QStringLiteral("测试标签已送到打印机。"));
}
