/*
 * Builds, runs and tears down a throwaway PostgreSQL cluster for tests. The constructor picks the
 * server binaries, runs initdb in the temporary folder, writes its own pg_hba.conf and starts the
 * server on a free loopback port. Every tool, psql for Run included, passes through runTool, which
 * starts it as user postgres when the test runs as root and records any failure in m_error. The
 * object is usable only when m_started became true.
 */
#include "tests/support/postgresserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
bool asRoot()
{
    return geteuid() == 0;
}
} // namespace

// Binds to port 0 on loopback so the kernel assigns a port, reads it back and closes the socket; 0
// when bind or getsockname failed. The port is free only at that moment, hence the retries in the
// constructor.
int PostgresServer::FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

QString PostgresServer::tool(const QString &name) const
{
    return m_bin + '/' + name;
}

bool PostgresServer::runTool(const QStringList &command, QString *output)
{
    QStringList args = command;
    QString program = args.takeFirst();
    // Under root every tool runs through runuser; for example {psql, -X} becomes runuser -u
    // postgres -- psql -X.
    if (asRoot()) {
        args = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), program} + args;
        program = QStringLiteral("runuser");
    }
    QProcess p;
    // Merged channels, so a failing tool's text from either stream ends up in m_error.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(m_dir.path());
    p.start(program, args);
    // Success needs the process to finish within a minute, exit normally and return 0; a timeout
    // counts as failure.
    const bool ran = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    const QString text = QString::fromUtf8(p.readAll());
    if (output)
        *output = text;
    // Only failures write m_error, and a later success leaves it as it is; the constructor clears
    // it itself once the start succeeds.
    if (!ran)
        m_error = command.join(' ') + QStringLiteral(": ") + (text.isEmpty() ? p.errorString() : text);
    return ran;
}

PostgresServer::PostgresServer(const QString &settings)
{
    // Folders are sorted by name and the loop keeps the last one that has initdb; a folder without
    // initdb is passed over.
    const QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &v : versions)
        if (QFile::exists(QStringLiteral("/usr/lib/postgresql/%1/bin/initdb").arg(v)))
            m_bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(v);
    if (m_bin.isEmpty()) {
        m_error = QStringLiteral("PostgreSQL is not installed (setup.sh installs postgresql-15)");
        return;
    }
    // The temporary folder belongs to the test's user, while the tools run as postgres and must
    // write the cluster, log and socket into it.
    if (asRoot()) {
        const passwd *user = getpwnam("postgres");
        if (!user || ::chown(QFile::encodeName(m_dir.path()).constData(), user->pw_uid, user->pw_gid) != 0) {
            m_error = QStringLiteral("the temporary folder cannot be handed to user postgres");
            return;
        }
    }
    const QString data = m_dir.filePath(QStringLiteral("data"));
    // Trust authentication for initdb's own superuser, UTF8 and the C locale; --no-sync skips
    // flushing the files to disk.
    if (!runTool({tool("initdb"), "-D", data, "-A", "trust", "-U", "postgres", "-E", "UTF8", "--locale=C", "--no-sync",
                  "--no-instructions"}))
        return;
    // Loopback only; the superuser is trusted, everyone else proves a password.
    QFile hba(data + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = QStringLiteral("pg_hba.conf cannot be written");
        return;
    }
    // Truncate replaces initdb's file entirely; Unix socket connections are trusted for every
    // role.
    hba.write("local all all trust\n"
              "host all postgres 127.0.0.1/32 trust\n"
              "host all all 127.0.0.1/32 scram-sha-256\n");
    hba.close();
    // A port taken between the look and the start makes the start fail: look again.
    for (int attempt = 0; attempt < 5 && !m_started; ++attempt) {
        m_port = FreePort();
        // -k puts the Unix socket in the temporary folder, fsync and full page writes are turned
        // off, and the caller's extra settings are appended after a space.
        const QString options = QStringLiteral("-p %1 -h 127.0.0.1 -k %2 -c fsync=off -c full_page_writes=off")
                                    .arg(m_port)
                                    .arg(m_dir.path()) +
                                (settings.isEmpty() ? QString() : u' ' + settings);
        // -w waits up to 60 seconds for the server to accept connections, so m_started true means
        // it is ready.
        m_started = runTool({tool("pg_ctl"), "-D", data, "-l", m_dir.filePath("server.log"), "-w", "-t", "60", "-o",
                             options, "start"});
    }
    if (m_started)
        m_error.clear();
}

bool PostgresServer::Restart()
{
    // -m fast ends every session before the stop; pg_ctl restart starts again with the options of
    // the last start, port included.
    return runTool({tool("pg_ctl"), "-D", m_dir.filePath(QStringLiteral("data")), "-l",
                    m_dir.filePath(QStringLiteral("server.log")), "-m", "fast", "-w", "-t", "60", "restart"});
}

PostgresServer::~PostgresServer()
{
    // Immediate mode stops without a clean shutdown.
    if (m_started)
        runTool({tool("pg_ctl"), "-D", m_dir.filePath(QStringLiteral("data")), "-m", "immediate", "-w", "stop"});
}

QString PostgresServer::ConnectionString(const QString &more) const
{
    // An empty Pwd is enough because the postgres role is trusted over loopback.
    return QStringLiteral("Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=postgres;Uid=postgres;Pwd=;")
               .arg(m_port) +
           more;
}

QString PostgresServer::Conninfo(const QString &database, const QString &user) const
{
    return QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=%3").arg(m_port).arg(database, user);
}

bool PostgresServer::CreateUserAndDatabase(const QString &name, const QString &password)
{
    QString quoted = password;
    // Single quotes are doubled for the SQL literal; a password it's becomes 'it''s'.
    quoted.replace('\'', QStringLiteral("''"));
    return Run(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '").arg(name) + quoted +
               QStringLiteral("';\nCREATE DATABASE \"%1\" OWNER \"%1\";").arg(name));
}

QString PostgresServer::Log() const
{
    QFile log(m_dir.filePath(QStringLiteral("server.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

bool PostgresServer::Run(const QString &sql, QString *output)
{
    // psql reads the SQL from a file in the temporary folder, rewritten on each call and made
    // world-readable so psql running as postgres can open it.
    const QString file = m_dir.filePath(QStringLiteral("statements.sql"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    out.write(sql.toUtf8());
    out.close();
    out.setPermissions(out.permissions() | QFile::ReadOther);
    // -X skips psqlrc, -A and -t print bare unaligned rows, and ON_ERROR_STOP makes the first
    // failing statement end psql with a nonzero code, so runTool reports it.
    return runTool({tool("psql"), "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", "127.0.0.1", "-p",
                    QString::number(m_port), "-U", "postgres", "-d", "postgres", "-f", file},
                   output);
}
