#pragma once
#include <QString>
#include <optional>

class IniFile;

// The section of config.ini that puts the books on a database server. No section (none of its
// keys set): the books are the encrypted file, as always. The password never stands here: libpq
// finds it in its own password file (~/.pgpass, PGPASSFILE) or uses a client certificate, and
// the login asks for it only when neither gives one.
inline const QString kServerSection = QStringLiteral("数据库服务器");

struct ServerSettings {
    QString host;     // 主机: a name, an address or a socket folder
    QString port;     // 端口: empty = 5432
    QString database; // 数据库
    QString user;     // 用户
    QString tls;      // TLS: libpq's sslmode (disable, allow, prefer, require, verify-ca, verify-full)

    // A libpq connection string; the password only when the login asked for one.
    QString Conninfo(const QString &password = QString()) const;
    // Where the server is, for messages: host:port/database.
    QString Where() const;
};

// The server section of the settings file, or nothing when the books are the file.
// A TLS value libpq does not know is refused with a message (in *problem) rather than passed on.
std::optional<ServerSettings> ReadServerSettings(const IniFile &ini, QString *problem = nullptr);

// One value of a libpq connection string: in single quotes, with \ and ' escaped.
QString ConninfoValue(const QString &value);
