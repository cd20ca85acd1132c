#include "sales/salerecordstatements.h"

#include "datalayer/changelog.h"
#include "datalayer/closeddays.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "datalayer/textmatch.h"
#include "datalayer/transaction.h"
#include "finance/dayclose.h"
#include "finance/debtstatements.h"
#include "labels/labelstore.h"
#include "members/memberledger.h"
#include "sales/memberpayment.h"
#include "sales/salestatements.h"

namespace {

// A typed amount that may be stored: a number, not below zero.
QString moneyProblem(const QString &field, const QString &text)
{
    double v = 0;
    return TryStrToFloat(text, v) && v >= 0 ? QString() : QStringLiteral("请输入正确的") + field + u'!';
}

QString storedWeight(const QString &typed)
{
    return FormatGeneral(RoundToGram(StrToFloat(typed)));
}

// The sale as stored and the lot it was taken from: the lot its key names, or for a sale from
// before the key was kept, the newest lot of its number. lotId -1 when the lot is gone.
struct StoredSale {
    double weight = 0;
    QDate day;
    qint64 lotId = -1;
    bool settled = false;
    double owed = 0;  // 赊欠: the debt the counter wrote with the sale
    QString customer;
    // the member's part as the sale wrote it (memberId -1: no member)
    qint64 memberId = -1;
    double fromBalance = 0, redeemedMoney = 0;
    qint64 pointsRedeemed = 0, pointsEarned = 0;
    QString method;
};

StoredSale storedSale(Connection &conn, qint64 saleId)
{
    StoredSale out;
    Query sale(&conn, QStringLiteral("stored sale"));
    sale.SetSQL(QStringLiteral("Select 重量,编号,") + columns::SaleLotKey + QStringLiteral(",日期,") +
                columns::SaleOwed + QStringLiteral(",客户,") +
                QStringList{columns::SaleMember, columns::SaleFromBalance, columns::SalePointsRedeemed,
                            columns::SaleRedeemedMoney, columns::SalePointsEarned}
                    .join(u',') +
                u',' + PaymentMethodSql() + QStringLiteral(" From 销售记录 WHERE ID = ") + QString::number(saleId));
    sale.Open();
    if (sale.IsEmpty())
        return out;
    out.weight = RoundToGram(sale.Fields(0).AsFloat());
    out.day = QDate::fromString(sale.Fields(3).AsString().left(10), QStringLiteral("yyyy-MM-dd"));
    out.owed = sale.Fields(4).AsFloat();
    out.customer = sale.Fields(5).AsString().trimmed();
    if (!sale.Fields(6).IsNull()) {
        out.memberId = sale.Fields(6).AsInteger();
        out.fromBalance = sale.Fields(7).AsFloat();
        out.pointsRedeemed = sale.Fields(8).AsInteger();
        out.redeemedMoney = sale.Fields(9).AsFloat();
        out.pointsEarned = sale.Fields(10).AsInteger();
    }
    out.method = sale.Fields(11).AsString();
    bool keyed = false;
    const qint64 key = sale.Fields(2).AsString().toLongLong(&keyed);
    Query lot(&conn, QStringLiteral("sale lot"));
    lot.SetSQL(QStringLiteral("Select ID,结算 From 库存管理 where ") +
               (keyed ? QStringLiteral("ID = ") + QString::number(key)
                      : QStringLiteral("编号=") + QuotedStr(sale.Fields(1).AsString())) +
               QStringLiteral(" Order By ID DESC"));
    lot.Open();
    if (!lot.IsEmpty()) {
        out.lotId = lot.Fields(0).AsInteger();
        out.settled = lot.Fields(1).AsBoolean();
    }
    return out;
}

// Moves the sale's lot by delta for a correction or deletion, unless the lot is gone.
void moveSaleLot(Connection &conn, const StoredSale &sale, qint64 saleId, double delta, const QString &kind)
{
    if (sale.lotId < 0 || RoundToGram(delta) == 0)
        return;
    if (sale.settled)
        throw WriteRefused(kSaleLotSettled);
    MoveStock(conn, sale.lotId, delta, kind, {tables::Sales, saleId});
}

QString weightProblem(const QString &text)
{
    return IsWeightText(text) ? QString() : QStringLiteral("请输入正确的销售重量!");
}

} // namespace

QString SaleRecordFirstStatement()
{
    return QStringLiteral("select * from 销售记录");
}

