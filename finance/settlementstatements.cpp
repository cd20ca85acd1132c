#include "finance/settlementstatements.h"

#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "datalayer/transaction.h"

#include <cmath>

namespace {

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
    return QStringLiteral("(SELECT coalesce(sum(sold.实收款), 0) FROM 销售记录 sold WHERE ") +
           LotSaleMatch(QStringLiteral("sold"), lot) + u')';
}

namespace {

// What the lot was bought or made for, as stored: a purchased lot's 实付款 (its 总金额 where nothing
// was entered as paid), otherwise its 总金额.
QString storedCost(const QString &lot)
{
    const QString a = lot + '.';
    return QStringLiteral("(CASE WHEN ") + a + QStringLiteral("配茶 = 0 AND ") + a +
           QStringLiteral("实付款 IS NOT NULL AND NOT EXISTS (SELECT 1 FROM 毛茶加工 made WHERE made.净茶ID = ") + a +
           QStringLiteral("ID) THEN ") + a + QStringLiteral("实付款 ELSE coalesce(") + a + QStringLiteral("总金额, 0) END)");
}

// The lot's cost per kg of what came in: tea leaving it takes this much cost along. NULL when the
// lot is gone or weighs nothing. Times 1.0 so that whole numbers on the file do not divide as integers.
QString costPerKg(const QString &lot)
{
    const QString a = lot + '.';
    return QStringLiteral("(CASE WHEN coalesce(") + a + QStringLiteral("总重量, 0) <> 0 THEN ") + storedCost(lot) +
           QStringLiteral(" * 1.0 / ") + a + QStringLiteral("总重量 END)");
}

// One movement's cost, to the fen: the lot it leaves and the lot it enters count the same amount.
QString movedCost(const QString &weight, const QString &perKg)
{
    return QStringLiteral("round(") + weight + QStringLiteral(" * ") + perKg + QStringLiteral(", 2)");
}

} // namespace

QString LotCostExpression(const QString &lot)
{
    const QString a = lot + '.';
    // A blend stored under the journal: its portions as they left their lots (配茶出 lines it caused).
    const QString blendIn =
        QStringLiteral("(SELECT coalesce(sum(") +
        movedCost(QStringLiteral("-portion.变动量"), QStringLiteral("coalesce(") + costPerKg(QStringLiteral("src")) +
                                                         QStringLiteral(", 0)")) +
        QStringLiteral("), 0) FROM 库存变动 portion JOIN 库存管理 src ON src.ID = portion.库存ID WHERE portion.类型 = '配茶出' "
                       "AND portion.来源表 = '库存管理' AND portion.来源ID = ") +
        a + QStringLiteral("ID)");
    const QString isJournalledBlend =
        a + QStringLiteral("配茶 <> 0 AND EXISTS (SELECT 1 FROM 库存变动 own WHERE own.库存ID = ") + a +
        QStringLiteral("ID AND own.类型 = '配茶入' AND own.来源表 = '库存管理' AND own.来源ID = ") + a + QStringLiteral("ID)");
    // A net lot: the raw tea of its cleanings as it left the raw lot (the price the cleaning kept
    // when the raw lot is gone).
    const QString cleanedIn =
        QStringLiteral("(SELECT coalesce(sum(") +
        movedCost(QStringLiteral("made.毛茶重量"),
                  QStringLiteral("coalesce(") + costPerKg(QStringLiteral("raw")) + QStringLiteral(", made.毛茶价)")) +
        QStringLiteral("), 0) FROM 毛茶加工 made LEFT JOIN 库存管理 raw ON raw.ID = made.毛茶ID WHERE made.净茶ID = ") + a +
        QStringLiteral("ID)");
    const QString isCleaned = QStringLiteral("EXISTS (SELECT 1 FROM 毛茶加工 cleaned WHERE cleaned.净茶ID = ") + a +
                              QStringLiteral("ID)");
    // What left the lot into blends and cleanings, at its cost per kg.
    const QString blendOut = QStringLiteral("(SELECT coalesce(sum(") +
                             movedCost(QStringLiteral("-gave.变动量"), QStringLiteral("coalesce(") + costPerKg(lot) +
                                                                          QStringLiteral(", 0)")) +
                             QStringLiteral("), 0) FROM 库存变动 gave WHERE gave.类型 = '配茶出' AND gave.库存ID = ") + a +
                             QStringLiteral("ID)");
    const QString cleanedOut =
        QStringLiteral("(SELECT coalesce(sum(") +
        movedCost(QStringLiteral("taken.毛茶重量"),
                  QStringLiteral("coalesce(") + costPerKg(lot) + QStringLiteral(", taken.毛茶价)")) +
        QStringLiteral("), 0) FROM 毛茶加工 taken WHERE taken.毛茶ID = ") + a + QStringLiteral("ID)");
    return QStringLiteral("(CASE WHEN ") + isCleaned + QStringLiteral(" THEN ") + cleanedIn + QStringLiteral(" WHEN ") +
           isJournalledBlend + QStringLiteral(" THEN ") + blendIn + QStringLiteral(" ELSE ") + storedCost(lot) +
           QStringLiteral(" END - ") + blendOut + QStringLiteral(" - ") + cleanedOut + u')';
}

QString LotMoneyBackExpression(const QString &lot)
{
    const QString a = lot + '.';
    return QStringLiteral("(SELECT coalesce(sum(back.退回金额), 0) FROM 退货管理 back WHERE back.库存ID = ") + a +
           QStringLiteral("ID OR (back.库存ID IS NULL AND back.编号 = ") + a + QStringLiteral("编号))");
}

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

QString SettleLotStatement(qint64 lotId, double profit)
{
    return QStringLiteral("UPDATE 库存管理 SET 利润总额 =") + FormatGeneral(profit) +
           QStringLiteral(",剩余重量 = 0 ,结算 = true  WHERE ID = ") + QString::number(lotId) +
           QStringLiteral(" AND 结算 = false");
}

int SettleLot(Connection &conn, qint64 lotId, double profit)
{
    try {
        return LoggedLotChange(conn, lotId, SettleLotStatement(lotId, profit), stockkind::Settlement);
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
