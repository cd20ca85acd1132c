// The login and the 数据库 menu of a counter whose books are on the server.

#include "app/bookmovemenu.h"
#include "app/mainwindow.h"
#include "app/logindialog.h"
#include "datalayer/clientstate.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "datalayer/inifile.h"
#include "datalayer/datamodule.h"
#include "datalayer/diaglog.h"
#include "datalayer/settings.h"
#include "datalayer/databasecheck.h"
#include "postgres/bookmove.h"
#include "postgres/pgengine.h"
#include "postgres/serversettings.h"
#include "postgres/servertexts.h"
#include "tests/postgres/filledbook.h"
#include "tests/postgres/serverbook.h"
#include "tests/support/linkproxy.h"
#include "tests/support/loginpress.h"
#include "tests/support/testfolder.h"
#include "users/accounts.h"
#include "users/passwordcipher.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>

namespace {

// Fixture for the login and menu tests. It installs the server engine on top of the per-test
// database, and it owns a TestFolder that holds config.ini and the installation book. It also owns
// a Dialogs::Script that records every dialog the code asks for.
class OnServer : public ServerBook {
protected:
    void SetUp() override
    {
        ServerBook::SetUp();
        InstallServerEngine();
    }

    // Points at the test's own database on the shared server. The user defaults to postgres, and
    // any password is passed separately to Conninfo.
    ServerSettings settings(const QString &user = QStringLiteral("postgres")) const
    {
        ServerSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = QString::number(server().Port());
        s.database = m_database;
        s.user = user;
        return s;
    }

    // The program folder's installation book (admin/admin), moved onto the server.
    void importInstallation(PgConnection &to) { ASSERT_EQ(ImportFileToServer(folder.DatabasePath(), to), QString()); }

    // Reads account names through a fresh connection, ordered by ID, so the result shows what the
    // server stored and not what the counter holds.
    QStringList serverUsers()
    {
        QStringList names;
        for (const auto &row : connect()->Select("select 用户名 from 用户管理 order by ID").rows)
            names << row.at(0).toString();
        return names;
    }

    // The texts of all recorded dialog requests, in order, used both in checks and in failure
    // messages.
    QStringList texts() const
    {
        QStringList out;
        for (const Dialogs::Request &r : dialogs.Requests())
            out << r.text;
        return out;
    }

    TestFolder folder;
    // Answers are queued with Answer or SaveAs, and each dialog shown is recorded as a Request
    // with its kind and text.
    Dialogs::Script dialogs;
};

class ServerLogin : public OnServer {
protected:
    // Shows the login and, unless told not to, waits until it has heard from the server.
    LoginDialog *open(const ServerSettings &s, bool waitForServer = true)
    {
        // Each call makes a new dialog; assigning the unique_ptr deletes any earlier one.
        window = std::make_unique<LoginDialog>();
        window->UseServer(s);
        // The spy is attached before show, so an answer that arrives during show is not missed.
        QSignalSpy answered(window.get(), &LoginDialog::serverAnswered);
        window->show();
        if (waitForServer)
            EXPECT_TRUE(answered.wait(15000));
        return window.get();
    }
    // Returns true only when the login was accepted; a press that only got as far as the server
    // gives false.
    bool press(QWidget *target = nullptr) { return PressLogin(window.get(), target); }

