/*
 * Drives the stock statements through a database that ScreenTest opens as user 张三: intake, sale,
 * return and its withdrawal, hand correction, blends, settlement, sale corrections and the change
 * log. After each change the test checks the newest 库存变动 line and that every lot's journal still
 * balances, using ExpectStockJournalBalanced. The fixture's static helpers fill field structs with
 * fixed values, so a test supplies only a lot number and a weight, and rows are read back through
 * Scalar and Query. A refusal is checked three ways: the Together result, the connection's last
 * error text, and that the stored weight and row counts did not move. The last test opens a
 * database without the journal table twice, to show the opening lines are written once.
 */
#include "datalayer/changelog.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "datalayer/query.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "datalayer/transaction.h"
#include "finance/settlementstatements.h"
#include "inventory/blendstatements.h"
#include "inventory/blendstock.h"
#include "inventory/stockstatements.h"
#include "purchasing/intakestatements.h"
#include "returns/returnstatements.h"
#include "sales/salerecordstatements.h"
#include "sales/salestatements.h"
#include "tests/support/screentest.h"
#include "tests/support/stockcheck.h"

#include <gtest/gtest.h>

namespace {

class StockJournal : public ScreenTest {
protected:
    StockJournal() : ScreenTest(QStringLiteral("张三")) {}

    // Records a 毛茶 lot through RecordIntake inside RunTogether and returns its key; the helper
    // returns a value, so it uses EXPECT, because gtest's ASSERT works only in void functions.
    static qint64 intake(const QString &number, const QString &weight)
    {
        IntakeFields f;
        f.lotNumber = number;
        f.variety = "龙井";
        f.rawPrice = "100";
        f.totalWeight = weight;
        f.remaining = weight;
        f.amount = "1000";
        f.paid = "1000";
        f.date = QDate(2026, 12, 1);
        f.handler = "李四";
        f.rawNet = "毛茶";
        EXPECT_EQ(RunTogether(conn(), [&] { RecordIntake(conn(), f); }), Together::Done) << conn().LastError().toStdString();
        return NewestLot();
    }

    // Amount and received stay 100 whatever the weight, so only the weight differs between sales.
    static SaleFields sale(const QString &number, const QString &weight)
    {
        SaleFields s;
        s.lotNumber = number;
        s.customer = "王五";
        s.date = QDate(2026, 12, 2);
        s.unitPrice = "100";
        s.weight = weight;
        s.amount = "100";
        s.received = "100";
        s.rawNet = "毛茶";
        return s;
    }

    // A sale's fields as the sales records show the sale above, with another weight.
    static SaleRecordFields correction(const QString &weight)
    {
        SaleRecordFields f;
        f.rawNet = "毛茶";
        f.customer = "王五";
        f.unitPrice = "100";
        f.amount = "100";
        f.received = "100";
        f.date = QDate(2026, 12, 2);
        f.weight = weight;
        return f;
    }

    // The highest ID in the given table.
    static qint64 newest(const QString &table) { return Scalar("Select max(ID) From " + table).toLongLong(); }
    // A row as a screen shows it now.
    static RowAsLoaded shown(const QString &table, qint64 id) { return RowAsLoaded::Read(conn(), table, id); }

    static QString remaining(qint64 lot) { return Scalar("Select 剩余重量 From 库存管理 where ID = " + QString::number(lot)); }

    // The newest journal line: kind, user, change and weight after, as text.
    static QStringList lastLine()
    {
        // Lines are read newest first, so row 0 is the last one written, and its fifth value is
        // the 库存ID it belongs to; an empty journal gives an empty list.
        Query q(&conn(), "last line");
        q.SetSQL("Select 类型,用户,变动量,变动后,库存ID From 库存变动 Order By ID DESC");
        q.Open();
        if (q.IsEmpty())
            return {};
        return {q.Text(0, 0), q.Text(0, 1), q.Text(0, 2), q.Text(0, 3), q.Text(0, 4)};
    }

