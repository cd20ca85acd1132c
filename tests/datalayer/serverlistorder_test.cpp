#include "datalayer/connection.h"
#include "datalayer/query.h"
#include "postgres/pgconnection.h"
#include "postgres/pgengine.h"
#include "tests/support/postgresserver.h"

#include <gtest/gtest.h>

namespace {

// The server starts a scan where another scan of the same table is (synchronised scans, for a
// table above a quarter of shared_buffers): a long list read batch by batch must still come from
// one order, the key's where the statement gives none, and the key breaks the ties of its own.
class ServerListOrder : public ::testing::Test {
protected:
    static constexpr int kRows = 6000;

    void SetUp() override
    {
        if (!server.Installed())
            GTEST_SKIP() << server.Error().toStdString();
        ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
        ASSERT_TRUE(server.Run(QStringLiteral("CREATE TABLE rows_ (id bigint PRIMARY KEY, grp integer, pad text); "
                                              "INSERT INTO rows_ SELECT g, g % 7, repeat('x', 200) FROM generate_series(1, %1) g")
                                   .arg(kRows)))
            << server.Error().toStdString();
        InstallServerEngine();
        conn.SetServer(server.Conninfo());
        Query::SetServerPagedAbove(1000);
        // Another counter's scan, held half way through the table.
        other.ExecuteNative(QStringLiteral("BEGIN; DECLARE c CURSOR FOR SELECT id FROM rows_; FETCH 3000 FROM c"));
    }
    void TearDown() override { Query::SetServerPagedAbove(2000); }

    // A plain scan now starts where the other one is: the premise of the test.
    int firstRowOfAScan()
    {
        QString out;
        EXPECT_TRUE(server.Run(QStringLiteral("SELECT id FROM rows_ LIMIT 1"), &out)) << server.Error().toStdString();
        return out.trimmed().section(u'\n', -1).toInt();
    }
    // Every row of the list, its batches read while the other scan moves on.
    std::vector<std::pair<int, int>> readPaged(const QString &sql)
    {
        Query list(&conn, QStringLiteral("ADOQuery1"));
        list.Reopen(sql);
        EXPECT_TRUE(list.Paged());
        std::vector<std::pair<int, int>> rows;
        for (int r = 0; r < list.RecordCount(); ++r) {
            if (r % Query::BatchRows() == 0)
                other.ExecuteNative(QStringLiteral("FETCH 400 FROM c; FETCH ABSOLUTE %1 FROM c").arg(1 + (r * 7) % kRows));
            rows.emplace_back(int(list.Number(r, 1)), int(list.Number(r, 0)));
        }
        return rows;
    }

    PostgresServer server{QStringLiteral("-c shared_buffers=2MB -c max_connections=20 -c synchronize_seqscans=on")};
    PgConnection other{server.Conninfo()};
    Connection conn;
};

TEST_F(ServerListOrder, EveryBatchComesFromTheKeysOrderWhereTheStatementGivesNone)
{
    ASSERT_NE(firstRowOfAScan(), 1) << "the server did not start the scan where the other one is";
    const auto rows = readPaged(QStringLiteral("Select * From rows_"));
    ASSERT_EQ(int(rows.size()), kRows);
    for (int r = 0; r < kRows; ++r)
        ASSERT_EQ(rows[size_t(r)].second, r + 1) << "row " << r;
}

TEST_F(ServerListOrder, TheKeyBreaksTheTiesOfTheStatementsOwnOrder)
{
    ASSERT_NE(firstRowOfAScan(), 1) << "the server did not start the scan where the other one is";
    const auto rows = readPaged(QStringLiteral("Select * From rows_ where id > 0 Order By grp"));
    ASSERT_EQ(int(rows.size()), kRows);
    auto expected = rows;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows, expected); // by grp, then by id
}

} // namespace
