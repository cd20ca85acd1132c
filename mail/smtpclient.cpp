/*
 * Carries on one SMTP dialogue over a QSslSocket without an event loop. Connect resets all state,
 * opens the socket, checks the 220 greeting and runs Greet, StartTls and Authenticate in turn.
 * SendMessage then runs one Transmit per non-empty recipient list, each followed by RSET. Every
 * command goes through Step, which pairs SendLine with ReadReply and checks the reply code against
 * a range. Every blocking wait goes through Wait, which cuts it into slices so that a thread
 * interruption and the overall Deadline are noticed. Failures end in Fail or ErrorRoutine, which
 * set m_error, abort the socket and emit OnError, so later Steps return false at once.
 */
#include "mail/smtpclient.h"

#include "mail/mailerror.h"
#include "mail/mailmessage.h"
#include "mail/mimetext.h"

#include <QDateTime>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Waits are cut into slices this long, so that an interruption request ends them soon.
constexpr int kSliceMs = 100;
// Message lines are written in blocks of about this many bytes.
constexpr qsizetype kWriteBlock = 64 * 1024;

bool IsPlainHostName(const QString &name)
{
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'-' && c != u'_')
            return false;
    return !name.isEmpty();
}

QByteArray LoginBase64(const QString &text)
{
    return text.toUtf8().toBase64();
}

} // namespace

SmtpClient::SmtpClient(QObject *parent) : QObject(parent) {}

SmtpClient::~SmtpClient()
{
    if (m_socket)
        m_socket->abort();
}

void SmtpClient::Apply(const MailSettings &settings)
{
    Host = settings.host;
    Port = settings.port;
    UserName = settings.account;
    PassWord = settings.password;
    CaFile = settings.caFile;
    RequireStartTls = settings.requireStartTls;
    AllowClearAuth = settings.allowClearAuth;
    TimeOut = settings.timeOut;
}

bool SmtpClient::Encrypted() const
{
    return m_socket && m_socket->isEncrypted();
}

void SmtpClient::Connect()
{
    if (m_socket)
        m_socket->abort();
    m_connected = false;
    m_error = false;
    m_lastCode = 0;
    m_lastText.clear();
    m_reader.Clear();
    m_extensions.clear();
    bool ok = false;
    // " 587 " is trimmed and becomes 587. Text that is not a number, and any value outside
    // 1–65535, falls back to 25.
    int port = Port.trimmed().toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        port = 25;
    const QString host = Host.trimmed();
    // The failure is reported while no socket exists and m_connected is already false.
    if (host.isEmpty()) {
        Fail(QStringLiteral("没有设置邮件服务器。"));
        return;
    }
    m_socket = std::make_unique<QSslSocket>();
    m_socket->setReadBufferSize(64 * 1024);
    m_socket->connectToHost(host, quint16(port));
    // One wait: a connect that runs out of a shorter wait is given up by the socket.
    const qint64 left = Deadline.remainingTime();
    // A Forever Deadline reports -1, so TimeOut alone applies. With TimeOut 60000 and 20000 ms
    // left, the wait is 20000. This wait does not go through Wait, so an interruption request is
    // only seen after it ends.
    const qint64 connectWait = left < 0 ? qint64(TimeOut) : std::min<qint64>(TimeOut, left);
    if (!m_socket->waitForConnected(int(std::min<qint64>(connectWait, INT_MAX)))) {
        Fail(QStringLiteral("无法连接 ") + host + QStringLiteral(" 端口 ") + QString::number(port) + QStringLiteral("：") +
             m_socket->errorString());
        return;
    }
    m_connected = true;
    emit OnConnect();
    if (!ReadReply())
        return;
    // Any greeting other than 220 ends the dialogue through ErrorRoutine.
    if (m_reply.code != 220) {
        ErrorRoutine();
        return;
    }
    // Each stage returns false once it has failed and reported, so the later stages do not run.
    if (Greet() && StartTls())
        Authenticate();
}

