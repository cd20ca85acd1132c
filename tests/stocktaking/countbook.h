#pragma once
#include "datalayer/clientstate.h"
#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "datalayer/transaction.h"
#include "stocktaking/stocktake.h"
#include "tests/postgres/counterbook.h"
#include "tests/stocktaking/worker/stocktakeworker.h"

#include <QUuid>
#include <gtest/gtest.h>

// A book on either engine with helpers for lots, sales and counts; conn() counts, a second
// counter sells where a test opens one.
class CountBook : public CounterBook {
protected:
    void SetUp() override
    {
        CounterBook::SetUp();
        Client().currentUser = QStringLiteral("admin");
        Client().currentPermission = kSeniorUser;
    }

    // A lot of kg bought for cost in total, journalled from its start.
    static qint64 MakeLot(Connection &c, const QString &number, double kg, double cost = 100,
                          const QString &variety = QStringLiteral("龙井"))
    {
        c.Execute(QStringLiteral("insert into 库存管理(编号,品种,毛净茶,总重量,剩余重量,总金额) values(") + QuotedStr(number) + u',' +
                  QuotedStr(variety) + QStringLiteral(",'毛茶',") + FormatGeneral(kg) + u',' + FormatGeneral(kg) + u',' +
                  FormatGeneral(cost) + u')');
        const qint64 lot = c.LastInsertId();
        c.Execute(StockLineStatement(lot, kg, stockkind::Opening, {tables::Stock, lot}, QStringLiteral("admin")));
        return lot;
    }

    static Together Sell(Connection &c, qint64 lot, const QString &number, double kg)
    {
        return RecordSale(StocktakeSale(number, kg, QUuid::createUuid().toString()), lot, c);
    }

    static double Remaining(Connection &c, qint64 lot) { return RemainingWeight(c, lot); }

    static double Number(Connection &c, const QString &sql)
    {
        Query q(&c, QStringLiteral("number"));
        q.Reopen(sql);
        return q.IsEmpty() ? 0 : q.Number(0, 0);
    }

    // Runs work as one transaction and gives the notice of a refusal (empty when done).
    static QString Refusal(Connection &c, const std::function<void()> &work)
    {
        const Together outcome = RunTogether(c, work);
        EXPECT_NE(outcome, Together::Failed) << c.LastError().toStdString();
        return outcome == Together::Done ? QString() : c.LastError();
    }

    qint64 Open(const CountScope &scope)
    {
        qint64 id = -1;
        const QString refused = Refusal(conn(), [&] { id = OpenCount(conn(), scope); });
        EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
        return id;
    }

    static CountLineInput Weighed(qint64 count, const QString &number, QList<double> parts, double tare = 0,
                                  qint64 replaces = -1)
    {
        CountLineInput in;
        in.countId = count;
        in.lotNumber = number;
        in.parts = parts;
        for (double p : parts)
            in.frames << QStringLiteral("ST,GS,+") + FormatFloat(QStringLiteral("0.000"), p) + QStringLiteral("kg");
        in.container = tare > 0 ? QStringLiteral("罐") : QString();
        in.tare = tare;
        in.replaces = replaces;
        return in;
    }

    // Saves a line as the window does: the earlier line of the lot, if any, is replaced.
    static QString Count(Connection &c, qint64 count, const QString &number, double kg)
    {
        QString problem;
        CountLineInput in = Weighed(count, number, {kg});
        in.replaces = FindCountLot(c, count, number, &problem).liveLine;
        return Refusal(c, [&] { SaveCountLine(c, in); });
    }

    static QString Post(Connection &c, qint64 count, Uncounted uncounted = Uncounted::Leave)
    {
        return Refusal(c, [&] { PostCount(c, count, uncounted); });
    }
};
