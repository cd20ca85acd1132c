#pragma once
#include <QString>

#include "datalayer/runsql.h"

#include <functional>

class Connection;

// The change log (修改记录): every addition of a money row (a debt, a repayment, an expense, a
// return), and every change or deletion of a sale, a lot, a return, a debt row, an
// expense, a contact or an account writes one row, in the same transaction as the change, with
// the user, the table, the row's key and its old and new values as readable text.
namespace changeop {
inline const QString Add = QStringLiteral("新增");
inline const QString Change = QStringLiteral("修改");
inline const QString Delete = QStringLiteral("删除");
inline const QString Reopen = QStringLiteral("撤销日结");
} // namespace changeop

// Runs sql, a change or deletion of row id of table, and logs what it did; the caller holds the
// transaction. The text reads "重量: 1.5 → 2; 备注: 甲 → 乙" (a deletion: "重量: 1.5; ..."); a column
// named 密码 never shows a value, only that it changed. Returns the rows the statement changed: 0 (the row is gone) logs nothing, and a
// change that left every value as it was logs nothing either.
// A reason, when given, follows the values as "; 原因: ...".
// Runs sql, an insert into table, and logs the new row's values as "金额: 45; 事项: ..."; the
// caller holds the transaction. Gives the new row's key.
qint64 LoggedRowInsert(Connection &conn, const QString &table, const QString &sql);

// Who writes now and when, as the money tables' 用户 and 时间 store them: "'admin','2026-12-02 10:00:00'".
QString WriterValues();

int LoggedRowWrite(Connection &conn, const QString &table, qint64 id, const QString &op, const QString &sql,
                   const QString &reason = QString());



