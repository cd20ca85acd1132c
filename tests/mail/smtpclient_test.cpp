/*
 * Runs SmtpClient against SmtpTestServer in its various modes and checks the exact lines the
 * server received, plus the messages it accepted and parsed. Start builds the server, applies its
 * settings to the client and collects each OnError as "code text". SendAndQuit connects, sends and
 * quits, stopping early when Connect fails. Split divides the recorded lines into commands and
 * DATA payloads. The tests cover AUTH LOGIN, Bcc transactions, attachments, dot stuffing, failures
 * from password, greeting, silence, deadline and closing, the HELO fallback, refused recipients,
 * STARTTLS checks, the clear-password rule and SendMessage's preconditions.
 */
#include "mail/mailerror.h"
#include "mail/mailmessage.h"
#include "mail/sendmailmessage.h"
#include "mail/smtpclient.h"
#include "tests/mail/server/smtptestserver.h"

#include <QElapsedTimer>
#include <QHostInfo>
#include <QJsonArray>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include "tests/support/qtprint.h"

#include <gtest/gtest.h>

namespace {

using Mode = SmtpTestServer::Mode;

// The name parameter lets a test put any text, line breaks included, into UserName.
MailMessage Message(const QString &name = QStringLiteral("张三"))
{
    MailMessage m;
    m.TextEncoding = MailMessage::teBase64;
    m.UserName = name;
    m.From = SmtpTestServer::kSender;
    m.SendTo = SmtpTestServer::kRecipient;
    m.Subject = QStringLiteral("Tessaly 2.10 beta建意");
    m.Text = QStringList{QStringLiteral("用户名 ：张三"), QStringLiteral("内容 ：好茶，请多进货")};
    return m;
}

// The greeting name the client gives a server reached by its IPv4 address.
QString Greeting()
{
    const QString name = QHostInfo::localHostName();
    // A host name that parses as an IPv4 address is sent in square brackets as an address literal;
    // any other name is sent as it is.
    return QHostAddress(name).protocol() == QAbstractSocket::IPv4Protocol ? u'[' + name + u']' : name;
}

QString B64(const QString &text)
{
    // Base64 of the UTF-8 bytes, the form in which AUTH LOGIN sends user and password.
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// The client's lines before DATA, then those after the message's final ".".
struct Dialogue {
    QStringList commands;
    QList<QStringList> messages; // the lines between DATA and "."
};

// DATA starts a new message, and the lone "." that ends it goes back to the commands. A stuffed
// line such as ".." is not "." and stays in the message.
Dialogue Split(const QStringList &lines)
{
    Dialogue d;
    bool inData = false;
    for (const QString &line : lines) {
        if (inData) {
            if (line == QStringLiteral(".")) {
                inData = false;
                d.commands << line;
            } else {
                d.messages.last() << line;
            }
            continue;
        }
        d.commands << line;
        if (line == QStringLiteral("DATA")) {
            inData = true;
            d.messages << QStringList();
        }
    }
    return d;
}

class SmtpClientTest : public ::testing::Test {
protected:
    void Start(Mode mode, const QString &address = QStringLiteral("127.0.0.1"))
    {
        server = std::make_unique<SmtpTestServer>(mode, address);
        // A failing ASSERT returns only from Start, not from the test that called it.
        ASSERT_TRUE(server->Problem().isEmpty()) << server->Problem().toStdString();
        client.Apply(server->Settings());
        QObject::connect(&client, &SmtpClient::OnError, [this](int code, const QString &text) {
            errors << QStringLiteral("%1 %2").arg(code).arg(text);
        });
    }

    // Connect, send, quit: true when the message was accepted.
    bool SendAndQuit(MailMessage &m)
    {
        client.Connect();
        // No send is tried after a failed Connect; Quit still runs after a refused send.
        if (client.Error())
            return false;
        const bool accepted = client.SendMessage(m);
        client.Quit();
        return accepted;
    }

    std::unique_ptr<SmtpTestServer> server;
    SmtpClient client;
    QStringList errors;
};

TEST_F(SmtpClientTest, AuthLoginThenOneTransactionAndTheServerGetsTheMessage)
{
    Start(Mode::Auth);
    MailMessage m = Message();
    client.Connect();
    ASSERT_FALSE(client.Error()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(client.SendMessage(m));
    client.Quit();
    EXPECT_FALSE(client.Error()) << errors.join(u'\n').toStdString();
    ASSERT_TRUE(server->WaitClosed());

    const Dialogue d = Split(server->ClientLines());
    // After the message's dot the client sends RSET, then QUIT; the four lines after EHLO are AUTH
    // LOGIN and its two base64 answers.
    EXPECT_EQ(d.commands, QStringList({QStringLiteral("EHLO ") + Greeting(), QStringLiteral("AUTH LOGIN"),
                                       B64(SmtpTestServer::kUser), B64(SmtpTestServer::kPassword),
                                       QStringLiteral("MAIL FROM:<shop@tessaly.test>"),
                                       QStringLiteral("RCPT TO:<maker@tessaly.test>"), QStringLiteral("DATA"),
                                       QStringLiteral("."), QStringLiteral("RSET"), QStringLiteral("QUIT")}));
    ASSERT_EQ(d.messages.size(), 1);
    // The message's own lines, ended by CR LF "." CR LF with no empty line added.
    QStringList raw;
    for (const QByteArray &line : m.RawMail)
        raw << QString::fromUtf8(line);
    // The DATA lines equal RawMail exactly, since none of its lines starts with a dot to be
    // doubled.
    EXPECT_EQ(d.messages[0], raw);

    const QList<QJsonObject> got = server->Messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].value("login").toString(), SmtpTestServer::kUser);
    EXPECT_EQ(got[0].value("rcpt_tos").toArray(), QJsonArray{SmtpTestServer::kRecipient});
    const QJsonObject p = Parsed(got[0]);
    EXPECT_EQ(p.value("subject").toString(), QStringLiteral("Tessaly 2.10 beta建意"));
    EXPECT_EQ(p.value("from_name").toString(), QStringLiteral("张三"));
    EXPECT_EQ(p.value("from_address").toString(), SmtpTestServer::kSender);
    EXPECT_EQ(p.value("body_charset").toString(), QStringLiteral("utf-8"));
    EXPECT_EQ(p.value("body").toString(), QStringLiteral("用户名 ：张三\r\n内容 ：好茶，请多进货\r\n"));
    EXPECT_EQ(p.value("defects").toArray(), QJsonArray());
}

TEST_F(SmtpClientTest, BccGetsATransactionOfItsOwnAndNoHeader)
{
    Start(Mode::Auth);
    MailMessage m = Message();
    m.BCC = QStringLiteral("Secret <Hidden@Tessaly.test>");
    EXPECT_TRUE(SendAndQuit(m));
    ASSERT_TRUE(server->WaitClosed());

    const Dialogue d = Split(server->ClientLines());
    const QStringList transaction{QStringLiteral("MAIL FROM:<shop@tessaly.test>"), QStringLiteral("RCPT TO:<%1>"),
                                  QStringLiteral("DATA"), QStringLiteral("."), QStringLiteral("RSET")};
    // The first four commands (EHLO, AUTH LOGIN, user, password) are taken from what was sent. Two
    // full transactions follow, one for To and one for Bcc, each closed by RSET.
    QStringList expected = d.commands.mid(0, 4);
    for (const QString &to : {SmtpTestServer::kRecipient, QStringLiteral("hidden@tessaly.test")})
        for (const QString &line : transaction)
            expected << (line.contains(u'%') ? line.arg(to) : line);
    expected << QStringLiteral("QUIT");
    EXPECT_EQ(d.commands, expected);

    const QList<QJsonObject> got = server->Messages();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].value("rcpt_tos").toArray(), QJsonArray{SmtpTestServer::kRecipient});
    EXPECT_EQ(got[1].value("rcpt_tos").toArray(), QJsonArray{QStringLiteral("hidden@tessaly.test")});
    // Both copies carry identical data, and neither names the hidden address or has a Bcc header.
    EXPECT_EQ(RawData(got[0]), RawData(got[1]));
    EXPECT_FALSE(RawData(got[0]).toLower().contains("hidden"));
    EXPECT_FALSE(Parsed(got[0]).value("header_names").toArray().contains(QStringLiteral("Bcc")));
}

