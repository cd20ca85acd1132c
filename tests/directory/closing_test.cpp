#include "datalayer/inifile.h"
#include "datalayer/settings.h"
#include "directory/dealerrefresh.h"
#include "tests/directory/directoryfixture.h"

#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

// Closing the directory at any moment of the layout: the worker is stopped and waited for, no
// tile reaches the closed screen, the toolbar is given back, and Qt sees no object used from
// the wrong thread. This file also runs built with the address and undefined-behaviour checks.
namespace {

enum class Moment { BeforeTheLayoutStarts, BeforeTheFirstTile, MidWay, RightAfterTheLastTile, WithTheWallStanding };

struct CloseCase {
    const char *name;
    Moment moment;
};

void PrintTo(const CloseCase &c, std::ostream *os)
{
    *os << c.name;
}

class ClosingDuringTheLayout : public DirectoryTest, public ::testing::WithParamInterface<CloseCase> {
protected:
    bool reach(Moment moment)
    {
        switch (moment) {
        case Moment::BeforeTheLayoutStarts:
            return true;
        case Moment::BeforeTheFirstTile:
            return QTest::qWaitFor([this] { return screen->findChild<TileDecodeThread *>() != nullptr; }, 20000);
        case Moment::MidWay:
            return QTest::qWaitFor([this] { return screen->TileCount() >= 25; }, 20000);
        case Moment::RightAfterTheLastTile:
            return QTest::qWaitFor([this] { return screen->TileCount() == 50; }, 20000);
        case Moment::WithTheWallStanding:
            return WaitForWall();
        }
        return false;
    }
};

TEST_P(ClosingDuringTheLayout, StopsTheWorkerAndNoTileArrivesAfterwards)
{
    FillWall(QSize(1200, 600));
    Client().childOpen = true;
    Open(); // not deleted on close: the test looks at it afterwards
    ASSERT_TRUE(reach(GetParam().moment));
    const int tiles = screen->TileCount();
    // Logos decode at tile size, so quickly that the wall can be finished before "MidWay" is
    // seen; what must hold is that nothing after the close changes it.
    const bool readyAtClose = screen->WallReady();

    screen->close();
    EXPECT_EQ(screen->findChild<TileDecodeThread *>(), nullptr); // stopped, waited for and gone
    EXPECT_EQ(toolbarEnabled, 1);
    EXPECT_FALSE(Client().childOpen);
    QTest::qWait(200); // whatever was already on its way is delivered now, and dropped
    EXPECT_EQ(screen->TileCount(), tiles);
    EXPECT_EQ(screen->WallReady(), readyAtClose);
    if (GetParam().moment < Moment::MidWay)
        EXPECT_FALSE(screen->WallReady());
    delete screen.data();
    EXPECT_TRUE(g_dealerCardWindow == nullptr); // the hidden card window went with it
}

INSTANTIATE_TEST_SUITE_P(Moments, ClosingDuringTheLayout,
                         ::testing::Values(CloseCase{"BeforeTheLayoutStarts", Moment::BeforeTheLayoutStarts},
                                           CloseCase{"BeforeTheFirstTile", Moment::BeforeTheFirstTile},
                                           CloseCase{"MidWay", Moment::MidWay},
                                           CloseCase{"RightAfterTheLastTile", Moment::RightAfterTheLastTile},
                                           CloseCase{"WithTheWallStanding", Moment::WithTheWallStanding}),
                         [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

// A main window holding a new directory as its maximised MDI child, as the toolbar opens it.
QMainWindow *MainWindowWithTheDirectory(QPointer<DealerDirectoryScreen> &screen)
{
    auto *main = new QMainWindow();
    auto *area = new QMdiArea(main);
    main->setCentralWidget(area);
    main->resize(1100, 700);
    main->show();
    screen = g_dealerDirectoryScreen = new DealerDirectoryScreen();
    area->addSubWindow(screen)->showMaximized();
    return main;
}

// The main window going (it takes its MDI children along) while the tiles are coming.
TEST_F(DirectoryTest, TheMainWindowGoingMidWayEndsTheWorker)
{
    FillWall(QSize(1200, 600));
    QMainWindow *main = MainWindowWithTheDirectory(screen);
    ASSERT_TRUE(QTest::qWaitFor([this] { return screen->TileCount() >= 10; }, 20000));
    delete main;
    EXPECT_TRUE(screen.isNull());
    QTest::qWait(100);
}

// A dealer server that takes every connection and never says a word, as a server does whose
// database has hung.
class SilentListener {
public:
    SilentListener()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                m_accepted << socket;
        });
    }
    bool Listening() const { return m_server.isListening(); }
    quint16 Port() const { return m_server.serverPort(); }
    int Accepted() const { return int(m_accepted.size()); }
    // Drops every connection, so that a client still waiting learns that nothing will come.
    void HangUp()
    {
        for (QTcpSocket *socket : std::as_const(m_accepted))
            socket->abort();
    }

private:
    QTcpServer m_server;
    QList<QTcpSocket *> m_accepted;
};

