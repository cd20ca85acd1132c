/*
 * Tests the blend and stock helpers in two layers. The first layer is pure text work: net price
 * from a yield ratio, running blend totals, portion checks, blend names, auto numbers and the
 * stored detail layout, each driven by parameter structs read through GetParam. The second layer
 * runs the SQL builders against a real database that the StoredStatements fixture builds for every
 * test. Failures print each BlendPortion as its four texts through the PrintTo overload.
 */
#include "inventory/blendstatements.h"
#include "inventory/stockstatements.h"

#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/datamodule.h"
#include "tests/support/qtprint.h"
#include "tests/support/testfolder.h"

#include <gtest/gtest.h>

namespace {

// The expected net text is empty where no price can be derived.
struct YieldText {
    const char *ratio, *price, *net;
};

class NetPrice : public ::testing::TestWithParam<YieldText> {};

// The net price is the price divided by the ratio over ten, to two decimals: "8.5折" and 100 give
// 100 / 0.85 = 117.647…, shown as "117.65".
TEST_P(NetPrice, DividesByTheRatioInTenths)
{
    const YieldText c = GetParam();
    EXPECT_EQ(NetPriceFromYield(c.ratio, c.price), c.net);
}

// An empty price, a missing 折, a zero ratio or no digits before 折 all give empty text rather than
// an error.
INSTANTIATE_TEST_SUITE_P(Cases, NetPrice,
                         ::testing::Values(YieldText{"10.0折", "100", "100.00"}, YieldText{"8.0折", "100", "125.00"},
                                           YieldText{"8.5折", "100", "117.65"}, YieldText{"5.0折", "100", "200.00"},
                                           YieldText{"9.5折", "38", "40.00"}, YieldText{"7.5折", "0", "0.00"},
                                           YieldText{"8.0折", "", ""}, YieldText{"8.0", "100", ""},
                                           YieldText{"0折", "100", ""}, YieldText{"折", "100", ""}));

TEST(NetPrice, ARawPriceThatIsNoNumberRaisesTheConversionError)
{
    // Unlike an empty price, a price that is not a number throws.
    EXPECT_THROW(NetPriceFromYield("8.0折", "abc"), ConvertError);
}

// The fourth text is a price per kg when adding and an amount when removing: adding 2.5 kg at 40
// to nothing gives amount 100, while removing 2 kg with "200" from 5 kg and 350 leaves 150.
struct TotalsStep {
    BlendTotals before;
    bool adding;
    const char *weight, *priceOrAmount;
    BlendTotals after;
};

class Totals : public ::testing::TestWithParam<TotalsStep> {};

TEST_P(Totals, FollowEachPortion)
{
    const TotalsStep c = GetParam();
    // AddPortion takes numbers, so the adding case converts its texts first; RemovePortion
    // converts its own texts.
    const BlendTotals after = c.adding ? AddPortion(c.before, StrToFloat(c.weight), StrToFloat(c.priceOrAmount))
                                       : RemovePortion(c.before, c.weight, c.priceOrAmount);
    EXPECT_EQ(after.weight, c.after.weight);
    EXPECT_EQ(after.amount, c.after.amount);
    EXPECT_EQ(after.unitPrice, c.after.unitPrice);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Totals,
    ::testing::Values(TotalsStep{{"0", "0", "0"}, true, "2.5", "40", {"2.5", "100", "40.00"}},
                      TotalsStep{{"3", "150", "50"}, true, "2", "80", {"5", "310", "62.00"}},
                      TotalsStep{{"2", "200", "100.00"}, true, "3", "50", {"5", "350", "70.00"}},
                      TotalsStep{{"3", "100", "33.33"}, true, "0.1", "0.7", {"3.1", "100.07", "32.28"}},
                      TotalsStep{{"5", "350", "70.00"}, false, "2", "200", {"3", "150", "50"}},
                      TotalsStep{{"3", "100", "33.33"}, false, "1", "50", {"2", "50", "25"}},
                      TotalsStep{{"3", "150", "50"}, false, "3", "150", {"0", "0", "0"}},
                      TotalsStep{{"0.3", "0.06", "0.20"}, false, "0.1", "0.02", {"0.2", "0.04", "0.2"}},
                      TotalsStep{{"0.3", "0.3", "1"}, false, "0.30000000000000004", "0.3", {"0", "0", "0"}}));

// A variety the lots do not share becomes empty. An origin they do not share, or an empty origin
// even on a single lot, becomes "拼配". No lots give empty names.
TEST(BlendNames, AreThePortionsSharedOnesElseNoVarietyAndAMixedOrigin)
{
    struct Case {
        std::vector<BlendNames> lots;
        BlendNames offered;
    } cases[] = {
        {{}, {}},
        {{{"龙井", "杭州"}, {"龙井", "杭州"}}, {"龙井", "杭州"}},
        {{{"龙井", "杭州"}, {"龙井", "安溪"}}, {"龙井", "拼配"}},
        {{{"龙井", "杭州"}, {"碧螺春", "杭州"}, {"龙井", "杭州"}}, {"", "杭州"}},
        {{{"龙井", ""}}, {"龙井", "拼配"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BlendNamesOf(c.lots), c.offered) << c.lots.size();
    // A missing variety is reported before the origin is checked.
    BlendFields b;
    b.origin = "杭州";
    EXPECT_EQ(BlendNameProblem(b), "请选择品种!");
    b.variety = "龙井";
    // An origin made only of a blank counts as missing.
    b.origin = " ";
    EXPECT_EQ(BlendNameProblem(b), "请输入产地!");
    b.origin = "拼配";
    EXPECT_EQ(BlendNameProblem(b), "");
}

// An empty weight text throws here, though an empty price gives empty text in NetPriceFromYield.
TEST(Totals, TextsThatAreNoNumbersRaiseTheConversionError)
{
    EXPECT_THROW(AddPortion({"", "0", "0"}, 1, 1), ConvertError);
    EXPECT_THROW(RemovePortion({"5", "350", "70"}, "x", "1"), ConvertError);
}

// The maximum is the lot's remaining weight, and the problem text is empty when the portion is
// accepted.
struct PortionInput {
    const char *lot, *price, *weight, *maximum;
    PortionVerdict verdict;
    const char *problem = "";
};

class Portions : public ::testing::TestWithParam<PortionInput> {};

TEST_P(Portions, AreCheckedAgainstTheLot)
{
    const PortionInput c = GetParam();
    const PortionCheck check = CheckPortion(c.lot, c.price, c.weight, c.maximum);
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(check.problem, QString::fromUtf8(c.problem));
}

// A weight equal to the maximum is accepted. The checks run lot number, then price, then weight,
// so "-1", "-1" names the price. Empty price or weight counts as not above zero.
INSTANTIATE_TEST_SUITE_P(Cases, Portions,
                         ::testing::Values(PortionInput{"A", "100", "10", "10", PortionVerdict::Add},
                                           PortionInput{"A", "100", "10.5", "10", PortionVerdict::TooHeavy,
                                                        "加入重量不能大于剩余重量10Kg!"},
                                           PortionInput{"", "100", "1", "10", PortionVerdict::Refused, "库存编号不能为空!"},
                                           PortionInput{"A", "", "1", "10", PortionVerdict::Refused, "成本单价必须大于0!"},
                                           PortionInput{"A", "100", "", "10", PortionVerdict::Refused, "加入重量必须大于0!"},
                                           PortionInput{"A", "100", "0", "10", PortionVerdict::Refused, "加入重量必须大于0!"},
                                           PortionInput{"A", "100", "0.0", "10", PortionVerdict::Refused, "加入重量必须大于0!"},
                                           PortionInput{"A", "100", "-5", "10", PortionVerdict::Refused, "加入重量必须大于0!"},
                                           PortionInput{"A", "0", "1", "10", PortionVerdict::Refused, "成本单价必须大于0!"},
                                           PortionInput{"A", "-1", "-1", "10", PortionVerdict::Refused, "成本单价必须大于0!"}));

// Only a malformed number or an empty maximum throws; empty price or weight are refused with a
// message instead.
TEST(Portions, TextsThatAreNoNumbersRaiseTheConversionError)
{
    EXPECT_THROW(CheckPortion("A", "100", "1", ""), ConvertError); // a lot without remaining weight
    EXPECT_THROW(CheckPortion("A", "1o0", "1", "10"), ConvertError);
    EXPECT_THROW(CheckPortion("A", "100", "one", "10"), ConvertError);
}

TEST(BlendDetail, KeepsTheStoredLayout)
{
    // Each portion is the lot, two spaces, then weight, price and amount separated by single
    // spaces, ending in "\r\n".
    EXPECT_EQ(WriteBlendDetail({{"A", "2", "100", "200"}, {"B", "3", "50", "150"}}),
              "A  2 100 200\r\nB  3 50 150\r\n");
    EXPECT_EQ(WriteBlendDetail({}), "");
}

} // namespace

// Readable failures: a portion's texts, blanks shown by the quotes.
void PrintTo(const BlendPortion &p, std::ostream *os)
{
    // The texts are printed in field order: lot, weight, price, amount.
    for (const QString &t : {p.lot, p.weight, p.price, p.amount})
        PrintTo(t, os);
}

namespace {

class DetailRoundTrip : public ::testing::TestWithParam<std::vector<BlendPortion>> {};

TEST_P(DetailRoundTrip, ReadsBackWhatWasWritten)
{
    EXPECT_EQ(ParseBlendDetail(WriteBlendDetail(GetParam())), GetParam());
}

// These lots carry inner double spaces, outer blanks, tabs, ideographic spaces and exponent
// numbers, yet each must read back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetailRoundTrip,
    ::testing::Values(std::vector<BlendPortion>{}, std::vector<BlendPortion>{{"A", "2", "100", "200"}},
                      std::vector<BlendPortion>{{"O'Neil 01", "2.5", "40", "100"}, {"B", "3", "50", "150"}},
                      std::vector<BlendPortion>{{"批 次  7", "0.125", "33.3", "4.1625"}},
                      std::vector<BlendPortion>{{"12", "1", "2", "2"}},
                      // Lot numbers are stored as typed: blanks around them are theirs.
                      std::vector<BlendPortion>{{" A ", "2", "100", "200"}, {"B\t", "1E20", "1.5E-7", "1.5E13"}},
                      std::vector<BlendPortion>{{"批次\u3000", "2", "1", "2"}, {"\u3000批次", "3", "1", "3"}},
                      std::vector<BlendPortion>{{" ", "2", "1", "2"}, {"A\r", "3", "1", "3"}}));

TEST(BlendDetail, ALineBreakInALotHidesNoPortion)
{
    // A "\n" inside a lot is written as a blank, so every portion keeps to its own line. A lone
    // "\r" stays, so "C\r\n" is written as "C\r ".
    const QString written = WriteBlendDetail({{"A\nB", "2", "100", "200"}, {"C\r\n", "3", "50", "150"}, {"D", "1", "1", "1"}});
    EXPECT_EQ(written, "A B  2 100 200\r\nC\r   3 50 150\r\nD  1 1 1\r\n");
    EXPECT_EQ(ParseBlendDetail(written),
              (std::vector<BlendPortion>{{"A B", "2", "100", "200"}, {"C\r ", "3", "50", "150"}, {"D", "1", "1", "1"}}));
}

struct DetailText {
    const char *text;
    std::vector<BlendPortion> read;
};

class DetailReading : public ::testing::TestWithParam<DetailText> {};

// The portions read before a bad line are kept, and nothing after it is read.
TEST_P(DetailReading, StopsAtTheFirstLineThatDoesNotRead)
{
    EXPECT_EQ(ParseBlendDetail(QString::fromUtf8(GetParam().text)), GetParam().read);
}

// A bare "\n" ends a line well enough, and extra tabs and spaces between fields are accepted. A
// line with three fields, an empty line, a non-number or an empty lot stops the reading: a bad
// first line yields no portions at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetailReading,
    ::testing::Values(DetailText{"A  2 100 200\nB 3 50 150", {{"A", "2", "100", "200"}, {"B", "3", "50", "150"}}},
                      DetailText{"A  2 100\r\nB  3 50 150\r\n", {}},
                      DetailText{"A  2 100 200\r\n\r\nB  3 50 150\r\n", {{"A", "2", "100", "200"}}},
                      DetailText{"A  2 x 200\r\n", {}},
                      DetailText{"  2 100 200\r\n", {}},
                      DetailText{"A\t 2  100   200  \r\n", {{"A", "2", "100", "200"}}},
                      DetailText{"A   2 100 200\r\n\tB\t  2 100 200", {{"A ", "2", "100", "200"}, {"\tB\t", "2", "100", "200"}}}));

struct AutoNumberCase {
    const char *variety;
    QDate date;
    const char *price, *number;
};

class AutoNumber : public ::testing::TestWithParam<AutoNumberCase> {};

// The number is a letter for the variety, then month and day, then the price rounded to whole yuan
// and padded to three digits. For example 45.6 gives 046 and 1234.5 gives 1235.
TEST_P(AutoNumber, IsInitialDayAndRoundedPrice)
{
    const AutoNumberCase c = GetParam();
    EXPECT_EQ(BlendAutoNumberText(c.variety, c.date, c.price), c.number);
}

// A variety given in Latin letters or left empty gets a blank instead of a letter.
INSTANTIATE_TEST_SUITE_P(Cases, AutoNumber,
                         ::testing::Values(AutoNumberCase{"铁观音", QDate(2026, 5, 12), "45.6", "T0512046"},
                                           AutoNumberCase{"龙井", QDate(2026, 12, 1), "1234.5", "L12011235"},
                                           AutoNumberCase{"Oolong", QDate(2026, 1, 9), "7", " 0109007"},
                                           AutoNumberCase{"", QDate(2026, 1, 9), "0", " 0109000"}));

struct NumberTexts {
    const char *a, *b, *c, *d;
    const char *problem;
};

class BlendNumberChecks : public ::testing::TestWithParam<NumberTexts> {};

// Unit price, total weight, total amount and sale price are checked in that order, and blanks
// around a number are accepted.
TEST_P(BlendNumberChecks, NameTheFirstFieldThatIsNoNumberOrNotAboveZero)
{
    const NumberTexts c = GetParam();
    BlendFields b;
    b.unitPrice = c.a;
    b.totalWeight = c.b;
    b.totalAmount = c.c;
    b.salePrice = c.d;
    EXPECT_EQ(BlendNumberProblem(b), c.problem);
    // The stock tab's three corrections only need numbers (a lot may well be sold out).
    const QString p = QString(c.problem).startsWith("请输入正确") ? QString(c.problem) : QString();
    // The same first three texts, read as remaining weight, net price and sale price, are refused
    // only when they are no number; zero or negative values pass.
    EXPECT_EQ(InventoryCorrectionProblem(c.a, c.b, c.c),
              p.contains("成本单价")   ? QString("请输入正确的剩余重量!")
              : p.contains("配茶总重") ? QString("请输入正确的净茶价!")
              : p.contains("总金额")   ? QString("请输入正确的销售单价!")
                                       : QString());
}

// With "-5" and "-350", the weight is named because it is checked before the amount.
INSTANTIATE_TEST_SUITE_P(Cases, BlendNumberChecks,
                         ::testing::Values(NumberTexts{"70", "5", "350", "120", ""},
                                           NumberTexts{" 70 ", "5", "350", "0.5", ""},
                                           NumberTexts{"70", "5", "350", "0.0", "销售单价必须大于0!"},
                                           NumberTexts{"70", "-5", "-350", "120", "配茶总重必须大于0!"},
                                           NumberTexts{"0", "5", "0", "120", "成本单价必须大于0!"},
                                           NumberTexts{"", "5", "350", "120", "请输入正确的成本单价!"},
                                           NumberTexts{"70", "5.5.5", "", "120", "请输入正确的配茶总重!"},
                                           NumberTexts{"70", "5", "3,50", "120", "请输入正确的总金额!"},
                                           NumberTexts{"70", "5", "350", "12O", "请输入正确的销售单价!"}));

// Statements run against a real database: every text goes through quoting.
class StoredStatements : public ::testing::Test {
protected:
    // The members are constructed before this body runs, so the test folder exists when the data
    // module is created. The folder is destroyed after the destructor body, once the module is
    // gone.
    StoredStatements()
    {
        g_dataModule = new DataModule();
        g_dataModule->FormCreate();
    }
    ~StoredStatements() override
    {
        delete g_dataModule;
        g_dataModule = nullptr;
    }
    static Connection &conn() { return g_dataModule->connection; }
    // Returns, row by row in query order, the named columns as strings.
    static std::vector<QStringList> rows(const QString &sql, const QStringList &columns)
    {
        Query q(&conn(), "check");
        q.SetSQL(sql);
        q.Open();
        std::vector<QStringList> out;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList row;
            for (const QString &c : columns)
                row << q.FieldByName(c).AsString();
            out.push_back(row);
        }
        return out;
    }
    TestFolder folder;
};