TEST_F(SmtpClientTest, AttachmentsArriveByteForByte)
{
    Start(Mode::Auth);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stock.bin"));
    QByteArray binary;
    // 1000 bytes cycling through 0 to 255 cover every byte value; the text attachment has a line
    // starting with a dot.
    for (int i = 0; i < 1000; ++i)
        binary += char(i % 256);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(binary);
    f.close();
    const QByteArray text = QStringLiteral("毛茶 12.5 Kg\r\n.净茶\r\n").toUtf8();
    MailMessage m = Message();
    m.Attachments.AddFile(path);
    m.Attachments.AddData(QStringLiteral("账本.txt"), text);
    QList<quint16> progress;
    QObject::connect(&client, &SmtpClient::OnSendProgress, [&](quint16 p) { progress << p; });
    EXPECT_TRUE(SendAndQuit(m)) << errors.join(u'\n').toStdString();

    const QList<QJsonObject> got = server->Messages();
    ASSERT_EQ(got.size(), 1);
    const QJsonObject p = Parsed(got[0]);
    EXPECT_EQ(p.value("defects").toArray(), QJsonArray());
    EXPECT_EQ(p.value("content_type").toString(), QStringLiteral("multipart/mixed"));
    EXPECT_EQ(p.value("body").toString(), QStringLiteral("用户名 ：张三\r\n内容 ：好茶，请多进货\r\n"));
    const QJsonArray files = p.value("attachments").toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0]["filename"].toString(), QStringLiteral("stock.bin"));
    EXPECT_EQ(files[0]["content_type"].toString(), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(QByteArray::fromBase64(files[0]["data"].toString().toLatin1()), binary);
    EXPECT_EQ(files[1]["filename"].toString(), QStringLiteral("账本.txt"));
    EXPECT_EQ(files[1]["content_type"].toString(), QStringLiteral("text/plain"));
    EXPECT_EQ(QByteArray::fromBase64(files[1]["data"].toString().toLatin1()), text);
    ASSERT_FALSE(progress.isEmpty());
    // Progress may repeat a value but never goes back, and it ends at 100.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.last(), 100);
}

