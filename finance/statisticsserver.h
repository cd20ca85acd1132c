#pragma once
#include "finance/statisticsstatements.h"

#include <QDate>
#include <QList>
#include <QStringList>

class Connection;

// The statistics passes on a book on the database server, with the results the file's passes
// give (finance/statisticsstatements.h), inside the caller's transaction. Each first locks
// 销售统计 against other writers until the transaction ends: two counters rebuilding at once
// would otherwise each insert every day, neither deleting the rows the other had not committed.
void ServerStatisticsPass(Connection &conn, StatisticsPass pass);
void ServerRefreshDays(Connection &conn, const QList<QDate> &days);
// The statements of ServerRefreshDays, for a write that sends them with its own at once.
QStringList ServerRefreshDaysStatements(const QList<QDate> &days);
