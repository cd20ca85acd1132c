/*
 * Exercises the sales summary screen in three areas: rebuilding and filtering the statistics list
 * with its footers, settling a lot from its prefilled profit, and showing a day's takings by
 * payment method. The fixture opens one screen per test, published through g_salesSummaryScreen.
 * Sales are recorded through RecordSale with their lot key, as the front desk records them.
 * Settling acts only on the lot last picked in the lots grid, and any step that drops that pick
 * leaves the settle button asking for a row.
 */
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "widgets/labelededit.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/schema.h"
#include "datalayer/datamodule.h"
#include "finance/salessummaryscreen.h"
#include "finance/settlementstatements.h"
#include "returns/returnstatements.h"
#include "sales/salestatements.h"
#include "tests/support/screentest.h"
#include "tests/support/stockcheck.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Summary : public ScreenTest {
protected:
    // Whatever the test did to stock, every lot's journal adds up to its weight.
    void TearDown() override { ExpectStockJournalBalanced(conn()); }

    ~Summary() override { delete screen.data(); }

    SalesSummaryScreen *open()
    {
        screen = g_salesSummaryScreen = new SalesSummaryScreen();
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }

    static qint64 lot(const QString &number, double remaining)
    {
        // Each lot totals 20 and stores no cost, so in these tests a lot's profit equals its
        // takings.
        Run("insert into 库存管理(编号,品种,毛净茶,总重量,剩余重量,入库日期) values(" + QuotedStr(number) +
            ",'龙井','毛茶',20," + QString::number(remaining) + ",'2009-04-01')");
        return NewestLot();
    }

    // A sale as the front desk records it, with the key of its lot.
    static void sell(qint64 lotId, const QString &number, const QString &received)
    {
        SaleFields s;
        s.lotNumber = number;
        s.customer = "王五";
        s.date = QDate(2009, 4, 26);
        s.unitPrice = "100";
        // Each sale weighs 1 and takes one from its lot's remaining weight, as the later 剩余重量
        // checks show.
        s.weight = "1";
        s.amount = received; // paid in full: nothing left owed to count
        s.received = received;
        s.rawNet = "毛茶";
        ASSERT_EQ(RecordSale(s, lotId, conn()), Together::Done) << conn().LastError().toStdString();
    }

    static QString lotField(qint64 id, const QString &column)
    {
        // column is spliced into the SQL unquoted, so it must be a plain column name.
        return Scalar("Select " + column + " From 库存管理 where ID = " + QString::number(id));
    }

    void toSettlement()
    {
        // Tab 1 holds the settlement page; its lots are listed only once the load button is
        // pressed.
        screen->summaryTabs->setCurrentIndex(1);
        screen->loadLotsButton->click();
    }

    int rowOfLot(qint64 id)
    {
        // Looks the lot up by ID in g_dataModule->statisticsQuery and returns its row index for
        // ClickRow, or -1.
        const Query *q = g_dataModule->statisticsQuery;
        for (int r = 0; r < q->RecordCount(); ++r)
            if (q->Text(r, q->FieldIndex("ID")) == QString::number(id))
                return r;
        return -1;
    }

    QPointer<SalesSummaryScreen> screen;
};

