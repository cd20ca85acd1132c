#include "app/aboutwindow.h"
#include "app/helpwindow.h"
#include "app/mainwindow.h"
#include "app/screenregistry.h"
#include "app/screens.h"
#include "datalayer/programfolder.h"
#include "contacts/supplierbook.h"
#include "inventory/inventoryscreen.h"
#include "inventory/blendportiondialog.h"
#include "purchasing/intakescreen.h"
#include "sales/frontdeskscreen.h"
#include "datalayer/clientstate.h"
#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "datalayer/inifile.h"
#include "widgets/labelededit.h"
#include "datalayer/datamodule.h"
#include "maintenance/exitbackupwindow.h"
#include "tests/support/testfolder.h"
#include "tests/support/scalerig.h"
#include "tests/support/stockcheck.h"
#include "datalayer/runsql.h"
#include "datalayer/query.h"
#include "scale/scalereader.h"
#include "scale/scalesettings.h"
#include <QLabel>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Fixture for main-window tests; it shares the test folder and the dialog script, and owns the
// window it opened.
class MainWindow : public ::testing::Test {
protected:
    // Must run before open, because the window reads the user and permission from config.ini as it
    // starts; the status panel shows them as "当前用户：" + user + two spaces + permission.
    void login(const QString &user, const QString &permission)
    {
        IniFile ini(folder.Path("config.ini"));
        ini.WriteString("登陆用户", "用户名", user);
        ini.WriteString("登陆用户", "权限", permission);
    }
    ::MainWindow *open()
    {
        // WA_DeleteOnClose makes the window delete itself when it closes, which is why it is held
        // in a QPointer.
        window = new ::MainWindow();
        window->setAttribute(Qt::WA_DeleteOnClose);
        // The window is built and shown only after the global data module is created and set up;
        // the database-backed tests reach it through g_dataModule.
        g_dataModule = new DataModule();
        g_dataModule->FormCreate();
        window->show();
        return window;
    }
    ~MainWindow() override
    {
        delete window.data();
        delete g_dataModule;
        UnregisterScreen("ToolButton2");
        UnregisterScreen("ToolButton6");
        UnregisterScreen("N15");
        UnregisterScreen("N25");
    }
    // The window that opened last for a close request.
    ExitBackupWindow *exitWindow() { return g_exitBackupWindow; }

    // Holds the config.ini, skins, data and backup paths that the window and the checks use.
    TestFolder folder;
    // Collects the dialogs the code asks for; the tests read them back through Requests, Count and
    // Texts.
    Dialogs::Script dialogs;
    // QPointer becomes null once the window deletes itself on close, so tests can check
    // window.isNull() after an exit.
    QPointer<::MainWindow> window;
};

// An advanced user sees nine toolbar buttons and seven menus, and user management is enabled.
TEST_F(MainWindow, ShowsItsToolbarMenusAndStatus)
{
    login("admin", "高级用户");
    ::MainWindow *w = open();
    EXPECT_EQ(w->windowTitle(), "Tessaly 2.10 beta");
    QStringList captions;
    for (QToolButton *b : w->ToolButtons())
        captions << b->text();
    EXPECT_EQ(captions, (QStringList{"前台销售", "进贷管理", "库存管理", "销售记录", "退货管理", "欠款管理", "支出管理",
                                     "系统统计", "经销商查询"}));
    QStringList menus;
    for (QAction *a : w->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{"系统(&S)", "窗口(&C)", "维护选项(&W)", "数据库(&D)", "工具(&T)", "系统统计(&J)", "帮助(&H)"}));
    EXPECT_EQ(w->backupRestoreAction->text(), "备份与还原");
    EXPECT_EQ(w->stockMovesAction->text(), "库存变动与修改记录");
    EXPECT_EQ(w->StatusPanel(0), "当前用户：admin  高级用户");
    EXPECT_EQ(Client().currentUser, "admin");
    EXPECT_TRUE(w->manageUsersAction->isEnabled());
}

