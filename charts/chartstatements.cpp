#include "charts/chartstatements.h"
#include "finance/settlementstatements.h"

#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"

namespace {

const QString kMoney = QStringLiteral("￥,0.00");
const QString kWeight = QString::fromLatin1(kWeightPattern);

QString quotedDay(const QDate &day)
{
    return QuotedStr(DateToStr(day));
}

// Stored dates may carry a time of day: a day's rows are those from its start to the next day's.
QString inRange(const QString &column, const ChartRange &range)
{
    return column + QStringLiteral(" >= ") + quotedDay(range.from) + QStringLiteral(" AND ") + column +
           QStringLiteral(" < ") + quotedDay(range.to.addDays(1));
}

// The first day after the period a stored date falls in.
QString periodEnd(Grouping grouping, const QString &column)
{
    switch (grouping) {
    case Grouping::Day:
        return QStringLiteral("date(substr(") + column + QStringLiteral(", 1, 10), '+1 day')");
    case Grouping::Week:
        return QStringLiteral("date(substr(") + column + QStringLiteral(", 1, 10), 'weekday 0', '+1 day')");
    case Grouping::Month:
        return QStringLiteral("date(substr(") + column + QStringLiteral(", 1, 7) || '-01', '+1 month')");
    }
    return {};
}

// Every period of the range, with the grouped rows' figures where it has some and 0 where it has
// none: a quiet day or week shows as a zero instead of its neighbours closing up. The grouped
// statement names its period 期间 and its figures as the columns do.
QString everyPeriod(const QString &grouped, const ChartRange &range, const QList<ChartColumn> &columns)
{
    QString sql = QStringLiteral("WITH RECURSIVE 日历(日) AS (SELECT ") + quotedDay(range.from) +
                  QStringLiteral(" UNION ALL SELECT date(日, '+1 day') FROM 日历 WHERE 日 < ") + quotedDay(range.to) +
                  QStringLiteral(") SELECT 期间");
    for (const ChartColumn &c : columns)
        sql += QStringLiteral(", coalesce(有.") + c.name + QStringLiteral(", 0) AS ") + c.name;
    return sql + QStringLiteral(" FROM (SELECT DISTINCT ") + PeriodExpression(range.grouping, QStringLiteral("日")) +
           QStringLiteral(" AS 期间 FROM 日历) LEFT JOIN (") + grouped + QStringLiteral(") 有 USING (期间) ORDER BY 1");
}

// Raw and net tea side by side, with their sum, per period: the sales pass of the statistics
// counts only these two kinds, and so do the charts.
ChartDefinition byKind(const QString &title, const QString &column, const QString &suffix, const QString &format,
                       const QString &axis, const ChartRange &range)
{
    const QString raw = QStringLiteral("毛茶") + suffix, net = QStringLiteral("净茶") + suffix;
    ChartDefinition d;
    d.title = title;
    d.label = QStringLiteral("期间");
    d.statement = QStringLiteral("SELECT ") + PeriodExpression(range.grouping, QStringLiteral("日期")) +
                  QStringLiteral(" AS 期间, total(CASE WHEN 毛净茶 = '毛茶' THEN ") + column + QStringLiteral(" END) AS ") +
                  raw + QStringLiteral(", total(CASE WHEN 毛净茶 = '净茶' THEN ") + column + QStringLiteral(" END) AS ") + net +
                  QStringLiteral(", total(") + column + QStringLiteral(") AS 合计 FROM 销售记录 WHERE ") +
                  inRange(QStringLiteral("日期"), range) +
                  QStringLiteral(" AND 毛净茶 IN ('毛茶', '净茶') GROUP BY 1");
    d.columns = {{raw, format, true, true}, {net, format, true, true}, {QStringLiteral("合计"), format, true, false}};
    d.statement = everyPeriod(d.statement, range, d.columns);
    d.valueAxis = axis;
    return d;
}

ChartDefinition margin(const ChartRange &range)
{
    // The margin of a settled lot, as the settlement counts it: takings − cost + money back
    // (LotTakingsExpression, LotCostExpression, LotMoneyBackExpression). A lot counts in the period
    // of its settlement, so that a period already read keeps its figure: its 结算日期; settled before
    // the day was kept, the time of its 结算 journal line or of the change that settled it (a lot
    // sold out moves no stock when settled); settled before both, the day of its last sale, else
    // its intake date.
    const QString l = QStringLiteral("l");
    const QString lots = QStringLiteral(
        "SELECT substr(coalesce(l.结算日期, "
        "(SELECT max(j.时间) FROM 库存变动 j WHERE j.库存ID = l.ID AND j.类型 = '结算'), "
        "(SELECT max(c.时间) FROM 修改记录 c WHERE c.表名 = '库存管理' AND c.记录ID = l.ID AND c.内容 LIKE '%结算: %'), "
        "(SELECT max(s.日期) FROM 销售记录 s WHERE ") + LotSaleMatch(QStringLiteral("s"), l) +
        QStringLiteral("), l.入库日期), 1, 10) AS 结算日, ") + LotTakingsExpression(l) + QStringLiteral(" - ") +
        LotCostExpression(l) + QStringLiteral(" + ") + LotMoneyBackExpression(l) +
        QStringLiteral(" AS 毛利 FROM 库存管理 l WHERE l.结算 <> 0");
    ChartDefinition d;
    d.title = QStringLiteral("结算毛利");
    d.label = QStringLiteral("期间");
    d.statement = QStringLiteral("SELECT ") + PeriodExpression(range.grouping, QStringLiteral("结算日")) +
                  QStringLiteral(" AS 期间, total(毛利) AS 结算毛利, count(*) AS 结算批数 FROM (") + lots +
                  QStringLiteral(") WHERE ") + inRange(QStringLiteral("结算日"), range) +
                  QStringLiteral(" GROUP BY 1");
    d.columns = {{QStringLiteral("结算毛利"), kMoney, true, true}, {QStringLiteral("结算批数"), {}, true, false}};
    d.statement = everyPeriod(d.statement, range, d.columns);
    d.valueAxis = QStringLiteral("毛利（￥）");
    return d;
}

ChartDefinition debtBalance(const ChartRange &range)
{
    // The balance after everything up to the period's end (or the range's, when sooner),
    // debts adding and repayments taking away, as the statistics count the ledger.
    const QString g = QStringLiteral("日期");
    ChartDefinition d;
    d.title = QStringLiteral("欠款余额");
    d.label = QStringLiteral("期间");
    d.statement =
        QStringLiteral("SELECT 期间, (SELECT total(CASE 项目 WHEN '欠款' THEN 金额 WHEN '还款' THEN -金额 ELSE 0 END) "
                       "FROM 欠款管理 WHERE 日期 < 止) AS 欠款余额 FROM (SELECT DISTINCT ") +
        PeriodExpression(range.grouping, g) + QStringLiteral(" AS 期间, min(") + periodEnd(range.grouping, g) +
        QStringLiteral(", ") + quotedDay(range.to.addDays(1)) + QStringLiteral(") AS 止 FROM 欠款管理 WHERE ") +
        inRange(g, range) + QStringLiteral(") ORDER BY 1");
    d.columns = {{QStringLiteral("欠款余额"), kMoney, false, true}};
    d.valueAxis = QStringLiteral("余额（￥）");
    return d;
}

} // namespace

