/*
 * Runs the dealer directory: a list of cached cards on the left and a wall of logo tiles on the
 * right, laid out by a TileDecodeThread that hands each tile back through queued signals. Each
 * showing reads config.ini and, on the next event-loop turn, lays out the wall and starts the
 * optional server refresh. The server's cards are written into the cache only after the wall is
 * ready, using m_downloadWaiting when they arrive early, and then only the touched tiles are laid
 * out again. stopWorkers runs on close, quit and destruction and sets m_stopped, which makes every
 * later callback return at once.
 */
#include "directory/dealerdirectoryscreen.h"

#include "datalayer/clientstate.h"
#include "widgets/dbgrid.h"
#include "datalayer/dberror.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "datalayer/inifile.h"
#include "datalayer/programfolder.h"
#include "datalayer/query.h"
#include "datalayer/settings.h"
#include "datalayer/datamodule.h"
#include "directory/dealercards.h"
#include "directory/dealerrefresh.h"
#include "directory/dealertile.h"
#include "directory/tiledecodethread.h"
#include "directory/dealercardwindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <utility>

// Global handle, cleared by the destructor only while it still points at this screen.
DealerDirectoryScreen *g_dealerDirectoryScreen = nullptr;

namespace {
// Fixed pixel geometry: the list is 423 wide, the wall starts 10 pixels to its right, and a shown
// refresh status takes 60 pixels below the list.
constexpr int kListWidth = 423;
constexpr int kWallLeft = 433;
constexpr int kStatusHeight = 60;
} // namespace

DealerDirectoryScreen::DealerDirectoryScreen(QWidget *parent) : ListScreen(parent)
{
    setObjectName(QStringLiteral("Form_TeaGG"));
    setWindowTitle(QStringLiteral("在线广告"));
    resize(1061, 653);

    directoryBox = FillWithGroupBox(this, "GroupBox1");

    dealerGrid = new DBGrid(directoryBox);
    dealerGrid->setObjectName(QStringLiteral("DBGrid1"));
    dealerGrid->SetColumns({MakeColumn(QStringLiteral("公司名称")), MakeColumn(QStringLiteral("商农")),
                         MakeColumn(QStringLiteral("在线QQ")), MakeColumn(QStringLiteral("网站"))});
    dealerGrid->SetRowColours(true);
    dealerGrid->SetTitleSort(false);
    dealerGrid->SetFooterVisible(false);
    dealerGrid->setAccessibleName(QStringLiteral("经销商列表"));

    wallScroll = new QScrollArea(directoryBox);
    wallScroll->setObjectName(QStringLiteral("ScrollBox1"));
    wallScroll->setAccessibleName(QStringLiteral("经销商广告墙"));
    // The wall is the scroll area's content widget; createimage resizes it to the layout's wall
    // size before any tile is placed on it.
    m_wall = new QWidget();
    m_wall->setObjectName(QStringLiteral("Wall"));
    wallScroll->setWidget(m_wall);
    // Hidden until the first layout finishes; the progress box stands in its place meanwhile.
    wallScroll->hide();

    progressBox = MakeGroupBox(directoryBox, "GroupBox2", {kWallLeft, 15, 400, 70});
    progressBox->setTitle(QStringLiteral("系统广告缓存读入中 请稍候.........................."));
    loadProgress = new QProgressBar(progressBox);
    loadProgress->setObjectName(QStringLiteral("ProgressBar1"));
    loadProgress->setGeometry(12, 30, 376, 22);
    // The bar counts tiles: placeTile sets it to each slot number as the tile arrives.
    loadProgress->setRange(0, kTileCount);
    loadProgress->setValue(0);
    loadProgress->setAccessibleName(QStringLiteral("读入进度"));

    refreshStatusLabel = new QLabel(directoryBox);
    refreshStatusLabel->setObjectName(QStringLiteral("Label1"));
    refreshStatusLabel->setWordWrap(true);
    refreshStatusLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    refreshStatusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until a refresh starts; while it is hidden, FormPaint gives it no height.
    refreshStatusLabel->hide();

    connect(dealerGrid, &DBGrid::CellClick, this, &DealerDirectoryScreen::dealerGridCellClicked);
    // The main window closing ends the program: no worker may outlive it.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &DealerDirectoryScreen::stopWorkers);

    // The card window comes with the directory and replaces one left from an earlier opening.
    delete g_dealerCardWindow;
    card();

    SetUsedQueries({g_dataModule->dealerQuery});
    AddGrid(dealerGrid);
}

DealerDirectoryScreen::~DealerDirectoryScreen()
{
    stopWorkers();
    // A card still being read stays until its "退出"; a hidden one goes with the directory.
    if (g_dealerCardWindow && !g_dealerCardWindow->isVisible())
        delete g_dealerCardWindow;
    if (g_dealerDirectoryScreen == this)
        g_dealerDirectoryScreen = nullptr;
}

DealerTile *DealerDirectoryScreen::Tile(int slot) const
{
    const auto it = m_tiles.find(slot);
    return it == m_tiles.end() ? nullptr : it->second;
}