// Only "普通用户" loses user management and backup/restore; an advanced user and an empty permission
// both keep them, and every user can change their password.
TEST_F(MainWindow, OrdinaryUsersLoseUserManagementAndRestore)
{
    for (const char *permission : {"普通用户", "高级用户", ""}) {
        login("clerk", QString::fromUtf8(permission));
        ::MainWindow *w = open();
        // For example, the third pass writes "" as the permission; it differs from "普通用户", so both
        // actions are expected to stay enabled.
        const bool ordinary = QString::fromUtf8(permission) == "普通用户";
        EXPECT_EQ(w->manageUsersAction->isEnabled(), !ordinary) << permission;
        EXPECT_EQ(w->backupRestoreAction->isEnabled(), !ordinary) << permission;
        EXPECT_TRUE(w->changePasswordAction->isEnabled());
        // Each permission needs a fresh window, because the permission is read from config.ini
        // only when the window opens.
        delete window.data();
        delete g_dataModule;
    }
}

// The skin is looked up under the folder's skins directory by the name stored in 界面选择/路径, and its
// text becomes the application stylesheet.
TEST_F(MainWindow, TheSkinNamedInTheSettingsIsApplied)
{
    QDir(folder.Path()).mkpath("skins");
    QFile skin(folder.Path("skins/green.skn"));
    ASSERT_TRUE(skin.open(QIODevice::WriteOnly));
    skin.write("QToolBar { background: #00aa00; }");
    skin.close();
    IniFile(folder.Path("config.ini")).WriteString("界面选择", "路径", "green.skn");
    ::MainWindow *w = open();
    EXPECT_EQ(w->SkinFile(), folder.Path("skins/green.skn"));
    EXPECT_TRUE(qApp->styleSheet().contains("#00aa00"));
    delete window.data();
    delete g_dataModule;
    // The stylesheet is application-wide, so it is cleared before the second open; otherwise the
    // missing-skin check would still see the green rule.
    qApp->setStyleSheet(QString());
    // A skin file that does not exist leaves the stylesheet empty and raises no dialog.
    IniFile(folder.Path("config.ini")).WriteString("界面选择", "路径", "missing.skn");
    EXPECT_TRUE(open()->isVisible()); // no skin, no error
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(MainWindow, WithoutLoginTheStatusHasTwoBlanks)
{
    // With no user and no permission written, the panel keeps only the prefix and the two
    // separating spaces.
    EXPECT_EQ(open()->StatusPanel(0), "当前用户：  ");
}

// A list screen opens maximized in the MDI area and locks every other toolbar button until it
// closes, either by a second press of its own button or by its close box.
TEST_F(MainWindow, OneListScreenAtATime)
{
    int made = 0;
    // The factory counts its calls, so the test can tell a fresh instance from a reused one.
    RegisterScreen("ToolButton2", OpenWay::ListScreen, [&made] {
        ++made;
        auto *w = new QWidget();
        w->setObjectName("Form_jh");
        return w;
    });
    ::MainWindow *w = open();
    w->intakeButton->click();
    ASSERT_EQ(w->MdiArea->subWindowList().size(), 1);
    EXPECT_TRUE(w->MdiArea->subWindowList().first()->isMaximized());
    // childOpen is the client-wide flag that records that a list screen is open.
    EXPECT_TRUE(Client().childOpen);
    for (QToolButton *b : w->ToolButtons())
        EXPECT_EQ(b->isEnabled(), b == w->intakeButton) << b->text().toStdString();

    w->intakeButton->click(); // the second press closes it
    // The close is finished by queued events, so they are processed before the sub-window list is
    // checked.
    QApplication::processEvents();
    QTest::qWait(50);
    EXPECT_TRUE(w->MdiArea->subWindowList().isEmpty());
    EXPECT_FALSE(Client().childOpen);
    for (QToolButton *b : w->ToolButtons())
        EXPECT_TRUE(b->isEnabled());

    // The earlier instance was destroyed, so this press calls the factory a second time and made
    // reaches 2.
    w->intakeButton->click(); // a fresh instance, closed by its own close box
    EXPECT_EQ(made, 2);
    w->MdiArea->subWindowList().first()->close();
    QTest::qWait(50);
    EXPECT_FALSE(Client().childOpen);
    EXPECT_TRUE(w->frontDeskButton->isEnabled());
}

// The keys F2 to F9 map to the first eight toolbar buttons in order; the ninth button, 经销商查询, has
// no key, an empty tooltip and no entry in ScreenMenu.
TEST_F(MainWindow, FunctionKeysOpenTheToolbarScreensAsTheirButtonsDo)
{
    int made = 0;
    for (const char *name : {"ToolButton2", "ToolButton6"})
        RegisterScreen(name, OpenWay::ListScreen, [&made, name] {
            ++made;
            auto *w = new QWidget();
            w->setObjectName(QString::fromLatin1(name));
            return w;
        });
    ::MainWindow *w = open();
    // Each key is named on its button and in the menu.
    QStringList tips;
    for (QToolButton *b : w->ToolButtons())
        tips << b->toolTip();
    // Each tooltip is the caption followed by " (F" + key + ")"; the ninth button's is empty.
    EXPECT_EQ(tips, (QStringList{"前台销售 (F2)", "进贷管理 (F3)", "库存管理 (F4)", "销售记录 (F5)", "退货管理 (F6)",
                                 "欠款管理 (F7)", "支出管理 (F8)", "系统统计 (F9)", ""}));
    auto *menu = w->menuBar()->findChild<QMenu *>("ScreenMenu");
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction *a : menu->actions())
        entries << a->text() + u' ' + a->shortcut().toString();
    EXPECT_EQ(entries, (QStringList{"前台销售 F2", "进贷管理 F3", "库存管理 F4", "销售记录 F5", "退货管理 F6",
                                    "欠款管理 F7", "支出管理 F8", "系统统计 F9"}));

    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // F3 belongs to 进贷管理, the second button, whose screen is registered as "ToolButton2".
    QTest::keyClick(w, Qt::Key_F3);
    ASSERT_EQ(w->MdiArea->subWindowList().size(), 1);
    EXPECT_EQ(w->MdiArea->subWindowList().first()->widget()->objectName(), "ToolButton2");
    EXPECT_FALSE(w->stockButton->isEnabled());
    // Another screen's key waits, as its button does, while one list screen is open.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_F4);
    // The F4 above goes to whichever widget has focus, which may be inside the open child; it
    // opens nothing and the factory count stays at 1.
    EXPECT_EQ(w->MdiArea->subWindowList().size(), 1);
    EXPECT_EQ(made, 1);
    QTest::keyClick(w, Qt::Key_F3); // the open screen's key closes it, as a second press does
    QTest::qWait(50);
    EXPECT_TRUE(w->MdiArea->subWindowList().isEmpty());
    QTest::keyClick(w, Qt::Key_F4);
    ASSERT_EQ(w->MdiArea->subWindowList().size(), 1);
    EXPECT_EQ(w->MdiArea->subWindowList().first()->widget()->objectName(), "ToolButton6");
    EXPECT_EQ(made, 2);
}