TEST_F(Summary, TheButtonsFillTheListAndItsFootersInDateOrder)
{
    Run("insert into 支出管理(日期,金额,事项) values('2009-04-27',15,'x')");
    Run("insert into 欠款管理(客户名称,项目,金额,日期) values('a','欠款',300,'2009-04-25')");
    Run("insert into 欠款管理(客户名称,项目,金额,日期) values('a','还款',100,'2009-04-25')");
    Run("insert into 销售记录(编号,日期,毛净茶,重量,总金额,实收款) values('A','2009-04-26','毛茶',2.5,100,90)");
    Run("insert into 销售记录(编号,日期,毛净茶,重量,总金额,实收款) values('A','2009-04-26','净茶',1.5,60,60)");
    open();
    EXPECT_EQ(screen->windowTitle(), "销售总结");
    // Nothing is listed on opening; only the buttons fill the list.
    EXPECT_TRUE(Listed(screen->statisticsGrid, "日期").isEmpty());
    screen->rebuildAllButton->click();
    DBGrid *g = screen->statisticsGrid;
    // Rows come in ascending date order: the debt day 25, the two sales on 26, then the expense on
    // 27.
    EXPECT_EQ(Listed(g, "日期"), QStringList({"2009-04-25", "2009-04-26", "2009-04-26", "2009-04-27"}));
    // Only sale rows carry 毛净茶; debt and expense rows leave it empty.
    EXPECT_EQ(Listed(g, "毛净茶"), QStringList({"", "毛茶", "净茶", ""}));
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("毛净茶")), "总计：");
    // Footers: weight 2.5 + 1.5 = 4.000 Kg, amounts 100 + 60 = 160, received 90 + 60 = 150,
    // expenses 15, and debts 300 owed less 100 repaid = 200.
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("总重量")), "4.000 Kg");
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("总金额")), "￥160.00");
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("实收款")), "￥150.00");
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("总支出")), "￥15.00");
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("欠款总额")), "￥200.00");

    screen->dayPicker->setDate(QDate(2009, 4, 26));
    screen->queryDayButton->click();
    // The day query narrows the list to the two sales of 2009-04-26.
    EXPECT_EQ(Listed(g, "毛净茶"), QStringList({"毛茶", "净茶"}));
    screen->clearStatisticsButton->click();
    EXPECT_TRUE(Listed(g, "日期").isEmpty());
    screen->loadStatisticsButton->click();
    // After the clear, loading finds no statistics rows to show.
    EXPECT_TRUE(Listed(g, "日期").isEmpty());
    screen->rebuildExpensesButton->click();
    // Rebuilding expenses alone brings back only the expense day.
    EXPECT_EQ(Listed(g, "日期"), QStringList({"2009-04-27"}));
    screen->rebuildSalesButton->click();
    screen->rebuildDebtsButton->click();
    EXPECT_EQ(Listed(g, "日期").size(), 4);
    // The list matches what 销售统计 now holds.
    EXPECT_EQ(Scalar("Select count(*) From 销售统计"), "4");
}

TEST_F(Summary, AFailingPassShowsTheEnginesReasonAndLeavesTheList)
{
    Run("insert into 支出管理(日期,金额,事项) values('2009-04-27',15,'x')");
    open();
    screen->rebuildExpensesButton->click();
    // A day more since: the rebuild has a row to write (it writes only the days that differ).
    Run("insert into 支出管理(日期,金额,事项) values('2009-04-28',20,'y')");
    // A temporary trigger aborts every insert into 销售统计 with the message 'disk full', so the
    // rebuild fails.
    conn().ExecuteNative("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.销售统计 BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    screen->rebuildAllButton->click();
    // The engine's own message is the only dialog shown.
    EXPECT_EQ(dialogs.Texts(), QStringList({"disk full"}));
    // The row written by the first rebuild is still there with its 15.
    EXPECT_EQ(Scalar("Select 总支出 From 销售统计"), "15");
}

TEST_F(Summary, SettlingALotStoresItsProfitAndClosesItAlone)
{
    // a starts with 8 remaining and b with 5; each sale below takes one from its lot.
    const qint64 a = lot("L1", 8), b = lot("L2", 5);
    sell(a, "L1", "120");
    sell(a, "L1", "80");
    sell(b, "L2", "50");
    // The sale row records its lot's key in columns::SaleLotKey.
    EXPECT_EQ(Scalar("Select " + columns::SaleLotKey + " From 销售记录 where 实收款=120"), QString::number(a));
    open();
    toSettlement();
    // The lots grid shows 入库日期 under the title 进货日期.
    EXPECT_EQ(screen->lotsGrid->Columns()[size_t(screen->lotsGrid->ColumnIndex("入库日期"))].title, "进货日期");
    ClickRow(screen->lotsGrid, rowOfLot(a));
    EXPECT_EQ(screen->lotNumberEdit->text(), "L1");
    // Profit 200 = 120 + 80, because these lots carry no cost.
    EXPECT_EQ(screen->profitEdit->text(), "200");
    EXPECT_EQ(Listed(screen->lotSalesGrid, "实收款"), QStringList({"80", "120"}));
    // The first settle question is answered no, so 结算 stays False.
    dialogs.Cancel();
    screen->settleButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定时行清货结算!"}));
    EXPECT_EQ(lotField(a, "结算"), "False");
    screen->settleButton->click();
    EXPECT_EQ(lotField(a, "利润总额"), "200");
    // Settling zeroes a's remaining weight, which was 8 − 2 = 6, and sets 结算. b keeps 5 − 1 = 4
    // and no profit.
    EXPECT_EQ(lotField(a, "剩余重量"), "0");
    EXPECT_EQ(lotField(a, "结算"), "True");
    EXPECT_EQ(lotField(b, "剩余重量"), "4");
    EXPECT_EQ(lotField(b, "结算"), "False");
    EXPECT_TRUE(lotField(b, "利润总额").isEmpty());
    // The lot is forgotten with the write.
    dialogs.Clear();
    // With the lot forgotten after the write, a new profit alone writes nothing.
    screen->profitEdit->setText("1");
    screen->settleButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({Dialogs::kChooseRow}));
    EXPECT_EQ(lotField(a, "利润总额"), "200");
}

