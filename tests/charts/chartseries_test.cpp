/*
 * Checks that the chart statements from DefineChart produce rows, series and grid footers that
 * agree with direct SQL totals over the shop year that MakeShopYear seeds for each test. The
 * fixture gives whole() for a range covering that year, plainSum for a raw total over the same
 * days, and seriesSum for what a named series draws. Most tests run a statement through a Query
 * and ChartDataOf without any window. Others call show(), which drives ChartsWindow through its
 * date pickers, combos and query button, and then read the grid footer, the chart's axes and
 * series, or the dialog texts.
 */
#include "charts/chartdrawing.h"
#include "charts/chartstatements.h"
#include "charts/chartswindow.h"
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/transaction.h"
#include "datalayer/datamodule.h"
#include "finance/settlementstatements.h"
#include "tests/charts/shopyear.h"
#include "tests/support/screentest.h"

#include <QBarSeries>
#include <QChart>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QCoreApplication>
#include <QDateEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <map>

namespace {

class ChartSeriesTest : public ScreenTest {
protected:
    // Each test gets a freshly seeded year on the connection from ScreenTest, so rows inserted or
    // deleted by one test do not reach another.
    ChartSeriesTest() { year = MakeShopYear(conn()); }

    // Covers year.first through year.last inclusive with the chosen grouping, and passes
    // year.settledThrough as the range's last member.
    ChartRange whole(Grouping g = Grouping::Day) const { return {year.first, year.last, g, year.settledThrough}; }

    // A plain sum over the same days, straight from the table.
    double plainSum(const QString &expression, const QString &table, const QString &condition = QString()) const
    {
        // The upper bound is the day after year.last with a strict less-than, so sales stored with
        // a time, such as the " 15:30:00" rows MakeShopYear writes, still count on the last day.
        // SQL total() gives 0.0 rather than NULL when nothing matches, so an empty range reads as
        // 0.
        const QString sql = "SELECT total(" + expression + ") FROM " + table + " WHERE 日期 >= " +
                            QuotedStr(DateToStr(year.first)) + " AND 日期 < " + QuotedStr(DateToStr(year.last.addDays(1))) +
                            (condition.isEmpty() ? QString() : " AND " + condition);
        return Scalar(sql).toDouble();
    }

    // Adds the y of every point in every series carrying that name; a name that no series has
    // gives 0.
    static double seriesSum(const ChartData &data, const QString &name)
    {
        double total = 0;
        for (const DrawnSeries &s : data.series)
            if (s.name == name)
                for (const QPointF &p : s.points)
                    total += p.y();
        return total;
    }

    // Opens the window on the whole year with a chart kind and grouping, and runs it.
    ChartsWindow *show(ChartKind kind, Grouping g = Grouping::Day)
    {
        // Sets both the fixture's pointer and the global one; the fixture's destructor deletes
        // only its own pointer.
        window = g_chartsWindow = new ChartsWindow();
        window->resize(1000, 700);
        window->show();
        // Lets the shown window finish laying out before its pickers and combos are set.
        QCoreApplication::processEvents();
        window->fromPicker->setDate(year.first);
        window->toPicker->setDate(year.last);
        // The combo indexes are the enum values cast to int, so this relies on the combo items
        // being in enum order.
        window->groupingCombo->setCurrentIndex(int(g));
        window->chartKindCombo->setCurrentIndex(int(kind));
        window->queryButton->click();
        return window;
    }

    // Reads the footer cell of the named grid column, so show() must have run first or window is
    // null.
    QString footer(const QString &column) const
    {
        return window->rowsGrid->FooterCellText(window->rowsGrid->ColumnIndex(column));
    }

    // Deleting a null pointer does nothing, so tests that never call show(), or that delete and
    // null the window themselves, end cleanly.
    ~ChartSeriesTest() override { delete window; }

