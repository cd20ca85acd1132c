#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// What the charts window can show, and the one statement behind each: the window's list and its
// chart are both read from that statement's rows, so the chart never says what the list does not.
enum class ChartKind {
    Takings,     // 实收款 per period, raw and net tea
    SalesAmount, // 总金额 per period, raw and net tea
    WeightSold,  // 重量 per period, raw and net tea
    Expenses,    // 支出 per period
    DebtBalance, // customers' debt balance at the end of each period the ledger moved in
    Margin,      // margin of the lots settled in each period
    BestSellers, // varieties by weight sold in the range
    PriceHistory, // one variety's lots: 毛茶价, 净茶价, 销售单价 by intake date
    Yield,       // every cleaning's yield, one line per supplier and variety
    Shrinkage,   // 自然损耗: what posted stock counts found missing, per variety and month
};

enum class Grouping { Day, Week, Month };

// The choices in the window's boxes, in their order.
const QStringList &ChartKindNames();
const QStringList &GroupingNames();

struct ChartRange {
    QDate from;
    QDate to; // inclusive
    Grouping grouping = Grouping::Day;
    QString variety; // PriceHistory only
};

// One column of the list, and whether the chart draws it.
struct ChartColumn {
    QString name;
    QString format;     // display format of its cells ("￥,0.00", "0.00, Kg"); empty: as stored
    bool summed = false; // the list's footer adds it up
    bool drawn = false;  // a series of the chart
};

enum class ChartShape {
    Periods,  // categories along the bottom (periods), one series per drawn column
    Ranking,  // categories are the rows' labels, biggest first
    Timeline, // points on a date axis; rows split into series by the label column
};

struct ChartDefinition {
    QString title;
    QString statement;
    QString label;      // the column naming each row: 期间, 品种, or the series of a timeline
    QString dateColumn; // Timeline: the date of each point
    QList<ChartColumn> columns; // after the label column
    ChartShape shape = ChartShape::Periods;
    QString valueAxis;  // the value axis title, with its unit
};

ChartDefinition DefineChart(ChartKind kind, const ChartRange &range);

// The period a stored date falls in, as the statements name it: yyyy-MM-dd for days, the
// Monday of its week for weeks, yyyy-MM for months.
QString PeriodExpression(Grouping grouping, const QString &dateColumn);

// Why a range cannot be charted ("结束日期不能早于开始日期!"), or empty.
QString ChartRangeProblem(const ChartRange &range);
