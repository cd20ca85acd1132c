/*
 * Test helpers for barcodes. zbarimg decodes image files, and BarcodeReader keeps at most two
 * decodes running, gathering their codes in the order the images were read. zint makes reference
 * images, and ImageGrid tiles images onto one page. Two parsers turn ESC/POS raster commands and
 * TSPL BITMAP commands into monochrome images through fromRows.
 */
#include "tests/support/barcodes.h"

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>

#include <memory>

namespace {

// An image of bits as a printer's data carries them, rows of whole bytes, the first dot in the top bit.
QImage fromRows(const QByteArray &data, qsizetype at, int bytesPerRow, int height, bool setBitPrints)
{
    // Format_Mono keeps a row's dots as the printer does, the first in the top bit
    QImage image(bytesPerRow * 8, height, QImage::Format_Mono);
    // Index 0 is white and 1 black, so a set bit draws black; the TSPL parser passes false, and
    // its bytes are inverted so that a cleared bit draws black.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < height; ++y) {
        // QImage rows are padded to 32 bits, so each row is copied byte by byte rather than as one
        // block.
        uchar *line = image.scanLine(y);
        const char *row = data.constData() + at + qsizetype(y) * bytesPerRow;
        for (int b = 0; b < bytesPerRow; ++b)
            line[b] = setBitPrints ? uchar(row[b]) : uchar(~row[b]);
    }
    return image;
}

} // namespace

namespace {

// Bars stand upright: only rows are scanned, every fourth, which a bar's height crosses many times.
QProcess *startZbar(const QString &path)
{
    auto *zbar = new QProcess;
    // Every symbology is disabled and then only EAN-13 and Code 128 are enabled; x-density=0 turns
    // off column scanning.
    zbar->start(QStringLiteral("zbarimg"),
                {QStringLiteral("-q"), QStringLiteral("--nodbus"), QStringLiteral("-Sdisable"), QStringLiteral("-Sean13.enable"),
                 QStringLiteral("-Scode128.enable"), QStringLiteral("-Sx-density=0"), QStringLiteral("-Sy-density=4"), path});
    return zbar;
}

QStringList codesOf(QProcess *zbar)
{
    QStringList codes;
    // an event loop run meanwhile (a test waiting for its printer) may have seen it end already
    if (zbar->state() != QProcess::NotRunning && !zbar->waitForFinished(120000))
        return codes;
    for (const QString &line : QString::fromLatin1(zbar->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        codes << line.section(u':', 1);
    return codes;
}

} // namespace

QStringList DecodeImageFile(const QString &path)
{
    const std::unique_ptr<QProcess> zbar(startZbar(path));
    return codesOf(zbar.get());
}

BarcodeReader::~BarcodeReader()
{
    // Waits for every decode still running and frees its process.
    Codes();
}

void BarcodeReader::Read(const QString &path)
{
    // A third image waits for the oldest decode first, which keeps the codes in reading order.
    if (m_running.size() >= 2)
        collect();
    m_running.push_back(startZbar(path));
}

void BarcodeReader::collect()
{
    QProcess *oldest = m_running.front();
    m_running.erase(m_running.begin());
    m_codes += codesOf(oldest);
    delete oldest;
}

QStringList BarcodeReader::Codes()
{
    while (!m_running.empty())
        collect();
    return m_codes;
}

QString MakeWithZint(const QString &code, const QString &pngPath)
{
    QProcess zint;
    // A 13-character code is made as EAN, any other as Code 128. The result is empty on success,
    // else zint's own message.
    zint.start(QStringLiteral("zint"), {QStringLiteral("-b"), code.size() == 13 ? QStringLiteral("EANX") : QStringLiteral("CODE128"),
                                       QStringLiteral("--scale=2"), QStringLiteral("-o"), pngPath, QStringLiteral("-d"), code});
    if (!zint.waitForFinished(30000))
        return QStringLiteral("zint did not finish");
    if (zint.exitCode() != 0)
        return QString::fromLocal8Bit(zint.readAllStandardError() + zint.readAllStandardOutput());
    return {};
}

QImage ImageGrid(const std::vector<QImage> &images, int columns, int gap)
{
    int w = 0, h = 0;
    for (const QImage &i : images) {
        w = std::max(w, i.width());
        h = std::max(h, i.height());
    }
    // Cells take the largest image's size, and the row count rounds up: five images in two columns
    // give three rows.
    const int rows = (int(images.size()) + columns - 1) / columns;
    QImage grid(gap + columns * (w + gap), gap + rows * (h + gap), QImage::Format_Grayscale8);
    grid.fill(Qt::white);
    QPainter painter(&grid);
    for (size_t n = 0; n < images.size(); ++n)
        painter.drawImage(gap + int(n % columns) * (w + gap), gap + int(n / columns) * (h + gap), images[n]);
    return grid;
}

std::vector<QImage> EscPosRasterImages(const QByteArray &bytes)
{
    std::vector<QImage> out;
    const QByteArray command("\x1d\x76\x30", 3);
    for (qsizetype at = bytes.indexOf(command); at >= 0 && at + 8 <= bytes.size(); at = bytes.indexOf(command, at + 1)) {
        const auto byte = [&](qsizetype i) { return int(uchar(bytes.at(at + i))); };
        // After GS v 0 and the mode byte come little-endian bytes per row (bytes 4–5) and height
        // (bytes 6–7); the dots start at byte 8.
        const int bytesPerRow = byte(4) + 256 * byte(5), height = byte(6) + 256 * byte(7);
        // An image cut short by the end of the data ends the parse.
        if (at + 8 + qsizetype(bytesPerRow) * height > bytes.size())
            break;
        out.push_back(fromRows(bytes, at + 8, bytesPerRow, height, true));
        // Skips past the dots so that bitmap bytes are not taken for a command; the −1 offsets the
        // +1 in the next search.
        at += 8 + qsizetype(bytesPerRow) * height - 1;
    }
    return out;
}

std::vector<QImage> TsplBitmapImages(const QByteArray &bytes)
{
    std::vector<QImage> out;
    // Captures the width in bytes and the height; the dots start right after the comma that
    // follows the mode.
    static const QRegularExpression head(QStringLiteral("BITMAP \\d+,\\d+,(\\d+),(\\d+),\\d+,"));
    // Latin-1 maps each byte to one character, so match offsets in the text are byte offsets in
    // the data.
    const QString text = QString::fromLatin1(bytes);
    for (auto it = head.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int bytesPerRow = m.captured(1).toInt(), height = m.captured(2).toInt();
        if (m.capturedEnd() + qsizetype(bytesPerRow) * height <= bytes.size())
            out.push_back(fromRows(bytes, m.capturedEnd(), bytesPerRow, height, false));
    }
    return out;
}