    ShopYear year;
    ChartsWindow *window = nullptr;
};

// One chart kind to check. drawn holds up to two series names, and a nullptr ends the list early.
// conditions[i] is the extra WHERE clause for drawn[i]; a nullptr becomes an empty QString, so
// plainSum adds nothing. format is the FormatFloat pattern the footer uses.
struct KindCase {
    ChartKind kind;
    const char *table;
    const char *expression;
    const char *drawn[2];
    const char *conditions[2];
    const char *format;
};

class ChartSumsTest : public ChartSeriesTest, public ::testing::WithParamInterface<KindCase> {};

// Each chart of the periods, in each grouping, draws what the table holds over the range, and its
// list's footer says the same.
TEST_P(ChartSumsTest, SeriesAddUpToThePlainSumAndTheFooter)
{
    const KindCase c = GetParam();
    // The series sums must not depend on grouping, so the same totals are checked by day, week and
    // month.
    for (Grouping g : {Grouping::Day, Grouping::Week, Grouping::Month}) {
        Query rows(&conn(), "rows");
        const ChartDefinition d = DefineChart(c.kind, whole(g));
        rows.Reopen(d.statement);
        const ChartData data = ChartDataOf(rows, d);
        // Stops at the first null name, so Expenses and BestSellers check one series and the rest
        // check two.
        for (int i = 0; i < 2 && c.drawn[i]; ++i) {
            const double expected = plainSum(c.expression, c.table, c.conditions[i]);
            // Guards against a vacuous pass where an empty series and an empty table both give 0.
            EXPECT_GT(expected, 0);
            EXPECT_NEAR(seriesSum(data, c.drawn[i]), expected, 1e-6) << c.drawn[i] << " grouping " << int(g);
        }
    }
    // The footer is checked in one grouping only, since the total over the whole range is the same
    // in each.
    show(c.kind, Grouping::Week);
    for (int i = 0; i < 2 && c.drawn[i]; ++i)
        EXPECT_EQ(footer(c.drawn[i]).toStdString(),
                  FormatFloat(c.format, plainSum(c.expression, c.table, c.conditions[i])).toStdString());
}

// Each case is named from its kind's integer value, so every instantiation gets a distinct name.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ChartSumsTest,
    ::testing::Values(KindCase{ChartKind::Takings, "销售记录", "实收款", {"毛茶实收款", "净茶实收款"},
                               {"毛净茶 = '毛茶'", "毛净茶 = '净茶'"}, "￥,0.00"},
                      KindCase{ChartKind::SalesAmount, "销售记录", "总金额", {"毛茶销售金额", "净茶销售金额"},
                               {"毛净茶 = '毛茶'", "毛净茶 = '净茶'"}, "￥,0.00"},
                      KindCase{ChartKind::WeightSold, "销售记录", "重量", {"毛茶销售重量", "净茶销售重量"},
                               {"毛净茶 = '毛茶'", "毛净茶 = '净茶'"}, kWeightPattern},
                      KindCase{ChartKind::Expenses, "支出管理", "金额", {"支出", nullptr}, {nullptr, nullptr}, "￥,0.00"},
                      KindCase{ChartKind::BestSellers, "销售记录", "重量", {"销售重量", nullptr}, {nullptr, nullptr},
                               kWeightPattern}),
    [](const ::testing::TestParamInfo<KindCase> &info) { return "Kind" + std::to_string(int(info.param.kind)); });