QString SaleRecordListStatement(int choice, const QString &value, const QDate &date, TextMatch match)
{
    const QString head = QStringLiteral("Select * From 销售记录");
    static const QStringList columns{QString(), QStringLiteral("编号"), QStringLiteral("品种"), QStringLiteral("产地"),
                                     QStringLiteral("日期"), QStringLiteral("客户")};
    if (choice == 6)
        return head + QStringLiteral(" where ") + PaymentMethodSql() + u'=' + QuotedStr(value) +
               QStringLiteral(" Order By ID ASC");
    if (choice == 4)
        return head + QStringLiteral(" where 日期=") + DateLiteral(date) + QStringLiteral(" Order By 日期 ASC");
    if (choice >= 1 && choice < columns.size())
        return head + QStringLiteral(" where ") + TextCondition(columns[choice], value, choice == 1 ? TextMatch::Exact : match) +
               QStringLiteral(" Order By ") + columns[choice] + QStringLiteral(" ASC");
    return head + QStringLiteral(" Order By ID ASC");
}

QString SaleRecordUpdateStatement(const SaleRecordFields &f, qint64 id, bool weightRetyped)
{
    return QStringLiteral("UPDATE 销售记录 SET 品种=") + QuotedStr(f.variety) + QStringLiteral(",产地=") +
           QuotedStr(f.origin) + QStringLiteral(",客户=") + QuotedStr(f.customer) + QStringLiteral(",客户类型=") +
           QuotedStr(f.customerType) + QStringLiteral(",日期=") + QuotedStr(DateToStr(f.date)) +
           QStringLiteral(",单价=") + f.unitPrice.trimmed() + QStringLiteral(",重量=") + storedWeight(f.weight) +
           QStringLiteral(",总金额=") + f.amount.trimmed() + QStringLiteral(",备注=") + QuotedStr(f.remark) +
           QStringLiteral(",实收款=") + f.received.trimmed() + QStringLiteral(",毛净茶=") + QuotedStr(f.rawNet) +
           QStringLiteral(",付款方式=") + QuotedStr(f.paymentMethod) +
           (weightRetyped ? QStringLiteral(",称重=false") : QString()) + QStringLiteral(" WHERE ID = ") +
           QString::number(id);
}

QString SaleRecordDeleteStatement(qint64 id)
{
    return QStringLiteral("DELETE FROM 销售记录 WHERE ID = ") + QString::number(id);
}

// A sale whose debt the counter wrote keeps it in step through the ledger: the old debt is
// reversed by a row of its own and the new one written, never the old row edited. A debt made
// by hand in 欠款管理 (赊欠 empty) stays the clerk's.
void keepCreditInStep(Connection &conn, const StoredSale &sale, qint64 saleId, const SaleRecordFields *after)
{
    if (sale.owed <= 0)
        return;
    const double owed = after ? OwedOn(after->amount, after->received, sale.redeemedMoney) : 0;
    const QString customer = after ? after->customer.trimmed() : QString();
    if (after && customer == sale.customer && owed == ToFen(sale.owed))
        return;
    const QString which = QStringLiteral("第 ") + QString::number(saleId) + QStringLiteral(" 号销售");
    DebtFields reversal;
    reversal.customer = sale.customer;
    reversal.kind = kDebt;
    reversal.amount = FormatGeneral(-sale.owed);
    reversal.date = sale.day;
    reversal.remark = (after ? QStringLiteral("销售记录修改，冲销") : QStringLiteral("销售记录删除，冲销")) + which +
                      QStringLiteral("的赊欠");
    reversal.paymentMethod = kCredit;
    AddDebtRow(conn, reversal);
    if (!after)
        return;
    if (owed > 0) {
        DebtFields debt = reversal;
        debt.customer = customer;
        debt.amount = FormatGeneral(owed);
        debt.date = after->date;
        debt.remark = QStringLiteral("销售记录修改后") + which + QStringLiteral("的赊欠");
        AddDebtRow(conn, debt);
    }
    conn.Execute(QStringLiteral("UPDATE 销售记录 SET ") + columns::SaleOwed + QStringLiteral(" = ") + FormatGeneral(owed) +
                 QStringLiteral(" WHERE ID = ") + QString::number(saleId));
}

double BalancePartAfterCorrection(double storedPart, const QString &storedMethod, const QString &method,
                                  double received)
{
    if (method == kStoredValue)
        return ToFen(received);
    if (storedMethod == kStoredValue || method == kCredit)
        return 0;
    return std::min(ToFen(storedPart), ToFen(received));
}

