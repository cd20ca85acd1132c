/*
 * BenchServer moves the shop file onto a PostgreSQL database, either one it starts itself or the
 * one conninfo names. It then times a plain libpq read of the sales statement as a floor, the
 * sales records opened through the data layer, and a counter sale next to a single committed
 * INSERT and next to the same sale on the file. Last, it repeats the opens and the sale through a
 * loopback proxy that delays each round trip. SalesRecords and CounterSales each repeat exactly
 * one user action per call, reusing the query they hold for their lifetime. Every result lands in
 * the caller's Report in the order it is measured.
 */
#include "bench/bench_server.h"

#include "bench/bench_exports.h"

#include "bench/memory.h"
#include "bench/report.h"
#include "bench/timing.h"
#include "datalayer/connection.h"
#include "widgets/dbgrid.h"
#include "widgets/formparts.h"
#include "datalayer/query.h"
#include "postgres/bookmove.h"
#include "postgres/pgconnection.h"
#include "postgres/pgdialect.h"
#include "postgres/pgengine.h"
#include "postgres/pgrowsource.h"
#include "sales/salerecordstatements.h"
#include "sales/salestatements.h"
#include "tests/support/linkproxy.h"
#include "tests/support/postgresserver.h"

#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <memory>

namespace {
// MedianMs sorts the run times and takes the element at index size/2, so with five runs the third
// fastest is reported.
constexpr int kRuns = 5;
// Passed to the proxy as its added delay and shown in every slow-link label through the %1 in
// over.
constexpr int kLinkMs = 20; // a slow link's round trip

// The floor of a list on the server: libpq alone, every value of every row read once.
void rawFetch(PGconn *conn, const QByteArray &sql)
{
    // Runs the statement with no parameters and asks for text results (the last argument is 0).
    PGresult *res = PQexecParams(conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    size_t bytes = 0;
    // Each cell's length and first byte are touched so that every value is really read. For
    // example, 3 rows of 4 columns means 12 cells visited.
    for (int r = 0; r < PQntuples(res); ++r)
        for (int c = 0; c < PQnfields(res); ++c)
            bytes += size_t(PQgetlength(res, r, c)) + size_t(*PQgetvalue(res, r, c) != 0);
    PQclear(res);
    static volatile size_t sink; // keeps the reads from being optimised away
    sink = bytes;
}

// The sales records as the screen opens them: the statement, then the first screenful's cells.
class SalesRecords {
public:
    // The query is named "ADOQuery_xs" and is attached to the grid only after the columns, footer
    // and 1200x700 size are set.
    explicit SalesRecords(Connection &conn) : m_query(&conn, QStringLiteral("ADOQuery_xs"))
    {
        m_grid.SetColumns(SalesRecordsColumns());
        m_grid.SetFooterVisible(true);
        m_grid.resize(1200, 700);
        m_grid.SetQuery(&m_query);
    }
    // Detaching here runs before either member is destroyed; m_grid, declared last, is destroyed
    // first.
    ~SalesRecords() { m_grid.SetQuery(nullptr); }

    void Open()
    {
        // Each Open reruns the statement from scratch, so the five timed runs all pay for the full
        // query.
        m_query.Reopen(SaleRecordFirstStatement());
        // Draws at most 40 rows, the same screenful the LIMIT 40 floor in BenchServer reads; a
        // query with 12 records yields 12 rows of every column.
        for (int r = 0; r < std::min(40, m_query.RecordCount()); ++r)
            for (int c = 0; c < int(m_grid.Columns().size()); ++c)
                m_grid.CellText(r, c);
    }

private:
    Query m_query;
    DBGrid m_grid;
};

// Sales at the counter from a lot looked up by its number, as 出售 makes them: each under a key of its own, the
// day's statistics kept, then the lot's row re-read.
class CounterSales {
public:
    // The lot lookup happens once, here, so neither the timed sales nor the counted sale include
    // its cost or its round trips.
    explicit CounterSales(Connection &conn) : m_conn(conn), m_lots(&conn, QStringLiteral("main_ADOQuery"))
    {
        m_lots.Reopen(LotLookupStatement(QStringLiteral("T000100"))); // 编号 + Enter
    }

    void Sell()
    {
        SaleFields sale{QStringLiteral("T000100"), QStringLiteral("铁观音"), QStringLiteral("安溪"), QStringLiteral("零售"),
                        QStringLiteral("零售客户"), QDate(2020, 6, 1), QStringLiteral("100"), QStringLiteral("0.5"),
                        QStringLiteral("50"), QString(), QStringLiteral("毛茶"), QStringLiteral("50")};
        // Each call takes a fresh counter key, so each of the repeated sales carries a key of its
        // own.
        sale.counterKey = NewCounterKey(QStringLiteral("bench"));
        // A refused sale is only printed. Its time still enters the median.
        if (RecordCounterSale(sale, 101, m_conn).outcome != Together::Done)
            std::printf("  (a sale was refused: %s)\n", qPrintable(m_conn.LastError()));
        // Re-reads the same row, 101, that was passed to RecordCounterSale.
        m_lots.RequeryRow(101);
    }

private:
    Connection &m_conn;
    Query m_lots;
};

// One row inserted and committed on its own: what any write costs the counter at the least.
void insertCommitted(Connection &conn)
{
    // Every row inserted here has the value 'bench'; overSlowLink and BenchServer delete them once
    // they are done timing.
    conn.Execute(QStringLiteral("insert into 品种管理(品种) values('bench')"));
}

// Where the book's server listens, for a proxy in front of it (loopback only).
int portOf(const QString &conninfo)
{
    // Starts from libpq's default port and keeps it when conninfo names no port or an empty one.
    // "dbname=shop port=6000" gives 6000; "dbname=shop" gives 5432.
    int port = 5432;
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), nullptr);
    for (PQconninfoOption *o = options; o && o->keyword; ++o)
        if (qstrcmp(o->keyword, "port") == 0 && o->val && *o->val)
            port = QByteArray(o->val).toInt();
    PQconninfoFree(options);
    return port;
}