TEST_F(ChartSeriesTest, PeriodsAreDaysMondaysAndMonths)
{
    for (Grouping g : {Grouping::Day, Grouping::Week, Grouping::Month}) {
        Query rows(&conn(), "rows");
        const ChartDefinition d = DefineChart(ChartKind::Takings, whole(g));
        rows.Reopen(d.statement);
        ASSERT_GT(rows.RecordCount(), 0);
        for (int r = 0; r < rows.RecordCount(); ++r) {
            const QString period = rows.Text(r, 0);
            // Month periods are yyyy-MM text, so appending "-01" must make a valid date; day and
            // week periods must parse as dates, and weeks must fall on a Monday.
            if (g == Grouping::Month) {
                EXPECT_TRUE(StrToDate(period + "-01").isValid()) << period.toStdString();
            } else {
                const QDate day = StrToDate(period);
                ASSERT_TRUE(day.isValid()) << period.toStdString();
                if (g == Grouping::Week)
                    EXPECT_EQ(day.dayOfWeek(), 1) << period.toStdString();
            }
        }
    }
    // A week's sum is its seven days' sum.
    Query weeks(&conn(), "weeks");
    weeks.Reopen(DefineChart(ChartKind::Takings, whole(Grouping::Week)).statement);
    // Takes a week from the middle of the list because the first week's Monday can fall before
    // year.first, which would make its seven days reach outside the range.
    const QDate monday = StrToDate(weeks.Text(weeks.RecordCount() / 2, 0));
    // Both tea kinds are included because the 合计 column adds up both series.
    const QString sql = "SELECT total(实收款) FROM 销售记录 WHERE 毛净茶 IN ('毛茶','净茶') AND 日期 >= " +
                        QuotedStr(DateToStr(monday)) + " AND 日期 < " + QuotedStr(DateToStr(monday.addDays(7)));
    EXPECT_NEAR(weeks.Number(weeks.RecordCount() / 2, weeks.FieldIndex("合计")), Scalar(sql).toDouble(), 1e-6);
}

TEST_F(ChartSeriesTest, DebtBalanceIsEverythingOwedUpToEachPeriodsEnd)
{
    for (Grouping g : {Grouping::Day, Grouping::Week, Grouping::Month}) {
        ChartRange r = whole(g);
        // Shifting the range inward shows that the balance is cumulative: debt entered before
        // r.from still counts, and entries after r.to do not.
        r.from = year.first.addDays(40); // what was owed before the range counts too
        r.to = year.last.addDays(-20);   // and nothing after it
        Query rows(&conn(), "rows");
        rows.Reopen(DefineChart(ChartKind::DebtBalance, r).statement);
        ASSERT_GT(rows.RecordCount(), 1);
        for (int i = 0; i < rows.RecordCount(); ++i) {
            const QString period = rows.Text(i, 0);
            // Each period's exclusive end. A month starts on its first day and ends one month
            // later, a week starting on Monday M ends at M+7, and a day ends on the next day.
            QDate end = g == Grouping::Month ? StrToDate(period + "-01").addMonths(1)
                                             : StrToDate(period).addDays(g == Grouping::Week ? 7 : 1);
            // The last period is cut at the day after r.to. For example, a month that runs past
            // r.to only counts entries up to r.to.
            end = qMin(end, r.to.addDays(1));
            const double owed = Scalar("SELECT total(金额) FROM 欠款管理 WHERE 项目 = '欠款' AND 日期 < " +
                                       QuotedStr(DateToStr(end))).toDouble();
            const double repaid = Scalar("SELECT total(金额) FROM 欠款管理 WHERE 项目 = '还款' AND 日期 < " +
                                         QuotedStr(DateToStr(end))).toDouble();
            // Column 1 must equal everything owed minus everything repaid before the period's end.
            EXPECT_NEAR(rows.Number(i, 1), owed - repaid, 1e-6) << period.toStdString();
        }
    }
}

TEST_F(ChartSeriesTest, MarginOfSettledLotsIsTakingsLessCostPlusMoneyBack)
{
    for (Grouping g : {Grouping::Day, Grouping::Month}) {
        Query rows(&conn(), "rows");
        const ChartDefinition d = DefineChart(ChartKind::Margin, whole(g));
        rows.Reopen(d.statement);
        // The series summed over the whole year must match the margin MakeShopYear works out for
        // its ten settled lots.
        EXPECT_NEAR(seriesSum(ChartDataOf(rows, d), "结算毛利"), year.settledMargin, 1e-6);
    }
    // The settlement's own figures of the same lots add up to the same margin.
    Query settled(&conn(), "settled");
    // Lots with a nonzero 结算: the five MakeShopYear marks with UPDATE and the five it settles
    // through SettleLot.
    settled.Reopen("SELECT ID, 编号 FROM 库存管理 WHERE 结算 <> 0");
    double settlement = 0;
    for (int i = 0; i < settled.RecordCount(); ++i)
        settlement += LotProfit(conn(), qint64(settled.Number(i, 0))).Profit();
    EXPECT_NEAR(settlement, year.settledMargin, 0.01);
    show(ChartKind::Margin);
    // The ten settled lots described above.
    EXPECT_EQ(footer("结算批数"), "10");
    EXPECT_EQ(footer("结算毛利"), FormatFloat("￥,0.00", year.settledMargin));
    // The five settled through the journal fall on today.
    EXPECT_EQ(window->Rows()->Text(window->Rows()->RecordCount() - 1, 0), DateToStr(year.last));
}