TEST_F(SmtpClientTest, DotsAreStuffedOnceAndBareLineBreaksBecomeCrLf)
{
    Start(Mode::Open);
    // Open mode with no user name, so the client sends no AUTH.
    client.UserName.clear();
    MailMessage m = Message();
    m.TextEncoding = MailMessage::te8Bit;
    m.Subject = QStringLiteral("plain");
    m.Text = QStringList{QStringLiteral("."), QStringLiteral(".hidden"), QStringLiteral("..two"),
                         QStringLiteral("a\rb\nc"), QStringLiteral("end")};
    EXPECT_TRUE(SendAndQuit(m)) << errors.join(u'\n').toStdString();
    ASSERT_TRUE(server->WaitClosed());
    const Dialogue d = Split(server->ClientLines());
    ASSERT_EQ(d.messages.size(), 1);
    const QStringList sent = d.messages[0];
    // Only the lines after the header's empty line are compared. Each leading dot is doubled once,
    // so "." becomes ".." and "..two" becomes "...two", while bare CR and LF split "a\rb\nc" into
    // three lines.
    const QStringList bodySent = sent.mid(sent.indexOf(QString()) + 1);
    EXPECT_EQ(bodySent, QStringList({"..", "..hidden", "...two", "a", "b", "c", "end"}));
    const QByteArray got = RawData(server->Messages().value(0));
    // The server removes the added dots, so the stored data holds the original lines.
    EXPECT_TRUE(got.endsWith("\r\n\r\n.\r\n.hidden\r\n..two\r\na\r\nb\r\nc\r\nend\r\n")) << got.constData();
}

