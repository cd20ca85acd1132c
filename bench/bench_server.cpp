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
#include "tests/support/postgresserver.h"

#include <QElapsedTimer>
#include <cstdio>
#include <libpq-fe.h>
#include <memory>

namespace {
constexpr int kRuns = 5;

// The floor of a list on the server: libpq alone, every value of every row read once.
void rawFetch(PGconn *conn, const QByteArray &sql)
{
    PGresult *res = PQexecParams(conn, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    size_t bytes = 0;
    for (int r = 0; r < PQntuples(res); ++r)
        for (int c = 0; c < PQnfields(res); ++c)
            bytes += size_t(PQgetlength(res, r, c)) + size_t(*PQgetvalue(res, r, c) != 0);
    PQclear(res);
    static volatile size_t sink; // keeps the reads from being optimised away
    sink = bytes;
}

double openSalesRecords(Connection &conn, double *mb)
{
    Query q(&conn, QStringLiteral("ADOQuery_xs"));
    DBGrid grid;
    grid.SetColumns(SalesRecordsColumns());
    grid.SetFooterVisible(true);
    grid.resize(1200, 700);
    grid.SetQuery(&q);
    PeakMemory mem;
    mem.Start();
    const double ms = MedianMs([&] {
        q.Reopen(SaleRecordFirstStatement());
        for (int r = 0; r < std::min(40, q.RecordCount()); ++r)
            for (int c = 0; c < int(grid.Columns().size()); ++c)
                grid.CellText(r, c);
    }, kRuns);
    *mb = mem.PeakMB();
    grid.SetQuery(nullptr);
    return ms;
}

// A sale at the counter from the lot list: the sale and its lot written, the lot's row re-read.
double saleRoundTrip(Connection &conn)
{
    Query lots(&conn, QStringLiteral("main_ADOQuery"));
    lots.Reopen(SaleListStatement(0, QString(), QDate()));
    SaleFields sale{QStringLiteral("T000100"), QStringLiteral("铁观音"), QStringLiteral("安溪"), QStringLiteral("零售"),
                    QStringLiteral("零售客户"), QDate(2020, 6, 1), QStringLiteral("100"), QStringLiteral("0.5"),
                    QStringLiteral("50"), QString(), QStringLiteral("毛茶"), QStringLiteral("50")};
    bool stored = true;
    const double ms = MedianMs([&] {
        stored = RecordSale(sale, 101, conn) == Together::Done && stored;
        lots.RequeryRow(101);
    }, kRuns);
    if (!stored)
        std::printf("  (a sale was refused: %s)\n", qPrintable(conn.LastError()));
    return ms;
}
} // namespace

void BenchServer(const QString &path, const QString &conninfo, Report &report)
{
    InstallServerEngine();
    std::unique_ptr<PostgresServer> own;
    QString book = conninfo;
    if (book.isEmpty()) {
        own = std::make_unique<PostgresServer>();
        if (!own->Error().isEmpty() ||
            !own->Run(QStringLiteral("CREATE DATABASE shop TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"))) {
            std::printf("no server: %s\n", qPrintable(own->Error()));
            return;
        }
        book = own->Conninfo(QStringLiteral("shop"));
    }
    {
        PgConnection pg(book);
        QElapsedTimer t;
        t.start();
        const QString problem = ImportFileToServer(path, pg);
        if (!problem.isEmpty()) {
            std::printf("the shop could not be moved onto the server: %s\n", qPrintable(problem));
            return;
        }
        pg.ExecuteNative(QStringLiteral("ANALYZE"));
        report.Line(QStringLiteral("server: move the shop onto it (导入到服务器) and analyze"), t.nsecsElapsed() / 1e6);
    }

    Connection server;
    server.SetServer(book);
    server.Open();
    PGconn *raw = PQconnectdb((book + QStringLiteral(" client_encoding=UTF8")).toUtf8().constData());
    const QByteArray statement = TranslateForPostgres(SaleRecordFirstStatement()).toUtf8();
    PeakMemory mem;
    mem.Start();
    const double floor = MedianMs([&] { rawFetch(raw, statement); }, kRuns);
    report.Line(QStringLiteral("server floor: libpq fetch of every sale"), floor, mem.PeakMB());
    const double screenful = MedianMs([&] { rawFetch(raw, statement + " LIMIT 40"); }, kRuns);
    report.Line(QStringLiteral("server floor: libpq fetch of the first screenful (40 rows)"), screenful);
    PQfinish(raw);

    double mb = 0;
    const qint64 received = PgRowSource::RowsReceived();
    const double open = openSalesRecords(server, &mb);
    report.Bound(QStringLiteral("server: open the sales records (rows shown, footer)"), open, 300, "ms", mb, 60);
    report.Ratio(QStringLiteral("  open on the server / libpq fetch of every sale"), open / floor);
    report.Ratio(QStringLiteral("  open on the server / libpq fetch of the first screenful"), open / screenful);
    std::printf("rows received from the server for each open: %lld\n", (PgRowSource::RowsReceived() - received) / kRuns);

    const double onServer = saleRoundTrip(server);
    Connection file;
    file.SetDatabase(path);
    file.SetExclusive(true);
    file.Open();
    const double onFile = saleRoundTrip(file);
    report.Line(QStringLiteral("sale round trip on the file (出售, lot row)"), onFile);
    report.Bound(QStringLiteral("sale round trip on the server (出售, lot row)"), onServer, 20, "ms");
    report.Ratio(QStringLiteral("  server / file"), onServer / onFile);
}
