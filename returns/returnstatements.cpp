/*
 * Builds the SQL the returns screen runs against 库存管理 and 退货管理, checks its typed input, and
 * carries out returns and their withdrawals. The list statements pick a filter column from the
 * combo's index, and the input checks return a notice text or empty. PlanWithdrawal only reads: it
 * finds the stored return and its lot before anything is written, and its Withdrawal result is
 * what Withdraw takes. RecordReturn and Withdraw each run a closed-day check, a change-logged row
 * write, a stock move and a ledger entry inside one RunTogether call.
 */
#include "returns/returnstatements.h"

#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "datalayer/numbertext.h"
#include "datalayer/changelog.h"
#include "datalayer/closeddays.h"
#include "datalayer/connection.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "datalayer/query.h"
#include "datalayer/textmatch.h"
#include "payables/supplierledger.h"

QString ReturnLotColumnList()
{
    return QStringLiteral("ID,编号,毛净茶,品种,供应商,毛茶价,总重量,总金额,剩余重量,入库日期,经办人,配茶");
}

// Choices 1 to 3 index the column list, so its empty first entry is never used. 编号 always matches
// exactly, and 品种 and 供应商 use the caller's match. Any other choice, such as -1 or 7, gives the
// whole list ordered by ID.
QString ReturnLotListStatement(int choice, const QString &value, const QDate &date, TextMatch match)
{
    const QString head = QStringLiteral("Select ") + ReturnLotColumnList() + QStringLiteral(" From 库存管理");
    static const QStringList columns{QString(), QStringLiteral("编号"), QStringLiteral("品种"), QStringLiteral("供应商")};
    if (choice >= 1 && choice <= 3)
        return head + QStringLiteral(" where ") + TextCondition(columns[choice], value, choice == 1 ? TextMatch::Exact : match) +
               QStringLiteral(" Order By ") + columns[choice] + QStringLiteral(" ASC");
    if (choice == 4)
        return head + QStringLiteral(" where 入库日期=") + DateLiteral(date) + QStringLiteral(" Order By 入库日期 ASC");
    return head + QStringLiteral(" Order By ID ASC");
}

QString ReturnsListStatement(int choice, const QString &value, const QDate &date, TextMatch match)
{
    const QString head = QStringLiteral("Select * From 退货管理");
    static const QStringList columns{QString(), QStringLiteral("编号"), QStringLiteral("品种"), QStringLiteral("供应商"),
                                     QStringLiteral("经办人")};
    // The same scheme with 经办人 as choice 4. Any choice outside 1 to 5 lists every return by ID.
    if (choice >= 1 && choice <= 4)
        return head + QStringLiteral(" where ") + TextCondition(columns[choice], value, choice == 1 ? TextMatch::Exact : match) +
               QStringLiteral(" Order By ") + columns[choice] + QStringLiteral(" ASC");
    if (choice == 5)
        return head + QStringLiteral(" where 退回日期=") + DateLiteral(date) + QStringLiteral(" Order By 退回日期 ASC");
    return head + QStringLiteral(" Order By ID ASC");
}

QString ReturnSingleLotStatement(const QString &lotNumber)
{
    return QStringLiteral("Select ID,编号,毛净茶,品种,毛茶价,供应商,净茶价,总金额,总重量,剩余重量,销售单价,入库日期,经办人,配茶 "
                          "From 库存管理 where 编号=") +
           QuotedStr(lotNumber) + QStringLiteral(" Order By ID DESC");
}

// A 库存ID text that parses as an integer, such as "42", gives "ID = 42". Text that does not parse,
// such as an empty one, falls back to the newest lot with that 编号.
QString ReturnLotOfReturnStatement(const QString &lotNumber, const QString &lotId)
{
    bool keyed = false;
    const qint64 id = lotId.toLongLong(&keyed);
    return QStringLiteral("Select ") + ReturnLotColumnList() + QStringLiteral(" From 库存管理 where ") +
           (keyed ? QStringLiteral("ID = ") + QString::number(id) : QStringLiteral("编号 =") + QuotedStr(lotNumber)) +
           QStringLiteral(" Order By ID DESC");
}

QString ReturnInsertStatement(const ReturnFields &r, qint64 lotId)
{
    // The amount goes in trimmed but unquoted, so it has to be number text, which
    // ReturnInputProblem checks. The weight is rounded by RoundToGram before it is formatted.
    return QStringLiteral("insert into 退货管理(编号,品种,供应商,毛净茶,退回重量,退回日期,退回金额,经办人,备注,库存ID)values(") +
           QStringList{QuotedStr(r.lotNumber), QuotedStr(r.variety),          QuotedStr(r.supplier),
                       QuotedStr(r.rawNet),    FormatGeneral(RoundToGram(StrToFloat(r.weight))),            QuotedStr(DateToStr(r.date)),
                       r.amount.trimmed(),     QuotedStr(r.handler),          QuotedStr(r.remark),
                       QString::number(lotId)}
               .join(',') +
           ')';
}

QString ReturnPricingProblem(const QString &rawPrice, const QString &weight)
{
    if (!IsNumberText(rawPrice))
        return QStringLiteral("请输入正确的毛茶价!");
    if (!IsWeightText(weight))
        return QStringLiteral("请输入正确的退回重量!");
    return {};
}

