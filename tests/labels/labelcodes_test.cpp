#include "datalayer/inifile.h"
#include "labels/labelcodes.h"
#include "labels/labelimage.h"
#include "labels/labelsettings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Looks a preset up by name; an unknown name fails the test and returns a default-built rule.
ScanRule preset(const QString &name)
{
    for (const ScanRule &r : PresetRules())
        if (r.name == name)
            return r;
    ADD_FAILURE() << "no preset " << name.toStdString();
    return {};
}

std::string text(const QString &s)
{
    return s.toStdString();
}

// chopped(1) drops each code's last digit, which must equal the check digit worked out from the
// rest.
TEST(LabelCodes, CheckDigitsOfPublishedCodes)
{
    // codes printed on real articles and in the GS1 examples
    for (const char *code : {"4006381333931", "9780306406157", "5901234123457", "0012345678905", "6901234567892"}) {
        const QString c = QString::fromLatin1(code);
        EXPECT_EQ(GS1CheckDigit(c.chopped(1)), c.back().digitValue()) << code;
    }
}

struct ParseCase {
    const char *rule;
    const char *code;
    bool reads;
    qint64 item, grams, fen; // -1: not carried
};

class ParsePresets : public ::testing::TestWithParam<ParseCase> {};

// ParseWithRule gives no value for a code the rule does not take; grams or fen missing from the
// result compare as -1.
TEST_P(ParsePresets, ReadsWhatTheCodeCarries)
{
    const ParseCase &c = GetParam();
    const std::optional<CodeFields> f = ParseWithRule(QString::fromLatin1(c.code), preset(QString::fromUtf8(c.rule)));
    ASSERT_EQ(f.has_value(), c.reads);
    if (!c.reads)
        return;
    EXPECT_EQ(f->item, c.item);
    EXPECT_EQ(f->grams.value_or(-1), c.grams);
    EXPECT_EQ(f->fen.value_or(-1), c.fen);
}

// Under 店内码(重量), 2100123012503 reads as prefix 21, item 00123, weight 01250 (1250 g at three
// decimals) and a check digit. Changing the check digit, the prefix, the length or a digit to a
// letter leaves it unread. The 18-digit code carries item 123, amount 00999 fen and weight 00250
// g.
INSTANTIATE_TEST_SUITE_P(
    Codes, ParsePresets,
    ::testing::Values(ParseCase{"店内码(重量)", "2100123012503", true, 123, 1250, -1},
                      ParseCase{"店内码(重量)", "2100123012504", false, 0, 0, 0},  // check digit wrong
                      ParseCase{"店内码(重量)", "2000123012506", false, 0, 0, 0},  // another prefix
                      ParseCase{"店内码(重量)", "210012301250", false, 0, 0, 0},   // a digit short
                      ParseCase{"店内码(重量)", "21001230125A3", false, 0, 0, 0},  // not digits
                      ParseCase{"店内码(金额)", "2200045009992", true, 45, -1, 999},
                      ParseCase{"7+5+1(重量)", "2000123012506", true, 123, 1250, -1},
                      ParseCase{"18位(金额+重量)", "200012300999002504", true, 123, 250, 999},
                      ParseCase{"18位(金额+重量)", "200012300999002505", false, 0, 0, 0},
                      // a product code is no weight, whatever rule is tried
                      ParseCase{"店内码(重量)", "6901234567892", false, 0, 0, 0},
                      ParseCase{"店内码(金额)", "6901234567892", false, 0, 0, 0},
                      ParseCase{"7+5+1(重量)", "6901234567892", false, 0, 0, 0}));