// Alt+D opens the 数据库(&D) menu when no list screen is open; once one is open, Alt+D presses that
// screen's "删除(&D)" button instead.
TEST_F(MainWindow, AltDPressesTheListScreensDeleteButtonThoughTheDatabaseMenuSharesTheLetter)
{
    // Both underline D; the screen's button was only focused, so its letter did nothing.
    int pressed = 0;
    RegisterScreen("ToolButton2", OpenWay::ListScreen, [&pressed] {
        auto *w = new QWidget();
        w->setObjectName("Form_jh");
        auto *remove = new QPushButton(QStringLiteral("删除(&D)"), w);
        QObject::connect(remove, &QPushButton::clicked, [&pressed] { ++pressed; });
        return w;
    });
    ::MainWindow *w = open();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // No list screen is open yet, so the menu opens as a popup; it is closed before the screen is
    // opened.
    QTest::keyClick(w, Qt::Key_D, Qt::AltModifier); // no list screen: the menu opens
    EXPECT_NE(QApplication::activePopupWidget(), nullptr);
    if (QWidget *menu = QApplication::activePopupWidget())
        menu->close();
    w->intakeButton->click();
    ASSERT_EQ(w->MdiArea->subWindowList().size(), 1);
    QTest::keyClick(w, Qt::Key_D, Qt::AltModifier);
    QTest::qWait(300); // the button's pressed look lasts a moment
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MainWindow, AScreenThatFailsToOpenLeavesTheToolbarFree)
{
    // A factory that throws must reach the user as exactly one error dialog, and must not leave
    // childOpen set or the toolbar locked.
    RegisterScreen("ToolButton2", OpenWay::ListScreen, []() -> QWidget * { throw std::runtime_error("broken"); });
    ::MainWindow *w = open();
    w->intakeButton->click();
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    EXPECT_FALSE(Client().childOpen);
    EXPECT_TRUE(w->frontDeskButton->isEnabled());
}

