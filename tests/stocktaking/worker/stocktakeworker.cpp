// A second counter in the stocktaking tests, as a separate process the test kills at random:
//   stocktake_worker sell file|server <book> <seed> <sales> <lot key>...
//     rings up <sales> sales of 1 to 500 g from lots picked at random (RecordSale), a few ms apart;
//   stocktake_worker post file|server <book> <count key> leave|zero
//     posts the count (PostCount) and prints "posted" or "refused <reason>".
#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/query.h"
#include "postgres/pgengine.h"
#include "stocktaking/stocktake.h"
#include "tests/postgres/sharedfile.h"
#include "tests/stocktaking/worker/stocktakeworker.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QThread>
#include <QUuid>
#include <cstdio>

namespace {

int sell(Connection &conn, const QStringList &args)
{
    QRandomGenerator random(args[4].toUInt());
    const int sales = args[5].toInt();
    QList<qint64> lots;
    QStringList numbers;
    for (const QString &a : args.mid(6)) {
        Query q(&conn, QStringLiteral("lot"));
        q.Reopen(QStringLiteral("Select 编号 From 库存管理 Where ID = ") + a);
        lots << a.toLongLong();
        numbers << q.Text(0, 0);
    }
    for (int i = 0; i < sales; ++i) {
        const int pick = random.bounded(int(lots.size()));
        const double w = random.bounded(1, 501) / 1000.0;
        const QString counterKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (RecordSale(StocktakeSale(numbers[pick], w, counterKey), lots[pick], conn) == Together::Failed) {
            std::fprintf(stderr, "%s\n", qPrintable(conn.LastError()));
            return 1;
        }
        // A counter rings up sales one after another, not back to back: on a shared file a
        // writer that never pauses would keep the other counter's busy wait from ever winning.
        QThread::msleep(random.bounded(2, 10));
    }
    return 0;
}

int post(Connection &conn, const QStringList &args)
{
    const Uncounted uncounted = args[5] == QLatin1String("zero") ? Uncounted::Zero : Uncounted::Leave;
    const Together outcome = RunTogether(conn, [&] { PostCount(conn, args[4].toLongLong(), uncounted); });
    if (outcome == Together::Failed) {
        std::fprintf(stderr, "%s\n", qPrintable(conn.LastError()));
        return 1;
    }
    std::printf("%s\n", outcome == Together::Done ? "posted" : qPrintable(QStringLiteral("refused ") + conn.LastError()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 2;
    InstallServerEngine();
    Client().currentUser = QStringLiteral("worker");
    Client().currentPermission = kSeniorUser;
    Connection conn(QStringLiteral("counter"));
    if (args[2] == QLatin1String("server"))
        conn.SetServer(args[3]);
    else
        conn.SetDatabase(args[3]);
    try {
        OpenSharedBook(conn);
        return args[1] == QLatin1String("sell") ? sell(conn, args) : post(conn, args);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
