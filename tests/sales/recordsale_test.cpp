#include "datalayer/closeddays.h"
#include "datalayer/dialogtexts.h"
#include "datalayer/numbertext.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "finance/statisticsstatements.h"
#include "postgres/pgconnection.h"
#include "postgres/pgengine.h"
#include "sales/salestatements.h"
#include "tests/postgres/counterbook.h"
#include "tests/support/stockcheck.h"

#include <functional>

namespace {

const QDate kDay(2026, 12, 2);

SaleFields sale(const QString &weight, const QString &key = QString())
{
    SaleFields s;
    s.lotNumber = QStringLiteral("L1");
    s.variety = QStringLiteral("龙井");
    s.customer = QStringLiteral("王'五");
    s.customerType = QStringLiteral("零售客户");
    s.date = kDay;
    s.unitPrice = QStringLiteral("200");
    s.weight = weight;
    s.amount = FormatFloat(QStringLiteral("0.00"), 200 * StrToFloat(weight));
    s.received = s.amount;
    s.rawNet = QStringLiteral("毛茶");
    s.remark = QStringLiteral("备注：");
    s.counterKey = key;
    return s;
}

// RecordSale's rules on both engines; on the server the sale goes in one round trip and each
// guard stops it there.
class RecordSaleRules : public CounterBook {
protected:
    qint64 lot(double weight)
    {
        conn().Execute("insert into 库存管理(编号,品种,供应商,毛净茶,总重量,剩余重量,总金额,实付款) "
                       "values('L1','龙井','茶农','毛茶'," +
                       QString::number(weight) + ',' + QString::number(weight) + ",100,100)");
        const qint64 id = conn().LastInsertId();
        conn().Execute(StockLineStatement(id, weight, stockkind::Intake, {tables::Stock, id}, "admin"));
        return id;
    }
    qint64 count(const QString &sql)
    {
        Query q(&conn(), "count");
        q.Reopen(sql);
        return q.Fields(0).AsInteger();
    }
    // The sales, stock lines and debt rows in the book: a refusal leaves them as they were.
    QList<qint64> written()
    {
        return {count("Select count(*) From 销售记录"), count("Select count(*) From 库存变动"),
                count("Select count(*) From 欠款管理")};
    }
};
RUN_ON_BOTH_ENGINES(RecordSaleRules);

struct Refusal {
    const char *name;
    std::function<void(Connection &, qint64 lot)> before; // what the book holds when the sale comes
    SaleFields sale;
    QString text;
};

} // namespace

// Each guard refuses with its own text and leaves the book as it was, a sale on credit too.
TEST_P(RecordSaleRules, EachGuardRefusesWithItsTextAndWritesNothing)
{
    SaleFields onCredit = sale("3", "K-credit");
    onCredit.paymentMethod = kCredit;
    onCredit.received = "0";
    const auto closeDay = [](const QString &day) {
        return [day](Connection &c, qint64) {
            c.Execute("insert into 日结(日期,现金,用户,时间) values('" + day + "',0,'admin','" + day + " 21:00:00')");
        };
    };
    const std::vector<Refusal> refusals{
        {"too little stock", {}, sale("2.5", "K-1"), NoStockText(2)},
        {"too little stock on credit", {}, onCredit, NoStockText(2)},
        {"the lot gone",
         [](Connection &c, qint64 l) { c.Execute("delete from 库存管理 where ID = " + QString::number(l)); },
         sale("1", "K-2"), Dialogs::kRowGone},
        {"the day closed", closeDay("2026-12-02"), sale("1", "K-3"), ClosedDayNotice(kDay)},
        {"a later day closed", closeDay("2026-12-05"), sale("1", QString()), ClosedDayNotice(QDate(2026, 12, 5))},
        {"the day closed on credit", closeDay("2026-12-02"), onCredit, ClosedDayNotice(kDay)},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.name);
        conn().Execute("delete from 日结");
        const qint64 l = lot(2);
        if (r.before)
            r.before(conn(), l);
        const QList<qint64> before = written();
        EXPECT_EQ(RecordSale(r.sale, l, conn()), Together::Refused);
        EXPECT_EQ(conn().LastError(), r.text);
        EXPECT_EQ(written(), before);
        EXPECT_FALSE(conn().InTransaction());
    }
    ExpectStockJournalBalanced(conn());
}

