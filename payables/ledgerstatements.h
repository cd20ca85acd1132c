#pragma once
#include <QDate>
#include <QString>

class Connection;

// The statements of the 供应商往来 window, on both engines: the suppliers with their balance and
// its ageing, a supplier's rows, the lots still owed, and the statement (对账单) of a period.

// Every supplier on the ledger: 供应商, 应付余额 (the sum of its rows), what its lots still owe by
// their age on asOf (账龄1: 0–30 days, 账龄2: 31–60, 账龄3: 61–90, 账龄4: more than 90; a lot's age
// is counted from its 入库日期) and 待抵, the credit not yet used (paid ahead): 应付余额 = 账龄1 +
// 账龄2 + 账龄3 + 账龄4 − 待抵.
QString SupplierBalancesStatement(const QDate &asOf);

// A supplier's rows, newest first.
QString SupplierRowsStatement(const QString &supplier);

// A supplier's lots that still owe or hold a credit: ID (the lot's key), 编号, 日期, 总金额, 尚欠,
// oldest first.
QString SupplierLotsStatement(const QString &supplier);

// The statement of a period: a row 期初余额, the period's rows (日期, 类型, 编号, and the amount under
// 进货, 退货, 付款 or 调整; 余额 after it) and a row 期末余额. 进货 counts 期初 and 进货 rows, 付款 a
// payment and what a lot's intake paid, 退货 the returns' credits, each reversal under its row's.
QString SupplierStatementStatement(const QString &supplier, const QDate &from, const QDate &to);

// The statement's figures: closing = opening + purchases − returns − payments + adjustments.
struct StatementFigures {
    double opening = 0, purchases = 0, returns = 0, payments = 0, adjustments = 0, closing = 0;
};
StatementFigures ReadStatementFigures(Connection &conn, const QString &supplier, const QDate &from, const QDate &to);
