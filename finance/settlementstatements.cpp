/*
 * Builds the SQL for settling a sold-out lot and runs the two steps that touch the database. A
 * sale belongs to a lot by its stored lot key, or, when that key is null or empty, by a matching
 * 编号; lotSalesCondition applies this to one lot by value, and LotSaleMatch applies it to a lot row
 * in a correlated subquery. LotProfit reads takings, cost and money back in one select of three
 * subqueries, and Profit combines them. SettleLot writes the settlement only while the lot is
 * still unsettled.
 */
#include "finance/settlementstatements.h"

#include "datalayer/dialect.h"
#include "datalayer/lotcost.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "datalayer/transaction.h"

#include <cmath>

namespace {

// The key column is compared with the id as quoted text: lot 7 becomes '7'.
QString lotSalesCondition(qint64 lotId, const QString &lotNumber)
{
    const QString key = columns::SaleLotKey;
    return u'(' + key + QStringLiteral(" = ") + QuotedStr(QString::number(lotId)) + QStringLiteral(" OR ((") + key +
           QStringLiteral(" IS NULL OR ") + key + QStringLiteral(" = '') AND 编号 = ") + QuotedStr(lotNumber) +
           QStringLiteral("))");
}

} // namespace

double LotProfitFigures::Profit() const
{
    // Rounds to cents: takings 1000, cost 800.456 and nothing back give 199.544, times 100 is
    // 19954.4, rounded 19954, so 199.54.
    return std::round((takings - cost + moneyBack) * 100) / 100;
}

QString LotSaleMatch(const QString &sale, const QString &lot)
{
    const QString key = sale + u'.' + columns::SaleLotKey;
    return u'(' + key + QStringLiteral(" = CAST(") + lot + QStringLiteral(".ID AS TEXT) OR ((") + key +
           QStringLiteral(" IS NULL OR ") + key + QStringLiteral(" = '') AND ") + sale + QStringLiteral(".编号 = ") + lot +
           QStringLiteral(".编号))");
}

QString LotTakingsExpression(const QString &lot)
{
    // A credit sale counts in full when sold; its repayments, by customer not by lot, are not added again.
    return QStringLiteral("(SELECT coalesce(sum(coalesce(sold.实收款, 0) + coalesce(sold.") + columns::SaleOwed +
           QStringLiteral(", 0)), 0) FROM 销售记录 sold WHERE ") +
           LotSaleMatch(QStringLiteral("sold"), lot) + u')';
}

QString LotCostExpression(const QString &lot)
{
    return LotCostAfterMoves(lot);
}

QString LotMoneyBackExpression(const QString &lot)
{
    const QString a = lot + '.';
    return QStringLiteral("(SELECT coalesce(sum(back.退回金额), 0) FROM 退货管理 back WHERE back.库存ID = ") + a +
           QStringLiteral("ID OR (back.库存ID IS NULL AND back.编号 = ") + a + QStringLiteral("编号))");
}

// The three subqueries come back as columns 0, 1 and 2 of a single row; when no lot has lotId the
// figures stay default-constructed.
LotProfitFigures LotProfit(Connection &conn, qint64 lotId)
{
    LotProfitFigures f;
    const QString l = QStringLiteral("l");
    Query lot(&conn, QStringLiteral("lot profit"));
    lot.Reopen(QStringLiteral("Select ") + LotTakingsExpression(l) + QStringLiteral(", ") + LotCostExpression(l) +
               QStringLiteral(", ") + LotMoneyBackExpression(l) + QStringLiteral(" From 库存管理 l where l.ID = ") +
               QString::number(lotId));
    if (lot.IsEmpty())
        return f;
    f.takings = lot.Number(0, 0);
    f.cost = lot.Number(0, 1);
    f.moneyBack = lot.Number(0, 2);
    return f;
}

QString SettlementLotListStatement()
{
    return QStringLiteral("Select * From 库存管理 Order By ID ASC");
}

QString SettlementLotLookupStatement(const QString &lotNumber)
{
    return QStringLiteral("Select * From 库存管理 where 编号=") + QuotedStr(lotNumber) + QStringLiteral(" Order By ID ASC");
}

QString LotSalesStatement(qint64 lotId, const QString &lotNumber)
{
    return QStringLiteral("Select * From 销售记录 where ") + lotSalesCondition(lotId, lotNumber) +
           QStringLiteral(" Order By ID DESC");
}

// The 结算 = false clause makes a second settlement of the same lot change no row; the update also
// zeroes the remaining weight and stamps the settlement day.
QString SettleLotStatement(qint64 lotId, double profit, const QDate &day)
{
    return QStringLiteral("UPDATE 库存管理 SET 利润总额 =") + FormatGeneral(profit) +
           QStringLiteral(",剩余重量 = 0 ,结算 = true, 结算日期 = ") + QuotedStr(DateToStr(day)) + QStringLiteral(" WHERE ID = ") + QString::number(lotId) +
           QStringLiteral(" AND 结算 = false");
}

// Returns what LoggedLotChange returns; only a refusal with the lot-changed text is replaced by
// the already-settled one, and any other refusal is rethrown as it came.
int SettleLot(Connection &conn, qint64 lotId, double profit, const QDate &day)
{
    try {
        return LoggedLotChange(conn, lotId, SettleLotStatement(lotId, profit, day), stockkind::Settlement);
    } catch (const WriteRefused &e) {
        // The lot is there, yet the update changed nothing: it was settled meanwhile.
        if (e.text() == kLotChanged)
            throw WriteRefused(kLotSettledAlready);
        throw;
    }
}

QString ProfitProblem(const QString &profit)
{
    return NumberFieldProblem(QStringLiteral("利润总额"), profit);
}
