/*
 * Test fixture that opens one connection on whichever engine the parameterised test runs on, with
 * helpers that buy lots, pay suppliers and read single figures. Each write goes through the
 * program's own intake or payment call inside RunTogether, so a supplier's ledger rows come from
 * the same code the program runs. SetUp must finish before any helper is used, because it attaches
 * and opens conn.
 */
#pragma once
#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/transaction.h"
#include "payables/supplierledger.h"
#include "purchasing/intakestatements.h"
#include "tests/support/enginebook.h"

#include <QDate>

// A book on either engine whose lots come in through the intake's own write, so that the supplier
// ledger starts as the program starts it.
class LedgerBook : public OnBothEngines {
protected:
    // Returns early when the base setup skipped the test or failed fatally, leaving conn unopened.
    void SetUp() override
    {
        OnBothEngines::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Attach(conn);
        // The file engine gets exclusive access; the server does not. This must be set before
        // Open.
        conn.SetExclusive(!OnServer());
        conn.Open();
        Client().currentUser = QStringLiteral("张三");
    }

    // Builds intake fields for a lot. The raw price is amount divided by kilos: 1000 over 100
    // kilos gives 10. The remaining weight equals the total weight, so the lot starts whole.
    static IntakeFields lotFields(const QString &supplier, const QString &number, double amount, double paid,
                                  const QDate &date, double kilos = 100)
    {
        IntakeFields f;
        f.lotNumber = number;
        f.variety = QStringLiteral("铁观音");
        f.origin = QStringLiteral("安溪");
        f.supplier = supplier;
        f.rawPrice = FormatGeneral(amount / kilos);
        f.totalWeight = FormatGeneral(kilos);
        f.remaining = FormatGeneral(kilos);
        f.amount = FormatGeneral(amount);
        f.paid = FormatGeneral(paid);
        f.packaging = QStringLiteral("散装");
        f.date = date;
        f.handler = QStringLiteral("张三");
        f.rawNet = QStringLiteral("毛茶");
        return f;
    }

    // A lot bought at intake; its key.
    qint64 buy(const QString &supplier, const QString &number, double amount, double paid, const QDate &date,
               double kilos = 100)
    {
        // Stays -1 when the transaction does not complete; the EXPECT reports the connection's
        // last error but does not stop the test.
        qint64 id = -1;
        EXPECT_EQ(RunTogether(conn, [&] {
                      RecordIntake(conn, lotFields(supplier, number, amount, paid, date, kilos));
                      Query q(&conn, QStringLiteral("newest lot"));
                      // Read inside the same transaction as the intake, so the newest stock key is
                      // taken as the lot just written.
                      q.Reopen(QStringLiteral("Select max(ID) From 库存管理"));
                      id = qint64(q.Number(0, 0));
                  }),
                  Together::Done)
            << conn.LastError().toStdString();
        return id;
    }

    // A payment in cash; id gets its key.
    Together pay(const QString &supplier, double amount, const QDate &date, bool fromDrawer = false,
                 const QList<qint64> &lots = {}, std::optional<double> agreed = std::nullopt, qint64 *id = nullptr)
    {
        SupplierPayment p;
        p.supplier = supplier;
        p.amount = amount;
        p.date = date;
        p.method = QStringLiteral("现金");
        p.fromDrawer = fromDrawer;
        p.lots = lots;
        p.agreedAboveBalance = agreed;
        // Returns the transaction's outcome rather than asserting it, so callers can expect
        // Refused; id is only written once PaySupplier has returned.
        return RunTogether(conn, [&] {
            const qint64 key = PaySupplier(conn, p);
            if (id)
                *id = key;
        });
    }

    double number(const QString &sql)
    {
        Query q(&conn, QStringLiteral("figure"));
        q.Reopen(sql);
        // An empty result reads as 0.
        return q.IsEmpty() ? 0 : q.Number(0, 0);
    }

    Connection conn;
};
