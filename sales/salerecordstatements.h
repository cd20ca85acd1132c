#pragma once
#include "datalayer/textmatch.h"
#include "datalayer/teakinds.h"

#include <QDate>
#include <QString>
#include <QStringList>

class Connection;
class RowAsLoaded;

// What the sales records' panel holds when "修改(&E)" is pressed, as typed. The lot number
// is not here: a correction never moves a sale to another lot.
struct SaleRecordFields {
    QString rawNet, variety, origin, customer, customerType;
    QDate date;
    QString unitPrice, weight, amount, received, remark;
    QString paymentMethod = QStringLiteral("现金");
};


// The whole list as the screen first shows it.
QString SaleRecordFirstStatement();
// The query bar: 0 "全部", 1 编号, 2 品种, 3 产地, 4 日期 (the date), 5 客户, 6 付款方式 (a stored
// NULL matches 现金).
QString SaleRecordListStatement(int choice, const QString &value, const QDate &date, TextMatch match = TextMatch::Exact);

// Texts quoted, numbers as typed (checked first); the sale is addressed by its key. A weight typed
// over the scale's (weightRetyped) stores 称重 false: the sale no longer holds a weighed figure.
QString SaleRecordUpdateStatement(const SaleRecordFields &f, qint64 id, bool weightRetyped = false);
QString SaleRecordDeleteStatement(qint64 id);

// The correction and the deletion of a sale, as the screen loaded it, inside the caller's
// transaction, change-logged. A sale changed since it was loaded (another counter) is refused
// with kSaleChanged. A changed weight moves the difference out of (or back into) the sale's lot,
// guarded like a sale (WriteRefused(NoStockText)); a deletion puts the weight back; both
// journalled (销售修改, 销售删除). A sale dated, or moved to a date, on or before a closed day is
// refused with the day's notice. A sale of a settled lot keeps its weight:
// WriteRefused(kSaleLotSettled). Give the rows changed (0: the sale is gone).
int CorrectSale(Connection &conn, const SaleRecordFields &f, const RowAsLoaded &loaded);
int DeleteSale(Connection &conn, const RowAsLoaded &loaded);
inline const QString kSaleLotSettled = QStringLiteral("此销售记录的商品已结算，不能修改重量或删除!");
inline const QString kStoredValueNeedsMember = QStringLiteral("这笔销售没有会员，不能改为储值支付!");
inline const QString kSaleChanged = QStringLiteral("此销售记录刚被其他柜台修改，请重新选择后再修改!");

// The part of a corrected sale paid from the member's stored value: all of 实收款 when the method
// is now 储值, none when it no longer is (or is now 赊账), else the part stored, at most 实收款.
double BalancePartAfterCorrection(double storedPart, const QString &storedMethod, const QString &method,
                                  double received);

// Why "=" cannot price these texts, or empty; the notice names the field.
QString SaleRecordPricingProblem(const QString &unitPrice, const QString &weight);
// Why a correction cannot be saved with these texts, or empty; the first field at fault, top down.
QString SaleRecordInputProblem(const SaleRecordFields &f);

// What the customer still owes for a sale ("0.00"), or empty when nothing or when a text is
// not a number.
QString SaleDebtAmount(const QString &amount, const QString &received);
// What the counter recorded as owed when the sale was made (its 欠款 row was written then); 0 for
// a sale paid in full, an older sale or one gone.
double StoredSaleOwed(Connection &conn, qint64 saleId);
