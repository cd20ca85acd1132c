/*
 * Tests the login dialog against a fresh TestFolder database with scripted dialogs. It covers the
 * user list and preselection, the password check, what is recorded in config.ini and in which
 * encoding, how failures are reported, key handling, the starting animation, and a second program
 * holding the database file. The Login fixture adds users with enciphered passwords, keeps one
 * dialog at a time in a unique_ptr, logs in through PressLogin and reads config.ini raw.
 * Parameterised suites run the refusal cases and the unwritable-settings cases.
 */
#include "app/logindialog.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "datalayer/gbk.h"
#include "datalayer/inifile.h"
#include "datalayer/runsql.h"
#include "tests/support/otherprogram.h"
#include "tests/support/loginpress.h"
#include "tests/support/testfolder.h"
#include "users/passwordcipher.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class Login : public ::testing::Test {
protected:
    void addUser(const QString &name, const QString &password, const QString &permission)
    {
        // A separate connection on the same file writes the user before any dialog opens, so the
        // dialog's list includes it.
        Connection conn;
        conn.SetDatabase(folder.DatabasePath());
        // The password is stored in its EncipherHex form. ASSERT_TRUE ends only this helper on
        // failure.
        ASSERT_TRUE(RunSQL("insert into 用户管理(用户名,密码,权限) values(" + QuotedStr(name) + "," +
                               QuotedStr(EncipherHex(password)) + "," + QuotedStr(permission) + ")",
                           conn));
    }
    LoginDialog *open()
    {
        // Replacing the pointer destroys the previous dialog, so a second open gives a fresh
        // dialog that reads the list and config.ini again.
        window = std::make_unique<LoginDialog>();
        window->show();
        return window.get();
    }
    // Its bool is what the tests treat as a successful login; target picks the widget the press
    // goes to.
    bool press(QWidget *target = nullptr) { return PressLogin(window.get(), target); }
    QByteArray configBytes()
    {
        QFile f(folder.Path("config.ini"));
        // Empty bytes when config.ini is absent, so "nothing recorded" compares as empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared before window, so members are destroyed in reverse order and the dialog goes before
    // the folder.
    TestFolder folder;
    Dialogs::Script dialogs;
    std::unique_ptr<LoginDialog> window;
};

TEST_F(Login, TheWindowIsBorderlessAndShowsTheUsers)
{
    addUser("clerk", "1234", "普通用户");
    LoginDialog *w = open();
    EXPECT_EQ(w->size(), QSize(526, 303));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    // admin, already in the test database, plus the added clerk.
    ASSERT_EQ(w->userCombo->count(), 2);
    EXPECT_EQ(w->userCombo->itemText(0), "admin"); // table order
    EXPECT_EQ(w->userCombo->currentText(), "clerk"); // the last name read
    EXPECT_EQ(w->permissionEdit->text(), "普通用户");
    EXPECT_EQ(w->passwordEdit->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(w->startingLabel->isVisible());
}

TEST_F(Login, SuccessWritesTheUserInGbk)
{
    LoginDialog *w = open();
    w->passwordEdit->setText("admin");
    EXPECT_TRUE(press());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    // GBK bytes with CRLF line ends: one section and two keys. A success shows no dialog at all.
    EXPECT_EQ(configBytes(), ToGbk(QStringLiteral("[登陆用户]\r\n用户名=admin\r\n权限=高级用户\r\n")));
    EXPECT_EQ(dialogs.Requests().size(), 0u);
}

TEST_F(Login, APasswordInAnotherCaseIsAccepted)
{
    addUser("茶师", "Tea茶", "高级用户");
    LoginDialog *w = open();
    w->userCombo->setEditText("茶师");
    // Latin letters typed in another case still match, and the Chinese character is unchanged.
    w->passwordEdit->setText("tEA茶");
    EXPECT_TRUE(press());
}

TEST_F(Login, TheUserIsRecordedAsStoredWhateverCaseWasTyped)
{
    LoginDialog *w = open();
    w->userCombo->setEditText("ADMIN");
    w->passwordEdit->setText("admin");
    EXPECT_TRUE(press());
    // The typed ADMIN is recorded as the stored admin.
    EXPECT_EQ(configBytes(), ToGbk(QStringLiteral("[登陆用户]\r\n用户名=admin\r\n权限=高级用户\r\n")));
}

struct Refusal {
    const char *user;
    const char *password;
};

class LoginRefused : public Login, public ::testing::WithParamInterface<Refusal> {};

TEST_P(LoginRefused, ShowsTheMessageAndEmptiesThePassword)
{
    // The nopass user's stored password is empty, yet the case that types nothing for nopass is
    // also refused.
    addUser("nopass", "", "普通用户");
    LoginDialog *w = open();
    w->userCombo->setEditText(QString::fromUtf8(GetParam().user));
    w->passwordEdit->setText(QString::fromUtf8(GetParam().password));
    EXPECT_FALSE(press());
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].text, "登陆密码错误!");
    EXPECT_EQ(dialogs.Requests()[0].caption, "提示");
    // After a refusal the password is cleared and focused, the typed user stays, and no config.ini
    // is made.
    EXPECT_EQ(w->passwordEdit->text(), "");
    EXPECT_EQ(w->focusWidget(), w->passwordEdit);
    EXPECT_EQ(w->userCombo->currentText(), QString::fromUtf8(GetParam().user));
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_FALSE(QFile::exists(folder.Path("config.ini")));
}

