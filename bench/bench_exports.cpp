/*
 * Times each export writer on the sales-records grid and sets csv beside the sqlcipher
 * command-line tool's own CSV of the same columns. The tool reads the database file, so conn is
 * closed before anything else. The grid is filled once from the first sales-records statement, and
 * every writer then works from that same content, three timed runs each, writing into files in
 * folder.
 */
#include "bench/bench_exports.h"

#include "bench/memory.h"
#include "bench/report.h"
#include "bench/timing.h"
#include "datalayer/connection.h"
#include "widgets/formparts.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "reporting/exportwriters.h"
#include "sales/salerecordstatements.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace {

// The engine's own CSV of the columns the export writes, by the command-line tool. The tool's
// start, key derivation and schema read are measured alone (the same script writing no row) and
// taken off: the export runs on a connection already open. Both are timed warm.
double engineCsvMs(const QString &database, const QString &target)
{
    const QString cli = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    // Without the tool on the PATH the floor is -1, which later leaves out the csv ratio.
    if (cli.isEmpty())
        return -1;
    // The script keys the database, sets the page size the file was written with, and sends the
    // query's rows as CSV to target; limit " limit 0" keeps the same start and schema read but
    // writes no row.
    auto script = [&](const char *limit) {
        return QStringLiteral("PRAGMA key='") + kDatabasePassword +
               QStringLiteral("';\nPRAGMA cipher_page_size=4096;\n.mode csv\n.output ") + target +
               QStringLiteral("\nselect 编号,毛净茶,品种,产地,客户,客户类型,单价,重量,总金额,实收款,日期,备注 "
                              "from 销售记录") + QLatin1String(limit) + QStringLiteral(";\n");
    };
    auto runTool = [&](const QString &text) {
        QProcess p;
        p.start(cli, {database});
        p.write(text.toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(-1);
    };
    // One untimed run comes first, so both timed sets below run warm.
    runTool(script("")); // warm
    const double start = MedianMs([&] { runTool(script(" limit 0")); }, 5);
    // The median of full runs less the median of empty runs: 900 ms whole and 150 ms with no row
    // give a floor of 750 ms.
    return MedianMs([&] { runTool(script("")); }, 3) - start;
}

} // namespace

std::vector<GridColumn> SalesRecordsColumns()
{
    const QString kg = QString::fromLatin1(kWeightPattern), money = QStringLiteral("￥,0.00");
    return {MakeColumn(QStringLiteral("序号"), {}, 40), MakeColumn(QStringLiteral("编号")),
            MakeColumn(QStringLiteral("毛净茶")), MakeColumn(QStringLiteral("品种")),
            MakeColumn(QStringLiteral("产地")), MakeColumn(QStringLiteral("客户")),
            MakeColumn(QStringLiteral("客户类型")), WithTotalText(MakeColumn(QStringLiteral("单价"), money)),
            WithSum(MakeColumn(QStringLiteral("重量"), kg), kg), WithSum(MakeColumn(QStringLiteral("总金额"), money), money),
            WithSum(MakeColumn(QStringLiteral("实收款"), money), money), MakeColumn(QStringLiteral("日期")),
            MakeColumn(QStringLiteral("备注"))};
}

void BenchExports(Connection &conn, const QString &database, const QString &folder, Report &report, bool csvOnly)
{
    conn.Close(); // the tool cannot read the file while the program holds it
    const double engineCsv = engineCsvMs(database, QDir(folder).filePath(QStringLiteral("engine.csv")));
    report.Line("floor: the engine's CSV (.mode csv) of the same columns, the tool's start taken off", engineCsv);

    Query q(&conn, "ADOQuery_xs");
    DBGrid grid;
    grid.SetColumns(SalesRecordsColumns());
    grid.SetFooterVisible(true);
    grid.resize(1200, 700);
    grid.SetColumnVisible(0, false); // 序号 is never exported
    grid.SetQuery(&q);
    q.Reopen(SaleRecordFirstStatement());
    // The content is taken once, so the writers' times leave out reading the query.
    const auto content = grid.Content();
    PeakMemory mem;
    const struct {
        const char *name;
        bool (*write)(const GridContent &, QIODevice &);
    } writers[] = {{"txt", WriteTxt}, {"csv", WriteCsv}, {"htm", WriteHtm}, {"rtf", WriteRtf}, {"xls", WriteXls}};
    for (const auto &w : writers) {
        if (csvOnly && QLatin1String(w.name) != QLatin1String("csv"))
            continue;
        qint64 bytes = 0;
        mem.Start();
        // Each run truncates and rewrites the same file, and bytes keeps the size from the last
        // run for the label.
        const double ms = MedianMs([&] {
            QFile file(QDir(folder).filePath(QStringLiteral("export.") + w.name));
            file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            w.write(*content, file);
            bytes = file.size();
        }, 3);
        report.Bound(QStringLiteral("export %1 (%2 MB)").arg(w.name).arg(bytes / 1048576.0, 0, 'f', 0), ms, -1, "ms",
                     mem.PeakMB(), 50);
        // The ratio is reported only when the tool was found, which makes engineCsv positive.
        if (QLatin1String(w.name) == QLatin1String("csv") && engineCsv > 0)
            report.Ratio("  csv / engine's CSV (goal <= 1.5)", ms / engineCsv, 1.5);
    }
    grid.SetQuery(nullptr);
}
