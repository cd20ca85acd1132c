/*
 * Tests receipt layout and encoding without any printer: column widths, wrapping, the documents
 * built by SaleReceiptDoc, DebtSlipDoc and TestPageDoc, the ESC/POS bytes EscPosBytes makes from a
 * document, and how ReadReceiptSettings reads config.ini. The layout tests build their documents
 * from SampleShop and SampleSale, so their expected strings and amounts follow those samples'
 * values. Widths are counted in printer columns: a Chinese character or full-width sign takes two
 * and an ASCII character takes one.
 */
#include "datalayer/gbk.h"
#include "datalayer/inifile.h"
#include "printing/escpos.h"
#include "printing/receiptdoc.h"
#include "printing/receiptsettings.h"
#include "tests/printing/samplereceipt.h"
#include "tests/support/testfolder.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

ReceiptSettings settings(int paper)
{
    return SampleShop(paper);
}

SaleReceipt sale()
{
    return SampleSale();
}

// Keeps only each line's text and drops its big flag, so tests can compare plain strings; the
// doubled width of big lines is checked separately in PaperWidth.
QStringList texts(const ReceiptDoc &doc)
{
    QStringList out;
    for (const ReceiptLine &l : doc.lines)
        out << l.text;
    return out;
}

// One width case: UTF-8 text and the number of columns it should take.
struct WidthCase {
    const char *text;
    int width;
};

class Widths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(Widths, ChineseCharactersTakeTwoColumns)
{
    EXPECT_EQ(DisplayWidth(QString::fromUtf8(GetParam().text)), GetParam().width);
}

// "￥95.00" gives 7 because the full-width yen sign takes 2 and the five ASCII characters take 1
// each; the empty string gives 0 and the full-width colon gives 2.
INSTANTIATE_TEST_SUITE_P(Texts, Widths,
                         ::testing::Values(WidthCase{"abc", 3}, WidthCase{"龙井", 4}, WidthCase{"￥95.00", 7},
                                           WidthCase{"a中b", 4}, WidthCase{"", 0}, WidthCase{"：", 2}));

TEST(ReceiptLayout, WrapsBetweenCharactersNeverInsideOne)
{
    // At width 5, each line holds two of these two-column characters (4 columns), because a third
    // would need 6; the last line holds the one character left over.
    EXPECT_EQ(WrapToWidth(QStringLiteral("一二三四五"), 5),
              QStringList({QStringLiteral("一二"), QStringLiteral("三四"), QStringLiteral("五")}));
    // "ab" takes 2 columns and 中 would make 4, so 中 moves whole to the next line rather than being
    // split.
    EXPECT_EQ(WrapToWidth(QStringLiteral("ab中"), 3), QStringList({QStringLiteral("ab"), QStringLiteral("中")}));
    // Empty text yields one empty line, not an empty list.
    EXPECT_EQ(WrapToWidth(QString(), 32), QStringList({QString()}));
}

class PaperWidth : public ::testing::TestWithParam<int> {};

TEST_P(PaperWidth, EveryLineFitsThePaperEvenWithLongTexts)
{
    // Each long value below is far wider than 32 or 48 columns, so every document has to wrap it.
    ReceiptSettings s = settings(GetParam());
    s.shopName = QStringLiteral("一家名字非常非常非常长的百年老字号茶叶专卖店");
    s.footer = QString(60, QChar(0x8336)); // 60 × 茶
    SaleReceipt r = sale();
    r.customer = QStringLiteral("浙江省杭州市西湖区某某茶叶贸易有限公司采购部");
    r.amount = 123456789.5;
    DebtSlip slip{r.customer, QStringLiteral("欠款"), QStringLiteral("admin"), 300, QDate(2026, 3, 1), 300, r.printed};
    // 80 mm paper gives 48 columns and 58 mm gives 32, the same as ReceiptSettings::Columns in the
    // settings test.
    const int columns = GetParam() == 80 ? 48 : 32;
    for (const ReceiptDoc &doc : {SaleReceiptDoc(r, s), DebtSlipDoc(slip, s), TestPageDoc(s, r.printed)}) {
        EXPECT_EQ(doc.columns, columns);
        // A big line prints at double width, so its width is doubled before the check: on 58 mm
        // paper a big line may hold at most 16 columns of text.
        for (const ReceiptLine &l : doc.lines)
            EXPECT_LE(DisplayWidth(l.text) * (l.big ? 2 : 1), columns) << l.text.toStdString();
    }
    // The long values are all there, only broken across lines.
    const QString all = texts(SaleReceiptDoc(r, s)).join(QString()).remove(QLatin1Char(' '));
    // The pieces are joined with nothing between them and all spaces are removed, so padding
    // cannot hide a value that was split across lines.
    EXPECT_TRUE(all.contains(r.customer));
    // The amount is grouped by thousands and shown with two decimals.
    EXPECT_TRUE(all.contains(QStringLiteral("￥123,456,789.50")));
}

INSTANTIATE_TEST_SUITE_P(Papers, PaperWidth, ::testing::Values(58, 80));

TEST(ReceiptLayout, ValuesStandAtTheRightEdgeOfTheirLabels)
{
    const ReceiptDoc doc = SaleReceiptDoc(sale(), settings(58));
    const QStringList lines = texts(doc);
    // On 58 mm paper the label takes 6 columns and "2.500 Kg" takes 8, so 32 - 6 - 8 = 18 spaces
    // push the value to the right edge.
    EXPECT_TRUE(lines.contains(QStringLiteral("重量：") + QString(32 - 6 - 8, QLatin1Char(' ')) +
                               QStringLiteral("2.500 Kg")));
    // "￥95.00" is 7 columns wide, which leaves 19 spaces.
    EXPECT_TRUE(lines.contains(QStringLiteral("金额：") + QString(32 - 6 - 7, QLatin1Char(' ')) +
                               QStringLiteral("￥95.00")));
    EXPECT_TRUE(lines.contains(QStringLiteral("日期：") + QString(32 - 6 - 10, QLatin1Char(' ')) +
                               QStringLiteral("2026-03-01")));
}

