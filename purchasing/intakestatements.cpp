/*
 * Builds the SQL for the 库存管理 lots and runs the intake writes. The statement builders put typed
 * text straight into SQL, quoting text fields with QuotedStr and only trimming numbers, so they
 * rely on IntakeInputProblem having passed first. RecordIntake, CorrectIntake and DeleteIntake
 * each run on the caller's connection and follow the lot write with the stock journal and supplier
 * ledger calls. A correction reads the lot's terms before its update so the ledger receives the
 * old terms. ComputeIntakeAmounts, LotStockMoved and AutoLotNumber serve the panel's "=" button
 * and automatic numbering.
 */
#include "purchasing/intakestatements.h"

#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/sysfun.h"
#include "datalayer/textmatch.h"
#include "payables/supplierledger.h"

#include <QStringList>
#include <cmath>

namespace {

// The shared tail of every list statement, putting the highest ID first.
const QString kOrder = QStringLiteral(" Order By ID DESC");

// Numbers go into the SQL unquoted, with only the surrounding blanks removed, so callers validate
// the text first.
QString number(const QString &typed)
{
    return typed.trimmed();
}

// A number that may be left out: empty stores none.
QString optionalNumber(const QString &typed)
{
    // For example, "  " stores NULL and " 12.5 " stores 12.5.
    return typed.trimmed().isEmpty() ? QStringLiteral("NULL") : typed.trimmed();
}

} // namespace

QString IntakeAllStatement()
{
    return QStringLiteral("Select * From 库存管理") + kOrder;
}

QString IntakeListStatement(int choice, const QString &value, const QDate &date, TextMatch match)
{
    // The index is the filter choice. Slot 0 stands for "全部" and has no column, choices 1 to 5
    // name a column, and choice 6 falls past the list to the date branch.
    static const QStringList columns{QString(),           QStringLiteral("编号"),   QStringLiteral("品种"),
                                     QStringLiteral("产地"), QStringLiteral("供应商"), QStringLiteral("经办人")};
    QString condition;
    // 编号 (choice 1) is always matched exactly, whatever match asks for. Any choice outside 1 to 6,
    // such as 0, gives the unfiltered list.
    if (choice >= 1 && choice < columns.size())
        condition = ' ' + TextCondition(columns[choice], value, choice == 1 ? TextMatch::Exact : match);
    else if (choice == 6)
        condition = QStringLiteral(" 入库日期=") + DateLiteral(date);
    else
        return IntakeAllStatement();
    // For example, choice 2 gives "Select * From 库存管理 where" followed by the 品种 condition and "
    // Order By ID DESC".
    return QStringLiteral("Select * From 库存管理 where") + condition + kOrder;
}

QString IntakeInsertStatement(const IntakeFields &l)
{
    // The column list and the value list must stay in the same order, one for one. 销售单价 is the
    // only value that can become NULL.
    return QStringLiteral("insert into 库存管理(编号,品种,产地,供应商,毛茶价,总重量,剩余重量,总金额,包装,入库日期,经办人,"
                          "实付款,备注,毛净茶,销售单价)values(") +
           QStringList{QuotedStr(l.lotNumber),      QuotedStr(l.variety),  QuotedStr(l.origin),
                       QuotedStr(l.supplier),       number(l.rawPrice),    number(l.totalWeight),
                       number(l.remaining),         number(l.amount),      QuotedStr(l.packaging),
                       QuotedStr(DateToStr(l.date)), QuotedStr(l.handler), number(l.paid),
                       QuotedStr(l.remark),         QuotedStr(l.rawNet),   optionalNumber(l.salePrice)}
               .join(',') +
           ')';
}

QString IntakeUpdateStatement(const IntakeFields &l, qint64 lotId, double loadedRemaining)
{
    // 剩余重量 is not overwritten with the typed value. RemainingMovedBy gets the difference from the
    // loaded value: loaded 20 and typed 18 moves it by -2.
    return QStringLiteral("UPDATE 库存管理 SET 编号=") + QuotedStr(l.lotNumber) + QStringLiteral(",品种=") +
           QuotedStr(l.variety) + QStringLiteral(",产地=") + QuotedStr(l.origin) + QStringLiteral(",供应商=") +
           QuotedStr(l.supplier) + QStringLiteral(",毛茶价=") + number(l.rawPrice) + QStringLiteral(",总重量=") +
           number(l.totalWeight) + u',' + RemainingMovedBy(StrToFloat(l.remaining) - loadedRemaining) +
           QStringLiteral(",总金额=") + number(l.amount) + QStringLiteral(",包装=") + QuotedStr(l.packaging) +
           QStringLiteral(",入库日期=") + QuotedStr(DateToStr(l.date)) + QStringLiteral(",经办人=") +
           QuotedStr(l.handler) + QStringLiteral(",实付款=") + number(l.paid) + QStringLiteral(",备注=") +
           QuotedStr(l.remark) + QStringLiteral(",毛净茶=") + QuotedStr(l.rawNet) + QStringLiteral(",销售单价=") +
           optionalNumber(l.salePrice) + QStringLiteral(" WHERE ID = ") + QString::number(lotId);
}

