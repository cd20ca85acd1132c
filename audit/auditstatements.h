#pragma once
#include <QDate>
#include <QString>
#include <QStringList>

// What the lists of "库存变动与修改记录" are filtered by; an empty text or an invalid date
// filters nothing.
struct AuditFilter {
    qint64 lotId = -1; // the journal of one lot, opened from the inventory list
    QString subject;   // the journal: the lot number; the change log: the table
    QDate from, to;    // both days included
    QString user;
    QString kind;      // the journal: 类型; the change log: 操作
};

// The stock journal and the change log, oldest first, as filtered. Texts are quoted.
QString StockJournalStatement(const AuditFilter &filter);
QString ChangeLogStatement(const AuditFilter &filter);

// The kinds each list's kind box offers after "全部".
QStringList StockJournalKinds();
QStringList ChangeLogOperations();
// The tables the change log covers.
QStringList ChangeLogTables();
