#pragma once
#include "widgets/listscreen.h"
#include "directory/tilelayout.h"

#include <QList>
#include <map>
#include <memory>

class DBGrid;
class DealerTile;
class TileDecodeThread;
class DealerDownloadThread;
class IniFile;
class QGroupBox;
class QLabel;
class QProgressBar;
class QScrollArea;
class DealerCardWindow;

// The dealer directory ("在线广告"): a wall of 50 logo tiles beside the list of every cached
// card. A worker lays the tiles out while the screen shows; when config.ini names a remote
// source, a second worker reads the server's cards and the screen brings the cache up to them.
class DealerDirectoryScreen : public ListScreen {
    Q_OBJECT
public:
    explicit DealerDirectoryScreen(QWidget *parent = nullptr);
    ~DealerDirectoryScreen() override;

    QGroupBox *directoryBox;
    DBGrid *dealerGrid;
    QScrollArea *wallScroll;
    QGroupBox *progressBox;     // the progress box
    QProgressBar *loadProgress;
    QLabel *refreshStatusLabel;           // how the refresh went

    // The tile of a slot, once laid out.
    DealerTile *Tile(int slot) const;
    int TileCount() const { return int(m_tiles.size()); }
    const TileLayout &Layout() const { return m_layout; }
    // True once every tile is there and the list is filled.
    bool WallReady() const { return m_wallReady; }
    // True while a refresh reads the server or waits to be written.
    bool Refreshing() const { return m_download != nullptr; }

public slots:
    void FormShow() override;
    void FormPaint() override;
    void dealerGridCellClicked();
    void ImageClick(DealerTile *tile);
    // The cache refresh: starts the remote read when config.ini names a source.
    void DownloadGG();

protected:
    void FormClose() override;

private:
    void createimage();
    void startTiles(const QList<int> &numbers);
    void placeTile(int slot, const QImage &picture, bool clickable, const QString &company);
    void tilesDone();
    void downloadFinished();
    void applyDownload();
    void stopWorkers();
    DealerCardWindow *card();

    std::unique_ptr<IniFile> m_settings;
    QWidget *m_wall;
    TileLayout m_layout;
    std::map<int, DealerTile *> m_tiles;
    TileDecodeThread *m_worker = nullptr;
    DealerDownloadThread *m_download = nullptr;
    bool m_downloadWaiting = false; // the server's cards came before the wall was ready
    bool m_wallReady = false;
    bool m_stopped = false;
};

extern DealerDirectoryScreen *g_dealerDirectoryScreen;
