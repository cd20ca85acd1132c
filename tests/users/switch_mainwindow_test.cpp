/*
 * Drives the whole main window through a user switch and checks what follows from it: the status
 * bar's user panel, the menu actions each permission enables, the handler an intake screen
 * records, and that the account and tea windows leave an open list's shared query alone. The
 * fixture writes the login user and permission into the config file and adds a clerk account
 * before the main window is built, so the window starts as admin. switchTo goes through the real
 * switch window. settle also sends deferred deletes, so a window closed by a click is deleted
 * before a check reads its global pointer.
 */
#include "app/mainwindow.h"
#include "app/screens.h"
#include "contacts/supplierbook.h"
#include "datalayer/clientstate.h"
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "datalayer/inifile.h"
#include "widgets/labelededit.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "maintenance/teaparameterswindow.h"
#include "purchasing/intakescreen.h"
#include "tests/support/screentest.h"
#include "users/accounts.h"
#include "users/usermanagementwindow.h"
#include "users/passwordchangewindow.h"
#include "users/userswitchwindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

// The whole program as the shop runs it: the main window over the data module, admin
// logged in as a senior user, and an ordinary clerk account beside it.
class SwitchInTheMainWindow : public ScreenTest {
protected:
    SwitchInTheMainWindow()
    {
        RegisterScreens();
        // The login section is written before MainWindow is constructed, so the window starts as
        // admin with the senior permission.
        IniFile ini(folder.Path("config.ini"));
        ini.WriteString("登陆用户", "用户名", "admin");
        ini.WriteString("登陆用户", "权限", "高级用户");
        // A clerk whose password is tea, with the ordinary permission and the remark box's default
        // text, for the switches below.
        Run(AddAccountStatement("clerk", "tea", kOrdinaryUser, "备注："));
        main = new MainWindow();
        main->show();
        // Lets the shown window finish its pending work before any test reads it.
        QApplication::processEvents();
    }
    ~SwitchInTheMainWindow() override
    {
        // main is a QPointer, so data() is null and the delete does nothing if the window has
        // already been destroyed.
        delete main.data();
        delete g_supplierBook;
        // Cleared so the next test's fixture does not start with this test's permission.
        Client().currentPermission.clear();
    }

    void settle()
    {
        QApplication::processEvents();
        // processEvents alone does not run deleteLater here; sending the DeferredDelete events
        // deletes the windows closed during the step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void switchTo(const QString &name, const QString &password)
    {
        // Opens the switch window through the main window's own action, as its menu item does.
        main->switchUserAction->trigger();
        ASSERT_NE(g_userSwitchWindow, nullptr);
        g_userSwitchWindow->userNameCombo->setEditText(name);
        g_userSwitchWindow->passwordEdit->setText(password);
        // A successful login closes the switch window, and settle deletes it, which the check
        // below reads as a null pointer.
        g_userSwitchWindow->loginButton->click();
        settle();
        EXPECT_EQ(g_userSwitchWindow, nullptr) << "the switch window stayed open";
    }

    IntakeScreen *openIntake()
    {
        // The intake button toggles the screen: with it already open, a click closes it instead.
        main->intakeButton->click();
        settle();
        return g_intakeScreen;
    }

    // A purchase made on the open intake screen; gives the handler it recorded.
    QString buy(const QString &number)
    {
        IntakeScreen *s = g_intakeScreen;
        s->lotNumberEdit->setText(number);
        s->varietyCombo->setCurrentText("铁观音");
        s->rawPriceEdit->setText("30");
        s->totalWeightEdit->setText("2");
        // The total is computed before the purchase button is pressed.
        s->computeTotalButton->click();
        s->purchaseButton->click();
        // QuotedStr makes the lot number a quoted text value in the statement.
        return Scalar("Select 经办人 From 库存管理 where 编号=" + QuotedStr(number));
    }

    QPointer<MainWindow> main;
};

TEST_F(SwitchInTheMainWindow, TheUserPanelReadsAsAfterTheLoginAndIsNeverCut)
{
    // A second account with a CJK name, so the panel must fit a text other than the fixture's
    // names.
    Run(AddAccountStatement("店员王小二", "tea", kOrdinaryUser, "备注："));
    // A fixed window size gives the status bar the same width on every run.
    main->resize(1024, 768);
    const QString atLogin = main->StatusPanel(0);
    // The password is typed in another letter case than stored, and the switch still succeeds.
    switchTo("店员王小二", "TEA");
    EXPECT_EQ(main->StatusPanel(0), UserPanelText("店员王小二", "普通用户"));
    EXPECT_EQ(atLogin, UserPanelText("admin", "高级用户")) << "the login and a switch write the same format";
    // Lets the status bar lay out again after its text changed, before the label is measured.
    settle();
    const auto *bar = main->findChild<QStatusBar *>("StatusBar1");
    ASSERT_NE(bar, nullptr);
    const QLabel *userPanel = nullptr;
    // Finds the label that shows panel 0's text among the status bar's labels; with several
    // matches the last one is kept.
    for (const QLabel *panel : bar->findChildren<QLabel *>())
        if (panel->text() == main->StatusPanel(0))
            userPanel = panel;
    ASSERT_NE(userPanel, nullptr);
    // The label's content width must cover the whole text advance, or the end of the name is cut.
    EXPECT_GE(userPanel->contentsRect().width(), userPanel->fontMetrics().horizontalAdvance(userPanel->text()))
        << "the panel cuts " << userPanel->text().toStdString();
}

TEST_F(SwitchInTheMainWindow, APermissionSwitchAppliesTheMenuRuleBothWays)
{
    // admin starts with the senior permission, so both admin-only actions are enabled.
    EXPECT_TRUE(main->manageUsersAction->isEnabled());
    EXPECT_TRUE(main->backupRestoreAction->isEnabled());

    switchTo("clerk", "TEA");
    EXPECT_EQ(Client().currentUser, "clerk");
    EXPECT_EQ(Client().currentPermission, "普通用户");
    // The ordinary permission disables user management and backup/restore, but keeps password
    // change enabled.
    EXPECT_FALSE(main->manageUsersAction->isEnabled());
    EXPECT_FALSE(main->backupRestoreAction->isEnabled());
    EXPECT_TRUE(main->changePasswordAction->isEnabled());
    EXPECT_EQ(main->StatusPanel(0), "当前用户：clerk  普通用户");

    // Typed as Admin, yet the current user becomes the stored name admin.
    switchTo("Admin", "admin");
    EXPECT_EQ(Client().currentUser, "admin");
    EXPECT_TRUE(main->manageUsersAction->isEnabled());
    EXPECT_TRUE(main->backupRestoreAction->isEnabled());
    EXPECT_EQ(main->StatusPanel(0), "当前用户：admin  高级用户");

    // The next login still starts from what the login wrote.
    IniFile ini(folder.Path("config.ini"));
    EXPECT_EQ(ini.ReadString("登陆用户", "用户名", ""), "admin");
}

TEST_F(SwitchInTheMainWindow, AnIntakeOpenedAfterTheSwitchRecordsTheNewHandler)
{
    // Opened while admin is current, so its handler box shows admin.
    IntakeScreen *before = openIntake();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->handlerEdit->text(), "admin");
    switchTo("CLERK", "tea");
    // The screen already open keeps the handler it showed.
    EXPECT_EQ(before->handlerEdit->text(), "admin");
    // The purchase on the screen opened before the switch still records admin, the name its box
    // shows.
    EXPECT_EQ(buy("A1"), "admin");