    // A blend numbered B1 of the given weight, drawn wholly from lot D1 by a single detail line of
    // that weight.
    static BlendFields blend(const QString &weight)
    {
        BlendFields b;
        b.number = "B1";
        b.rawNet = "净茶";
        b.variety = "拼配";
        b.unitPrice = "90";
        b.totalWeight = weight;
        b.totalAmount = "180";
        b.salePrice = "150";
        b.date = QDate(2026, 12, 3);
        b.handler = "张三";
        b.blender = "赵六";
        b.detail = WriteBlendDetail({{"D1", weight, "90", "180"}});
        return b;
    }
};

// A shop's day through the real statement paths: after every step each lot's journal adds up
// to its weight, and the step's line names its kind and the user.
TEST_F(StockJournal, ScriptedDayKeepsEveryLotsJournalInStep)
{
    // Each step checks the whole journal's balance first, then the newest line's kind, user,
    // change, weight after and lot.
    const auto step = [&](const char *what, const QString &kind, qint64 lot, const QString &change,
                          const QString &weight) {
        SCOPED_TRACE(what);
        ExpectStockJournalBalanced(conn());
        EXPECT_EQ(lastLine(), (QStringList{kind, "张三", change, weight, QString::number(lot)}));
    };
    const qint64 lot = intake("D1", "10");
    step("intake", "入库", lot, "10", "10");

    ASSERT_EQ(RecordSale(sale("D1", "1.5"), lot, conn()), Together::Done);
    // 10 − 1.5 = 8.5, then 8.5 − 0.25 = 8.25.
    step("sale 1.5", "销售", lot, "-1.5", "8.5");
    ASSERT_EQ(RecordSale(sale("D1", "0.25"), lot, conn()), Together::Done);
    step("sale 0.25", "销售", lot, "-0.25", "8.25");

    ReturnFields r;
    r.lotNumber = "D1";
    r.weight = "0.5";
    r.amount = "50";
    r.date = QDate(2026, 12, 2);
    ASSERT_EQ(RecordReturn(r, lot, conn()), Together::Done);
    // The return takes 0.5 out of stock: 8.25 − 0.5 = 7.75.
    step("return", "退货", lot, "-0.5", "7.75");
    // The return is money back from the supplier: its addition is logged under the user, and
    // the journal line names the return, not the log line.
    EXPECT_EQ(Scalar("Select 用户 || '|' || 操作 From 修改记录 where 表名 = '退货管理'"), "张三|新增");
    // The journal line's 来源ID is the newest 退货管理 row, not the change-log row.
    EXPECT_EQ(Scalar("Select 来源ID From 库存变动 Order By ID DESC"), QString::number(newest("退货管理")));
    const Withdrawal w = PlanWithdrawal(QString::number(newest("退货管理")), -1, conn());
    ASSERT_TRUE(w.problem.isEmpty()) << w.problem.toStdString();
    // Withdrawing the return puts its 0.5 back: 7.75 + 0.5 = 8.25, logged as 撤回.
    ASSERT_EQ(Withdraw(w, conn()), Together::Done);
    step("withdrawal", "撤回", lot, "0.5", "8.25");

    // The correction sets the remaining weight to 7.9 from 8.25, a change of −0.35; shown()
    // rereads the row as a screen would hold it.
    ASSERT_EQ(RunTogether(conn(), [&] { CorrectLot(conn(), shown(tables::Stock, lot), "7.9", "90", "150"); }),
              Together::Done)
        << conn().LastError().toStdString();
    step("hand correction", "手改", lot, "-0.35", "7.9");

    ASSERT_EQ(RunTogether(conn(), [&] { MakeBlend(conn(), blend("2")); }), Together::Done) << conn().LastError().toStdString();
    const qint64 b = NewestLot();
    // A 2 kg blend draws 2 from D1, so 7.9 − 2 = 5.9, and the blend lot holds 2.
    step("blend", "配茶出", lot, "-2", "5.9");
    EXPECT_EQ(remaining(b), "2");
    ASSERT_EQ(RunTogether(conn(), [&] { ChangeBlend(conn(), blend("3"), shown(tables::Stock, b)); }), Together::Done)
        << conn().LastError().toStdString();
    // Raising the blend to 3 draws only the difference: −1, leaving 4.9.
    step("blend to 3 kg", "配茶出", lot, "-1", "4.9");
    EXPECT_EQ(remaining(b), "3");
    ASSERT_EQ(RunTogether(conn(), [&] { DeleteBlend(conn(), shown(tables::Stock, b)); }), Together::Done)
        << conn().LastError().toStdString();
    // Deleting the blend returns all 3 kg to D1 (7.9) and removes the blend's row.
    step("blend deleted", "配茶出", lot, "3", "7.9");
    EXPECT_EQ(Scalar("Select count(*) From 库存管理 where ID = " + QString::number(b)), "0");

    ASSERT_EQ(RunTogether(conn(), [&] { SettleLot(conn(), lot, 12.5); }), Together::Done);
    // Settling takes out the whole remainder: −7.9, leaving 0.
    step("settlement", "结算", lot, "-7.9", "0");
}

// Weights are kept to the gram: 0.1 and then 0.2 sold from 0.3 kg leave exactly nothing, and a
// sale of more than is left is refused with nothing written.
TEST_F(StockJournal, SalesAreGuardedAndKeptToTheGram)
{
    const qint64 lot = intake("G1", "0.3");
    ASSERT_EQ(RecordSale(sale("G1", "0.1"), lot, conn()), Together::Done);
    ASSERT_EQ(RecordSale(sale("G1", "0.2"), lot, conn()), Together::Done) << conn().LastError().toStdString();
    // In plain double arithmetic 0.3 − 0.1 − 0.2 is not exactly zero; the text "0" holds only if
    // the remainder is kept to the gram.
    EXPECT_EQ(remaining(lot), "0");
    // Even one gram more than an empty lot holds is refused, with NoStockText(0) as the error, and
    // only the two earlier sales are stored.
    EXPECT_EQ(RecordSale(sale("G1", "0.001"), lot, conn()), Together::Refused);
    EXPECT_EQ(conn().LastError(), NoStockText(0));
    EXPECT_EQ(Scalar("Select count(*) From 销售记录"), "2");
    ExpectStockJournalBalanced(conn());
}

// A hand correction stores only while the lot holds what the screen loaded.
TEST_F(StockJournal, HandCorrectionOfALotChangedMeanwhileIsRefused)
{
    const qint64 lot = intake("H1", "5");
    // The row is read before the sale, so the loaded copy no longer matches the lot, which then
    // holds 5 − 1 = 4.
    const RowAsLoaded before = shown(tables::Stock, lot);
    ASSERT_EQ(RecordSale(sale("H1", "1"), lot, conn()), Together::Done);
    EXPECT_EQ(RunTogether(conn(), [&] { CorrectLot(conn(), before, "9", "90", "150"); }), Together::Refused);
    EXPECT_EQ(conn().LastError(), kLotChanged);
    EXPECT_EQ(remaining(lot), "4");
    ExpectStockJournalBalanced(conn());
}

// Correcting a sale's weight moves the difference, deleting it puts it back; a settled lot's
// sale keeps its weight.
TEST_F(StockJournal, SaleCorrectionsMoveStock)
{
    const qint64 lot = intake("S1", "3");
    ASSERT_EQ(RecordSale(sale("S1", "1.5"), lot, conn()), Together::Done);
    const qint64 id = newest("销售记录");
    // Raising the sale from 1.5 to 2 takes 0.5 more: 3 − 2 = 1, logged as −0.5 under 销售修改.
    SaleRecordFields f = correction("2");
    ASSERT_EQ(RunTogether(conn(), [&] { CorrectSale(conn(), f, shown(tables::Sales, id)); }), Together::Done)
        << conn().LastError().toStdString();
    EXPECT_EQ(remaining(lot), "1");
    EXPECT_EQ(lastLine().mid(0, 3), (QStringList{"销售修改", "张三", "-0.5"}));
    // 4.5 would need 2.5 more with only 1 left: refused with NoStockText(1), and the stored weight
    // stays 2.
    f.weight = "4.5";
    EXPECT_EQ(RunTogether(conn(), [&] { CorrectSale(conn(), f, shown(tables::Sales, id)); }), Together::Refused);
    EXPECT_EQ(conn().LastError(), NoStockText(1));
    EXPECT_EQ(Scalar("Select 重量 From 销售记录 where ID = " + QString::number(id)), "2");

    // Deleting the sale returns its 2 kg, restoring 3.
    ASSERT_EQ(RunTogether(conn(), [&] { DeleteSale(conn(), shown(tables::Sales, id)); }), Together::Done);
    EXPECT_EQ(remaining(lot), "3");
    EXPECT_EQ(lastLine().mid(0, 3), (QStringList{"销售删除", "张三", "2"}));
    ExpectStockJournalBalanced(conn());

    // Once its lot is settled, a sale cannot be deleted or change weight, but the same weight with
    // only a new remark is accepted.
    ASSERT_EQ(RecordSale(sale("S1", "1"), lot, conn()), Together::Done);
    const qint64 settledSale = newest("销售记录");
    ASSERT_EQ(RunTogether(conn(), [&] { SettleLot(conn(), lot, 0); }), Together::Done);
    EXPECT_EQ(RunTogether(conn(), [&] { DeleteSale(conn(), shown(tables::Sales, settledSale)); }), Together::Refused);
    EXPECT_EQ(conn().LastError(), kSaleLotSettled);
    f.weight = "0.5";
    EXPECT_EQ(RunTogether(conn(), [&] { CorrectSale(conn(), f, shown(tables::Sales, settledSale)); }),
              Together::Refused);
    f.weight = "1";
    f.remark = "改备注";
    EXPECT_EQ(RunTogether(conn(), [&] { CorrectSale(conn(), f, shown(tables::Sales, settledSale)); }), Together::Done);
    ExpectStockJournalBalanced(conn());
}

// A blend is refused, naming the lot, when a lot lacks its portion; a blend sold from stays.
TEST_F(StockJournal, BlendsAreGuarded)
{
    const qint64 lot = intake("D1", "1");
    // 2 kg from a 1 kg lot is refused with the lot number before the shortage text, and no blend
    // lot is added.
    EXPECT_EQ(RunTogether(conn(), [&] { MakeBlend(conn(), blend("2")); }), Together::Refused);
    EXPECT_EQ(conn().LastError(), "编号 D1: " + NoStockText(1));
    EXPECT_EQ(Scalar("Select count(*) From 库存管理"), "1");
    ASSERT_EQ(RunTogether(conn(), [&] { MakeBlend(conn(), blend("0.5")); }), Together::Done);
    const qint64 b = NewestLot();
    EXPECT_EQ(remaining(lot), "0.5");
    ASSERT_EQ(RecordSale(sale("B1", "0.1"), b, conn()), Together::Done);
    // A blend once sold from cannot be deleted, and D1 keeps its 0.5.
    EXPECT_EQ(RunTogether(conn(), [&] { DeleteBlend(conn(), shown(tables::Stock, b)); }), Together::Refused);
    EXPECT_EQ(conn().LastError(), kBlendSoldFrom);
    EXPECT_EQ(remaining(lot), "0.5");
    ExpectStockJournalBalanced(conn());
}

// The change log holds who changed what, old and new; a deletion keeps the old values and a
// password is never written into it.
TEST_F(StockJournal, ChangeLogRecordsOldAndNewValues)
{
    const qint64 lot = intake("C1", "5");
    ASSERT_EQ(RecordSale(sale("C1", "1.5"), lot, conn()), Together::Done);
    const qint64 id = newest("销售记录");
    const SaleRecordFields f = correction("2");
    ASSERT_EQ(RunTogether(conn(), [&] { CorrectSale(conn(), f, shown(tables::Sales, id)); }), Together::Done);
    Query q(&conn(), "log");
    q.SetSQL("Select 用户,表名,记录ID,操作,内容 From 修改记录 where 表名='销售记录'");
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Text(0, 0), "张三");
    EXPECT_EQ(q.Text(0, 2), QString::number(id));
    EXPECT_EQ(q.Text(0, 3), "修改");
    // A changed column is logged as its name, then the old value, an arrow and the new value.
    EXPECT_EQ(q.Text(0, 4), "重量: 1.5 → 2");