TEST(ReceiptLayout, OptionalLinesOnlyWhenGiven)
{
    SaleReceipt r = sale();
    QString all = texts(SaleReceiptDoc(r, settings(58))).join('\n');
    // The sample sale has no customer, tendered amount, change or payment method and is not a
    // reprint, so none of these labels may appear.
    for (const char *absent : {"客户：", "付款：", "找零：", "付款方式：", "重印"})
        EXPECT_FALSE(all.contains(QString::fromUtf8(absent))) << absent;
    r.customer = QStringLiteral("张三");
    r.tendered = 100;
    r.change = 5;
    r.reprint = true;
    r.paymentMethod = QStringLiteral("微信");
    all = texts(SaleReceiptDoc(r, settings(58))).join('\n');
    // The reprint flag changes only the title.
    EXPECT_TRUE(all.contains(QStringLiteral("销售小票（重印）")));
    for (const char *present : {"张三", "￥100.00", "￥5.00", "微信"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(present))) << present;
}

TEST(ReceiptLayout, DebtSlipNamesTheRowAndTheBalanceAfterIt)
{
    const DebtSlip slip{QStringLiteral("张三"), QStringLiteral("还款"), QStringLiteral("李四"), 120.5,
                        QDate(2026, 3, 2), 179.5, QDateTime(QDate(2026, 3, 5), QTime(9, 0))};
    const QString all = texts(DebtSlipDoc(slip, settings(80))).join('\n');
    // The slip shows the balance it was given; the layout does not compute it.
    for (const char *present : {"还款单", "张三", "￥120.50", "2026-03-02", "尚欠款：", "￥179.50", "李四"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(present))) << present;
    EXPECT_FALSE(all.contains(QStringLiteral("客户签字"))); // only a debt is signed for
}

TEST(EscPosBytes, InitialiseGbkTextAlignmentCutAndDrawer)
{
    ReceiptDoc doc = SaleReceiptDoc(sale(), settings(58));
    QByteArray bytes = EscPosBytes(doc);
    // Every document starts with the initialise command followed by Chinese mode.
    EXPECT_TRUE(bytes.startsWith(EscPos::Initialise + EscPos::ChineseMode));
    EXPECT_TRUE(bytes.endsWith(EscPos::FeedAndCut));
    // SampleShop leaves the drawer off, so the document built from it has no kick.
    EXPECT_FALSE(bytes.contains(EscPos::DrawerKick));
    // The shop name is centred, bold and double size, encoded in GBK and ended by a newline.
    EXPECT_TRUE(bytes.contains(EscPos::Align(1) + EscPos::Bold(true) + EscPos::Size(true) + ToGbk("清风茶庄") + '\n'));
    EXPECT_TRUE(bytes.contains(ToGbk(QStringLiteral("西湖龙井"))));
    // Text goes out as GBK only; its UTF-8 bytes must not appear.
    EXPECT_FALSE(bytes.contains(QStringLiteral("西湖龙井").toUtf8()));
    doc.drawerKick = true;
    bytes = EscPosBytes(doc);
    // The kick comes right after the two setup commands, ahead of any text.
    EXPECT_EQ(bytes.indexOf(EscPos::DrawerKick), EscPos::Initialise.size() + EscPos::ChineseMode.size());
    // The drawer alone feeds and cuts no paper.
    EXPECT_EQ(EscPosBytes(DrawerKickDoc()), EscPos::Initialise + EscPos::ChineseMode + EscPos::DrawerKick);
}

TEST(ReceiptSettingsFile, DefaultsAndUnusableValues)
{
    TestFolder folder(false);
    IniFile ini(folder.Path(QStringLiteral("config.ini")));
    ReceiptSettings s = ReadReceiptSettings(ini);
    // With no stored values, every setting takes its default.
    EXPECT_EQ(s.mode, ReceiptMode::Off);
    EXPECT_EQ(s.port, 9100);
    EXPECT_EQ(s.paperWidth, 58);
    EXPECT_EQ(s.Columns(), 32);
    EXPECT_FALSE(s.printAfterSale);
    EXPECT_FALSE(s.drawer);
    ASSERT_TRUE(WriteReceiptSetting(ini, ReceiptKey::Mode, QStringLiteral("网络")));
    // 80000 is above the largest TCP port, 65535, so the port falls back to 9100.
    ASSERT_TRUE(WriteReceiptSetting(ini, ReceiptKey::Port, QStringLiteral("80000")));
    ASSERT_TRUE(WriteReceiptSetting(ini, ReceiptKey::PaperWidth, QStringLiteral("80")));
    ASSERT_TRUE(WriteReceiptSetting(ini, ReceiptKey::Drawer, QStringLiteral("1")));
    s = ReadReceiptSettings(ini);
    EXPECT_EQ(s.mode, ReceiptMode::Network);
    EXPECT_EQ(s.port, 9100);
    EXPECT_EQ(s.Columns(), 48);
    EXPECT_TRUE(s.drawer);
    ASSERT_TRUE(WriteReceiptSetting(ini, ReceiptKey::Mode, QStringLiteral("蓝牙")));
    // A mode value that is not recognised is read as Off.
    EXPECT_EQ(ReadReceiptSettings(ini).mode, ReceiptMode::Off);
}

} // namespace
