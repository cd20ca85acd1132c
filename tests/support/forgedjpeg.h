#pragma once
#include "datalayer/jpegimage.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

// A real, small JPEG file whose frame header is changed to claim the size given: a file of a
// few hundred bytes that a decoder without a limit would lay out at that size.
inline QByteArray ForgedJpeg(QSize claimed)
{
    QImage image(16, 16, QImage::Format_RGB888);
    image.fill(Qt::darkGreen);
    QByteArray bytes = EncodeJpeg(image);
    // The baseline frame header: FF C0, length (2), precision (1), height (2), width (2).
    const qsizetype frame = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    if (frame < 0)
        return QByteArray();
    const auto put = [&bytes](qsizetype at, int value) {
        bytes[at] = char((value >> 8) & 0xFF);
        bytes[at + 1] = char(value & 0xFF);
    };
    put(frame + 5, claimed.height());
    put(frame + 7, claimed.width());
    return bytes;
}
