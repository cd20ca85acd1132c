/*
 * Tests the step that turns a raw tea lot into a new net lot. CleanRawTea runs inside RunTogether,
 * as the dialog runs it. The tests then check the new lot, the 毛茶加工 record, the two 库存变动 lines and
 * the cost each lot carries. A refusal comes back as the connection's last error text, and a
 * snapshot of lot count, remaining weight and row counts shows that a refused cleaning writes
 * nothing. The same fixture also checks a supplier's average yield and its texts, the screen and
 * window that use it, and the low-stock marks.
 */
#include "datalayer/transaction.h"
#include "finance/settlementstatements.h"
#include "inventory/cleaning.h"
#include "inventory/lowstock.h"
#include "inventory/cleaningwindow.h"
#include "tests/inventory/inventoryfixture.h"

#include <QLabel>

namespace {

class Cleaning : public InventoryTest {
protected:
    // Cleans in one transaction as the dialog does; the refusal's text, or empty when written.
    QString clean(qint64 rawLot, const QString &raw, const QString &net, const QString &number, const QString &sale = {})
    {
        const Together t = RunTogether(conn(), [&] {
            last = CleanRawTea(conn(), {rawLot, raw, net, number, sale, "张三", QDate(2026, 5, 2)});
        });
        // Any outcome other than Done means nothing was committed, and the refusal text is read
        // from the connection.
        return t == Together::Done ? QString() : conn().LastError();
    }

    // What a refused cleaning must leave as it was.
    QString books() const
    {
        // total() gives 0.0 on an empty table where sum() would give NULL and blank the whole
        // concatenation, so the snapshot is always comparable text.
        return Scalar("Select count(*) || '|' || total(剩余重量) From 库存管理") + '|' + Scalar("Select count(*) From 毛茶加工") +
               '|' + Scalar("Select count(*) From 库存变动");
    }

