#include "datalayer/connection.h"
#include "datalayer/runsql.h"
#include "inventory/lowstock.h"
#include "tests/support/enginebook.h"

namespace {

// The low-stock statements read the same on the file and on the server, where a date is a
// timestamp and the file engine's own aggregates do not exist.
class LowStockOnEngines : public OnBothEngines {
protected:
    void SetUp() override
    {
        OnBothEngines::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Attach(conn);
        conn.SetExclusive(!OnServer());
        run("UPDATE 品种管理 SET 最低库存 = 5 WHERE 品种 = '铁观音'");
        run("insert into 库存管理(编号,品种,剩余重量,总重量,毛净茶) values('T1','铁观音',3,3,'毛茶')");
        run("insert into 库存管理(编号,品种,剩余重量,总重量,毛净茶) values('T2','铁观音',1.5,3,'净茶')");
    }
    void run(const QString &sql) { ASSERT_TRUE(RunSQL(sql, conn)) << sql.toStdString() << ": " << conn.LastError().toStdString(); }
    static QStringList varieties(const QList<LowStock> &low)
    {
        QStringList out;
        for (const LowStock &l : low)
            out << l.variety + ' ' + QString::number(l.inHand) + '/' + QString::number(l.minimum);
        return out;
    }

    Connection conn;
};
RUN_ON_BOTH_ENGINES(LowStockOnEngines);

TEST_P(LowStockOnEngines, AVarietyBelowItsMinimumIsToldOnceADay)
{
    const QDate today(2026, 6, 1);
    EXPECT_EQ(varieties(LowStockNow(conn)), QStringList{"铁观音 4.5/5"});
    EXPECT_EQ(varieties(LowStockToTell(conn, today)), QStringList{"铁观音 4.5/5"});
    run(MarkLowStockToldStatement({QStringLiteral("铁观音")}, today));
    EXPECT_TRUE(LowStockToTell(conn, today).isEmpty());
    EXPECT_EQ(varieties(LowStockToTell(conn, today.addDays(1))), QStringList{"铁观音 4.5/5"});
    EXPECT_EQ(varieties(LowStockNow(conn)), QStringList{"铁观音 4.5/5"}); // told or not, it is low
    // Enough stock again: nothing to tell.
    run("UPDATE 库存管理 SET 剩余重量 = 3 WHERE 编号 = 'T2'");
    EXPECT_TRUE(LowStockToTell(conn, today.addDays(1)).isEmpty());
}

} // namespace
