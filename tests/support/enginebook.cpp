/*
 * Gives each OnBothEngines test its book on the chosen engine. A file test needs only its folder's
 * database. A server test uses one PostgreSQL server shared by the whole test program: the
 * installation file is moved once into a template database, and each test gets its own numbered
 * copy of that template. SetUp must run before Attach or AnotherConnection, which set both the
 * file path and the server string on a connection; the server string stays empty on the file
 * engine.
 */
#include "tests/support/enginebook.h"

#include "datalayer/connection.h"
#include "postgres/bookmove.h"
#include "postgres/pgconnection.h"
#include "postgres/pgengine.h"
#include "tests/support/postgresserver.h"

namespace {
// Built on first use and kept until the program ends, so every test, ServerPort and RestartServer
// reach the same server.
PostgresServer &testServer()
{
    static PostgresServer server;
    return server;
}

bool createDatabase(const QString &name, const QString &from)
{
    return testServer().Run(QStringLiteral("CREATE DATABASE ") + name + QStringLiteral(" TEMPLATE ") + from +
                            QStringLiteral(" ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"));
}

// A book on the server holding what a new installation's file holds (moved onto the server
// once), copied for each test as the server copies a database.
QString serverTemplate(const QString &installationFile)
{
    // Computed on the first call only: later calls return that first outcome, so a failed import
    // fails every later server test with the same reason.
    static QString problem = [&] {
        const QString name = QStringLiteral("installationbook");
        if (!createDatabase(name, QStringLiteral("template0")))
            return testServer().Error();
        PgConnection pg(testServer().Conninfo(name));
        return ImportFileToServer(installationFile, pg);
    }();
    return problem;
}
} // namespace

void OnBothEngines::SetUp()
{
    if (!OnServer())
        return;
    PostgresServer &s = testServer();
    if (!s.Installed())
        GTEST_SKIP() << s.Error().toStdString();
    ASSERT_TRUE(s.Error().isEmpty()) << s.Error().toStdString();
    InstallServerEngine();
    const QString problem = serverTemplate(folder.DatabasePath());
    ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    // Counts across all tests of the program, naming books enginebook1, enginebook2 and so on, so
    // no two tests share a database on the shared server.
    static int books = 0;
    const QString name = QStringLiteral("enginebook") + QString::number(++books);
    // Each book is a copy of installationbook, so every test starts from the imported installation
    // and sees no other test's writes.
    ASSERT_TRUE(createDatabase(name, QStringLiteral("installationbook"))) << s.Error().toStdString();
    server = s.Conninfo(name);
}

void OnBothEngines::Attach(Connection &conn) const
{
    conn.SetDatabase(folder.DatabasePath());
    conn.SetServer(server);
}

std::unique_ptr<Connection> OnBothEngines::AnotherConnection() const
{
    auto conn = std::make_unique<Connection>();
    Attach(*conn);
    return conn;
}

int OnBothEngines::ServerPort()
{
    return testServer().Port();
}

std::string BackendName(const ::testing::TestParamInfo<Backend> &info)
{
    return info.param == Backend::File ? "File" : "Server";
}

bool OnBothEngines::RestartServer()
{
    return testServer().Restart();
}