TEST_F(Summary, TwoLotsWithOneNumberSettleWithTheirOwnSales)
{
    const qint64 first = lot("M0426", 10), second = lot("M0426", 10);
    sell(first, "M0426", "30");
    sell(second, "M0426", "70");
    // A sale stored before keys were recorded counts for the number.
    Run("insert into 销售记录(编号,日期,毛净茶,重量,总金额,实收款) values('M0426','2009-04-20','毛茶',1,5,5)");
    open();
    toSettlement();
    ClickRow(screen->lotsGrid, rowOfLot(first));
    // 35 is the first lot's own 30 plus the 5 of the keyless sale; the second lot gets 70 + 5 =
    // 75.
    EXPECT_EQ(screen->profitEdit->text(), "35");
    // The keyless sale of 2009-04-20 is listed before the 30 one.
    EXPECT_EQ(Listed(screen->lotSalesGrid, "实收款"), QStringList({"5", "30"}));
    ClickRow(screen->lotsGrid, rowOfLot(second));
    EXPECT_EQ(screen->profitEdit->text(), "75");
    screen->settleButton->click();
    EXPECT_EQ(lotField(second, "利润总额"), "75");
    EXPECT_EQ(lotField(first, "结算"), "False");
    // Only the second lot is settled; the first keeps 10 − 1 = 9.
    EXPECT_EQ(lotField(first, "剩余重量"), "9");
}

TEST_F(Summary, SettlingAddressesTheLotOnScreenOrNothing)
{
    const qint64 a = lot("L1", 8);
    lot("L2", 5);
    open();
    toSettlement();
    // Each case readies the screen in its own way and names the single notice the settle must
    // give.
    struct Case {
        const char *what;
        std::function<void()> prepare;
        QString notice;
    } cases[] = {
        {"no lot loaded", [] {}, Dialogs::kChooseRow},
        {"number retyped",
         [this, a] {
             ClickRow(screen->lotsGrid, rowOfLot(a));
             // Typing into the number edit after the pick leaves the screen with no lot to settle.
             QTest::keyClicks(screen->lotNumberEdit->Edit(), "2");
         },
         Dialogs::kChooseRow},
        {"lot list reloaded",
         [this, a] {
             ClickRow(screen->lotsGrid, rowOfLot(a));
             // Reloading the lot list drops the picked lot.
             screen->loadLotsButton->click();
         },
         Dialogs::kChooseRow},
        {"lots looked up",
         [this, a] {
             ClickRow(screen->lotsGrid, rowOfLot(a));
             // Looking lots up drops the pick as well.
             screen->findLotButton->click();
         },
         Dialogs::kChooseRow},
        {"empty profit", [this, a] { ClickRow(screen->lotsGrid, rowOfLot(a)); }, "请输入正确的利润总额!"},
    };
    for (const Case &c : cases) {
        screen->lotNumberEdit->setText("L1");
        c.prepare();
        // Choose-row cases get a valid profit, so only the missing lot can raise their notice; the
        // last case has its lot loaded but an empty profit.
        if (c.notice != Dialogs::kChooseRow)
            screen->profitEdit->setText(QString());
        else
            screen->profitEdit->setText("100");
        dialogs.Clear();
        screen->settleButton->click();
        EXPECT_EQ(dialogs.Texts(), QStringList({c.notice})) << c.what;
        // No case may leave any lot settled.
        EXPECT_EQ(Scalar("Select count(*) From 库存管理 where 结算 <> 0"), "0") << c.what;
    }
}