QByteArray SmtpClient::GreetingName() const
{
    QString name = QHostInfo::localHostName();
    // A host name that is itself an IPv4 address is sent as a bracketed address literal.
    if (QHostAddress(name).protocol() == QAbstractSocket::IPv4Protocol)
        return '[' + name.toLatin1() + ']';
    if (!IsPlainHostName(name)) {
        // No usable name: the address this connection comes from, as an address literal.
        const QHostAddress local = m_socket->localAddress();
        const bool v6 = local.protocol() == QAbstractSocket::IPv6Protocol;
        return (v6 ? "[IPv6:" : "[") + local.toString().toLatin1() + ']';
    }
    // A one-label name gets the whole Host appended when Host is a name, not an address. For
    // example, "till1" with Host "smtp.example.org" becomes "till1.smtp.example.org".
    if (!name.contains(u'.') && QHostAddress(Host.trimmed()).isNull())
        name += u'.' + Host.trimmed();
    return name.toUtf8();
}

bool SmtpClient::Greet()
{
    if (!SendLine("EHLO " + GreetingName()) || !ReadReply())
        return false;
    // Any 5xx reply to EHLO falls back to HELO. The extension list is cleared, so STARTTLS is not
    // offered to such a server.
    if (m_reply.code >= 500 && m_reply.code <= 599) {
        // A server without the extensions: plain HELO, and nothing to offer beyond it.
        m_extensions.clear();
        return Step("HELO " + GreetingName(), 250, 250);
    }
    if (m_reply.code != 250) {
        ErrorRoutine();
        return false;
    }
    KeepExtensions();
    return true;
}

void SmtpClient::KeepExtensions()
{
    m_extensions.clear();
    // The first reply line is the server's greeting text, so extensions start at the second line.
    // Each extension is stored as its whole line, trimmed and in upper case.
    for (qsizetype i = 1; i < m_reply.lines.size(); ++i)
        m_extensions << QString::fromLatin1(m_reply.lines[i]).trimmed().toUpper();
}

