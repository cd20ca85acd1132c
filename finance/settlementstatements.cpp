#include "finance/settlementstatements.h"

#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"

namespace {

QString lotSalesCondition(qint64 lotId, const QString &lotNumber)
{
    const QString key = columns::SaleLotKey;
    return u'(' + key + QStringLiteral(" = ") + QuotedStr(QString::number(lotId)) + QStringLiteral(" OR ((") + key +
           QStringLiteral(" IS NULL OR ") + key + QStringLiteral(" = '') AND 编号 = ") + QuotedStr(lotNumber) +
           QStringLiteral("))");
}

} // namespace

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
