// Measures a shop's paths at a chosen size: opening the sales records and the lot list, title
// sorts, a write and its row refresh, a sale's round trip, the exports, the statistics and the
// login's key, each next to its floor (what the engine alone does) or its bound, with the peak
// memory of each measure. Medians of several runs, all in one process, so ratios hold.
//
//   tessaly_bench [100k|300k|1M|<sales>] [daily|scattered] [statistics|csv]
//   tessaly_bench journal     (the stock journal alone)
//   tessaly_bench members    (members among 50,000: lookups, a balance and statement over 5 years)
//   tessaly_bench import      (a workbook of 5,000 lots imported; LibreOffice saves it as xlsx)
//   tessaly_bench [size] scan (a packed bag sold by a scan at the front desk, alone)
//   tessaly_bench [size] lists (the lists alone, read in batches and read whole)
//   tessaly_bench [size] autobackup (the day's automatic copy alone: the window's wait, a sale's)
//   tessaly_bench [size] serverstatistics (the statistics on a throwaway PostgreSQL on loopback)
//   tessaly_bench [size] server [conninfo] (the books on a PostgreSQL server on loopback,
//     a throwaway one started here, or the empty database conninfo names)
// "csv" measures the csv export and its floor alone, for a profiler:
//   valgrind --tool=callgrind --toggle-collect='WriteCsv*' build/bin/tessaly_bench 100k csv
#include "bench/bench_autobackup.h"
#include "bench/bench_compaction.h"
#include "bench/bench_exports.h"
#include "bench/bench_import.h"
#include "bench/bench_journal.h"
#include "bench/bench_lists.h"
#include "bench/bench_members.h"
#include "bench/bench_scan.h"
#include "bench/bench_serverstatistics.h"
#include "bench/bench_server.h"
#include "bench/bench_statistics.h"
#include "bench/benchdata.h"
#include "bench/memory.h"
#include "bench/report.h"
#include "bench/timing.h"
#include "datalayer/connection.h"
#include "datalayer/largebuffers.h"
#include "widgets/dbgrid.h"
#include "widgets/formparts.h"
#include "datalayer/programfolder.h"
#include "datalayer/query.h"
#include "finance/statisticsstatements.h"
#include "sales/salerecordstatements.h"
#include "sales/salestatements.h"
#include "tests/support/postgresserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace {
constexpr int kRuns = 7;

