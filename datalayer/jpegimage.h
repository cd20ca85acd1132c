#pragma once
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// JPEG pictures are decoded and encoded with libjpeg itself; a broken file gives a null image.

// A picture whose header claims more pixels than this is refused before anything is decoded:
// a header can claim 20000 x 20000 pixels in a file of 2 KB.
constexpr qint64 kJpegMaxPixels = 25'000'000;

// How a decode went.
enum class JpegResult { Decoded, Broken, TooLarge };

// atLeast, when valid: libjpeg scales down while decoding (by 1/8 to 8/8) as far as the picture
// still covers atLeast, so a picture shown in a small place never costs its full size.
QImage DecodeJpeg(const QByteArray &bytes, QSize atLeast = QSize(), JpegResult *result = nullptr);
QImage LoadJpeg(const QString &path, QSize atLeast = QSize());
QByteArray EncodeJpeg(const QImage &image, int quality = 85);
