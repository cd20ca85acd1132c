/*
 * Decodes JPEG bytes or a file into an RGB888 QImage, optionally shrunk while decoding, and
 * encodes a QImage back to JPEG bytes with libjpeg. Each function turns libjpeg's fatal errors
 * into a longjmp back to its own setjmp, where it destroys the libjpeg state and returns an empty
 * result. LoadJpeg reads the whole file and hands it to DecodeJpeg.
 */
#include "datalayer/jpegimage.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace {
// libjpeg reports fatal errors through a callback that must not return.
struct ErrorManager {
    // Must stay the first member: onError casts libjpeg's error pointer back to ErrorManager to
    // reach jump.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void onError(j_common_ptr info)
{
    // Makes setjmp return 1, so the caller takes its cleanup branch.
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

// Warnings and trace messages are dropped instead of being printed.
void quiet(j_common_ptr, int) {}
} // namespace

QImage DecodeJpeg(const QByteArray &bytes, QSize atLeast, JpegResult *result)
{
    JpegResult unused = JpegResult::Broken;
    JpegResult *volatile outcome = result ? result : &unused; // volatile: it lives across setjmp
    *outcome = JpegResult::Broken;
    // Empty input is reported as Broken.
    if (bytes.isEmpty())
        return QImage();
    jpeg_decompress_struct info{};
    ErrorManager err{};
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    err.pub.emit_message = quiet;
    QImage image; // declared before setjmp so a jump never skips its construction
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return QImage();
    }
    jpeg_create_decompress(&info);
    // A progressive picture keeps all its coefficients in memory; past this libjpeg gives up.
    info.mem->max_memory_to_use = 256L * 1024 * 1024;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    // Checked right after the header, before any pixel buffer exists; the qint64 product cannot
    // overflow as 32-bit arithmetic could.
    if (qint64(info.image_width) * qint64(info.image_height) > kJpegMaxPixels) {
        jpeg_destroy_decompress(&info);
        *outcome = JpegResult::TooLarge;
        return QImage();
    }
    info.out_color_space = JCS_RGB;
    info.scale_denom = 8;
    info.scale_num = 8;
    if (atLeast.isValid()) {
        // Tries 1/8 up to 7/8 and keeps the first that covers atLeast, else 8/8: a 4000x3000
        // picture with atLeast 800x600 gives 500x375 at 1/8, then 1000x750 at 2/8, which is kept.
        for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
            jpeg_calc_output_dimensions(&info);
            if (int(info.output_width) >= atLeast.width() && int(info.output_height) >= atLeast.height())
                break;
        }
    }
    jpeg_start_decompress(&info);
    image = QImage(int(info.output_width), int(info.output_height), QImage::Format_RGB888);
    // Allocation of a huge image can fail.
    if (image.isNull()) {
        jpeg_destroy_decompress(&info);
        return QImage();
    }
    while (info.output_scanline < info.output_height) {
        // RGB888 rows match libjpeg's 3-byte RGB samples, so rows are decoded straight into the
        // image.
        JSAMPROW row = image.scanLine(int(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    *outcome = JpegResult::Decoded;
    return image;
}

QImage LoadJpeg(const QString &path, QSize atLeast)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    // An unopenable file gives a null image.
    return DecodeJpeg(file.readAll(), atLeast);
}

QByteArray EncodeJpeg(const QImage &source, int quality)
{
    if (source.isNull())
        return QByteArray();
    // Gives 3-byte RGB rows to match input_components.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    ErrorManager err{};
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = onError;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    // Also frees any buffer jpeg_mem_dest allocated before the error.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return QByteArray();
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so that must be set first.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // size is only final after jpeg_finish_compress; the bytes are copied before libjpeg's buffer
    // is freed.
    QByteArray out(reinterpret_cast<const char *>(buffer), qsizetype(size));
    std::free(buffer);
    return out;
}
