/*
 * Reads the server section of config.ini into ServerSettings, checks it, and builds from it the
 * libpq connection string and a short place name for messages. ReadServerSettings returns nothing
 * both for an absent section and for a bad value; only a bad value sets *problem.
 */
#include "postgres/serversettings.h"

#include "datalayer/inifile.h"

#include <QStringList>

QString ConninfoValue(const QString &value)
{
    QString v = value;
    // Backslashes are doubled before quotes are escaped, because the other order would double the
    // backslash just added before each quote. For example, a'b\c becomes 'a\'b\\c'.
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

QString ServerSettings::Conninfo(const QString &password) const
{
    QStringList parts;
    // Empty settings are left out so libpq applies its own defaults; a password appears only when
    // one is passed in.
    const auto add = [&parts](const char *key, const QString &value) {
        if (!value.isEmpty())
            parts << QLatin1String(key) + QLatin1Char('=') + ConninfoValue(value);
    };
    add("host", host);
    add("port", port);
    add("dbname", database);
    add("user", user);
    add("sslmode", tls);
    add("password", password);
    // A server that does not answer is reported at the login, not after minutes.
    parts << QStringLiteral("connect_timeout=10") << QStringLiteral("application_name='tessaly'");
    return parts.join(QLatin1Char(' '));
}

QString ServerSettings::Where() const
{
    // Shows libpq's defaults for an empty host or port: no host, no port and database books gives
    // localhost:5432/books.
    return (host.isEmpty() ? QStringLiteral("localhost") : host) + QLatin1Char(':') +
           (port.isEmpty() ? QStringLiteral("5432") : port) + QLatin1Char('/') + database;
}

std::optional<ServerSettings> ReadServerSettings(const IniFile &ini, QString *problem)
{
    if (problem)
        problem->clear();
    ServerSettings s;
    s.host = ini.ReadString(kServerSection, QStringLiteral("主机")).trimmed();
    s.port = ini.ReadString(kServerSection, QStringLiteral("端口")).trimmed();
    s.database = ini.ReadString(kServerSection, QStringLiteral("数据库")).trimmed();
    s.user = ini.ReadString(kServerSection, QStringLiteral("用户")).trimmed();
    s.tls = ini.ReadString(kServerSection, QStringLiteral("TLS")).trimmed();
    // All five empty means there is no section. Nothing is returned and *problem stays cleared,
    // which tells this case apart from a refused value.
    if (s.host.isEmpty() && s.port.isEmpty() && s.database.isEmpty() && s.user.isEmpty() && s.tls.isEmpty())
        return std::nullopt;
    static const QStringList modes = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};
    bool portOk = true;
    const int port = s.port.toInt(&portOk);
    QString bad;
    // The checks stop at the first fault, in this order: a bad TLS mode, then a port that is not a
    // number from 1 to 65535 (70000 or abc), then a missing database name. An empty port passes.
    if (!s.tls.isEmpty() && !modes.contains(s.tls))
        bad = QStringLiteral("config.ini [数据库服务器] TLS 的值无效：") + s.tls +
              QStringLiteral("（可用 disable、allow、prefer、require、verify-ca、verify-full）");
    else if (!s.port.isEmpty() && (!portOk || port < 1 || port > 65535))
        bad = QStringLiteral("config.ini [数据库服务器] 端口 的值无效：") + s.port;
    else if (s.database.isEmpty())
        bad = QStringLiteral("config.ini [数据库服务器] 缺少 数据库 的名称");
    if (!bad.isEmpty()) {
        if (problem)
            *problem = bad;
        return std::nullopt;
    }
    return s;
}