TEST(LabelCodes, DecimalsScaleTheValues)
{
    ScanRule tens = preset(QStringLiteral("店内码(重量)"));
    tens.weightDecimals = 2; // 10 g steps: 01250 is 12.50 kg
    EXPECT_EQ(ParseWithRule(QStringLiteral("2100123012503"), tens)->grams, 12500);
    ScanRule yuan = preset(QStringLiteral("店内码(金额)"));
    // With no decimals the five amount digits count whole yuan, so 00999 reads as 999 yuan, 99900
    // fen.
    yuan.amountDecimals = 0;
    EXPECT_EQ(ParseWithRule(QStringLiteral("2200045009992"), yuan)->fen, 99900);
    // composing rounds to the place's last decimal
    CodeFields f;
    f.item = 123;
    // In 10 g steps 12345 g is 1234.5, rounded to 01235, so the code is 210012301235 followed by
    // its check digit.
    f.grams = 12345;
    EXPECT_EQ(ComposeWithRule(tens, f), QStringLiteral("210012301235") + QString::number(GS1CheckDigit(QStringLiteral("210012301235"))));
}

// A product code is a valid GS1 code outside the shop's own range; 2100123012503 is inside that
// range, and 6901234567893 fails its check digit.
TEST(LabelCodes, ProductCodesAreNoWeights)
{
    EXPECT_TRUE(IsProductCode(QStringLiteral("6901234567892")));
    EXPECT_TRUE(IsProductCode(QStringLiteral("4006381333931")));
    EXPECT_FALSE(IsProductCode(QStringLiteral("2100123012503"))); // the shop's own range
    EXPECT_FALSE(IsProductCode(QStringLiteral("6901234567893"))); // not a valid code at all
}

struct RuleCase {
    const char *prefixes, *layout;
    int weightDecimals, amountDecimals;
    const char *problem; // a part of the reason; empty: the rule stands
};

class Rules : public ::testing::TestWithParam<RuleCase> {};

// RuleProblem gives an empty text for a rule that stands, otherwise its reason; an empty problem
// field means no reason is expected.
TEST_P(Rules, StandOrSayWhy)
{
    const RuleCase &c = GetParam();
    const ScanRule rule{QStringLiteral("r"), QString::fromLatin1(c.prefixes), QString::fromLatin1(c.layout), c.weightDecimals,
                        c.amountDecimals, true};
    const QString problem = RuleProblem(rule);
    if (*c.problem == 0)
        EXPECT_TRUE(problem.isEmpty()) << text(problem);
    else
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << text(problem);
}

// A prefix may be one, a list or a range, must start with 2 and have as many digits as the P run.
// A 13-character layout must end in C, C may stand nowhere else, and each field is one unbroken
// run. A layout of item and serial alone is refused, as are 4 weight decimals and 3 amount
// decimals.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Rules,
    ::testing::Values(RuleCase{"21", "PPIIIIIWWWWWC", 3, 2, ""}, RuleCase{"20-29", "PPIIIIIAAAAAWWWWWC", 3, 2, ""},
                      RuleCase{"21,22", "PPIIIIIWWWWWC", 3, 2, ""}, RuleCase{"2", "PIIIIIIWWWWWSSSSSS", 3, 2, ""},
                      RuleCase{"69", "PPIIIIIWWWWWC", 3, 2, "以 2 开头"},
                      RuleCase{"20-69", "PPIIIIIWWWWWC", 3, 2, "以 2 开头"},
                      RuleCase{"210", "PPIIIIIWWWWWC", 3, 2, "应为 2 位"},
                      RuleCase{"2x", "PPIIIIIWWWWWC", 3, 2, "应为 2 位"},
                      RuleCase{"21", "PPIIIIIWWWWWX", 3, 2, "只能由"},
                      RuleCase{"21", "PPIIIIIWWWWWW", 3, 2, "最后一位是校验位"},
                      RuleCase{"21", "PPIIWIIWWWWWC", 3, 2, "连在一起"},
                      RuleCase{"21", "PPIIIIIIISSSC", 3, 2, "应有重量"},
                      RuleCase{"21", "IIIIIPPWWWWWC", 3, 2, "以前缀 P 开头"},
                      RuleCase{"21", "PPIIIICWWWWWC", 3, 2, "校验位 C 只能是最后一位"},
                      RuleCase{"21", "PPIIIIIWWWWWC", 4, 2, "重量的小数位"},
                      RuleCase{"21", "PPIIIIIAAAAAC", 3, 3, "金额的小数位"}));

