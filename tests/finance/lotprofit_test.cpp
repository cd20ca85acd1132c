/*
 * Checks per-lot profit figures through the data layer and TForm_xszj, and checks how an older
 * database file is upgraded. Lots are inserted straight into 库存管理, and sales and returns are
 * recorded against a lot's key, so two lots sharing one number keep separate figures. clickLot
 * opens the window on its first use, switches it to its second tab and picks the lot's row in
 * DBGrid2. The second test builds a file without the payment column by hand, then checks that
 * reopening it reads the old rows as cash.
 */
#include "datalayer/connection.h"
#include "datalayer/dbgrid.h"
#include "datalayer/dialect.h"
#include "datalayer/labelededit.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/sql_ado_conn.h"
#include "finance/dayclose.h"
#include "finance/main_xszj.h"
#include "finance/settlementstatements.h"
#include "returns/returnstatements.h"
#include "sales/salerecordstatements.h"
#include "sales/salestatements.h"
#include "tests/support/screentest.h"
#include "tests/support/testfolder.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

class LotProfitTest : public ScreenTest {
protected:
    ~LotProfitTest() override { delete screen.data(); }

    static qint64 lot(const QString &number, const QString &paid, const QString &amount, bool blend = false)
    {
        // paid is spliced into the SQL as given, so passing NULL leaves 实付款 empty; total and
        // remaining weight both start at 20.
        Run("insert into 库存管理(编号,品种,毛净茶,总重量,剩余重量,入库日期,实付款,总金额,配茶) values(" + QuotedStr(number) +
            ",'龙井','毛茶',20,20,'2026-11-01'," + paid + ',' + amount + ',' + (blend ? "true" : "false") + ')');
        return NewestLot();
    }

    static void sell(qint64 lotId, const QString &number, const QString &received)
    {
        SaleFields s;
        s.lotNumber = number;
        s.date = QDate(2026, 11, 2);
        // Price, amount and received are one figure, so each sale is paid in full, and each weighs
        // 1.
        s.unitPrice = s.amount = s.received = received;
        s.weight = "1";
        s.rawNet = "毛茶";
        // An ASSERT inside a void helper returns only from the helper; the failure is still
        // recorded, along with the connection's last error.
        ASSERT_EQ(RecordSale(s, lotId, conn()), Together::Done) << conn().LastError().toStdString();
    }

    static void giveBack(qint64 lotId, const QString &number, const QString &amount)
    {
        ReturnFields r;
        r.lotNumber = number;
        r.weight = "1";
        r.amount = amount;
        r.date = QDate(2026, 11, 3);
        ASSERT_EQ(RecordReturn(r, lotId, conn()), Together::Done) << conn().LastError().toStdString();
    }

    int rowOfLot(qint64 id)
    {
        // Scans ADOQuery_tj for the lot's ID and returns its row index for ClickRow, or -1 when
        // the lot is not listed.
        const Query *q = Form_sql->ADOQuery_tj;
        for (int r = 0; r < q->RecordCount(); ++r)
            if (q->Text(r, q->FieldIndex("ID")) == QString::number(id))
                return r;
        return -1;
    }

    void clickLot(qint64 id)
    {
        // The window is created only on the first pick, published as Form_xszj, and switched to
        // its second tab.
        if (!screen) {
            screen = Form_xszj = new TForm_xszj();
            screen->show();
            QCoreApplication::processEvents();
            screen->PageControl1->setCurrentIndex(1);
        }
        // Button5 is pressed before every pick, including later calls when the window already
        // exists.
        screen->Button5->click();
        ClickRow(screen->DBGrid2, rowOfLot(id));
    }

    QPointer<TForm_xszj> screen;
};

TEST_F(LotProfitTest, TheSettlementIsPrefilledWithTakingsLessCostPlusMoneyBack)
{
    const qint64 bought = lot("L500", "500", "520");
    const qint64 twin = lot("L500", "10", "10"); // same number: its sales and returns are its own
    sell(bought, "L500", "400");
    sell(bought, "L500", "220");
    giveBack(bought, "L500", "40");
    sell(twin, "L500", "1000");
    giveBack(twin, "L500", "7");
    const qint64 blend = lot("P1", "NULL", "440", true);
    sell(blend, "P1", "300");

    struct Case {
        qint64 lot;
        const char *number;
        double takings, cost, back, profit;
    } cases[] = {{bought, "L500", 620, 500, 40, 160}, {blend, "P1", 300, 440, 0, -140}, {twin, "L500", 1000, 10, 7, 997}};
    for (const Case &c : cases) {
        // The number is passed along with the key; twin shares L500 yet gets only its own sale and
        // return.
        const LotProfitFigures f = LotProfit(conn(), c.lot, c.number);
        EXPECT_EQ(f.takings, c.takings) << c.number;
        EXPECT_EQ(f.cost, c.cost) << c.number;
        EXPECT_EQ(f.moneyBack, c.back) << c.number;
        EXPECT_EQ(f.Profit(), c.profit) << c.number;
    }

    clickLot(bought);
    // Picking a row fills takings, cost and money back with two decimals, and fills the profit as
    // a bare figure.
    EXPECT_EQ(screen->LabeledEdit3->text(), "620.00");
    EXPECT_EQ(screen->LabeledEdit4->text(), "500.00");
    EXPECT_EQ(screen->LabeledEdit5->text(), "40.00");
    EXPECT_EQ(screen->LabeledEdit2->text(), "160");
    clickLot(blend);
    EXPECT_EQ(screen->LabeledEdit4->text(), "440.00");
    EXPECT_EQ(screen->LabeledEdit2->text(), "-140");
    // The loss is stored as shown; the clerk could have typed another figure.
    screen->Button4->click();
    EXPECT_EQ(Scalar("Select 利润总额 From 库存管理 where ID = " + QString::number(blend)), "-140");
    // The stored flag reads back as the text True.
    EXPECT_EQ(Scalar("Select 结算 From 库存管理 where ID = " + QString::number(blend)), "True");
}

