/*
 * Decodes the tile pictures off the interface thread and emits one tileReady per snapshot entry,
 * in order, then layoutDone. The default picture is decoded and scaled at most once per run, on
 * the first tile that needs it, and reused after that; each logo is decoded to the tile size and
 * then stretched to fill it exactly.
 */
#include "directory/tiledecodethread.h"

#include "datalayer/jpegimage.h"

TileDecodeThread::TileDecodeThread(std::vector<TileSource> tiles, QByteArray defaultPicture, QSize tileSize, QObject *parent)
    : QThread(parent), m_tiles(std::move(tiles)), m_defaultPicture(std::move(defaultPicture)), m_tileSize(tileSize)
{
}

void TileDecodeThread::run()
{
    // Stretched to the tile here, so the interface thread only wraps the picture.
    const auto fit = [this](const QImage &image) {
        // A null image stays null, so a logo that fails to decode reaches the tile as a blank
        // picture.
        return image.isNull() ? image : image.scaled(m_tileSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    QImage emptyTile;
    bool emptyDecoded = false;
    const auto defaultPicture = [&] {
        if (!emptyDecoded) {
            emptyTile = fit(DecodeJpeg(m_defaultPicture, m_tileSize));
            emptyDecoded = true;
        }
        return emptyTile;
    };
    for (const TileSource &tile : m_tiles) {
        if (isInterruptionRequested())
            return;
        if (!tile.entry) {
            emit tileReady(tile.slot, defaultPicture(), false, QString());
            continue;
        }
        // Only TooLarge swaps in the default picture; any other failure passes the null logo
        // through.
        JpegResult decoded = JpegResult::Broken;
        const QImage logo = DecodeJpeg(tile.logo, m_tileSize, &decoded);
        emit tileReady(tile.slot, decoded == JpegResult::TooLarge ? defaultPicture() : fit(logo), true, tile.company);
    }
    // A stop request after the last tile still suppresses layoutDone.
    if (!isInterruptionRequested())
        emit layoutDone();
}
