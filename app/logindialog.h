#pragma once
#include "datalayer/connection.h"
#include "datalayer/query.h"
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
    QLabel *serverPasswordLabel;   // 服务器密码：, shown only when the server asks for a password
    QLineEdit *serverPasswordEdit; // the server's password, kept in memory only
    QComboBox *userCombo;
    QLineEdit *passwordEdit;
    QLineEdit *permissionEdit;
    QPushButton *loginButton;
    QPushButton *cancelButton;
    QTimer *startingTimer;
    Connection connection{QStringLiteral("ADOConnection1")};
    Query *usersQuery;

    // The books are on this server: the login probes it before anything else and reads the
    // accounts there. Called before the window shows.
    void UseServer(const ServerSettings &server);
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
    // Whether the server answers; shows why not (asking for its password when it wants one).
    bool reachServer();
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
