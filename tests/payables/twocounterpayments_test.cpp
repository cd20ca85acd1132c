// Two counters settle one supplier's account on the server at once, each paying the balance it
// read: the balance read and checked under the ledger's lock inside each payment keeps the two from
// paying the same debt twice.

#include "datalayer/query.h"
#include "tests/payables/ledgerbook.h"

#include <QProcess>
#include <memory>

namespace {

class TwoCounterPayments : public LedgerBook {};
INSTANTIATE_TEST_SUITE_P(Engines, TwoCounterPayments, ::testing::Values(Backend::Server), BackendName);

TEST_P(TwoCounterPayments, NeverPayMoreThanIsOwed)
{
    const QString supplier = QStringLiteral("O'Brien茶庄");
    buy(supplier, QStringLiteral("A1"), 5000, 0, QDate(2026, 4, 1));
    constexpr int kRounds = 60;
    std::unique_ptr<QProcess> counters[2];
    for (auto &c : counters) {
        c = std::make_unique<QProcess>();
        c->start(QStringLiteral(PAYMENT_WORKER), {server, supplier, QString::number(kRounds)});
        ASSERT_TRUE(c->waitForStarted(10000));
    }
    int paid = 0, refused = 0;
    for (auto &c : counters) {
        ASSERT_TRUE(c->waitForFinished(240000));
        EXPECT_EQ(c->exitCode(), 0) << c->readAllStandardError().toStdString();
        for (const QByteArray &line : c->readAllStandardOutput().split('\n')) {
            paid += line.startsWith("paid");
            refused += line.startsWith("refused");
        }
    }
    EXPECT_GT(paid, 1);
    // Both counters met: one of them paid a balance the other had just paid.
    EXPECT_GT(refused, 0);
    // What was owed, less every payment, is never below nothing.
    const qint64 charged = Fen(number(QStringLiteral("Select sum(金额) From 供应商往来 where 类型 = '进货'")));
    const qint64 payments = -Fen(number(QStringLiteral("Select sum(金额) From 供应商往来 where 类型 = '付款'")));
    EXPECT_LE(payments, charged);
    EXPECT_EQ(Fen(SupplierBalance(conn, supplier)), charged - payments);
    EXPECT_GE(Fen(SupplierBalance(conn, supplier)), 0);
    // Every payment went to lots, none is left over as a credit.
    EXPECT_EQ(Fen(number(QStringLiteral("Select sum(金额) From 供应商分摊"))), payments);
}

} // namespace
