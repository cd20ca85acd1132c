#pragma once
#include <QDate>
#include <QString>

class Connection;

// A year of a shop's books, made the same way every run: lots of five varieties from three
// suppliers, one to three sales on most days (some with a time of day, some of older rows
// that name their lot by number only), expenses, debts and repayments, returns, a cleaning,
// ten settled lots (half settled through the settlement, half marked before the journal), and
// today's stock count, which found two lots short.
struct ShopYear {
    QDate first;
    QDate last; // today
    double settledMargin = 0; // the margin of the settled lots, counted here from what was stored
    QString settledThrough; // the variety of lot 0, whose price history the tests read
};

ShopYear MakeShopYear(Connection &conn);