DealerCardWindow *DealerDirectoryScreen::card()
{
    // Parented to the main window, the card is not deleted along with the directory and can stay
    // open beside other screens.
    if (!g_dealerCardWindow)
        g_dealerCardWindow = new DealerCardWindow(Client().mainWindow);
    return g_dealerCardWindow;
}

void DealerDirectoryScreen::FormPaint()
{
    const int w = directoryBox->width();
    const int h = directoryBox->height();
    // For example, a box 600 high gives the list 580 pixels while the status is hidden and 520
    // while it is shown.
    const int status = refreshStatusLabel->isHidden() ? 0 : kStatusHeight;
    dealerGrid->setGeometry(5, 15, kListWidth, qMax(0, h - 20 - status));
    refreshStatusLabel->setGeometry(5, h - 5 - status, kListWidth, status);
    // qMax(0, …) keeps sizes from going negative when the box is narrower or shorter than the
    // fixed list and margins.
    wallScroll->setGeometry(kWallLeft, 15, qMax(0, w - kListWidth - 20), qMax(0, h - 20));
    // Centres the progress box over the wall, or aligns it left when the wall is narrower; a
    // 600-wide wall puts it at 433 + 100 = 533.
    progressBox->move(kWallLeft + qMax(0, (wallScroll->width() - progressBox->width()) / 2), progressBox->y());
}

void DealerDirectoryScreen::FormShow()
{
    // Settings are read on each showing and released on close; DownloadGG does nothing without
    // them.
    m_settings = std::make_unique<IniFile>(DataPath(QStringLiteral("config.ini")));
    // The wall's width is read once the frame has its final size, after this showing.
    QTimer::singleShot(0, this, [this] {
        createimage();
        DownloadGG();
    });
}

void DealerDirectoryScreen::FormClose()
{
    stopWorkers();
    m_settings.reset();
}

void DealerDirectoryScreen::createimage()
{
    // This runs from a zero-delay timer, which can fire after the screen has already been stopped.
    if (m_stopped)
        return;
    // FormPaint runs first so wallScroll has its current width before LayOutTiles sizes the tiles
    // to it.
    FormPaint();
    wallScroll->hide();
    m_layout = LayOutTiles(wallScroll->width());
    m_wall->resize(m_layout.WallSize());
    loadProgress->setMaximum(kTileCount);
    loadProgress->setValue(0);
    // The first run lays out every slot; a refresh later lays out only the slots it touched.
    startTiles(AllSlots());
}

void DealerDirectoryScreen::startTiles(const QList<int> &numbers)
{
    std::vector<TileSource> sources;
    try {
        // The sources are read on this thread over the shared connection and handed to the worker
        // by move.
        sources = ReadTileSources(g_dataModule->connection, numbers);
    } catch (const DbError &e) {
        // Before the wall is ready, the progress box is hidden so it does not stay up with nothing
        // coming; after that, a failed re-layout leaves the wall as it was.
        if (!m_wallReady)
            progressBox->hide();
        Dialogs::ShowError(this, e.text());
        return;
    }
    QByteArray emptyPicture;
    // The default picture is read from disk here and handed to the worker; a missing file leaves
    // it empty.
    QFile file(ProgramPath(QStringLiteral("img/vt_gg.jpg")));
    if (file.open(QIODevice::ReadOnly))
        emptyPicture = file.readAll();
    // The previous worker is waited for and deleted before its replacement starts, so m_worker
    // never points at a deleted thread.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
    m_worker = new TileDecodeThread(std::move(sources), emptyPicture, QSize(m_layout.tileWidth, kTileHeight), this);
    // Queued connections deliver each tile and the final layoutDone on this thread, in the order
    // the worker sent them.
    connect(m_worker, &TileDecodeThread::tileReady, this, &DealerDirectoryScreen::placeTile, Qt::QueuedConnection);
    connect(m_worker, &TileDecodeThread::layoutDone, this, &DealerDirectoryScreen::tilesDone, Qt::QueuedConnection);
    m_worker->start();
}

void DealerDirectoryScreen::placeTile(int slot, const QImage &picture, bool clickable, const QString &company)
{
    if (m_stopped)
        return; // handed over just before the stop
    // A reference into the map: the first picture for a slot creates the tile there, and later
    // ones only replace its picture.
    DealerTile *&tile = m_tiles[slot];
    if (!tile) {
        tile = new DealerTile(slot, m_wall);
        tile->setGeometry(m_layout.TileRect(slot));
        // The lambda captures the tile pointer itself, so a press always reports the tile that was
        // pressed.
        connect(tile, &DealerTile::pressed, this, [this, t = tile] { ImageClick(t); });
        tile->show();
    }
    tile->SetPicture(picture, clickable, company);
    if (!m_wallReady)
        loadProgress->setValue(slot);
}