// Every preset and the own rules for prefixes 2 and 29 stand; OwnPrefixProblem refuses 69, a
// three-digit prefix and an empty one.
TEST(LabelCodes, PresetsAndOwnLayoutsStand)
{
    for (const ScanRule &r : PresetRules())
        EXPECT_TRUE(RuleProblem(r).isEmpty()) << text(r.name) << ' ' << text(RuleProblem(r));
    for (const QString prefix : {QStringLiteral("2"), QStringLiteral("29")}) {
        EXPECT_TRUE(RuleProblem(OwnEanRule(prefix, EanContent::Weight)).isEmpty());
        EXPECT_TRUE(RuleProblem(OwnEanRule(prefix, EanContent::Amount)).isEmpty());
        EXPECT_TRUE(RuleProblem(OwnCode128Rule(prefix)).isEmpty());
        EXPECT_EQ(OwnEanRule(prefix, EanContent::Weight).layout.size(), 13);
        // an even number of digits: Code 128 packs them two a character and the code fits 40 mm
        EXPECT_EQ(OwnCode128Rule(prefix).layout.size(), 18);
    }
    EXPECT_FALSE(OwnPrefixProblem(QStringLiteral("69")).isEmpty());
    EXPECT_FALSE(OwnPrefixProblem(QStringLiteral("210")).isEmpty());
    EXPECT_FALSE(OwnPrefixProblem(QString()).isEmpty());
}

TEST(LabelCodes, ComposeRefusesWhatDoesNotFit)
{
    const ScanRule own = OwnEanRule(QStringLiteral("2"), EanContent::Weight);
    CodeFields f;
    f.item = 123;
    QString problem;
    // An empty code with a problem set is the refusal: first for the missing weight, then for 100
    // kg, then for an item too long for the item digits.
    EXPECT_TRUE(ComposeWithRule(own, f, &problem).isEmpty());
    EXPECT_TRUE(problem.contains(QStringLiteral("需要重量"))) << text(problem);
    f.grams = 100000; // 100 kg: five digits hold 99.999
    EXPECT_TRUE(ComposeWithRule(own, f, &problem).isEmpty());
    EXPECT_TRUE(problem.contains(QStringLiteral("重量超出"))) << text(problem);
    f.grams = 250;
    f.item = 1000000;
    EXPECT_TRUE(ComposeWithRule(own, f, &problem).isEmpty());
    EXPECT_TRUE(problem.contains(QStringLiteral("货号超出"))) << text(problem);
}

struct BagCase {
    qint64 grams, fen; // -1: not carried
    double price;
    qint64 wantGrams, wantFen; // -1: refused
};

class Bags : public ::testing::TestWithParam<BagCase> {};

// BagValuesOf fills the missing value from the price; when both are carried it keeps them if they
// differ by at most one fen.
TEST_P(Bags, CompleteFromThePrice)
{
    const BagCase &c = GetParam();
    const auto carried = [](qint64 v) { return v < 0 ? std::nullopt : std::optional<qint64>(v); };
    QString problem;
    const std::optional<BagValues> bag = BagValuesOf(carried(c.grams), carried(c.fen), c.price, &problem);
    ASSERT_EQ(bag.has_value(), c.wantGrams >= 0) << text(problem);
    if (!bag)
        return;
    EXPECT_EQ(bag->grams, c.wantGrams);
    EXPECT_EQ(bag->fen, c.wantFen);
}

// 250 g at 400 a kg is 0.25 × 400 = 100 yuan, 10000 fen, and 10000 fen at 400 gives back 250 g;
// carried pairs one fen off keep the code's own values.
INSTANTIATE_TEST_SUITE_P(Values, Bags,
                         ::testing::Values(BagCase{250, -1, 400, 250, 10000},   // weight alone: × price
                                           BagCase{333, -1, 12.5, 333, 416},    // 4.1625 rounds to 4.16
                                           BagCase{-1, 10000, 400, 250, 10000}, // amount alone: ÷ price
                                           BagCase{250, 10000, 400, 250, 10000},
                                           BagCase{250, 10001, 400, 250, 10001}, // a fen apart: a scale's rounding
                                           BagCase{250, 9999, 400, 250, 9999},
                                           BagCase{250, 10002, 400, -1, -1},     // two fen apart: refused
                                           BagCase{250, 12500, 400, -1, -1},     // priced at 500 a kg
                                           BagCase{0, -1, 400, -1, -1},          // nothing in the bag
                                           BagCase{250, -1, 0, -1, -1}));        // no price

