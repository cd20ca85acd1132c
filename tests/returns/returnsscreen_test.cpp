/*
 * Drives the returns screen through its widgets against a test database and checks the dialogs it
 * raises and the rows that end up in 退货管理 and 库存管理. The Returns fixture adds lots with lot(),
 * which also journals them so that TearDown can check every lot's journal. open() shows the
 * screen; remaining(), returnCount() and rowOf() read the results back. recordReturn clicks a lot,
 * types a weight, prices it with "=" and presses 退货. Parameterised suites cover the weight and
 * amount checks, withdrawing returns recorded without a lot key, and the footer totals under each
 * filter.
 */
#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "widgets/labelededit.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/datamodule.h"
#include "datalayer/textmatch.h"
#include "returns/returnsscreen.h"
#include "returns/returnstatements.h"
#include "tests/support/screentest.h"
#include "tests/support/stockcheck.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class Returns : public ScreenTest {
protected:
    // Whatever the test did to stock, every lot's journal adds up to its weight.
    void TearDown() override { ExpectStockJournalBalanced(conn()); }

    ~Returns() override { delete screen.data(); }

    // Each lot is 毛茶 at a price of 20, with its remaining and total weights equal. The number,
    // variety and supplier are quoted; the date is pasted in as given.
    static qint64 lot(const QString &number, double remaining, const QString &supplier = "甲茶厂",
                      const QString &date = "2026-03-01", const QString &variety = "龙井")
    {
        EXPECT_TRUE(RunSQL("insert into 库存管理(编号,品种,供应商,毛净茶,毛茶价,剩余重量,总重量,入库日期) values(" +
                               QuotedStr(number) + ',' + QuotedStr(variety) + ',' + QuotedStr(supplier) + ",'毛茶',20," +
                               QString::number(remaining) + ',' + QString::number(remaining) + ",'" + date + "')",
                           conn()))
            << conn().LastError().toStdString();
        JournalStoredLots(conn());
        // The greatest ID is taken as the ID of the lot just inserted.
        return Scalar("Select max(ID) From 库存管理").toLongLong();
    }

    static QString remaining(qint64 id) { return Scalar("Select 剩余重量 From 库存管理 where ID = " + QString::number(id)); }
    static int returnCount() { return Scalar("Select count(*) From 退货管理").toInt(); }

    ReturnsScreen *open()
    {
        // The screen is also stored in the global g_returnsScreen. processEvents lets its first
        // loading happen before the test acts.
        screen = g_returnsScreen = new ReturnsScreen();
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }

    static QStringList listed(DBGrid *g, const char *column) { return Listed(g, QString::fromUtf8(column)); }
    static void clickRow(DBGrid *g, int row) { ClickRow(g, row); }

    // Clicks the lot in the upper list and returns a weight from it at the price of "=".
    void recordReturn(int lotRow, const QString &weight, const QString &handler = "张三")
    {
        clickRow(screen->lotsGrid, lotRow);
        screen->returnWeightEdit->setText(weight);
        // At the lot price of 20, "=" prices 2.5 kg at 50, as the first test checks.
        screen->computeAmountButton->click();
        screen->handlerEdit->setText(handler);
        screen->returnButton->click();
    }

    int rowOf(qint64 id)
    {
        // Searches the shared query by ID and gives -1 when the lot is absent. The tests pass the
        // result to the lots grid as a row number.
        const Query *q = g_dataModule->sharedQuery;
        for (int r = 0; r < q->RecordCount(); ++r)
            if (q->Text(r, q->FieldIndex("ID")) == QString::number(id))
                return r;
        return -1;
    }

    QPointer<ReturnsScreen> screen;
};

