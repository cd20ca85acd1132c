/*
 * Reads and writes weight-label digit strings by a ScanRule layout, in which each letter marks a
 * digit's role. RuleProblem checks a rule first, and ParseWithRule and ComposeWithRule both refuse
 * a rule it rejects, so both can use the expanded prefix list without checking it again. Parsed
 * fields come out in grams and fen by scaling the digits by the rule's decimals, and BagValuesOf
 * then works out the missing weight or amount from the lot's price and checks the two against each
 * other. The preset and own-label rules are fixed layouts for this same parser.
 */
#include "labels/labelcodes.h"

#include "datalayer/numbertext.h"

#include <QStringList>
#include <cmath>

namespace {

bool allDigits(const QString &text)
{
    // An empty text counts as not digits, so an empty range end or code is refused.
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

qint64 tenTo(int n)
{
    // Gives 10 to the power n by repeated multiplication, and 1 for n of 0 or below; callers pass
    // at most 9, well within qint64.
    qint64 v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

// The prefixes a rule allows, each as many digits as the layout's P: "20-29" stands for ten.
std::optional<QStringList> prefixList(const QString &prefixes, int digits)
{
    QStringList out;
    // Each comma-separated part is one prefix or a from-to range; a part without a dash has equal
    // ends, so "21" is the range 21-21.
    for (const QString &part : prefixes.split(u',', Qt::SkipEmptyParts)) {
        const QStringList ends = part.trimmed().split(u'-');
        // A part with two dashes, such as 20-25-29, refuses the whole list.
        if (ends.size() > 2)
            return std::nullopt;
        const QString from = ends.first().trimmed(), to = ends.last().trimmed();
        // Both ends must have exactly the P run's length, so comparing them as text orders them as
        // numbers; 29-20 is refused.
        if (!allDigits(from) || !allDigits(to) || from.size() != digits || to.size() != digits || from > to)
            return std::nullopt;
        // Each value is written back zero-padded to the width: range 01-03 with two digits yields
        // 01, 02, 03.
        for (qint64 p = from.toLongLong(); p <= to.toLongLong(); ++p)
            out << QStringLiteral("%1").arg(p, digits, 10, QChar(u'0'));
    }
    // A list that is empty or only commas allows nothing and counts as invalid.
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

// The run of one letter in a layout, which RuleProblem allows once.
struct Run {
    // A start of -1 with length 0 means the letter is absent.
    int start = -1, length = 0;
};

Run runOf(const QString &layout, QChar letter)
{
    Run r;
    // The run spans from the letter's first to its last occurrence; RuleProblem then checks that
    // nothing else lies between.
    r.start = int(layout.indexOf(letter));
    if (r.start >= 0)
        r.length = int(layout.lastIndexOf(letter)) - r.start + 1;
    return r;
}

} // namespace

int GS1CheckDigit(const QString &digits)
{
    // weights 3 and 1 from the digit next to the check digit leftwards
    int sum = 0;
    // Worked example: digits 12 give 2×3 + 1×1 = 7 and check digit 3; a sum that is a multiple of
    // 10 gives 0 through the final modulo.
    for (int i = 0; i < digits.size(); ++i)
        sum += digits.at(digits.size() - 1 - i).digitValue() * (i % 2 == 0 ? 3 : 1);
    return (10 - sum % 10) % 10;
}

qint64 GramsOf(double kilograms)
{
    // Rounding instead of truncating keeps a binary fraction just below a whole gram from losing
    // that gram.
    return std::llround(kilograms * 1000);
}

qint64 FenOf(double yuan)
{
    return std::llround(yuan * 100);
}

// Worked example: 128.00 a kg for 250 g gives 32.00, so 3200 fen.
qint64 AmountFen(double pricePerKg, qint64 grams)
{
    // the counter's own rounding (SaleAmount): half away from zero on the decimal text
    return FenOf(StrToFloat(FormatFloat(QStringLiteral("0.00"), pricePerKg * double(grams) / 1000)));
}

std::optional<BagValues> BagValuesOf(std::optional<qint64> grams, std::optional<qint64> fen, double pricePerKg,
                                     QString *problem)
{
    // The reason is stored only when the caller gave a place for it; the result is empty either
    // way.
    const auto refuse = [problem](const QString &why) -> std::optional<BagValues> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    const auto money = [](qint64 f) { return QStringLiteral("￥") + FormatFloat(QStringLiteral("0.00"), double(f) / 100); };
    // A price of zero or below is refused first, because a weight worked from an amount divides by
    // it.
    if (pricePerKg <= 0)
        return refuse(QStringLiteral("没有销售单价"));
    if (!grams && !fen)
        return refuse(QStringLiteral("条码中没有重量和金额"));
    BagValues bag;
    // When the code has no weight: 3200 fen at 128.00 a kg gives 32 / 128 × 1000 = 250 g, rounded
    // to the gram.
    bag.grams = grams ? *grams : std::llround(double(*fen) / 100 / pricePerKg * 1000);
    // An amount too small for one gram at this price rounds to 0 g and is refused here.
    if (bag.grams <= 0)
        return refuse(QStringLiteral("条码中的重量为 0"));
    // The amount due is worked out even when the code carried one, so the carried amount can be
    // compared with it.
    const qint64 due = AmountFen(pricePerKg, bag.grams);
    // A carried amount within one fen of this rounding still stands; two fen or more is refused,
    // with both amounts in the message.
    if (fen && std::abs(*fen - due) > 1)
        return refuse(QStringLiteral("条码金额 ") + money(*fen) + QStringLiteral(" 与 重量 ") +
                      FormatGeneral(double(bag.grams) / 1000) + QStringLiteral(" Kg × 单价 ") +
                      FormatFloat(QStringLiteral("0.00"), pricePerKg) + QStringLiteral(" = ") + money(due) +
                      QStringLiteral(" 相差超过 1 分（单价可能在打印标签后改过）"));
    // A carried amount is kept as printed even when it differs by a fen; the worked one is used
    // only when the code had none.
    bag.fen = fen ? *fen : due;
    return bag;
}

QString RuleProblem(const ScanRule &rule)
{
    const QString &layout = rule.layout;
    // The checks run in a fixed order and the first failure is returned; letters come first so
    // later checks can assume only PIWASC.
    for (QChar c : layout)
        if (!QStringLiteral("PIWASC").contains(c))
            return QStringLiteral("条码格式只能由 P、I、W、A、S、C 组成：") + layout;
    if (layout.size() < 8 || layout.size() > 24)
        return QStringLiteral("条码格式应为 8 到 24 位：") + layout;
    // C is left out because it may appear at most once, which is checked below; for the others a
    // gap, as in PPIIWIIW, leaves other letters inside the run's slice.
    for (QChar c : QStringLiteral("PIWAS")) {
        const Run r = runOf(layout, c);
        if (r.start >= 0 && layout.mid(r.start, r.length).count(c) != r.length)
            return QStringLiteral("条码格式中同一字母的位应连在一起：") + layout;
    }
    const Run p = runOf(layout, u'P'), i = runOf(layout, u'I');
    if (p.start != 0)
        return QStringLiteral("条码格式应以前缀 P 开头：") + layout;
    if (i.length == 0)
        return QStringLiteral("条码格式中没有货号 I：") + layout;
    if (i.length > 9)
        return QStringLiteral("货号 I 最多 9 位：") + layout;
    // A layout needs a weight or an amount and may hold both, as the 18-digit preset does.
    if (runOf(layout, u'W').length == 0 && runOf(layout, u'A').length == 0)
        return QStringLiteral("条码格式中应有重量 W 或金额 A：") + layout;
    if (runOf(layout, u'W').length > 9 || runOf(layout, u'A').length > 9 || runOf(layout, u'S').length > 9)
        return QStringLiteral("重量、金额和序号最多 9 位：") + layout;
    // A single C must come last, so the check digit covers every digit before it.
    if (layout.count(u'C') > 1 || (layout.contains(u'C') && !layout.endsWith(u'C')))
        return QStringLiteral("校验位 C 只能是最后一位：") + layout;
    if (layout.size() == 13 && !layout.endsWith(u'C'))
        return QStringLiteral("13 位条码（EAN-13）的最后一位是校验位 C：") + layout;
    // The decimal limits keep the scale factors 10^(3 - d) and 10^(2 - d) whole numbers from 1
    // upward.
    if (rule.weightDecimals < 0 || rule.weightDecimals > 3)
        return QStringLiteral("重量的小数位应为 0 到 3 位");
    if (rule.amountDecimals < 0 || rule.amountDecimals > 2)
        return QStringLiteral("金额的小数位应为 0 到 2 位");
    const std::optional<QStringList> prefixes = prefixList(rule.prefixes, p.length);
    if (!prefixes)
        return QStringLiteral("前缀“") + rule.prefixes + QStringLiteral("”应为 ") + QString::number(p.length) +
               QStringLiteral(" 位数字，可写成 21、20-29 或 21,22");
    // Every prefix the list expands to must start with 2, so range 19-21 is refused for its 19.
    for (const QString &prefix : *prefixes)
        if (!prefix.startsWith(u'2'))
            return QStringLiteral("前缀应以 2 开头（20–29 是店内码）：") + prefix +
                   QStringLiteral(" 开头的是商品条码，不能按重量读取");
    return {};
}

std::optional<CodeFields> ParseWithRule(const QString &code, const ScanRule &rule)
{
    const QString &layout = rule.layout;
    // The code must have the layout's length, be all digits and come under a rule RuleProblem
    // accepts; any failure means only that this rule does not fit.
    if (code.size() != layout.size() || !allDigits(code) || !RuleProblem(rule).isEmpty())
        return std::nullopt;
    const Run p = runOf(layout, u'P');
    // The prefix list is valid here because RuleProblem passed just above.
    if (!prefixList(rule.prefixes, p.length)->contains(code.left(p.length)))
        return std::nullopt;
    // A layout without C takes the code as it is, with no check digit verified.
    if (layout.endsWith(u'C') && GS1CheckDigit(code.chopped(1)) != code.back().digitValue())
        return std::nullopt;
    const auto field = [&](QChar letter) -> std::optional<qint64> {
        const Run r = runOf(layout, letter);
        if (r.length == 0)
            return std::nullopt;
        return code.mid(r.start, r.length).toLongLong();
    };
    CodeFields out;
    out.item = *field(u'I');
    if (const auto w = field(u'W'))
        out.grams = *w * tenTo(3 - rule.weightDecimals);
    if (const auto a = field(u'A'))
        out.fen = *a * tenTo(2 - rule.amountDecimals);
    out.serial = field(u'S');
    return out;
}

QString ComposeWithRule(const ScanRule &rule, const CodeFields &fields, QString *problem)
{
    const auto refuse = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return QString();
    };
    if (const QString p = RuleProblem(rule); !p.isEmpty())
        return refuse(p);
    const QString &layout = rule.layout;
    // The code starts with the first prefix the list expands to, so a 20-29 rule composes with 20.
    QString code = prefixList(rule.prefixes, runOf(layout, u'P').length)->first();
    // each value in its place, rounded half up to the place's last decimal
    const auto place = [&](QChar letter, std::optional<qint64> value, qint64 unit, const QString &what) {
        const Run r = runOf(layout, letter);
        if (r.length == 0)
            return true;
        if (!value || *value < 0) {
            refuse(QStringLiteral("条码需要") + what);
            return false;
        }
        // Worked example: 1255 g under weightDecimals 2 has unit 10, giving (1255 + 5) / 10 = 126,
        // that is 1.26 kg.
        const qint64 v = (*value + unit / 2) / unit;
        // A value that needs more digits than its run is refused, not cut: 100000 cannot go into a
        // five-digit place.
        if (v >= tenTo(r.length)) {
            refuse(what + QStringLiteral("超出条码的 ") + QString::number(r.length) + QStringLiteral(" 位"));
            return false;
        }
        code += QStringLiteral("%1").arg(v, r.length, 10, QChar(u'0'));
        return true;
    };
    // Walks the layout after the prefix one run at a time, appending each run's digits; for C the
    // check digit is taken over everything composed so far.
    for (int at = runOf(layout, u'P').length; at < layout.size();) {
        const QChar letter = layout.at(at);
        bool ok = true;
        if (letter == u'I')
            ok = place(letter, fields.item, 1, QStringLiteral("货号"));
        else if (letter == u'W')
            ok = place(letter, fields.grams, tenTo(3 - rule.weightDecimals), QStringLiteral("重量"));
        else if (letter == u'A')
            ok = place(letter, fields.fen, tenTo(2 - rule.amountDecimals), QStringLiteral("金额"));
        else if (letter == u'S')
            ok = place(letter, fields.serial, 1, QStringLiteral("序号"));
        else if (letter == u'C')
            code += QString::number(GS1CheckDigit(code));
        if (!ok)
            return {};
        // std::max keeps the walk moving by at least one place.
        at += std::max(1, runOf(layout, letter).length);
    }
    return code;
}

bool IsProductCode(const QString &code)
{
    // Requiring a start other than 2 means no code under the shop's own prefixes is ever taken as
    // a product code.
    return code.size() == 13 && allDigits(code) && !code.startsWith(u'2') &&
           GS1CheckDigit(code.chopped(1)) == code.back().digitValue();
}

std::vector<ScanRule> PresetRules()
{
    // Each preset reads name, prefixes, layout, weight decimals, amount decimals, enabled; all of
    // them count grams and fen.
    return {
        {QStringLiteral("店内码(重量)"), QStringLiteral("21"), QStringLiteral("PPIIIIIWWWWWC"), 3, 2, true},
        {QStringLiteral("店内码(金额)"), QStringLiteral("22"), QStringLiteral("PPIIIIIAAAAAC"), 3, 2, true},
        {QStringLiteral("7+5+1(重量)"), QStringLiteral("2"), QStringLiteral("PIIIIIIWWWWWC"), 3, 2, true},
        {QStringLiteral("18位(金额+重量)"), QStringLiteral("20-29"), QStringLiteral("PPIIIIIAAAAAWWWWWC"), 3, 2, true},
    };
}

int LabelCodeDigits(const QString &prefix)
{
    // The prefix and the item share seven digits: prefix 21 leaves 5, prefix 2 leaves 6.
    return 7 - int(prefix.size());
}

ScanRule OwnEanRule(const QString &prefix, EanContent content)
{
    // An EAN layout is prefix, item digits, five value digits and C, 13 in all: prefix 21 with
    // Weight gives PPIIIIIWWWWWC.
    const QChar value = content == EanContent::Weight ? u'W' : u'A';
    return {QStringLiteral("本店标签(EAN-13)"), prefix,
            QString(prefix.size(), u'P') + QString(LabelCodeDigits(prefix), u'I') + QString(5, value) + u'C', 3, 2, true};
}

ScanRule OwnCode128Rule(const QString &prefix)
{
    // The Code 128 layout has no check letter and carries a six-digit serial: prefix 21 gives
    // PPIIIIIWWWWWSSSSSS, 18 digits.
    return {QStringLiteral("本店标签(Code 128)"), prefix,
            QString(prefix.size(), u'P') + QString(LabelCodeDigits(prefix), u'I') + QString(5, u'W') + QString(6, u'S'),
            3, 2, true};
}
