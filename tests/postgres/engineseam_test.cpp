/*
 * Tests of the data layer's Connection when it is pointed at a PostgreSQL book through the
 * installed server engine. Each test starts from ServerBook's database, makes one or more counters
 * with counter(), and checks what the data layer sees: the book made on open, the shared and
 * exclusive book locks between counters, upgrades that wait until a counter is alone, the server's
 * helpers, read-only refusal, typed rows, first-rows limits and image writes. counter() hands back
 * an unopened Connection, so each test relies on its first call to open it.
 */
#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/query.h"
#include "datalayer/rowsource.h"
#include "datalayer/schema.h"
#include "postgres/pgengine.h"
#include "postgres/servertexts.h"
#include "postgres/sessionlock.h"
#include "tests/postgres/serverbook.h"

namespace {
// A Connection of the data layer on the test's book, through the installed server engine.
class EngineSeam : public ServerBook {
protected:
    void SetUp() override
    {
        ServerBook::SetUp();
        InstallServerEngine();
    }

    // A fresh Connection aimed at the test's database by its connection string, not yet open.
    std::unique_ptr<Connection> counter()
    {
        auto conn = std::make_unique<Connection>();
        conn->SetServer(conninfo());
        return conn;
    }
};
} // namespace

TEST_F(EngineSeam, AConnectionOnTheServerMakesTheBookAndKeepsItsMeaning)
{
    auto conn = counter();
    EXPECT_TRUE(conn->OnServer());
    EXPECT_EQ(conn->Server(), conninfo());
    EXPECT_EQ(ServerConnectionOf(*conn) != nullptr, true); // opens it
    EXPECT_TRUE(conn->Connected());

    // The insert and then the update by the returned key each report one affected row, so
    // LastInsertId and RowsAffected follow the server.
    conn->Execute("insert into 品种管理(品种) values('龙井')");
    const qint64 key = conn->LastInsertId();
    EXPECT_GT(key, 0);
    EXPECT_EQ(conn->RowsAffected(), 1);
    conn->Execute("update 品种管理 set 品种 = '西湖龙井' where ID = " + QString::number(key));
    EXPECT_EQ(conn->RowsAffected(), 1);

    Query q(conn.get(), "q");
    q.Reopen("select * from 品种管理 where 品种 = '西湖龙井'");
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("ID").AsInteger(), key);
    EXPECT_EQ(q.FieldName(0), "ID");

    // The raw handle is refused on the server, and so is a text holding two statements; that
    // refusal leaves its message in LastError.
    EXPECT_THROW(conn->Handle(), DbError);
    EXPECT_THROW(conn->Execute("select 1; select 2"), DbError);
    EXPECT_FALSE(conn->LastError().isEmpty());
}

TEST_F(EngineSeam, TheFileKeepsNoServerConnection)
{
    Connection file;
    EXPECT_FALSE(file.OnServer());
    EXPECT_EQ(ServerConnectionOf(file), nullptr);
    EXPECT_FALSE(file.Connected());
}

TEST_F(EngineSeam, EveryCounterHoldsTheSharedLockAndRestoreSeesThem)
{
    auto first = counter(), second = counter();
    first->EnsureOpen();
    second->EnsureOpen();
    // Seen from the first counter, the second's shared lock counts as one other counter.
    EXPECT_EQ(OtherCounters(*ServerConnectionOf(*first)), 1);
    try {
        // Restore needs the exclusive lock, so it must fail while the second counter holds the
        // book, and the message names one other counter.
        TakeExclusiveBookLock(*ServerConnectionOf(*first), exclusiveaction::Restore);
        FAIL() << "the exclusive lock was given while another counter held the book";
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), servertext::OthersOpen(1, exclusiveaction::Restore));
    }
    second->Close();
    // With the second counter closed, the first is alone and gets the lock, which alone holds
    // until the test ends.
    ExclusiveBookLock alone(*ServerConnectionOf(*first), exclusiveaction::Restore);
    // A counter starting while the book is held is told so instead of waiting.
    try {
        second->Open();
        FAIL() << "a counter opened the book during a restore";
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), servertext::Busy);
        EXPECT_FALSE(second->Connected());
    }
}