// Every text holds a quote, so any statement that embeds a text without quoting it would fail or
// alter the table.
TEST_F(StoredStatements, ABlendWithQuotesEverywhereIsStoredAndCorrectedIntact)
{
    BlendFields b;
    b.number = "B'1";
    b.rawNet = "净'茶";
    b.variety = "O'Long";
    b.unitPrice = "70";
    // The blanks around the total weight are dropped on storing: it reads back as 5, and the
    // remaining weight starts equal to it.
    b.totalWeight = " 5 ";
    b.totalAmount = "350";
    b.salePrice = "120.5";
    b.date = QDate(2026, 2, 28);
    b.handler = "张'三";
    b.detail = WriteBlendDetail({{"A'1", "5", "70", "350"}});
    b.blender = "'; DROP TABLE 库存管理; --";
    b.origin = "安'溪";
    ASSERT_TRUE(RunSQL(BlendInsertStatement(b), conn())) << conn().LastError().toStdString();
    const QStringList columns{"ID", "编号", "毛净茶", "品种", "净茶价", "总重量", "剩余重量", "总金额", "销售单价", "入库日期",
                              "经办人", "配茶师", "配茶详细", "包装", "产地", "配茶"};
    auto stored = rows(AllStockStatement(AllStockEntry::Number, "B'1", {}), columns);
    EXPECT_EQ(rows(BlendListStatement(BlendEntry::Number, "B'1", {}), {"编号"}).size(), 1u);
    ASSERT_EQ(stored.size(), 1u);
    // The row's ID is what the update and delete statements address.
    const QString id = stored[0][0];
    EXPECT_EQ(stored[0].mid(1), QStringList({"B'1", "净'茶", "O'Long", "70", "5", "5", "350", "120.5", "2026-02-28",
                                             "张'三", "'; DROP TABLE 库存管理; --", "A'1  5 70 350\r\n", "散装", "安'溪",
                                             "True"}));

    // After the update the total weight reads 4, but the remaining weight stays 5 and the detail
    // is unchanged.
    b.number = "B'2";
    b.totalWeight = "4";
    b.blender = "O'Hara";
    ASSERT_TRUE(RunSQL(BlendUpdateStatement(b, id), conn())) << conn().LastError().toStdString();
    stored = rows(BlendListStatement(BlendEntry::Blender, "O'Hara", {}), {"编号", "总重量", "剩余重量", "配茶详细"});
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], QStringList({"B'2", "4", "5", "A'1  5 70 350\r\n"}));

    // A number the checks would have refused is refused by the table as well.
    b.salePrice = "abc";
    // "abc" reaches the table, and the table rejects it.
    EXPECT_FALSE(RunSQL(BlendUpdateStatement(b, id), conn()));
    EXPECT_TRUE(RunSQL(InventoryDeleteStatement(id), conn()));
    EXPECT_TRUE(rows(BlendListStatement(BlendEntry::All, {}, {}), {"ID"}).empty());
}