TEST_F(SmtpClientTest, WrongPasswordFailsAndSendsNoMail)
{
    Start(Mode::Auth);
    client.PassWord = QStringLiteral("wrong");
    client.Connect();
    EXPECT_TRUE(client.Error());
    EXPECT_FALSE(client.Connected());
    // 535 is the server's refusal of the login; the last line sent is the wrong password in
    // base64, and no message is stored.
    EXPECT_EQ(client.LastReplyCode(), 535);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("535 "))) << errors[0].toStdString();
    ASSERT_TRUE(server->WaitClosed());
    EXPECT_EQ(server->ClientLines().last(), B64(QStringLiteral("wrong")));
    EXPECT_TRUE(server->Messages().isEmpty());

    MailSettings s = server->Settings();
    s.password = QStringLiteral("wrong");
    // SendMailMessage with the same wrong password also reports failure and stores nothing.
    EXPECT_FALSE(SendMailMessage(s, QString(), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")));
    EXPECT_TRUE(server->Messages().isEmpty());
}

TEST_F(SmtpClientTest, BadGreetingFailsBeforeAnyCommand)
{
    Start(Mode::Greeting);
    client.Connect();
    EXPECT_TRUE(client.Error());
    EXPECT_FALSE(client.Connected());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("554 "))) << errors[0].toStdString();
    ASSERT_TRUE(server->WaitClosed());
    // On a 554 greeting the client sends nothing at all, and a later SendMessage throws because it
    // is not connected.
    EXPECT_TRUE(server->ClientBytes().isEmpty()) << server->ClientBytes().constData();
    MailMessage m = Message();
    EXPECT_THROW(client.SendMessage(m), MailError);
}

TEST_F(SmtpClientTest, SilentServerFailsAfterTimeOut)
{
    Start(Mode::Silent);
    client.TimeOut = 1000;
    QElapsedTimer clock;
    clock.start();
    client.Connect();
    EXPECT_TRUE(client.Error());
    // The lower bound allows timer slack below the 1000 ms TimeOut. Code 0 marks a failure found
    // by the client rather than a server reply.
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 20000); // it gives up instead of waiting for ever
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("0 等待服务器答复超时。"));
}

TEST_F(SmtpClientTest, TheDeadlineEndsTheDialogueBeforeAStepsOwnTimeOut)
{
    Start(Mode::Silent);
    client.TimeOut = 60000;
    // The 800 ms deadline ends the wait long before the 60 s TimeOut of a single step.
    client.Deadline = QDeadlineTimer(800);
    QElapsedTimer clock;
    clock.start();
    client.Connect();
    EXPECT_TRUE(client.Error());
    EXPECT_GE(clock.elapsed(), 700);
    EXPECT_LT(clock.elapsed(), 20000); // not the minute of the step's own time-out
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("0 等待服务器答复超时。"));
}

TEST_F(SmtpClientTest, ConnectionClosedByTheServerIsAFailure)
{
    Start(Mode::Close);
    client.Connect();
    EXPECT_TRUE(client.Error());
    EXPECT_FALSE(client.Connected());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("0 等待服务器答复时连接被关闭"))) << errors[0].toStdString();
}