TEST_F(EngineSeam, AnOlderBookIsUpgradedOnlyByACounterAloneWithIt)
{
    {
        auto pg = connect(); // the whole schema, then one appended column taken away
        pg->ExecuteNative("ALTER TABLE \"记事本\" DROP COLUMN \"已提醒时间\"");
    }
    // A bare PgConnection holding the shared lock stands in for another counter, so the open below
    // is not alone and may not upgrade.
    auto other = std::make_unique<PgConnection>(conninfo());
    other->Open();
    TakeSharedBookLock(*other);

    // Another counter works: the book has every table, so it opens as it is.
    auto conn = counter();
    conn->EnsureOpen();
    EXPECT_TRUE(UpgradeNeeded(*ServerConnectionOf(*conn)));
    conn->Close();

    // Once the other closes, the next open is alone, upgrades the book and leaves nothing to do.
    other->Close();
    conn->EnsureOpen();
    EXPECT_FALSE(UpgradeNeeded(*ServerConnectionOf(*conn)));
}

TEST_F(EngineSeam, ABookWithoutItsTablesIsRefusedWhileOthersHoldIt)
{
    // No connect() ran here, so the book has no tables; making them needs the exclusive Upgrade
    // lock, which one other counter blocks.
    auto other = std::make_unique<PgConnection>(conninfo());
    other->Open();
    TakeSharedBookLock(*other);
    auto conn = counter();
    try {
        conn->Open();
        FAIL() << "an empty book opened while another counter held it";
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), servertext::OthersOpen(1, exclusiveaction::Upgrade));
        EXPECT_EQ(conn->LastError(), e.text());
    }
    EXPECT_FALSE(conn->Connected());
}

// A counter makes the server's helpers as it opens, with other counters at work (it needs no
// lock of its own); a book that has them keeps them; a user who may not make them still opens.
TEST_F(EngineSeam, TheHelpersAreMadeAsACounterOpensWhileOthersWork)
{
    auto pg = connect();
    // The clerk may read and write the tables but not make functions; its open still succeeds, and
    // tessaly_stop is still missing afterwards.
    const QString clerk = "clerk_" + m_database;
    pg->ExecuteNative("CREATE ROLE " + clerk + " LOGIN PASSWORD 'pw'; GRANT ALL ON ALL TABLES IN SCHEMA public TO " +
                      clerk + "; GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO " + clerk);
    Connection refused;
    refused.SetServer(server().Conninfo(m_database, clerk) + " password=pw");
    refused.EnsureOpen();
    EXPECT_TRUE(pg->Select("select to_regprocedure('tessaly_stop(text,text)') is null").rows[0][0].toBool());

    // pg's shared lock stays held through both rounds: the first open makes the helper, and the
    // second finds it already there.
    TakeSharedBookLock(*pg);
    for (int open = 0; open < 2; ++open) {
        auto conn = counter();
        conn->EnsureOpen();
        const std::vector<PgStep> steps =
            ServerConnectionOf(*conn)->RunAtOnce({"SELECT tessaly_stop('TS002', '没有了')"});
        EXPECT_EQ(steps[0].state, PgStep::State::Failed);
        EXPECT_EQ(steps[0].sqlState, "TS002");
        EXPECT_EQ(steps[0].message, "没有了");
    }
}

TEST_F(EngineSeam, AReadOnlyCounterWritesNothing)
{
    // connect() makes the tables, so the read-only counter's insert is refused for being a write,
    // not for a missing table.
    connect();
    auto conn = counter();
    conn->SetReadOnly(true);
    EXPECT_THROW(conn->Execute("insert into 品种管理(品种) values('白茶')"), DbError);
}