    // Holds what the most recent cleaning returned; the tests read the new lot's id, yield and net
    // price from it.
    CleaningResult last;
};

TEST_F(Cleaning, TenKilosAtAHundredGiveEightAtAHundredTwentyFive)
{
    const qint64 raw = lot({"M1", "30", "100"});
    // Cleaning 10 of the 30 kg into 8 kg gives yield 8 / 10 = 0.8 and net price 100 / 0.8 = 125.
    ASSERT_EQ(clean(raw, "10", "8", "J1", "180"), "");
    EXPECT_EQ(column(raw, "剩余重量"), "20");
    const QString net = QString::number(last.netLotId);
    // The net lot gets 总金额 8 × 125 = 1000 and the typed sale price 180, takes variety and supplier
    // from the raw lot, and starts with 实付款 0.0.
    EXPECT_EQ(Scalar("Select 编号 || '|' || 毛净茶 || '|' || 总重量 || '|' || 剩余重量 || '|' || 净茶价 || '|' || 总金额 || '|' || "
                     "销售单价 || '|' || 品种 || '|' || 供应商 || '|' || 实付款 From 库存管理 Where ID = " + net),
              "J1|净茶|8.0|8.0|125.0|1000.0|180.0|龙井|甲茶厂|0.0");
    EXPECT_DOUBLE_EQ(last.yield, 0.8);
    EXPECT_DOUBLE_EQ(last.netPrice, 125);
    // The date and handler are the ones clean() passes.
    EXPECT_EQ(Scalar("Select 毛茶编号 || '|' || CAST(净茶ID AS INTEGER) || '|' || 净茶编号 || '|' || 毛茶重量 || '|' || 净茶重量 || '|' || 出成率 || "
                     "'|' || 净茶价 || '|' || 日期 || '|' || 经办人 From 毛茶加工"),
              "M1|" + net + "|J1|10.0|8.0|0.8|125.0|2026-05-02|张三");
    // Both lots' lines name the cleaning that moved them.
    EXPECT_EQ(Scalar("Select group_concat(类型 || ':' || 变动量 || ':' || 来源表, ',') From (Select * From 库存变动 Where 来源表 = "
                     "'毛茶加工' Order By ID)"),
              "加工出:-10.0:毛茶加工,加工入:8.0:毛茶加工");
    // The raw tea's cost moves with it at what the lot cost per kg (1000 for 30 kg, 900 of it paid at
    // intake): the settlement counts it once, in the net lot.
    EXPECT_DOUBLE_EQ(LotProfit(conn(), raw).cost, 1000 - 333.33);
    // 10 kg × 1000 / 30 ≈ 333.33, rounded to cents, moves from the raw lot to the net lot.
    EXPECT_DOUBLE_EQ(LotProfit(conn(), last.netLotId).cost, 333.33);
}

TEST_F(Cleaning, ThreeCleaningsOfASuppliersVarietyAverageByWeight)
{
    const qint64 raw = lot({"M1", "100", "100"});
    const qint64 other = lot({"M2", "100", "90", "90", "150", "龙井", "杭州", "乙茶厂"});
    ASSERT_EQ(clean(raw, "10", "8", "J1"), "");
    ASSERT_EQ(clean(raw, "20", "15", "J2"), "");
    ASSERT_EQ(clean(raw, "5", "4.5", "J3"), "");
    // M2 belongs to another supplier, so its 5 / 10 stays out of the 甲茶厂 average.
    ASSERT_EQ(clean(other, "10", "5", "J4"), "");
    const AverageYield a = AverageYieldOf(conn(), "甲茶厂", "龙井");
    EXPECT_EQ(a.cleanings, 3);
    // Weighted by raw weight: (8 + 15 + 4.5) / (10 + 20 + 5) = 27.5 / 35 ≈ 0.7857, not the plain
    // mean of 0.8, 0.75 and 0.9, which is 0.8167.
    EXPECT_NEAR(a.yield, 27.5 / 35, 1e-12);
    EXPECT_EQ(YieldAsDiscount(a.yield), "7.86折");
    EXPECT_EQ(YieldAsPercent(a.yield), "78.57%");
    EXPECT_EQ(AverageYieldNote(a), "平均出成率 78.57%（3次加工）");
    EXPECT_EQ(AverageYieldOf(conn(), "乙茶厂", "龙井").cleanings, 1);
    // A supplier and variety with no cleanings reports a count of zero.
    EXPECT_EQ(AverageYieldOf(conn(), "丙茶厂", "龙井").cleanings, 0);
    EXPECT_EQ(YieldAsDiscount(1), "10.0折");
    // 0.8 shows as 80% with no decimals, while 0.7857 keeps two.
    EXPECT_EQ(YieldAsPercent(0.8), "80%");
}

TEST_F(Cleaning, BadInputIsRefusedAndChangesNothing)
{
    const qint64 raw = lot({"M1", "10", "100"});
    const qint64 net = lot({"N1", "10", "100", "90", "150", "龙井", "杭州", "甲茶厂", "李四", "2026-03-01", "净茶"});
    // An empty price is stored as NULL, which gives a raw lot with no 毛茶价.
    const qint64 unpriced = lot({"M3", "10", ""});
    // Each case gives the lot, the typed raw and net weights, the net number, the sale price and
    // the exact refusal. The cases cover more than the 10 kg left, net above raw, zero,
    // non-numbers, under a gram, a blank number, a bad sale price, the number N1 already in use, a
    // net lot, an unpriced lot and an id that does not exist.
    const struct {
        qint64 lot;
        const char *raw, *net, *number, *sale;
        const char *refusal;
    } cases[] = {
        {raw, "12", "9", "J1", "", "库存量不足! 剩余 10.000 Kg"},
        {raw, "5", "6", "J1", "", "净茶重量不能大于毛茶重量!"},
        {raw, "0", "0", "J1", "", "请输入正确的毛茶重量!"},
        {raw, "5", "0", "J1", "", "请输入正确的净茶重量!"},
        {raw, "abc", "4", "J1", "", "请输入正确的毛茶重量!"},
        {raw, "5", "", "J1", "", "请输入正确的净茶重量!"},
        {raw, "0.0001", "0.0001", "J1", "", "重量至少为1克!"},
        {raw, "5", "4", " ", "", "请输入净茶编号!"},
        {raw, "5", "4", "J1", "x", "请输入正确的销售单价!"},
        {raw, "5", "4", "N1", "", "净茶编号已存在，请换一个编号!"},
        {net, "5", "4", "J1", "", "只有毛茶可以加工，请选择一批毛茶!"},
        {unpriced, "5", "4", "J1", "", "此毛茶没有毛茶价，无法计算净茶价!"},
        {9999, "5", "4", "J1", "", "所选记录已不存在，请在列表中重新选择!"},
    };
    // The snapshot is taken once, so a partial write by any case also shows up in every later
    // comparison.
    const QString before = books();
    for (const auto &c : cases) {
        EXPECT_EQ(clean(c.lot, c.raw, c.net, c.number, c.sale), c.refusal) << c.raw << " " << c.net << " " << c.number;
        EXPECT_EQ(books(), before) << c.refusal;
    }
}

TEST_F(Cleaning, TypedLotNumbersAndNamesAreStoredAsTyped)
{
    // These texts look like QString::arg markers or hold a single quote; each must come back
    // unchanged as lot number, variety and supplier, and must find its own average.
    const QStringList texts{"%1", "%2", "%9", "%L1", "%%", "%", "O'Brien"};
    for (const QString &t : texts) {
        const qint64 raw = lot({"M" + t, "10", "100", "90", "150", t, "杭州", t});
        ASSERT_EQ(clean(raw, "1", "0.8", t + "J"), "") << t.toStdString();
        EXPECT_EQ(Scalar("Select 编号 || '|' || 品种 || '|' || 供应商 From 库存管理 Where ID = " + QString::number(last.netLotId)),
                  t + "J|" + t + '|' + t);
        EXPECT_EQ(AverageYieldOf(conn(), t, t).cleanings, 1) << t.toStdString();
    }
}

TEST_F(Cleaning, TheScreenOffersTheAverageAndCleansTheLoadedLot)
{
    const qint64 raw = lot({"M1", "30", "100"});
    ASSERT_EQ(clean(raw, "10", "8", "J0"), "");
    open();
    clickLot(screen->stockGrid, "M1");
    // The single earlier cleaning gives an 8.0折 average, first in the box and selected; activating
    // it prices 100 / 0.8 = 125.00.
    EXPECT_EQ(screen->yieldCombo->itemText(0), "8.0折");
    EXPECT_EQ(screen->yieldCombo->currentIndex(), 0);
    EXPECT_EQ(screen->averageYieldLabel->text(), "平均出成率 80%（1次加工）");
    emit screen->yieldCombo->activated(0);
    EXPECT_EQ(screen->netPriceEdit->text(), "125.00");
    // A net lot offers no average, and the box no longer carries the last one.
    clickLot(screen->stockGrid, "J0");
    EXPECT_EQ(screen->yieldCombo->itemText(0), "10.0折");
    EXPECT_EQ(screen->averageYieldLabel->text(), "");
    dialogs.Clear();
    screen->cleanButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList{"只有毛茶可以加工，请选择一批毛茶!"});

