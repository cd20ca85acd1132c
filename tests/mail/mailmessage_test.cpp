/*
 * Checks how MailMessage::FillRawMail turns a message's fields into RawMail, a list of lines
 * without line endings whose first empty line separates headers from body. Feedback builds a
 * base64 message with every address field, an extra header and a fixed date, and HeaderNames and
 * Body split RawMail at that empty line. The tests cover header order and the absence of Bcc, CR
 * LF handling under each encoding, dots left for the SMTP client, a From without an at sign,
 * multipart layout with attachments, unreadable files and content types by extension.
 */
#include "mail/attachedfile.h"
#include "mail/mailerror.h"
#include "mail/mailmessage.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include "tests/support/qtprint.h"

#include <gtest/gtest.h>

namespace {

MailMessage Feedback()
{
    MailMessage m;
    m.TextEncoding = MailMessage::teBase64;
    m.UserName = QStringLiteral("张三");
    m.From = QStringLiteral("shop@tessaly.test");
    m.SendTo = QStringLiteral("maker@tessaly.test");
    m.CC = QStringLiteral("cc@tessaly.test");
    m.BCC = QStringLiteral("hidden@tessaly.test");
    m.Subject = QStringLiteral("Tessaly 2.10 beta建意");
    m.Text = QStringList{QStringLiteral("用户名 ：张三"), QStringLiteral("内容 ：好茶")};
    m.ExtraHeaders = QStringList{QStringLiteral("X-Shop: Tessaly")};
    // A fixed date makes the Date header predictable, and it is matched exactly.
    m.DateText = QStringLiteral("Tue, 5 May 2009 14:05:07 +0800");
    return m;
}

// Stops at the first empty line, where the body begins. Lines starting with a space are folded
// continuations and carry no header name.
QStringList HeaderNames(const QList<QByteArray> &raw)
{
    QStringList names;
    for (const QByteArray &line : raw) {
        if (line.isEmpty())
            break;
        if (!line.startsWith(' '))
            names << QString::fromUtf8(line.left(line.indexOf(':')));
    }
    return names;
}

QByteArray Body(const QList<QByteArray> &raw)
{
    // If RawMail had no empty line, indexOf would give -1 and mid(0) would return every line.
    const qsizetype blank = raw.indexOf(QByteArray());
    return raw.mid(blank + 1).join("\r\n");
}

// The Bcc address appears nowhere in RawMail. The base64 body decodes to each text line ended by
// CR LF, the last one included.
TEST(FillRawMail, HeadersInTheirOrderAndNoBcc)
{
    MailMessage m = Feedback();
    m.FillRawMail();
    EXPECT_EQ(HeaderNames(m.RawMail),
              QStringList({"Message-Id", "Date", "X-Priority", "From", "X-Mailer", "To", "CC", "MIME-Version", "Subject",
                           "Content-Type", "Content-Transfer-Encoding", "X-Shop"}));
    const QString head = QString::fromUtf8(m.RawMail.join("\n"));
    EXPECT_TRUE(head.contains(QStringLiteral("\nDate: Tue, 5 May 2009 14:05:07 +0800\n")));
    EXPECT_TRUE(head.contains(QStringLiteral("\nX-Priority: 3\n")));
    EXPECT_TRUE(head.contains(QStringLiteral("\nContent-Type: text/plain; charset=UTF-8\n")));
    EXPECT_TRUE(head.contains(QStringLiteral("\nContent-Transfer-Encoding: base64\n")));
    EXPECT_FALSE(head.contains(QStringLiteral("hidden@")));
    EXPECT_EQ(QByteArray::fromBase64(Body(m.RawMail)),
              QStringLiteral("用户名 ：张三\r\n内容 ：好茶\r\n").toUtf8());
}

TEST(FillRawMail, BodyLineBreaksBecomeCrLf)
{
    MailMessage m = Feedback();
    // The bare CR and the bare LF in "a\rb\nc" each start a new line, giving a, b, c. The base64
    // body ends with CR LF after "d"; the 8-bit body does not, because Body joins the lines with
    // CR LF and nothing follows "d".
    m.Text = QStringList{QStringLiteral("a\rb\nc"), QStringLiteral("d")};
    m.FillRawMail();
    EXPECT_EQ(QByteArray::fromBase64(Body(m.RawMail)), QByteArray("a\r\nb\r\nc\r\nd\r\n"));
    m.TextEncoding = MailMessage::te8Bit;
    m.FillRawMail();
    EXPECT_EQ(Body(m.RawMail), QByteArray("a\r\nb\r\nc\r\nd"));
}

TEST(FillRawMail, DotsAreLeftForTheTransmissionToStuff)
{
    MailMessage m = Feedback();
    m.TextEncoding = MailMessage::te8Bit;
    // Lines "." and ".x" stay as they are in RawMail; smtpclient_test checks that the client
    // doubles the dots when sending.
    m.Text = QStringList{QStringLiteral("."), QStringLiteral(".x")};
    m.FillRawMail();
    EXPECT_EQ(Body(m.RawMail), QByteArray(".\r\n.x"));
}

TEST(FillRawMail, FromWithoutAtSignIsRefused)
{
    MailMessage m = Feedback();
    m.From = QStringLiteral("shop");
    try {
        m.FillRawMail();
        FAIL() << "no exception";
    } catch (const MailError &e) {
        // The exact message text is compared, as SendMessage reports the same error.
        EXPECT_STREQ(e.what(), "\"From\" address not complete.");
    }
}

TEST(FillRawMail, AttachmentsMakeAMultipartMessage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stock.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100, 'z'));
    f.close();
    MailMessage m = Feedback();
    // One 100-byte file read from disk and one in-memory block whose name has non-ASCII letters, a
    // space and quotes.
    m.Attachments.AddFile(path);
    m.Attachments.AddData(QStringLiteral("账本 \"1\".bin"), QByteArray("\x00\x01\xff", 3));
    m.FillRawMail();

    const QString all = QString::fromUtf8(m.RawMail.join("\n"));
    // The boundary is "--_TSY_bound_" followed by 12 letters from a to y; the capture holds it
    // without the quotes.
    const QRegularExpression type(QStringLiteral("\nContent-Type: multipart/mixed; boundary=\"(--_TSY_bound_[a-y]{12})\"\n"));
    const auto match = type.match(all);
    ASSERT_TRUE(match.hasMatch()) << all.toStdString();
    const QByteArray delimiter = "--" + match.captured(1).toLatin1();
    // Three delimiter lines open the text part and each of the two attachments. The closing
    // delimiter, ended by "--", is second to last, and an empty line ends RawMail.
    EXPECT_EQ(m.RawMail.count(delimiter), 3);
    EXPECT_EQ(m.RawMail.last(), QByteArray());
    EXPECT_EQ(m.RawMail[m.RawMail.size() - 2], delimiter + "--");
    EXPECT_TRUE(all.contains(QStringLiteral("\nContent-Type: text/csv; name=\"stock.csv\"\n")));
    EXPECT_TRUE(all.contains(QStringLiteral("\nContent-Disposition: attachment; filename=\"stock.csv\"\n")));
    // A non-ASCII name is given as filename* in percent-encoded UTF-8; the space becomes %20 and
    // each quote %22.
    EXPECT_TRUE(all.contains(
        QStringLiteral("\nContent-Disposition: attachment; filename*=UTF-8''%E8%B4%A6%E6%9C%AC%20%221%22.bin\n")));
    const qsizetype firstEncoded = m.RawMail.indexOf(QByteArray()) + 1;
    // Every encoded line after the headers, skipping header and delimiter lines, must be at most
    // 76 characters.
    for (qsizetype i = firstEncoded; i < m.RawMail.size(); ++i)
        if (!m.RawMail[i].contains(':') && !m.RawMail[i].startsWith("--"))
            EXPECT_LE(m.RawMail[i].size(), 76) << m.RawMail[i].constData();
}

TEST(Attachments, UnreadableFileIsAnError)
{
    MailMessage m = Feedback();
    // AddFile does not fail on a missing file; the error surfaces when FillRawMail reads it.
    m.Attachments.AddFile(QStringLiteral("/no/such/folder/file.txt"));
    EXPECT_THROW(m.FillRawMail(), MailError);
}

TEST(ContentTypeFor, TheExtensionDecides)
{
    EXPECT_EQ(ContentTypeFor(QStringLiteral("a.txt")), QStringLiteral("text/plain"));
    // The extension is matched without regard to case; a missing or unknown extension gives
    // application/octet-stream.
    EXPECT_EQ(ContentTypeFor(QStringLiteral("logo.JPG")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(ContentTypeFor(QStringLiteral("book.pdf")), QStringLiteral("application/pdf"));
    EXPECT_EQ(ContentTypeFor(QStringLiteral("noextension")), QStringLiteral("application/octet-stream"));
    EXPECT_EQ(ContentTypeFor(QStringLiteral("x.nosuchextension")), QStringLiteral("application/octet-stream"));
}

} // namespace
