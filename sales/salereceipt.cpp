/*
 * Builds the receipts the counter prints. A sale just entered comes from its typed fields, which
 * are parsed to numbers here. A stored row of 销售记录 is printed again from its columns. The member's
 * lines are reckoned from the member as found before the sale and the part that sale moved.
 */
#include "sales/salereceipt.h"

#include "datalayer/numbertext.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "members/memberledger.h"
#include "sales/salestatements.h"

namespace {

// A blank or non-numeric text gives 0, so a field at fault prints as zero rather than stopping the
// receipt.
double number(const QString &text)
{
    double v = 0;
    return TryStrToFloat(text, v) ? v : 0;
}

} // namespace

SaleReceipt ReceiptForSale(const SaleFields &sale, const QString &handler, const QDateTime &printed)
{
    SaleReceipt r;
    r.date = sale.date;
    r.printed = printed;
    r.handler = handler;
    r.customer = sale.customer;
    r.lotNumber = sale.lotNumber;
    r.variety = sale.variety;
    r.origin = sale.origin;
    r.kind = sale.rawNet;
    r.weight = number(sale.weight);
    r.unitPrice = number(sale.unitPrice);
    r.amount = number(sale.amount);
    r.received = number(sale.received);
    r.paymentMethod = sale.paymentMethod;
    r.owed = SaleOwed(sale);
    return r;
}

SaleReceipt ReceiptForRecord(const Query &record, const QString &handler, const QDateTime &printed)
{
    auto text = [&record](const char *name) { return record.FieldByName(QString::fromUtf8(name)).AsString(); };
    auto value = [&record](const char *name) { return record.FieldByName(QString::fromUtf8(name)).AsFloat(); };
    SaleReceipt r;
    r.date = record.FieldByName(QStringLiteral("日期")).AsDateTime().date();
    r.printed = printed;
    r.handler = handler;
    r.customer = text("客户");
    r.lotNumber = text("编号");
    r.variety = text("品种");
    r.origin = text("产地");
    r.kind = text("毛净茶");
    r.weight = value("重量");
    r.unitPrice = value("单价");
    r.amount = value("总金额");
    r.received = value("实收款");
    // The payment column may be missing from the query; the method then stays empty.
    const int method = record.FieldIndex(kPaymentColumn);
    r.paymentMethod = method < 0 ? QString() : PaymentMethodOf(record.Fields(method).AsString());
    // Owed is set only when the query carries that column; otherwise it keeps SaleReceipt's
    // default.
    if (const int owed = record.FieldIndex(columns::SaleOwed); owed >= 0)
        r.owed = record.Fields(owed).AsFloat();
    // Member lines appear only when the member column exists and is not NULL. The row holds the
    // sale's part but not the balances around it, hence balancesKnown false.
    if (const int member = record.FieldIndex(columns::SaleMember); member >= 0 && !record.Fields(member).IsNull()) {
        ReceiptMember m;
        m.name = r.customer;
        m.fromBalance = value("储值支付");
        m.pointsEarned = qint64(value("积分"));
        m.pointsRedeemed = qint64(value("积分抵扣"));
        m.redeemedMoney = value("抵扣金额");
        m.balancesKnown = false;
        r.member = m;
    }
    r.reprint = true;
    return r;
}

ReceiptMember ReceiptMemberOf(const MemberInfo &before, const MemberSalePart &part, double redeemedMoney)
{
    ReceiptMember m;
    m.name = before.customer;
    m.card = before.cardCode;
    m.level = before.level.name;
    // Fen to yuan: a part of 12345 fen prints as 123.45.
    m.fromBalance = double(part.balanceFen) / 100;
    m.balanceBefore = double(before.balanceFen) / 100;
    // A balance of 50000 fen less a part of 12345 gives 37655 fen, that is 376.55 after.
    m.balanceAfter = double(before.balanceFen - part.balanceFen) / 100;
    m.pointsEarned = part.PointsEarned();
    m.pointsRedeemed = part.pointsRedeemed;
    m.redeemedMoney = redeemedMoney;
    // Points after: 200 held, 50 redeemed and 30 earned give 180.
    m.pointsAfter = before.points - part.pointsRedeemed + m.pointsEarned;
    return m;
}