TEST_F(Returns, AReturnLowersItsLotAndItsWithdrawalBringsTheWeightBack)
{
    const qint64 id = lot("R1", 12);
    open();
    // The handler is filled with "admin" when the screen opens; it is cleared after a return is
    // recorded.
    EXPECT_EQ(screen->handlerEdit->text(), "admin");
    screen->remarkText->setPlainText("备注：\n茶叶受潮");
    recordReturn(0, "2.5");
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定退回此商品!"}));
    // 12 - 2.5 = 9.5. The remark keeps only its first line afterwards, and the lots grid shows the
    // weight with three decimals.
    EXPECT_EQ(remaining(id), "9.5");
    ASSERT_EQ(returnCount(), 1);
    EXPECT_EQ(Scalar("Select 退回金额 From 退货管理"), "50");
    EXPECT_EQ(Scalar("Select 备注 From 退货管理"), "备注：\n茶叶受潮");
    EXPECT_EQ(Scalar("Select 经办人 From 退货管理"), "张三");
    EXPECT_TRUE(screen->handlerEdit->text().isEmpty());
    EXPECT_EQ(screen->remarkText->toPlainText(), "备注：");
    EXPECT_EQ(listed(screen->lotsGrid, "剩余重量"), QStringList({"9.500 Kg"}));

    clickRow(screen->returnsGrid, 0);
    // Clicking the return fills the panel with its weight and with the lot's current remaining
    // weight.
    EXPECT_EQ(screen->returnWeightEdit->text(), "2.5");
    EXPECT_EQ(screen->remainingEdit->text(), "9.5");
    dialogs.Clear();
    screen->withdrawButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定删除此退回商品!"}));
    EXPECT_EQ(remaining(id), "12");
    EXPECT_EQ(returnCount(), 0);
    EXPECT_TRUE(screen->handlerEdit->text().isEmpty());

    // The return is gone: a second withdrawal must not add the weight again.
    screen->lotNumberEdit->setText("R1");
    dialogs.Clear();
    screen->withdrawButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!"}));
    EXPECT_EQ(remaining(id), "12");
}

struct WeightCase {
    const char *weight;
    // left is the lot's remaining weight afterwards; it starts at 10.
    const char *amount; // typed after "="; null keeps the priced amount
    const char *message; // empty when recorded
    const char *left;
};

class ReturnWeights : public Returns, public ::testing::WithParamInterface<WeightCase> {};

TEST_P(ReturnWeights, AreCheckedBeforeAnyQuestion)
{
    const WeightCase c = GetParam();
    const qint64 id = lot("W1", 10);
    open();
    clickRow(screen->lotsGrid, 0);
    screen->returnWeightEdit->setText(c.weight);
    if (c.amount)
        screen->returnAmountEdit->setText(c.amount);
    else
        screen->computeAmountButton->click();
    dialogs.Clear();
    screen->returnButton->click();
    if (QString(c.message).isEmpty()) {
        EXPECT_EQ(dialogs.Count(Dialogs::Kind::Confirm), 1);
        EXPECT_EQ(returnCount(), 1);
    } else {
        EXPECT_EQ(dialogs.Texts(), QStringList({c.message}));
        EXPECT_EQ(returnCount(), 0);
        // A refused weight stays in its field so that it can be corrected.
        EXPECT_EQ(screen->returnWeightEdit->text(), c.weight);
    }
    EXPECT_EQ(remaining(id), c.left);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReturnWeights,
                         ::testing::Values(WeightCase{"10", nullptr, "", "0"},
                                           WeightCase{"10.01", "200.2", "退货重量大于剩余重量!", "10"},
                                           WeightCase{"", "1", "请输入正确的退回重量!", "10"},
                                           WeightCase{"1.2.3", "1", "请输入正确的退回重量!", "10"},
                                           WeightCase{"2", "", "请输入正确的退回金额!", "10"},
                                           WeightCase{"2", "4..0", "请输入正确的退回金额!", "10"}));

// Weight and amount are typed, but no lot is clicked, so the return is refused and nothing is
// written.
TEST_F(Returns, AReturnWithoutALotIsRefused)
{
    open();
    screen->returnWeightEdit->setText("1");
    screen->returnAmountEdit->setText("1");
    screen->returnButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!"}));
    EXPECT_EQ(returnCount(), 0);
}

