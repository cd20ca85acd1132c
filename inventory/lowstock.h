#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// Stock running low: a variety whose stock in hand (the sum of its lots' 剩余重量) is below the
// minimum set for it in 品种管理.最低库存. The inventory list marks its lots, and the reminder
// watch says so once a day (品种管理.低库存提醒日期 holds the day it was last told).

struct LowStock {
    QString variety;
    double inHand = 0;
    double minimum = 0;
};

// The varieties below their minimum now; those of them not told yet on that day.
QList<LowStock> LowStockNow(Connection &conn);
QList<LowStock> LowStockToTell(Connection &conn, const QDate &today);
// Records that the varieties were told on that day.
QString MarkLowStockToldStatement(const QStringList &varieties, const QDate &today);

// The notice: one line per variety, "铁观音：库存 3.200 Kg，低于最低库存 5 Kg".
QString LowStockText(const QList<LowStock> &low);

