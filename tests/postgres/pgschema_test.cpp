#include "datalayer/dberror.h"
#include "datalayer/schema.h"
#include "postgres/servertexts.h"
#include "postgres/sessionlock.h"
#include "tests/postgres/serverbook.h"

namespace {
class PgSchemaTest : public ServerBook {};
} // namespace

TEST_F(PgSchemaTest, AnEmptyBookGetsEveryTableWithItsColumnsInOrder)
{
    auto conn = connect(false);
    EXPECT_TRUE(UpgradeNeeded(*conn));
    UpgradeServerBook(*conn);
    EXPECT_FALSE(UpgradeNeeded(*conn));
    for (const TableDef &t : SchemaTables()) {
        QStringList expected;
        for (const ColumnDef &c : t.columns)
            expected << PgName(c.name).mid(1).chopped(1);
        EXPECT_EQ(PgColumnsOf(*conn, t.name), expected) << t.name.toStdString();
    }
    // Running it again changes nothing and fails on nothing.
    UpgradeServerBook(*conn);
    EXPECT_FALSE(UpgradeNeeded(*conn));
}

TEST_F(PgSchemaTest, AnOlderBookGetsMissingTablesColumnsAndIndexesAndKeepsItsRows)
{
    auto conn = connect();
    conn->Execute("insert into 库存管理(编号,剩余重量) values('L1',4.5)");
    conn->Execute("insert into 销售记录(编号,实收款) values('L1',12)");
    conn->ExecuteNative("DROP TABLE \"库存变动\"; DROP INDEX ix1; ALTER TABLE \"销售记录\" DROP COLUMN \"付款方式\"");
    EXPECT_TRUE(UpgradeNeeded(*conn));
    UpgradeServerBook(*conn);
    EXPECT_FALSE(UpgradeNeeded(*conn));
    EXPECT_EQ(PgColumnsOf(*conn, tables::Sales).last(), "付款方式");
    // A sale stored before the column was kept reads 现金.
    EXPECT_EQ(conn->Select("select 付款方式 from 销售记录").rows[0][0].toString(), "现金");
    EXPECT_EQ(conn->SelectNative("SELECT count(*) FROM pg_indexes WHERE indexname = 'ix1'").rows[0][0].toLongLong(), 1);
    // The journal made afresh opens each lot with what it holds.
    const PgRows journal = conn->Select("select 编号, 类型, 变动量, 变动后 from 库存变动");
    ASSERT_EQ(journal.Count(), 1);
    EXPECT_EQ(journal.At(0, "编号").toString(), "L1");
    EXPECT_EQ(journal.At(0, "类型").toString(), "期初");
    EXPECT_EQ(journal.At(0, "变动后").toDouble(), 4.5);
    EXPECT_EQ(conn->Select("select 剩余重量 from 库存管理").rows[0][0].toDouble(), 4.5);
}

TEST_F(PgSchemaTest, ExclusiveWorkIsRefusedWhileAnotherCounterIsOpenAndNamesHowMany)
{
    auto first = connect();
    TakeSharedBookLock(*first);
    TakeSharedBookLock(*first); // once per connection, however often asked
    {
        ExclusiveBookLock alone(*first, exclusiveaction::Restore);
        EXPECT_EQ(OtherCounters(*first), 0);
    }

    auto second = connect(false);
    auto third = connect(false);
    TakeSharedBookLock(*second);
    TakeSharedBookLock(*third);
    EXPECT_EQ(OtherCounters(*first), 2);
    for (const QString &action : {exclusiveaction::Restore, exclusiveaction::Compact, exclusiveaction::Upgrade}) {
        try {
            TakeExclusiveBookLock(*first, action);
            ADD_FAILURE() << "the exclusive lock was given while others were open";
        } catch (const DbError &e) {
            EXPECT_EQ(e.text(), servertext::OthersOpen(2, action));
            EXPECT_TRUE(e.text().contains(QStringLiteral("另有 2 个柜台")));
        }
    }

    // A counter that goes (however it goes) gives its lock back with its connection.
    third->Close();
    second->Close();
    TakeExclusiveBookLock(*first, exclusiveaction::Restore);
    // Meanwhile a counter that starts is told to wait, not made to hang.
    auto late = connect(false);
    try {
        TakeSharedBookLock(*late);
        ADD_FAILURE() << "a counter got in during a restore";
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), servertext::Busy);
    }
    ReleaseExclusiveBookLock(*first);
    TakeSharedBookLock(*late);
    EXPECT_EQ(OtherCounters(*first), 1);
}
