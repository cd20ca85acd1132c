#pragma once
#include "datalayer/numbertext.h"
#include "sales/salestatements.h"

#include <QDate>

// A sale of w kg from a lot in the stocktaking tests, as a counter rings it up: today, so that
// no close refuses it, under its own counter key.
inline SaleFields StocktakeSale(const QString &lotNumber, double w, const QString &counterKey)
{
    SaleFields sale;
    sale.lotNumber = lotNumber;
    sale.variety = QStringLiteral("龙井");
    sale.customerType = QStringLiteral("零售客户");
    sale.date = QDate::currentDate();
    sale.unitPrice = QStringLiteral("100");
    sale.weight = FormatGeneral(w);
    sale.amount = FormatGeneral(100 * w);
    sale.received = sale.amount;
    sale.rawNet = QStringLiteral("毛茶");
    sale.counterKey = counterKey;
    return sale;
}
