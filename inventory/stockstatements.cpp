/*
 * Builds the SQL text for the stock tab: the lot list under each filter entry, the hand correction
 * and deletion of one lot, and the net tea price worked from a yield ratio. Every list statement
 * starts from head(), which selects each lot with its 计入金额 column, and ends newest first by ID. A
 * correction is checked by InventoryCorrectionProblem before InventoryCorrectionUpdate writes it,
 * and CorrectLot hands CorrectLoadedLot a builder that receives the stored weight, so 剩余重量 moves
 * by a difference instead of being overwritten.
 */
#include "inventory/stockstatements.h"

#include "datalayer/dialect.h"
#include "datalayer/lotcost.h"
#include "datalayer/numbertext.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/stockjournal.h"
#include "datalayer/textmatch.h"

#include <QStringList>

namespace {

// Every lot with what its tea cost after moving into blends and cleanings (计入金额): summed,
// each yuan of the stock counts once, where 总金额 counted cleaned and blended tea again.
QString head()
{
    // The alias l is passed to LotCostAfterMoves so the expression it returns refers to this
    // query's lot row.
    return QStringLiteral("Select l.*, ") + LotCostAfterMoves(QStringLiteral("l")) +
           QStringLiteral(" AS 计入金额 From 库存管理 l");
}
// The leading space lets it follow a table name or a where clause directly.
const QString kNewestFirst = QStringLiteral(" Order By ID DESC");

// The keyed entries' columns, by entry.
QString keyedColumn(InventoryFilterEntry entry)
{
    // Only the five text-keyed entries have a column; All, SoldOut, InStock and IntakeDate get an
    // empty string, and InventoryListStatement handles those four before its default branch.
    switch (entry) {
    case InventoryFilterEntry::Number:
        return QStringLiteral("编号");
    case InventoryFilterEntry::Variety:
        return QStringLiteral("品种");
    case InventoryFilterEntry::Origin:
        return QStringLiteral("产地");
    case InventoryFilterEntry::Supplier:
        return QStringLiteral("供应商");
    case InventoryFilterEntry::Handler:
        return QStringLiteral("经办人");
    default:
        return {};
    }
}

QString idText(const QString &lotId)
{
    bool ok = false;
    // Blanks around the key are dropped first, so " 42 " gives 42; "4a" or an empty key gives
    // NULL, and ID = NULL matches no row.
    const qint64 id = lotId.trimmed().toLongLong(&ok);
    // A key that is no number addresses no row rather than breaking the statement.
    return ok ? QString::number(id) : QStringLiteral("NULL");
}

} // namespace

QString InventoryOpeningStatement()
{
    return head() + kNewestFirst;
}

QString InventoryListStatement(InventoryFilterEntry entry, const QString &value, const QDate &date, TextMatch match)
{
    switch (entry) {
    case InventoryFilterEntry::All:
        return head() + kNewestFirst;
    case InventoryFilterEntry::SoldOut:
        return head() + QStringLiteral(" where 剩余重量 = 0") + kNewestFirst;
    case InventoryFilterEntry::InStock:
        return head() + QStringLiteral(" where 剩余重量 > 0") + kNewestFirst;
    case InventoryFilterEntry::IntakeDate:
        // The date argument is read only here; value is read only by the keyed entries in the
        // default branch.
        return head() + QStringLiteral(" where  入库日期= ") + DateLiteral(date) + kNewestFirst;
    default:
        // Number is always matched exactly, whatever match the caller passed; the other keyed
        // columns follow match.
        return head() + QStringLiteral(" where  ") +
               TextCondition(keyedColumn(entry), value, entry == InventoryFilterEntry::Number ? TextMatch::Exact : match) +
               kNewestFirst;
    }
}

InventoryFilterEntry InventoryEntryFor(const QString &boxText, int position)
{
    // Positions follow the enum order, 0 for All to 8 for IntakeDate; one outside that range falls
    // back to All, as does the box text 全部 at any position.
    if (boxText == QStringLiteral("全部") || position < 0 || position > int(InventoryFilterEntry::IntakeDate))
        return InventoryFilterEntry::All;
    return InventoryFilterEntry(position);
}

QString InventoryCorrectionProblem(const QString &remaining, const QString &netPrice, const QString &salePrice)
{
    // The fields are checked in the order weight, net price, sale price, and the first problem
    // found is returned, so one message is shown at a time.
    for (const auto &[field, text] : {std::pair{QStringLiteral("剩余重量"), remaining},
                                      std::pair{QStringLiteral("净茶价"), netPrice},
                                      std::pair{QStringLiteral("销售单价"), salePrice}})
        if (const QString p = NumberFieldProblem(field, text); !p.isEmpty())
            return p;
    return {};
}

// Worked example: loaded 5.000 and typed 3.2 give RemainingMovedBy(-1.8), the difference and not
// the new weight.
QString InventoryCorrectionUpdate(const QString &lotId, double loadedRemaining, const QString &remaining,
                                  const QString &netPrice, const QString &salePrice)
{
    // The texts were checked as numbers; the engine reads the prices as typed, blanks aside.
    return QStringLiteral("UPDATE 库存管理 SET ") + RemainingMovedBy(StrToFloat(remaining) - loadedRemaining) +
           QStringLiteral(",净茶价 = ") + netPrice.trimmed() + QStringLiteral(",销售单价 = ") + salePrice.trimmed() +
           QStringLiteral(" WHERE ID = ") + idText(lotId);
}

int CorrectLot(Connection &conn, const RowAsLoaded &lot, const QString &remaining, const QString &netPrice,
               const QString &salePrice)
{
    // The update is built inside the callback so it uses the weight CorrectLoadedLot passes as
    // stored; the lot's ID comes from the loaded row, not from typed text.
    return CorrectLoadedLot(conn, lot, [&](double stored) {
        return InventoryCorrectionUpdate(QString::number(lot.Id()), stored, remaining, netPrice, salePrice);
    });
}

QString InventoryDeleteStatement(const QString &lotId)
{
    return QStringLiteral("DELETE FROM 库存管理 WHERE ID = ") + idText(lotId);
}

QString NetPriceFromYield(const QString &yieldText, const QString &rawPrice)
{
    // Both a 折 mark and a price are needed; if either is missing the result is empty instead of a
    // price.
    if (!yieldText.contains(QStringLiteral("折")) || rawPrice.isEmpty())
        return {};
    double ratio = 10;
    // The text 10.0折 is taken as 10 without parsing; any other text must be a number once 折 is
    // removed, or the result is empty.
    if (yieldText != QStringLiteral("10.0折")) {
        QString digits = yieldText;
        digits.remove(QStringLiteral("折"));
        if (!TryStrToFloat(digits, ratio))
            return {};
    }
    if (ratio <= 0)
        return {};
    // Worked example: 8.5折 on a price of 85 gives 85 / 8.5 × 10 = 100.00.
    return FormatFloat(QStringLiteral("0.00"), StrToFloat(rawPrice) / ratio * 10);
}
