// A counter selling from one lot through the program's own counter sale (RecordCounterSale), as
// a separate process that the two-counter test kills at random and whose commit answers it loses:
//   counterworker file|server <book> <lot key> <counter> <first> <end>
// Sale i (first <= i < end) weighs WeightOfSale(counter, i) and carries the counter key
// "<counter>-<i>", so a sale started again after a kill is the same sale: when its first attempt
// was committed, the retry finds it and sells nothing. A sale whose outcome is not known (the
// answer to its commit lost) is sold again at once, as the clerk is told to ("unsure i", or
// "silent i" when it gave up waiting on a silent link). It prints
// "sold i" or "refused i" after each sale ("again i" when a lost link or a held lot made it fail
// and it is tried again), and exits with 3 when a sale was refused although the
// lot held enough.
#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/numbertext.h"
#include "datalayer/stockjournal.h"
#include "postgres/pgconnection.h"
#include "postgres/pgengine.h"
#include "postgres/pgtimeouts.h"
#include "postgres/servertexts.h"
#include "sales/salestatements.h"
#include "tests/postgres/sharedfile.h"
#include "tests/postgres/worker/counterworker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

namespace {
// Whether a sale that failed is one the clerk is told to try again: the link was lost or
// silent, or another counter held the lot longer than the lock timeout.
bool tryAgainLater(const QString &text)
{
    return text.startsWith(servertext::Unreachable) || text.startsWith(servertext::LinkSilent(0).left(12)) ||
           text.startsWith(servertext::LockTimedOut(0).left(12));
}

// counterworker hold <conninfo> <statement>: opens the book as a counter does, runs the
// statement in a transaction left open, says "held", and at a line on its input commits,
// saying "committed <ms>" or "failed <ms> <text>" with how long the commit's answer took.
int hold(const QString &conninfo, const QString &statement)
{
    Connection conn(QStringLiteral("counter"));
    conn.SetServer(conninfo);
    try {
        conn.Open();
        PgConnection *pg = ServerConnectionOf(conn);
        pg->BeginTransaction();
        pg->ExecuteNative(statement);
    } catch (const DbError &e) {
        std::printf("broken %s\n", qPrintable(e.text()));
        return 1;
    }
    std::printf("held\n");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 0;
    QElapsedTimer waited;
    waited.start();
    try {
        conn.Commit();
        std::printf("committed %lld\n", waited.elapsed());
    } catch (const DbError &e) {
        std::printf("failed %lld %s\n", waited.elapsed(), qPrintable(e.text()));
    }
    std::fflush(stdout);
    return 0;
}

// counterworker idle <conninfo>: a counter open on the book that does nothing but the
// program's heartbeat, saying "open" and then "back" each time it connected again.
int idle(const QString &conninfo)
{
    Connection conn(QStringLiteral("counter"));
    conn.SetServer(conninfo);
    try {
        conn.Open();
    } catch (const DbError &e) {
        std::printf("broken %s\n", qPrintable(e.text()));
        return 1;
    }
    std::printf("open\n");
    std::fflush(stdout);
    for (;;) {
        QThread::msleep(ServerTimeouts().heartbeatMs);
        if (conn.Heartbeat()) {
            std::printf("back\n");
            std::fflush(stdout);
        }
    }
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    InstallServerEngine();
    if (args.size() == 4 && args[1] == QLatin1String("hold"))
        return hold(args[2], args[3]);
    if (args.size() == 3 && args[1] == QLatin1String("idle"))
        return idle(args[2]);
    if (args.size() != 7)
        return 2;
    Connection conn(QStringLiteral("counter"));
    if (args[1] == QLatin1String("server"))
        conn.SetServer(args[2]);
    else
        conn.SetDatabase(args[2]);
    const qint64 lot = args[3].toLongLong();
    const QString counter = args[4];
    try {
        // Started while the link is silent: the counter is opened again, as the clerk would.
        for (int tries = 0;; ++tries) {
            try {
                OpenSharedBook(conn);
                break;
            } catch (const DbError &e) {
                if (!conn.OnServer() || !tryAgainLater(e.text()) || tries == 20)
                    throw;
                QThread::msleep(200);
            }
        }
        for (int i = args[5].toInt(), end = args[6].toInt(); i < end; ++i) {
            const double weight = WeightOfSale(counter, i);
            SaleResult result;
            for (int tries = 0;; ++tries) {
                result = RecordCounterSale(CounterSale(counter, i), lot, conn);
                if (result.unsure) {
                    const bool silent = conn.LastError().startsWith(servertext::LinkSilent(0).left(12));
                    std::printf("%s %d\n", silent ? "silent" : "unsure", i);
                    std::fflush(stdout);
                    continue;
                }
                // A silent link, a server that ended this counter's session, or the other
                // counter's: the clerk is told so and sells the sale again a moment later.
                if (result.outcome != Together::Failed || !tryAgainLater(conn.LastError()) || tries == 100)
                    break;
                std::printf("again %d\n", i);
                std::fflush(stdout);
                QThread::msleep(100);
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