// N25 opens as a plain tool window and leaves the main window usable; N15 disables the main window
// until the tool window closes.
TEST_F(MainWindow, ToolWindowsDisableTheMainWindowOrNot)
{
    QPointer<QWidget> book, notes;
    RegisterScreen("N15", OpenWay::DisablingTool, [&book] { return book = new QWidget(); });
    RegisterScreen("N25", OpenWay::Tool, [&notes] { return notes = new QWidget(); });
    ::MainWindow *w = open();
    w->notepadAction->trigger();
    EXPECT_TRUE(w->isEnabled());
    w->customersAction->trigger();
    EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(book->isEnabled()); // usable while the main window waits
    book->close();
    QTest::qWait(50);
    // The tool window is destroyed on close, and only then is the main window enabled again.
    EXPECT_TRUE(book.isNull());
    EXPECT_TRUE(w->isEnabled());
    notes->close();
}

TEST_F(MainWindow, HelpAndAboutOpen)
{
    RegisterScreens();
    ::MainWindow *w = open();
    w->helpAction->trigger();
    EXPECT_TRUE(w->isEnabled());
    ASSERT_NE(g_helpWindow, nullptr);
    ASSERT_TRUE(g_helpWindow->isVisible());
    const QString help = g_helpWindow->helpBodyText->toPlainText();
    // The help text must name the function keys, the blend step, and the native-separator paths of
    // the data file and the backup folder.
    for (const QString &part : {QStringLiteral("F2 前台销售"), QStringLiteral("F9 系统统计"), QStringLiteral("加入配茶"),
                                QDir::toNativeSeparators(DataPath("data/datas.mdb")),
                                QDir::toNativeSeparators(folder.Path("bakdata")), QStringLiteral("还原")})
        EXPECT_TRUE(help.contains(part)) << part.toStdString();
    // Escape closes it, pressed on the window itself.
    QApplication::setActiveWindow(g_helpWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(g_helpWindow));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : g_helpWindow, Qt::Key_Escape);
    QTest::qWait(20);
    // Escape may delete the help window or only hide it; either outcome passes.
    EXPECT_TRUE(g_helpWindow == nullptr || !g_helpWindow->isVisible());
    w->aboutAction->trigger();
    QWidget *box = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == "Form_about" && top->isVisible())
            box = top;
    ASSERT_NE(box, nullptr);
    // The about box opens at a fixed 450 × 306, and its Button1 hides it.
    EXPECT_EQ(box->size(), QSize(450, 306));
    box->findChild<QPushButton *>("Button1")->click();
    EXPECT_FALSE(box->isVisible());
}

// Opening intake or inventory also creates a hidden companion (the supplier book, the blend
// portion dialog); closing the screen destroys both, and their globals return to null.
TEST_F(MainWindow, IntakeAndInventoryComeWithTheirHiddenCompanionsAndTakeThemAlong)
{
    RegisterScreens();
    ::MainWindow *w = open();
    struct Case {
        QToolButton *button;
        std::function<QWidget *()> screen, companion;
    };
    // The lambdas read the globals again on each call, so the checks after the close see them
    // become null.
    for (const Case &c : {Case{w->intakeButton, [] { return static_cast<QWidget *>(g_intakeScreen); },
                               [] { return static_cast<QWidget *>(g_supplierBook); }},
                          Case{w->stockButton, [] { return static_cast<QWidget *>(g_inventoryScreen); },
                               [] { return static_cast<QWidget *>(g_blendPortionDialog); }}}) {
        c.button->click();
        QApplication::processEvents();
        ASSERT_NE(c.screen(), nullptr) << c.button->objectName().toStdString();
        EXPECT_TRUE(c.screen()->isVisible());
        ASSERT_NE(c.companion(), nullptr);
        EXPECT_FALSE(c.companion()->isVisible());
        c.button->click(); // the second press closes the screen, and its companion goes too
        QTest::qWait(50);
        // Null here shows that the screen was deleted and not just hidden.
        EXPECT_EQ(c.screen(), nullptr);
        EXPECT_EQ(c.companion(), nullptr);
        EXPECT_FALSE(Client().childOpen);
    }
}

