/*
 * Seeds a year of shop data ending today and returns the figures that the chart tests check
 * against. It inserts 30 lots, random daily sales, expenses and debt rows, three returns and one
 * cleaning, then settles ten lots in two ways and posts a stock count that finds two lots short.
 * The random generator has a fixed seed, so each run writes the same rows relative to today's
 * date. Lot mirrors every inserted lot and tallies its takings, returns and cleaned cost, and
 * these tallies give settledMargin at the end.
 */
#include "tests/charts/shopyear.h"

#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/runsql.h"
#include "datalayer/transaction.h"
#include "datalayer/stockjournal.h"
#include "finance/settlementstatements.h"
#include "stocktaking/stocktake.h"
#include "tests/support/stockcheck.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// The test's own copy of an inserted lot, holding the running totals needed for the expected
// margin.
struct Lot {
    qint64 id = 0;
    QString number;
    QString variety;
    QString kind;
    QDate date;
    double price = 0;
    double amount = 0;
    double takings = 0;
    double back = 0;
    double cleanedCost = 0;
    QDate lastSale;
};

QString money(double v)
{
    // Rounds to cents before formatting, so 12.3456 becomes 1234.56, then 1235, and is written as
    // 12.35.
    return FormatGeneral(std::round(v * 100) / 100);
}

} // namespace