TEST_F(ChartSeriesTest, ALotSettledAfterItSoldOutCountsInTheMonthOfItsSettlement)
{
    // Each month's margin, as the chart lists it.
    auto byMonth = [this] {
        Query rows(&conn(), "rows");
        rows.Reopen(DefineChart(ChartKind::Margin, whole(Grouping::Month)).statement);
        std::map<QString, double> out;
        for (int i = 0; i < rows.RecordCount(); ++i)
            out[rows.Text(i, 0)] = rows.Number(i, 1);
        return out;
    };
    struct Case {
        const char *number;
        QDate settled;
        bool dayKept; // false: settled by an older program, which kept no 结算日期
    } cases[] = {{"SO1", year.first.addMonths(4), true}, {"SO2", year.last, false}};
    for (const Case &c : cases) {
        // A lot of 1 kg that is already sold out (剩余重量 0), costing 100. It is dated at year.first
        // so that it stays inside the range.
        Run("insert into 库存管理(编号,品种,总重量,剩余重量,总金额,实付款,入库日期,毛净茶) values(" + QuotedStr(c.number) +
            ",'铁观音',1,0,100,100," + QuotedStr(DateToStr(year.first)) + ",'毛茶')");
        const qint64 lot = NewestLot();
        // 备用1 carries the new lot's ID as text, which ties the 150 taken to this lot.
        Run("insert into 销售记录(编号,品种,日期,重量,实收款,毛净茶,备用1) values(" + QuotedStr(c.number) + ",'铁观音'," +
            QuotedStr(DateToStr(year.first.addDays(2))) + ",1,150,'毛茶','" + QString::number(lot) + "')");
        const std::map<QString, double> before = byMonth();
        // RunTogether must report Together::Done; otherwise the settlement did not take effect and
        // the month comparison would be meaningless.
        ASSERT_EQ(RunTogether(conn(), [&] { SettleLot(conn(), lot, 50, c.settled); }), Together::Done);
        if (!c.dayKept)
            Run("UPDATE 库存管理 SET 结算日期 = NULL WHERE ID = " + QString::number(lot));
        std::map<QString, double> after = byMonth();
        const QString month = c.settled.toString("yyyy-MM");
        // The settlement month may have had no row before, in which case its earlier margin counts
        // as 0.
        const double was = before.count(month) ? before.at(month) : 0;
        EXPECT_NEAR(after[month] - was, 50, 1e-6) << c.number;
        // Restores the settlement month to its earlier value, and drops it if the settlement
        // created it, so the maps must then match exactly.
        after[month] = was;
        if (!before.count(month))
            after.erase(month);
        EXPECT_EQ(after, before) << c.number << ": no other month moves";
    }
}