// A return's number and its stock come from the one lot clicked (编号 takes no typing here): a
// lookup the engine refused leaves no lot to take the weight from, and says why.
TEST_F(Returns, ALookUpTheEngineRefusedSaysWhyAndReturnsNothing)
{
    const qint64 a = lot("A001", 10);
    const qint64 k = lot("K100", 10);
    open();
    EXPECT_TRUE(screen->lotNumberEdit->Edit()->isReadOnly());
    clickRow(screen->lotsGrid, rowOf(a));
    // WithStockUnreadable makes the engine refuse the lookup. The screen then reports the number
    // it looked for and holds no lot (LotId -1).
    WithStockUnreadable(conn(), [&] { screen->lookUpButton->click(); });
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith("查找编号“A001”时出错，没有载入任何茶叶：")) << dialogs.Texts()[0].toStdString();
    EXPECT_EQ(screen->LotId(), -1);
    dialogs.Clear();
    screen->returnWeightEdit->setText("1");
    screen->computeAmountButton->click();
    screen->handlerEdit->setText("张三");
    screen->returnButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!"}));
    EXPECT_EQ(returnCount(), 0);
    // Neither lot changes, so the refused lookup did not fall back to another lot.
    EXPECT_EQ(remaining(a), "10");
    EXPECT_EQ(remaining(k), "10");
}

TEST_F(Returns, OnlyTheLotReturnedFromChangesWhenNumbersRepeat)
{
    const qint64 a = lot("S1", 10, "甲茶厂");
    const qint64 b = lot("S1", 10, "乙茶厂");
    // The list shows the newest lot first, which is why rowOf looks up the row by ID.
    open(); // newest first
    recordReturn(rowOf(a), "3");
    EXPECT_EQ(remaining(a), "7");
    EXPECT_EQ(remaining(b), "10");

    // Withdrawing after clicking the other lot still restores the lot the return came from.
    clickRow(screen->returnsGrid, 0);
    // Clicking B fills the panel with B's supplier, yet the withdrawal still restores A: 7 + 3 =
    // 10.
    clickRow(screen->lotsGrid, rowOf(b));
    EXPECT_EQ(screen->supplierEdit->text(), "乙茶厂");
    screen->withdrawButton->click();
    EXPECT_EQ(remaining(a), "10");
    EXPECT_EQ(remaining(b), "10");
    EXPECT_EQ(returnCount(), 0);
}

TEST_F(Returns, AWithdrawalRestoresTheLotTheReturnCameFromAmongIdenticalOnes)
{
    // Same 编号, 品种 and 供应商, as automatic numbers easily give.
    const qint64 a = lot("D1", 10);
    const qint64 b = lot("D1", 6);
    open();
    recordReturn(rowOf(a), "3");
    // The return records the ID of the lot it came from in 库存ID.
    EXPECT_EQ(Scalar("Select 库存ID From 退货管理"), QString::number(a));
    EXPECT_EQ(remaining(a), "7");
    clickRow(screen->returnsGrid, 0);
    EXPECT_EQ(screen->remainingEdit->text(), "7"); // the panel shows that lot, not the newest of the number
    clickRow(screen->lotsGrid, rowOf(b)); // a lot clicked meanwhile does not redirect a keyed return
    screen->withdrawButton->click();
    EXPECT_EQ(remaining(a), "10");
    EXPECT_EQ(remaining(b), "6");
    EXPECT_EQ(returnCount(), 0);
}

// A return recorded before returns kept their lot's key, and which lot the user clicked.
struct OlderReturn {
    const char *name;
    // With twin false, B gets the number E2, so only A matches the return.
    bool twin;          // a second lot with the same 编号, 品种 and 供应商
    const char *picked; // "A", "B", "C" (a lot of another number) or "" for none
    const char *notice; // empty: withdrawn
    const char *a, *b;  // the remaining weights of A and B afterwards
};