    main->intakeButton->click(); // closes it
    settle();
    // Opened again after the switch, so the new screen reads the now current user.
    IntakeScreen *after = openIntake();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->handlerEdit->text(), "clerk"); // the stored name, not as typed
    EXPECT_EQ(buy("A2"), "clerk");
    // Neither purchase raised an error dialog.
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 0);
}

TEST_F(SwitchInTheMainWindow, TheAccountAndTeaWindowsLeaveAnOpenListAlone)
{
    // Two lots inserted directly; the intake list shows them newest first, L2 before L1.
    Run("insert into 库存管理(编号,总重量,剩余重量,总金额) values('L1',10,10,300)");
    Run("insert into 库存管理(编号,总重量,剩余重量,总金额) values('L2',5,5,100)");
    IntakeScreen *intake = openIntake();
    ASSERT_NE(intake, nullptr);
    const QStringList lots = Listed(intake->lotsGrid);
    // The shared query's statement while the intake list shows; each window below must leave the
    // statement, the rows and the count as they are.
    const QString statement = g_dataModule->sharedQuery->SQL();
    ASSERT_EQ(lots, QStringList({"L2", "L1"}));
    // Run after each window: the same listed lots, the same statement, and still two records.
    auto unchanged = [&](const char *after) {
        EXPECT_EQ(Listed(intake->lotsGrid), lots) << after;
        EXPECT_EQ(g_dataModule->sharedQuery->SQL(), statement) << after;
        EXPECT_EQ(g_dataModule->sharedQuery->RecordCount(), 2) << after;
    };

    main->manageUsersAction->trigger();
    ASSERT_NE(g_userManagementWindow, nullptr);
    // Adds a senior account boss with password b, which the switch at the end uses.
    g_userManagementWindow->userNameEdit->setText("boss");
    g_userManagementWindow->passwordEdit->setText("b");
    g_userManagementWindow->permissionCombo->setCurrentText("高级用户");
    g_userManagementWindow->addButton->click();
    unchanged("user management");
    g_userManagementWindow->close();
    settle();

    main->teaParametersAction->trigger();
    ASSERT_NE(g_teaParametersWindow, nullptr);
    g_teaParametersWindow->varietyEdit->setText("龙井");
    g_teaParametersWindow->addVarietyButton->click();
    unchanged("tea parameters");
    g_teaParametersWindow->close();
    settle();

    main->changePasswordAction->trigger();
    ASSERT_NE(g_passwordChangeWindow, nullptr);
    // admin's password is admin here, and it becomes new.
    g_passwordChangeWindow->oldPasswordEdit->setText("admin");
    g_passwordChangeWindow->newPasswordEdit->setText("new");
    g_passwordChangeWindow->confirmPasswordEdit->setText("new");
    g_passwordChangeWindow->okButton->click();
    settle();
    unchanged("password change");

    switchTo("boss", "b");
    unchanged("user switch");
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 0);
    // The main window is enabled again once every child window has closed.
    EXPECT_TRUE(main->isEnabled());
}

} // namespace
