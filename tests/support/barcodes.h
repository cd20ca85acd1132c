#pragma once
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

// Barcodes as other programs make and read them: zint's command line writes a code as a PNG,
// zbarimg (EAN-13 and Code 128 only) reads every code in an image back.

// Each code zbarimg finds in the image file, as its digits; empty when none or zbarimg failed.
QStringList DecodeImageFile(const QString &path);

// zbarimg on many images, two at a time beside the caller's own work (the machine has two cores).
class BarcodeReader {
public:
    ~BarcodeReader();
    // Starts reading the file; waits for an earlier one first while two are under way.
    void Read(const QString &path);
    // Every code found in every file read, once all are done.
    QStringList Codes();

private:
    void collect();
    std::vector<class QProcess *> m_running;
    QStringList m_codes;
};
// Writes the code with zint (EAN-13 for 13 digits, else Code 128) to a PNG; empty, or zint's reason.
QString MakeWithZint(const QString &code, const QString &pngPath);
// Images side by side in rows of columns, with white between them so each keeps its quiet zones.
QImage ImageGrid(const std::vector<QImage> &images, int columns, int gap = 24);
// The images a byte stream carries as ESC/POS raster (GS v 0, a set bit prints), in order.
std::vector<QImage> EscPosRasterImages(const QByteArray &bytes);
// The images a byte stream carries as TSPL BITMAP (a 0 bit prints), in order.
std::vector<QImage> TsplBitmapImages(const QByteArray &bytes);
