/*
 * Builds the feedback form, checks the name and suggestion, and mails them on a MailSendThread
 * after a confirmation. While the mail is out, setSending disables the fields and starts a
 * one-second timer that rewrites sendingLabel with the seconds waited and the ceiling taken from
 * Settings. The result handler lives on the application object and reaches the form through a
 * QPointer, so it works whether or not the form still exists. The global pointer is cleared only
 * by the window it points to.
 */
#include "feedback/feedbackwindow.h"

#include "datalayer/diaglog.h"
#include "datalayer/clientstate.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/labelededit.h"
#include "mail/sendmailmessage.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

FeedbackWindow *g_feedbackWindow = nullptr;

namespace {

// Placed in the boxes as prompts and then treated as empty by submitClicked.
const QString kNameHint = QStringLiteral("不能为空");
const QString kTextHint = QStringLiteral("请输入你的建意");

} // namespace

FeedbackWindow::FeedbackWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, "Form_jy_send", QStringLiteral("建意"), {611, 235}, {.fixedSize = true});

    // The six fields sit 36 pixels apart, from y 8 to 188, all 260 wide.
    userNameEdit = MakeField(this, "LabeledEdit1", QStringLiteral("用户名："), 8, true, QString(), 260);
    phoneEdit = MakeField(this, "LabeledEdit2", QStringLiteral("电    话："), 44, true, QString(), 260);
    mobileEdit = MakeField(this, "LabeledEdit3", QStringLiteral("手   机："), 80, true, QString(), 260);
    emailEdit = MakeField(this, "LabeledEdit4", QStringLiteral("E_mail ："), 116, true, QString(), 260);
    qqEdit = MakeField(this, "LabeledEdit5", QStringLiteral("QQ号码： "), 152, true, QString(), 260);
    addressEdit = MakeField(this, "LabeledEdit6", QStringLiteral("地    址："), 188, true, QString(), 260);

    suggestionText = new QPlainTextEdit(this);
    suggestionText->setObjectName(QStringLiteral("Memo1"));
    suggestionText->setAccessibleName(QStringLiteral("建意内容"));
    TabThroughRemark(suggestionText);
    suggestionText->setPlainText(QStringLiteral("建意内容："));
    suggestionText->setGeometry(280, 8, 323, 180);
    submitButton = MakeButton(this, "Button1", QStringLiteral("提交建意"), QRect(503, 196, 100, 30));
    connect(submitButton, &QPushButton::clicked, this, &FeedbackWindow::submitClicked);
    sendingLabel = new QLabel(this);
    sendingLabel->setObjectName(QStringLiteral("Label1"));
    sendingLabel->setGeometry(280, 196, 215, 30);
    sendingLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sendingLabel->hide();
    // Ticks each second only while a mail is out; setSending starts and stops it.
    m_waiting = new QTimer(this);
    m_waiting->setInterval(1000);
    connect(m_waiting, &QTimer::timeout, this, &FeedbackWindow::showWaited);
    // The name's warning colour lasts until the name is typed again.
    connect(userNameEdit->Edit(), &QLineEdit::textEdited, this,
            [this] { SetTextColour(userNameEdit, palette().color(QPalette::Text)); });
}

FeedbackWindow::~FeedbackWindow()
{
    if (g_feedbackWindow == this)
        g_feedbackWindow = nullptr;
}

QString FeedbackWindow::MailBody() const
{
    const QString crlf = QStringLiteral("\r\n");
    // The QQ line comes before the E_mail line, in the reverse of the fields' order on the form.
    return QStringLiteral("用户名 ：") + userNameEdit->text() + crlf + QStringLiteral("电话 ：") +
           phoneEdit->text() + crlf + QStringLiteral("手机 ：") + mobileEdit->text() + crlf +
           QStringLiteral("QQ号 ：") + qqEdit->text() + crlf + QStringLiteral("E_mail ：") +
           emailEdit->text() + crlf + QStringLiteral("地址 ：") + addressEdit->text() + crlf +
           QStringLiteral("内容 ：") + suggestionText->toPlainText() + crlf;
}

QString FeedbackWindow::MailSubject() const
{
    const QWidget *main = Client().mainWindow;
    // Falls back to the application's display name when no main window is registered.
    return (main ? main->windowTitle() : QApplication::applicationDisplayName()) + QStringLiteral("建意");
}

void FeedbackWindow::submitClicked()
{
    // A hint left in its box counts as empty, so a second press cannot send it as the name.
    const QString name = userNameEdit->text();
    if (name.trimmed().isEmpty() || name == kNameHint) {
        userNameEdit->setText(kNameHint);
        SetTextColour(userNameEdit, Qt::red);
        userNameEdit->Edit()->selectAll();
        userNameEdit->Edit()->setFocus();
        return;
    }
    const QString text = suggestionText->toPlainText();
    if (text.trimmed().isEmpty() || text == kTextHint) {
        suggestionText->setPlainText(kTextHint);
        suggestionText->selectAll();
        suggestionText->setFocus();
        return;
    }
    // Declining the confirmation leaves the form enabled and sends nothing.
    if (!Dialogs::Confirm(this, QStringLiteral("是否确定发送此建意!")))
        return;
    setSending(true);
    // The thread gets no parent, so the form's destruction does not touch it.
    auto *sender = new MailSendThread(Settings, QString(), MailBody(), MailSubject(), name);
    // Received by the application, so that a result that comes after this window has closed is
    // still shown, over the main window.
    const QPointer<FeedbackWindow> form(this);
    // With qApp as the context, the handler still runs after the form is destroyed; the QPointer
    // then reads null and only the notice is shown.
    connect(sender, &MailSendThread::Sent, qApp, [form](bool ok, const QString &reason) {
        if (!ok)
            LogProblem(QStringLiteral("信息发送失败：") + reason);
        if (form)
            form->m_waiting->stop();
        // Without the form, the notice goes over the main window.
        Dialogs::Notice(form ? form.data() : Client().mainWindow, ResultText(ok, reason));
        if (form)
            form->setSending(false);
    });
    sender->start();
}

QString FeedbackWindow::ResultText(bool ok, const QString &reason)
{
    if (ok)
        return QStringLiteral("信息发送成功！");
    // An empty reason adds no second line: the text is just the failure line.
    return QStringLiteral("信息发送失败！") + (reason.isEmpty() ? QString() : u'\n' + reason);
}

void FeedbackWindow::setSending(bool sending)
{
    for (QWidget *w : std::initializer_list<QWidget *>{userNameEdit, phoneEdit, mobileEdit, emailEdit,
                                                       qqEdit, addressEdit, suggestionText, submitButton})
        w->setEnabled(!sending);
    sendingLabel->setVisible(sending);
    if (sending) {
        // The clock restarts on each send, and showWaited runs at once so the label is filled
        // before the first tick.
        m_sendClock.start();
        showWaited();
        m_waiting->start();
    } else {
        m_waiting->stop();
    }
}

void FeedbackWindow::showWaited()
{
    // Waited seconds round down and the limit rounds up: 2999 ms elapsed shows 2, and a timeOut of
    // 30001 ms shows a maximum of 31.
    sendingLabel->setText(QStringLiteral("正在发送，请稍候……已等 ") + QString::number(m_sendClock.elapsed() / 1000) +
                    QStringLiteral(" 秒，最多 ") + QString::number((Settings.timeOut + 999) / 1000) +
                    QStringLiteral(" 秒"));
}
