/*
 * Writes the supplier ledger: rows in 供应商往来 as lots are bought, opened, corrected or deleted, as
 * returns are made or withdrawn, and as clerks pay, adjust or reverse, plus allocation rows in
 * 供应商分摊. Money is held as whole fen (qint64) and turned into SQL text by FenSql. Each write
 * function takes the ledger lock before its first ledger write and only inserts rows; a change is
 * a new row naming the old one through 冲销ID. Each then calls ReconcileSupplier for every supplier
 * it touched. ReconcileSupplier reads lots, credits and allocation pairs through readLedger, gives
 * back allocations beyond what a lot or credit now holds, newest first, then spends open credits
 * on owing lots, oldest first.
 */
#include "payables/supplierledger.h"

#include "datalayer/changelog.h"
#include "datalayer/closeddays.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/dialogtexts.h"
#include "datalayer/numbertext.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/transaction.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace {

// LedgerReturnWithdrawn matches the literal '退货管理', so the two texts have to agree.
const QString kReturnsTable = QStringLiteral("退货管理");

// One row of the ledger, as written.
struct LedgerRow {
    // insertStatement does not write it; it is filled only when a row is read back.
    qint64 id = -1;
    QDate date;
    QString supplier, kind;
    // In fen: a positive amount raises what is owed, a negative one lowers it.
    qint64 amount = 0;
    // lot, reverses and sourceId use -1 for none, which orNull writes as NULL.
    qint64 lot = -1;
    QString number, method;
    bool fromDrawer = false;
    qint64 reverses = -1;
    QString sourceTable;
    qint64 sourceId = -1;
    QString note;
};

QString orNull(qint64 id)
{
    // Any negative id becomes NULL, so -1 serves as "none" for every key column.
    return id < 0 ? QStringLiteral("NULL") : QString::number(id);
}

QString textOrNull(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("NULL") : QuotedStr(text);
}

// The supplier as a statement compares it: the columns compare case-insensitively on both engines.
QString ofSupplier(const QString &column, const QString &supplier)
{
    return column + QStringLiteral(" = ") + QuotedStr(supplier);
}

// Two counters' ledger writes follow each other on the server; the file's write transaction
// holds every other writer off already. Taken before the transaction's first write to the ledger,
// so that no counter waits for it while holding what the other waits for.
void lockLedger(Connection &conn)
{
    // Only on the server engine. SHARE ROW EXCLUSIVE conflicts with itself, so a second counter's
    // lockLedger waits until the first transaction ends, while plain reads go on.
    if (conn.OnServer())
        conn.ExecuteNative(QStringLiteral("LOCK TABLE 供应商往来 IN SHARE ROW EXCLUSIVE MODE"));
}

QString insertStatement(const LedgerRow &r)
{
    // WriterValues is a single list entry but fills both 用户 and 时间 by position. A row with no
    // valid date is written on today's date.
    return QStringLiteral("insert into 供应商往来(日期,供应商,类型,金额,库存ID,编号,付款方式,从钱箱,冲销ID,来源表,来源ID,用户,时间,"
                          "备注) values(") +
           QStringList{QuotedStr(DateToStr(r.date.isValid() ? r.date : QDate::currentDate())),
                       QuotedStr(r.supplier),
                       QuotedStr(r.kind),
                       FenSql(r.amount),
                       orNull(r.lot),
                       textOrNull(r.number),
                       textOrNull(r.method),
                       r.fromDrawer ? QStringLiteral("true") : QStringLiteral("false"),
                       orNull(r.reverses),
                       textOrNull(r.sourceTable),
                       orNull(r.sourceId),
                       WriterValues(),
                       textOrNull(r.note)}
               .join(u',') +
           u')';
}

qint64 insertRow(Connection &conn, const LedgerRow &r)
{
    conn.Execute(insertStatement(r));
    // Gives the key the database assigned to the row just inserted.
    return conn.LastInsertId();
}

// A row a user wrote (a payment, an adjustment, a reversal of one) is change-logged from its birth.
qint64 insertLoggedRow(Connection &conn, const LedgerRow &r)
{
    return LoggedRowInsert(conn, tables::SupplierLedger, insertStatement(r));
}

