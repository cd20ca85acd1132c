#include "finance/settlementstatements.h"

#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"

#include <cmath>

namespace {

QString lotSalesCondition(qint64 lotId, const QString &lotNumber)
{
    const QString key = columns::SaleLotKey;
    return u'(' + key + QStringLiteral(" = ") + QuotedStr(QString::number(lotId)) + QStringLiteral(" OR ((") + key +
           QStringLiteral(" IS NULL OR ") + key + QStringLiteral(" = '') AND 编号 = ") + QuotedStr(lotNumber) +
           QStringLiteral("))");
}

// The returns of one lot: those that name its key, and those from before the key was kept by number.
QString lotReturnsCondition(qint64 lotId, const QString &lotNumber)
{
    return QStringLiteral("(库存ID = ") + QString::number(lotId) + QStringLiteral(" OR (库存ID IS NULL AND 编号 = ") +
           QuotedStr(lotNumber) + QStringLiteral("))");
}

double firstNumber(Connection &conn, const QString &sql)
{
    Query q(&conn, QStringLiteral("lot profit"));
    q.Reopen(sql);
    return q.IsEmpty() ? 0 : q.Number(0, 0);
}

} // namespace

double LotProfitFigures::Profit() const
{
    return std::round((takings - cost + moneyBack) * 100) / 100;
}

QString LotCostExpression(const QString &alias)
{
    const QString a = alias + '.';
    return QStringLiteral("(CASE WHEN ") + a + QStringLiteral("配茶 = 0 AND ") + a +
           QStringLiteral("实付款 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM 毛茶加工 made WHERE made.净茶ID = ") + a +
           QStringLiteral("ID) THEN ") + a + QStringLiteral("实付款 ELSE coalesce(") + a +
           QStringLiteral("总金额, 0) END - (SELECT total(taken.毛茶重量 * taken.毛茶价) FROM 毛茶加工 taken "
                          "WHERE taken.毛茶ID = ") +
           a + QStringLiteral("ID))");
}

LotProfitFigures LotProfit(Connection &conn, qint64 lotId, const QString &lotNumber)
{
    LotProfitFigures f;
    const QString key = QString::number(lotId);
    Query lot(&conn, QStringLiteral("lot cost"));
    lot.Reopen(QStringLiteral("Select ") + LotCostExpression(QStringLiteral("l")) +
               QStringLiteral(" From 库存管理 l where l.ID = ") + key);
    if (lot.IsEmpty())
        return f;
    f.cost = lot.Fields(0).AsFloat();
    f.takings = firstNumber(conn, LotReceiptsStatement(lotId, lotNumber));
    f.moneyBack = firstNumber(conn, QStringLiteral("Select sum(退回金额) From 退货管理 where ") +
                                        lotReturnsCondition(lotId, lotNumber));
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

QString LotReceiptsStatement(qint64 lotId, const QString &lotNumber)
{
    return QStringLiteral("Select sum(实收款) From 销售记录 where ") + lotSalesCondition(lotId, lotNumber);
}

QString SettleLotStatement(qint64 lotId, double profit)
{
    return QStringLiteral("UPDATE 库存管理 SET 利润总额 =") + FormatGeneral(profit) +
           QStringLiteral(",剩余重量 = 0 ,结算 = true  WHERE ID = ") + QString::number(lotId);
}

int SettleLot(Connection &conn, qint64 lotId, double profit)
{
    return LoggedLotChange(conn, lotId, SettleLotStatement(lotId, profit), stockkind::Settlement);
}

QString ProfitProblem(const QString &profit)
{
    return NumberFieldProblem(QStringLiteral("利润总额"), profit);
}
