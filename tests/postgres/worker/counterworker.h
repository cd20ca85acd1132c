#pragma once
#include "datalayer/numbertext.h"
#include "sales/salestatements.h"

#include <QDate>

// Sale i of a counter in the two-counter test: 0.1 to 1.9 kg in 0.1 steps on one of 50 days,
// the same however often the sale is tried, under the counter key "<counter>-<i>". Spread over
// days so that keeping a day's statistics after each sale reads a day's sales, not all of them.
inline double WeightOfSale(const QString &counter, int i)
{
    return (1 + (i * 7 + counter.at(0).unicode()) % 19) / 10.0;
}

inline QString CounterKeyOf(const QString &counter, int i)
{
    return counter + QLatin1Char('-') + QString::number(i);
}

inline SaleFields CounterSale(const QString &counter, int i)
{
    SaleFields sale;
    sale.lotNumber = QStringLiteral("L1");
    sale.variety = QStringLiteral("龙井");
    sale.customer = QStringLiteral("O'Brien");
    sale.customerType = QStringLiteral("零售客户");
    sale.date = QDate(2026, 12, 10).addDays(i % 50);
    sale.unitPrice = QStringLiteral("10");
    sale.weight = FormatGeneral(WeightOfSale(counter, i));
    sale.amount = FormatGeneral(10 * WeightOfSale(counter, i));
    sale.received = sale.amount;
    sale.rawNet = QStringLiteral("毛茶");
    sale.counterKey = CounterKeyOf(counter, i);
    return sale;
}