    std::unique_ptr<LoginDialog> window;
};

TEST_F(ServerLogin, TheAccountsAreTheServersAndTheDataModuleGetsItsConnection)
{
    // The installation book brings admin; the added account makes two.
    importInstallation(*connect());
    // The password is stored enciphered as hex, the form the login compares against.
    connect(false)->Execute("insert into 用户管理(用户名,密码,权限) values('二号柜台'," + QuotedStr(EncipherHex("茶2")) +
                            ",'普通用户')");
    LoginDialog *w = open(settings());
    // The server accepts this user without a password, so the server password field stays hidden.
    EXPECT_TRUE(w->serverPasswordLabel->isHidden()); // no password asked: the server wants none here
    // The user list is read from the server's book: admin first, then the added account.
    ASSERT_EQ(w->userCombo->count(), 2);
    EXPECT_EQ(w->userCombo->itemText(1), "二号柜台");
    w->userCombo->setEditText("二号柜台");
    w->passwordEdit->setText("茶2");
    EXPECT_TRUE(press());
    // The connection string handed on is exactly the settings' own, with no password added.
    EXPECT_EQ(w->ServerConninfo(), settings().Conninfo());
    EXPECT_TRUE(texts().isEmpty()) << texts().join('\n').toStdString();
}

TEST_F(ServerLogin, AServerOutOfReachIsSaidAtTheLoginAndAgainAtThePress)
{
    ServerSettings s = settings();
    // The attempt is refused because no server answers on this port.
    s.port = QString::number(PostgresServer::FreePort());
    LoginDialog *w = open(s);
    // The refusal is shown once, as an Error, when the window opens.
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].kind, Dialogs::Kind::Error);
    EXPECT_TRUE(dialogs.Requests()[0].text.contains("拒绝了连接")) << texts().join('\n').toStdString();
    // No accounts could be read, so the list is empty.
    EXPECT_EQ(w->userCombo->count(), 0);
    w->passwordEdit->setText("admin");
    // Pressing tries the server again and shows the refusal a second time; the dialog is not
    // accepted.
    EXPECT_FALSE(press());
    EXPECT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_NE(w->result(), QDialog::Accepted);
}

// The link to the server black-holed: the window is there at once and takes keys while it counts
// down; 登陆 waits for the attempt, and the login goes on once the link moves again.
TEST_F(ServerLogin, ASilentServerLeavesTheWindowAnsweringWhileItCountsDown)
{
    importInstallation(*connect());
    LinkProxy link(server().Port());
    ASSERT_TRUE(link.Start());
    // Started and then stopped, the link is silent rather than refused, so the attempt waits out
    // its seconds.
    link.Stop();
    ServerSettings s = settings();
    s.port = QString::number(link.Port());
    // Not waiting for the server: the window must already be usable before any answer.
    LoginDialog *w = open(s, false);
    // Looked up by the object names that the form gives these widgets.
    auto *state = w->findChild<QLabel *>("Label6");
    auto *password = w->findChild<QLineEdit *>("Edit1");
    ASSERT_TRUE(state && password);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->Connecting());
    EXPECT_TRUE(state->isVisible());
    // With the default number of seconds the label starts at 10; the next check waits up to 3
    // seconds for it to show 9.
    EXPECT_EQ(state->text(), "正在连接数据库服务器… 10 秒");
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClicks(password, "admin");
    EXPECT_EQ(password->text(), "admin");
    EXPECT_TRUE(QTest::qWaitFor([state] { return state->text() == "正在连接数据库服务器… 9 秒"; }, 3000))
        << state->text().toStdString();
    EXPECT_TRUE(w->Connecting());

    QSignalSpy checked(w, &LoginDialog::checkFinished);
    // Return in the password field presses login, and the press waits for the pending attempt
    // instead of starting another.
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_TRUE(w->Connecting()); // the press waits for the attempt; the window is not held
    EXPECT_TRUE(checked.isEmpty());
    // Resume lets the held attempt through; checkFinished then carries true and the dialog is
    // accepted.
    link.Resume();
    ASSERT_TRUE(checked.wait(15000));
    EXPECT_TRUE(checked.first().first().toBool());
    EXPECT_EQ(w->result(), QDialog::Accepted);
    EXPECT_TRUE(texts().isEmpty()) << texts().join('\n').toStdString();
}

TEST_F(ServerLogin, ASilentServerIsGivenUpAfterItsSecondsAndTriedAgainAtThePress)
{
    LinkProxy link(server().Port());
    ASSERT_TRUE(link.Start());
    link.Stop();
    ServerSettings s = settings();
    s.port = QString::number(link.Port());
    window = std::make_unique<LoginDialog>();
    // Set before UseServer, so the attempt gives up after 2 seconds and the message names 2
    // seconds.
    window->connectSeconds = 2;
    window->UseServer(s);
    QSignalSpy answered(window.get(), &LoginDialog::serverAnswered);
    window->show();
    ASSERT_TRUE(answered.wait(15000));
    // serverAnswered carries false when the time runs out.
    EXPECT_FALSE(answered.first().first().toBool());
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].text,
              QStringLiteral("数据库服务器（127.0.0.1:%1/%2）在 2 秒内没有应答：网络不通，或服务器没有响应。请检查网线和服务器，"
                             "然后再按“登陆”。")
                  .arg(link.Port())
                  .arg(m_database));
    // The click starts a new attempt that counts down from the full 2 seconds again.
    window->loginButton->click();
    EXPECT_TRUE(window->Connecting()); // a new attempt, counting down again
    EXPECT_EQ(window->serverStateLabel->text(), "正在连接数据库服务器… 2 秒");
    link.Resume();
}