TEST_F(Summary, SettlingALotDeletedMeanwhileSaysSoAndKeepsTheProfit)
{
    const qint64 a = lot("L1", 8);
    open();
    toSettlement();
    ClickRow(screen->lotsGrid, rowOfLot(a));
    Run("DELETE FROM 库存管理 WHERE ID = " + QString::number(a));
    screen->profitEdit->setText("100");
    dialogs.Clear();
    screen->settleButton->click();
    // The question comes first; the write then finds no lot and reports kRowGone.
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定时行清货结算!", Dialogs::kRowGone}));
    // The typed profit is left in the edit after the failed settle.
    EXPECT_EQ(screen->profitEdit->text(), "100");
    dialogs.Clear();
    screen->settleButton->click(); // the lot is forgotten
    EXPECT_EQ(dialogs.Texts(), QStringList({Dialogs::kChooseRow}));
}

TEST_F(Summary, ALotSettledMeanwhileIsNotSettledAgain)
{
    const qint64 a = lot("L1", 8);
    open();
    toSettlement();
    ClickRow(screen->lotsGrid, rowOfLot(a));
    Run("UPDATE 库存管理 SET 结算 = true, 利润总额 = 55 WHERE ID = " + QString::number(a)); // another counter
    screen->profitEdit->setText("100");
    dialogs.Clear();
    screen->settleButton->click();
    // The confirmed settle finds 结算 already set and reports kLotSettledAlready instead of writing.
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定时行清货结算!", kLotSettledAlready}));
    EXPECT_EQ(lotField(a, "利润总额"), "55");
    // The refused settle writes no 结算 movement to 库存变动.
    EXPECT_EQ(Scalar("Select count(*) From 库存变动 where 类型 = '结算'"), "0");
    // The list shows the other counter's settlement.
    EXPECT_EQ(Listed(screen->lotsGrid, "结算").value(rowOfLot(a)), "是");
    EXPECT_EQ(Listed(screen->lotsGrid, "利润总额").value(rowOfLot(a)), "55");
}

TEST_F(Summary, ThePickedDaysTakingsAreShownByPaymentMethod)
{
    // Three sales on 2009-04-26: 120 stays cash, 80.5 becomes cash through NULL, and 30 goes to
    // 微信.
    const qint64 a = lot("L1", 10);
    sell(a, "L1", "120");
    sell(a, "L1", "80.5");
    sell(a, "L1", "30");
    Run("UPDATE 销售记录 SET 付款方式 = '微信' WHERE 实收款 = 30");
    Run("UPDATE 销售记录 SET 付款方式 = NULL WHERE 实收款 = 80.5"); // an older row: cash
    open();
    // Setting the day alone refreshes the takings grid; no button is pressed.
    screen->dayPicker->setDate(QDate(2009, 4, 26));
    EXPECT_EQ(Listed(screen->takingsGrid, "付款方式"), QStringList({"现金", "微信"}));
    // Cash counts 2 sales (120 + 80.5 = 200.5) and 微信 counts 1; the footer sums all three: 200.5 +
    // 30 = 230.50.
    EXPECT_EQ(Listed(screen->takingsGrid, "笔数"), QStringList({"2", "1"}));
    EXPECT_EQ(screen->takingsGrid->FooterCellText(screen->takingsGrid->ColumnIndex("实收款")), "￥230.50");
    screen->dayPicker->setDate(QDate(2009, 4, 27));
    EXPECT_TRUE(Listed(screen->takingsGrid, "付款方式").isEmpty());
    // The statistics table keeps its columns.
    screen->rebuildAllButton->click();
    // FieldIndex gives -1 for a column the query lacks.
    EXPECT_EQ(g_dataModule->statisticsQuery->FieldIndex("付款方式"), -1);
}