void PrintTo(const OlderReturn &c, std::ostream *os)
{
    *os << c.name;
}

class OlderReturns : public Returns, public ::testing::WithParamInterface<OlderReturn> {};

// The inserted return has no 库存ID. It takes 3 kg from an E1 lot of 龙井 from 甲茶厂, which are the
// defaults of lot(), so A and, when twin is set, B match it.
TEST_P(OlderReturns, RestoreTheOnlyMatchingLotOrTheOnePicked)
{
    const OlderReturn c = GetParam();
    const qint64 a = lot("E1", 7);
    const qint64 b = c.twin ? lot("E1", 6) : lot("E2", 6);
    const qint64 other = lot("F1", 5);
    Run("insert into 退货管理(编号,品种,供应商,毛净茶,退回重量,退回日期,退回金额,经办人) "
        "values('E1','龙井','甲茶厂','毛茶',3,'2026-03-05',60,'张三')");
    open();
    clickRow(screen->returnsGrid, 0);
    const QString picked = c.picked;
    if (!picked.isEmpty())
        clickRow(screen->lotsGrid, rowOf(picked == "A" ? a : picked == "B" ? b : other));
    screen->withdrawButton->click();
    const QString notice = QString::fromUtf8(c.notice);
    if (notice.isEmpty()) {
        EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定删除此退回商品!"}));
        EXPECT_EQ(returnCount(), 0);
    } else {
        EXPECT_EQ(dialogs.Texts(), QStringList({notice}));
        EXPECT_EQ(returnCount(), 1);
        // The lots to pick from are listed.
        EXPECT_EQ(listed(screen->lotsGrid, "编号"), QStringList({"E1", "E1"}));
    }
    EXPECT_EQ(remaining(a), c.a);
    EXPECT_EQ(remaining(b), c.b);
    EXPECT_EQ(remaining(other), "5");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OlderReturns,
    ::testing::Values(
        OlderReturn{"oneLot", false, "", "", "10", "6"}, OlderReturn{"oneLotOtherPicked", false, "C", "", "10", "6"},
        OlderReturn{"twinsNonePicked", true, "", "有多个库存与此退回商品的编号、品种和供应商相同，请先在库存列表中选择它的原库存!", "7", "6"},
        OlderReturn{"twinsOtherPicked", true, "C", "有多个库存与此退回商品的编号、品种和供应商相同，请先在库存列表中选择它的原库存!", "7", "6"},
        OlderReturn{"twinsOlderPicked", true, "A", "", "10", "6"}, OlderReturn{"twinsNewerPicked", true, "B", "", "7", "9"}),
    [](const ::testing::TestParamInfo<OlderReturn> &info) { return std::string(info.param.name); });

TEST_F(Returns, AnOlderFileGetsTheLotKeyColumnAndItsReturnsStillWithdraw)
{
    // The data module is deleted before the database is rebuilt in the older layout; a fresh one
    // is created afterwards.
    delete g_dataModule;
    {
        // A file from before returns kept their lot's key.
        Connection old;
        old.SetDatabase(folder.DatabasePath());
        old.ExecuteNative("DROP TABLE 退货管理");
        old.ExecuteNative("CREATE TABLE 退货管理 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 编号 TEXT, 供应商 TEXT, 毛净茶 TEXT,"
                          " 退回重量 REAL, 退回金额 REAL, 退回日期 DATE, 备注 TEXT, 品种 TEXT, 经办人 TEXT)");
        old.ExecuteNative("INSERT INTO 退货管理(编号,品种,供应商,退回重量,退回金额) VALUES('G1','龙井','甲茶厂',2,40)");
    }
    g_dataModule = new DataModule();
    g_dataModule->FormCreate();
    Query columns(&conn(), "columns");
    columns.SetSQL("PRAGMA table_info(\"退货管理\")");
    columns.Open();
    // Opening the older file adds 库存ID as the eleventh column, after the ten columns that were
    // already there.
    ASSERT_EQ(columns.RecordCount(), 11);
    columns.Last();
    EXPECT_EQ(columns.FieldByName("name").AsString(), "库存ID"); // appended, the others in place
    EXPECT_EQ(Scalar("Select 退回重量 From 退货管理"), "2");
    // The added column refuses text, so the update fails.
    EXPECT_FALSE(RunSQL("update 退货管理 set 库存ID='abc'", conn())); // with its number rule

    const qint64 id = lot("G1", 8);
    open();
    clickRow(screen->returnsGrid, 0);
    screen->withdrawButton->click();
    // The older return matches the single G1 lot, so withdrawing it gives 8 + 2 = 10.
    EXPECT_EQ(remaining(id), "10");
    recordReturn(0, "1");
    // A return recorded now stores the lot's ID.
    EXPECT_EQ(Scalar("Select 库存ID From 退货管理"), QString::number(id));
}