enum class Leaving { TheScreenCloses, TheMainWindowGoes };

class LeavingDuringTheConnect : public DirectoryTest, public ::testing::WithParamInterface<Leaving> {};

// Closing the directory, or quitting (the main window takes the directory along), while the
// refresh waits in its connect for a server that never answers: nothing waits for the connect,
// the worker is left to end on its own and its result is dropped, the local cards stay.
TEST_P(LeavingDuringTheConnect, NothingWaitsForTheServerAndTheCardsStay)
{
    AddCard("1", "甲", MakeLogo(SlotColour(1)));
    AddCard("2", "乙");
    const QString before = Scalar("select group_concat(ID||'|'||公司名称||'|'||栏位, ';') from TeaGG");
    SilentListener server;
    ASSERT_TRUE(server.Listening());
    {
        IniFile ini(folder.Path("config.ini"));
        ASSERT_TRUE(ini.WriteString(ConfigKey::DealerSection, ConfigKey::DealerSource,
                                    "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=" + QString::number(server.Port()) +
                                        ";Database=postgres;Uid=postgres;"));
    }
    QMainWindow *main = MainWindowWithTheDirectory(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Accepted() > 0; }, 20000));
    ASSERT_TRUE(screen->Refreshing());
    const QPointer<DealerDownloadThread> worker = screen->findChild<DealerDownloadThread *>();
    ASSERT_FALSE(worker.isNull());

    if (GetParam() == Leaving::TheScreenCloses) {
        screen->close();
        EXPECT_FALSE(screen->Refreshing());
    } else {
        delete main;
        main = nullptr;
        EXPECT_TRUE(screen.isNull());
    }
    // Still in its connect: let go, not waited for.
    ASSERT_FALSE(worker.isNull());
    EXPECT_TRUE(worker->isRunning());
    EXPECT_EQ(worker->parent(), nullptr);

    server.HangUp();
    EXPECT_TRUE(QTest::qWaitFor([&] { return worker.isNull(); }, 30000)); // it ended and went by itself
    EXPECT_EQ(Scalar("select group_concat(ID||'|'||公司名称||'|'||栏位, ';') from TeaGG"), before);
    if (screen)
        EXPECT_EQ(screen->refreshStatusLabel->text(), "正在从服务器更新经销商信息..."); // no result reached it
    EXPECT_TRUE(dialogs.Requests().empty());
    delete main;
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingDuringTheConnect,
                         ::testing::Values(Leaving::TheScreenCloses, Leaving::TheMainWindowGoes),
                         [](const ::testing::TestParamInfo<Leaving> &info) {
                             return std::string(info.param == Leaving::TheScreenCloses ? "TheScreenCloses"
                                                                                        : "TheMainWindowGoes");
                         });

// A card window left open outlives the directory until its "退出".
TEST_F(DirectoryTest, AnOpenCardStaysWhenTheDirectoryCloses)
{
    AddCard("2", "乙", MakeLogo(SlotColour(2)));
    Open();
    screen->setAttribute(Qt::WA_DeleteOnClose); // as the main window opens it
    ASSERT_TRUE(WaitForWall());
    QTest::mousePress(screen->Tile(2), Qt::LeftButton);
    ASSERT_TRUE(g_dealerCardWindow->isVisible());
    screen->close();
    QTest::qWait(50);
    EXPECT_TRUE(screen.isNull());
    ASSERT_NE(g_dealerCardWindow, nullptr);
    EXPECT_TRUE(g_dealerCardWindow->isVisible());
    g_dealerCardWindow->exitButton->click();
    EXPECT_FALSE(g_dealerCardWindow->isVisible());
}

} // namespace