void RecordIntake(Connection &conn, const IntakeFields &lot)
{
    conn.Execute(IntakeInsertStatement(lot));
    // The new ID is read before the journal and ledger writes, which both use it.
    const qint64 id = conn.LastInsertId();
    JournalNewLot(conn, id, stockkind::Intake, {tables::Stock, id});
    LedgerLotBought(conn, id);
}

int CorrectIntake(Connection &conn, const IntakeFields &lot, const RowAsLoaded &loaded)
{
    // The terms are read before the update changes them, and LedgerLotCorrected receives them only
    // when a row was changed.
    const LotTerms before = ReadLotTerms(conn, loaded.Id());
    // CorrectLoadedLot passes a remaining weight to the lambda, which builds the relative update
    // from it.
    const int rows = CorrectLoadedLot(conn, loaded,
                                      [&](double stored) { return IntakeUpdateStatement(lot, loaded.Id(), stored); });
    if (rows)
        LedgerLotCorrected(conn, loaded.Id(), before);
    return rows;
}

int DeleteIntake(Connection &conn, const RowAsLoaded &loaded)
{
    // When HoldAsLoaded reports false, nothing is deleted and 0 is returned.
    if (!HoldAsLoaded(conn, loaded, kLotChanged))
        return 0;
    // The ledger entry follows only when a row was actually removed.
    const int rows = DeleteLot(conn, loaded.Id(), stockkind::HandCorrection);
    if (rows)
        LedgerLotDeleted(conn, loaded.Id());
    return rows;
}

QString IntakeInputProblem(const IntakeFields &l)
{
    // The fields are checked in this order, and the first failure's notice is returned. 销售单价 is
    // checked only when something is typed in it, and the date is checked last.
    const std::pair<QString, QString> numbers[] = {
        {QStringLiteral("毛茶价"), l.rawPrice}, {QStringLiteral("总重量"), l.totalWeight},
        {QStringLiteral("剩余重量"), l.remaining}, {QStringLiteral("总金额"), l.amount},
        {QStringLiteral("实付款"), l.paid}};
    for (const auto &[name, text] : numbers)
        if (QString p = NumberFieldProblem(name, text); !p.isEmpty())
            return p;
    if (!l.salePrice.trimmed().isEmpty())
        if (QString p = NumberFieldProblem(QStringLiteral("销售单价"), l.salePrice); !p.isEmpty())
            return p;
    if (!l.date.isValid())
        return QStringLiteral("请输入正确的入库日期!");
    return {};
}

IntakeAmounts ComputeIntakeAmounts(const QString &rawPrice, const QString &totalWeight)
{
    const double price = StrToFloat(rawPrice);
    const double weight = StrToFloat(totalWeight);
    // For example, price 80 and weight 12.5 give "1000.00" for both 总金额 and 实付款, while 剩余重量 gets
    // the weight text unchanged.
    const QString amount = FormatFloat(QStringLiteral("0.00"), price * weight);
    return {amount, amount, totalWeight};
}

bool LotStockMoved(Connection &conn, qint64 lotId)
{
    Query q(&conn, QStringLiteral("stock moved"));
    q.SetSQL(QStringLiteral("Select 总重量,剩余重量 From 库存管理 where ID = ") + QString::number(lotId));
    q.Open();
    if (q.IsEmpty())
        return false;
    const Field total = q.FieldByName(QStringLiteral("总重量")), remaining = q.FieldByName(QStringLiteral("剩余重量"));
    // The stock has moved when exactly one of the two values is NULL, or when they differ by more
    // than 1e-9. A lot that is not found counts as not moved.
    return total.IsNull() != remaining.IsNull() || std::fabs(total.AsFloat() - remaining.AsFloat()) > 1e-9;
}

QString AutoLotNumber(const QString &variety, const QDate &date, const QString &totalWeight)
{
    // The weight is parsed first, so a non-number throws before any part of the number is built.
    const double weight = StrToFloat(totalWeight);
    return PinyinInitial(variety) + FormatMMDD(date) + FormatFloat(QStringLiteral("000"), weight);
}