// A return clicked before a write, or in a window since closed, is no longer on screen:
// a lot clicked afterwards must not lead 撤回 to it.
TEST_F(Returns, AWithdrawalNeverActsOnAReturnNoLongerOnScreen)
{
    const qint64 a = lot("W1", 10, "甲茶厂", "2026-03-01");
    const qint64 b = lot("W2", 10, "乙茶厂", "2026-03-02");
    open();
    recordReturn(rowOf(a), "2");
    clickRow(screen->returnsGrid, 0);
    // Recording a second return after the click means the earlier click no longer counts as a
    // selection.
    recordReturn(rowOf(b), "3"); // a write after the click

    clickRow(screen->lotsGrid, rowOf(a));
    dialogs.Clear();
    screen->withdrawButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!"}));

    clickRow(screen->returnsGrid, 0);
    // Closing and reopening the screen also drops the clicked return, so the withdrawal below is
    // refused as well.
    screen->close();
    QCoreApplication::processEvents();
    open();
    clickRow(screen->lotsGrid, rowOf(a));
    dialogs.Clear();
    screen->withdrawButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!"}));

    // Both returns remain: A is at 10 - 2 = 8 and B at 10 - 3 = 7.
    EXPECT_EQ(returnCount(), 2);
    EXPECT_EQ(remaining(a), "8");
    EXPECT_EQ(remaining(b), "7");
}

TEST_F(Returns, AWithdrawalWhoseLotIsGoneWritesNothing)
{
    const qint64 id = lot("T1", 10);
    open();
    recordReturn(0, "4");
    clickRow(screen->returnsGrid, 0);
    // The lot the return came from is deleted after the return is clicked.
    ASSERT_TRUE(RunSQL("DELETE FROM 库存管理 WHERE ID = " + QString::number(id), conn()));
    screen->lotNumberEdit->setText("T1");
    dialogs.Clear();
    screen->withdrawButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"此退回商品的原库存已不存在!"}));
    // The withdrawal reports the missing lot and keeps the return.
    EXPECT_EQ(returnCount(), 1);
}

// Another counter withdraws the return while this one is asked: this one is refused, the return
// leaves its list and the lot's row shows the weight that came back.
TEST_F(Returns, AReturnWithdrawnMeanwhileLeavesTheListAndTheLotShowsItsWeight)
{
    const qint64 id = lot("T1", 10);
    open();
    recordReturn(0, "4");
    ASSERT_EQ(listed(screen->lotsGrid, "剩余重量").value(rowOf(id)), "6.000 Kg");
    clickRow(screen->returnsGrid, 0);
    dialogs.Clear();
    // Runs while the confirmation is asked and withdraws the return directly through Withdraw. The
    // returnCount() == 1 guard makes it act only once.
    dialogs.onRequest = [&](const Dialogs::Request &r) {
        if (r.kind == Dialogs::Kind::Confirm && returnCount() == 1)
            EXPECT_EQ(Withdraw(PlanWithdrawal(Scalar("Select max(ID) From 退货管理"), -1, conn()), conn()), Together::Done);
    };
    screen->withdrawButton->click();
    dialogs.onRequest = nullptr;
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定删除此退回商品!", kReturnWithdrawnAlready}));
    // The weight came back once: 6 + 4 = 10, not 14. The return list empties, and the lot row is
    // reloaded to show 10.000 Kg.
    EXPECT_EQ(remaining(id), "10");
    EXPECT_TRUE(listed(screen->returnsGrid, "编号").isEmpty());
    EXPECT_EQ(listed(screen->lotsGrid, "剩余重量").value(rowOf(id)), "10.000 Kg");
}

