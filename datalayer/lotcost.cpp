#include "datalayer/lotcost.h"

namespace {

// What the lot was bought or made for, as stored.
QString storedCost(const QString &lot)
{
    return QStringLiteral("coalesce(") + lot + QStringLiteral(".总金额, 0)");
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

QString LotCostAfterMoves(const QString &lot)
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


QString LotCostPerKg(const QString &lot)
{
    return costPerKg(lot);
}