// A lot number not in stock clears the field and puts the message in the status bar instead of a
// dialog, so the next scan can be typed at once.
TEST_F(MainWindow, AnUnknownLotNumberAtTheFrontDeskIsNamedInTheStatusBar)
{
    RegisterScreens();
    ::MainWindow *w = open();
    w->ToolButtons().first()->click(); // 前台销售
    QApplication::processEvents();
    ASSERT_NE(g_frontDeskScreen, nullptr);
    g_frontDeskScreen->lotNumberEdit->setText("T9999");
    g_frontDeskScreen->lookUpButton->click();
    EXPECT_TRUE(g_frontDeskScreen->lotNumberEdit->text().isEmpty());
    EXPECT_EQ(w->mainStatusBar->currentMessage(), "没有编号为“T9999”的茶叶，请确认编号是否正确");
    // An empty request list shows that no dialog was raised.
    EXPECT_TRUE(dialogs.Requests().empty()) << "no box in the way of the next scan";
}

// The counter as the clerk works it in the program: F2 opens the front desk and, there, weighs
// (the main window's F2 and the screen's once cancelled each other out); a lot bought without a
// sale price stops at 单价; Enter on 出售 sells.
TEST_F(MainWindow, AWholeSaleGoesByEnterAndFunctionKeysWithTheScaleOnF2)
{
    // Stands in for the scale in continuous mode; its port is written into the scale settings, so
    // the front desk reads from it.
    ScaleRig rig("continuous");
    ASSERT_TRUE(rig.Start());
    {
        IniFile ini(folder.Path("config.ini"));
        ScaleSettings settings;
        settings.port = rig.Port();
        settings.protocol = ScaleProtocol::Continuous;
        ASSERT_TRUE(WriteScaleSettings(ini, settings));
    }
    RegisterScreens();
    ::MainWindow *w = open();
    Connection &conn = g_dataModule->connection;
    // The lot has 10 of 10 remaining and no sale price, so the desk stops at 单价 first.
    ASSERT_TRUE(RunSQL("insert into 库存管理(编号,品种,产地,毛净茶,剩余重量,总重量,入库日期) "
                       "values('N1','龙井','杭州','净茶',10,10,'2026-03-01')",
                       conn));
    JournalStoredLots(conn);
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    // Keys go to whichever widget has focus, as they would from the clerk, and the short wait lets
    // each step move the focus.
    auto key = [](Qt::Key k) {
        QTest::keyClick(QApplication::focusWidget(), k);
        QTest::qWait(50);
    };
    auto type = [](const char *text) { QTest::keyClicks(QApplication::focusWidget(), text); };
    QTest::keyClick(w, Qt::Key_F2); // 前台销售
    QApplication::processEvents();
    FrontDeskScreen *desk = g_frontDeskScreen;
    ASSERT_NE(desk, nullptr);
    desk->lotNumberEdit->Edit()->setFocus(); // where the clerk's scanner types
    type("N1");
    key(Qt::Key_Return);
    ASSERT_EQ(desk->remainingEdit->text(), "10");
    ASSERT_EQ(QApplication::focusWidget(), desk->priceEdit->Edit()) << "no sale price: 单价 first";
    type("150");
    key(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), desk->weightEdit->Edit());
    // The rig reports 0.415 kg as stable; the wait holds until the desk's scale label has picked
    // up that reading.
    rig.Weigh(0.415, "stable");
    ASSERT_TRUE(WaitFor([&] { return desk->Label_scale->text() == "0.415 kg"; }, 2000));
    // Inside the front desk, F2 takes the weight instead of closing the screen, as the last check
    // of the test confirms.
    key(Qt::Key_F2); // 称重
    EXPECT_EQ(desk->weightEdit->text(), "0.415");
    // The total is the weight times the unit price: 0.415 × 150 = 62.25.
    EXPECT_EQ(desk->totalEdit->text(), "62.25");
    ASSERT_EQ(QApplication::focusWidget(), desk->Edit_tendered->Edit());
    type("100");
    key(Qt::Key_Return);
    // The change is the amount tendered less the total: 100 − 62.25 = 37.75.
    EXPECT_EQ(desk->Edit_change->text(), "37.75");
    ASSERT_EQ(QApplication::focusWidget(), desk->sellButton);
    key(Qt::Key_Return); // 出售
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定出售此商品!"}));
    Query q(&conn, "check");
    q.Reopen("Select 编号,单价,重量,总金额,实收款,称重 From 销售记录");
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("编号").AsString(), "N1");
    EXPECT_DOUBLE_EQ(q.FieldByName("单价").AsFloat(), 150);
    EXPECT_DOUBLE_EQ(q.FieldByName("重量").AsFloat(), 0.415);
    EXPECT_DOUBLE_EQ(q.FieldByName("总金额").AsFloat(), 62.25);
    // 实收款 records the 62.25 charged, not the 100 tendered.
    EXPECT_DOUBLE_EQ(q.FieldByName("实收款").AsFloat(), 62.25);
    EXPECT_EQ(q.FieldByName("称重").AsString(), "True");
    EXPECT_EQ(w->MdiArea->subWindowList().size(), 1) << "F2 weighed; it did not close the front desk";
    // The shared scale gets default settings back, so the rig's port does not carry into later
    // tests.
    SharedScale().Configure(ScaleSettings{});
}

