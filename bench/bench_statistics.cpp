#include "bench/bench_statistics.h"

#include "bench/memory.h"
#include "bench/report.h"
#include "bench/timing.h"
#include "datalayer/connection.h"
#include "widgets/dbgrid.h"
#include "datalayer/query.h"
#include "finance/settlementstatements.h"
#include "finance/statisticsstatements.h"

#include <QDate>
#include <QElapsedTimer>
#include <algorithm>
#include <vector>
#include <sqlite3.h>

namespace {

constexpr int kRuns = 3;

void stepAll(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr);
    volatile double sink = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        sink = sink + sqlite3_column_double(stmt, 1);
    sqlite3_finalize(stmt);
}

// The same sums by the engine alone, the best of its plans: a GROUP BY through the date index,
// a GROUP BY over a full scan and a sort, or one full scan of the columns summed (what any
// one-pass plan has to read).
double floorMs(sqlite3 *db, const QString &select, const QString &columns, const QString &table, const QString &groupBy)
{
    const QString indexed = select + QStringLiteral(" FROM ") + table + QStringLiteral(" GROUP BY ") + groupBy;
    const QString sorted =
        select + QStringLiteral(" FROM ") + table + QStringLiteral(" NOT INDEXED GROUP BY ") + groupBy;
    const QString scanned = QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + table;
    double best = MedianMs([&] { stepAll(db, scanned); }, kRuns);
    for (const QString &plan : {indexed, sorted})
        best = std::min(best, MedianMs([&] { stepAll(db, plan); }, kRuns));
    return best;
}

} // namespace

void BenchStatistics(Connection &conn, Report &report)
{
    sqlite3 *db = conn.Handle();
    PeakMemory mem;
    const double salesFloor =
        floorMs(db, QStringLiteral("SELECT 日期, 毛净茶, sum(重量), sum(总金额), sum(实收款)"),
                QStringLiteral("日期, 毛净茶, 重量, 总金额, 实收款"), QStringLiteral("销售记录"), QStringLiteral("日期, 毛净茶"));
    const double expensesFloor = floorMs(db, QStringLiteral("SELECT 日期, sum(金额)"), QStringLiteral("日期, 金额"),
                                         QStringLiteral("支出管理"), QStringLiteral("日期"));
    const QString debt = QStringLiteral("CASE 项目 WHEN '欠款' THEN 金额 WHEN '还款' THEN -金额 ELSE 0 END");
    const double debtsFloor = floorMs(db, QStringLiteral("SELECT 日期, sum(") + debt + ')', QStringLiteral("日期, ") + debt,
                                      QStringLiteral("欠款管理"), QStringLiteral("日期"));
    const double floor = salesFloor + expensesFloor + debtsFloor;
    report.Line("floor: statistics sums, best plan per source", floor);

    // From an empty table (after 清空统计) every row is written; over a current one (the runs after
    // the first) nothing is. Both are reported: the second is what pressing it again costs.
    std::vector<double> written;
    mem.Start();
    for (int i = 0; i < kRuns; ++i) {
        ClearStatistics(conn);
        QElapsedTimer t;
        t.start();
        RunStatisticsPass(conn, StatisticsPass::All);
        written.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(written.begin(), written.end());
    report.Bound("全部统计 (full rebuild) after 清空统计, every row written", written[written.size() / 2], 2000, "ms",
                 mem.PeakMB());
    report.Ratio("  full rebuild / floor", written[written.size() / 2] / floor, 2);
    mem.Start();
    const double full = MedianMs([&] { RunStatisticsPass(conn, StatisticsPass::All); }, kRuns);
    report.Bound("全部统计 (full rebuild) over a current table", full, 2000, "ms", mem.PeakMB());
    report.Ratio("  full rebuild / floor", full / floor, 2);
    const double salesPass = MedianMs([&] { RunStatisticsPass(conn, StatisticsPass::Sales); }, kRuns);
    report.Ratio("销售统计 (sales pass) / its floor", salesPass / salesFloor);

    // After a write: the day it touched, recomputed from its rows alone.
    mem.Start();
    int day = 0;
    const double oneDay = MedianMs([&] {
        KeepStatisticsCurrent(conn, {QDate(2016, 1, 1).addDays(day), QDate(2016, 1, 1).addDays(day + 1800)});
        day += 97;
    }, 7);
    report.Bound("statistics of the two days a correction touched", oneDay, 20, "ms", mem.PeakMB());

    Query q(&conn, QStringLiteral("ADOQuery_tj"));
    DBGrid grid;
    grid.resize(1000, 600);
    grid.SetQuery(&q);
    mem.Start();
    const double statsList = MedianMs([&] { q.Reopen(StatisticsListStatement()); }, kRuns);
    report.Bound("open the statistics list", statsList, 300, "ms", mem.PeakMB(), 60);
    mem.Start();
    const double lotList = MedianMs([&] { q.Reopen(SettlementLotListStatement()); }, kRuns);
    report.Bound("open the settlement's lot list", lotList, 300, "ms", mem.PeakMB(), 60);
    const double lotSales = MedianMs([&] { q.Reopen(LotSalesStatement(100, QStringLiteral("T000099"))); }, kRuns);
    report.Bound("a lot's sales (a click in the lot list)", lotSales, 300, "ms");
}
