/*
 * Tests the dealer directory screen. It lays out a wall of 50 logo tiles from the TeaGG cards by
 * slot, lists every card, and opens a frameless card window on a tile press, a Return key or a
 * list click. Each test adds cards through the DirectoryTest fixture, opens the screen, waits for
 * WallReady, then checks tile geometry, colours sampled from pixmaps and the card window's fields.
 * Bad, cut, missing and oversized logos, a dropped table and a narrow screen show how the layout
 * meets failing input. The last two tests open the screen from a MainWindow's toolbar and check it
 * goes with the window or a second press.
 */
#include "app/mainwindow.h"
#include "app/screenregistry.h"
#include "app/screens.h"
#include "widgets/dbgrid.h"
#include "datalayer/inifile.h"
#include "maintenance/exitbackupwindow.h"
#include "tests/directory/directoryfixture.h"
#include "tests/support/forgedjpeg.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>

namespace {

// The slots the cards of the shop's directory take: every tile but three.
QList<int> usedSlots()
{
    // The test n % 18 != 4 drops 4, 22 and 40, and the next hit, 58, lies past 49, so 47 slots are
    // used.
    QList<int> used;
    for (int n = 0; n < 50; ++n)
        if (n % 18 != 4) // 4, 22 and 40 stay free
            used << n;
    return used;
}

// Helpers that read the open card window: the second column of its ten table rows, and the logo's
// colour at mid width, a third of the way down. A null logo gives an invalid QColor instead of
// reading a pixel from an empty image.
class Directory : public DirectoryTest {
protected:
    QStringList cardValues() const
    {
        QStringList values;
        for (int r = 0; r < 10; ++r)
            values << g_dealerCardWindow->cardTable->item(r, 1)->text();
        return values;
    }
    QColor cardLogoColour() const
    {
        const QImage logo = g_dealerCardWindow->logoLabel->pixmap().toImage();
        return logo.isNull() ? QColor() : logo.pixelColor(logo.width() / 2, logo.height() / 3);
    }
};

// There are 47 coloured cards plus three black ones whose slot is empty, 50 or not a number,
// making 50 logos in all. Only the 47 land on tiles; every other tile shows the empty picture and
// is not clickable, yet the list holds all 50 rows. The inserts go in as one transaction.
TEST_F(Directory, AWallOfFiftyLogosByTheirSlotNumbers)
{
    conn().BeginTransaction();
    for (int n : usedSlots())
        AddCard(QString::number(n), "茶行" + QString::number(n), MakeLogo(SlotColour(n)));
    // Fifty logos in all: three of them on cards whose slot names no tile.
    AddCard("", "没有栏位的茶行", MakeLogo(Qt::black));
    AddCard("50", "栏位太大的茶行", MakeLogo(Qt::black));
    AddCard("七", "栏位不是数字的茶行", MakeLogo(Qt::black));
    conn().Commit();
    ASSERT_EQ(Scalar("select count(*) from TeaGG where length(logoimg) > 0"), "50");
    Open(610);
    // Right after Open the layout is still running, so the progress box shows and the wall is
    // hidden; 610 is the width the wall scroll area ends up with.
    EXPECT_TRUE(screen->progressBox->isVisible());
    EXPECT_EQ(screen->progressBox->title(), "系统广告缓存读入中 请稍候..........................");
    EXPECT_FALSE(screen->wallScroll->isVisible());
    ASSERT_TRUE(WaitForWall());

    EXPECT_FALSE(screen->progressBox->isVisible());
    EXPECT_TRUE(screen->wallScroll->isVisible());
    EXPECT_EQ(screen->loadProgress->maximum(), 50);
    // The bar ends one below its maximum of 50.
    EXPECT_EQ(screen->loadProgress->value(), 49);
    EXPECT_EQ(screen->wallScroll->width(), 610);
    EXPECT_EQ(screen->TileCount(), 50);
    for (int n = 0; n < 50; ++n) {
        const DealerTile *tile = screen->findChild<DealerTile *>("Image" + QString::number(n));
        ASSERT_NE(tile, nullptr) << n;
        // Each tile must sit exactly where the screen's own Layout() places it.
        EXPECT_EQ(tile->geometry(), screen->Layout().TileRect(n));
        const bool used = usedSlots().contains(n);
        EXPECT_EQ(tile->Clickable(), used) << n;
        EXPECT_TRUE(CloseColour(TileColour(tile), used ? SlotColour(n) : EmptyColour()))
            << n << ": " << TileColour(tile).name().toStdString();
        // Every tile pixmap is 253 by 100. With three columns, tile 7 is in row 2, column 1, so
        // its fixed rect gives a 10-pixel margin and gap: x 273 = 10 + 253 + 10 and y 230 = 10 + 2
        // × 110.
        EXPECT_EQ(tile->pixmap().size(), QSize(253, 100)) << n;
    }
    // The eighth tile, third row and second column of three.
    EXPECT_EQ(screen->Tile(7)->geometry(), QRect(273, 230, 253, 100));
    // The list holds every card, those without a tile too.
    EXPECT_EQ(screen->dealerGrid->model()->rowCount(), usedSlots().size() + 3);
    // The cards whose slot names no tile are still reachable through the list.
    EXPECT_TRUE(Listed(screen->dealerGrid, "公司名称").contains("没有栏位的茶行"));
    EXPECT_TRUE(Listed(screen->dealerGrid, "公司名称").contains("栏位不是数字的茶行"));
}

// With no cards, every tile shows the empty picture and is not clickable. Pressing them all and
// clicking into the empty list opens no card and raises no dialog.
TEST_F(Directory, AnEmptyDirectoryShowsTheEmptyPictureEverywhereAndNothingOpens)
{
    Open(400);
    ASSERT_TRUE(WaitForWall());
    EXPECT_EQ(screen->TileCount(), 50);
    for (int n = 0; n < 50; ++n) {
        DealerTile *tile = screen->Tile(n);
        EXPECT_FALSE(tile->Clickable());
        EXPECT_TRUE(CloseColour(TileColour(tile), EmptyColour())) << n;
        QTest::mousePress(tile, Qt::LeftButton);
    }
    EXPECT_FALSE(g_dealerCardWindow->isVisible());
    EXPECT_EQ(screen->dealerGrid->model()->rowCount(), 0);
    QTest::mouseClick(screen->dealerGrid->viewport(), Qt::LeftButton, {}, QPoint(20, 20)); // no row: nothing happens
    EXPECT_FALSE(g_dealerCardWindow->isVisible());
    EXPECT_TRUE(dialogs.Requests().empty());
}

// A non-JPEG logo, a logo cut to 40 bytes and a card with no logo each give a null pixmap on a
// tile that stays clickable. The bad card's window still shows its name, without a logo.
TEST_F(Directory, ABadLogoGivesABlankTileThatStillOpensItsCard)
{
    AddCard("1", "好茶行", MakeLogo(SlotColour(1)));
    AddCard("2", "坏标志茶行", QByteArray("this is no JPEG picture"));
    QByteArray cut = MakeLogo(SlotColour(3));
    cut.truncate(40);
    AddCard("3", "半张标志茶行", cut);
    AddCard("5", "没有标志的茶行");
    Open();
    ASSERT_TRUE(WaitForWall());
    EXPECT_TRUE(CloseColour(TileColour(screen->Tile(1)), SlotColour(1)));
    for (int n : {2, 3, 5}) {
        EXPECT_TRUE(screen->Tile(n)->pixmap().isNull()) << n;
        EXPECT_TRUE(screen->Tile(n)->Clickable()) << n;
    }
    EXPECT_TRUE(CloseColour(TileColour(screen->Tile(6)), EmptyColour())); // the tiles after it came too
    QTest::mousePress(screen->Tile(2), Qt::LeftButton);
    ASSERT_TRUE(g_dealerCardWindow->isVisible());
    EXPECT_EQ(cardValues().first(), "坏标志茶行");
    EXPECT_TRUE(g_dealerCardWindow->logoLabel->pixmap().isNull());
    EXPECT_TRUE(dialogs.Requests().empty());
}

// ForgedJpeg gives a file under 2 KB whose header claims 20000 by 20000 pixels. Tile and card must
// both show img/vt_gg.jpg in its place, and the tile keeps its 253 by 100 size and stays
// clickable.
TEST_F(Directory, ALogoClaimingTwentyThousandPixelsSquareShowsTheDefaultPictureOnTileAndCard)
{
    // A default picture of its own colour: a decoder without a limit fills what the small
    // file lacks with grey, the colour of the fixture's default picture.
    const QColor defaultColour(230, 140, 20);
    QFile picture(folder.Path(QStringLiteral("img/vt_gg.jpg")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly | QIODevice::Truncate));
    picture.write(MakeLogo(defaultColour, QSize(200, 100)));
    picture.close();
    const QByteArray forged = ForgedJpeg(QSize(20000, 20000));
    // This proves the file is small, so a large image could only come from the header's claim.
    ASSERT_LT(forged.size(), 2048);
    AddCard("1", "好茶行", MakeLogo(SlotColour(1)));
    AddCard("3", "巨图茶行", forged);
    Open(610);
    ASSERT_TRUE(WaitForWall());
    EXPECT_TRUE(CloseColour(TileColour(screen->Tile(1)), SlotColour(1)));
    EXPECT_TRUE(screen->Tile(3)->Clickable());
    EXPECT_EQ(screen->Tile(3)->pixmap().size(), QSize(253, 100));
    EXPECT_TRUE(CloseColour(TileColour(screen->Tile(3)), defaultColour)) << TileColour(screen->Tile(3)).name().toStdString();
    QTest::mousePress(screen->Tile(3), Qt::LeftButton);
    ASSERT_TRUE(g_dealerCardWindow->isVisible());
    EXPECT_EQ(cardValues().first(), "巨图茶行");
    EXPECT_TRUE(CloseColour(cardLogoColour(), defaultColour)) << cardLogoColour().name().toStdString();
    EXPECT_TRUE(dialogs.Requests().empty());
}

// Without img/vt_gg.jpg the free tiles get a null pixmap and are not clickable, yet all 50 tiles
// are still built and the one card is listed.
TEST_F(Directory, WithoutTheEmptyPictureTheFreeTilesAreBlank)
{
    QFile::remove(folder.Path("img/vt_gg.jpg"));
    AddCard("0", "茶行", MakeLogo(SlotColour(0)));
    Open();
    ASSERT_TRUE(WaitForWall());
    EXPECT_EQ(screen->TileCount(), 50);
    EXPECT_TRUE(CloseColour(TileColour(screen->Tile(0)), SlotColour(0)));
    EXPECT_TRUE(screen->Tile(1)->pixmap().isNull());
    EXPECT_FALSE(screen->Tile(1)->Clickable());
    EXPECT_EQ(screen->dealerGrid->model()->rowCount(), 1);
}

// With TeaGG dropped, the layout stops: one error dialog names the table, there are no tiles, the
// wall is not ready and the progress box is hidden. The 50 ms wait lets the error arrive before
// the checks.
TEST_F(Directory, ADatabaseErrorStopsTheLayoutWithTheErrorBox)
{
    conn().ExecuteNative("DROP TABLE TeaGG");
    Open();
    QTest::qWait(50);
    ASSERT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    EXPECT_TRUE(dialogs.Requests().front().text.contains("TeaGG"));
    EXPECT_EQ(screen->TileCount(), 0);
    EXPECT_FALSE(screen->WallReady());
    EXPECT_FALSE(screen->progressBox->isVisible());
}

// The card window has the title 广告信息查看, measures 321 by 402 and is frameless. Its Slot is the
// card's slot text, empty for the card opened from the list. A second tile press reloads the open
// window in place, Return on a focused tile opens it, and Escape hides it just as 退出 does.
TEST_F(Directory, PressingATileOrClickingTheListOpensTheRightCard)
{
    AddCard("7", "七号茶行", MakeLogo(SlotColour(7)));
    AddCard("12", "十二号茶行", MakeLogo(SlotColour(12)));
    AddCard("", "无栏位茶行", MakeLogo(SlotColour(30)));
    Open(610);
    ASSERT_TRUE(WaitForWall());

    QTest::mousePress(screen->Tile(7), Qt::LeftButton);
    ASSERT_TRUE(g_dealerCardWindow->isVisible());
    EXPECT_EQ(g_dealerCardWindow->windowTitle(), "广告信息查看");
    EXPECT_EQ(g_dealerCardWindow->size(), QSize(321, 402));
    EXPECT_TRUE(g_dealerCardWindow->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(g_dealerCardWindow->Slot(), "7");
    EXPECT_EQ(cardValues(), QStringList({"七号茶行", "联系人7", "商", "0595-7", "0595-97", "1397", "10007",
                                         "tea7@example.com", "www.tea7.com", "安溪7号"}));
    EXPECT_EQ(g_dealerCardWindow->cardTable->item(2, 0)->text(), "商/农：");
    EXPECT_EQ(g_dealerCardWindow->introText->toPlainText(), "简介7");
    EXPECT_TRUE(CloseColour(cardLogoColour(), SlotColour(7)));

    // A second tile while the card is open shows the second card.
    QTest::mousePress(screen->Tile(12), Qt::LeftButton);
    EXPECT_EQ(g_dealerCardWindow->Slot(), "12");
    EXPECT_EQ(cardValues().first(), "十二号茶行");
    EXPECT_TRUE(CloseColour(cardLogoColour(), SlotColour(12)));

    // The keyboard opens a tile too.
    screen->Tile(7)->setFocus();
    QTest::keyClick(screen->Tile(7), Qt::Key_Return);
    EXPECT_EQ(cardValues().first(), "七号茶行");

    g_dealerCardWindow->exitButton->click(); // 退出 hides it
    EXPECT_FALSE(g_dealerCardWindow->isVisible());

    const int row = int(Listed(screen->dealerGrid, "公司名称").indexOf("无栏位茶行"));
    ASSERT_GE(row, 0);
    ClickRow(screen->dealerGrid, row);
    ASSERT_TRUE(g_dealerCardWindow->isVisible());
    EXPECT_EQ(g_dealerCardWindow->Slot(), "");
    EXPECT_EQ(cardValues().first(), "无栏位茶行");
    EXPECT_EQ(cardValues().at(8), "www.tea.com");
    EXPECT_TRUE(CloseColour(cardLogoColour(), SlotColour(30)));
    QTest::keyClick(g_dealerCardWindow, Qt::Key_Escape);
    EXPECT_FALSE(g_dealerCardWindow->isVisible());
    EXPECT_TRUE(dialogs.Requests().empty());
}

// Copy writes each caption and value on its own line, the first with an ASCII colon and the rest
// with full-width ones, and an apostrophe in the name passes unchanged. Clearing the clipboard
// first makes sure the text comes from this click.
TEST_F(Directory, CopyPutsTheCardsTextOnTheClipboard)
{
    AddCard("3", "O'Brien 茶行", MakeLogo(SlotColour(3)));
    Open();
    ASSERT_TRUE(WaitForWall());
    QTest::mousePress(screen->Tile(3), Qt::LeftButton);
    QApplication::clipboard()->clear();
    g_dealerCardWindow->copyButton->click();
    EXPECT_EQ(QApplication::clipboard()->text(),
              "公司名称:O'Brien 茶行\n联系人：联系人3\n商/农：商\n电话：0595-3\n传真：0595-93\n手机：1393\n"
              "在线QQ：10003\nE-mail：tea3@example.com\n网站：www.tea3.com\n地址：安溪3号\n简介：简介3");
}

// The grid is bound to g_dataModule->dealerQuery and shows four titled columns. Neighbouring rows
// differ in colour, a title click leaves the rows in insertion order, there is no footer, and the
// width is 423.
TEST_F(Directory, TheListShowsItsFourColumnsWithColoursButNoSortOrNumbers)
{
    AddCard("1", "甲");
    AddCard("2", "乙");
    Open();
    ASSERT_TRUE(WaitForWall());
    DBGrid *grid = screen->dealerGrid;
    EXPECT_EQ(grid->query(), g_dataModule->dealerQuery);
    QStringList titles;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        titles << grid->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(titles, QStringList({"公司名称", "商农", "在线QQ", "网站"}));
    EXPECT_NE(grid->RowColour(0), grid->RowColour(1));
    grid->TitleBtnClick(0);
    EXPECT_EQ(Listed(grid, "公司名称"), QStringList({"甲", "乙"}));
    EXPECT_FALSE(grid->FooterVisible());
    EXPECT_EQ(grid->width(), 423);
}

// At width 500 the layout falls back to one column of 200-pixel tiles. Tile n's top is 10 + n ×
// 110, so tile 1 sits at 120 and tile 49 at 5400.
TEST_F(Directory, ANarrowScreenStillLaysOutOneColumn)
{
    AddCard("1", "甲", MakeLogo(SlotColour(1)));
    // The screen is built by hand, so its size is set before show starts the layout.
    screen = g_dealerDirectoryScreen = new DealerDirectoryScreen();
    screen->resize(500, 400); // the wall gets 57 pixels
    screen->show();
    ASSERT_TRUE(WaitForWall());
    EXPECT_EQ(screen->Layout().columns, 1);
    EXPECT_EQ(screen->TileCount(), 50);
    EXPECT_EQ(screen->Tile(1)->geometry(), QRect(10, 120, 200, 100));
    EXPECT_EQ(screen->Tile(49)->geometry(), QRect(10, 49 * 110 + 10, 200, 100));
}

// The toolbar opens the directory as the one list screen; closing the main window while the
// tiles are still coming ends the worker and takes the directory along.
class DirectoryInMainWindow : public DirectoryTest {
protected:
    // Deletes the window if it still exists, which the QPointer tells, and undoes ToolButton17's
    // registration so later tests start without it.
    ~DirectoryInMainWindow() override
    {
        delete window.data();
        UnregisterScreen("ToolButton17");
    }
    QPointer<MainWindow> window;
};

// Closing the main window first brings up the exit backup window, and its 退出系统 button lets the
// window go while tiles are still arriving. With WA_DeleteOnClose the window frees itself and
// takes the directory and card window along, so all three QPointers read null.
TEST_F(DirectoryInMainWindow, TheToolbarOpensItAndAMainWindowCloseEndsTheLayout)
{
    FillWall(QSize(1600, 800));
    RegisterScreens();
    window = new MainWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->dealerDirectoryButton->click();
    ASSERT_NE(g_dealerDirectoryScreen, nullptr);
    screen = g_dealerDirectoryScreen;
    EXPECT_TRUE(Client().childOpen);
    // While the directory is open, the front desk button is disabled.
    EXPECT_FALSE(window->frontDeskButton->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([this] { return screen->TileCount() >= 10; }, 20000));
    // By the time tiles arrive the card window already exists; a QPointer holds it so its removal
    // can be seen.
    const QPointer<DealerCardWindow> card = g_dealerCardWindow;
    ASSERT_FALSE(card.isNull());

    window->close(); // the exit window asks first
    ASSERT_NE(g_exitBackupWindow, nullptr);
    g_exitBackupWindow->exitButton->click(); // 退出系统
    QTest::qWait(100);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(screen.isNull());
    EXPECT_TRUE(card.isNull());
}

// The toolbar button toggles the directory. The first press opens it maximised as 在线广告; the second
// closes it, clears childOpen and enables the front desk button again.
TEST_F(DirectoryInMainWindow, ASecondPressClosesItAndFreesTheToolbar)
{
    RegisterScreens();
    window = new MainWindow();
    window->show();
    window->dealerDirectoryButton->click();
    screen = g_dealerDirectoryScreen;
    ASSERT_FALSE(screen.isNull());
    EXPECT_EQ(screen->windowTitle(), "在线广告");
    EXPECT_TRUE(window->MdiArea->subWindowList().first()->isMaximized());
    window->dealerDirectoryButton->click();
    QTest::qWait(50);
    EXPECT_TRUE(screen.isNull());
    EXPECT_FALSE(Client().childOpen);
    EXPECT_TRUE(window->frontDeskButton->isEnabled());
}

} // namespace
