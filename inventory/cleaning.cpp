/*
 * Turns a raw-tea lot (毛茶) into a new net-tea lot (净茶) and reports yields. CleanRawTea checks the
 * typed texts with CleaningProblem, reads the raw lot, records a 毛茶加工 row, takes the typed raw
 * weight out of the raw lot, inserts and journals the net lot, and last writes the net lot's id
 * and number back into the 毛茶加工 row. The net price is the raw price divided by the yield, rounded
 * to cents. AverageYieldOf and the formatting helpers turn stored cleanings into notes such as
 * "平均出成率 80%（3次加工）".
 */
#include "inventory/cleaning.h"

#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "datalayer/transaction.h"

#include <cmath>

namespace {

QString money(double v)
{
    // Rounded to cents before formatting: 12.3456 gives "12.35".
    return FormatGeneral(std::round(v * 100) / 100);
}

// Up to two decimals, at least one: 8 → "8.0", 8.25 → "8.25".
QString twoPlaces(double v)
{
    QString text = QString::number(std::round(v * 100) / 100, 'f', 2);
    // 8.5 gives "8.50" and then "8.5"; only one zero is ever dropped.
    if (text.endsWith(u'0'))
        text.chop(1);
    return text;
}

} // namespace

QString CleaningProblem(const QString &rawWeight, const QString &netWeight, const QString &netNumber,
                        const QString &salePrice)
{
    if (!IsWeightText(rawWeight))
        return QStringLiteral("请输入正确的毛茶重量!");
    if (!IsWeightText(netWeight))
        return QStringLiteral("请输入正确的净茶重量!");
    // Compared after rounding to grams, so this runs before the check that both weights keep at
    // least a gram.
    if (RoundToGram(StrToFloat(netWeight)) > RoundToGram(StrToFloat(rawWeight)))
        return QStringLiteral("净茶重量不能大于毛茶重量!");
    if (RoundToGram(StrToFloat(netWeight)) <= 0 || RoundToGram(StrToFloat(rawWeight)) <= 0)
        return QStringLiteral("重量至少为1克!");
    if (netNumber.trimmed().isEmpty())
        return QStringLiteral("请输入净茶编号!");
    // The sale price is optional, but when given it must read as a number.
    if (!salePrice.trimmed().isEmpty())
        return NumberFieldProblem(QStringLiteral("销售单价"), salePrice);
    return {};
}