int salesOf(const QString &arg)
{
    if (arg.compare(QLatin1String("1M"), Qt::CaseInsensitive) == 0)
        return 1000000;
    if (arg.endsWith(QLatin1Char('k'), Qt::CaseInsensitive))
        return arg.chopped(1).toInt() * 1000;
    return arg.toInt();
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ReturnLargeBuffersToTheSystem(); // as the program does
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool statisticsOnly = args.removeAll(QStringLiteral("statistics")) > 0;
    // "journal" alone measures the stock journal only.
    const bool journalOnly = args.removeAll(QStringLiteral("journal")) > 0;
    const bool importOnly = args.removeAll(QStringLiteral("import")) > 0;
    const bool membersOnly = args.removeAll(QStringLiteral("members")) > 0;
    const bool listsOnly = args.removeAll(QStringLiteral("lists")) > 0; // the list measures alone
    const bool autoBackupOnly = args.removeAll(QStringLiteral("autobackup")) > 0;
    const bool csvOnly = args.removeAll(QStringLiteral("csv")) > 0;
    const bool scanOnly = args.removeAll(QStringLiteral("scan")) > 0;
    const bool serverStatisticsOnly = args.removeAll(QStringLiteral("serverstatistics")) > 0;
    const qsizetype serverAt = args.indexOf(QStringLiteral("server"));
    const QString serverBook = serverAt >= 0 ? args.value(serverAt + 1) : QString();
    if (serverAt >= 0)
        args.remove(serverAt, serverBook.isEmpty() ? 1 : 2);
    const Spread spread = args.removeAll(QStringLiteral("scattered")) > 0 ? Spread::Scattered : Spread::Daily;
    args.removeAll(QStringLiteral("daily"));
    const ShopSize size = ShopOfSales(std::max(1000, args.isEmpty() ? 100000 : salesOf(args[0])));

    QTemporaryDir dir;
    SetProgramFolder(dir.path());
    if (membersOnly) { // a book of its own, no shop of sales
        Report members;
        BenchMembers(dir.path(), members);
        members.Print();
        return 0;
    }
    const QString path = CachedShop(size, spread);
    Report report;
    std::printf("shop: %d sales (%s), %d lots, %d expenses, %d ledger rows; medians of %d\n\n", size.sales,
                spread == Spread::Daily ? "day by day" : "scattered", size.lots, size.expenses, size.ledger, kRuns);

    // Login: the first connection to a file derives its key, the next ones reuse it. A file this
    // process has not opened yet stands for the shop's at start-up.
    PeakMemory mem;
    {
        const QString fresh = dir.filePath(QStringLiteral("login.mdb"));
        CreateDatabaseFile(fresh);
        auto connect = [&] {
            Connection c;
            c.SetDatabase(fresh);
            c.Open();
        };
        QElapsedTimer t;
        t.start();
        connect();
        report.Line("login: first connection (derives the key)", t.nsecsElapsed() / 1e6);
        report.Bound("login: each further connection", MedianMs(connect, kRuns), 10, "ms");
    }
    if (journalOnly) {
        BenchJournal(dir.path());
        return 0;
    }
    if (importOnly) {
        BenchImport(dir.path(), report);
        report.Print();
        return 0;
    }
    if (serverStatisticsOnly) {
        // Before the shop is opened here: the move to the server reads the file.
        PostgresServer server;
        if (!server.Error().isEmpty() || !server.Run(QStringLiteral("CREATE DATABASE shop TEMPLATE template0 ENCODING 'UTF8' "
                                                                    "LC_COLLATE 'C' LC_CTYPE 'C'"))) {
            std::printf("no server: %s\n", qPrintable(server.Error()));
            return 1;
        }
        BenchServerStatistics(path, server.Conninfo(QStringLiteral("shop")), report);
        report.Print();
        return 0;
    }
    if (scanOnly) {
        BenchScan(path, report);
        report.Print();
        return 0;
    }
    if (serverAt >= 0) {
        BenchServer(path, serverBook, report);
        report.Print();
        return 0;
    }
    Connection conn;
    conn.SetDatabase(path);
    conn.SetExclusive(true);
    conn.Open();
    if (listsOnly) {
        BenchLists(conn, report);
        report.Print();
        return 0;
    }
    if (autoBackupOnly) {
        BenchAutoBackup(conn, dir.path(), report);
        report.Print();
        return 0;
    }
    if (csvOnly) {
        // The files stay beside the shop, to compare what two builds write.
        BenchExports(conn, path, QFileInfo(path).absolutePath(), report, true);
        report.Print();
        return 0;
    }
    if (!statisticsOnly) {
        const QString salesList = SaleRecordFirstStatement();
        mem.Start();
        const double floor = MedianMs([&] { EngineFetch(conn, salesList); }, kRuns);
        report.Line("floor: engine fetch of every sale", floor, mem.PeakMB());

        Query q(&conn, "ADOQuery_xs");
        DBGrid grid;
        grid.SetColumns(SalesRecordsColumns());
        grid.SetFooterVisible(true);
        grid.resize(1200, 700);
        grid.SetQuery(&q);
        mem.Start();
        const double open = MedianMs([&] { q.Reopen(salesList); }, kRuns);
        report.Bound("open the sales records (statement, rows, footer)", open, 300, "ms", mem.PeakMB(), 60);
        report.Ratio("  open / floor", open / floor);

        // The first click on a title of the list as opened (a second click only reverses the order),
        // the list opened unsorted before each run.
        auto firstClick = [&](const char *field) {
            return MedianMs([&] {
                q.SetSort(QString());
                q.Reopen(salesList);
            }, [&] { grid.TitleBtnClick(grid.ColumnIndex(QString::fromUtf8(field))); }, kRuns);
        };
        mem.Start();
        const double sortText = firstClick("客户");
        report.Bound("title-click sort, text (客户)", sortText, 300, "ms", mem.PeakMB());
        report.Bound("title-click sort, text no index holds (品种)", firstClick("品种"), 300, "ms");
        mem.Start();
        const double sortNumber = firstClick("总金额");
        report.Bound("title-click sort, number (总金额)", sortNumber, 300, "ms", mem.PeakMB());

        // A correction addresses the row on screen: written as the screen writes it, then that
        // row re-read.
        const int middle = q.RecordCount() / 2;
        const qint64 key = qint64(q.Number(middle, q.FieldIndex(QStringLiteral("ID"))));
        mem.Start();
        const double correction = CorrectionMs(conn, q, middle, kRuns);
        report.Bound("修改 in the sales records + row refresh", correction, 20, "ms", mem.PeakMB());
        report.Line("  the row refresh alone", MedianMs([&] { q.RequeryRow(key); }, kRuns));
        report.Line("  the row refresh as a whole requery (before)", MedianMs([&] { q.Requery(); }, 3));
        mem.Start();
        const double removal = DeletionMs(conn, q, kRuns);
        report.Bound("删除 in the sales records + row leaves", removal, 20, "ms", mem.PeakMB());

        grid.SetQuery(nullptr);
        q.Close();
        BenchExports(conn, path, dir.path(), report, false);
        BenchCompaction(conn, dir.path(), report);
        BenchAutoBackup(conn, dir.path(), report);

        // A sale at the counter from the full lot list: the sale and its lot written, the lot's
        // row re-read, the day's statistics brought up to date.
        Query lots(&conn, "main_ADOQuery");
        DBGrid lotGrid;
        lotGrid.resize(1200, 700);
        lotGrid.SetColumns({MakeColumn(QStringLiteral("序号")), MakeColumn(QStringLiteral("编号")),
                            MakeColumn(QStringLiteral("剩余重量"))});
        lotGrid.SetQuery(&lots);
        mem.Start();
        const double openLots = MedianMs([&] { lots.Reopen(SaleListStatement(0, QString(), QDate())); }, kRuns);
        report.Bound("open the counter's lot list", openLots, 300, "ms", mem.PeakMB(), 60);
        RunStatisticsPass(conn, StatisticsPass::All);
        const SaleFields sale = BenchSale();
        mem.Start();
        const double roundTrip = MedianMs([&] {
            RecordCounterSale(sale, 101, conn);
            lots.RequeryRow(101);
        }, kRuns);
        report.Bound("sale round trip (出售, lot row, statistics)", roundTrip, 20, "ms", mem.PeakMB());
        lotGrid.SetQuery(nullptr);
    }
    BenchStatistics(conn, report);
    conn.Close();
    BenchScan(path, report);
    report.Print();
    BenchJournal(dir.path());
    return 0;
}