void DealerDirectoryScreen::tilesDone()
{
    if (m_stopped)
        return;
    // Only the first finished layout reveals the wall and opens the list; later ones from
    // refreshes only go on to a parked refresh.
    if (!m_wallReady) {
        m_wallReady = true;
        progressBox->hide();
        wallScroll->show();
        Guarded(this, [this] {
            Query *list = g_dataModule->dealerQuery;
            dealerGrid->SetQuery(list);
            list->Reopen(kDealerListStatement);
        });
    }
    // A refresh that finished during the first layout was parked; it is applied here, so cache
    // writes never overlap that layout.
    if (m_downloadWaiting) {
        m_downloadWaiting = false;
        applyDownload();
    }
}

void DealerDirectoryScreen::ImageClick(DealerTile *tile)
{
    // The slot number is read back from the tile's name.
    const QString slot = tile->objectName().mid(QStringLiteral("Image").size());
    Guarded(this, [this, &slot] { card()->ShowSlot(slot); });
}

void DealerDirectoryScreen::dealerGridCellClicked()
{
    // A click on a closed or empty list shows no card.
    Silently([this] {
        const Query *list = g_dataModule->dealerQuery;
        if (!list->Active() || list->IsEmpty())
            return;
        card()->ShowCard(CurrentCard(*list));
    });
}

void DealerDirectoryScreen::DownloadGG()
{
    // Starts at most one refresh, and only while the screen is running with settings loaded.
    if (m_stopped || m_download || !m_settings)
        return;
    const QString source = DealerSource(*m_settings);
    if (source.isEmpty())
        return; // no server named: the cache stays as it is
    refreshStatusLabel->setText(QStringLiteral("正在从服务器更新经销商信息..."));
    refreshStatusLabel->show();
    FormPaint();
    m_download = new DealerDownloadThread(source, this);
    // The queued connection runs downloadFinished on this thread, where it may touch the widgets
    // and the connection.
    connect(m_download, &QThread::finished, this, &DealerDirectoryScreen::downloadFinished, Qt::QueuedConnection);
    m_download->start();
}

void DealerDirectoryScreen::downloadFinished()
{
    // A finish that arrives after a stop, or after the thread was abandoned, is ignored.
    if (m_stopped || !m_download)
        return;
    // finished can be emitted just before the thread fully ends, so wait() makes sure run() has
    // returned before its results are read.
    m_download->wait();
    if (!m_download->Succeeded()) {
        refreshStatusLabel->setText(QStringLiteral("未能从服务器更新经销商信息，显示的是本机保存的信息：") + m_download->Error());
        delete m_download;
        m_download = nullptr;
        return;
    }
    // The cards are written once the wall stands, so no tile is laid out twice at once.
    if (!m_wallReady && m_worker)
        m_downloadWaiting = true;
    else
        applyDownload();
}

void DealerDirectoryScreen::applyDownload()
{
    // Ownership moves into a unique_ptr, so the thread is deleted when this returns on every path,
    // and Refreshing() turns false at once.
    const std::unique_ptr<DealerDownloadThread> download(m_download);
    m_download = nullptr;
    Connection &conn = g_dataModule->connection;
    RefreshOutcome out;
    try {
        // Local cards are compared with the server's and the differences written; a DbError from
        // reading the local cards is reported like a write error.
        out = ApplyRefresh(PlanRefresh(ReadLocalCards(conn), download->Cards()), conn);
    } catch (const DbError &e) {
        out.error = e.text();
    }
    if (!out.error.isEmpty()) {
        refreshStatusLabel->setText(QStringLiteral("经销商信息未能全部写入本机：") + out.error);
        Dialogs::ShowError(this, out.error);
    } else if (out.added + out.changed + out.removed == 0) {
        refreshStatusLabel->setText(QStringLiteral("经销商信息已是最新。"));
    } else {
        refreshStatusLabel->setText(QStringLiteral("经销商信息已更新：新增 %1 条，更改 %2 条，删除 %3 条。")
                            .arg(out.added)
                            .arg(out.changed)
                            .arg(out.removed));
    }
    if (!m_wallReady)
        return; // the layout failed: there is no wall or list to bring up to date
    // The list is requeried only when the cache actually changed.
    if (out.added + out.changed + out.removed > 0)
        Guarded(this, [] { g_dataModule->dealerQuery->Requery(); });
    // Only the wall slots whose cards changed are laid out again.
    if (!out.tiles.isEmpty())
        startTiles(out.tiles);
}

void DealerDirectoryScreen::stopWorkers()
{
    // Set first, so callbacks already queued by the workers return without acting.
    m_stopped = true;
    if (m_worker) {
        // The layout worker is asked to stop and waited for, so it is gone before the screen it
        // reports to.
        m_worker->requestInterruption();
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
    // The refresh is never waited for: its connect can hang for the driver's login time-out.
    if (m_download) {
        // Abandon lets the thread delete itself once it ends; exchange clears the pointer first,
        // so no later call reaches it.
        std::exchange(m_download, nullptr)->Abandon();
        m_downloadWaiting = false;
    }
}
