#pragma once
#include "datalayer/connection.h"
#include "datalayer/query.h"
#include "postgres/serverattempt.h"
#include "postgres/serversettings.h"

#include <QDialog>
#include <functional>
#include <QThread>
#include <memory>
#include <optional>

class IniFile;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

// What one password check found, handed from the worker to the window.
struct LoginOutcome {
    enum Result { Accepted, Refused, Failed } result = Failed; // Failed: no message (engine or cipher error)
    QString permission;
    QString userName; // as stored, whatever letter case was typed
    QString engineError; // Failed: the engine's text, when it was the engine
};

// The check itself, free of widgets: reads the user's row on conn and compares passwords.
LoginOutcome CheckLogin(Connection &conn, const QString &userName, const QString &password);

// The login window: pick a user, type the password, log in; the check runs on a worker.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget *parent = nullptr);
    ~LoginDialog() override;
    // Why the data folder could not be laid out; empty when it was.
    QString FolderProblem() const { return m_folderProblem; }
    // Run before the login finds out whether the data module can have the file to itself, so
    // that a reader of this program's own (the daily check) is not taken for another program.
    std::function<void()> beforeExclusiveProbe;

    QLabel *pictureLabel;
    QLabel *userNameLabel;
    QLabel *passwordLabel;
    QLabel *permissionLabel;
    QLabel *startingLabel;
    QLabel *serverStateLabel;      // "正在连接数据库服务器… 8 秒", or why the server was not reached
    QLabel *serverPasswordLabel;   // 服务器密码：, shown when the server asks for a password or refuses one
    QLineEdit *serverPasswordEdit; // the server's password, kept in memory only
    QComboBox *userCombo;
    QLineEdit *passwordEdit;
    QLineEdit *permissionEdit;
    QPushButton *loginButton;
    QPushButton *cancelButton;
    QTimer *startingTimer;
    Connection connection{QStringLiteral("ADOConnection1")};
    Query *usersQuery;

    // The books are on this server: once the window shows, the login tries it in the background
    // (the window answering meanwhile) and then reads the accounts there. Called before the window shows.
    void UseServer(const ServerSettings &server);
    // How long an attempt to reach the server waits for an answer.
    int connectSeconds = 10;
    bool Connecting() const { return m_attempt.Running(); }
    bool ServerReached() const { return m_serverReached; }
    // The connection string the data module reaches the server with (the password, when one
    // was asked for, included); empty when the books are the file.
    QString ServerConninfo() const;

    bool Checking() const { return m_checking; }
    int Ticks() const { return m_ticks; }

public slots:
    void loginClicked();
    void cancelClicked();
    void userPicked();
    void startingTimerTicked();

signals:
    void checkFinished(bool accepted); // after each check, once its outcome is on the window
    void serverAnswered(bool reached); // after each attempt to reach the server, once it is on the window

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void showPermission();
    // The standard error box, in Chinese when another program holds the file.
    void showEngineError(const QString &engineText);
    void finishCheck(const LoginOutcome &outcome);
    // Tries the server in the background with the server password as typed now.
    void reachServer();
    // The attempt's outcome: the accounts when reached, else why not (asking for the password
    // when the server wants one or refused the one given).
    void serverAttemptEnded(const ServerAnswer &answer);
    void startCheck();
    void fillUsers();

    std::unique_ptr<IniFile> m_settings;
    int m_ticks = 0;
    bool m_checking = false;
    bool m_pickWaiting = false; // a pick during a check is shown after it
    bool m_shown = false;
    QString m_folderProblem; // why the books could not be laid out, shown with the window
    std::optional<ServerSettings> m_server;
    QString m_serverPassword; // as typed, once the server took it; never written anywhere
    bool m_serverReached = false;
    bool m_loginWaiting = false; // 登陆 was pressed while the server was being tried
    ServerAttempt m_attempt;
};

// The worker that runs one check and ends; it is not kept.
class LoginThread : public QThread {
    Q_OBJECT
public:
    LoginThread(Connection *conn, const QString &userName, const QString &password, QObject *parent = nullptr);

signals:
    void checked(const LoginOutcome &outcome);

protected:
    void run() override;

private:
    Connection *m_conn;
    QString m_userName;
    QString m_password;
};

extern LoginDialog *g_loginDialog;