// The counter's waits over a link that adds kLinkMs to every round trip (a delaying proxy on
// loopback), and the round trips each makes, counted by the proxy.
void overSlowLink(const QString &book, Report &report)
{
    // The proxy forwards to the book's own port and holds each round trip for kLinkMs.
    LinkProxy link(portOf(book), kLinkMs);
    // If the proxy does not start, only this section is skipped; rows already in the report stay.
    if (!link.Start()) {
        std::printf("no link proxy: the slow link is not measured\n");
        return;
    }
    Connection conn;
    conn.SetServer(link.Through(book));
    conn.Open();
    // RoundTrips is called once before the work and its value discarded; the value from the call
    // after the work is the one reported.
    const auto roundTrips = [&](const std::function<void()> &work) {
        link.RoundTrips();
        work();
        return link.RoundTrips();
    };
    const QString over = QStringLiteral("over a %1 ms link: ").arg(kLinkMs);
    // Counted with no bound. The counted insert and the five timed ones add six 'bench' rows,
    // which the delete at the end removes.
    report.Count(over + QStringLiteral("one INSERT committed"), roundTrips([&] { insertCommitted(conn); }),
                 "round trips");
    const double insert = MedianMs([&] { insertCommitted(conn); }, kRuns);
    report.Line(QStringLiteral("  its time"), insert);

    SalesRecords records(conn);
    // Opening the records is held to at most 3 round trips, the same bound as the lot list; the
    // sale below is held to 2.
    report.Count(over + QStringLiteral("open the sales records (rows shown, footer)"),
                 roundTrips([&] { records.Open(); }), "round trips", 3);
    report.Line(QStringLiteral("  its time"), MedianMs([&] { records.Open(); }, kRuns));
    // Uses the same query name as CounterSales' lot query, but it is a separate Query on the same
    // connection.
    Query lots(&conn, QStringLiteral("main_ADOQuery"));
    const auto openLots = [&] { lots.Reopen(SaleListStatement(0, QString(), QDate())); };
    report.Count(over + QStringLiteral("open the counter's lot list"), roundTrips(openLots), "round trips", 3);
    report.Line(QStringLiteral("  its time"), MedianMs(openLots, kRuns));

    CounterSales counter(conn);
    report.Count(over + QStringLiteral("a sale (出售, statistics, lot row)"), roundTrips([&] { counter.Sell(); }),
                 "round trips", 2);
    const double sale = MedianMs([&] { counter.Sell(); }, kRuns);
    report.Line(QStringLiteral("  its time"), sale);
    // For example, a 60 ms sale over a 30 ms insert is reported as 2.00 x.
    report.Ratio(QStringLiteral("  a sale / one INSERT committed, over the link"), sale / insert);
    conn.Execute(QStringLiteral("delete from 品种管理 where 品种 = 'bench'"));
}
} // namespace