// This order fixes the indexes 0–12 that readRows reads by.
const QString kRowColumns = QStringLiteral("ID,日期,供应商,类型,金额,库存ID,编号,付款方式,从钱箱,冲销ID,来源表,来源ID,备注");

std::vector<LedgerRow> readRows(Connection &conn, const QString &where)
{
    Query q(&conn, QStringLiteral("supplier ledger rows"));
    // where is a condition on alias r. Rows come back in key order, oldest written first.
    q.Reopen(QStringLiteral("Select ") + kRowColumns + QStringLiteral(" From 供应商往来 r where ") + where +
             QStringLiteral(" Order By ID"));
    std::vector<LedgerRow> rows;
    for (int i = 0; i < q.RecordCount(); ++i) {
        LedgerRow r;
        r.id = qint64(q.Number(i, 0));
        // Keeps only the first ten characters, so a stored date with a time part reads as its day.
        r.date = QDate::fromString(q.Text(i, 1).left(10), QStringLiteral("yyyy-MM-dd"));
        r.supplier = q.Text(i, 2);
        r.kind = q.Text(i, 3);
        r.amount = Fen(q.Number(i, 4));
        // NULL keys become -1, matching orNull, so a row read and written again keeps its NULLs.
        r.lot = q.IsNull(i, 5) ? -1 : qint64(q.Number(i, 5));
        r.number = q.Text(i, 6);
        r.method = q.Text(i, 7);
        r.fromDrawer = q.Cell(i, 8).AsBoolean();
        r.reverses = q.IsNull(i, 9) ? -1 : qint64(q.Number(i, 9));
        r.sourceTable = q.Text(i, 10);
        r.sourceId = q.IsNull(i, 11) ? -1 : qint64(q.Number(i, 11));
        r.note = q.Text(i, 12);
        rows.push_back(r);
    }
    return rows;
}

// Rows that stand: neither a reversal nor reversed.
QString standing()
{
    // Leaves out any row with 冲销ID set and any row some other row names. This way the correction
    // and deletion loops never reverse a reversal or reverse the same row twice.
    return QStringLiteral("r.冲销ID IS NULL AND NOT EXISTS (SELECT 1 FROM 供应商往来 x WHERE x.冲销ID = r.ID)");
}

std::vector<LedgerRow> standingRowsOfLot(Connection &conn, qint64 lotId)
{
    return readRows(conn, QStringLiteral("r.库存ID = ") + QString::number(lotId) + QStringLiteral(" AND ") + standing());
}

bool isCharge(const LedgerRow &r)
{
    // Only these come from a lot's own terms; returns and adjustments are not charges and outlive
    // a correction or deletion.
    return r.kind == ledgerkind::Opening || r.kind == ledgerkind::Purchase || r.kind == ledgerkind::PaidAtIntake;
}

// The reversal of a row: the same row with the opposite amount, on the same day, naming it.
LedgerRow reversalOf(const LedgerRow &r, const QString &why)
{
    // Copies lot, supplier, kind and source as well, so the reversal lands under the same lot and
    // statement column as the row it undoes.
    LedgerRow back = r;
    back.amount = -r.amount;
    back.reverses = r.id;
    back.note = why;
    return back;
}

// The lot's charges as its terms make them: 总金额 owed, 实付款 paid.
void writeCharges(Connection &conn, qint64 lotId, const LotTerms &t)
{
    LedgerRow r;
    r.date = t.date;
    r.supplier = t.supplier;
    r.lot = lotId;
    r.number = t.number;
    r.sourceTable = tables::Stock;
    r.sourceId = lotId;
    // A zero amount writes no row. Example: 总金额 1000.00 and 实付款 400.00 write +100000 and −40000
    // fen, leaving 600.00 owed.
    if (t.amount != 0) {
        r.kind = ledgerkind::Purchase;
        r.amount = t.amount;
        insertRow(conn, r);
    }
    if (t.paid != 0) {
        r.kind = ledgerkind::PaidAtIntake;
        r.amount = -t.paid;
        insertRow(conn, r);
    }
}

qint64 sumOf(Connection &conn, const QString &sql)
{
    Query q(&conn, QStringLiteral("supplier sum"));
    q.Reopen(sql);
    // A query with no row counts as 0.
    return q.IsEmpty() ? 0 : Fen(q.Number(0, 0));
}