// A key stands for the sale first sent under it: sent again as typed otherwise ("200.00" for
// "200") it is that sale, stored once; with other contents it is refused, naming the sale
// stored, so that the clerk's changed sale is not silently taken for it.
TEST_P(RecordSaleRules, AKeyFoundStoredIsTakenOnlyForTheSameSale)
{
    const qint64 l = lot(10), other = lot(10);
    const SaleFields first = sale("2", "K-1");
    ASSERT_EQ(RecordSale(first, l, conn()), Together::Done) << conn().LastError().toStdString();

    SaleFields retyped = first;
    retyped.unitPrice = "200.00";
    retyped.weight = "2.000";
    retyped.amount = "400";
    retyped.received = "400.0";
    const SaleResult again = RecordCounterSale(retyped, l, conn());
    EXPECT_EQ(again.outcome, Together::Done) << conn().LastError().toStdString();
    EXPECT_FALSE(again.keyTaken);

    const std::vector<std::pair<const char *, std::function<void(SaleFields &)>>> changes{
        {"weight", [](SaleFields &s) { s.weight = "1.5"; }},
        {"total", [](SaleFields &s) { s.amount = s.received = "390"; }},
        {"customer", [](SaleFields &s) { s.customer = "李四"; }},
        {"method", [](SaleFields &s) { s.paymentMethod = "微信"; }},
        {"day", [](SaleFields &s) { s.date = kDay.addDays(1); }},
        {"remark", [](SaleFields &s) { s.remark = "备注：送礼"; }},
    };
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        SaleFields changed = first;
        change(changed);
        const SaleResult result = RecordCounterSale(changed, l, conn());
        EXPECT_EQ(result.outcome, Together::Refused);
        EXPECT_TRUE(result.keyTaken);
        EXPECT_EQ(conn().LastError(), KeyTakenNotice("编号 L1 龙井，2Kg，总金额 400.00"));
    }
    SCOPED_TRACE("another lot");
    EXPECT_EQ(RecordSale(first, other, conn()), Together::Refused);
    EXPECT_EQ(count("Select count(*) From 销售记录"), 1);
    EXPECT_EQ(RemainingWeight(conn(), l), 8);
    EXPECT_EQ(RemainingWeight(conn(), other), 10);
    ExpectStockJournalBalanced(conn());
}

// A counter's sale keeps its day's statistics as a full rebuild makes them; when they cannot be
// kept the sale stands all the same. The journal line names the sale, and on the server the sale
// gives back what the lot holds after it.
TEST_P(RecordSaleRules, ACounterSaleKeepsItsDayCountedAndStandsWhenTheCountFails)
{
    const qint64 l = lot(10);
    RunStatisticsPass(conn(), StatisticsPass::All);
    SaleFields owing = sale("1", "K-2");
    owing.received = "150";
    for (const SaleFields &s : {sale("2", "K-1"), owing}) {
        const SaleResult result = RecordCounterSale(s, l, conn());
        ASSERT_EQ(result.outcome, Together::Done) << conn().LastError().toStdString();
        if (OnServer() && SaleOwed(s) == 0)
            EXPECT_EQ(result.left, std::optional<double>(RemainingWeight(conn(), l)));
    }
    const auto statistics = [&] {
        Query q(&conn(), "statistics");
        q.Reopen(StatisticsListStatement());
        QStringList rows;
        for (int r = 0; r < q.RecordCount(); ++r)
            rows << q.Text(r, q.FieldIndex("日期")) + ' ' + q.Text(r, q.FieldIndex("总重量")) + ' ' +
                        q.Text(r, q.FieldIndex("实收款")) + ' ' + q.Text(r, q.FieldIndex("欠款总额"));
        return rows;
    };
    const QStringList kept = statistics();
    EXPECT_EQ(kept, QStringList{"2026-12-02 3 550 50"});
    RunStatisticsPass(conn(), StatisticsPass::All);
    EXPECT_EQ(statistics(), kept);

    conn().Execute("ALTER TABLE 销售统计 RENAME TO 销售统计旧");
    EXPECT_EQ(RecordCounterSale(sale("1", "K-3"), l, conn()).outcome, Together::Done)
        << conn().LastError().toStdString();
    EXPECT_FALSE(conn().InTransaction());
    conn().Execute("ALTER TABLE 销售统计旧 RENAME TO 销售统计");
    EXPECT_EQ(count("Select count(*) From 销售记录"), 3);
    EXPECT_EQ(RemainingWeight(conn(), l), 6);
    EXPECT_EQ(count("Select count(*) From 库存变动 j where j.类型 = '销售' and j.来源表 = '销售记录' and j.变动量 = "
                    "-(Select s.重量 From 销售记录 s where s.ID = j.来源ID)"),
              3);
    ExpectStockJournalBalanced(conn());
}

// A book whose helper no counter could make (its users may not) still sells, step by step,
// under the same rules.
TEST_P(RecordSaleRules, ABookWithoutTheServersHelperSellsStepByStep)
{
    if (!OnServer())
        GTEST_SKIP() << "the helper is the server's";
    const qint64 l = lot(2);
    ServerConnectionOf(conn())->ExecuteNative("DROP FUNCTION tessaly_stop(text, text)");
    EXPECT_EQ(RecordSale(sale("1", "K-1"), l, conn()), Together::Done) << conn().LastError().toStdString();
    EXPECT_EQ(RecordSale(sale("1", "K-1"), l, conn()), Together::Done);
    EXPECT_EQ(RecordSale(sale("1.5", "K-2"), l, conn()), Together::Refused);
    EXPECT_EQ(conn().LastError(), NoStockText(1));
    EXPECT_EQ(RemainingWeight(conn(), l), 1);
    EXPECT_EQ(count("Select count(*) From 销售记录"), 1);
}
