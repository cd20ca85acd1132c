#pragma once
#include "datalayer/connection.h"
#include "postgres/pgengine.h"
#include "tests/postgres/sharedfile.h"
#include "tests/support/postgresserver.h"
#include "tests/support/testfolder.h"

#include <gtest/gtest.h>
#include <memory>

// The two engines a book can live on; tests of rules that must hold on both run once for each.
enum class BookEngine { File, Server };

inline std::string EngineName(const ::testing::TestParamInfo<BookEngine> &info)
{
    return info.param == BookEngine::File ? "File" : "Server";
}

// The tests' one PostgreSQL server, started by the first test that needs it.
inline PostgresServer &TestServer()
{
    static PostgresServer server;
    return server;
}

// A book of the test's own: a fresh installation file, or a new empty database on the tests'
// server that the first counter's open brings up to the schema.
class EngineBook {
public:
    explicit EngineBook(BookEngine engine) : m_engine(engine)
    {
        if (engine == BookEngine::File) {
            m_target = m_folder.DatabasePath();
            return;
        }
        InstallServerEngine();
        m_error = TestServer().Error();
        static int books = 0;
        const QString name = QStringLiteral("enginebook%1").arg(++books);
        if (m_error.isEmpty() && !TestServer().Run(QStringLiteral("CREATE DATABASE ") + name +
                                                   QStringLiteral(" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'")))
            m_error = TestServer().Error();
        m_target = TestServer().Conninfo(name);
    }

    BookEngine engine() const { return m_engine; }
    // Why there is no book; empty when there is.
    QString Error() const { return m_error; }
    // The file's path or the server's connection string, as a counter process is given it.
    QString Target() const { return m_target; }

    // A counter's connection to the book, open.
    std::unique_ptr<Connection> Connect(const QString &name = QStringLiteral("counter")) const
    {
        auto conn = std::make_unique<Connection>(name);
        if (m_engine == BookEngine::Server)
            conn->SetServer(m_target);
        else
            conn->SetDatabase(m_target);
        OpenSharedBook(*conn);
        return conn;
    }

private:
    BookEngine m_engine;
    TestFolder m_folder;
    QString m_error, m_target;
};

// A test fixture over one book, run once per engine: conn() is its first counter.
class BothEngines : public ::testing::TestWithParam<BookEngine> {
protected:
    void SetUp() override
    {
        m_book = std::make_unique<EngineBook>(GetParam());
        ASSERT_TRUE(m_book->Error().isEmpty()) << m_book->Error().toStdString();
        m_conn = m_book->Connect();
    }
    void TearDown() override
    {
        m_conn.reset();
        m_book.reset();
    }

    EngineBook &book() { return *m_book; }
    Connection &conn() { return *m_conn; }

private:
    std::unique_ptr<EngineBook> m_book;
    std::unique_ptr<Connection> m_conn;
};

#define TESSALY_ON_BOTH_ENGINES(fixture) \
    INSTANTIATE_TEST_SUITE_P(Engines, fixture, ::testing::Values(BookEngine::File, BookEngine::Server), EngineName)
