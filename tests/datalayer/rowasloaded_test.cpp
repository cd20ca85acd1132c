#include "datalayer/rowasloaded.h"

#include "datalayer/connection.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/transaction.h"
#include "tests/support/enginebook.h"

#include <gtest/gtest.h>

namespace {

class AsLoaded : public OnBothEngines {
protected:
    void SetUp() override
    {
        OnBothEngines::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            Attach(conn);
    }
    void write(const QString &sql)
    {
        ASSERT_TRUE(RunSQL(sql, conn)) << sql.toStdString() << conn.LastError().toStdString();
    }

    Connection conn;
};
RUN_ON_BOTH_ENGINES(AsLoaded);

const QString kChanged = QStringLiteral("改过了");

} // namespace

// Between a screen's load and its write another counter changes one value, however little, or
// nothing: the write's hold tells the two apart on both engines. The row holds what loading
// makes hard to compare: a sum the file keeps as 0.30000000000000004 and the server as 0.3, NULLs,
// a text the books compare without letter case, a day with a time, yes/no.
TEST_P(AsLoaded, AHoldToldAChangeInBetweenFromNone)
{
    const struct {
        const char *what;
        const char *change; // empty: none
    } cases[] = {
        {"nothing", ""},
        {"the letter case of a text", "编号 = 'a1'"},
        {"a NULL text filled", "品种 = ''"},
        {"a text emptied to NULL", "产地 = NULL"},
        {"a NULL number filled", "净茶价 = 0"},
        {"a weight by a gram", "剩余重量 = 9.701"},
        {"a price by a fen", "毛茶价 = 0.31"},
        {"a day's time by a second", "入库日期 = '2026-12-02 10:00:01'"},
        {"a yes/no", "结算 = true"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        write("insert into 库存管理(编号,产地,剩余重量,毛茶价,入库日期,结算) "
              "values('A1','杭州',round(10 - 0.3, 3),0.1 + 0.2,'2026-12-02 10:00:00',false)");
        const qint64 id = conn.LastInsertId();
        Query list(&conn, "list");
        list.Reopen("Select * From 库存管理 where ID = " + QString::number(id));
        const RowAsLoaded shown = RowAsLoaded::FromList(list, "库存管理");
        ASSERT_EQ(shown.Id(), id);
        const bool changed = *c.change != 0;
        if (changed)
            write("UPDATE 库存管理 SET " + QString::fromUtf8(c.change) + " WHERE ID = " + QString::number(id));
        EXPECT_EQ(RowAsLoaded::Read(conn, "库存管理", id).SameValues(shown), !changed);
        bool held = false;
        EXPECT_EQ(RunTogether(conn, [&] { held = HoldAsLoaded(conn, shown, kChanged); }),
                  changed ? Together::Refused : Together::Done);
        EXPECT_EQ(held, !changed);
        EXPECT_EQ(conn.LastError(), changed ? kChanged : QString());
    }
}

// A row gone is no refusal: nothing is held and the caller changes nothing.
TEST_P(AsLoaded, ARowGoneIsNotHeld)
{
    write("insert into 支出管理(日期,金额,事项) values('2026-12-02',45.5,'电费')");
    const qint64 id = conn.LastInsertId();
    const RowAsLoaded shown = RowAsLoaded::Read(conn, "支出管理", id);
    write("DELETE FROM 支出管理 WHERE ID = " + QString::number(id));
    bool held = true;
    EXPECT_EQ(RunTogether(conn, [&] { held = HoldAsLoaded(conn, shown, kChanged); }), Together::Done);
    EXPECT_FALSE(held);
    EXPECT_TRUE(RowAsLoaded::Read(conn, "支出管理", id).IsEmpty());
}
