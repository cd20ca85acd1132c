/*
 * Turns scanned text into one of three results: a default ScanResult, a refusal with its reason,
 * or a bag to sell with its lot, grams and fen. Text that is not all digits gets the default
 * result. The shop's own labels are tried first by their stored code; bags that are already sold,
 * or already in this sale (taken), are skipped. Then product barcodes are refused, and the enabled
 * scale rules are tried in order, each finding a lot through its label code. Both kinds of bag get
 * their weight and amount checked against the lot's current price in priced.
 */
#include "labels/scanreader.h"

#include "labels/labelstore.h"

#include <algorithm>

namespace {

ScanResult refused(const QString &reason)
{
    ScanResult r;
    r.kind = ScanResult::Kind::Refused;
    r.reason = reason;
    return r;
}

// Completes a bag from the lot's price (BagValuesOf).
ScanResult priced(ScanResult bag, const LabelLot &lot, std::optional<qint64> grams, std::optional<qint64> fen)
{
    QString problem;
    // A problem from BagValuesOf becomes a refusal that names the lot's number.
    const std::optional<BagValues> values = BagValuesOf(grams, fen, lot.price, &problem);
    if (!values)
        return refused(QStringLiteral("编号为“") + lot.number + QStringLiteral("”的茶叶不能按此条码出售：") + problem + u'!');
    bag.lotId = lot.id;
    bag.grams = values->grams;
    bag.fen = values->fen;
    return bag;
}

} // namespace

ScanResult ReadScan(Connection &conn, const QString &text, const std::vector<ScanRule> &rules,
                    const std::vector<qint64> &taken)
{
    const QString code = text.trimmed();
    // Empty text, or text with any non-digit, gets the default result.
    if (code.isEmpty() || std::any_of(code.begin(), code.end(), [](QChar c) { return c < u'0' || c > u'9'; }))
        return {};

    if (const std::vector<LabelRow> labels = LabelsWithCode(conn, code); !labels.empty()) {
        // The first row that is unsold and not yet in this sale; rows come oldest first.
        const auto free = std::find_if(labels.begin(), labels.end(), [&](const LabelRow &l) {
            return l.saleId == 0 && std::find(taken.begin(), taken.end(), l.serial) == taken.end();
        });
        if (free == labels.end()) {
            // A bag already in this sale read again (a scanner reads twice) is not a bag sold elsewhere.
            const auto inSale = std::count_if(labels.begin(), labels.end(), [&](const LabelRow &l) {
                return std::find(taken.begin(), taken.end(), l.serial) != taken.end();
            });
            // With one label, the refusal says whether it is already in this sale or was sold
            // elsewhere.
            if (labels.size() == 1)
                return refused(inSale ? kLabelInSale : kLabelSold);
            const QString all = QStringLiteral("印有此条码的 ") + QString::number(labels.size()) + QStringLiteral(" 张标签");
            if (inSale == 0)
                return refused(all + QStringLiteral("都已售出，一袋茶不能出售两次!"));
            // For example, with 3 labels of which 1 is in this sale, the text reports 1 of 3 as in
            // this sale and the rest as sold.
            return refused(all + QStringLiteral("中 ") + QString::number(inSale) +
                           QStringLiteral(" 张已在本笔销售中，其余已售出，一袋茶不能出售两次!"));
        }
        const LabelLot lot = ReadLabelLot(conn, free->lotId);
        if (lot.id < 0)
            return refused(QStringLiteral("此标签的茶叶批次已不存在，不能出售!"));
        ScanResult bag;
        bag.kind = ScanResult::Kind::Bag;
        bag.rule = QStringLiteral("本店标签");
        bag.serial = free->serial;
        // sharedCode is set only for a 13-digit code.
        bag.sharedCode = code.size() == 13;
        // the amount printed on the label must still be what the lot's price makes of its weight
        return priced(bag, lot, free->grams, free->fen);
    }

    if (IsProductCode(code))
        return refused(QStringLiteral("条码 ") + code +
                       QStringLiteral(" 是商品条码（如 69 开头的国内商品），不是称重标签，不能按重量出售!"));

    QString unknownItem;
    // The first enabled rule that parses the code and names a known lot wins. Only the first
    // unknown item is kept, and it is reported only when no rule succeeds.
    for (const ScanRule &rule : rules) {
        if (!rule.enabled)
            continue;
        const std::optional<CodeFields> fields = ParseWithRule(code, rule);
        if (!fields)
            continue;
        const qint64 lotId = LotWithLabelCode(conn, fields->item);
        if (lotId < 0) {
            if (unknownItem.isEmpty())
                unknownItem = QStringLiteral("条码按“") + rule.name + QStringLiteral("”读出货号 ") +
                              QString::number(fields->item) + QStringLiteral("，但没有标签码为此货号的茶叶!");
            continue;
        }
        ScanResult bag;
        bag.kind = ScanResult::Kind::Bag;
        bag.rule = rule.name;
        bag.sharedCode = true;
        return priced(bag, ReadLabelLot(conn, lotId), fields->grams, fields->fen);
    }
    if (!unknownItem.isEmpty())
        return refused(unknownItem);
    return {};
}