void BenchServer(const QString &path, const QString &conninfo, Report &report)
{
    // Installed before any Connection is given a server, here and in overSlowLink.
    InstallServerEngine();
    // Owns the server started here. It stays up until BenchServer returns, which includes the
    // slow-link section.
    std::unique_ptr<PostgresServer> own;
    QString book = conninfo;
    if (book.isEmpty()) {
        // As a shop's server runs: a commit waits for the disk.
        own = std::make_unique<PostgresServer>(QStringLiteral("-c fsync=on -c full_page_writes=on"));
        // If either the start or the CREATE DATABASE fails, nothing is reported and the function
        // returns.
        if (!own->Error().isEmpty() ||
            !own->Run(QStringLiteral("CREATE DATABASE shop TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"))) {
            std::printf("no server: %s\n", qPrintable(own->Error()));
            return;
        }
        // From here on, book names the new shop database whether it was started here or passed in.
        book = own->Conninfo(QStringLiteral("shop"));
    }
    {
        // Scoped so the import connection is closed before anything is timed; the time covers both
        // the import and ANALYZE.
        PgConnection pg(book);
        QElapsedTimer t;
        t.start();
        const QString problem = ImportFileToServer(path, pg);
        if (!problem.isEmpty()) {
            std::printf("the shop could not be moved onto the server: %s\n", qPrintable(problem));
            return;
        }
        // ANALYZE gathers the planner's statistics on the freshly loaded tables before any query
        // is timed.
        pg.ExecuteNative(QStringLiteral("ANALYZE"));
        report.Line(QStringLiteral("server: move the shop onto it (导入到服务器) and analyze"), t.nsecsElapsed() / 1e6);
    }

    Connection server;
    server.SetServer(book);
    server.Open();
    // client_encoding is appended last, so it overrides any value already in book.
    PGconn *raw = PQconnectdb((book + QStringLiteral(" client_encoding=UTF8")).toUtf8().constData());
    // The same first statement the screen runs, translated to PostgreSQL's dialect, so the floor
    // reads the same rows the open does.
    const QByteArray statement = TranslateForPostgres(SaleRecordFirstStatement()).toUtf8();
    // The memory peak here covers only the full fetch.
    PeakMemory mem;
    mem.Start();
    const double floor = MedianMs([&] { rawFetch(raw, statement); }, kRuns);
    report.Line(QStringLiteral("server floor: libpq fetch of every sale"), floor, mem.PeakMB());
    // LIMIT 40 matches the 40 rows SalesRecords::Open draws.
    const double screenful = MedianMs([&] { rawFetch(raw, statement + " LIMIT 40"); }, kRuns);
    report.Line(QStringLiteral("server floor: libpq fetch of the first screenful (40 rows)"), screenful);
    PQfinish(raw);

    // The row counter is read before the opens; the difference divided by kRuns gives rows per
    // open. For example, 200 rows over 5 opens prints 40.
    const qint64 received = PgRowSource::RowsReceived();
    double open = 0, mb = 0;
    {
        // Scoped so the grid and query are released before the sale timings start.
        SalesRecords records(server);
        PeakMemory peak;
        peak.Start();
        open = MedianMs([&] { records.Open(); }, kRuns);
        mb = peak.PeakMB();
    }
    // An open must take at most 300 ms and peak at most 60 MB.
    report.Bound(QStringLiteral("server: open the sales records (rows shown, footer)"), open, 300, "ms", mb, 60);
    report.Ratio(QStringLiteral("  open on the server / libpq fetch of every sale"), open / floor);
    report.Ratio(QStringLiteral("  open on the server / libpq fetch of the first screenful"), open / screenful);
    std::printf("rows received from the server for each open: %lld\n", (PgRowSource::RowsReceived() - received) / kRuns);

    const double insert = MedianMs([&] { insertCommitted(server); }, kRuns);
    report.Line(QStringLiteral("server: one INSERT committed"), insert);
    // Its constructor's lot lookup runs outside the timed sales.
    CounterSales onServer(server);
    const double sale = MedianMs([&] { onServer.Sell(); }, kRuns);
    report.Bound(QStringLiteral("sale round trip on the server (出售, statistics, lot row)"), sale, 20, "ms");
    // The sale may cost at most twice the single INSERT.
    report.Ratio(QStringLiteral("  sale on the server / one INSERT committed"), sale / insert, 2);
    server.Execute(QStringLiteral("delete from 品种管理 where 品种 = 'bench'"));
    // Opens the same shop file the import read, exclusively, and makes the same sale there for
    // comparison.
    Connection file;
    file.SetDatabase(path);
    file.SetExclusive(true);
    file.Open();
    CounterSales onFile(file);
    const double fileSale = MedianMs([&] { onFile.Sell(); }, kRuns);
    report.Line(QStringLiteral("sale round trip on the file (出售, statistics, lot row)"), fileSale);
    report.Ratio(QStringLiteral("  server / file"), sale / fileSale);

    // Runs last, through book, while any server started here is still up.
    overSlowLink(book, report);
}
