/*
 * Builds the SQL texts for the 库存管理 table behind the blending and stock tabs, and the arithmetic
 * and text handling of a blend being composed: portion amounts, running totals, the portion check
 * and the 配茶详细 text written and read back. Statements are plain strings: texts pass through
 * QuotedStr, dates through DateLiteral or DateToStr, and the id of an update through idText.
 * Totals live as texts in fields and are converted with StrToFloat on each call, so AddPortion and
 * RemovePortion work from what the fields show. BlendNamesOf and the two problem functions decide
 * what a blend may be stored with before the insert or update text is built.
 */
#include "inventory/blendstatements.h"

#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/sysfun.h"
#include "datalayer/textmatch.h"

#include <QStringList>
#include <cmath>

namespace {

// Ends in " where ", so each keyed entry of BlendListStatement only appends its condition and
// order.
const QString kBlendHead = QStringLiteral("Select ") + BlendColumnList() + QStringLiteral(" From 库存管理 where ");

// A trimmed whole number passes as digits and anything else becomes NULL, which no ID equals: " 42
// " gives "42", "4a" gives "NULL".
QString idText(const QString &id)
{
    bool ok = false;
    const qint64 n = id.trimmed().toLongLong(&ok);
    return ok ? QString::number(n) : QStringLiteral("NULL");
}

// a − b, with the rounding noise of a difference that should be zero dropped.
double difference(double a, double b)
{
    const double d = a - b;
    // The tolerance is relative to the larger value: 0.3 − (0.1 + 0.2) leaves about 5.5e-17, under
    // 3e-10, so it reads as 0 and an emptied blend shows weight "0" rather than a tiny leftover.
    return std::fabs(d) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)) ? 0.0 : d;
}

bool isBlank(QChar c)
{
    // Only space and tab: line breaks are gone before a line is searched.
    return c == ' ' || c == '\t';
}

} // namespace

QString BlendColumnList()
{
    return QStringLiteral("ID,编号,毛净茶,品种,净茶价,总金额,总重量,剩余重量,销售单价,入库日期,经办人,供应商,配茶,配茶详细,配茶师");
}

QString BlendOpeningStatement()
{
    return QStringLiteral("Select ") + BlendColumnList() + QStringLiteral(" From 库存管理  where 配茶 = true Order By ID DESC");
}

QString BlendListStatement(BlendEntry entry, const QString &value, const QDate &date, TextMatch match)
{
    // The default branch covers All and any value outside the enumeration.
    switch (entry) {
    case BlendEntry::Number:
        return kBlendHead + QStringLiteral("(配茶 = true) and (编号=") + QuotedStr(value) + QStringLiteral(") Order By ID ASC");
    case BlendEntry::Variety:
        return kBlendHead + QStringLiteral("(配茶 = true) and (") + TextCondition(QStringLiteral("品种"), value, match) +
               QStringLiteral(") Order By ID ASC");
    case BlendEntry::Blender:
        return kBlendHead + QStringLiteral("(配茶 = true) and (") + TextCondition(QStringLiteral("配茶师"), value, match) +
               QStringLiteral(") Order By ID ASC");
    case BlendEntry::IntakeDate:
        return kBlendHead + QStringLiteral("(配茶 = true) and (入库日期= ") + DateLiteral(date) +
               QStringLiteral(") Order By 入库日期 ASC");
    default:
        return kBlendHead + QStringLiteral("配茶 = true Order By ID ASC");
    }
}

QString AllStockStatement(AllStockEntry entry, const QString &value, const QDate &date, TextMatch match)
{
    const QString head = QStringLiteral("Select * From 库存管理");
    switch (entry) {
    case AllStockEntry::Number:
        return head + QStringLiteral(" where 编号=") + QuotedStr(value) + QStringLiteral(" Order By 编号 ASC");
    case AllStockEntry::Supplier:
        return head + QStringLiteral(" where ") + TextCondition(QStringLiteral("供应商"), value, match) +
               QStringLiteral(" Order By 供应商 ASC");
    case AllStockEntry::IntakeDate:
        return head + QStringLiteral(" where 入库日期= ") + DateLiteral(date) + QStringLiteral(" Order By 入库日期 ASC");
    default:
        return head + QStringLiteral(" Order By ID ASC");
    }
}

int BlendTabEntryFor(const QString &boxText, int position, int entryCount)
{
    // "全部" gives 0 whatever its position; so do −1 or a position of 7 with 5 entries.
    if (boxText == QStringLiteral("全部") || position < 0 || position >= entryCount)
        return 0;
    return position;
}

QString PortionAmount(double weight, double price)
{
    return FormatGeneral(weight * price);
}