// The checks run in order and only the first failure is reported. Remaining text that is not a
// number means no lot is shown, hence kChooseRow. A weight of 12.5 against a remaining 10 gives
// kReturnTooHeavy.
QString ReturnInputProblem(const QString &remaining, const QString &weight, const QString &amount)
{
    if (!IsNumberText(remaining))
        return Dialogs::kChooseRow;
    if (!IsWeightText(weight))
        return QStringLiteral("请输入正确的退回重量!");
    if (StrToFloat(weight) > StrToFloat(remaining))
        return kReturnTooHeavy;
    if (!IsNumberText(amount))
        return QStringLiteral("请输入正确的退回金额!");
    return {};
}

Withdrawal PlanWithdrawal(const QString &returnId, qint64 pickedLotId, Connection &conn)
{
    Withdrawal w;
    bool ok = false;
    // An empty or non-integer ID, as when no return is selected, stops here with kChooseRow.
    const qint64 id = returnId.toLongLong(&ok);
    if (!ok) {
        w.problem = Dialogs::kChooseRow;
        return w;
    }
    Query ret(&conn, QStringLiteral("withdrawal"));
    ret.SetSQL(QStringLiteral("Select * From 退货管理 where ID = ") + QString::number(id));
    ret.Open();
    if (ret.IsEmpty()) {
        w.problem = Dialogs::kChooseRow; // withdrawn already, or never there
        return w;
    }
    Query lot(&conn, QStringLiteral("withdrawal lot"));
    const Field lotKey = ret.FieldByName(QStringLiteral("库存ID"));
    // A return without 库存ID is matched by its copied fields. coalesce lets a lot whose 品种 or 供应商
    // is NULL match the return's empty text.
    if (!lotKey.IsNull())
        lot.SetSQL(QStringLiteral("Select ID,剩余重量 From 库存管理 where ID = ") + QString::number(lotKey.AsInteger()));
    else
        lot.SetSQL(QStringLiteral("Select ID,剩余重量 From 库存管理 where 编号=") +
                   QuotedStr(ret.FieldByName(QStringLiteral("编号")).AsString()) +
                   QStringLiteral(" and coalesce(品种,'')=") + QuotedStr(ret.FieldByName(QStringLiteral("品种")).AsString()) +
                   QStringLiteral(" and coalesce(供应商,'')=") +
                   QuotedStr(ret.FieldByName(QStringLiteral("供应商")).AsString()) + QStringLiteral(" Order By ID DESC"));
    lot.Open();
    if (lot.IsEmpty()) {
        w.problem = kReturnLotGone;
        return w;
    }
    if (lot.RecordCount() > 1) {
        // Which of them the tea came from is the user's to say, never a guess.
        int picked = 0;
        // Scans the records in order and stops at the first whose key equals the lot picked in the
        // list.
        for (int r = 1; r <= lot.RecordCount() && !picked; ++r) {
            lot.SetRecNo(r);
            if (lot.CurrentKey() == pickedLotId)
                picked = r;
        }
        // No matching pick: lotNumber goes back so the screen can show that number's lots for the
        // user to pick from.
        if (!picked) {
            w.problem = kReturnPickLot;
            w.lotNumber = ret.FieldByName(QStringLiteral("编号")).AsString();
            return w;
        }
        lot.SetRecNo(picked);
    }
    // These fields are set only on success, and problem stays empty.
    w.returnId = id;
    w.lotId = lot.CurrentKey();
    w.weight = ret.FieldByName(QStringLiteral("退回重量")).AsFloat();
    return w;
}

namespace {

// The day a stored return was made, for the closed-day check of its withdrawal.
QDate returnDay(Connection &conn, qint64 returnId)
{
    Query q(&conn, QStringLiteral("return day"));
    q.Reopen(QStringLiteral("Select 退回日期 From 退货管理 where ID = ") + QString::number(returnId));
    // Takes the first ten characters as yyyy-MM-dd. A missing row or any other format gives a null
    // QDate to the closed-day check.
    return q.IsEmpty() ? QDate() : QDate::fromString(q.Text(0, 0).left(10), QStringLiteral("yyyy-MM-dd"));
}

} // namespace

Together RecordReturn(const ReturnFields &r, qint64 lotId, Connection &conn)
{
    return RunTogether(conn, [&] {
        // The closed-day check comes first, so a closed day stops the return before any row is
        // written.
        RefuseClosedDays(conn, {r.date});
        // The insert comes before the stock move so its new ID can tag the journal line and the
        // ledger entry. The weight is negated so the lot falls.
        const qint64 returnId = LoggedRowInsert(conn, tables::Returns, ReturnInsertStatement(r, lotId));
        MoveStock(conn, lotId, -StrToFloat(r.weight), stockkind::Return, {tables::Returns, returnId});
        LedgerReturnMade(conn, returnId);
    });
}

Together Withdraw(const Withdrawal &w, Connection &conn)
{
    return RunTogether(conn, [&] {
        RefuseClosedDays(conn, {returnDay(conn, w.returnId)});
        // A delete count other than one throws, so neither the stock move nor the ledger reversal
        // runs. The returned weight then goes back into the lot as a positive move.
        if (LoggedRowWrite(conn, tables::Returns, w.returnId, changeop::Delete,
                           QStringLiteral("DELETE FROM 退货管理 WHERE ID = ") + QString::number(w.returnId)) != 1)
            throw WriteRefused(kReturnWithdrawnAlready); // withdrawn meanwhile: nothing goes back twice
        MoveStock(conn, w.lotId, w.weight, stockkind::Withdrawal, {tables::Returns, w.returnId});
        LedgerReturnWithdrawn(conn, w.returnId);
    });
}