// The cases cover a wrong password, an empty one, an unknown user, nopass, and the right password
// with a trailing space. Test names are the case index, 0 to 5.
INSTANTIATE_TEST_SUITE_P(Cases, LoginRefused,
                         ::testing::Values(Refusal{"admin", "wrong"}, Refusal{"admin", ""},
                                           Refusal{"nobody", "admin"}, Refusal{"nobody", ""},
                                           Refusal{"nopass", ""}, Refusal{"admin", "admin "}),
                         [](const ::testing::TestParamInfo<Refusal> &info) { return std::to_string(info.index); });

TEST_F(Login, CancelWritesNothing)
{
    LoginDialog *w = open();
    w->cancelButton->click();
    EXPECT_EQ(w->result(), QDialog::Rejected);
    EXPECT_FALSE(QFile::exists(folder.Path("config.ini")));
}

TEST_F(Login, EscapeDoesNotEndTheLogin)
{
    LoginDialog *w = open();
    // Escape is sent to the password box, the user box and the dialog itself; the dialog must stay
    // open each time.
    for (QWidget *target : {static_cast<QWidget *>(w->passwordEdit), static_cast<QWidget *>(w->userCombo), static_cast<QWidget *>(w)}) {
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_TRUE(w->isVisible()) << target->objectName().toStdString();
    }
    w->close(); // the window's close still cancels
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->result(), QDialog::Rejected);
}

struct Unwritable {
    const char *name;
    const char *user; // the user who logs in
    bool folder;      // config.ini is a folder, so nothing can be written
};

// Lets gtest print a parameter by its name.
void PrintTo(const Unwritable &c, std::ostream *os)
{
    *os << c.name;
}

class LoginSettingsUnwritable : public Login, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(LoginSettingsUnwritable, IsReportedAndTheLoginStays)
{
    const Unwritable c = GetParam();
    const QString user = QString::fromUtf8(c.user);
    addUser(user, "1234", "普通用户");
    // A folder named config.ini cannot be written as a file. Otherwise an existing admin record is
    // written, so the test can check that it stays intact.
    if (c.folder) {
        ASSERT_TRUE(QDir(folder.Path()).mkdir("config.ini"));
    } else {
        IniFile ini(folder.Path("config.ini"));
        ini.WriteString("登陆用户", "用户名", "admin");
        ini.WriteString("登陆用户", "权限", "高级用户");
    }
    const QByteArray before = configBytes();
    LoginDialog *w = open();
    w->userCombo->setEditText(user);
    w->passwordEdit->setText("1234");
    EXPECT_FALSE(press());
    EXPECT_TRUE(w->isVisible());
    EXPECT_NE(w->result(), QDialog::Accepted);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].kind, Dialogs::Kind::Error);
    // An error naming the settings file; the scripted dialog records the kind and the text.
    EXPECT_EQ(dialogs.Requests()[0].text, "无法保存设置: " + folder.Path("config.ini"));
    EXPECT_EQ(configBytes(), before); // the previous user and permission, together
    EXPECT_EQ(w->passwordEdit->text(), "1234"); // another user may be picked and logged in
}