ShopYear MakeShopYear(Connection &conn)
{
    ShopYear year;
    year.last = QDate::currentDate();
    // 364 days back gives 365 days counting both ends.
    year.first = year.last.addDays(-364);
    std::mt19937 rng(29);
    // uniform_int_distribution includes both ends, so uniform(0, 3) gives 0 to 3 sales a day.
    auto uniform = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    const QStringList varieties{"铁观音", "龙井", "普洱", "大红袍", "碧螺春"};
    const QStringList suppliers{"甲茶厂", "乙茶厂", "丙茶厂"};

    std::vector<Lot> lots;
    QStringList sql;
    // Lot i cycles through the five varieties, odd lots are 净茶, and entries fall every 12 days, so
    // lot 29 arrives on day 348. For example, lot 3 costs 95 a kg for 23 kg, which is 2185.
    for (int i = 0; i < 30; ++i) {
        Lot l;
        l.number = QStringLiteral("CY%1").arg(i, 3, 10, QLatin1Char('0'));
        l.variety = varieties[i % 5];
        l.kind = i % 2 ? QStringLiteral("净茶") : QStringLiteral("毛茶");
        l.date = year.first.addDays(i * 12);
        l.price = 80 + 5 * i;
        const double weight = 20 + i;
        l.amount = weight * l.price;
        sql << "insert into 库存管理(编号,品种,产地,供应商,毛茶价,总重量,剩余重量,总金额,包装,入库日期,经办人,实付款,毛净茶,销售单价,净茶价) "
               "values(" + QStringList{QuotedStr(l.number), QuotedStr(l.variety), "'安溪'", QuotedStr(suppliers[i % 3]),
                                       money(l.price), money(weight), money(weight), money(l.amount), "'散装'",
                                       QuotedStr(DateToStr(l.date)), "'张三'", money(l.amount), QuotedStr(l.kind),
                                       money(l.price * 1.6), money(l.price * 1.25)}.join(',') + ")";
        lots.push_back(l);
    }
    // The lots must all be in before their IDs are assumed below.
    EXPECT_TRUE(RunSQLTogether(sql, conn)) << conn.LastError().toStdString();
    sql.clear();
    for (size_t i = 0; i < lots.size(); ++i)
        lots[i].id = qint64(i) + 1; // a fresh file numbers them from one

    for (QDate d = year.first; d <= year.last; d = d.addDays(1)) {
        // Each sale picks a lot already entered by that day. Lot 0 arrives on year.first, so the
        // empty check only stops the loop if that ever changes.
        const int sales = uniform(0, 3);
        for (int s = 0; s < sales; ++s) {
            std::vector<size_t> open;
            for (size_t i = 0; i < lots.size(); ++i)
                if (lots[i].date <= d)
                    open.push_back(i);
            if (open.empty())
                break;
            Lot &l = lots[open[size_t(uniform(0, int(open.size()) - 1))]];
            const double weight = uniform(10, 200) / 100.0;
            const double unit = l.price * 1.6;
            const double amount = std::round(weight * unit * 100) / 100;
            // Up to 5 less than the amount is received, so 实收款 and 总金额 differ.
            const double received = amount - uniform(0, 5);
            // One sale in ten leaves 备用1 NULL, so it is tied to its lot only by the lot number.
            const bool olderRow = uniform(0, 9) == 0;
            // One sale in five stores a time after the date.
            const QString day = uniform(0, 4) == 0 ? DateToStr(d) + QStringLiteral(" 15:30:00") : DateToStr(d);
            sql << "insert into 销售记录(编号,品种,产地,备用1,客户,客户类型,日期,单价,重量,总金额,实收款,毛净茶) values(" +
                       QStringList{QuotedStr(l.number), QuotedStr(l.variety), "'安溪'",
                                   olderRow ? QStringLiteral("NULL") : QuotedStr(QString::number(l.id)), "'零售客户'",
                                   "'零售客户'", QuotedStr(day), money(unit), money(weight), money(amount),
                                   money(received), QuotedStr(l.kind)}.join(',') + ")";
            // Adds the received amount rounded to cents, exactly as money() writes it, so the
            // expected margin matches the stored rows.
            l.takings += std::round(received * 100) / 100;
            l.lastSale = d;
        }
        // Expenses fall on days whose day-of-year is a multiple of 3, and debt rows on multiples
        // of 5; about one debt row in three is a 还款.
        if (d.dayOfYear() % 3 == 0)
            sql << "insert into 支出管理(日期,金额,事项) values(" + QuotedStr(DateToStr(d)) + "," +
                       money(uniform(10, 500) + 0.5) + ",'房租水电')";
        if (d.dayOfYear() % 5 == 0)
            sql << "insert into 欠款管理(客户名称,联系人,项目,金额,日期) values('王五','王五'," +
                       (uniform(0, 2) == 0 ? QStringLiteral("'还款'") : QStringLiteral("'欠款'")) + "," +
                       money(uniform(50, 800)) + "," + QuotedStr(DateToStr(d)) + ")";
    }
    // Returns: by the lot's key, and one older row by the lot number only.
    for (int i : {1, 3, 12}) {
        Lot &l = lots[size_t(i)];
        // Returns of 41, 43 and 52 for lots 1, 3 and 12.
        const double back = 40 + i;
        sql << "insert into 退货管理(编号,供应商,毛净茶,退回重量,退回金额,退回日期,品种,经办人,库存ID) values(" +
                   QStringList{QuotedStr(l.number), "'甲茶厂'", QuotedStr(l.kind), "0.5", money(back),
                               QuotedStr(DateToStr(l.date.addDays(3))), QuotedStr(l.variety), "'张三'",
                               i == 3 ? QStringLiteral("NULL") : QString::number(l.id)}.join(',') + ")";
        l.back += back;
    }
    // A cleaning took 4 kg of lot 0's raw tea: its cost went on with the net lot.
    sql << "insert into 毛茶加工(日期,毛茶ID,毛茶编号,净茶ID,净茶编号,品种,供应商,毛茶重量,净茶重量,出成率,毛茶价,净茶价,经办人) "
           "values(" + QuotedStr(DateToStr(lots[0].date.addDays(1))) + ",1,'CY000',NULL,'CY000J','铁观音','甲茶厂',4,3.2,0.8," +
               money(lots[0].price) + "," + money(lots[0].price / 0.8) + ",'张三')";
    // The 4 kg taken at lot 0's price leaves that lot's cost and counts against the net lot
    // instead.
    lots[0].cleanedCost = 4 * lots[0].price;
    // Five lots marked settled before the journal knew of settlements.
    for (int i = 0; i < 5; ++i)
        sql << "UPDATE 库存管理 SET 结算 = true, 利润总额 = 1 WHERE ID = " + QString::number(lots[size_t(i)].id);
    EXPECT_TRUE(RunSQLTogether(sql, conn)) << conn.LastError().toStdString();
    // Journals the stored lots only after every row above has been written.
    JournalStoredLots(conn);
    // Five settled as the settlement does it now: a 结算 line in the journal, today.
    for (int i = 5; i < 10; ++i)
        EXPECT_EQ(RunTogether(conn, [&] { SettleLot(conn, lots[size_t(i)].id, 1); }), Together::Done);

    // Today's stock count found two lots 0.2 kg short: the shrinkage chart has lines to draw.
    qint64 count = -1;
    // A count limited to the two picked lot numbers, opened in its own transaction.
    EXPECT_EQ(RunTogether(conn, [&] { count = OpenCount(conn, {CountScopeKind::Picked, {}, {lots[20].number, lots[21].number}}); }),
              Together::Done)
        << conn.LastError().toStdString();
    for (int i : {20, 21}) {
        CountLineInput line;
        line.countId = count;
        line.lotNumber = lots[size_t(i)].number;
        // Each counted weight is the remaining weight less 0.2 kg, rounded to the gram.
        line.parts = {RoundToGram(RemainingWeight(conn, lots[size_t(i)].id) - 0.2)};
        line.typed = true;
        EXPECT_EQ(RunTogether(conn, [&] { SaveCountLine(conn, line); }), Together::Done) << conn.LastError().toStdString();
    }
    EXPECT_EQ(RunTogether(conn, [&] { PostCount(conn, count, Uncounted::Leave); }), Together::Done)
        << conn.LastError().toStdString();

    // Lots 5 to 9 count as settled today. Lots 0 to 4 count as settled on their last sale day, or
    // on their entry day if they never sold. Each lot's margin is its takings minus its cost net
    // of the cleaning, plus its returns; for lot 0 the cost is 1600 minus 320, which is 1280.
    for (int i = 0; i < 10; ++i) {
        const Lot &l = lots[size_t(i)];
        const QDate settled = i >= 5 ? year.last : l.lastSale.isValid() ? l.lastSale : l.date;
        if (settled >= year.first && settled <= year.last)
            year.settledMargin += l.takings - (l.amount - l.cleanedCost) + l.back;
    }
    // Lot 0's variety is the one whose price history the tests read.
    year.settledThrough = lots[0].variety;
    return year;
}