BlendTotals AddPortion(const BlendTotals &totals, double weight, double price)
{
    const double w = StrToFloat(totals.weight) + weight;
    const double a = StrToFloat(totals.amount) + weight * price;
    // Adding 1 kg at 120 to totals "2" and "300" gives "3", "420" and "140.00"; the zero test
    // keeps totals of "0" with a weight of 0 from dividing by zero.
    return {FormatGeneral(w), FormatGeneral(a), w == 0 ? QStringLiteral("0") : FormatFloat(QStringLiteral("0.00"), a / w)};
}

BlendTotals RemovePortion(const BlendTotals &totals, const QString &weight, const QString &amount)
{
    const double w = difference(StrToFloat(totals.weight), StrToFloat(weight));
    const double a = difference(StrToFloat(totals.amount), StrToFloat(amount));
    // With no weight left there is no unit price to divide out.
    return {FormatGeneral(w), FormatGeneral(a), w == 0 ? QStringLiteral("0") : FormatGeneral(a / w)};
}

namespace {
// "成本单价必须大于0!": the notice of a number that must be above 0.
QString aboveZero(const QString &fieldName, double value)
{
    // Empty when the value is above 0, so callers treat an empty text as a pass.
    return value > 0 ? QString() : fieldName + QStringLiteral("必须大于0!");
}
} // namespace

PortionCheck CheckPortion(const QString &lot, const QString &price, const QString &weight, const QString &maximum)
{
    // Every refusal says why: a press that did nothing left the shopkeeper guessing.
    if (lot.isEmpty())
        return {PortionVerdict::Refused, QStringLiteral("库存编号不能为空!")};
    // Empty texts count as 0 and fail as "必须大于0!" rather than reaching the conversion.
    const double p = price.isEmpty() ? 0 : StrToFloat(price);
    const double w = weight.isEmpty() ? 0 : StrToFloat(weight);
    // The price is checked before the weight; the first problem is the one reported.
    for (const QString &problem : {aboveZero(QStringLiteral("成本单价"), p), aboveZero(QStringLiteral("加入重量"), w)})
        if (!problem.isEmpty())
            return {PortionVerdict::Refused, problem};
    // A weight equal to the limit passes.
    if (w > StrToFloat(maximum))
        return {PortionVerdict::TooHeavy, QStringLiteral("加入重量不能大于剩余重量") + maximum + QStringLiteral("Kg!")};
    return {PortionVerdict::Add, {}};
}

QString WriteBlendDetail(const std::vector<BlendPortion> &portions)
{
    QString out;
    for (const BlendPortion &p : portions) {
        // A line break in a lot number would end its line early and hide every portion after it.
        QString lot = p.lot;
        lot.replace(u'\n', u' ');
        // A lot "A01" of 2 kg at 150 becomes "A01  2 150 300" and CR LF.
        out += lot + QStringLiteral("  ") + p.weight + ' ' + p.price + ' ' + p.amount + QStringLiteral("\r\n");
    }
    return out;
}

std::vector<BlendPortion> ParseBlendDetail(const QString &detail)
{
    std::vector<BlendPortion> out;
    QString text = detail;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The text a writer produced ends in a line break, so its last line is empty and ends the loop
    // below.
    const QStringList lines = text.split('\n');
    for (const QString &raw : lines) {
        // Peel the three numbers off the end; whatever stays is the lot number and its blanks.
        QString rest = raw;
        QStringList numbers;
        // From "A 01  2 150 300" this peels "300", "150" and "2" in turn, leaving "A 01  ".
        while (numbers.size() < 3) {
            qsizetype end = rest.size();
            while (end > 0 && isBlank(rest[end - 1]))
                --end;
            qsizetype start = end;
            while (start > 0 && !isBlank(rest[start - 1]))
                --start;
            // Only blanks are left before the end, so fewer than three numbers were found.
            if (start == end)
                break;
            numbers.prepend(rest.mid(start, end - start));
            rest.truncate(start);
        }
        // Lot numbers are stored as typed, blanks and all: only the writer's two blanks after the
        // lot are dropped (a text laid out otherwise loses its whole run of blanks there).
        if (rest.endsWith(QStringLiteral("  "))) {
            rest.chop(2);
        } else {
            while (!rest.isEmpty() && isBlank(rest.back()))
                rest.chop(1);
        }
        // break rather than continue: everything after the first line that does not read is
        // dropped.
        if (numbers.size() < 3 || rest.isEmpty())
            break;
        bool numeric = true;
        for (const QString &n : numbers)
            numeric = numeric && IsNumberText(n);
        if (!numeric)
            break;
        // The numbers stay texts as written; only their form is checked.
        out.push_back({rest, numbers[0], numbers[1], numbers[2]});
    }
    return out;
}