INSTANTIATE_TEST_SUITE_P(Cases, LoginSettingsUnwritable,
                         ::testing::Values(Unwritable{"nameGbkCannotHold", "茶😀", false},
                                           Unwritable{"fileCannotBeWritten", "clerk", true}),
                         [](const ::testing::TestParamInfo<Unwritable> &info) { return std::string(info.param.name); });

TEST_F(Login, TheLastUserIsPreselectedWhileStillThere)
{
    addUser("clerk", "1234", "普通用户");
    {
        // The block ends the IniFile's lifetime before the dialog reads the file.
        IniFile ini(folder.Path("config.ini"));
        ini.WriteString("登陆用户", "用户名", "admin");
    }
    EXPECT_EQ(open()->userCombo->currentText(), "admin");
    EXPECT_EQ(window->permissionEdit->text(), "高级用户");
    {
        IniFile ini(folder.Path("config.ini"));
        ini.WriteString("登陆用户", "用户名", "deleted");
    }
    // Once the recorded user no longer exists, the preselection falls back to the last user in the
    // list.
    EXPECT_EQ(open()->userCombo->currentText(), "clerk");
}

TEST_F(Login, PickingShowsThePermissionTypingDoesNot)
{
    addUser("clerk", "1234", "普通用户");
    LoginDialog *w = open();
    w->userCombo->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt sends only for user picks, so the test
    // emits it itself.
    emit w->userCombo->activated(0);
    EXPECT_EQ(w->permissionEdit->text(), "高级用户");
    // Typing in the editable combo leaves the permission shown from the last pick.
    QTest::keyClicks(w->userCombo->lineEdit(), "x");
    EXPECT_EQ(w->permissionEdit->text(), "高级用户");
}

TEST_F(Login, EnterInTheUserBoxDoesNotLogInEnterInThePasswordBoxDoes)
{
    LoginDialog *w = open();
    w->passwordEdit->setText("admin");
    QTest::keyClick(w->userCombo, Qt::Key_Return);
    // Gives a check started by Enter time to run; none may be running and the dialog must not be
    // accepted.
    QTest::qWait(200);
    EXPECT_FALSE(w->Checking());
    EXPECT_NE(w->result(), QDialog::Accepted);
    EXPECT_TRUE(press(w->passwordEdit));
}

TEST_F(Login, EnterInTheReadOnlyPermissionBoxLogsIn)
{
    LoginDialog *w = open();
    w->passwordEdit->setText("admin");
    // Focus and key handling need the window active.
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->permissionEdit->setFocus();
    EXPECT_TRUE(press(w->permissionEdit));
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

TEST_F(Login, TabFromThePasswordReachesTheLoginButtonAndEnterThereLogsIn)
{
    LoginDialog *w = open();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->passwordEdit->setFocus();
    QTest::keyClicks(w->passwordEdit, "admin");
    QTest::keyClick(w->passwordEdit, Qt::Key_Tab);
    // Tab from the password must land on the login button.
    ASSERT_EQ(QApplication::focusWidget(), w->loginButton);
    EXPECT_TRUE(press(w->loginButton));
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

TEST_F(Login, ASecondPressWhileACheckRunsIsIgnored)
{
    LoginDialog *w = open();
    w->passwordEdit->setText("wrong");
    // Two clicks in a row. The wait allows up to 10 s for the first finish, and the extra 300 ms
    // would let a second check finish too. Exactly one finish and one notice show that the second
    // press was ignored.
    QSignalSpy done(w, &LoginDialog::checkFinished);
    w->loginButton->click();
    w->loginButton->click();
    ASSERT_TRUE(done.wait(10000));
    QTest::qWait(300);
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Notice), 1);
}