qint64 balanceOf(Connection &conn, const QString &supplier)
{
    // Sums every row, reversals included; the result is negative when paid ahead.
    return sumOf(conn, QStringLiteral("Select sum(金额) From 供应商往来 where ") + ofSupplier(QStringLiteral("供应商"), supplier));
}

// What the lot owes under the supplier: its rows, less what paid it, plus what its credit paid.
qint64 lotOwed(Connection &conn, const QString &supplier, qint64 lotId)
{
    const QString lot = QString::number(lotId);
    // The lot's rows, minus allocations into it, plus allocations it made as a credit source, each
    // coalesced to 0. Rows of 1000 with 600 allocated in leave 400. A −200 credit lot that paid
    // 150 elsewhere leaves −50.
    return sumOf(conn, QStringLiteral("Select coalesce((Select sum(金额) From 供应商往来 where 库存ID = ") + lot +
                           QStringLiteral(" and ") + ofSupplier(QStringLiteral("供应商"), supplier) +
                           QStringLiteral("), 0) - coalesce((Select sum(金额) From 供应商分摊 where 库存ID = ") + lot +
                           QStringLiteral(" and ") + ofSupplier(QStringLiteral("供应商"), supplier) +
                           QStringLiteral("), 0) + coalesce((Select sum(金额) From 供应商分摊 where 来源库存ID = ") + lot +
                           QStringLiteral(" and ") + ofSupplier(QStringLiteral("供应商"), supplier) + QStringLiteral("), 0)"));
}

void allocate(Connection &conn, const QString &supplier, qint64 paymentId, qint64 creditLot, qint64 lot, qint64 amount)
{
    // Every call names one source, either a credit row (付款ID) or a credit lot (来源库存ID), with the
    // other NULL. A negative amount takes back part of an earlier allocation, so this table too
    // only gains rows.
    conn.Execute(QStringLiteral("insert into 供应商分摊(供应商,付款ID,来源库存ID,库存ID,金额,用户,时间) values(") + QuotedStr(supplier) +
                 u',' + orNull(paymentId) + u',' + orNull(creditLot) + u',' + QString::number(lot) + u',' + FenSql(amount) +
                 u',' + WriterValues() + u')');
}