const QStringList &ChartKindNames()
{
    static const QStringList names = {QStringLiteral("实收款"),   QStringLiteral("销售金额"), QStringLiteral("销售重量"),
                                      QStringLiteral("支出"),     QStringLiteral("欠款余额"), QStringLiteral("结算毛利"),
                                      QStringLiteral("畅销品种"), QStringLiteral("价格走势"), QStringLiteral("加工出成率"),
                                      QStringLiteral("自然损耗")};
    return names;
}

const QStringList &GroupingNames()
{
    static const QStringList names = {QStringLiteral("按日"), QStringLiteral("按周"), QStringLiteral("按月")};
    return names;
}

QString PeriodExpression(Grouping grouping, const QString &dateColumn)
{
    switch (grouping) {
    case Grouping::Day:
        return QStringLiteral("substr(") + dateColumn + QStringLiteral(", 1, 10)");
    case Grouping::Week:
        // The Monday of the week: the Sunday on or after the day, six days back.
        return QStringLiteral("date(substr(") + dateColumn + QStringLiteral(", 1, 10), 'weekday 0', '-6 days')");
    case Grouping::Month:
        return QStringLiteral("substr(") + dateColumn + QStringLiteral(", 1, 7)");
    }
    return {};
}

QString ChartRangeProblem(const ChartRange &range)
{
    if (!range.from.isValid() || !range.to.isValid())
        return QStringLiteral("请选择正确的日期!");
    if (range.to < range.from)
        return QStringLiteral("结束日期不能早于开始日期!");
    return {};
}

