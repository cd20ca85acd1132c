// A counter that sells one sale the way the front desk does (RecordRememberedSale: its key
// standing as unfinished beside config.ini while it is on the way), for the test that kills it
// while the server holds the sale:
//   remembered_sale_worker <program folder> <conninfo> <lot key> <counter key>
// It prints "sending" just before the sale goes out, then what became of it.
#include "datalayer/connection.h"
#include "datalayer/programfolder.h"
#include "postgres/pgengine.h"
#include "sales/salestatements.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    SetProgramFolder(args[1]);
    InstallServerEngine();
    Connection conn(QStringLiteral("counter"));
    conn.SetServer(args[2]);
    try {
        conn.Open();
        SaleFields sale;
        sale.lotNumber = QStringLiteral("J1");
        sale.variety = QStringLiteral("龙井");
        sale.customerType = QStringLiteral("零售客户");
        sale.date = QDate::currentDate();
        sale.unitPrice = QStringLiteral("200");
        sale.weight = QStringLiteral("2");
        sale.amount = sale.received = QStringLiteral("400.00");
        sale.rawNet = QStringLiteral("净茶");
        sale.counterKey = args[4];
        std::printf("sending\n");
        std::fflush(stdout);
        const SaleResult result = RecordRememberedSale(sale, args[3].toLongLong(), conn);
        std::printf("%s\n", result.outcome == Together::Done ? "sold" : qPrintable(conn.LastError()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