TEST_F(Returns, ARefusedStockChangeUndoesTheReturnAndTheWithdrawal)
{
    const qint64 id = lot("U1", 12);
    open();
    // The trigger aborts every update of 库存管理 with the message 库存被锁定, which the error dialog then
    // shows.
    conn().ExecuteNative("CREATE TRIGGER t BEFORE UPDATE ON 库存管理 BEGIN SELECT RAISE(ABORT,'库存被锁定'); END");
    recordReturn(0, "2.5");
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    EXPECT_TRUE(dialogs.Texts().last().contains("库存被锁定"));
    // The return row is not kept when its stock change is refused, and the weight stays typed so
    // that the user can retry.
    EXPECT_EQ(returnCount(), 0);
    EXPECT_EQ(remaining(id), "12");
    EXPECT_EQ(screen->returnWeightEdit->text(), "2.5");

    conn().ExecuteNative("DROP TRIGGER t");
    // With the trigger gone, the same typed return goes through: 12 - 2.5 = 9.5.
    screen->returnButton->click();
    ASSERT_EQ(returnCount(), 1);
    ASSERT_EQ(remaining(id), "9.5");
    conn().ExecuteNative("CREATE TRIGGER t BEFORE UPDATE ON 库存管理 BEGIN SELECT RAISE(ABORT,'库存被锁定'); END");
    clickRow(screen->returnsGrid, 0);
    dialogs.Clear();
    screen->withdrawButton->click();
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    // A refused withdrawal likewise keeps the return and leaves the stock unchanged.
    EXPECT_EQ(returnCount(), 1);
    EXPECT_EQ(remaining(id), "9.5");
}

TEST_F(Returns, ReloadListsLotsOldestFirst)
{
    lot("V1", 1);
    lot("V2", 1);
    lot("V3", 1);
    open();
    // The screen opens newest first; the reload action lists the lots oldest first.
    EXPECT_EQ(listed(screen->lotsGrid, "编号"), QStringList({"V3", "V2", "V1"}));
    screen->reloadLotsAction->trigger();
    EXPECT_EQ(listed(screen->lotsGrid, "编号"), QStringList({"V1", "V2", "V3"}));
}

TEST_F(Returns, LotFiltersEmptyTheirTextAndTheDateItemListsThatDay)
{
    lot("X1", 1, "甲茶厂", "2026-03-01");
    lot("X2", 1, "乙茶厂", "2026-03-02");
    lot("X3", 1, "甲茶厂", "2026-03-01");
    open();
    // Row 2 of the newest-first list is X1. Its intake date, 2026-03-01, lists X1 and X3, and the
    // date picker is shown at (414, 20).
    clickRow(screen->lotsGrid, 2); // X1
    screen->filterByIntakeDateAction->trigger();
    EXPECT_EQ(listed(screen->lotsGrid, "编号"), QStringList({"X1", "X3"}));
    EXPECT_EQ(screen->lotFilterPicker->pos(), QPoint(414, 20));
    EXPECT_TRUE(screen->lotFilterPicker->isVisible());
    screen->returnFilterEdit->setText("keep");
    screen->filterBySupplierAction->trigger();
    EXPECT_EQ(listed(screen->lotsGrid, "编号"), QStringList({"X1", "X3"}));
    // The supplier item empties the lot filter text but leaves the return filter text alone.
    EXPECT_TRUE(screen->lotFilterEdit->text().isEmpty());
    EXPECT_EQ(screen->returnFilterEdit->text(), "keep");
}