// Closing goes through the exit window: while it shows, the main window stays visible but
// disabled, and 取消 restores it without setting closeFlag.
TEST_F(MainWindow, CloseIsRefusedUntilTheExitWindowLetsIt)
{
    ::MainWindow *w = open();
    w->exitAction->trigger();
    ASSERT_NE(exitWindow(), nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isEnabled());
    exitWindow()->cancelButton->click(); // 取消: back to work
    QTest::qWait(50);
    EXPECT_TRUE(w->isEnabled());
    // closeFlag stays false after a cancel, so the next close request asks again.
    EXPECT_FALSE(Client().closeFlag);
    EXPECT_EQ(exitWindow(), nullptr);

    w->close(); // again: a new exit window
    ASSERT_NE(exitWindow(), nullptr);
    exitWindow()->exitButton->click(); // 退出系统, unticked: no backup
    QTest::qWait(50);
    EXPECT_TRUE(window.isNull());
    // Passes if no bakdata folder exists, or if it exists but is empty.
    EXPECT_FALSE(QDir(folder.Path("bakdata")).exists() && !QDir(folder.Path("bakdata")).isEmpty());
}

// While a disabling tool window is open, the close box is refused outright; once the main window
// is enabled, close is still refused, but it opens the exit window.
TEST_F(MainWindow, ADisabledMainWindowRefusesItsCloseBox)
{
    QPointer<QWidget> book;
    RegisterScreen("N15", OpenWay::DisablingTool, [&book] { return book = new QWidget(); });
    ::MainWindow *w = open();
    w->customersAction->trigger();
    ASSERT_FALSE(w->isEnabled());
    EXPECT_FALSE(w->close()); // as the window manager's close box asks
    EXPECT_EQ(exitWindow(), nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(book->isVisible());
    book->close();
    QTest::qWait(50);
    ASSERT_TRUE(w->isEnabled());
    // close returns false here as well: the window stays open until the exit window lets it close.
    EXPECT_FALSE(w->close()); // enabled again: the close goes through the exit window
    EXPECT_NE(exitWindow(), nullptr);
}

// Leaving through the exit window closes and deletes every other top-level window, the about box
// included.
TEST_F(MainWindow, EveryOtherWindowClosesWithTheMainWindow)
{
    RegisterScreens();
    ::MainWindow *w = open();
    w->aboutAction->trigger();
    QPointer<QWidget> about = g_aboutWindow;
    ASSERT_TRUE(about && about->isVisible());
    w->exitAction->trigger();
    ASSERT_NE(exitWindow(), nullptr);
    exitWindow()->exitButton->click(); // 退出系统
    QTest::qWait(50);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(about.isNull()); // closed, and gone as it closes
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible()) << top->objectName().toStdString();
}

