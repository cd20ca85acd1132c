#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class Connection;

// The supplier ledger (供应商往来): what the shop owes each supplier is the sum of its rows, each
// written in the transaction of what caused it and never changed; a mistake is reversed by a row
// of its own naming it (冲销ID). Allocations (供应商分摊) say which credit paid which lot, so that
// each lot shows what is still owed on it; they are append-only as well.
//
// Every function here runs inside the caller's transaction (RunTogether). On the server each takes
// the ledger's table lock first, so that two counters' ledger writes follow each other and every
// balance read inside one is the balance it writes against.

namespace ledgerkind {
inline const QString Opening = QStringLiteral("期初");        // owed by a lot from before the ledger, or imported
inline const QString Purchase = QStringLiteral("进货");       // + a lot's 总金额
inline const QString PaidAtIntake = QStringLiteral("进货付款"); // − a lot's 实付款 at intake
inline const QString Payment = QStringLiteral("付款");
inline const QString Return = QStringLiteral("退货");         // − a return's 退回金额
inline const QString Adjustment = QStringLiteral("调整");     // a senior user's, with a reason
} // namespace ledgerkind

// Money as the ledger counts it: whole fen.
qint64 Fen(double yuan);
// Fen as a number text for a statement ("-12.5" for -1250).
QString FenSql(qint64 fen);

// What the ledger charges for a lot: whether it was bought from a supplier at all (a blend or a
// net lot made by cleaning was not), its supplier, its day and its two amounts.
struct LotTerms {
    bool bought = false;
    QString supplier;
    QDate date;
    QString number;    // written on the rows for the reader; a new number alone changes nothing owed
    qint64 amount = 0; // 总金额
    qint64 paid = 0;   // 实付款 at intake
    bool operator==(const LotTerms &other) const;
};
// The lot's terms as stored now; bought is false when the lot is gone.
LotTerms ReadLotTerms(Connection &conn, qint64 lotId);

// A lot bought at intake: its 总金额 owed and its 实付款 paid, as two rows under its supplier.
void LedgerLotBought(Connection &conn, qint64 lotId);
// Lots bought before they were kept on the ledger (an import): what each still owes, 总金额 −
// 实付款, as one 期初 row. The lots' suppliers are allocated once, at the end.
void LedgerLotsOpened(Connection &conn, const QList<qint64> &lotIds);
// A lot corrected: when its supplier, day or amounts changed (before: its terms before the
// update), its charges are reversed and written anew; a new supplier takes its other rows along.
void LedgerLotCorrected(Connection &conn, qint64 lotId, const LotTerms &before);
// A lot deleted: its charges are reversed; its returns and adjustments stand.
void LedgerLotDeleted(Connection &conn, qint64 lotId);
// A return to the supplier (row of 退货管理 just written): its 退回金额 is a credit on its lot.
void LedgerReturnMade(Connection &conn, qint64 returnId);
// A return withdrawn: its credit is reversed (a return from before the ledger wrote none).
void LedgerReturnWithdrawn(Connection &conn, qint64 returnId);

// A payment to a supplier, as the window gives it (the amount checked by PaymentProblem).
struct SupplierPayment {
    QString supplier;
    QDate date;
    double amount = 0;
    QString method;          // one of kPaymentMethods
    bool fromDrawer = false; // cash taken from the drawer: the day close counts it
    QString note;
    QList<qint64> lots;      // the lots the clerk picked to pay, in order; empty: oldest first
    // The balance the clerk saw when agreeing to pay more than it; empty: no more than the balance.
    std::optional<double> agreedAboveBalance;
};
// Why these texts cannot be paid, or empty; the notice names the field.
QString PaymentProblem(const QString &supplier, const QString &amount, const QString &method, bool fromDrawer);
// Writes the payment (change-logged) and its allocations; gives its key. A day closed is refused
// with its notice; a payment above the balance without the clerk's word for that very balance
// (another counter may have paid meanwhile) is refused with AboveBalanceText.
qint64 PaySupplier(Connection &conn, const SupplierPayment &payment);
QString AboveBalanceText(double amount, double balance);
inline const QString kAboveBalanceQuestion = QStringLiteral("付款金额大于应付余额，多付的部分将作为预付款。是否确定付款？");

// A senior user's adjustment: amount + owes more, − owes less. An increase belongs to a lot of the
// supplier (lotId); a decrease may be the whole account's (-1).
struct SupplierAdjustment {
    QString supplier;
    QDate date;
    double amount = 0;
    qint64 lotId = -1;
    QString reason;
};
QString AdjustmentProblem(const QString &supplier, const QString &amount, const QString &reason);
qint64 AdjustSupplier(Connection &conn, const SupplierAdjustment &adjustment);
inline const QString kIncreaseNeedsLot = QStringLiteral("增加应付款的调整须选择所属的库存!");
inline const QString kLotOfAnotherSupplier = QStringLiteral("所选库存不是此供应商的进货!");

// Reverses a payment or an adjustment (a row the window wrote) with a reason; gives the reversing
// row's key. Refused: a row of another kind, one reversed already (perhaps by another counter), a
// payment of a closed day.
qint64 ReverseSupplierRow(Connection &conn, qint64 rowId, const QString &reason);
inline const QString kNotReversible = QStringLiteral("只能冲销付款或调整；进货和退货随库存和退货的修改、删除而冲销!");
inline const QString kReversedAlready = QStringLiteral("此记录已经冲销（可能刚由其他柜台冲销）!");

// What the shop owes the supplier now (negative: paid ahead).
double SupplierBalance(Connection &conn, const QString &supplier);
// What is still owed on the lot under its supplier (negative: a credit not yet used).
double LotOwed(Connection &conn, const QString &supplier, qint64 lotId);

// Allocates the supplier's open credits (payments, credit adjustments, lots left in credit),
// oldest first, to the lots still owed, oldest first, after giving back what a lot or a credit no
// longer holds. Every write above runs it; it writes nothing when everything is in place.
void ReconcileSupplier(Connection &conn, const QString &supplier);
