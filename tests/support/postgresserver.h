#pragma once
#include <QString>
#include <QTemporaryDir>

// A PostgreSQL server of the test's own on a free loopback port, reached through libpq or the
// PostgreSQL ODBC driver: made with initdb in a temporary folder, started, and stopped again
// when the object goes. The server refuses to run as root, so it then runs as user postgres.
// The superuser postgres gets in over loopback without a password; every other user must give
// one (scram-sha-256), so that the password rules of a client can be tried.
class PostgresServer {
public:
    // settings: further server options ("-c name=value ...") for a test that needs its own.
    explicit PostgresServer(const QString &settings = QString());
    ~PostgresServer();
    PostgresServer(const PostgresServer &) = delete;
    PostgresServer &operator=(const PostgresServer &) = delete;

    // Why the server is not running; empty when it is.
    QString Error() const { return m_error; }
    // Whether PostgreSQL's programs are on this machine at all.
    bool Installed() const { return !m_bin.isEmpty(); }
    int Port() const { return m_port; }
    // The ODBC connection string of the server's database, with further keywords appended.
    QString ConnectionString(const QString &more = QString()) const;
    // The libpq connection string of a database on the server, as user (postgres: no password).
    QString Conninfo(const QString &database = QStringLiteral("postgres"),
                     const QString &user = QStringLiteral("postgres")) const;
    // Makes a login user with the password, owner of a new database of the same name.
    bool CreateUserAndDatabase(const QString &name, const QString &password);
    // Runs SQL text through psql, rows printed unaligned; false with the reason in Error().
    bool Run(const QString &sql, QString *output = nullptr);
    // Stops the server, ending every session, and starts it again on the same port, as a
    // server's restart does; false with the reason in Error().
    bool Restart();
    // What the server wrote to its log.
    QString Log() const;

    // A loopback port that nothing listens on now.
    static int FreePort();

private:
    QString tool(const QString &name) const;
    bool runTool(const QStringList &command, QString *output = nullptr);

    QTemporaryDir m_dir;
    QString m_bin;
    QString m_error;
    int m_port = 0;
    bool m_started = false;
};