// At both sizes, every visible direct child of the stock and blend tabs must lie inside the MDI
// viewport, and the stock grid's footer must show.
TEST_F(MainWindow, TheInventoryFitsTheDesignSizeWithItsTotalsInSight)
{
    RegisterScreens();
    // Each size gets a fresh window and data module, deleted at the end of the pass.
    for (const QSize size : {QSize(1063, 754), QSize(1024, 738)}) {
        ::MainWindow *w = open();
        w->resize(size);
        w->stockButton->click();
        QApplication::processEvents();
        ASSERT_NE(g_inventoryScreen, nullptr);
        const QWidget *area = w->MdiArea->viewport();
        // Lists with their footers, and the field panels (which scroll), all inside the child area.
        for (QWidget *tab : {g_inventoryScreen->stockPage, g_inventoryScreen->blendPage}) {
            g_inventoryScreen->screenTabs->setCurrentWidget(tab);
            QApplication::processEvents();
            for (const QWidget *part : tab->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!part->isVisible())
                    continue;
                // The child's origin is mapped into the viewport's coordinates, so the rectangle
                // can be compared with the viewport's own rectangle.
                const QRect shown(part->mapTo(area, QPoint(0, 0)), part->size());
                EXPECT_TRUE(area->rect().contains(shown))
                    << size.width() << "x" << size.height() << " " << part->objectName().toStdString() << " at "
                    << shown.y() << "+" << shown.height() << " in " << area->height();
            }
        }
        EXPECT_TRUE(g_inventoryScreen->stockGrid->FooterVisible());
        delete window.data();
        delete g_dataModule;
    }
}

} // namespace

#include "app/client.h"
#include "app/logindialog.h"
#include "datalayer/databasecheck.h"
#include "datalayer/settings.h"
#include "maintenance/autobackup.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

// A person's first step: admin logs in once the login window waits for the password.
bool logIn()
{
    // Returns false until the login dialog is visible and no check is under way, so the polling
    // timer retries on its next tick.
    if (!g_loginDialog || !g_loginDialog->isVisible() || g_loginDialog->Checking())
        return false;
    g_loginDialog->passwordEdit->setText("admin");
    g_loginDialog->loginButton->click();
    return true;
}

// A person's last step: 退出系统 once the exit window shows.
bool leave()
{
    // Returns false until the exit window is visible, so the timer simply tries again.
    if (!g_exitBackupWindow || !g_exitBackupWindow->isVisible())
        return false;
    g_exitBackupWindow->exitButton->click();
    return true;
}

// Pressing cancel at login ends RunClient with 0, before any main window, data module or
// config.ini is created.
TEST(ProgramEntry, CancelAtLoginEndsWithoutMainWindowDataModuleOrSettings)
{
    TestFolder folder;
    Dialogs::Script dialogs;
    // Fires once RunClient's loop is running; if the dialog is not there yet, nothing is clicked.
    QTimer::singleShot(300, [] {
        if (g_loginDialog)
            g_loginDialog->cancelButton->click();
    });
    EXPECT_EQ(RunClient(*qApp), 0);
    EXPECT_EQ(g_mainWindow, nullptr);
    EXPECT_EQ(g_dataModule, nullptr);
    EXPECT_FALSE(QFile::exists(folder.Path("config.ini")));
}

