#include "mail/sendmailmessage.h"

#include "mail/mailmessage.h"
#include "mail/mimetext.h"
#include "mail/smtpclient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <exception>

bool SendMailMessage(const MailSettings &settings, const QString &attachment, const QString &body,
                     const QString &subject, const QString &displayName, QString *reason)
{
    SmtpClient client;
    client.Apply(settings);
    // Every wait is bounded by the time-out, and so is the whole dialogue.
    client.Deadline = QDeadlineTimer(settings.timeOut);

    MailMessage message;
    message.TextEncoding = MailMessage::teBase64;
    message.UserName = displayName;
    message.From = settings.sender;
    message.SendTo = settings.recipient;
    message.Subject = subject;
    message.Text = NormaliseLineBreaks(body).split(QStringLiteral("\r\n"));
    if (message.Text.size() > 1 && message.Text.last().isEmpty())
        message.Text.removeLast(); // the last line's break, not a line of its own
    if (!attachment.isEmpty())
        message.Attachments.AddFile(attachment);

    // The last failure: a reply of the server carries its code, one of this side none.
    QString why;
    QObject::connect(&client, &SmtpClient::OnError, [&why](int code, const QString &text) {
        why = code != 0 ? QStringLiteral("服务器答复：") + QString::number(code) + u' ' + text
                        : QStringLiteral("网络错误：") + text;
    });
    bool accepted = false;
    try {
        client.Connect();
        if (!client.Error()) {
            accepted = client.SendMessage(message);
            client.Quit(); // a failed goodbye cannot take back an accepted message
        }
    } catch (const std::exception &e) {
        why = QString::fromUtf8(e.what());
    }
    if (reason)
        *reason = accepted ? QString() : why;
    return accepted;
}

MailSendThread::MailSendThread(const MailSettings &settings, const QString &attachment, const QString &body,
                               const QString &subject, const QString &displayName)
    : m_settings(settings), m_attachment(attachment), m_body(body), m_subject(subject), m_displayName(displayName)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            requestInterruption();
            wait();
        });
}

void MailSendThread::run()
{
    QString reason;
    const bool ok = SendMailMessage(m_settings, m_attachment, m_body, m_subject, m_displayName, &reason);
    emit Sent(ok, reason);
}