TEST_F(SmtpClientTest, NameWithLineBreakAndBccMakesNoExtraHeader)
{
    Start(Mode::Auth);
    // The CR and the LF each become a space, giving "Eve  Bcc: ..." with two spaces, so no header
    // line is added and only the real recipient is sent the mail.
    MailMessage m = Message(QStringLiteral("Eve\r\nBcc: victim@evil.test"));
    EXPECT_TRUE(SendAndQuit(m));
    const QList<QJsonObject> got = server->Messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].value("rcpt_tos").toArray(), QJsonArray{SmtpTestServer::kRecipient});
    const QJsonObject p = Parsed(got[0]);
    EXPECT_FALSE(p.value("header_names").toArray().contains(QStringLiteral("Bcc")));
    EXPECT_EQ(p.value("from_name").toString(), QStringLiteral("Eve  Bcc: victim@evil.test"));
    EXPECT_FALSE(RawData(got[0]).contains("\nBcc:"));
    EXPECT_EQ(p.value("defects").toArray(), QJsonArray());
}

TEST_F(SmtpClientTest, RefusedEhloFallsBackToHelo)
{
    Start(Mode::NoEhlo);
    client.UserName.clear();
    MailMessage m = Message();
    EXPECT_TRUE(SendAndQuit(m)) << errors.join(u'\n').toStdString();
    ASSERT_TRUE(server->WaitClosed());
    const QStringList commands = Split(server->ClientLines()).commands;
    EXPECT_EQ(commands.mid(0, 3), QStringList({QStringLiteral("EHLO ") + Greeting(), QStringLiteral("HELO ") + Greeting(),
                                               QStringLiteral("MAIL FROM:<shop@tessaly.test>")}));
    EXPECT_EQ(server->Messages().size(), 1);
}

TEST_F(SmtpClientTest, RefusedRecipientIsAFailure)
{
    Start(Mode::Auth);
    MailMessage m = Message();
    m.BCC = QStringLiteral("refused@tessaly.test");
    EXPECT_FALSE(SendAndQuit(m));
    EXPECT_TRUE(client.Error());
    EXPECT_EQ(client.LastReplyCode(), 550);
    // To's transaction had already finished when Bcc was refused with 550, so one message was
    // stored.
    EXPECT_EQ(server->Messages().size(), 1); // To had it before BCC was refused

    SmtpClient second;
    second.Apply(server->Settings());
    MailMessage n = Message();
    // This time To is refused first, Bcc is never tried and the count stays at 1.
    n.SendTo = QStringLiteral("refused@tessaly.test");
    n.BCC = QStringLiteral("hidden@tessaly.test");
    second.Connect();
    EXPECT_FALSE(second.SendMessage(n));
    EXPECT_EQ(server->Messages().size(), 1); // the first refusal stops the send
}

TEST_F(SmtpClientTest, StartTlsVerifiesTheServerWithTheGivenCa)
{
    Start(Mode::StartTls);
    client.CaFile = server->CaFile();
    client.RequireStartTls = true;
    MailMessage m = Message();
    client.Connect();
    ASSERT_FALSE(client.Error()) << errors.join(u'\n').toStdString();
    EXPECT_TRUE(client.Encrypted());
    EXPECT_TRUE(client.SendMessage(m));
    client.Quit();
    ASSERT_TRUE(server->WaitClosed());
    const QStringList commands = Split(server->ClientLines()).commands;
    // After STARTTLS the client sends EHLO again before AUTH LOGIN.
    EXPECT_EQ(commands.mid(0, 4), QStringList({QStringLiteral("EHLO ") + Greeting(), QStringLiteral("STARTTLS"),
                                               QStringLiteral("EHLO ") + Greeting(), QStringLiteral("AUTH LOGIN")}));
    const QList<QJsonObject> got = server->Messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].value("encrypted").toBool());
    EXPECT_EQ(got[0].value("login").toString(), SmtpTestServer::kUser);
}

