/*
 * Builds the same feedback form and sending flow with Delphi-style member names. During a send the
 * whole window is disabled, and the result comes back through SendFinished. The result is
 * connected with the window as its context, so nothing is shown if the window is destroyed before
 * the mail finishes. The global Form_jy_send is cleared only by the window it points to.
 */
#include "feedback/jy_send.h"

#include "datalayer/diaglog.h"
#include "datalayer/clientstate.h"
#include "datalayer/dialogs.h"
#include "datalayer/formparts.h"
#include "datalayer/labelededit.h"
#include "mail/sendmailmessage.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

TForm_jy_send *Form_jy_send = nullptr;

namespace {

// Prompts written into empty boxes; Button1Click treats them as empty.
const QString kNameHint = QStringLiteral("不能为空");
const QString kTextHint = QStringLiteral("请输入你的建意");

} // namespace

TForm_jy_send::TForm_jy_send(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, "Form_jy_send", QStringLiteral("建意"), {611, 235}, {.fixedSize = true});

    // The six fields sit 36 pixels apart, from y 8 to 188, all 260 wide.
    LabeledEdit1 = MakeField(this, "LabeledEdit1", QStringLiteral("用户名："), 8, true, QString(), 260);
    LabeledEdit2 = MakeField(this, "LabeledEdit2", QStringLiteral("电    话："), 44, true, QString(), 260);
    LabeledEdit3 = MakeField(this, "LabeledEdit3", QStringLiteral("手   机："), 80, true, QString(), 260);
    LabeledEdit4 = MakeField(this, "LabeledEdit4", QStringLiteral("E_mail ："), 116, true, QString(), 260);
    LabeledEdit5 = MakeField(this, "LabeledEdit5", QStringLiteral("QQ号码： "), 152, true, QString(), 260);
    LabeledEdit6 = MakeField(this, "LabeledEdit6", QStringLiteral("地    址："), 188, true, QString(), 260);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("建意内容"));
    TabThroughRemark(Memo1);
    Memo1->setPlainText(QStringLiteral("建意内容："));
    Memo1->setGeometry(280, 8, 323, 180);
    Button1 = MakeButton(this, "Button1", QStringLiteral("提交建意"), QRect(503, 196, 100, 30));
    connect(Button1, &QPushButton::clicked, this, &TForm_jy_send::Button1Click);
    // The name's warning colour lasts until the name is typed again.
    connect(LabeledEdit1->Edit(), &QLineEdit::textEdited, this,
            [this] { SetTextColour(LabeledEdit1, palette().color(QPalette::Text)); });
}

TForm_jy_send::~TForm_jy_send()
{
    if (Form_jy_send == this)
        Form_jy_send = nullptr;
}

QString TForm_jy_send::MailBody() const
{
    const QString crlf = QStringLiteral("\r\n");
    // The QQ line comes before the E_mail line, in the reverse of the field order.
    return QStringLiteral("用户名 ：") + LabeledEdit1->text() + crlf + QStringLiteral("电话 ：") +
           LabeledEdit2->text() + crlf + QStringLiteral("手机 ：") + LabeledEdit3->text() + crlf +
           QStringLiteral("QQ号 ：") + LabeledEdit5->text() + crlf + QStringLiteral("E_mail ：") +
           LabeledEdit4->text() + crlf + QStringLiteral("地址 ：") + LabeledEdit6->text() + crlf +
           QStringLiteral("内容 ：") + Memo1->toPlainText() + crlf;
}

QString TForm_jy_send::MailSubject() const
{
    const QWidget *main = Client().mainWindow;
    // Falls back to the application's display name when no main window is registered.
    return (main ? main->windowTitle() : QGuiApplication::applicationDisplayName()) + QStringLiteral("建意");
}

void TForm_jy_send::Button1Click()
{
    // A hint left in its box counts as empty, so a second press cannot send it as the name.
    const QString name = LabeledEdit1->text();
    // An empty or blank name is replaced by the red prompt, selected, so that typing overwrites
    // it.
    if (name.trimmed().isEmpty() || name == kNameHint) {
        LabeledEdit1->setText(kNameHint);
        SetTextColour(LabeledEdit1, Qt::red);
        LabeledEdit1->Edit()->selectAll();
        LabeledEdit1->Edit()->setFocus();
        return;
    }
    const QString text = Memo1->toPlainText();
    // The suggestion gets the same check; the prompt is selected so that typing replaces it.
    if (text.trimmed().isEmpty() || text == kTextHint) {
        Memo1->setPlainText(kTextHint);
        Memo1->selectAll();
        Memo1->setFocus();
        return;
    }
    if (!Dialogs::Confirm(this, QStringLiteral("是否确定发送此建意!")))
        return;
    // Disabling the whole window also blocks a second press until SendFinished re-enables it.
    setEnabled(false);
    // The thread is created without a parent, so the window's destruction does not touch it.
    auto *sender = new MailSendThread(Settings, QString(), MailBody(), MailSubject(), name);
    // Queued from the worker; dropped when this window has closed in the meantime.
    connect(sender, &MailSendThread::Sent, this, &TForm_jy_send::SendFinished);
    sender->start();
}

void TForm_jy_send::SendFinished(bool ok, const QString &reason)
{
    if (!ok)
        LogProblem(QStringLiteral("信息发送失败：") + reason);
    // The failure reason goes only to the log, not into the box.
    Dialogs::Notice(this, ok ? QStringLiteral("信息发送成功！") : QStringLiteral("信息发送失败！"));
    setEnabled(true);
}