// The steps are log in, open about, ask to exit, then leave; the program must end by itself with
// the about box still open.
TEST(ProgramEntry, TheProgramEndsWhenTheMainWindowClosesWhateverElseIsOpen)
{
    TestFolder folder;
    Dialogs::Script dialogs;
    // A person's steps, each taken once the window it needs is there.
    int step = 0;
    bool timedOut = false;
    QTimer person;
    // Each tick tries only the current step, so the steps run in order however slowly the windows
    // appear.
    QObject::connect(&person, &QTimer::timeout, [&] {
        if (step == 0 && logIn()) {
            ++step;
        } else if (step == 1 && g_mainWindow && g_mainWindow->isVisible()) {
            g_mainWindow->aboutAction->trigger(); // the about box stays on top
            ++step;
        } else if (step == 2 && g_aboutWindow && g_aboutWindow->isVisible()) {
            g_mainWindow->exitAction->trigger();
            ++step;
        } else if (step == 3 && leave()) {
            ++step;
        }
    });
    person.start(50);
    // A watchdog: after 20 s it closes everything and quits, so a program that hangs fails the
    // test instead of blocking it.
    QTimer::singleShot(20000, [&] {
        // The program did not end by itself: end it, so the test can say so.
        timedOut = true;
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    EXPECT_EQ(RunClient(*qApp), 0);
    // All four steps ran, which shows that the exit window was reached and used.
    EXPECT_EQ(step, 4);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(g_mainWindow, nullptr);
    EXPECT_EQ(g_dataModule, nullptr);
    EXPECT_EQ(g_aboutWindow, nullptr);
}

// Copying a large book before the window showed kept the shop waiting for seconds: the day's
// copy is made once the window is there, and the status bar says when it is done.
TEST(ProgramEntry, TheDaysCopyIsMadeOnceTheMainWindowShows)
{
    TestFolder folder;
    Dialogs::Script dialogs;
    // The path of today's automatic backup copy, in the default backup folder.
    const QString copy = AutoBackupFolder(DefaultBackupFolder()) + "/" + AutoBackupFileName(QDate::currentDate());
    // Event filter that records, at the first Show of the window named "Form_Client", whether
    // today's copy already exists.
    struct ShowWatch : QObject {
        QString copy;
        int shown = 0;
        bool copyAtShow = true;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // shown++ counts every Show, but only the first one samples the file.
            if (event->type() == QEvent::Show && watched->objectName() == "Form_Client" && !shown++)
                copyAtShow = QFileInfo::exists(copy);
            return false;
        }
    } watch;
    watch.copy = copy;
    // Installed on the whole application, so the filter sees the main window's Show event as soon
    // as it happens.
    qApp->installEventFilter(&watch);
    int step = 0;
    QString panelAtEnd;
    QTimer person;
    QObject::connect(&person, &QTimer::timeout, [&] {
        if (step == 0 && logIn()) {
            ++step;
        } else if (step == 1 && g_mainWindow && g_mainWindow->isVisible()) {
            const auto *panel = g_mainWindow->statusBar()->findChild<QLabel *>("AutoBackupPanel");
            // The test exits only after the panel reports the backup; its text at that moment is
            // kept for the check below.
            if (panel && panel->text().startsWith("今天的自动备份")) {
                panelAtEnd = panel->text();
                g_mainWindow->exitAction->trigger();
                ++step;
            }
        } else if (step == 2 && leave()) {
            ++step;
        }
    });
    person.start(20);
    // Watchdog that quits the loop if the steps never finish.
    QTimer::singleShot(30000, [] {
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });
    EXPECT_EQ(RunClient(*qApp), 0);
    qApp->removeEventFilter(&watch);
    EXPECT_EQ(step, 3);
    // The main window showed exactly once, and the copy did not exist yet at that moment.
    EXPECT_EQ(watch.shown, 1);
    EXPECT_FALSE(watch.copyAtShow) << "the copy was made before the window showed";
    EXPECT_EQ(panelAtEnd, "今天的自动备份已完成");
    // The copy must pass CheckDatabaseFile with an empty result.
    EXPECT_EQ(CheckDatabaseFile(copy), "");
}

// While a DataModule holds the database open, a second process using the sqlcipher command line
// finds it locked; after deletion it can read it again.
TEST(DataModule, ASecondProcessCannotOpenTheDatabase)
{
    const QString cli = QStandardPaths::findExecutable("sqlcipher");
    // The test is skipped rather than failed where the command-line tool is missing.
    if (cli.isEmpty())
        GTEST_SKIP() << "the sqlcipher command-line engine is not installed";
    TestFolder folder;
    // Runs the command line on the test database with the program's key and returns its output and
    // errors combined, trimmed.
    auto run = [&] {
        QProcess p;
        p.start(cli, {folder.DatabasePath(), "PRAGMA key='wdkrp52917046'; PRAGMA cipher_page_size=4096; select count(*) from 用户管理;"});
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
    };
    // Before any DataModule exists, the query returns a count of 1 from 用户管理.
    EXPECT_EQ(run(), "1"); // the CLI reads the file with the program's password
    g_dataModule = new DataModule();
    g_dataModule->FormCreate();
    // The output is printed on failure so the actual error can be read.
    EXPECT_TRUE(run().contains("database is locked")) << run().toStdString();
    delete g_dataModule;
    // Deleting the data module releases the lock, so the same query succeeds again.
    EXPECT_EQ(run(), "1");
}

} // namespace