TEST_F(EngineSeam, RowsComeTypedAsTheFileGivesThem)
{
    auto conn = counter();
    conn->Execute("insert into 记事本(用户名,修改日期,提醒,提醒时间,标题) values('Admin','2009-04-26',true,"
                  "'2009-04-27 08:05:00','t')");
    // The date is written in the #y-m-d# form, which the server path accepts.
    conn->Execute("insert into 库存管理(编号,剩余重量,入库日期) values('L1',12.5,#2009-4-26#)");
    ResultColumns out;
    const auto rows = MakeRowSource(conn.get());
    // Run returns the number of rows and fills out with one typed column each.
    ASSERT_EQ(rows->Run("select 用户名, 修改日期, 提醒, 提醒时间, ID from 记事本", out), 1);
    EXPECT_EQ(out[0]->kind, FieldKind::Text);
    EXPECT_EQ(out[0]->textAt(0), "Admin");
    EXPECT_EQ(out[1]->kind, FieldKind::Date);
    EXPECT_EQ(out[1]->textAt(0), "2009-04-26"); // a day alone, as the file stores it
    EXPECT_EQ(out[2]->kind, FieldKind::YesNo);
    EXPECT_EQ(out[2]->numbers[0], 1.0);
    EXPECT_EQ(out[3]->textAt(0), "2009-04-27 08:05:00");
    EXPECT_EQ(out[4]->name, "ID");
    EXPECT_EQ(out[4]->kind, FieldKind::Number);
    // Where a column comes from, in the schema's spelling, for image writes.
    EXPECT_EQ(out[2]->table, tables::Notepad);
    EXPECT_EQ(out[4]->origin, "ID");
    // The stock table's one row crossed with the empty TeaGG gives no rows, yet each column is
    // still described; the computed column has no table.
    ASSERT_EQ(rows->Run("select 剩余重量, 剩余重量 * 2 as 双, TeaGG.logoimg from 库存管理, TeaGG", out), 0);
    EXPECT_EQ(out[0]->kind, FieldKind::Number);
    EXPECT_TRUE(out[1]->table.isEmpty());
    EXPECT_EQ(out[2]->kind, FieldKind::Blob);
    EXPECT_EQ(out[2]->table, tables::DealerCache);
    EXPECT_EQ(out[2]->origin, "logoimg");
}

TEST_F(EngineSeam, ALongListAsksTheServerForItsFirstRowsOnly)
{
    auto conn = counter();
    auto *pg = ServerConnectionOf(*conn);
    pg->ExecuteNative("INSERT INTO \"库存管理\"(\"编号\", \"剩余重量\") SELECT 'L' || n, n FROM generate_series(1, 5000) n");
    pg->ExecuteNative("ANALYZE");
    const auto rows = MakeRowSource(conn.get());
    ResultColumns out;
    // Asked for 10, Run returns 11 rows, IDs 5000 down to 4990; without a limit all 5000 come
    // back.
    ASSERT_EQ(rows->Run("Select * From 库存管理 Order By ID DESC;", out, 10), 11);
    EXPECT_EQ(out[0]->numbers.front(), 5000.0);
    EXPECT_EQ(out[0]->numbers.back(), 4990.0);
    EXPECT_EQ(rows->Run("Select * From 库存管理 Order By ID DESC", out), 5000);

    // ReadsByKey accepts an ordered, filtered select wrapped by an ID list, and refuses a grouped
    // one, a limited one and a broken one.
    const QString byKey = "SELECT * FROM (Select * From 库存管理 where 剩余重量 > 3 Order By ID DESC\n) WHERE ID IN (7,8)";
    EXPECT_TRUE(rows->ReadsByKey(byKey));
    for (const char *whole : {"SELECT * FROM (Select 剩余重量 as ID, count(*) From 库存管理 Group By 剩余重量\n) WHERE ID IN (7,8)",
                              "SELECT * FROM (Select * From 库存管理 Order By ID Limit 900\n) WHERE ID IN (7,8)",
                              "SELECT * FROM (Select * From 库存管理 where\n) WHERE ID IN (7,8)"})
        EXPECT_FALSE(rows->ReadsByKey(QString::fromUtf8(whole))) << whole;
}

TEST_F(EngineSeam, AnImageIsWrittenAfterTheConnectionOpenedAgain)
{
    auto conn = counter();
    conn->Execute("insert into TeaGG(公司名称,栏位) values('茶庄','1')");
    const QByteArray jpeg("\xFF\xD8\xFF\x00'\x01", 6); // a NUL and a quote travel as bytes
    // Each round writes a different last byte and closes the connection, so the second write and
    // read happen after it opened again.
    for (int round = 0; round < 2; ++round) {
        Query g(conn.get(), "ADOQuery_GGuser");
        g.Reopen("select * from TeaGG");
        g.WriteBlob("logoimg", jpeg + char('0' + round));
        g.Requery();
        EXPECT_EQ(g.ReadBlob("logoimg"), jpeg + char('0' + round));
        conn->Close();
    }
}
