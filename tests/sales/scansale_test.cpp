#include "datalayer/datamodule.h"
#include "datalayer/dialect.h"
#include "datalayer/stockjournal.h"
#include "labels/labelstore.h"
#include "sales/frontdeskscreen.h"
#include "tests/support/barcodes.h"
#include "tests/support/screentest.h"
#include "tests/support/stockcheck.h"
#include "widgets/labelededit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The counter selling packed bags by a scan: a keyboard wedge types the digits and Enter into
// 编号 of the active window.
class ScanSale : public ScreenTest {
protected:
    ScanSale()
    {
        // 龙井 at 12.5 a kg is label code 2 (a label scale's item 2); 铁观音 at 400 has no code yet
        longjing = lot("L0002", QStringLiteral("龙井"), 5, 12.5);
        Run("update 库存管理 set 标签码 = 2 where ID = " + QString::number(longjing));
        tieguanyin = lot("L0001", QStringLiteral("铁观音"), 1, 400);
        JournalStoredLots(conn());
    }
    ~ScanSale() override { delete screen.data(); }
    void TearDown() override { ExpectStockJournalBalanced(conn()); }

    static qint64 lot(const QString &number, const QString &variety, double remaining, double price)
    {
        Run("insert into 库存管理(编号,品种,产地,毛净茶,剩余重量,总重量,销售单价,入库日期) values(" + QuotedStr(number) + ',' +
            QuotedStr(variety) + ",'杭州','净茶'," + QString::number(remaining) + ',' + QString::number(remaining) + ',' +
            QString::number(price) + ",'2026-03-01')");
        return NewestLot();
    }
    void open()
    {
        screen = g_frontDeskScreen = new FrontDeskScreen();
        screen->show();
        QApplication::setActiveWindow(screen);
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    }
    // What a scanner does: the code's digits and Enter into 编号, the text there selected first
    // as the counter leaves it after a lookup or a scan.
    void scan(const QString &code)
    {
        QLineEdit *box = screen->lotNumberEdit->Edit();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, code);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Enter where the focus is, and a moment for a button the key clicks.
    void enter()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::qWait(300);
    }
    PackedLabel pack(qint64 lotId, qint64 grams, const ScanRule &own)
    {
        EnsureLabelCode(conn(), lotId);
        PackedLabel packed;
        EXPECT_EQ(PackLabel(conn(), lotId, grams, own, QStringLiteral("admin"), packed), Together::Done)
            << conn().LastError().toStdString();
        return packed;
    }
    static QString remaining(qint64 lotId) { return Scalar("Select 剩余重量 From 库存管理 where ID = " + QString::number(lotId)); }
    static int sales() { return Scalar("Select count(*) From 销售记录").toInt(); }
    // The panel as the clerk reads it.
    QStringList panel() const
    {
        return {screen->lotNumberEdit->text(), screen->weightEdit->text(), screen->totalEdit->text()};
    }

    QPointer<FrontDeskScreen> screen;
    qint64 longjing = -1, tieguanyin = -1;
};

struct PresetCase {
    const char *rule, *code;
};

class PresetCodes : public ScanSale, public ::testing::WithParamInterface<PresetCase> {};

// Each preset's code made by zint, read by zbarimg off its picture as a scanner reads a label,
// typed into the counter: 1.25 kg of 龙井 at 15.63, sold by Enter, Enter, Enter.
TEST_P(PresetCodes, ALabelScalesCodeSellsItsLotAndWeight)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("code.png"));
    ASSERT_TRUE(MakeWithZint(QString::fromLatin1(GetParam().code), png).isEmpty());
    const QStringList read = DecodeImageFile(png);
    ASSERT_EQ(read, QStringList{QString::fromLatin1(GetParam().code)});
    open();
    scan(read.first());
    EXPECT_TRUE(dialogs.Requests().empty()) << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(panel(), QStringList({"L0002", "1.25", "15.63"}));
    EXPECT_EQ(screen->LotId(), longjing);
    EXPECT_EQ(screen->ScannedBags(), 1);
    enter(); // to 付款
    EXPECT_TRUE(screen->Edit_tendered->Edit()->hasFocus());
    enter(); // to 出售
    enter(); // sells
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定出售此商品!"}));
    ASSERT_EQ(sales(), 1);
    EXPECT_EQ(Scalar("Select 编号 From 销售记录"), "L0002");
    EXPECT_EQ(Scalar("Select 重量 From 销售记录"), "1.25");
    EXPECT_EQ(Scalar("Select 总金额 From 销售记录"), "15.63");
    EXPECT_EQ(remaining(longjing), "3.75");
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetCodes,
                         ::testing::Values(PresetCase{"店内码(重量)", "2100002012501"}, PresetCase{"店内码(金额)", "2200002015639"},
                                           PresetCase{"7+5+1(重量)", "2000002012504"},
                                           PresetCase{"18位(金额+重量)", "200000201563012507"}));

