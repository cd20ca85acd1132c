// A counter selling from one lot through the program's own counter sale (RecordCounterSale), as
// a separate process that the two-counter test kills at random and whose commit answers it loses:
//   counterworker file|server <book> <lot key> <counter> <first> <end>
// Sale i (first <= i < end) weighs WeightOfSale(counter, i) and carries the counter key
// "<counter>-<i>", so a sale started again after a kill is the same sale: when its first attempt
// was committed, the retry finds it and sells nothing. A sale whose outcome is not known (the
// answer to its commit lost) is sold again at once, as the clerk is told to ("unsure i"). It prints
// "sold i" or "refused i" after each sale, and exits with 3 when a sale was refused although the
// lot held enough.
#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/numbertext.h"
#include "datalayer/stockjournal.h"
#include "postgres/pgengine.h"
#include "sales/salestatements.h"
#include "tests/postgres/sharedfile.h"
#include "tests/postgres/worker/counterworker.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 7)
        return 2;
    InstallServerEngine();
    Connection conn(QStringLiteral("counter"));
    if (args[1] == QLatin1String("server"))
        conn.SetServer(args[2]);
    else
        conn.SetDatabase(args[2]);
    const qint64 lot = args[3].toLongLong();
    const QString counter = args[4];
    try {
        OpenSharedBook(conn);
        for (int i = args[5].toInt(), end = args[6].toInt(); i < end; ++i) {
            const double weight = WeightOfSale(counter, i);
            SaleResult result;
            while ((result = RecordCounterSale(CounterSale(counter, i), lot, conn)).unsure) {
                std::printf("unsure %d\n", i);
                std::fflush(stdout);
            }
            const Together outcome = result.outcome;
            if (outcome == Together::Failed) {
                std::fprintf(stderr, "%s\n", qPrintable(conn.LastError()));
                return 1;
            }
            if (outcome == Together::Refused) {
                // Stock only goes down, so what is left now was there at the refusal too.
                const double left = RemainingWeight(conn, lot);
                if (!IsNoStock(conn.LastError()) || left >= weight) {
                    std::printf("wrong %s %s %s\n", qPrintable(FormatGeneral(weight)), qPrintable(FormatGeneral(left)),
                                qPrintable(conn.LastError()));
                    return 3;
                }
            }
            std::printf("%s %d\n", outcome == Together::Done ? "sold" : "refused", i);
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