    // The doubled quote stores O'Brien, which the log shows with a single quote.
    Run("insert into 欠款管理(客户名称,项目,金额,日期,备注) values('O''Brien','欠款',35.5,'2026-12-01','赊账')");
    const qint64 debt = newest("欠款管理");
    ASSERT_EQ(RunTogether(conn(), [&] { LoggedRowWrite(conn(), tables::Debts, debt, changeop::Delete,
                                                       "DELETE FROM 欠款管理 WHERE ID = " + QString::number(debt)); }),
              Together::Done);
    // A deletion logs every old column, including 付款方式, which the insert did not set.
    EXPECT_EQ(Scalar("Select 内容 From 修改记录 where 表名='欠款管理' and 操作='删除'"),
              "ID: " + QString::number(debt) + "; 客户名称: O'Brien; 项目: 欠款; 金额: 35.5; 日期: 2026-12-01; 备注: 赊账; 付款方式: 现金");

    Run("insert into 用户管理(用户名,密码,权限) values('小李','SECRET-OLD','普通用户')");
    const qint64 user = newest("用户管理");
    ASSERT_EQ(RunTogether(conn(), [&] { LoggedRowWrite(conn(), tables::Users, user, changeop::Change,
                                                       "UPDATE 用户管理 SET 密码='SECRET-NEW' WHERE ID = " + QString::number(user)); }),
              Together::Done);
    // A password change is logged only as 密码: 已修改, and neither password value appears anywhere in
    // the log.
    EXPECT_EQ(Scalar("Select 内容 From 修改记录 where 表名='用户管理'"), "密码: 已修改");
    EXPECT_EQ(Scalar("Select count(*) From 修改记录 where 内容 like '%SECRET%'"), "0");
}