// Codes that must not sell: told in a box, and the panel stays as the last lookup left it.
TEST_F(ScanSale, ACodeThatMustNotSellChangesNothing)
{
    open();
    scan(QStringLiteral("L0001"));
    ASSERT_EQ(screen->LotId(), tieguanyin);
    const QStringList before = panel();
    struct Case {
        const char *code, *told;
    };
    const Case cases[] = {
        {"6901234567892", "是商品条码"},                        // a product, never a weight
        {"200000201565012505", "相差超过 1 分"},                 // 15.65 for 1.25 kg at 12.5
        {"2100009012504", "没有标签码为此货号的茶叶"},           // no lot has item 9
    };
    for (const Case &c : cases) {
        dialogs.Clear();
        scan(QString::fromLatin1(c.code));
        ASSERT_EQ(dialogs.Texts().size(), 1) << c.code;
        EXPECT_TRUE(dialogs.Texts().first().contains(QString::fromUtf8(c.told))) << dialogs.Texts().first().toStdString();
        EXPECT_EQ(panel(), before) << c.code;
        EXPECT_EQ(screen->LotId(), tieguanyin) << c.code; // the lot shown still sells
        EXPECT_EQ(screen->ScannedBags(), 0);
    }
    EXPECT_EQ(sales(), 0);
}

TEST_F(ScanSale, AnOwnLabelSellsOnceAndItsSerialIsRefusedAfter)
{
    const PackedLabel bag = pack(tieguanyin, 250, OwnCode128Rule(QStringLiteral("2")));
    open();
    scan(bag.code);
    EXPECT_EQ(panel(), QStringList({"L0001", "0.25", "100.00"}));
    // the same label twice in one sale is one bag
    scan(bag.code);
    EXPECT_EQ(dialogs.Texts(), QStringList{kLabelInSale});
    EXPECT_EQ(screen->ScannedBags(), 1);
    EXPECT_EQ(panel(), QStringList({"L0001", "0.25", "100.00"}));
    dialogs.Clear();
    enter();
    enter();
    enter();
    ASSERT_EQ(sales(), 1);
    EXPECT_EQ(Scalar("Select 销售ID From 分装标签 where ID = " + QString::number(bag.serial)),
              Scalar("Select max(ID) From 销售记录"));
    EXPECT_EQ(remaining(tieguanyin), "0.75");
    dialogs.Clear();
    scan(bag.code);
    EXPECT_EQ(dialogs.Texts(), QStringList{kLabelSold});
    EXPECT_EQ(screen->ScannedBags(), 0);
    EXPECT_TRUE(screen->weightEdit->text().isEmpty());
    EXPECT_EQ(sales(), 1);
}

TEST_F(ScanSale, TheSameEanTwiceInOneSaleAsksWhetherItIsAnotherBag)
{
    const ScanRule own = OwnEanRule(QStringLiteral("2"), EanContent::Weight);
    const PackedLabel a = pack(tieguanyin, 250, own), b = pack(tieguanyin, 250, own);
    ASSERT_EQ(a.code, b.code);
    open();
    scan(a.code);
    dialogs.Cancel();
    scan(a.code); // read twice by the scanner: not another bag
    EXPECT_EQ(dialogs.Texts(), QStringList({"这个条码已在本笔销售中扫描过。是同样的另一袋吗？\n按“确定”再加一袋，按“取消”不加。"}));
    EXPECT_EQ(screen->ScannedBags(), 1);
    EXPECT_EQ(panel(), QStringList({"L0001", "0.25", "100.00"}));
    scan(a.code); // the second bag
    EXPECT_EQ(screen->ScannedBags(), 2);
    EXPECT_EQ(panel(), QStringList({"L0001", "0.5", "200.00"}));
    dialogs.Clear();
    enter();
    enter();
    enter();
    ASSERT_EQ(sales(), 1);
    EXPECT_EQ(Scalar("Select 重量 From 销售记录"), "0.5");
    EXPECT_EQ(UnsoldBags(conn(), tieguanyin).bags, 0); // both labels sold with the sale
    // a third bag with that code was never packed
    dialogs.Clear();
    scan(a.code);
    EXPECT_EQ(dialogs.Texts(), QStringList({"印有此条码的 2 张标签都已售出，一袋茶不能出售两次!"}));
}

TEST_F(ScanSale, AnEanOfOneBagReadTwiceSaysTheBagIsInThisSaleNotSoldElsewhere)
{
    const PackedLabel bag = pack(tieguanyin, 250, OwnEanRule(QStringLiteral("2"), EanContent::Weight));
    open();
    scan(bag.code);
    dialogs.Clear();
    scan(bag.code);
    EXPECT_EQ(dialogs.Texts(), QStringList{kLabelInSale});
    EXPECT_EQ(screen->ScannedBags(), 1);
    EXPECT_EQ(panel(), QStringList({"L0001", "0.25", "100.00"}));
}

TEST_F(ScanSale, AWeightTypedOverTheBagsIsRefusedAtTheSale)
{
    const PackedLabel bag = pack(tieguanyin, 250, OwnEanRule(QStringLiteral("2"), EanContent::Weight));
    open();
    scan(bag.code);
    screen->weightEdit->Edit()->setFocus();
    screen->weightEdit->Edit()->selectAll();
    QTest::keyClicks(screen->weightEdit->Edit(), QStringLiteral("0.3"));
    screen->computeTotalButton->click();
    screen->sellButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"重量与扫描的 1 袋（共 0.25 Kg）不符：请重新扫描，或输入编号按 Enter 后按重量出售!"}));
    EXPECT_EQ(sales(), 0);
    // the number looked up again: a sale by weight as before, the label stays on the shelf
    dialogs.Clear();
    scan(QStringLiteral("L0001"));
    EXPECT_EQ(screen->ScannedBags(), 0);
    screen->weightEdit->Edit()->selectAll();
    QTest::keyClicks(screen->weightEdit->Edit(), QStringLiteral("0.3"));
    screen->computeTotalButton->click();
    screen->sellButton->click();
    EXPECT_EQ(sales(), 1) << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(UnsoldBags(conn(), tieguanyin).bags, 1);
}

} // namespace
