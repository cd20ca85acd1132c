#pragma once
#include <QString>

// What a counter is told about the database server, written once.
namespace servertext {
inline const QString Unreachable = QStringLiteral("无法连接数据库服务器");
// A link that broke in the middle of work; libpq's reason goes to the diagnostic log.
inline const QString LinkLost =
    QStringLiteral("无法连接数据库服务器：与服务器的连接中断了，刚才的操作没有完成。请检查网络后再试；原因已写入诊断日志。");
inline const QString NeedsPassword = QStringLiteral("数据库服务器需要密码，请输入数据库服务器的密码。");
inline const QString Busy = QStringLiteral("数据库服务器上的账套正在还原或维护，请稍后再试。");
inline const QString TransactionAborted =
    QStringLiteral("一条语句在事务中失败，数据库服务器已撤销整个事务，没有写入任何内容。");
inline const QString NotEmpty = QStringLiteral("服务器上的账套不是空的，不能导入。请新建一个空的数据库后再导入。");
// A lock another counter holds was not let go within the lock timeout (SQLSTATE 55P03).
QString LockTimedOut(int seconds);
// One statement ran longer than the statement timeout (SQLSTATE 57014).
QString StatementTimedOut(int seconds);
// No byte came back from the server for this long: the link is taken as cut.
QString LinkSilent(int seconds);
// The clerk gave up waiting for the server.
inline const QString GaveUp = QStringLiteral("已放弃等待数据库服务器。这一步是否已写入，请在重新连接后查看。");
inline const QString StillWaiting = QStringLiteral("还在等数据库服务器回答上一步，请稍候。");
// Another counter held the book a moment ago and has not come back yet (a server restart).
QString CountersNotBack(int counters, const QString &action);
// "另有 N 个柜台正在使用这套账，不能<action>。请先关闭其他柜台的程序。"
QString OthersOpen(int others, const QString &action);

// What is known of a connection that failed: libpq's own words stay in the diagnostic log.
struct ConnectFailure {
    QString host, port, database, user; // as the connection string gave them (empty: libpq's default)
    QString reason;                     // libpq's text, English
    bool needsPassword = false;         // the server asked and nothing gave one
    bool usedPassword = false;          // a password was sent (typed or from the password file)
    bool timedOut = false;              // no answer within the login's wait
    int seconds = 10;                   // that wait
};
// The usual causes, told apart by libpq's words (and the server's, in its C locale).
enum class ConnectCause {
    NeedsPassword,
    NoAnswer,
    Refused,
    UnknownHost,
    PasswordRefused,
    NoDatabase,
    ServerWithoutTls,
    ServerWantsTls,
    NotAllowed,
    Full,
    Starting,
    Other
};
ConnectCause CauseOf(const ConnectFailure &failure);
// One Chinese sentence naming host:port/db for the usual causes (refused, no answer, password
// refused, no such database, TLS wanted on one side only, unknown host name); no English in it.
QString ConnectFailureText(const ConnectFailure &failure);
} // namespace servertext

// The actions that need the book to themselves.
namespace exclusiveaction {
inline const QString Restore = QStringLiteral("还原");
inline const QString Compact = QStringLiteral("压缩");
inline const QString Upgrade = QStringLiteral("升级数据库结构");
inline const QString Import = QStringLiteral("导入到服务器");
} // namespace exclusiveaction