TEST_F(Summary, TheSettlementIsPrefilledWithTakingsLessCostPlusMoneyBack)
{
    const qint64 bought = lot("L500", 20), twin = lot("L500", 20), blend = lot("P1", 20);
    // 20 of its 520 unpaid at intake is owed to the supplier: the lot still cost 520.
    Run("UPDATE 库存管理 SET 实付款 = 500, 总金额 = 520 WHERE ID = " + QString::number(bought));
    Run("UPDATE 库存管理 SET 实付款 = 10, 总金额 = 10 WHERE ID = " + QString::number(twin));
    // A blend's cost is what its portions cost, as stored in its 总金额.
    Run("UPDATE 库存管理 SET 配茶 = true, 总金额 = 440 WHERE ID = " + QString::number(blend));
    sell(bought, "L500", "400");
    sell(bought, "L500", "220");
    sell(twin, "L500", "1000"); // same number: its sales and returns are its own
    sell(blend, "P1", "300");
    // Returns of 40 on bought and 7 on twin, each recorded against its own lot key although both
    // lots carry L500.
    for (const auto &[id, amount] : {std::pair{bought, "40"}, std::pair{twin, "7"}}) {
        ReturnFields r;
        r.lotNumber = "L500";
        r.weight = "1";
        r.amount = amount;
        r.date = QDate(2009, 4, 27);
        ASSERT_EQ(RecordReturn(r, id, conn()), Together::Done) << conn().LastError().toStdString();
    }

    struct Case {
        qint64 lot;
        const char *number;
        double takings, cost, back, profit;
    } cases[] = {{bought, "L500", 620, 520, 40, 140}, {blend, "P1", 300, 440, 0, -140}, {twin, "L500", 1000, 10, 7, 997}};
    for (const Case &c : cases) {
        // Only the key is passed, and it is enough to keep twin's figures apart from bought's.
        const LotProfitFigures f = LotProfit(conn(), c.lot);
        EXPECT_EQ(f.takings, c.takings) << c.number;
        EXPECT_EQ(f.cost, c.cost) << c.number;
        EXPECT_EQ(f.moneyBack, c.back) << c.number;
        EXPECT_EQ(f.Profit(), c.profit) << c.number;
    }

    open();
    toSettlement();
    ClickRow(screen->lotsGrid, rowOfLot(bought));
    // Picking the lot prefills takings, cost and money back with two decimals, and the profit as a
    // bare figure.
    EXPECT_EQ(screen->lotTakingsEdit->text(), "620.00");
    EXPECT_EQ(screen->lotCostEdit->text(), "520.00");
    EXPECT_EQ(screen->returnsBackEdit->text(), "40.00");
    EXPECT_EQ(screen->profitEdit->text(), "140");
    ClickRow(screen->lotsGrid, rowOfLot(blend));
    EXPECT_EQ(screen->lotCostEdit->text(), "440.00");
    EXPECT_EQ(screen->profitEdit->text(), "-140");
    // The loss is stored as shown; the clerk could have typed another figure.
    screen->settleButton->click();
    // The settle stores the profit field's −140 as the lot's 利润总额.
    EXPECT_EQ(lotField(blend, "利润总额"), "-140");
    EXPECT_EQ(lotField(blend, "结算"), "True");
}

} // namespace
