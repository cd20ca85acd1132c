#include "app/logindialog.h"

#include "app/folders.h"
#include "widgets/dropdownwidth.h"
#include "widgets/formparts.h"
#include "datalayer/inifile.h"
#include "widgets/labelfor.h"
#include "datalayer/settings.h"
#include "datalayer/dberror.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "datalayer/jpegimage.h"
#include "datalayer/numbertext.h"
#include "datalayer/programfolder.h"
#include "maintenance/startupcheck.h"
#include "postgres/pgconnection.h"
#include "users/passwordcipher.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

LoginDialog *g_loginDialog = nullptr;

namespace {
const QString kAnimation = QStringLiteral("系统启动中");
const QString kEmptyServerBook = QStringLiteral("数据库服务器上的账套是空的，没有可登陆的用户。请先在使用账套文件的程序中"
                                                "用“数据库”菜单的“导入到服务器”把账套移到服务器上。");

QString oneUserStatement(const QString &name)
{
    return "select * from 用户管理 where 用户名 =" + QuotedStr(name);
}

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    QFont f = label->font();
    f.setFamilies({QStringLiteral("黑体"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(16);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #00ff00; background: transparent;"));
    return label;
}

// Whether another program holds the file, so that the data module could not have it to itself.
bool openElsewhere(const QString &database)
{
    Connection probe(QStringLiteral("probe"));
    probe.SetDatabase(database);
    probe.SetExclusive(true);
    try {
        probe.Open();
    } catch (const DbError &e) {
        return HeldElsewhere(e.text());
    }
    return false;
}
} // namespace

LoginOutcome CheckLogin(Connection &conn, const QString &userName, const QString &password)
{
    LoginOutcome out;
    try {
        Query q(&conn, QStringLiteral("ADOQuery1"));
        q.SetSQL(oneUserStatement(userName));
        q.Open();
        if (password.isEmpty()) {
            out.result = LoginOutcome::Refused;
        } else {
            const QString stored = q.IsEmpty() ? QString() : q.FieldByName(QStringLiteral("密码")).AsString();
            const QString plain = DecipherHex(stored);
            out.result = password.compare(plain, Qt::CaseInsensitive) == 0 ? LoginOutcome::Accepted
                                                                            : LoginOutcome::Refused;
            if (!q.IsEmpty()) {
                out.permission = q.FieldByName(QStringLiteral("权限")).AsString();
                out.userName = q.FieldByName(QStringLiteral("用户名")).AsString();
            }
        }
    } catch (const DbError &e) {
        out.result = LoginOutcome::Failed; // the worker ends without a message
        out.engineError = e.text();
    } catch (const ConvertError &) {
        out.result = LoginOutcome::Failed; // a 密码 edited outside the program
    }
    conn.Close(); // every check closes the connection; the next query reopens it
    return out;
}

LoginThread::LoginThread(Connection *conn, const QString &userName, const QString &password, QObject *parent)
    : QThread(parent), m_conn(conn), m_userName(userName), m_password(password)
{
}

void LoginThread::run()
{
    emit checked(CheckLogin(*m_conn, m_userName, m_password));
}

LoginDialog::LoginDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_login"));
    setWindowTitle(QStringLiteral("系统管理员登陆"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose, false); // the entry reads the result, then deletes it

    pictureLabel = new QLabel(this);
    pictureLabel->setObjectName(QStringLiteral("Image1"));
    pictureLabel->setGeometry(0, 0, 526, 310);
    const QImage picture = LoadJpeg(ProgramPath(QStringLiteral("img/login.jpg")));
    if (!picture.isNull())
        pictureLabel->setPixmap(QPixmap::fromImage(picture.scaled(526, 310)));

    userNameLabel = makeLabel(this, "Label1", QStringLiteral("用户名："), {120, 150, 90, 24});
    passwordLabel = makeLabel(this, "Label2", QStringLiteral("密  码："), {120, 186, 90, 24});
    permissionLabel = makeLabel(this, "Label3", QStringLiteral("权  限："), {120, 222, 90, 24});
    startingLabel = new QLabel(kAnimation, this);
    startingLabel->setObjectName(QStringLiteral("Label4"));
    startingLabel->setGeometry(150, 100, 330, 40);
    QFont f4 = startingLabel->font();
    f4.setFamilies({QStringLiteral("华文行楷"), QStringLiteral("WenQuanYi Micro Hei")});
    f4.setPixelSize(27);
    startingLabel->setFont(f4);
    startingLabel->setStyleSheet(QStringLiteral("color: #808000; background: transparent;"));
    startingLabel->hide();

    WidenDropDownLists();
    userCombo = new QComboBox(this);
    userCombo->setObjectName(QStringLiteral("ComboBox1"));
    userCombo->setEditable(true);
    userCombo->setInsertPolicy(QComboBox::NoInsert);
    userCombo->setGeometry(210, 150, 170, 24);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setObjectName(QStringLiteral("Edit1"));
    passwordEdit->setEchoMode(QLineEdit::Password);
    passwordEdit->setGeometry(210, 186, 170, 24);
    permissionEdit = new QLineEdit(this);
    permissionEdit->setObjectName(QStringLiteral("Edit2"));
    permissionEdit->setReadOnly(true);
    permissionEdit->setGeometry(210, 222, 170, 24);
    LabelFor(userNameLabel, userCombo);
    LabelFor(passwordLabel, passwordEdit);
    LabelFor(permissionLabel, permissionEdit);
    // Only when the database server wants a password that neither libpq's password file nor a
    // client certificate gives.
    serverPasswordLabel = makeLabel(this, "Label5", QStringLiteral("服务器密码："), {110, 258, 100, 24});
    serverPasswordEdit = new QLineEdit(this);
    serverPasswordEdit->setObjectName(QStringLiteral("Edit3"));
    serverPasswordEdit->setEchoMode(QLineEdit::Password);
    serverPasswordEdit->setGeometry(210, 258, 170, 24);
    LabelFor(serverPasswordLabel, serverPasswordEdit);
    serverPasswordLabel->hide();
    serverPasswordEdit->hide();
    serverStateLabel = new QLabel(this);
    serverStateLabel->setObjectName(QStringLiteral("Label6"));
    serverStateLabel->setGeometry(20, 88, 486, 58); // above the fields, three lines for a reason
    serverStateLabel->setWordWrap(true);
    serverStateLabel->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    QFont stateFont = serverStateLabel->font();
    stateFont.setPixelSize(15);
    serverStateLabel->setFont(stateFont);
    serverStateLabel->setStyleSheet(QStringLiteral("color: #ffff00; background: transparent;"));
    serverStateLabel->hide();

    loginButton = new QPushButton(QStringLiteral("登陆"), this);
    loginButton->setObjectName(QStringLiteral("Button1"));
    loginButton->setGeometry(390, 186, 64, 26);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("Button2"));
    cancelButton->setGeometry(390, 222, 64, 26);
    // Enter must not press a button from the user name box: no default buttons.
    for (QPushButton *b : {loginButton, cancelButton}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setAccessibleName(b->text());
    }

    startingTimer = new QTimer(this);
    startingTimer->setObjectName(QStringLiteral("Timer1"));
    startingTimer->setInterval(200);

    connection.SetDatabase(DataPath(QStringLiteral("data/datas.mdb")));
    connection.SetExclusive(false);
    usersQuery = new Query(&connection, QStringLiteral("ADOQuery1"), this);

    connect(loginButton, &QPushButton::clicked, this, &LoginDialog::loginClicked);
    connect(cancelButton, &QPushButton::clicked, this, &LoginDialog::cancelClicked);
    connect(passwordEdit, &QLineEdit::returnPressed, this, &LoginDialog::loginClicked);
    connect(serverPasswordEdit, &QLineEdit::returnPressed, this, &LoginDialog::loginClicked);
    // The permission box is read-only, but Enter there logs in as in the password box.
    connect(permissionEdit, &QLineEdit::returnPressed, this, &LoginDialog::loginClicked);
    connect(userCombo, &QComboBox::activated, this, &LoginDialog::userPicked);
    connect(startingTimer, &QTimer::timeout, this, &LoginDialog::startingTimerTicked);
    connect(&m_attempt, &ServerAttempt::secondsLeft, this, [this](int seconds) {
        serverStateLabel->setText(QStringLiteral("正在连接数据库服务器… %1 秒").arg(seconds));
    });
    connect(&m_attempt, &ServerAttempt::finished, this, &LoginDialog::serverAttemptEnded);
    TabThroughTypedFields(this); // Tab from the password goes to 登陆, past the permission shown
    FormCreate();
}

LoginDialog::~LoginDialog()
{
    // A check still running holds the connection: let it end before the window goes.
    for (LoginThread *worker : findChildren<LoginThread *>())
        worker->wait();
    if (g_loginDialog == this)
        g_loginDialog = nullptr;
}

void LoginDialog::FormCreate()
{
    m_folderProblem = CreateProgramFolders();
    setFixedSize(526, 303); // the lowest rows of the picture are cut off
    startingTimer->start();
}

void LoginDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

void LoginDialog::UseServer(const ServerSettings &server)
{
    m_server = server;
    m_serverReached = false;
    connection.SetServer(server.Conninfo());
}

QString LoginDialog::ServerConninfo() const
{
    return m_server ? m_server->Conninfo(m_serverPassword) : QString();
}

void LoginDialog::reachServer()
{
    if (!m_server || m_serverReached)
        return;
    // In the background: a silent server must not hold the window, which keeps answering keys.
    serverStateLabel->setStyleSheet(QStringLiteral("color: #ffff00; background: transparent;"));
    serverStateLabel->setText(QStringLiteral("正在连接数据库服务器… %1 秒").arg(connectSeconds));
    serverStateLabel->show();
    m_attempt.Start(m_server->Conninfo(serverPasswordEdit->text()), connectSeconds);
}

void LoginDialog::serverAttemptEnded(const ServerAnswer &answer)
{
    const bool waiting = m_loginWaiting;
    m_loginWaiting = false;
    if (answer.reached) {
        m_serverPassword = serverPasswordEdit->text();
        m_serverReached = true;
        connection.SetServer(m_server->Conninfo(m_serverPassword));
        serverPasswordEdit->setEnabled(false);
        serverStateLabel->hide();
        // What was typed meanwhile stays: the accounts only fill the list.
        const QString typedUser = userCombo->currentText();
        fillUsers();
        if (!typedUser.isEmpty())
            userCombo->setEditText(typedUser);
        emit serverAnswered(true);
        if (waiting && !passwordEdit->text().isEmpty()) {
            startCheck();
            return;
        }
        passwordEdit->setFocus();
        if (waiting)
            emit checkFinished(false);
        return;
    }
    serverStateLabel->setStyleSheet(QStringLiteral("color: #ff4040; background: transparent;"));
    serverStateLabel->setText(answer.problem);
    // A wrong password, from the password file too, leaves a field to type the right one, for this start only.
    const bool askPassword = answer.cause == servertext::ConnectCause::NeedsPassword ||
                             answer.cause == servertext::ConnectCause::PasswordRefused;
    if (askPassword && serverPasswordEdit->isHidden()) {
        serverPasswordLabel->show();
        serverPasswordEdit->show();
        Dialogs::Notice(this, answer.problem);
    } else {
        Dialogs::ShowError(this, answer.problem);
    }
    if (!serverPasswordEdit->isHidden()) {
        serverPasswordEdit->clear();
        serverPasswordEdit->setFocus();
    }
    emit serverAnswered(false);
    if (waiting)
        emit checkFinished(false);
}

void LoginDialog::FormShow()
{
    m_settings = std::make_unique<IniFile>(DataPath(QStringLiteral("config.ini")));
    m_ticks = 0;
    if (!m_folderProblem.isEmpty())
        Dialogs::ShowError(this, m_folderProblem);
    if (m_server)
        reachServer();
    else
        fillUsers();
    passwordEdit->setFocus();
}

void LoginDialog::fillUsers()
{
    try {
        usersQuery->Reopen(QStringLiteral("select 用户名 from 用户管理"));
        for (usersQuery->First(); !usersQuery->Eof(); usersQuery->Next()) {
            const QString name = usersQuery->FieldByName(QStringLiteral("用户名")).AsString();
            userCombo->addItem(name);
            userCombo->setEditText(name);
        }
        const QString last = LoginUserName(*m_settings);
        for (int i = 0; i < userCombo->count(); ++i)
            if (userCombo->itemText(i) == last) {
                userCombo->setCurrentIndex(i);
                userCombo->setEditText(last);
            }
        showPermission();
    } catch (const DbError &e) {
        showEngineError(e.text());
        return;
    }
    if (m_server && userCombo->count() == 0)
        Dialogs::Notice(this, kEmptyServerBook);
}

void LoginDialog::showPermission()
{
    usersQuery->Reopen(oneUserStatement(userCombo->currentText()));
    permissionEdit->setText(usersQuery->IsEmpty() ? QString() : usersQuery->FieldByName(QStringLiteral("权限")).AsString());
}

void LoginDialog::showEngineError(const QString &engineText)
{
    Dialogs::ShowError(this, HeldElsewhere(engineText) ? OpenElsewhereText(connection.Database()) : engineText);
}

void LoginDialog::userPicked()
{
    if (m_server && !m_serverReached)
        return; // nothing to read before the server answered
    if (m_checking) {
        m_pickWaiting = true; // the check holds the connection
        return;
    }
    try {
        showPermission();
    } catch (const DbError &e) {
        showEngineError(e.text());
    }
}

void LoginDialog::loginClicked()
{
    if (m_checking)
        return; // one check at a time: a second press while one runs is ignored
    if (m_server && !m_serverReached) {
        // The accounts are on the server: the check waits for the attempt, starting one when none runs.
        // A server password typed meanwhile is tried at once.
        m_loginWaiting = true;
        if (!m_attempt.Running() || !serverPasswordEdit->isHidden())
            reachServer();
        return;
    }
    startCheck();
}

void LoginDialog::startCheck()
{
    m_checking = true;
    // The worker gets the box texts as they are now; what it finds comes back to this thread.
    auto *worker = new LoginThread(&connection, userCombo->currentText(), passwordEdit->text(), this);
    connect(worker, &LoginThread::checked, this, &LoginDialog::finishCheck, Qt::QueuedConnection);
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void LoginDialog::finishCheck(const LoginOutcome &outcome)
{
    m_checking = false;
    if (outcome.result == LoginOutcome::Refused) {
        Dialogs::Notice(nullptr, QStringLiteral("登陆密码错误!"), QStringLiteral("提示"));
        passwordEdit->clear();
        passwordEdit->setFocus();
    }
    if (m_pickWaiting) {
        m_pickWaiting = false;
        userPicked();
    }
    // A server lost since the window showed is said; the file's engine errors stay unsaid.
    if (outcome.result == LoginOutcome::Failed && m_server && !outcome.engineError.isEmpty()) {
        Dialogs::ShowError(this, outcome.engineError);
        emit checkFinished(false);
        return;
    }
    if (outcome.result == LoginOutcome::Accepted && beforeExclusiveProbe)
        beforeExclusiveProbe();
    // Another program on the file is said before any success, and the login stays.
    const bool elsewhere =
        (outcome.result == LoginOutcome::Failed && HeldElsewhere(outcome.engineError)) ||
        (outcome.result == LoginOutcome::Accepted && !m_server && openElsewhere(connection.Database()));
    if (elsewhere) {
        Dialogs::ShowError(this, OpenElsewhereText(connection.Database()));
        passwordEdit->setFocus();
        emit checkFinished(false);
        return;
    }
    if (outcome.result == LoginOutcome::Accepted) {
        permissionEdit->setText(outcome.permission);
        // The main window takes the user and the permission from the file: both or no login.
        const QString previousUser = LoginUserName(*m_settings);
        // Every screen records this name as the handler: the account's own, not the typed case.
        if (!SetLoginUserName(*m_settings, outcome.userName) ||
            !SetLoginPermission(*m_settings, permissionEdit->text())) {
            SetLoginUserName(*m_settings, previousUser);
            Dialogs::ShowError(this, SettingsNotSaved(*m_settings));
            emit checkFinished(false);
            return;
        }
        startingLabel->show();
        startingLabel->hide();
        emit checkFinished(true);
        accept();
        return;
    }
    emit checkFinished(false);
}

void LoginDialog::cancelClicked()
{
    reject();
}

void LoginDialog::startingTimerTicked()
{
    startingLabel->setText(startingLabel->text() + '.');
    if (m_ticks == 9) {
        m_ticks = 0;
        startingLabel->setText(kAnimation);
    } else {
        ++m_ticks;
    }
}

void LoginDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return; // only "取消" and the window's close end the program
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter) {
        // Enter on the window itself or on a button that has the focus (Tab from the password
        // lands on 登陆) presses it; Enter in the user name box does nothing.
        QWidget *focus = focusWidget();
        if (focus == cancelButton)
            cancelClicked();
        else if (focus == nullptr || focus == this || focus == loginButton)
            loginClicked();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LoginDialog::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void LoginDialog::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void LoginDialog::FormClose()
{
    startingTimer->stop();
    m_attempt.Cancel();
    m_settings.reset();
}