bool SmtpClient::StartTls()
{
    // When STARTTLS is not offered or this machine has no TLS, the dialogue goes on in clear text
    // unless RequireStartTls is set.
    if (!m_extensions.contains(QStringLiteral("STARTTLS")) || !QSslSocket::supportsSsl()) {
        if (!RequireStartTls)
            return true;
        return Fail(QSslSocket::supportsSsl() ? QStringLiteral("服务器不提供 STARTTLS 加密。")
                                              : QStringLiteral("本机不支持 TLS 加密。"));
    }
    if (!Step("STARTTLS", 220, 220))
        return false;
    // Anything that came before the handshake could have been put there by someone else.
    if (m_reader.Buffered() > 0 || m_socket->bytesAvailable() > 0)
        return Fail(QStringLiteral("服务器在 STARTTLS 答复之后多发了数据。"));
    // Trusted certificates are the system's plus those from CaFile. A CaFile that yields no
    // certificate fails the dialogue, so the system's certificates are never used alone in that
    // case.
    QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    if (!CaFile.isEmpty()) {
        const QList<QSslCertificate> own = QSslCertificate::fromPath(CaFile);
        if (own.isEmpty())
            return Fail(QStringLiteral("无法从这个文件读出证书：") + CaFile);
        authorities += own;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(authorities);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    m_socket->setSslConfiguration(config);
    // The certificate is checked against the trimmed Host exactly as it is configured.
    m_socket->setPeerVerifyName(Host.trimmed());
    m_socket->startClientEncryption();
    if (!Wait([this](int ms) { return m_socket->waitForEncrypted(ms); }, QDeadlineTimer(TimeOut),
              "TLS 握手"))
        return false;
    // Nothing read before the handshake is carried over. EHLO is sent again because the server's
    // extensions are read anew over the encrypted connection.
    m_reader.Clear();
    if (!Step("EHLO " + GreetingName(), 250, 250))
        return false;
    KeepExtensions();
    return true;
}

bool SmtpClient::Authenticate()
{
    if (UserName.isEmpty())
        return true;
    // A password goes over an unencrypted connection only with AllowClearAuth, or when the peer is
    // this machine's loopback address.
    if (!Encrypted() && !AllowClearAuth && !m_socket->peerAddress().isLoopback())
        return Fail(QStringLiteral("密码会不加密地经过网络，没有发送。"));
    // AUTH LOGIN answers with 3xx continuation replies for the command and for the user name, so
    // both accept 300–399.
    if (!Step("AUTH LOGIN", 300, 399) || !Step(LoginBase64(UserName), 300, 399))
        return false;
    // The password's line is not shown to listeners.
    if (m_error || !SendLine(LoginBase64(PassWord), false) || !ReadReply())
        return false;
    if (m_reply.code < 200 || m_reply.code > 299) {
        ErrorRoutine();
        return false;
    }
    return true;
}

bool SmtpClient::SendMessage(MailMessage &message)
{
    if (!m_connected)
        throw MailError(QStringLiteral("Not connected."));
    if (message.From.isEmpty())
        throw MailError(QStringLiteral("\"From\" field not specified."));
    if (message.SendTo.isEmpty())
        throw MailError(QStringLiteral("\"SendTo\" field not specified."));
    // The date is set on every call, but an already filled RawMail is not rebuilt. The Date header
    // therefore comes from the first build.
    message.DateText = DateText(QDateTime::currentDateTime());
    if (message.RawMail.isEmpty())
        message.FillRawMail();
    emit OnBeforeSend();
    const QString sender = CleanAddress(message.From);
    const QList<QStringList> lists{ParseAddressList(message.SendTo), ParseAddressList(message.CC),
                                   ParseAddressList(message.BCC)};
    // last is the index of the last non-empty list. It decides what a refused RSET returns.
    qsizetype last = -1;
    for (qsizetype i = 0; i < lists.size(); ++i)
        if (!lists[i].isEmpty())
            last = i;
    if (last < 0)
        return Fail(QStringLiteral("邮件没有收件人。"));
    m_lastProgress = 0;
    // To, CC and BCC each get a transaction of their own, so one envelope never mixes them.
    for (qsizetype i = 0; i <= last; ++i) {
        if (lists[i].isEmpty())
            continue;
        if (!Transmit(sender, lists[i], message.RawMail))
            return false;
        // Accepted by now; a refused reset stops what is left, but cannot take this delivery back.
        if (!Step("RSET", 250, 250))
            return i == last;
        Progress(100);
    }
    emit OnAfterSend();
    return true;
}

bool SmtpClient::Transmit(const QString &sender, const QStringList &recipients, const QList<QByteArray> &raw)
{
    if (!Step("MAIL FROM:<" + sender.toUtf8() + '>', 250, 250))
        return false;
    for (const QString &address : recipients)
        if (!Step("RCPT TO:<" + address.toUtf8() + '>', 250, 251))
            return false;
    if (!Step("DATA", 354, 354))
        return false;
    // The step is at least 1, so the threshold arithmetic never divides by zero.
    const quint16 step = std::max<quint16>(SendProgressStep, 1);
    quint16 threshold = step;
    for (qsizetype n = 0; n < raw.size(); ++n) {
        // A line holding a line break of its own goes as several lines; each one that
        // starts with "." gets one more, once, here and nowhere else.
        QByteArray line = raw[n];
        // CR LF pairs and lone CRs all become LF before the split, so each piece goes out with
        // exactly one CR LF.
        line.replace("\r\n", "\n").replace('\r', '\n');
        for (const QByteArray &piece : line.split('\n'))
            if (!SendLine(piece.startsWith('.') ? '.' + piece : piece, true, false))
                return false;
        // The progress percent counts lines, not bytes. With three lines the reports are 33, 67
        // and 100.
        const auto percent = quint16(std::nearbyint(double(n + 1) * 100.0 / double(raw.size())));
        if (percent >= threshold) {
            Progress(percent);
            // The next threshold is the multiple of step above the percent just reported. With
            // step 10, a report at 37 sets the next threshold to 40.
            threshold = quint16((percent / step + 1) * step);
        }
    }
    // The lone dot ends the DATA part. Its SendLine flushes, so every queued line is written
    // before the final reply is read.
    return Step(".", 250, 250);
}

bool SmtpClient::Step(const QByteArray &command, int low, int high)
{
    // Once an error is set, no further command is sent.
    if (m_error || !SendLine(command) || !ReadReply())
        return false;
    if (m_reply.code < low || m_reply.code > high) {
        ErrorRoutine();
        return false;
    }
    return true;
}

bool SmtpClient::SendLine(const QByteArray &line, bool show, bool flush)
{
    if (!m_socket || !m_connected)
        return Fail(QStringLiteral("没有连接。"));
    if (m_socket->write(line + "\r\n") < 0)
        return Fail(m_socket->errorString());
    emit OnSendTextToSocket(show ? QString::fromUtf8(line) : QStringLiteral("********"));
    // With flush false, lines only queue until 64 KiB is pending. A flushing call waits until the
    // whole queue is written.
    if (!flush && m_socket->bytesToWrite() < kWriteBlock)
        return true;
    // Each flush has its own TimeOut, which Wait then caps by Deadline.
    const QDeadlineTimer deadline(TimeOut);
    while (m_socket->bytesToWrite() > 0)
        if (!Wait([this](int ms) { return m_socket->waitForBytesWritten(ms); }, deadline, "发送数据"))
            return false;
    return true;
}

bool SmtpClient::ReadReply()
{
    const QDeadlineTimer deadline(TimeOut);
    for (;;) {
        // A previous Feed may already hold a complete reply, so the reader is asked before the
        // socket is read again.
        switch (m_reader.Next(m_reply)) {
        case SmtpReplyReader::Result::Reply:
            m_lastCode = m_reply.code;
            m_lastText = m_reply.Text();
            emit OnReceiveTextFromSocket(QString::number(m_reply.code) + u' ' + m_lastText);
            return true;
        case SmtpReplyReader::Result::Malformed:
            return Fail(QStringLiteral("服务器的答复格式不对。"));
        case SmtpReplyReader::Result::NeedMore:
            break;
        }
        // The code waits only when nothing is already waiting in the socket.
        if (m_socket->bytesAvailable() == 0 &&
            !Wait([this](int ms) { return m_socket->waitForReadyRead(ms); }, deadline, "服务器答复"))
            return false;
        m_reader.Feed(m_socket->readAll());
    }
}

bool SmtpClient::Wait(const std::function<bool(int)> &wait, QDeadlineTimer deadline, const char *what)
{
    // The earlier of the two deadlines wins. Forever counts as the latest.
    deadline = std::min(deadline, Deadline);
    for (;;) {
        if (QThread::currentThread()->isInterruptionRequested())
            return Fail(QStringLiteral("等待") + QString::fromUtf8(what) + QStringLiteral("时被中止。"));
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            return Fail(QStringLiteral("等待") + QString::fromUtf8(what) + QStringLiteral("超时。"));
        // A negative remaining time means no deadline, so each slice is 100 ms. With 250 ms left,
        // the slices are 100, 100 and 50.
        if (wait(int(std::min<qint64>(left < 0 ? kSliceMs : left, kSliceMs))))
            return true;
        // Only the end of a slice means waiting on; a closed connection or an error ends it.
        if (m_socket->error() != QAbstractSocket::SocketTimeoutError ||
            m_socket->state() == QAbstractSocket::UnconnectedState) {
            const bool closed = m_socket->error() == QAbstractSocket::RemoteHostClosedError ||
                                m_socket->state() == QAbstractSocket::UnconnectedState;
            return Fail(QStringLiteral("等待") + QString::fromUtf8(what) +
                        (closed ? QStringLiteral("时连接被关闭：") : QStringLiteral("时网络出错：")) +
                        m_socket->errorString());
        }
    }
}

bool SmtpClient::Fail(const QString &why)
{
    // Code 0 marks a failure of this side rather than a server reply.
    m_lastCode = 0;
    m_lastText = why;
    ErrorRoutine();
    return false;
}

void SmtpClient::ErrorRoutine()
{
    m_error = true;
    // The socket is closed first, so OnQuit comes before OnError and handlers see a closed client.
    Close();
    emit OnError(m_lastCode, m_lastText);
}

void SmtpClient::Close()
{
    if (m_socket)
        m_socket->abort();
    if (m_connected) {
        m_connected = false;
        emit OnQuit();
    }
}

void SmtpClient::Quit()
{
    // QUIT is sent only on a connection with no error. Otherwise the socket is just closed.
    if (m_connected && !m_error) {
        if (!SendLine("QUIT") || !ReadReply())
            return; // the error routine has run and closed
        // Any reply other than 221 reports an error, although the messages sent before stay
        // delivered.
        if (m_reply.code != 221) {
            ErrorRoutine();
            return;
        }
    }
    Close();
}

void SmtpClient::Progress(quint16 percent)
{
    m_lastProgress = percent;
    emit OnSendProgress(percent);
}