struct JinLiangCase {
    qint64 grams;
    const char *text;
};

class JinLiang : public ::testing::TestWithParam<JinLiangCase> {};

// A 斤 is 500 g and a 两 50 g: 1260 g is 2 斤 and 260 g, 5.2 两, and a whole number of 斤 drops the 两
// part.
TEST_P(JinLiang, ReadsAsTheShopSaysIt)
{
    EXPECT_EQ(JinLiangText(GetParam().grams), QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Weights, JinLiang,
                         ::testing::Values(JinLiangCase{50, "1两"}, JinLiangCase{250, "5两"}, JinLiangCase{500, "1斤"},
                                           JinLiangCase{1260, "2斤5.2两"}, JinLiangCase{1, "0.02两"},
                                           JinLiangCase{100000, "200斤"}));

// Rules are written and read back in list order; with none stored, ReadScanRules gives the
// presets.
TEST(ScanRuleSettings, StoredRulesReadBackInOrder)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("config.ini")));
    // none stored: the presets
    ASSERT_EQ(ReadScanRules(ini).size(), PresetRules().size());
    std::vector<ScanRule> rules = PresetRules();
    std::reverse(rules.begin(), rules.end());
    rules[0].enabled = false;
    rules[1].prefixes = QStringLiteral("23,24");
    ASSERT_TRUE(WriteScanRules(ini, rules));
    std::vector<ScanRule> back = ReadScanRules(ini);
    ASSERT_EQ(back.size(), rules.size());
    for (size_t i = 0; i < rules.size(); ++i)
        EXPECT_EQ(RuleLine(back[i]), RuleLine(rules[i]));
    // a shorter list leaves nothing of the longer one behind
    ASSERT_TRUE(WriteScanRules(ini, {rules[2]}));
    back = ReadScanRules(ini);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].name, rules[2].name);
    // a line spoilt by hand is left out, the rest still read
    ASSERT_TRUE(WriteScanRules(ini, {rules[0], rules[3]}));
    // 规则1 is overwritten with text that is no rule; only the second rule survives the read.
    ASSERT_TRUE(ini.WriteString(LabelKey::RulesSection, QStringLiteral("规则1"), QStringLiteral("坏|21")));
    back = ReadScanRules(ini);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].name, rules[3].name);
}

// Each unknown or out-of-range value reads as its default: mode off, size 40×30, prefix 2 and port
// 9100; a known size reads back in millimetres.
TEST(LabelSettingsFile, UnknownValuesReadAsDefaults)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath(QStringLiteral("config.ini")));
    for (const auto &[key, value] : {std::pair{LabelKey::Mode, QStringLiteral("传真")}, std::pair{LabelKey::Size, QStringLiteral("10×10")},
                                     std::pair{LabelKey::Prefix, QStringLiteral("69")}, std::pair{LabelKey::Port, QStringLiteral("0")}})
        ASSERT_TRUE(ini.WriteString(LabelKey::Section, key, value));
    const LabelSettings s = ReadLabelSettings(ini);
    EXPECT_EQ(s.mode, LabelMode::Off);
    EXPECT_EQ(s.size, QStringLiteral("40×30"));
    EXPECT_EQ(s.prefix, QStringLiteral("2"));
    EXPECT_EQ(s.port, 9100);
    ASSERT_TRUE(ini.WriteString(LabelKey::Section, LabelKey::Size, QStringLiteral("60×40")));
    EXPECT_EQ(ReadLabelSettings(ini).SizeMm(), QSizeF(60, 40));
}

} // namespace
