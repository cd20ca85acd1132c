/*
 * Builds the Chinese messages a counter sees about the database server. CauseOf sorts a failed
 * connection into one ConnectCause by its flags and by English phrases in libpq's reason.
 * ConnectFailureText turns that cause into one sentence naming the server. The other functions
 * insert a count, an action or a number of seconds into fixed sentences.
 */
#include "postgres/servertexts.h"

QString servertext::OthersOpen(int others, const QString &action)
{
    return QStringLiteral("另有 ") + QString::number(others) + QStringLiteral(" 个柜台正在使用这套账，不能") + action +
           QStringLiteral("。请先关闭其他柜台的程序。");
}

servertext::ConnectCause servertext::CauseOf(const ConnectFailure &f)
{
    // Phrases are matched anywhere in the reason, ignoring case.
    const auto says = [&f](const char *words) { return f.reason.contains(QLatin1String(words), Qt::CaseInsensitive); };
    // The checks run in order and the first match wins. Both flags come before any phrase, so a
    // timed-out attempt is NoAnswer whatever the reason says.
    if (f.needsPassword)
        return ConnectCause::NeedsPassword;
    if (f.timedOut || says("timeout expired") || says("timed out"))
        return ConnectCause::NoAnswer;
    if (says("connection refused"))
        return ConnectCause::Refused;
    if (says("could not translate host name") || says("name or service not known"))
        return ConnectCause::UnknownHost;
    // A bare "authentication failed" counts as a refused password only when a password was sent.
    // Without one, the reason falls through to the later checks and ends at Other if nothing else
    // matches.
    if (says("password authentication failed") || (f.usedPassword && says("authentication failed")))
        return ConnectCause::PasswordRefused;
    // Both words must appear, as in database "books" does not exist.
    if (says("database") && says("does not exist"))
        return ConnectCause::NoDatabase;
    if (says("ssl was required") || says("does not support ssl"))
        return ConnectCause::ServerWithoutTls;
    if (says("no encryption"))
        return ConnectCause::ServerWantsTls;
    if (says("no pg_hba.conf entry"))
        return ConnectCause::NotAllowed;
    if (says("too many") && says("connections"))
        return ConnectCause::Full;
    // Any of these phrases means the server cannot take connections for now, so the message asks
    // the clerk to try again later.
    if (says("starting up") || says("shutting down") || says("in recovery mode"))
        return ConnectCause::Starting;
    return ConnectCause::Other;
}

QString servertext::ConnectFailureText(const ConnectFailure &f)
{
    // An empty host or port means libpq's default and is shown as localhost or 5432. For example,
    // host srv with no port and database books gives srv:5432/books.
    const QString host = f.host.isEmpty() ? QStringLiteral("localhost") : f.host;
    const QString port = f.port.isEmpty() ? QStringLiteral("5432") : f.port;
    const QString where = host + u':' + port + u'/' + f.database;
    const QString server = QStringLiteral("数据库服务器（") + where + QStringLiteral("）");
    // The cause is computed again from the same facts, so the text always agrees with what CauseOf
    // returns for them.
    switch (CauseOf(f)) {
    case ConnectCause::NeedsPassword:
        return NeedsPassword;
    case ConnectCause::NoAnswer:
        return server + QStringLiteral("在 ") + QString::number(f.seconds) +
               QStringLiteral(" 秒内没有应答：网络不通，或服务器没有响应。请检查网线和服务器，然后再按“登陆”。");
    case ConnectCause::Refused:
        return server +
               QStringLiteral("拒绝了连接：服务器上的数据库没有运行，或 config.ini [数据库服务器] 的端口不对。");
    case ConnectCause::UnknownHost:
        return QStringLiteral("找不到数据库服务器的主机名“") + host +
               QStringLiteral("”。请检查 config.ini [数据库服务器] 的主机。");
    case ConnectCause::PasswordRefused:
        return server + QStringLiteral("拒绝了用户“") + f.user +
               QStringLiteral("”的密码。请在“服务器密码”中输入正确的密码。");
    case ConnectCause::NoDatabase:
        // Names only host and port, since the database is the missing part and is quoted
        // separately by name.
        return QStringLiteral("数据库服务器（") + host + u':' + port + QStringLiteral("）上没有名为“") + f.database +
               QStringLiteral("”的数据库。请检查 config.ini [数据库服务器] 的数据库名称。");
    case ConnectCause::ServerWithoutTls:
        return server + QStringLiteral("不支持加密连接（TLS），而 config.ini [数据库服务器] 的 TLS 要求加密。");
    case ConnectCause::ServerWantsTls:
        return server + QStringLiteral("只接受加密连接（TLS）。请把 config.ini [数据库服务器] 的 TLS 设为 require。");
    case ConnectCause::NotAllowed:
        return server + QStringLiteral("不允许这台电脑以用户“") + f.user +
               QStringLiteral("”连接。请让服务器的管理员在 pg_hba.conf 中放行这台电脑。");
    case ConnectCause::Full:
        return server + QStringLiteral("的连接数已满，请关闭其他柜台的程序后再试。");
    case ConnectCause::Starting:
        return server + QStringLiteral("正在启动或关闭，请稍后再试。");
    case ConnectCause::Other:
        break;
    }
    // Only Other reaches this point. It gets the general Unreachable text with the place, and the
    // reason itself is left to the diagnostic log.
    return Unreachable + QStringLiteral("（") + where + QStringLiteral("）。原因已写入诊断日志。");
}

QString servertext::LockTimedOut(int seconds)
{
    // seconds is printed as given; no unit conversion happens here.
    return QStringLiteral("另一柜台正在修改同一批数据（例如同一批货），本柜台等了 ") + QString::number(seconds) +
           QStringLiteral(" 秒仍未等到，这一步没有写入。请稍后再试。");
}

QString servertext::StatementTimedOut(int seconds)
{
    return QStringLiteral("数据库服务器做这一步超过了 ") + QString::number(seconds) +
           QStringLiteral(" 秒，已停止，这一步没有写入。请稍后再试；一直如此请联系管理员。");
}

QString servertext::LinkSilent(int seconds)
{
    return QStringLiteral("与数据库服务器的连接中断了：") + QString::number(seconds) +
           QStringLiteral(" 秒没有收到服务器的回音（网线、交换机或服务器出了问题）。程序会自动重新连接；"
                          "这一步是否已写入，请在重新连接后查看。");
}

QString servertext::CountersNotBack(int counters, const QString &action)
{
    // The count and the action are inserted as given, between fixed Chinese sentences.
    return QStringLiteral("刚才还有 ") + QString::number(counters) + QStringLiteral(" 个柜台在使用这套账，现在还没有重新连上，不能") +
           action + QStringLiteral("。请等这些柜台重新连上后关闭它们的程序，或等一分钟后再试。");
}
