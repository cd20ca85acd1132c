/*
 * BenchServerStatistics imports the shop into the empty database conninfo names and times the
 * server's own grouped sums of the three sources as a floor. It then runs the statistics passes
 * through the data layer on that same database. The PgConnection is scoped, so it is closed before
 * the data-layer Connection opens. A DbError from any step ends the run with a printed message;
 * rows already in the report stay.
 */
#include "bench/bench_serverstatistics.h"

#include "bench/report.h"
#include "bench/timing.h"
#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "finance/statisticsstatements.h"
#include "postgres/bookmove.h"
#include "postgres/pgconnection.h"
#include "postgres/pgengine.h"

#include <QDate>
#include <cstdio>

namespace {
// With three runs, MedianMs reports the second fastest.
constexpr int kRuns = 3;

// The sums every rebuild has to read: each source grouped by day (sales by day and kind) by
// the server alone, results read whole.
double floorMs(PgConnection &pg)
{
    // The ::date cast groups each source by calendar day; the debt sum counts 欠款 as positive, 还款
    // as negative and any other item as zero.
    const QStringList sums{
        QStringLiteral("SELECT 日期::date, 毛净茶, sum(重量), sum(总金额), sum(实收款) FROM 销售记录 GROUP BY 1, 2"),
        QStringLiteral("SELECT 日期::date, sum(金额) FROM 支出管理 GROUP BY 1"),
        QStringLiteral("SELECT 日期::date, sum(CASE 项目 WHEN '欠款' THEN 金额 WHEN '还款' THEN -金额 ELSE 0 END) FROM 欠款管理 "
                       "GROUP BY 1"),
    };
    return MedianMs([&] {
        for (const QString &sql : sums)
            pg.SelectNative(sql);
    }, kRuns);
}
} // namespace

void BenchServerStatistics(const QString &shopPath, const QString &conninfo, Report &report)
{
    try {
        double floor = 0;
        {
            PgConnection pg(conninfo);
            pg.Open();
            if (const QString problem = ImportFileToServer(shopPath, pg); !problem.isEmpty()) {
                std::printf("server statistics: the shop could not be moved to the server: %s\n", qPrintable(problem));
                return;
            }
            // Done after the import so the planner has statistics and the tables are vacuumed
            // before the floor is timed.
            pg.ExecuteNative(QStringLiteral("VACUUM ANALYZE"));
            // As the passes run: compiling the sums costs more than it saves.
            pg.ExecuteNative(QStringLiteral("SET jit = off"));
            floor = floorMs(pg);
            report.Line("server floor: the statistics sums, grouped by the server", floor);
        }
        // Must be installed before the Connection is given a server.
        InstallServerEngine();
        Connection conn(QStringLiteral("bench"));
        conn.SetServer(conninfo);
        conn.Open();
        const double full = MedianMs([&] { RunStatisticsPass(conn, StatisticsPass::All); }, kRuns);
        report.Line("server 全部统计 (full rebuild, under the table lock)", full);
        report.Ratio("  server full rebuild / server floor", full / floor);
        const double sales = MedianMs([&] { RunStatisticsPass(conn, StatisticsPass::Sales); }, kRuns);
        report.Line("server 销售统计 (sales pass)", sales);
        // Each run refreshes two days 1800 apart, then moves on by 97 days: days 0 and 1800, then
        // 97 and 1897, and so on. With seven runs, the fourth fastest is reported.
        int day = 0;
        const double oneDay = MedianMs([&] {
            KeepStatisticsCurrent(conn, {QDate(2016, 1, 1).addDays(day), QDate(2016, 1, 1).addDays(day + 1800)});
            day += 97;
        }, 7);
        report.Bound("server statistics of the two days a correction touched", oneDay, 20, "ms");
    } catch (const DbError &e) {
        std::printf("server statistics: %s\n", qPrintable(e.text()));
    }
}