TEST_F(StoredStatements, AKeyThatIsNoNumberAddressesNoRow)
{
    ASSERT_TRUE(RunSQL("insert into 库存管理(编号,剩余重量) values('A',5)", conn()));
    // A key that is no number, such as "1 or 1=1", and an empty key both run without error, yet
    // the one row keeps its 5.
    EXPECT_TRUE(RunSQL(InventoryCorrectionUpdate("1 or 1=1", 5, "0", "1", "1"), conn()));
    EXPECT_TRUE(RunSQL(InventoryDeleteStatement(""), conn()));
    EXPECT_EQ(rows("Select 剩余重量 From 库存管理", {"剩余重量"}), std::vector<QStringList>({{"5"}}));
}

TEST_F(StoredStatements, OnlyBlendsAreListedAsBlends)
{
    ASSERT_TRUE(RunSQL("insert into 库存管理(编号,配茶,入库日期) values('L',false,'2026-01-01')", conn()));
    ASSERT_TRUE(RunSQL("insert into 库存管理(编号,配茶,入库日期) values('M',true,'2026-01-01')", conn()));
    // Both the unfiltered and the date-filtered blend lists leave out the row whose 配茶 is false.
    for (BlendEntry e : {BlendEntry::All, BlendEntry::IntakeDate}) {
        const auto listed = rows(BlendListStatement(e, {}, QDate(2026, 1, 1)), {"编号"});
        EXPECT_EQ(listed, std::vector<QStringList>({{"M"}})) << int(e);
    }
    EXPECT_EQ(rows(BlendOpeningStatement(), {"编号"}), std::vector<QStringList>({{"M"}}));
    // The full stock list shows the plain lot and the blend alike.
    EXPECT_EQ(rows(AllStockStatement(AllStockEntry::IntakeDate, {}, QDate(2026, 1, 1)), {"编号"}).size(), 2u);
}

} // namespace
