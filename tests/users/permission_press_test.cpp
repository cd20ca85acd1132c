// What only a senior user may do is refused at the press to an ordinary one, also in a window
// that was opened before a switch to that user.

#include "app/mainwindow.h"
#include "app/screens.h"
#include "contacts/supplierbook.h"
#include "datalayer/clientstate.h"
#include "datalayer/inifile.h"
#include "widgets/labelededit.h"
#include "maintenance/backupwindow.h"
#include "maintenance/backupfolders.h"
#include "tests/support/screentest.h"
#include "users/accounts.h"
#include "users/usermanagementwindow.h"
#include "users/userswitchwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

// Each test starts the main window with a permission written to the config file and a stored
// ordinary account clerk/tea. This lets a test switch users while windows are still open.
class PermissionAtThePress : public ScreenTest {
protected:
    // Closes any backup window a test left open and deletes the main window and the supplier book.
    // It then runs the deferred deletions so nothing reaches the next test.
    ~PermissionAtThePress() override
    {
        if (g_backupWindow)
            g_backupWindow->close();
        delete main.data();
        delete g_supplierBook;
        Client().currentPermission.clear();
        settle();
    }

    void start(const QString &permission)
    {
        RegisterScreens();
        IniFile ini(folder.Path("config.ini"));
        ini.WriteString("登陆用户", "用户名", "admin");
        ini.WriteString("登陆用户", "权限", permission);
        // clerk is stored before the main window exists, as the account that switchTo takes over.
        Run(AddAccountStatement("clerk", "tea", kOrdinaryUser, "备注："));
        main = new MainWindow();
        main->show();
        settle();
    }

    static void settle()
    {
        QApplication::processEvents();
        // Posted DeferredDelete events are sent explicitly so that deleteLater requests run, which
        // processEvents alone leaves queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The user switch window, opened beside the open windows, as the clerk takes over.
    void switchTo(const QString &name, const QString &password)
    {
        // The screen code N6 has to produce the user switch window, which the assert checks before
        // the fields are filled.
        main->OpenScreen("N6");
        ASSERT_NE(g_userSwitchWindow, nullptr);
        g_userSwitchWindow->userNameCombo->setEditText(name);
        g_userSwitchWindow->passwordEdit->setText(password);
        g_userSwitchWindow->loginButton->click();
        settle();
    }

    QStringList copies() const
    {
        // Backup copies land in a folder named for today's date under bakdata in the test folder.
        return QDir(folder.Path("bakdata/" + DayFolderName(QDate::currentDate()))).entryList(QDir::Files);
    }

    QPointer<MainWindow> main;
};

TEST_F(PermissionAtThePress, AnOpenBackupWindowRefusesAfterASwitchToAnOrdinaryUser)
{
    start("高级用户");
    main->backupRestoreAction->trigger();
    BackupWindow *w = g_backupWindow;
    ASSERT_NE(w, nullptr);
    w->backupFileNameEdit->setText("早班");
    w->backupButton->click();
    ASSERT_EQ(w->StatusText(), "数据库备份成功：" + DayFolderName(QDate::currentDate()) + "/早班.mdb");
    ASSERT_EQ(copies(), QStringList({"早班.mdb"}));
    // This row is added after the backup, so later checks can show that no restore replaced the
    // data.
    Run("insert into 库存管理(编号) values('after')");

    switchTo("clerk", "tea");
    ASSERT_EQ(Client().currentUser, "clerk");
    // The menu item is disabled after the switch, yet the window opened earlier still has working
    // buttons.
    EXPECT_FALSE(main->backupRestoreAction->isEnabled());
    const QString status = w->StatusText();
    dialogs.Clear();

    w->backupFileNameEdit->setText("晚班");
    w->backupButton->click(); // 备份
    w->copyCombo->setCurrentIndex(w->copyCombo->findText("早班.mdb"));
    w->restoreButton->click(); // 还原
    // All three buttons answer with the same refusal and change neither the copies, the status
    // line nor the data.
    w->defaultFolderButton->click(); // 默认
    EXPECT_EQ(dialogs.Texts(), QStringList({"普通用户不能备份与还原数据库!", "普通用户不能备份与还原数据库!",
                                            "普通用户不能备份与还原数据库!"}));
    EXPECT_EQ(copies(), QStringList({"早班.mdb"}));
    EXPECT_EQ(w->StatusText(), status);
    EXPECT_EQ(Scalar("Select count(*) From 库存管理 where 编号 = 'after'"), "1");
}

TEST_F(PermissionAtThePress, TheSeniorMenuItemsRefuseAnOrdinaryUserWhenPressed)
{
    start("高级用户");
    // The press arrives although the menu was drawn for a senior user.
    Client().currentPermission = "普通用户 ";
    // The permission now has a trailing blank and the menu was not redrawn, so the refusal has to
    // come from the check made at the press.
    main->OpenScreen("N10");
    main->OpenScreen("N4");
    settle();
    // Neither window is created and the main window stays enabled.
    EXPECT_EQ(g_backupWindow, nullptr);
    EXPECT_EQ(g_userManagementWindow, nullptr);
    EXPECT_TRUE(main->isEnabled());
    EXPECT_EQ(dialogs.Texts(), QStringList({"普通用户不能备份与还原数据库!", "普通用户不能管理用户资料!"}));
}

TEST_F(PermissionAtThePress, APermissionWithBlanksAroundItIsStillOrdinary)
{
    // Blanks around the ordinary permission still disable the senior items, while password change
    // stays available.
    start(" 普通用户 ");
    EXPECT_FALSE(main->manageUsersAction->isEnabled());
    EXPECT_FALSE(main->backupRestoreAction->isEnabled());
    EXPECT_TRUE(main->changePasswordAction->isEnabled());
}

} // namespace
