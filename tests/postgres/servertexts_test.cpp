/*
 * Checks that servertext::CauseOf sorts a failed connection into a ConnectCause and that
 * ConnectFailureText turns it into Chinese. The sorting uses libpq's reason text and three flags.
 * Every case uses the same host, port, database and user and feeds in a different reason. The text
 * must hold the expected Chinese phrase. Once the allowed names are removed, it must hold no Latin
 * word, so libpq's English never reaches the clerk.
 */
#include "postgres/servertexts.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// One failure: a label for the messages, the reason text, the three flags copied into
// ConnectFailure, and the expected cause.
struct Said {
    const char *what;
    const char *reason; // libpq's words
    bool needsPassword, usedPassword, timedOut;
    servertext::ConnectCause cause;
    const char *chinese; // part of what the counter reads
};

// Latin words the Chinese text may hold: the settings file and its values, never libpq's words.
QString withoutNames(QString text)
{
    // Each name is removed wherever it occurs, so "db.example:6543/shop" leaves only ":6543/"
    // behind.
    for (const char *name : {"config.ini", "pg_hba.conf", "TLS", "require", "db.example", "shop", "kasse", "localhost"})
        text.remove(QLatin1String(name));
    return text;
}

TEST(ServerTexts, EachUsualCauseIsOneChineseSentenceNamingTheServer)
{
    using C = servertext::ConnectCause;
    // NoAnswer is reached two ways: "no answer in time" has an empty reason and timedOut set, and
    // "libpq's own time-out" has every flag false and only the reason text. Likewise "server wants
    // TLS" and "not let in" differ only in the reason's last words, "no encryption" versus "SSL
    // encryption".
    const Said cases[] = {
        {"refused", "connection to server at \"db.example\" (10.0.0.5), port 6543 failed: Connection refused\n\tIs the server "
                    "running on that host and accepting TCP/IP connections?",
         false, false, false, C::Refused, "数据库服务器（db.example:6543/shop）拒绝了连接"},
        {"no answer in time", "", false, false, true, C::NoAnswer, "数据库服务器（db.example:6543/shop）在 10 秒内没有应答"},
        {"libpq's own time-out", "connection to server at \"db.example\", port 6543 failed: timeout expired", false, false,
         false, C::NoAnswer, "在 10 秒内没有应答"},
        {"password refused", "connection to server at \"db.example\", port 6543 failed: FATAL:  password authentication "
                             "failed for user \"kasse\"",
         false, true, false, C::PasswordRefused, "数据库服务器（db.example:6543/shop）拒绝了用户“kasse”的密码"},
        {"password wanted", "fe_sendauth: no password supplied", true, false, false, C::NeedsPassword, "需要密码"},
        {"no such database", "connection to server at \"db.example\", port 6543 failed: FATAL:  database \"shop\" does not "
                             "exist",
         false, true, false, C::NoDatabase, "数据库服务器（db.example:6543）上没有名为“shop”的数据库"},
        {"server wants TLS", "connection to server at \"db.example\", port 6543 failed: FATAL:  no pg_hba.conf entry for host "
                             "\"10.0.0.9\", user \"kasse\", database \"shop\", no encryption",
         false, false, false, C::ServerWantsTls, "只接受加密连接（TLS）"},
        {"server without TLS", "connection to server at \"db.example\", port 6543 failed: server does not support SSL, but "
                               "SSL was required",
         false, false, false, C::ServerWithoutTls, "不支持加密连接（TLS）"},
        {"not let in", "connection to server at \"db.example\", port 6543 failed: FATAL:  no pg_hba.conf entry for host "
                       "\"10.0.0.9\", user \"kasse\", database \"shop\", SSL encryption",
         false, false, false, C::NotAllowed, "不允许这台电脑以用户“kasse”连接"},
        {"unknown host", "could not translate host name \"db.example\" to address: Name or service not known", false,
         false, false, C::UnknownHost, "找不到数据库服务器的主机名“db.example”"},
        {"anything else", "connection to server at \"db.example\", port 6543 failed: SSL SYSCALL error: EOF detected",
         false, false, false, C::Other, "无法连接数据库服务器（db.example:6543/shop）。原因已写入诊断日志。"},
    };
    // Two or more Latin letters in a row; digits, punctuation and single letters pass.
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{2,}"));
    for (const Said &c : cases) {
        servertext::ConnectFailure f;
        f.host = "db.example";
        f.port = "6543";
        f.database = "shop";
        f.user = "kasse";
        f.reason = QString::fromUtf8(c.reason);
        f.needsPassword = c.needsPassword;
        f.usedPassword = c.usedPassword;
        f.timedOut = c.timedOut;
        // The label is streamed so a failure names its case.
        EXPECT_EQ(servertext::CauseOf(f), c.cause) << c.what;
        const QString text = servertext::ConnectFailureText(f);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.chinese))) << c.what << ": " << text.toStdString();
        // For "anything else" the expected text holds only the allowed names, so copying "SSL
        // SYSCALL error" from the reason into it would fail here.
        EXPECT_FALSE(withoutNames(text).contains(latinWord)) << c.what << ": " << text.toStdString();
    }
}

} // namespace