ChartDefinition DefineChart(ChartKind kind, const ChartRange &range)
{
    switch (kind) {
    case ChartKind::Takings:
        return byKind(QStringLiteral("实收款"), QStringLiteral("实收款"), QStringLiteral("实收款"), kMoney,
                      QStringLiteral("实收款（￥）"), range);
    case ChartKind::SalesAmount:
        return byKind(QStringLiteral("销售金额"), QStringLiteral("总金额"), QStringLiteral("销售金额"), kMoney,
                      QStringLiteral("销售金额（￥）"), range);
    case ChartKind::WeightSold:
        return byKind(QStringLiteral("销售重量"), QStringLiteral("重量"), QStringLiteral("销售重量"), kWeight,
                      QStringLiteral("重量（千克）"), range);
    case ChartKind::Expenses: {
        ChartDefinition d;
        d.title = QStringLiteral("支出");
        d.label = QStringLiteral("期间");
        d.statement = QStringLiteral("SELECT ") + PeriodExpression(range.grouping, QStringLiteral("日期")) +
                      QStringLiteral(" AS 期间, total(金额) AS 支出 FROM 支出管理 WHERE ") +
                      inRange(QStringLiteral("日期"), range) + QStringLiteral(" GROUP BY 1");
        d.columns = {{QStringLiteral("支出"), kMoney, true, true}};
        d.statement = everyPeriod(d.statement, range, d.columns);
        d.valueAxis = QStringLiteral("支出（￥）");
        return d;
    }
    case ChartKind::DebtBalance:
        return debtBalance(range);
    case ChartKind::Margin:
        return margin(range);
    case ChartKind::BestSellers: {
        ChartDefinition d;
        d.title = QStringLiteral("畅销品种");
        d.label = QStringLiteral("品种");
        d.shape = ChartShape::Ranking;
        d.statement = QStringLiteral("SELECT coalesce(品种, '') AS 品种, total(重量) AS 销售重量, total(实收款) AS 实收款 "
                                     "FROM 销售记录 WHERE ") +
                      inRange(QStringLiteral("日期"), range) +
                      QStringLiteral(" GROUP BY coalesce(品种, '') ORDER BY 销售重量 DESC, 品种");
        d.columns = {{QStringLiteral("销售重量"), kWeight, true, true}, {QStringLiteral("实收款"), kMoney, true, false}};
        d.valueAxis = QStringLiteral("重量（千克）");
        return d;
    }
    case ChartKind::PriceHistory: {
        ChartDefinition d;
        d.title = QStringLiteral("价格走势 - ") + range.variety;
        d.shape = ChartShape::Timeline;
        d.dateColumn = QStringLiteral("入库日期");
        d.statement = QStringLiteral("SELECT 入库日期, 编号, 毛净茶, 毛茶价, 净茶价, 销售单价 FROM 库存管理 WHERE 品种 = ") +
                      QuotedStr(range.variety) + QStringLiteral(" AND ") + inRange(QStringLiteral("入库日期"), range) +
                      QStringLiteral(" ORDER BY 入库日期, ID");
        d.columns = {{QStringLiteral("编号"), {}, false, false},
                     {QStringLiteral("毛净茶"), {}, false, false},
                     {QStringLiteral("毛茶价"), kMoney, false, true},
                     {QStringLiteral("净茶价"), kMoney, false, true},
                     {QStringLiteral("销售单价"), kMoney, false, true}};
        d.valueAxis = QStringLiteral("单价（￥/千克）");
        return d;
    }
    case ChartKind::Yield: {
        ChartDefinition d;
        d.title = QStringLiteral("加工出成率");
        d.shape = ChartShape::Timeline;
        d.label = QStringLiteral("供应商品种");
        d.dateColumn = QStringLiteral("日期");
        d.statement = QStringLiteral("SELECT 日期, coalesce(供应商, '') || '·' || coalesce(品种, '') AS 供应商品种, 毛茶编号, "
                                     "净茶编号, 毛茶重量, 净茶重量, round(出成率 * 100, 2) AS 出成率 FROM 毛茶加工 WHERE ") +
                      inRange(QStringLiteral("日期"), range) + QStringLiteral(" ORDER BY 日期, ID");
        d.columns = {{QStringLiteral("毛茶编号"), {}, false, false},
                     {QStringLiteral("净茶编号"), {}, false, false},
                     {QStringLiteral("毛茶重量"), kWeight, true, false},
                     {QStringLiteral("净茶重量"), kWeight, true, false},
                     {QStringLiteral("出成率"), QStringLiteral("0.00%"), false, true}};
        d.valueAxis = QStringLiteral("出成率（%）");
        return d;
    }
    case ChartKind::Shrinkage: {
        // The 盘点 journal lines, each with the line of the count that caused it (its variety and
        // the difference in yuan it was valued at), summed per variety and month; a gain lowers it.
        ChartDefinition d;
        d.title = QStringLiteral("自然损耗");
        d.shape = ChartShape::Timeline;
        d.label = QStringLiteral("品种");
        d.dateColumn = QStringLiteral("月份");
        d.statement = QStringLiteral("SELECT ") + PeriodExpression(Grouping::Month, QStringLiteral("j.时间")) +
                      QStringLiteral(" || '-01' AS 月份, coalesce(d.品种, '') AS 品种, -total(j.变动量) AS 损耗重量, "
                                     "-total(d.差异金额) AS 损耗金额, count(*) AS 批次数 FROM 库存变动 j JOIN 盘点明细 d "
                                     "ON d.ID = j.来源ID WHERE j.类型 = '盘点' AND j.来源表 = '盘点明细' AND ") +
                      inRange(QStringLiteral("j.时间"), range) + QStringLiteral(" GROUP BY 1, 2 ORDER BY 1, 2");
        d.columns = {{QStringLiteral("损耗重量"), QStringLiteral("0.000, Kg"), true, true},
                     {QStringLiteral("损耗金额"), kMoney, true, false},
                     {QStringLiteral("批次数"), {}, true, false}};
        d.valueAxis = QStringLiteral("损耗（千克）");
        return d;
    }
    }
    return {};
}
