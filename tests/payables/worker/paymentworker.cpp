// A counter paying one supplier on the server, as a process of its own for the two-counter test:
//   paymentworker <conninfo> <supplier> <rounds>
// Each round it reads the supplier's balance and pays all of it, as a clerk settling the account
// would; when nothing is owed it buys a lot of 100 first. It prints "paid <fen>" or "refused" per
// round and exits 1 when a write failed for another reason than the balance guard.
#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/transaction.h"
#include "payables/supplierledger.h"
#include "postgres/pgengine.h"
#include "purchasing/intakestatements.h"

#include <QCoreApplication>
#include <QDate>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    InstallServerEngine();
    Client().currentUser = QStringLiteral("柜台");
    Connection conn(QStringLiteral("counter"));
    conn.SetServer(args[1]);
    const QString supplier = args[2];
    try {
        conn.Open();
        for (int round = 0, rounds = args[3].toInt(); round < rounds; ++round) {
            const double balance = SupplierBalance(conn, supplier);
            if (Fen(balance) <= 0) {
                IntakeFields lot;
                lot.lotNumber = QStringLiteral("W") + QString::number(round);
                lot.variety = QStringLiteral("铁观音");
                lot.supplier = supplier;
                lot.rawPrice = lot.totalWeight = lot.remaining = QStringLiteral("10");
                lot.amount = QStringLiteral("100");
                lot.paid = QStringLiteral("0");
                lot.date = QDate(2026, 5, 1);
                lot.rawNet = QStringLiteral("毛茶");
                if (RunTogether(conn, [&] { RecordIntake(conn, lot); }) != Together::Done) {
                    std::fprintf(stderr, "%s\n", qPrintable(conn.LastError()));
                    return 1;
                }
                continue;
            }
            SupplierPayment p;
            p.supplier = supplier;
            p.date = QDate(2026, 5, 2);
            p.amount = balance;
            p.method = QStringLiteral("现金");
            p.fromDrawer = true;
            const Together t = RunTogether(conn, [&] { PaySupplier(conn, p); });
            if (t == Together::Failed) {
                std::fprintf(stderr, "%s\n", qPrintable(conn.LastError()));
                return 1;
            }
            if (t == Together::Refused && !conn.LastError().startsWith(QStringLiteral("付款金额"))) {
                std::fprintf(stderr, "%s\n", qPrintable(conn.LastError()));
                return 1;
            }
            std::printf(t == Together::Done ? "paid %lld\n" : "refused\n", Fen(balance));
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
