#pragma once
#include "postgres/pgconnection.h"
#include "postgres/pgschema.h"
#include "tests/support/postgresserver.h"

#include <gtest/gtest.h>
#include <memory>

// One PostgreSQL server for every test of the program, started with the first test that needs
// it; each test gets an empty database of its own, made from template0.
class ServerBook : public ::testing::Test {
protected:
    static PostgresServer &server()
    {
        static PostgresServer s;
        return s;
    }

    void SetUp() override
    {
        ASSERT_TRUE(server().Error().isEmpty()) << server().Error().toStdString();
        static int books = 0;
        m_database = QStringLiteral("book%1").arg(++books);
        ASSERT_TRUE(server().Run(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' "
                                                "LC_CTYPE 'C'")
                                     .arg(m_database)))
            << server().Error().toStdString();
    }

    QString conninfo() const { return server().Conninfo(m_database); }

    // A connection to the test's database, with the schema made when asked.
    std::unique_ptr<PgConnection> connect(bool withSchema = true)
    {
        auto conn = std::make_unique<PgConnection>(conninfo());
        conn->Open();
        if (withSchema)
            UpgradeServerBook(*conn);
        return conn;
    }

    QString m_database;
};