    // The window opens on M1 with the 20 kg left after the first cleaning, and proposes the raw
    // number plus J as the net number.
    clickLot(screen->stockGrid, "M1");
    screen->cleanButton->click();
    ASSERT_TRUE(g_cleaningWindow && g_cleaningWindow->isVisible());
    EXPECT_EQ(g_cleaningWindow->rawLotNumberEdit->text(), "M1");
    EXPECT_EQ(g_cleaningWindow->remainingEdit->text(), "20");
    EXPECT_EQ(g_cleaningWindow->netLotNumberEdit->text(), "M1J");
    g_cleaningWindow->rawWeightEdit->setText("10");
    g_cleaningWindow->netWeightEdit->setText("7");
    // 10 kg into 7 kg gives 70%, and 100 × 10 / 7 = 142.857…, which shows as 142.86.
    EXPECT_EQ(g_cleaningWindow->yieldLabel->text(), "出成率：70%　净茶价：￥142.86");
    dialogs.Clear();
    g_cleaningWindow->cleanButton->click();
    // After the one confirm question the window closes, the new lot heads the list, and M1 drops
    // by 10 to 10 kg.
    EXPECT_EQ(dialogs.Texts(), QStringList{"是否确定加工此毛茶!"});
    EXPECT_FALSE(g_cleaningWindow && g_cleaningWindow->isVisible());
    EXPECT_EQ(listed(screen->stockGrid).first(), "M1J");
    EXPECT_EQ(column(raw, "剩余重量"), "10");
    EXPECT_EQ(Scalar("Select 净茶价 From 库存管理 Where 编号 = 'M1J'"), "142.86");
}

TEST_F(Cleaning, LotsOfAVarietyBelowItsMinimumAreMarked)
{
    Run("UPDATE 品种管理 SET 最低库存 = 25 WHERE 品种 = '铁观音'");
    Run("insert into 品种管理(品种, 最低库存) values('龙井', 15)");
    lot({"L1", "10"});
    lot({"L2", "4"});
    lot({"T1", "30", "100", "90", "150", "铁观音"});
    // 龙井 holds 10 + 4 = 14 kg against a minimum of 15, so it alone is low; 铁观音 holds 30 against
    // 25.
    EXPECT_EQ(LowStockText(LowStockNow(conn())), "龙井：库存 14.000 Kg，低于最低库存 15 Kg");
    open();
    EXPECT_EQ(screen->lowStockLabel->text(), "低于最低库存：龙井");
    const QStringList rows = listed(screen->stockGrid);
    // L1's row colour is taken as the mark; L2 shares it and T1 does not.
    const QColor marked = screen->stockGrid->RowColour(int(rows.indexOf("L1")));
    EXPECT_EQ(screen->stockGrid->RowColour(int(rows.indexOf("L2"))), marked);
    EXPECT_NE(screen->stockGrid->RowColour(int(rows.indexOf("T1"))), marked);
    // Stock taken in by hand lifts it above its minimum: the marks go with the list's next reading.
    clickLot(screen->stockGrid, "L2");
    // Setting L2 to 6 gives 16 kg, above the minimum of 15, so the label empties and L1 loses its
    // mark.
    screen->remainingEdit->setText("6");
    screen->correctButton->click();
    EXPECT_EQ(screen->lowStockLabel->text(), "");
    EXPECT_NE(screen->stockGrid->RowColour(int(listed(screen->stockGrid).indexOf("L1"))), marked);
}

} // namespace