TEST_F(Login, TheAnimationCountsToNineDotsAndStartsAgain)
{
    LoginDialog *w = open();
    // Stopped, so only the manual ticks count. Nine ticks give nine dots, and the tenth starts
    // again with none and Ticks back at 0.
    w->startingTimer->stop();
    for (int i = 0; i < 9; ++i)
        w->startingTimerTicked();
    EXPECT_EQ(w->startingLabel->text(), "系统启动中.........");
    w->startingTimerTicked();
    EXPECT_EQ(w->startingLabel->text(), "系统启动中");
    EXPECT_EQ(w->Ticks(), 0);
}

TEST(LoginWithoutDatabase, ShowsTheEngineErrorAndAnEmptyList)
{
    // The folder has no database file. The dialog shows the engine's own error, makes the data and
    // backup folders, and does not create the file.
    TestFolder folder(false);
    Dialogs::Script dialogs;
    LoginDialog w;
    w.show();
    EXPECT_EQ(w.userCombo->count(), 0);
    ASSERT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    EXPECT_EQ(dialogs.Requests()[0].text, "unable to open database file");
    EXPECT_TRUE(QDir(folder.Path("data")).exists());
    EXPECT_TRUE(QDir(folder.Path("bakdata")).exists());
    EXPECT_FALSE(QFile::exists(folder.DatabasePath())); // never created
}

// A second program on the same file: the login says so in Chinese, naming the file, before it
// reports any success, and stays for another try.
TEST_F(Login, AnotherProgramOnTheFileIsSaidBeforeSuccess)
{
    const QString text = "数据库已在另一个程序中打开：" + QDir::toNativeSeparators(folder.DatabasePath()) +
                         "\n请先关闭那个程序，再登陆。";
    // Exclusive: as a second copy of this program holds it; the password check cannot read.
    // Reading: a program in the middle of a read; the check reads, the books are not ours alone.
    for (const OtherProgram::Hold hold : {OtherProgram::Exclusive, OtherProgram::Reading}) {
        SCOPED_TRACE(hold == OtherProgram::Exclusive ? "exclusive" : "reading");
        dialogs.Clear();
        // A fresh dialog each round; its list is read before the other program takes the file.
        LoginDialog *w = open(); // the list is read before the other program starts
        ASSERT_EQ(w->userCombo->currentText(), "admin");
        OtherProgram other(folder.DatabasePath(), hold);
        ASSERT_TRUE(other.Holding());
        w->passwordEdit->setText("admin");
        EXPECT_FALSE(press());
        ASSERT_EQ(dialogs.Count(Dialogs::Kind::Error), 1) << dialogs.Texts().join("|").toStdString();
        EXPECT_EQ(dialogs.Requests().back().text, text);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->result(), 0);
        // A refused login records nothing.
        EXPECT_EQ(configBytes(), QByteArray()); // no user recorded
    }
    // Once the other program has let go, the same login goes through.
    LoginDialog *w = open();
    // The OtherProgram objects ended with the loop, so the file is free and the same login
    // succeeds.
    w->passwordEdit->setText("admin");
    EXPECT_TRUE(press());
}

TEST_F(Login, AFileHeldByAnotherProgramAtShowIsSaidInChinese)
{
    // The file is already held when the dialog reads its user list, so the message comes up at
    // show time rather than at login.
    OtherProgram other(folder.DatabasePath(), OtherProgram::Exclusive);
    ASSERT_TRUE(other.Holding());
    open();
    ASSERT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    EXPECT_TRUE(dialogs.Requests()[0].text.startsWith("数据库已在另一个程序中打开：" +
                                                      QDir::toNativeSeparators(folder.DatabasePath())));
}

} // namespace