TEST_F(ServerLogin, ARefusedLinkIsSaidInChineseOnlyAndTheLogKeepsLibpqsWords)
{
    IniFile ini(folder.Path("config.ini"));
    // Turns on the diagnostic log in config.ini, so libpq's own message can be checked there.
    ASSERT_TRUE(SetDiagnosticLogOn(ini, true));
    LinkProxy link(server().Port());
    ASSERT_TRUE(link.Start());
    // Once the proxy is killed, its port refuses the connection.
    link.Kill();
    ServerSettings s = settings();
    s.port = QString::number(link.Port());
    open(s);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].kind, Dialogs::Kind::Error);
    const QString where = QStringLiteral("127.0.0.1:%1/%2").arg(link.Port()).arg(m_database);
    QString text = dialogs.Requests()[0].text;
    EXPECT_TRUE(text.startsWith("数据库服务器（" + where + "）拒绝了连接")) << text.toStdString();
    // With the place and the file name removed, no run of two Latin letters may remain, so libpq's
    // English never reaches the user.
    text.remove(where).remove("config.ini");
    EXPECT_FALSE(text.contains(QRegularExpression("[A-Za-z]{2,}"))) << text.toStdString();
    // The log file is named by today's date and keeps both libpq's English message and the place.
    QFile log(DiagnosticLogFile(QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains("Connection refused")) << logged.toStdString();
    EXPECT_TRUE(logged.contains(where)) << logged.toStdString();
}

TEST_F(ServerLogin, AnEmptyServerBookSaysHowToFillIt)
{
    // A reachable server whose book is empty gets one message, which points to importing.
    open(settings());
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_TRUE(dialogs.Requests()[0].text.contains("导入到服务器")) << texts().join('\n').toStdString();
}

class ServerPassword : public ServerLogin {
protected:
    void SetUp() override
    {
        ServerLogin::SetUp();
        static int users = 0;
        // Each test gets its own user and a database of the same name; m_database is switched, so
        // settings() points there.
        m_user = QStringLiteral("kasse%1").arg(++users);
        ASSERT_TRUE(server().CreateUserAndDatabase(m_user, kPassword)) << server().Error().toStdString();
        m_database = m_user;
        // The installation book is imported with the password, before PGPASSFILE is set.
        PgConnection book(settings(m_user).Conninfo(kPassword));
        book.Open();
        importInstallation(book);
        // PGPASSFILE points into a temporary folder that each test fills or leaves empty, so the
        // user's own password file never takes part.
        qputenv("PGPASSFILE", QFile::encodeName(passwords.filePath("pgpass")));
    }
    void TearDown() override { qunsetenv("PGPASSFILE"); }

    // The password holds both a quote and a backslash, which conninfo and the password file escape
    // in different ways.
    static inline const QString kPassword = QStringLiteral("s3cret'x\\y");
    QString m_user;
    QTemporaryDir passwords;
};