QDate dayOf(const QString &text)
{
    // Malformed text gives an invalid QDate, which insertStatement writes as today.
    return QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

qint64 Fen(double yuan)
{
    // Rounds to the nearest fen, so floating noise disappears: 19.999999 yuan gives 2000.
    return std::llround(yuan * 100);
}

QString FenSql(qint64 fen)
{
    // The sign is split off first so the remainder is never negative: -1250 gives "-12.50" and 5
    // gives "0.05".
    const qint64 whole = std::llabs(fen);
    return (fen < 0 ? QStringLiteral("-") : QString()) + QString::number(whole / 100) + u'.' +
           QString::number(whole % 100).rightJustified(2, u'0');
}

bool LotTerms::operator==(const LotTerms &o) const
{
    // Supplier is compared case-insensitively, and number is left out, so a renumbered lot
    // compares equal and LedgerLotCorrected writes nothing.
    return bought == o.bought && supplier.compare(o.supplier, Qt::CaseInsensitive) == 0 && date == o.date &&
           amount == o.amount && paid == o.paid;
}

LotTerms ReadLotTerms(Connection &conn, qint64 lotId)
{
    Query q(&conn, QStringLiteral("lot terms"));
    // The seventh column counts the 毛茶加工 rows that produced this lot as their 净茶ID.
    q.Reopen(QStringLiteral("Select 配茶,供应商,入库日期,编号,总金额,实付款,(Select count(*) From 毛茶加工 made where made.净茶ID = "
                            "lot.ID) From 库存管理 lot where ID = ") +
             QString::number(lotId));
    LotTerms t;
    if (q.IsEmpty())
        return t;
    // Bought only when 配茶 is unset and no 毛茶加工 row produced the lot. A missing lot returns the
    // defaults, bought false.
    t.bought = !q.Cell(0, 0).AsBoolean() && q.Number(0, 6) == 0;
    t.supplier = q.Text(0, 1);
    t.date = dayOf(q.Text(0, 2));
    t.number = q.Text(0, 3);
    t.amount = Fen(q.Number(0, 4));
    t.paid = Fen(q.Number(0, 5));
    return t;
}

void LedgerLotBought(Connection &conn, qint64 lotId)
{
    lockLedger(conn);
    const LotTerms t = ReadLotTerms(conn, lotId);
    // A lot not bought, or gone, writes nothing and reconciles nothing.
    if (!t.bought)
        return;
    writeCharges(conn, lotId, t);
    // Reconciling lets an open credit, such as a payment made ahead, pay the new lot at once.
    ReconcileSupplier(conn, t.supplier);
}

void LedgerLotsOpened(Connection &conn, const QList<qint64> &lotIds)
{
    lockLedger(conn);
    QStringList suppliers;
    for (const qint64 id : lotIds) {
        const LotTerms t = ReadLotTerms(conn, id);
        // Only a lot with nothing left writes no row; a lot paid beyond its amount writes a
        // negative 期初 row, a credit.
        if (!t.bought || t.amount == t.paid)
            continue;
        LedgerRow r;
        r.date = t.date;
        r.supplier = t.supplier;
        r.kind = ledgerkind::Opening;
        r.amount = t.amount - t.paid;
        r.lot = id;
        r.number = t.number;
        r.sourceTable = tables::Stock;
        r.sourceId = id;
        r.note = QStringLiteral("总金额−实付款");
        insertRow(conn, r);
        // Suppliers are gathered case-insensitively, so each is reconciled once, after all lots
        // are written.
        if (!suppliers.contains(t.supplier, Qt::CaseInsensitive))
            suppliers << t.supplier;
    }
    for (const QString &s : suppliers)
        ReconcileSupplier(conn, s);
}

void LedgerLotCorrected(Connection &conn, qint64 lotId, const LotTerms &before)
{
    // Read after the caller's update. If nothing compared has changed, or the lot is no longer
    // bought, nothing is written and no lock is taken.
    const LotTerms after = ReadLotTerms(conn, lotId);
    if (!after.bought || after == before)
        return;
    lockLedger(conn);
    const bool moved = after.supplier.compare(before.supplier, Qt::CaseInsensitive) != 0;
    const QString why = QStringLiteral("库存修改");
    // Only standing rows are visited, so charges an earlier correction already reversed are
    // skipped and repeated corrections never reverse twice.
    for (const LedgerRow &r : standingRowsOfLot(conn, lotId)) {
        if (isCharge(r)) {
            insertRow(conn, reversalOf(r, why));
        } else if (moved) {
            // Its returns and adjustments go with the lot to its supplier now.
            insertRow(conn, reversalOf(r, why));
            // A standing row names nothing, so the copy under the new supplier also has no 冲销ID;
            // its id is not written.
            LedgerRow copy = r;
            copy.supplier = after.supplier;
            insertRow(conn, copy);
        }
    }
    // Written after the reversals, so they are the lot's only standing charges.
    writeCharges(conn, lotId, after);
    // Allocations into the lot under the old supplier now exceed its balance there and are given
    // back by this call. The new supplier is reconciled only when the lot moved.
    ReconcileSupplier(conn, before.supplier);
    if (moved)
        ReconcileSupplier(conn, after.supplier);
}

void LedgerLotDeleted(Connection &conn, qint64 lotId)
{
    lockLedger(conn);
    QStringList suppliers;
    for (const LedgerRow &r : standingRowsOfLot(conn, lotId)) {
        // Returns and adjustments stay, so a return left on a deleted lot keeps its credit with
        // the supplier.
        if (!isCharge(r))
            continue;
        insertRow(conn, reversalOf(r, QStringLiteral("库存删除")));
        if (!suppliers.contains(r.supplier, Qt::CaseInsensitive))
            suppliers << r.supplier;
    }
    for (const QString &s : suppliers)
        ReconcileSupplier(conn, s);
}

void LedgerReturnMade(Connection &conn, qint64 returnId)
{
    lockLedger(conn);
    Query q(&conn, QStringLiteral("return credit"));
    // The lot's supplier wins over the return's own 供应商; the return's is used only when the lot is
    // gone.
    q.Reopen(QStringLiteral("Select ret.退回金额, ret.退回日期, ret.库存ID, ret.编号, coalesce(lot.供应商, ret.供应商) From 退货管理 ret "
                            "LEFT JOIN 库存管理 lot ON lot.ID = ret.库存ID where ret.ID = ") +
             QString::number(returnId));
    // A missing return, or a 退回金额 that rounds to 0 fen, writes nothing.
    if (q.IsEmpty() || Fen(q.Number(0, 0)) == 0)
        return;
    LedgerRow r;
    r.date = dayOf(q.Text(0, 1));
    r.supplier = q.Text(0, 4);
    r.kind = ledgerkind::Return;
    r.amount = -Fen(q.Number(0, 0));
    // With no lot, the row has no 库存ID, and readLedger counts it among the account's credit rows.
    r.lot = q.IsNull(0, 2) ? -1 : qint64(q.Number(0, 2));
    r.number = q.Text(0, 3);
    r.sourceTable = kReturnsTable;
    r.sourceId = returnId;
    insertRow(conn, r);
    ReconcileSupplier(conn, r.supplier);
}

void LedgerReturnWithdrawn(Connection &conn, qint64 returnId)
{
    lockLedger(conn);
    // Only standing 退货 rows sourced from this return are reversed. A return that never wrote one
    // finds none, and nothing is written.
    for (const LedgerRow &r :
         readRows(conn, QStringLiteral("r.来源表 = '退货管理' AND r.来源ID = ") + QString::number(returnId) +
                            QStringLiteral(" AND r.类型 = '退货' AND ") + standing())) {
        insertRow(conn, reversalOf(r, QStringLiteral("撤回退货")));
        ReconcileSupplier(conn, r.supplier);
    }
}

QString PaymentProblem(const QString &supplier, const QString &amount, const QString &method, bool fromDrawer)
{
    if (supplier.trimmed().isEmpty())
        return QStringLiteral("请选择供应商!");
    double v = 0;
    // The amount must parse and round to at least one fen: 0.004 rounds to 0 and is refused.
    if (!TryStrToFloat(amount, v) || Fen(v) <= 0)
        return QStringLiteral("请输入正确的付款金额!");
    if (const QString p = PaymentMethodProblem(method); !p.isEmpty())
        return p;
    if (fromDrawer && method != kCash)
        return QStringLiteral("只有现金付款可以从钱箱支出!");
    return {};
}

QString AboveBalanceText(double amount, double balance)
{
    return QStringLiteral("付款金额 ") + FormatFloat(QStringLiteral("0.00"), amount) + QStringLiteral(" 大于应付余额 ") +
           FormatFloat(QStringLiteral("0.00"), balance) + QStringLiteral("（可能刚由其他柜台付款），请核对后再付款!");
}

qint64 PaySupplier(Connection &conn, const SupplierPayment &p)
{
    lockLedger(conn);
    // The closed-day check and the balance read both come after the lock.
    RefuseClosedDays(conn, {p.date});
    const qint64 amount = Fen(p.amount);
    // Read under the lock: a counter paying the same supplier meanwhile has committed or waits.
    const qint64 balance = balanceOf(conn, p.supplier);
    // Paying above the balance passes only if the clerk agreed to this very balance in fen. With a
    // balance of 500.00, paying 800.00 with agreement at 500.00 goes through. If another counter
    // has paid 100.00 meanwhile, the balance is 400.00 and the payment is refused.
    if (amount > balance && (!p.agreedAboveBalance || Fen(*p.agreedAboveBalance) != balance))
        throw WriteRefused(AboveBalanceText(p.amount, balance / 100.0));
    LedgerRow r;
    r.date = p.date;
    r.supplier = p.supplier.trimmed();
    r.kind = ledgerkind::Payment;
    r.amount = -amount;
    r.method = p.method;
    r.fromDrawer = p.fromDrawer;
    r.note = p.note;
    const qint64 id = insertLoggedRow(conn, r);
    qint64 left = amount;
    // Picked lots are paid in the order given, each up to what it still owes, and lots owing
    // nothing or in credit are skipped. Paying 800.00 over lots owing 300.00 and 600.00 allocates
    // 300.00 then 500.00. Any remainder is left to ReconcileSupplier.
    for (const qint64 lot : p.lots) {
        const qint64 owed = lotOwed(conn, r.supplier, lot);
        const qint64 paid = std::min(left, owed);
        if (paid <= 0)
            continue;
        allocate(conn, r.supplier, id, -1, lot, paid);
        left -= paid;
    }
    ReconcileSupplier(conn, r.supplier);
    return id;
}

QString AdjustmentProblem(const QString &supplier, const QString &amount, const QString &reason)
{
    if (supplier.trimmed().isEmpty())
        return QStringLiteral("请选择供应商!");
    double v = 0;
    // Either sign passes here; AdjustSupplier decides what each sign needs.
    if (!TryStrToFloat(amount, v) || Fen(v) == 0)
        return QStringLiteral("请输入正确的调整金额!");
    if (reason.trimmed().isEmpty())
        return QStringLiteral("请输入调整原因!");
    return {};
}

qint64 AdjustSupplier(Connection &conn, const SupplierAdjustment &a)
{
    lockLedger(conn);
    LedgerRow r;
    r.date = a.date;
    r.supplier = a.supplier.trimmed();
    r.kind = ledgerkind::Adjustment;
    r.amount = Fen(a.amount);
    r.note = a.reason.trimmed();
    // A named lot must be this supplier's bought lot. Without a lot, only a decrease is allowed;
    // it has no 库存ID and becomes an account credit row for ReconcileSupplier.
    if (a.lotId >= 0) {
        const LotTerms t = ReadLotTerms(conn, a.lotId);
        if (!t.bought || t.supplier.compare(r.supplier, Qt::CaseInsensitive) != 0)
            throw WriteRefused(kLotOfAnotherSupplier);
        r.lot = a.lotId;
        r.number = t.number;
    } else if (r.amount > 0) {
        throw WriteRefused(kIncreaseNeedsLot);
    }
    const qint64 id = insertLoggedRow(conn, r);
    ReconcileSupplier(conn, r.supplier);
    return id;
}

qint64 ReverseSupplierRow(Connection &conn, qint64 rowId, const QString &reason)
{
    lockLedger(conn);
    const std::vector<LedgerRow> rows = readRows(conn, QStringLiteral("r.ID = ") + QString::number(rowId));
    if (rows.empty())
        throw WriteRefused(Dialogs::kRowGone);
    const LedgerRow &r = rows.front();
    // Only payments and adjustments that are not themselves reversals can be reversed.
    if ((r.kind != ledgerkind::Payment && r.kind != ledgerkind::Adjustment) || r.reverses >= 0)
        throw WriteRefused(kNotReversible);
    // Read after the lock, so a reversal another counter has committed is seen here.
    if (sumOf(conn, QStringLiteral("Select count(*) From 供应商往来 where 冲销ID = ") + QString::number(rowId)) != 0)
        throw WriteRefused(kReversedAlready);
    // Cash back into a drawer already counted would change that day's close.
    if (r.kind == ledgerkind::Payment)
        RefuseClosedDays(conn, {r.date});
    const qint64 id = insertLoggedRow(conn, reversalOf(r, QStringLiteral("冲销：") + reason.trimmed()));
    ReconcileSupplier(conn, r.supplier);
    return id;
}

double SupplierBalance(Connection &conn, const QString &supplier)
{
    return balanceOf(conn, supplier) / 100.0;
}

double LotOwed(Connection &conn, const QString &supplier, qint64 lotId)
{
    return lotOwed(conn, supplier, lotId) / 100.0;
}

namespace {

// A lot of the supplier: what its rows come to, and what was allocated into and out of it.
struct LotItem {
    qint64 lot;
    QString date; // the lot's 入库日期, or its first row's day when the lot is gone
    // balance is the sum of the lot's rows, in is what was allocated into it, and out is what it
    // paid elsewhere as a credit. It still owes balance − in, and has −balance − out of credit
    // left.
    qint64 balance = 0, in = 0, out = 0;
};

// A payment or an account's adjustment: the credit it gives (reversals counted) and what it paid.
struct CreditRow {
    qint64 id;
    QString date;
    // credit is the row's amount plus its reversals, negated and floored at 0; out is what has
    // been allocated from it.
    qint64 credit = 0, out = 0;
};

// One pairing of credit and lot, with the newest allocation row that made it.
struct Pair {
    // payment and creditLot are -1 for NULL. newest is the largest allocation key of the group,
    // which giveBack sorts by.
    qint64 payment, creditLot, lot;
    qint64 amount, newest;
};

struct Ledger {
    std::vector<LotItem> lots;
    std::vector<CreditRow> credits;
    std::vector<Pair> pairs;
    // Map a lot key or a credit row key to its index in the vectors above.
    std::map<qint64, size_t> lotAt, creditAt;
};

Ledger readLedger(Connection &conn, const QString &supplier)
{
    Ledger l;
    Query q(&conn, QStringLiteral("reconcile"));
    // Groups the supplier's rows by lot. The date is 入库日期 while the lot exists and its earliest
    // row's day otherwise, cut to ten characters so it sorts as text.
    q.Reopen(QStringLiteral("Select r.库存ID, sum(r.金额), min(r.日期), max(k.入库日期) From 供应商往来 r LEFT JOIN 库存管理 k ON k.ID = "
                            "r.库存ID where ") +
             ofSupplier(QStringLiteral("r.供应商"), supplier) + QStringLiteral(" and r.库存ID IS NOT NULL Group By r.库存ID"));
    for (int i = 0; i < q.RecordCount(); ++i) {
        LotItem item{qint64(q.Number(i, 0)), q.IsNull(i, 3) ? q.Text(i, 2).left(10) : q.Text(i, 3).left(10)};
        item.balance = Fen(q.Number(i, 1));
        l.lotAt[item.lot] = l.lots.size();
        l.lots.push_back(item);
    }
    // Credit rows are the supplier's lotless rows that are not reversals: payments, account
    // adjustments and lotless returns, each netted with its reversals. A 500.00 payment that was
    // reversed gives credit 0.
    q.Reopen(QStringLiteral("Select s.ID, s.金额 + coalesce((Select sum(x.金额) From 供应商往来 x where x.冲销ID = s.ID), 0), s.日期 From "
                            "供应商往来 s where ") +
             ofSupplier(QStringLiteral("s.供应商"), supplier) + QStringLiteral(" and s.库存ID IS NULL and s.冲销ID IS NULL"));
    for (int i = 0; i < q.RecordCount(); ++i) {
        const CreditRow c{qint64(q.Number(i, 0)), q.Text(i, 2).left(10), std::max<qint64>(0, -Fen(q.Number(i, 1)))};
        l.creditAt[c.id] = l.credits.size();
        l.credits.push_back(c);
    }
    // Allocation rows are summed per pairing, and a pairing taken back in full sums to 0 and is
    // dropped. Each amount is added to the lot's in, the source lot's out and the credit's out,
    // whenever those are in this ledger.
    q.Reopen(QStringLiteral("Select 付款ID, 来源库存ID, 库存ID, sum(金额), max(ID) From 供应商分摊 where ") +
             ofSupplier(QStringLiteral("供应商"), supplier) + QStringLiteral(" Group By 付款ID, 来源库存ID, 库存ID"));
    for (int i = 0; i < q.RecordCount(); ++i) {
        const Pair p{q.IsNull(i, 0) ? -1 : qint64(q.Number(i, 0)), q.IsNull(i, 1) ? -1 : qint64(q.Number(i, 1)),
                     qint64(q.Number(i, 2)), Fen(q.Number(i, 3)), qint64(q.Number(i, 4))};
        if (p.amount == 0)
            continue;
        l.pairs.push_back(p);
        if (auto at = l.lotAt.find(p.lot); at != l.lotAt.end())
            l.lots[at->second].in += p.amount;
        if (auto at = l.lotAt.find(p.creditLot); p.creditLot >= 0 && at != l.lotAt.end())
            l.lots[at->second].out += p.amount;
        if (auto at = l.creditAt.find(p.payment); p.payment >= 0 && at != l.creditAt.end())
            l.credits[at->second].out += p.amount;
    }
    return l;
}

bool earlier(const QString &dateA, qint64 a, const QString &dateB, qint64 b)
{
    // yyyy-MM-dd text compares as days; a tie goes to the smaller key.
    return dateA != dateB ? dateA < dateB : a < b;
}

} // namespace

void ReconcileSupplier(Connection &conn, const QString &supplier)
{
    // All passes work on this one in-memory copy, which is updated as each allocation is written,
    // so later passes see earlier give-backs.
    Ledger l = readLedger(conn, supplier);
    // Gives back `excess` of the pairs `mine` picks, newest first, keeping every tally in step.
    auto giveBack = [&](qint64 excess, const std::function<bool(const Pair &)> &mine) {
        if (excess <= 0)
            return;
        std::vector<Pair *> chosen;
        for (Pair &p : l.pairs)
            if (p.amount > 0 && mine(p))
                chosen.push_back(&p);
        // Newest allocation first. With an excess of 250 over pairs of 200 (newer) and 300, it
        // takes 200 from the newer, then 50 from the older.
        std::sort(chosen.begin(), chosen.end(), [](const Pair *a, const Pair *b) { return a->newest > b->newest; });
        for (Pair *p : chosen) {
            if (excess <= 0)
                break;
            const qint64 back = std::min(excess, p->amount);
            allocate(conn, supplier, p->payment, p->creditLot, p->lot, -back);
            p->amount -= back;
            excess -= back;
            // The tallies are kept in step so the later passes and the final allocation work from
            // current amounts.
            if (auto at = l.lotAt.find(p->lot); at != l.lotAt.end())
                l.lots[at->second].in -= back;
            if (auto at = l.lotAt.find(p->creditLot); p->creditLot >= 0 && at != l.lotAt.end())
                l.lots[at->second].out -= back;
            if (auto at = l.creditAt.find(p->payment); p->payment >= 0 && at != l.creditAt.end())
                l.credits[at->second].out -= back;
        }
    };
    std::sort(l.lots.begin(), l.lots.end(),
              [](const LotItem &a, const LotItem &b) { return earlier(a.date, a.lot, b.date, b.lot); });
    // Rebuilt because the sort moved the lots.
    l.lotAt.clear();
    for (size_t i = 0; i < l.lots.size(); ++i)
        l.lotAt[l.lots[i].lot] = i;
    // A lot paid beyond what it owes now, a lot's credit used beyond what it holds, a payment used
    // beyond what it gives (reversed): the excess goes back.
    for (const LotItem &item : l.lots)
        giveBack(item.in - std::max<qint64>(0, item.balance), [&](const Pair &p) { return p.lot == item.lot; });
    for (const LotItem &item : l.lots)
        giveBack(item.out - std::max<qint64>(0, -item.balance), [&](const Pair &p) { return p.creditLot == item.lot; });
    for (const CreditRow &c : l.credits)
        giveBack(c.out - c.credit, [&](const Pair &p) { return p.payment == c.id; });

    // Open credits, oldest first (a payment before a lot's credit of the same day), pay the lots
    // still owed, oldest first.
    struct Credit {
        QString date;
        int order;
        qint64 id, left;
    };
    std::vector<Credit> credits;
    // Order 0 marks a credit row and 1 a lot in credit; left is what remains open after the
    // give-backs.
    for (const CreditRow &c : l.credits)
        if (c.credit - c.out > 0)
            credits.push_back({c.date, 0, c.id, c.credit - c.out});
    for (const LotItem &item : l.lots)
        if (-item.balance - item.out > 0)
            credits.push_back({item.date, 1, item.lot, -item.balance - item.out});
    std::sort(credits.begin(), credits.end(), [](const Credit &a, const Credit &b) {
        if (a.date != b.date)
            return a.date < b.date;
        return a.order != b.order ? a.order < b.order : a.id < b.id;
    });
    auto credit = credits.begin();
    // Each lot, oldest first, draws on the current credit until it owes nothing or the credits run
    // out. With lots owing 300 and 500 and credits of 400 and 600: the first lot takes 300 from
    // credit one, the second takes 100 from credit one and 400 from credit two, leaving 200 open.
    for (LotItem &item : l.lots) {
        // A lot in credit, or already fully paid, gives owed ≤ 0 and takes nothing.
        qint64 owed = item.balance - item.in;
        while (owed > 0 && credit != credits.end()) {
            const qint64 paid = std::min(owed, credit->left);
            allocate(conn, supplier, credit->order == 0 ? credit->id : -1, credit->order == 1 ? credit->id : -1, item.lot,
                     paid);
            owed -= paid;
            credit->left -= paid;
            if (credit->left == 0)
                ++credit;
        }
    }
}