TEST_F(ChartSeriesTest, AQuietDayOrWeekShowsAsAZero)
{
    // Nothing sold in the week of Monday M, nor spent: its days and its week stand at 0.
    QDate monday = year.first.addDays(70);
    // dayOfWeek runs from 1 for Monday to 7, so a Thursday (4) moves back three days to its
    // Monday.
    monday = monday.addDays(1 - monday.dayOfWeek());
    const QString inWeek = " WHERE 日期 >= " + QuotedStr(DateToStr(monday)) + " AND 日期 < " + QuotedStr(DateToStr(monday.addDays(7)));
    Run("DELETE FROM 销售记录" + inWeek);
    Run("DELETE FROM 支出管理" + inWeek);
    for (ChartKind kind : {ChartKind::Takings, ChartKind::Expenses, ChartKind::Margin}) {
        for (Grouping g : {Grouping::Day, Grouping::Week}) {
            const ChartRange r = whole(g);
            Query rows(&conn(), "rows");
            rows.Reopen(DefineChart(kind, r).statement);
            // Every period of the range in turn, none left out.
            QStringList periods;
            // Builds the periods the statement must list. Each day maps to itself, or to its
            // week's Monday, with repeats dropped. If year.first is a Wednesday, the first weekly
            // period is the Monday two days earlier.
            for (QDate d = r.from; d <= r.to; d = d.addDays(1)) {
                const QDate start = g == Grouping::Day ? d : d.addDays(1 - d.dayOfWeek());
                if (periods.isEmpty() || periods.last() != DateToStr(start))
                    periods << DateToStr(start);
            }
            // The row count must equal the expected periods, so no empty day or week may be
            // skipped.
            ASSERT_EQ(rows.RecordCount(), periods.size()) << int(kind) << " grouping " << int(g);
            for (int i = 0; i < rows.RecordCount(); ++i) {
                ASSERT_EQ(rows.Text(i, 0), periods[i]);
                if (rows.Text(i, 0) == DateToStr(monday))
                    EXPECT_EQ(rows.Number(i, 1), 0) << int(kind) << " grouping " << int(g);
            }
        }
    }
}