TEST_F(ServerPassword, IsAskedAtTheLoginKeptInMemoryAndGivenToTheDataModule)
{
    LoginDialog *w = open(settings(m_user));
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    // No password file has been written yet, so the first message asks for the server password.
    EXPECT_EQ(dialogs.Requests()[0].text, servertext::NeedsPassword);
    EXPECT_FALSE(w->serverPasswordEdit->isHidden());
    EXPECT_EQ(w->serverPasswordEdit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->serverPasswordEdit->accessibleName(), "服务器密码：");
    EXPECT_EQ(w->userCombo->count(), 0);

    w->serverPasswordEdit->setText("wrong");
    EXPECT_FALSE(press(w->serverPasswordEdit));
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_TRUE(dialogs.Requests()[1].text.contains("”的密码")) << texts().join('\n').toStdString();
    // A refused password is cleared from the field.
    EXPECT_EQ(w->serverPasswordEdit->text(), "");

    w->serverPasswordEdit->setText(kPassword);
    // False because the dialog is not accepted yet: the server took the password, and the accounts
    // were filled with admin selected.
    EXPECT_FALSE(press(w->serverPasswordEdit)); // the server took it: now the accounts, then the login
    EXPECT_EQ(w->userCombo->currentText(), "admin");
    // The field is disabled once the server has accepted the password.
    EXPECT_FALSE(w->serverPasswordEdit->isEnabled());
    w->passwordEdit->setText("admin");
    EXPECT_TRUE(press(w->passwordEdit));
    EXPECT_EQ(dialogs.Requests().size(), 2u);
    // The conninfo handed on carries the password, which is kept only in memory.
    EXPECT_EQ(w->ServerConninfo(), settings(m_user).Conninfo(kPassword));
    QFile config(folder.Path("config.ini"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_FALSE(config.readAll().contains("s3cret")); // written nowhere
}

TEST_F(ServerPassword, IsNotAskedWhenThePasswordFileGivesIt)
{
    QFile pgpass(passwords.filePath("pgpass"));
    ASSERT_TRUE(pgpass.open(QIODevice::WriteOnly));
    pgpass.write(QStringLiteral("127.0.0.1:%1:%2:%2:s3cret'x\\\\y\n").arg(server().Port()).arg(m_user).toUtf8());
    pgpass.close();
    pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    LoginDialog *w = open(settings(m_user));
    EXPECT_TRUE(texts().isEmpty()) << texts().join('\n').toStdString();
    EXPECT_TRUE(w->serverPasswordEdit->isHidden());
    EXPECT_EQ(w->userCombo->currentText(), "admin");
    // The conninfo carries no password, because libpq reads it from the file itself.
    EXPECT_EQ(w->ServerConninfo(), settings(m_user).Conninfo());
}

TEST_F(ServerPassword, AWrongOneInThePasswordFileGivesAFieldForTheRightOneForThisStartOnly)
{
    QFile pgpass(passwords.filePath("pgpass"));
    ASSERT_TRUE(pgpass.open(QIODevice::WriteOnly));
    pgpass.write(QStringLiteral("127.0.0.1:%1:%2:%2:old-password\n").arg(server().Port()).arg(m_user).toUtf8());
    pgpass.close();
    pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    LoginDialog *w = open(settings(m_user));
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    // A wrong stored password is a Notice, not an Error, and it opens the field.
    EXPECT_EQ(dialogs.Requests()[0].kind, Dialogs::Kind::Notice);
    EXPECT_TRUE(dialogs.Requests()[0].text.contains("拒绝了用户“" + m_user + "”的密码")) << texts().join('\n').toStdString();
    EXPECT_FALSE(w->serverPasswordEdit->isHidden());
    EXPECT_EQ(w->userCombo->count(), 0);

    w->passwordEdit->setText("admin");
    QTest::keyClicks(w->serverPasswordEdit, kPassword);
    // With passwordEdit already filled, one press both sends the server password and logs in.
    EXPECT_TRUE(press(w->serverPasswordEdit)); // the server takes it, the accounts come, the login goes on
    EXPECT_EQ(dialogs.Requests().size(), 1u) << texts().join('\n').toStdString();
    EXPECT_EQ(w->ServerConninfo(), settings(m_user).Conninfo(kPassword));
    QFile config(folder.Path("config.ini"));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    EXPECT_FALSE(config.readAll().contains("s3cret"));
    ASSERT_TRUE(pgpass.open(QIODevice::ReadOnly));
    // The password file keeps its old, wrong password.
    EXPECT_TRUE(pgpass.readAll().contains("old-password")); // libpq's file is the user's, left as it was
}

// The main window of a counter, its data module on the file or on the server.
class ServerMenu : public OnServer {
protected:
    // Deletes the window before the data module it uses, then clears the global and the permission
    // for the next test, and lets deferred deletions run.
    ~ServerMenu() override
    {
        delete main.data();
        delete g_dataModule;
        g_dataModule = nullptr;
        Client().currentPermission.clear();
        QApplication::processEvents();
    }

    // Writes the login user and permission into config.ini, and the server section only when
    // configured. It then builds the global data module, on the server when onServer is set, and
    // shows the main window.
    void start(bool onServer, const QString &permission = kSeniorUser, bool configured = true)
    {
        IniFile ini(folder.Path("config.ini"));
        ini.WriteString("登陆用户", "用户名", "admin");
        ini.WriteString("登陆用户", "权限", permission);
        if (configured) {
            const ServerSettings s = settings();
            ini.WriteString(kServerSection, "主机", s.host);
            ini.WriteString(kServerSection, "端口", s.port);
            ini.WriteString(kServerSection, "数据库", s.database);
            ini.WriteString(kServerSection, "用户", s.user);
        }
        g_dataModule = new DataModule();
        if (onServer)
            g_dataModule->connection.SetServer(settings().Conninfo());
        g_dataModule->FormCreate();
        main = new MainWindow();
        main->show();
        // Lets queued events run before the test inspects the actions.
        QApplication::processEvents();
    }

    QPointer<MainWindow> main;
};

TEST_F(ServerMenu, CompactionIsTheFilesOnly)
{
    start(false);
    EXPECT_TRUE(main->compactDatabaseAction->isVisible());
    // Deleted here because start overwrites main and g_dataModule, and the destructor frees only
    // the last pair.
    delete main.data();
    delete g_dataModule;
    importInstallation(*connect());
    start(true);
    // On the server, compaction is hidden while backup and restore stay visible.
    EXPECT_FALSE(main->compactDatabaseAction->isVisible());
    EXPECT_TRUE(main->backupRestoreAction->isVisible());
}

TEST_F(ServerMenu, ImportMovesTheFileBookTheCounterWorksOnOntoTheServer)
{
    start(false);
    g_dataModule->connection.Execute("insert into " + tables::Origins + "(产地) values('武夷山')");
    // The scripted answer picks the installation book as the file to import.
    dialogs.Answer({true, folder.DatabasePath(), 1});
    main->importToServerAction->trigger();
    // Three dialogs in order: choose the file, confirm, then a notice naming the server.
    ASSERT_EQ(dialogs.Requests().size(), 3u) << texts().join('\n').toStdString();
    EXPECT_EQ(dialogs.Requests()[0].kind, Dialogs::Kind::OpenFile);
    EXPECT_EQ(dialogs.Requests()[1].kind, Dialogs::Kind::Confirm);
    EXPECT_EQ(dialogs.Requests()[2].kind, Dialogs::Kind::Notice);
    EXPECT_TRUE(dialogs.Requests()[2].text.startsWith("账套已导入到数据库服务器 127.0.0.1:"));
    // The server now holds exactly the book's one account.
    EXPECT_EQ(serverUsers(), QStringList{"admin"});
    // The row added to the counter's file before the import has reached the server.
    EXPECT_EQ(connect(false)->Select("select 产地 from " + tables::Origins + " where 产地 = '武夷山'").Count(), 1);
    // The counter goes on with its file, held again by it alone.
    EXPECT_TRUE(g_dataModule->connection.Connected());
    // The file can still be written to after the import.
    g_dataModule->connection.Execute("insert into " + tables::Origins + "(产地) values('安溪')");
}

TEST_F(ServerMenu, ImportAndExportAreASeniorUsersAlsoAtThePress)
{
    // For an ordinary user, both actions start disabled.
    start(false, kOrdinaryUser);
    EXPECT_FALSE(main->importToServerAction->isEnabled());
    EXPECT_FALSE(main->exportToFileAction->isEnabled());
    const IniFile ini(folder.Path("config.ini"));
    // Called directly, past the disabled actions; each one still refuses with the same text and
    // moves nothing.
    ImportBookToServer(main, g_dataModule->connection, ini);
    ExportBookToFile(main, g_dataModule->connection, ini);
    EXPECT_EQ(texts(), (QStringList{kNoMoveRights, kNoMoveRights}));
    EXPECT_TRUE(serverUsers().isEmpty());
}

// name is the parameter name, configured writes the server section, and serverFilled imports a
// book first; kind and text are what the last dialog must show.
struct Refused {
    const char *name;
    bool configured;
    bool serverFilled;
    Dialogs::Kind kind;
    QString text;
};

class ImportRefused : public ServerMenu, public ::testing::WithParamInterface<Refused> {};

TEST_P(ImportRefused, SaysWhyAndMovesNothing)
{
    const Refused &c = GetParam();
    if (c.serverFilled)
        importInstallation(*connect());
    start(false, kSeniorUser, c.configured);
    dialogs.Answer({true, folder.DatabasePath(), 1});
    main->importToServerAction->trigger();
    ASSERT_FALSE(dialogs.Requests().empty());
    EXPECT_EQ(dialogs.Requests().back().kind, c.kind);
    EXPECT_TRUE(dialogs.Requests().back().text.contains(c.text)) << texts().join('\n').toStdString();
    // The server holds admin only when it was filled beforehand.
    EXPECT_EQ(serverUsers().size(), c.serverFilled ? 1 : 0);
    // However the import is refused, the counter's file is not left held.
    EXPECT_EQ(g_dataModule->connection.Held(), false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImportRefused,
    ::testing::Values(Refused{"NoServer", false, false, Dialogs::Kind::Notice, kNoServerConfigured},
                      Refused{"BookNotEmpty", true, true, Dialogs::Kind::Error, servertext::NotEmpty}),
    [](const ::testing::TestParamInfo<Refused> &info) { return std::string(info.param.name); });

TEST_F(ServerMenu, ExportWritesTheServerBookIntoANewCheckedFile)
{
    importInstallation(*connect());
    connect(false)->Execute("insert into " + tables::Origins + "(产地) values('武夷山')");
    start(true);
    // A folder that is not there is said as such.
    dialogs.SaveAs(folder.Path("没有的文件夹/导出.mdb"), 1);
    main->exportToFileAction->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 2u) << texts().join('\n').toStdString();
    EXPECT_TRUE(dialogs.Requests()[1].text.startsWith("导出到文件失败：文件夹不存在：")) << texts().join('\n').toStdString();

    // Given without a suffix, the export appends .mdb, as the notice and the file check show.
    const QString target = folder.Path("导出");
    dialogs.SaveAs(target, 1);
    main->exportToFileAction->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 4u) << texts().join('\n').toStdString();
    EXPECT_EQ(dialogs.Requests()[2].kind, Dialogs::Kind::SaveFile);
    EXPECT_EQ(dialogs.Requests()[3].kind, Dialogs::Kind::Notice);
    EXPECT_TRUE(dialogs.Requests()[3].text.endsWith("导出.mdb")) << texts().join('\n').toStdString();
    EXPECT_EQ(CheckDatabaseFile(target + ".mdb"), QString());
    for (const TableDef &t : SchemaTables()) {
        Rows expected = ReadTable(folder.DatabasePath(), t);
        if (t.name == tables::Origins) { // the row added on the server, after the starter values
            // The expected key follows the installation table's last key: a last ID of 4 gives 5,
            // and an empty table gives 1.
            const qint64 next = expected.empty() ? 1 : expected.back().front().bytes.toLongLong() + 1;
            // Rows compare by SQLite type and raw bytes, so the key is integer text and the name
            // is text.
            expected.push_back({{SQLITE_INTEGER, QByteArray::number(next)}, {SQLITE_TEXT, "武夷山"}});
        }
        EXPECT_TRUE(expected == ReadTable(target + ".mdb", t)) << t.name.toStdString();
    }

    // A second export to the same name replaces nothing.
    dialogs.SaveAs(target + ".mdb", 1);
    // Exporting to the existing .mdb fails with an Error instead of replacing the file.
    main->exportToFileAction->trigger();
    ASSERT_EQ(dialogs.Requests().size(), 6u);
    EXPECT_EQ(dialogs.Requests()[5].kind, Dialogs::Kind::Error);
    EXPECT_TRUE(dialogs.Requests()[5].text.startsWith("导出到文件失败：文件已存在"));
}

} // namespace
