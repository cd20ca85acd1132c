/*
 * Checks two things about the main window after a login. First, the net-rate calculator disables
 * the main window until it closes, while the notepad leaves it enabled and takes the logged-in
 * user as its owner. Second, a reminder note that fell due before the program started shows as a
 * notice under the main window, and only for that user. The fixture writes the login to the config
 * file and registers the screens before any test calls open(). open() sets g_mainWindow before it
 * creates the data module and calls FormCreate.
 */
#include "app/mainwindow.h"
#include "app/screenregistry.h"
#include "app/screens.h"
#include "datalayer/clientstate.h"
#include "datalayer/inifile.h"
#include "datalayer/settings.h"
#include "datalayer/datamodule.h"
#include "tests/support/screentest.h"
#include "tools/netteacalculatorwindow.h"
#include "tools/notepadwindow.h"
#include "tools/notestatements.h"
#include "tools/remindernotice.h"
#include "tools/reminderwatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

namespace {

// The program as it runs after a login: the main window over the data module.
class AfterLogin : public ::testing::Test {
protected:
    AfterLogin()
    {
        // The login section is written before the window is built, so the window opened later
        // starts with admin as its user.
        IniFile ini(folder.Path("config.ini"));
        ini.WriteString(ConfigKey::LoginSection, ConfigKey::UserName, "admin");
        ini.WriteString(ConfigKey::LoginSection, ConfigKey::Permission, "高级用户");
        RegisterScreens();
    }
    // Deleting through the QPointer does nothing if the window is already gone. Clearing the
    // current user keeps it from carrying into the next test.
    ~AfterLogin() override
    {
        delete window.data();
        delete g_dataModule;
        g_dataModule = nullptr;
        Client().currentUser.clear();
    }
    MainWindow *open()
    {
        // The member QPointer and the global g_mainWindow both point at the new window; only the
        // QPointer tracks its deletion.
        window = g_mainWindow = new MainWindow();
        g_dataModule = new DataModule();
        g_dataModule->FormCreate();
        window->show();
        // Runs pending events so that anything queued while showing has happened before the caller
        // checks.
        QCoreApplication::processEvents();
        return window;
    }

    TestFolder folder;
    Dialogs::Script dialogs;
    QPointer<MainWindow> window;
};

TEST_F(AfterLogin, TheCalculatorHoldsTheMainWindowAndTheNotepadDoesNot)
{
    MainWindow *w = open();
    w->netRateCalculatorAction->trigger();
    QPointer<NetTeaCalculatorWindow> calculator = g_netTeaCalculatorWindow;
    ASSERT_FALSE(calculator.isNull());
    EXPECT_TRUE(calculator->isVisible());
    EXPECT_FALSE(w->isEnabled());
    calculator->close();
    // The short wait lets the calculator's deletion run; the null QPointer then shows that closing
    // destroyed the window.
    QTest::qWait(20);
    EXPECT_TRUE(calculator.isNull());
    EXPECT_TRUE(w->isEnabled());

    w->notepadAction->trigger();
    QPointer<NotepadWindow> notepad = g_notepadWindow;
    ASSERT_FALSE(notepad.isNull());
    EXPECT_TRUE(notepad->isVisible());
    // Unlike the calculator, the notepad leaves the main window enabled.
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(notepad->Owner(), "admin");
    notepad->close();
    QTest::qWait(20);
    EXPECT_TRUE(notepad.isNull());
}

TEST_F(AfterLogin, AReminderMissedWhileTheProgramWasClosedShowsOnceTheMainWindowIsUp)
{
    {
        // The notes go in through a separate connection, which closes at the end of this block,
        // before the program opens the database.
        Connection before;
        before.SetDatabase(folder.DatabasePath());
        before.Execute(AddNoteSql("admin", {"盘点", "内容：月底盘点", true, QDateTime(QDate(2009, 4, 30), QTime(9, 0))},
                                  QDate(2009, 4, 1)));
        // This note falls due at the same moment but belongs to another user, so only one notice
        // is expected below.
        before.Execute(AddNoteSql("李四", {"别人的", "", true, QDateTime(QDate(2009, 4, 30), QTime(9, 0))},
                                  QDate(2009, 4, 1)));
    }
    open();
    const ReminderWatch *watch = window->findChild<ReminderWatch *>();
    ASSERT_NE(watch, nullptr);
    ASSERT_EQ(watch->OpenNotices().size(), 1);
    const ReminderNotice *notice = watch->OpenNotices().at(0);
    EXPECT_EQ(notice->Text(), ReminderWatch::NoticeText("盘点", "2009-04-30 09:00:00", "内容：月底盘点"));
    EXPECT_EQ(notice->windowTitle(), ReminderNotice::kCaption);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->parentWidget(), window.data()); // it goes with the main window
    // Showing the notice raises no scripted dialog.
    EXPECT_TRUE(dialogs.Requests().empty());
}

} // namespace