QString BlendNumberProblem(const BlendFields &b)
{
    for (const auto &[field, text] : {std::pair{QStringLiteral("成本单价"), b.unitPrice},
                                      std::pair{QStringLiteral("配茶总重"), b.totalWeight},
                                      std::pair{QStringLiteral("总金额"), b.totalAmount},
                                      std::pair{QStringLiteral("销售单价"), b.salePrice}}) {
        // The form is checked first, so StrToFloat only sees texts that read as numbers.
        QString problem = NumberFieldProblem(field, text);
        if (problem.isEmpty())
            problem = aboveZero(field, StrToFloat(text));
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

BlendNames BlendNamesOf(const std::vector<BlendNames> &portionLots)
{
    if (portionLots.empty())
        return {};
    // The first portion's names are the candidates; any portion that differs clears 品种 or turns 产地
    // into kMixedOrigin.
    BlendNames names = portionLots.front();
    for (const BlendNames &n : portionLots) {
        if (n.variety != names.variety)
            names.variety.clear();
        if (n.origin != names.origin)
            names.origin = kMixedOrigin;
    }
    // A 产地 shared but blank is offered as kMixedOrigin too: 乌龙/A and 乌龙/B give 乌龙 and "拼配".
    if (names.origin.trimmed().isEmpty())
        names.origin = kMixedOrigin;
    return names;
}

QString PortionLotNamesStatement(const QString &lotNumber)
{
    return QStringLiteral("Select 品种, 产地 From 库存管理 where 编号=") + QuotedStr(lotNumber) +
           QStringLiteral(" Order By ID DESC");
}

QString BlendNameProblem(const BlendFields &b)
{
    // 品种 is checked before 产地, so only the first missing one is reported.
    if (b.variety.trimmed().isEmpty())
        return QStringLiteral("请选择品种!");
    if (b.origin.trimmed().isEmpty())
        return QStringLiteral("请输入产地!");
    return {};
}

QString BlendInsertStatement(const BlendFields &b)
{
    // Numbers go in unquoted and trimmed; the total weight fills both 总重量 and 剩余重量, and the unit
    // price goes to 净茶价.
    return QStringLiteral("insert into 库存管理(编号,毛净茶,品种,净茶价,总重量,总金额,剩余重量,销售单价,入库日期,经办人,"
                          "配茶详细,包装,产地,配茶师,配茶)values(") +
           QStringList{QuotedStr(b.number),        QuotedStr(b.rawNet),         QuotedStr(b.variety),
                       b.unitPrice.trimmed(),      b.totalWeight.trimmed(),     b.totalAmount.trimmed(),
                       b.totalWeight.trimmed(),    b.salePrice.trimmed(),       QuotedStr(DateToStr(b.date)),
                       QuotedStr(b.handler),       QuotedStr(b.detail),         QuotedStr(QStringLiteral("散装")),
                       QuotedStr(b.origin.trimmed()), QuotedStr(b.blender), QStringLiteral("true")}
               .join(',') +
           ')';
}

QString BlendUpdateStatement(const BlendFields &b, const QString &blendId)
{
    // Unlike the insert every value is quoted, and 剩余重量 is not written.
    return QStringLiteral("UPDATE 库存管理 SET 编号=") + QuotedStr(b.number) + QStringLiteral(",毛净茶=") +
           QuotedStr(b.rawNet) + QStringLiteral(",品种=") + QuotedStr(b.variety) + QStringLiteral(",净茶价=") +
           QuotedStr(b.unitPrice.trimmed()) + QStringLiteral(",总金额=") + QuotedStr(b.totalAmount.trimmed()) +
           QStringLiteral(",配茶师=") + QuotedStr(b.blender) + QStringLiteral(",总重量=") +
           QuotedStr(b.totalWeight.trimmed()) + QStringLiteral(",销售单价=") + QuotedStr(b.salePrice.trimmed()) +
           QStringLiteral(",入库日期=") + QuotedStr(DateToStr(b.date)) + QStringLiteral(",配茶详细=") + QuotedStr(b.detail) +
           QStringLiteral(",产地=") + QuotedStr(b.origin.trimmed()) +
           QStringLiteral(" WHERE ID = ") + idText(blendId);
}

QString BlendAutoNumberText(const QString &variety, const QDate &date, const QString &unitPrice)
{
    // The price is formatted with "000", so a price of 58 ends the number in "058".
    return QString(PinyinInitial(variety)) + FormatMMDD(date) + FormatFloat(QStringLiteral("000"), StrToFloat(unitPrice));
}