TEST_F(SmtpClientTest, StartTlsRefusesAServerItCannotVerify)
{
    Start(Mode::StartTls);
    // Not signed by any authority the system trusts.
    client.Connect();
    EXPECT_TRUE(client.Error());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("TLS 握手"))) << errors[0].toStdString();
    // The right authority, but a name the certificate does not carry.
    errors.clear();
    client.CaFile = server->CaFile();
    client.Host = QStringLiteral("localhost");
    client.Connect();
    EXPECT_TRUE(client.Error());
    ASSERT_TRUE(server->WaitClosed(2));
    EXPECT_TRUE(server->Messages().isEmpty());
    for (int connection : {1, 2})
        EXPECT_FALSE(server->ClientLines(connection).contains(QStringLiteral("AUTH LOGIN")));
}

TEST_F(SmtpClientTest, RequiredStartTlsThatIsNotOfferedStopsBeforeAuth)
{
    Start(Mode::Auth);
    client.RequireStartTls = true;
    client.Connect();
    EXPECT_TRUE(client.Error());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("0 服务器不提供 STARTTLS 加密。"));
    ASSERT_TRUE(server->WaitClosed());
    // The server recorded EHLO alone, so the client stopped before STARTTLS or AUTH.
    EXPECT_EQ(server->ClientLines(), QStringList{QStringLiteral("EHLO ") + Greeting()});
}

TEST_F(SmtpClientTest, NoClearPasswordToAnotherMachineUnlessAllowed)
{
    QString address;
    // Uses the last non-loopback IPv4 address found; without one the test is skipped.
    for (const QHostAddress &a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            address = a.toString();
    if (address.isEmpty())
        GTEST_SKIP() << "this machine has no address besides the loopback";
    Start(Mode::Auth, address);
    client.Connect();
    EXPECT_TRUE(client.Error());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("0 密码会不加密地经过网络，没有发送。"));
    ASSERT_TRUE(server->WaitClosed());
    // Over a plain connection to a non-loopback address the client stops after EHLO and sends no
    // password; AllowClearAuth lets the same send go through.
    EXPECT_EQ(server->ClientLines(), QStringList{QStringLiteral("EHLO ") + Greeting()});

    client.AllowClearAuth = true;
    MailMessage m = Message();
    EXPECT_TRUE(SendAndQuit(m)) << errors.join(u'\n').toStdString();
    EXPECT_EQ(server->Messages().size(), 1);
}

TEST_F(SmtpClientTest, SendMessageNeedsAConnectionASenderAndARecipient)
{
    struct Case {
        bool connect;
        QString from, to;
        const char *error;
    };
    // The first case never connects, and the later ones reuse the client, with Quit after each.
    // Each must throw its exact MailError, and none may reach the server.
    const Case cases[] = {
        {false, SmtpTestServer::kSender, SmtpTestServer::kRecipient, "Not connected."},
        {true, QString(), SmtpTestServer::kRecipient, "\"From\" field not specified."},
        {true, SmtpTestServer::kSender, QString(), "\"SendTo\" field not specified."},
        {true, QStringLiteral("shop"), SmtpTestServer::kRecipient, "\"From\" address not complete."},
    };
    Start(Mode::Open);
    client.UserName.clear();
    for (const Case &c : cases) {
        if (c.connect) {
            client.Connect();
            ASSERT_FALSE(client.Error());
        }
        MailMessage m = Message();
        m.From = c.from;
        m.SendTo = c.to;
        try {
            client.SendMessage(m);
            ADD_FAILURE() << "no exception for " << c.error;
        } catch (const MailError &e) {
            EXPECT_STREQ(e.what(), c.error);
        }
        client.Quit();
    }
    EXPECT_TRUE(server->Messages().isEmpty());
}

TEST(SendMailMessage, NoServerSetFailsAtOnce)
{
    MailSettings s;
    s.sender = SmtpTestServer::kSender;
    s.recipient = SmtpTestServer::kRecipient;
    // Default settings name no server, so the send fails at once.
    EXPECT_FALSE(SendMailMessage(s, QString(), QStringLiteral("body"), QStringLiteral("subject"), QStringLiteral("me")));
}

} // namespace