CleaningResult CleanRawTea(Connection &conn, const CleaningInput &in)
{
    // The same check runs here, so a caller that skipped it is refused before anything is written.
    const QString problem = CleaningProblem(in.rawWeight, in.netWeight, in.netNumber, in.salePrice);
    if (!problem.isEmpty())
        throw WriteRefused(problem);
    Query raw(&conn, QStringLiteral("CleaningRaw"));
    raw.Reopen(QStringLiteral("Select 编号, 品种, 产地, 供应商, 毛茶价, 包装, 毛净茶 From 库存管理 Where ID = ") +
               QString::number(in.rawLotId));
    if (raw.IsEmpty())
        throw WriteRefused(Dialogs::kRowGone);
    auto text = [&raw](const char *column) { return raw.FieldByName(QString::fromUtf8(column)).AsString(); };
    // Only lots marked 毛茶 may be cleaned.
    if (text("毛净茶") != QStringLiteral("毛茶"))
        throw WriteRefused(QStringLiteral("只有毛茶可以加工，请选择一批毛茶!"));
    const double rawPrice = raw.FieldByName(QStringLiteral("毛茶价")).AsFloat();
    // Without a positive raw price there is no net price to work out.
    if (raw.FieldByName(QStringLiteral("毛茶价")).IsNull() || rawPrice <= 0)
        throw WriteRefused(QStringLiteral("此毛茶没有毛茶价，无法计算净茶价!"));
    const QString number = in.netNumber.trimmed();
    Query taken(&conn, QStringLiteral("CleaningNumber"));
    taken.Reopen(QStringLiteral("Select count(*) From 库存管理 Where 编号 = ") + QuotedStr(number));
    // A net number already used by any lot is refused.
    if (taken.Fields(0).AsInteger() > 0)
        throw WriteRefused(QStringLiteral("净茶编号已存在，请换一个编号!"));

    const double rawWeight = RoundToGram(StrToFloat(in.rawWeight));
    const double netWeight = RoundToGram(StrToFloat(in.netWeight));
    CleaningResult result;
    result.yield = netWeight / rawWeight;
    // 10 kg raw giving 8 kg net is a yield of 0.8; at a raw price of 40 the net price is 50.00.
    // The weight checks keep rawWeight above 0 here.
    result.netPrice = std::round(rawPrice / result.yield * 100) / 100;
    const QString day = QuotedStr(DateToStr(in.day));

    // The 毛茶加工 row is written first so that its id can be the source of both stock moves.
    conn.Execute(QStringLiteral("insert into 毛茶加工(日期,毛茶ID,毛茶编号,品种,供应商,毛茶重量,净茶重量,出成率,毛茶价,净茶价,经办人) values(") +
                 QStringList{day, QString::number(in.rawLotId), QuotedStr(text("编号")), QuotedStr(text("品种")),
                             QuotedStr(text("供应商")), FormatGeneral(rawWeight), FormatGeneral(netWeight),
                             FormatGeneral(result.yield), FormatGeneral(rawPrice), money(result.netPrice),
                             QuotedStr(in.user)}
                     .join(u',') +
                 u')');
    result.cleaningId = conn.LastInsertId();
    const StockSource source{tables::Cleaning, result.cleaningId};
    MoveStock(conn, in.rawLotId, -rawWeight, stockkind::CleaningOut, source);

    // An empty sale price is stored as NULL.
    const QString salePrice = in.salePrice.trimmed().isEmpty() ? QStringLiteral("NULL") : FormatGeneral(StrToFloat(in.salePrice));
    // The net lot costs what the raw tea taken cost: 10 kg at 40 gives 总金额 400; its 毛茶价 keeps the
    // raw price and 实付款 is 0.
    conn.Execute(QStringLiteral("insert into 库存管理(编号,品种,产地,供应商,毛茶价,总重量,剩余重量,总金额,包装,入库日期,经办人,实付款,"
                                "备注,毛净茶,销售单价,净茶价) values(") +
                 QStringList{QuotedStr(number), QuotedStr(text("品种")), QuotedStr(text("产地")), QuotedStr(text("供应商")),
                             FormatGeneral(rawPrice), FormatGeneral(netWeight), FormatGeneral(netWeight),
                             money(rawWeight * rawPrice), QuotedStr(text("包装")), day, QuotedStr(in.user), QStringLiteral("0"),
                             QuotedStr(QStringLiteral("备注：由 ") + text("编号") + QStringLiteral(" 的 ") +
                                       FormatGeneral(rawWeight) + QStringLiteral(" Kg 毛茶加工")),
                             QStringLiteral("'净茶'"), salePrice, money(result.netPrice)}
                     .join(u',') +
                 u')');
    result.netLotId = conn.LastInsertId();
    JournalNewLot(conn, result.netLotId, stockkind::CleaningIn, source);
    // The back-link is written last because the net lot's id exists only after its insert.
    conn.Execute(QStringLiteral("UPDATE 毛茶加工 SET 净茶ID = ") + QString::number(result.netLotId) + QStringLiteral(", 净茶编号 = ") +
                 QuotedStr(number) + QStringLiteral(" WHERE ID = ") + QString::number(result.cleaningId));
    return result;
}

AverageYield AverageYieldOf(Connection &conn, const QString &supplier, const QString &variety)
{
    Query q(&conn, QStringLiteral("AverageYield"));
    // total() sums are divided, so larger cleanings weigh more: 10→8 and 30→27 give 35/40 = 0.875,
    // not the mean of the two yields.
    q.Reopen(QStringLiteral("Select total(净茶重量) / total(毛茶重量), count(*) From 毛茶加工 Where 供应商 = ") +
             QuotedStr(supplier) + QStringLiteral(" And 品种 = ") + QuotedStr(variety) +
             QStringLiteral(" And 毛茶重量 > 0"));
    AverageYield a;
    a.cleanings = int(q.Fields(1).AsInteger());
    // With no cleanings the yield is left as constructed.
    if (a.cleanings > 0)
        a.yield = q.Fields(0).AsFloat();
    return a;
}

QString YieldAsDiscount(double yield)
{
    // 0.875 gives "8.75折"; 0.8 gives "8.0折".
    return twoPlaces(yield * 10) + QStringLiteral("折");
}

QString YieldAsPercent(double yield)
{
    // 0.8 gives "80.00", then "80.0", then "80%"; 0.875 gives "87.5%".
    QString text = twoPlaces(yield * 100);
    if (text.endsWith(QStringLiteral(".0")))
        text.chop(2);
    return text + u'%';
}

QString AverageYieldNote(const AverageYield &average)
{
    if (average.cleanings == 0)
        return QStringLiteral("尚无加工记录");
    return QStringLiteral("平均出成率 ") + YieldAsPercent(average.yield) + QStringLiteral("（") +
           QString::number(average.cleanings) + QStringLiteral("次加工）");
}