// A member's sale keeps the member's ledgers in step: what the sale wrote is reversed by rows of
// their own (ReverseSaleMemberRows) and, on a correction, the part for the new figures written
// again, in the correction's transaction; the sale's row then says what stands. Nothing moves
// when the figures that count stay.
void keepMemberInStep(Connection &conn, const StoredSale &sale, qint64 saleId, const SaleRecordFields *after)
{
    if (sale.memberId < 0) {
        if (after && after->paymentMethod == kStoredValue)
            throw WriteRefused(kStoredValueNeedsMember);
        return;
    }
    MemberSalePart part;
    if (after) {
        const double received = StrToFloat(after->received);
        part.memberId = sale.memberId;
        part.balanceFen =
            MoneyFen(BalancePartAfterCorrection(sale.fromBalance, sale.method, after->paymentMethod, received));
        part.pointsRedeemed = sale.pointsRedeemed;
        part.moneyFen = after->paymentMethod == kCredit ? 0 : std::max<qint64>(0, MoneyFen(received) - part.balanceFen);
        // the member's rate now: a level changed since earns at the new one
        if (const std::optional<MemberInfo> member = ReadMember(conn, sale.memberId))
            part.pointsPerYuan = member->level.pointsPerYuan;
        if (part.balanceFen == MoneyFen(sale.fromBalance) && part.PointsEarned() == sale.pointsEarned)
            return;
    }
    ReverseSaleMemberRows(conn, saleId);
    if (!after)
        return;
    ApplyMemberSale(conn, saleId, part);
    conn.Execute(QStringLiteral("UPDATE 销售记录 SET ") + columns::SaleFromBalance + u'=' +
                 FormatGeneral(double(part.balanceFen) / 100) + u',' + columns::SalePointsEarned + u'=' +
                 QString::number(part.PointsEarned()) + QStringLiteral(" WHERE ID = ") + QString::number(saleId));
}

int CorrectSale(Connection &conn, const SaleRecordFields &f, const RowAsLoaded &loaded)
{
    // The sale as the screen showed it, held for the rest of the transaction: the stock move and
    // the debt are reckoned from what is stored, and that is what the clerk corrected.
    if (!HoldAsLoaded(conn, loaded, kSaleChanged))
        return 0;
    const qint64 saleId = loaded.Id();
    const StoredSale sale = storedSale(conn, saleId);
    RefuseClosedDays(conn, {sale.day, f.date});
    const double weight = RoundToGram(StrToFloat(f.weight));
    const int rows = LoggedRowWrite(conn, tables::Sales, saleId, changeop::Change,
                                    SaleRecordUpdateStatement(f, saleId, weight != sale.weight));
    moveSaleLot(conn, sale, saleId, sale.weight - weight, stockkind::SaleChange);
    keepCreditInStep(conn, sale, saleId, &f);
    keepMemberInStep(conn, sale, saleId, &f);
    return rows;
}

int DeleteSale(Connection &conn, const RowAsLoaded &loaded)
{
    if (!HoldAsLoaded(conn, loaded, kSaleChanged))
        return 0;
    const qint64 saleId = loaded.Id();
    const StoredSale sale = storedSale(conn, saleId);
    RefuseClosedDays(conn, {sale.day});
    const int rows = LoggedRowWrite(conn, tables::Sales, saleId, changeop::Delete, SaleRecordDeleteStatement(saleId));
    moveSaleLot(conn, sale, saleId, sale.weight, stockkind::SaleDelete);
    keepCreditInStep(conn, sale, saleId, nullptr);
    keepMemberInStep(conn, sale, saleId, nullptr);
    // the bags it sold are back on the shelf, their labels sellable again
    ReleaseLabelsOfSale(conn, saleId);
    return rows;
}

QString SaleRecordPricingProblem(const QString &unitPrice, const QString &weight)
{
    if (const QString p = moneyProblem(QStringLiteral("出售单价"), unitPrice); !p.isEmpty())
        return p;
    return weightProblem(weight);
}

double StoredSaleOwed(Connection &conn, qint64 saleId)
{
    Query q(&conn, QStringLiteral("sale owed"));
    q.Reopen(QStringLiteral("Select ") + columns::SaleOwed + QStringLiteral(" From 销售记录 where ID = ") +
             QString::number(saleId));
    return q.IsEmpty() ? 0 : q.Number(0, 0);
}

QString SaleRecordInputProblem(const SaleRecordFields &f)
{
    if (const QString p = RawNetProblem(f.rawNet); !p.isEmpty())
        return p;
    for (const QString &p : {SaleRecordPricingProblem(f.unitPrice, f.weight),
                             moneyProblem(QStringLiteral("总金额"), f.amount),
                             moneyProblem(QStringLiteral("实收款"), f.received),
                             SalePaymentMethodProblem(f.paymentMethod)})
        if (!p.isEmpty())
            return p;
    return {};
}

QString SaleDebtAmount(const QString &amount, const QString &received)
{
    double total = 0, paid = 0;
    if (!TryStrToFloat(amount, total) || !TryStrToFloat(received, paid))
        return {};
    const QString owed = FormatFloat(QStringLiteral("0.00"), total - paid);
    return StrToFloat(owed) > 0 ? owed : QString();
}