// A file from before the journal gets one 期初 line per lot, once.
TEST(StockJournalUpgrade, OlderFilesGetTheirOpeningLinesOnce)
{
    TestFolder folder;
    {
        // This connection drops 库存变动 and adds one lot with 2.5 left and one with 0, then goes out
        // of scope before the reopen.
        Connection c;
        c.SetDatabase(folder.DatabasePath());
        c.ExecuteNative("DROP TABLE 库存变动");
        c.ExecuteNative("insert into 库存管理(编号,剩余重量) values('O1', 2.5)");
        c.ExecuteNative("insert into 库存管理(编号,剩余重量) values('O2', 0)");
    }
    // Opened twice: lines added on every open would give four rows on the second pass instead of
    // two.
    for (int open = 0; open < 2; ++open) {
        Connection c;
        c.SetDatabase(folder.DatabasePath());
        c.SetExclusive(true);
        c.Open();
        Query q(&c, "opening");
        q.SetSQL("Select 编号,类型,变动量,变动后 From 库存变动 Order By ID");
        q.Open();
        ASSERT_EQ(q.RecordCount(), 2);
        EXPECT_EQ(q.Text(0, 0), "O1");
        EXPECT_EQ(q.Text(0, 1), "期初");
        EXPECT_EQ(q.Text(0, 2), "2.5");
        // The empty lot O2 still gets its 期初 line, with 0 after.
        EXPECT_EQ(q.Text(1, 3), "0");
        ExpectStockJournalBalanced(c);
    }
}

} // namespace