struct FooterCase {
    // choice is the index in the return filter list; 5 is the date item, which takes the date
    // picker instead of typed text.
    int choice;
    const char *value;
    const char *weight, *amount;
};

class ReturnsFooter : public Returns, public ::testing::WithParamInterface<FooterCase> {};

TEST_P(ReturnsFooter, FollowsEveryFilter)
{
    const FooterCase c = GetParam();
    // The three returns weigh 1.5 + 2 + 0.25 = 3.75 kg and come to 30 + 1000 + 5.5 = 1,035.50, the
    // unfiltered totals.
    for (const char *sql : {"insert into 退货管理(编号,品种,供应商,毛净茶,退回重量,退回日期,退回金额,经办人) values('Y1','龙井','甲','毛茶',1.5,'2026-03-01',30,'张三')",
                            "insert into 退货管理(编号,品种,供应商,毛净茶,退回重量,退回日期,退回金额,经办人) values('Y2','龙井','乙','毛茶',2,'2026-03-02',1000,'李四')",
                            "insert into 退货管理(编号,品种,供应商,毛净茶,退回重量,退回日期,退回金额,经办人) values('Y1','红茶','甲','净茶',0.25,'2026-03-02',5.5,'张三')"})
        ASSERT_TRUE(RunSQL(QString::fromUtf8(sql), conn())) << conn().LastError().toStdString();
    open();
    DBGrid *g = screen->returnsGrid;
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("毛净茶")), "总计：");
    screen->returnFilterCombo->setCurrentIndex(c.choice);
    if (c.choice == 5)
        screen->returnFilterPicker->setDate(StrToDate(c.value));
    else
        screen->returnFilterEdit->setText(c.value);
    screen->returnQueryButton->click();
    EXPECT_TRUE(screen->returnFilterEdit->text().isEmpty());
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("退回重量")), c.weight);
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("退回金额")), c.amount);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReturnsFooter,
                         ::testing::Values(FooterCase{0, "", "3.750 Kg", "￥1,035.50"},
                                           FooterCase{1, "Y1", "1.750 Kg", "￥35.50"},
                                           FooterCase{2, "龙井", "3.500 Kg", "￥1,030.00"},
                                           FooterCase{3, "乙", "2.000 Kg", "￥1,000.00"},
                                           FooterCase{4, "张三", "1.750 Kg", "￥35.50"},
                                           FooterCase{5, "2026-03-02", "2.250 Kg", "￥1,005.50"},
                                           FooterCase{1, "无", "0.000 Kg", "￥0.00"}));

TEST_F(Returns, APartOfASupplierListsTheLotsHoldingItAndSaysSo)
{
    lot("X1", 1, "悦来茶庄");
    lot("X2", 1, "乙茶厂");
    open();
    // The notice is found by its object name.
    const QLabel *notice = screen->findChild<QLabel *>("ComboBox7Notice");
    ASSERT_NE(notice, nullptr);
    // Index 3 of the lot filter list searches suppliers. A part of a name lists the lots whose
    // supplier contains it, and the notice says so.
    screen->lotFilterCombo->setCurrentIndex(3);
    screen->lotFilterEdit->setText("悦来");
    screen->lotQueryButton->click();
    EXPECT_EQ(listed(screen->lotsGrid, "编号"), QStringList({"X1"}));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), PartialMatchNotice("悦来"));
    EXPECT_TRUE(screen->lotFilterEdit->text().isEmpty());
    screen->lotFilterEdit->setText("乙茶厂");
    screen->lotQueryButton->click();
    EXPECT_EQ(listed(screen->lotsGrid, "编号"), QStringList({"X2"}));
    // Typing the full supplier name lists X2 and hides the notice.
    EXPECT_FALSE(notice->isVisible());
}

} // namespace
