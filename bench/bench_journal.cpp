/*
 * Measures what the stock journal costs and prints the results to stdout. The per-sale time of a
 * sale with a plain relative stock update in one transaction is set against RecordSale; these
 * sales are timed before the fill, on a journal holding only their own lines. The journal is then
 * filled with a million lines inserted directly through SQLite, and a raw fetch of the journal
 * statement is set against reopening the same statement behind a grid with a summed footer.
 */
#include "bench/bench_journal.h"
#include "bench/timing.h"

#include "app/installdb.h"
#include "audit/auditstatements.h"
#include "datalayer/connection.h"
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "widgets/formparts.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "sales/salestatements.h"

#include <QDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

// kRuns runs feed each median, kSalesPerRun sales go into one timed run, and kLines lines go into
// the journal.
constexpr int kRuns = 5, kSalesPerRun = 200, kLines = 1000000;

SaleFields sale()
{
    // A retail sale of 0.3 kg at 120, so amount and received are 120 × 0.3 = 36.
    SaleFields s;
    s.lotNumber = QStringLiteral("J1");
    s.customer = QStringLiteral("零售");
    s.date = QDate(2026, 12, 13);
    s.unitPrice = QStringLiteral("120");
    s.weight = QStringLiteral("0.3");
    s.amount = QStringLiteral("36");
    s.received = QStringLiteral("36");
    s.rawNet = QStringLiteral("净茶");
    return s;
}

void fillJournal(Connection &conn)
{
    sqlite3 *db = conn.Handle();
    // All million inserts share one transaction and one prepared statement, with the text values
    // bound as copies.
    conn.BeginTransaction();
    sqlite3_stmt *line = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into 库存变动(库存ID,编号,时间,用户,类型,变动量,变动后,来源表,来源ID) "
                       "values(?,?,?,'admin','销售',?,?,'销售记录',?)",
                       -1, &line, nullptr);
    for (int i = 0; i < kLines; ++i) {
        // Lot numbers cycle through 5000 and are padded to six digits: i = 12345 gives 12345 %
        // 5000 = 2345, so "T002345".
        const QByteArray no = QStringLiteral("T%1").arg(i % 5000, 6, 10, QLatin1Char('0')).toUtf8();
        // There are 300 lines a day, one minute apart from 09:00: i = 12345 falls on day 41, which
        // is 2016-02-11, at minute 45, which is 09:45.
        const QByteArray time = QDateTime(QDate(2016, 1, 1).addDays(i / 300), QTime(9, 0).addSecs(i % 300 * 60))
                                    .toString("yyyy-MM-dd HH:mm:ss")
                                    .toUtf8();
        sqlite3_bind_int(line, 1, i % 5000 + 2);
        sqlite3_bind_text(line, 2, no.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(line, 3, time.constData(), -1, SQLITE_TRANSIENT);
        // The change runs from -0.25 down in steps of 0.125: i % 8 = 7 gives -1.125.
        sqlite3_bind_double(line, 4, -0.25 - (i % 8) * 0.125);
        // The after value runs from 50 down to 11.
        sqlite3_bind_double(line, 5, 50 - (i % 40));
        // Each line gets its own source ID, from 1 to kLines.
        sqlite3_bind_int(line, 6, i + 1);
        sqlite3_step(line);
        // Resetting lets the same statement run again with the next row's bindings.
        sqlite3_reset(line);
    }
    sqlite3_finalize(line);
    conn.Commit();
}

// The engine alone: every column of every row read once.
void rawFetch(Connection &conn, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(conn.Handle(), sql.toUtf8().constData(), -1, &stmt, nullptr);
    const int n = sqlite3_column_count(stmt);
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < n; ++c)
            bytes += size_t(sqlite3_column_bytes(stmt, c));
    sqlite3_finalize(stmt);
    // The volatile store keeps the summed lengths, and with them the reads, from being dropped by
    // the optimiser.
    static volatile size_t sink;
    sink = bytes;
}

} // namespace

void BenchJournal(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("journal.mdb"));
    CreateInstallationDatabase(path);
    Connection conn;
    conn.SetDatabase(path);
    conn.SetExclusive(true);
    // The lot starts at 100000 kg, far above the 0.3 kg that each timed sale takes off it.
    RunSQL(QStringLiteral("insert into 库存管理(编号,总重量,剩余重量) values('J1',100000,100000)"), conn);
    const qint64 lot = conn.LastInsertId();
    const SaleFields s = sale();

    // The old way: the sale and a plain relative update, one transaction, no journal line.
    const QStringList bare{SaleInsertStatement(s, lot),
                           QStringLiteral("UPDATE 库存管理 SET 剩余重量 = round(剩余重量 - 0.3, 3) WHERE ID = ") +
                               QString::number(lot)};
    const double without = MedianMs([&] {
        for (int i = 0; i < kSalesPerRun; ++i)
            RunSQLTogether(bare, conn);
    }, kRuns) / kSalesPerRun;
    const double with = MedianMs([&] {
        for (int i = 0; i < kSalesPerRun; ++i)
            RecordSale(s, lot, conn);
    }, kRuns) / kSalesPerRun;

    fillJournal(conn);
    // An empty AuditFilter builds the same statement for both the floor and the list.
    const QString statement = StockJournalStatement({});
    const double floor = MedianMs([&] { rawFetch(conn, statement); }, kRuns);
    Query q(&conn, QStringLiteral("StockJournal"));
    DBGrid grid;
    const QString kg = QString::fromLatin1(kWeightPattern);
    grid.SetColumns({MakeColumn(QStringLiteral("序号")), WithTotalText(MakeColumn(QStringLiteral("时间"))),
                     MakeColumn(QStringLiteral("编号")), MakeColumn(QStringLiteral("类型")),
                     WithSum(MakeColumn(QStringLiteral("变动量"), kg), kg), MakeColumn(QStringLiteral("变动后"), kg),
                     MakeColumn(QStringLiteral("用户")), MakeColumn(QStringLiteral("来源表")),
                     MakeColumn(QStringLiteral("来源ID"))});
    grid.SetFooterVisible(true);
    grid.resize(1200, 700);
    grid.SetQuery(&q);
    // Reopen runs with the grid attached and its footer visible, so the time takes in the grid's
    // work on the reopened query.
    const double open = MedianMs([&] { q.Reopen(statement); }, kRuns);

    std::printf("\n%-44s %10s\n", "stock journal (median)", "ms");
    std::printf("%-44s %10.2f\n", "sale without journal line (one transaction)", without);
    // The ratio is printed after the time: 0.60 ms with the line against 0.40 ms without shows
    // 1.50 x.
    std::printf("%-44s %10.2f  (%.2f x)\n", "sale with journal line (RecordSale)", with, with / without);
    std::printf("%-44s %10.1f\n", "raw fetch of 1,000,000 journal lines", floor);
    std::printf("%-44s %10.1f  (%.2f x floor)\n", "open the journal list at 1,000,000 lines", open, open / floor);
}