TEST(PaymentMethod, RowsOfAnOlderFileCountAsCash)
{
    TestFolder folder;
    const QDate day(2009, 4, 26);
    {
        // An older file: the three tables without 付款方式, and no 日结.
        Connection old;
        old.SetDatabase(folder.DatabasePath());
        for (const QString &table : {tables::Sales, tables::Debts, tables::Expenses}) {
            // Each schema column except kPaymentColumn is recreated without a type; only the key
            // column gets INTEGER PRIMARY KEY AUTOINCREMENT, so plain inserts still number their
            // rows.
            QStringList columns;
            for (const ColumnDef &c : FindTable(table)->columns)
                if (c.name != kPaymentColumn)
                    columns << '"' + c.name + '"' +
                                   (c.type == ColumnType::Key ? QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT")
                                                              : QString());
            old.ExecuteNative("DROP TABLE \"" + table + '"');
            old.ExecuteNative("CREATE TABLE \"" + table + "\" (" + columns.join(", ") + ')');
        }
        old.ExecuteNative("DROP TABLE 日结");
        old.ExecuteNative("INSERT INTO 销售记录(编号,日期,毛净茶,实收款) VALUES('A','2009-04-26','毛茶',120)");
        old.ExecuteNative("INSERT INTO 销售记录(编号,日期,毛净茶,实收款) VALUES('A','2009-04-26','净茶',30.5)");
        old.ExecuteNative("INSERT INTO 欠款管理(客户名称,项目,金额,日期) VALUES('李四','还款',20,'2009-04-26')");
        old.ExecuteNative("INSERT INTO 支出管理(日期,金额,事项) VALUES('2009-04-26',15,'电费')");
    }
    // The old connection has gone out of scope before this one is set to the same file and opened
    // with exclusive access.
    Connection conn;
    conn.SetDatabase(folder.DatabasePath());
    conn.SetExclusive(true);
    conn.Open();
    Query q(&conn, "sales");
    q.Reopen("Select 付款方式 From 销售记录");
    ASSERT_EQ(q.RecordCount(), 2);
    // Rows that predate the column read back as kCash.
    EXPECT_EQ(q.Text(0, 0), kCash);
    // A method written empty or NULL by some other hand counts as cash all the same.
    conn.Execute("UPDATE 销售记录 SET 付款方式 = NULL WHERE 实收款 = 30.5");
    conn.Execute("UPDATE 欠款管理 SET 付款方式 = ''");
    // Sales of 120 + 30.5 = 150.5 all count as cash, the NULL one included. The repayment with an
    // empty method gives 20 of cash repayments, and the expense, stored without a method, gives 15
    // of cash expenses.
    const DayTakings t = ReadDayTakings(conn, day);
    EXPECT_EQ(t.byMethod[0], 150.5);
    EXPECT_EQ(t.Total(), 150.5);
    EXPECT_EQ(t.cashRepayments, 20);
    EXPECT_EQ(t.cashExpenses, 15);
    // Filtering the sale list by kCash keeps both rows and by 微信 keeps none, so missing methods
    // count as cash here too.
    q.Reopen(SaleRecordListStatement(6, kCash, {}));
    EXPECT_EQ(q.RecordCount(), 2);
    q.Reopen(SaleRecordListStatement(6, "微信", {}));
    EXPECT_EQ(q.RecordCount(), 0);
    q.Reopen(TakingsByMethodStatement(day));
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Text(0, 0), kCash);
    // One row per method: the method, its number of sales and their sum.
    EXPECT_EQ(q.Text(0, 1), "2");
    EXPECT_EQ(q.Text(0, 2), "150.5");
    // The upgrade made 日结.
    q.Reopen("Select count(*) From 日结");
    EXPECT_EQ(q.Text(0, 0), "0");
}

} // namespace