TEST_F(ChartSeriesTest, TimelinesOfASingleDaySpanADayEitherSide)
{
    // The year holds one cleaning: the yield chart has one point.
    const QDate day = StrToDate(Scalar("SELECT substr(日期, 1, 10) FROM 毛茶加工"));
    show(ChartKind::Yield);
    auto *dates = qobject_cast<QDateTimeAxis *>(window->Chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(dates);
    // A chart whose points all fall on one day is widened by a day on each side, so the axis never
    // has zero width.
    EXPECT_EQ(dates->min().date(), day.addDays(-1));
    EXPECT_EQ(dates->max().date(), day.addDays(1));
    // Points on several days span from the first to the last.
    ChartData data;
    // A hand-built series whose x values are milliseconds since the epoch, as the drawn charts
    // use.
    data.series = {{"a", {QPointF(QDate(2026, 3, 1).startOfDay().toMSecsSinceEpoch(), 1),
                          QPointF(QDate(2026, 3, 9).startOfDay().toMSecsSinceEpoch(), 2)}}};
    EXPECT_EQ(TimelineSpanOf(data).from.date(), QDate(2026, 3, 1));
    EXPECT_EQ(TimelineSpanOf(data).to.date(), QDate(2026, 3, 9));
    // With no points the span is left invalid.
    EXPECT_FALSE(TimelineSpanOf({}).from.isValid());
}

TEST_F(ChartSeriesTest, BarsCarryTheirFigures)
{
    struct Case {
        Grouping grouping;
        bool labelled; // a year of days is too many bars for a label each
    } cases[] = {{Grouping::Month, true}, {Grouping::Day, false}};
    for (const Case &c : cases) {
        show(ChartKind::Takings, c.grouping);
        auto *bars = qobject_cast<QBarSeries *>(window->Chart()->series().value(0));
        ASSERT_TRUE(bars);
        EXPECT_EQ(bars->isLabelsVisible(), c.labelled) << int(c.grouping);
        // Deleted and nulled before the next show(), so the first window does not leak and the
        // destructor does not delete it twice.
        delete window;
        window = nullptr;
    }
}

TEST_F(ChartSeriesTest, BestSellersShowTheFirstTenAndTheRestAsOne)
{
    // Twelve new varieties of 0.01 kg each on the last day, each sorting below every seeded
    // variety.
    Run("insert into 销售记录(编号,品种,日期,重量,实收款,毛净茶) values " + [this] {
        QStringList values;
        for (int i = 0; i < 12; ++i)
            values << "('X', '小品种" + QString::number(i) + "', " + QuotedStr(DateToStr(year.last)) + ", 0.01, 1, '毛茶')";
        return values.join(',');
    }());
    Query rows(&conn(), "rows");
    const ChartDefinition d = DefineChart(ChartKind::BestSellers, whole());
    rows.Reopen(d.statement);
    // 17 rows: the five seeded varieties plus the twelve new ones.
    ASSERT_EQ(rows.RecordCount(), 17);
    const ChartData data = ChartDataOf(rows, d);
    // The ranked bars plus one more bar, 其他, that gathers the rest.
    ASSERT_EQ(data.categories.size(), kRankingBars + 1);
    EXPECT_EQ(data.categories.last(), "其他");
    // 17 rows minus the ten shown leaves seven rows of 0.01 kg, so the last bar is 0.07.
    EXPECT_NEAR(data.series[0].points.last().y(), 0.07, 1e-9); // seven of the small ones
    // Gathering the rest into one bar must keep the total equal to every sale's weight.
    EXPECT_NEAR(seriesSum(data, "销售重量"), plainSum("重量", "销售记录"), 1e-6);
    // The ranked bars, apart from 其他, must not increase from left to right.
    for (int i = 1; i < kRankingBars; ++i)
        EXPECT_GE(data.series[0].points[i - 1].y(), data.series[0].points[i].y());
}

TEST_F(ChartSeriesTest, PriceHistoryListsTheVarietysLotsAsStored)
{
    Query rows(&conn(), "rows");
    const ChartDefinition d = DefineChart(ChartKind::PriceHistory, whole());
    rows.Reopen(d.statement);
    // Counts the lots of year.settledThrough, which is lot 0's variety. That is every fifth seeded
    // lot.
    const QString lots = "SELECT count(*) FROM 库存管理 WHERE 品种 = " + QuotedStr(year.settledThrough);
    EXPECT_EQ(QString::number(rows.RecordCount()), Scalar(lots));
    const ChartData data = ChartDataOf(rows, d);
    ASSERT_EQ(data.series.size(), 3);
    EXPECT_EQ(data.series[0].name, "毛茶价");
    EXPECT_EQ(data.series[1].name, "净茶价");
    EXPECT_EQ(data.series[2].name, "销售单价");
    // Lot CY000 is stored with 毛茶价 80, and MakeShopYear sets 净茶价 to 1.25 times that and 销售单价 to
    // 1.6 times that.
    EXPECT_DOUBLE_EQ(data.series[0].points[0].y(), 80); // lot CY000
    EXPECT_DOUBLE_EQ(data.series[1].points[0].y(), 100);
    EXPECT_DOUBLE_EQ(data.series[2].points[0].y(), 128);
    // x holds milliseconds since the epoch; the first point must fall on the lot's entry date,
    // year.first.
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(qint64(data.series[0].points[0].x())).date(), year.first);
    // A variety typed with a quote is only a variety that has no lots.
    ChartRange odd = whole();
    // A quote and a %1 in the variety must not break the statement or match any lot.
    odd.variety = "O'Brien%1";
    rows.Reopen(DefineChart(ChartKind::PriceHistory, odd).statement);
    EXPECT_EQ(rows.RecordCount(), 0);
}

TEST_F(ChartSeriesTest, RangeBackwardsIsRefusedWithANotice)
{
    show(ChartKind::Takings);
    const int before = window->Rows()->RecordCount();
    // Sets the end date one day before the start date.
    window->toPicker->setDate(year.first.addDays(-1));
    // Clears earlier dialog texts so that only this click's notice is compared.
    dialogs.Clear();
    window->queryButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList{"结束日期不能早于开始日期!"});
    // The refused query must leave the rows from the earlier query in place.
    EXPECT_EQ(window->Rows()->RecordCount(), before);
}

} // namespace
