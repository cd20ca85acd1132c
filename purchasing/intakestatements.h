#pragma once
#include "datalayer/textmatch.h"

#include <QDate>
#include <QString>

class Connection;
class RowAsLoaded;

// What the intake panel holds when a lot is bought or corrected, as typed.
struct IntakeFields {
    QString lotNumber, variety, origin, supplier;
    QString rawPrice, totalWeight, remaining, amount; // numbers, as typed
    QString packaging;
    QDate date;
    QString handler, paid, remark;
    QString rawNet; // "毛茶" or "净茶"
    QString salePrice; // 销售单价 the counter sells at; may stay empty (none yet)
};

// The newest-first list of every lot, purchased and blended.
QString IntakeAllStatement();
// The filter bar: choice 0 "全部", 1 编号, 2 品种, 3 产地, 4 供应商, 5 经办人, 6 入库日期.
QString IntakeListStatement(int choice, const QString &value, const QDate &date, TextMatch match = TextMatch::Exact);

// Texts quoted, numbers as typed (IntakeInputProblem has checked them).
QString IntakeInsertStatement(const IntakeFields &lot);
// The correction of a lot whose 剩余重量 was loaded as loadedRemaining: the weight moves by the
// difference to the typed one (relative, as every change of stock).
QString IntakeUpdateStatement(const IntakeFields &lot, qint64 lotId, double loadedRemaining);

// The writes of the intake screen, each inside the caller's transaction (RunTogether): the lot
// with its 入库 journal line; a correction, change-logged, whose change of 剩余重量 is journalled
// as 手改; a deletion, change-logged. The last two are of the lot as the screen loaded it: one
// changed since (sold from, corrected, settled) is refused with WriteRefused(kLotChanged); they
// give the rows changed (0: the lot is gone). Each keeps the supplier ledger in step (what the
// lot owes its supplier).
void RecordIntake(Connection &conn, const IntakeFields &lot);
int CorrectIntake(Connection &conn, const IntakeFields &lot, const RowAsLoaded &loaded);
int DeleteIntake(Connection &conn, const RowAsLoaded &loaded);

// Why these texts cannot be stored as a lot, or empty: the notice names the field.
QString IntakeInputProblem(const IntakeFields &lot);

// "=": 总金额 is price × weight with two decimals; 实付款 takes the amount and 剩余重量 the
// weight as typed. Throws ConvertError when the price or the weight is not a number.
struct IntakeAmounts {
    QString amount, paid, remaining;
};
IntakeAmounts ComputeIntakeAmounts(const QString &rawPrice, const QString &totalWeight);

// Whether the stored lot's stock has moved since its purchase (sales, returns, corrections):
// its remaining weight is no longer its total weight. Throws DbError when the read fails.
bool LotStockMoved(Connection &conn, qint64 lotId);
// The question "=" asks before it puts the total weight into a moved lot's remaining weight.
inline const QString kResetRemaining = QStringLiteral("是否确定将剩余重量重置为总重量(此商品已有售出或退货)!");

// The automatic lot number: the variety's pinyin initial, the date as "mmdd" and the weight
// rounded to a whole number of at least three digits (铁观音, 26 April, 12.5 -> T0426013).
// Throws ConvertError when the weight is not a number.
QString AutoLotNumber(const QString &variety, const QDate &date, const QString &totalWeight);
