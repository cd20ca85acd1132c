/*
 * Drives the stock intake screen through its widgets against a test database, checking both what
 * it shows and the rows it writes to 库存管理. The StockIntake fixture seeds tables with run and opens
 * a new IntakeScreen through open, which also sets the global g_intakeScreen. It reads results
 * back with lotValue, lotCount and listed. dialogs records every message and can be told to cancel
 * the next question. Each test seeds its data before calling open, since the combo lists and the
 * grid are read when the screen opens. IntakeEquals reruns the "=" button over four stored states,
 * and AutoLotNumber is checked on its own.
 */
#include "contacts/supplierbook.h"
#include "datalayer/connection.h"
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "datalayer/inifile.h"
#include "widgets/labelededit.h"
#include "datalayer/numbertext.h"
#include "datalayer/programfolder.h"
#include "datalayer/query.h"
#include "datalayer/textmatch.h"
#include "purchasing/intakestatements.h"
#include "purchasing/intakescreen.h"
#include "tests/support/screentest.h"
#include "tests/support/stockcheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Shared fixture for the intake tests. screen is a QPointer, so it drops to null when the screen
// is destroyed elsewhere, and the destructor's delete then acts on a null pointer, which does
// nothing.
class StockIntake : public ScreenTest {
protected:
    // Whatever the test did to stock, every lot's journal adds up to its weight.
    void TearDown() override { ExpectStockJournalBalanced(conn()); }

    // The name given to ScreenTest comes back as handlerEdit's text and as the 经办人 that a purchase
    // stores.
    StockIntake() : ScreenTest("张三") {}
    ~StockIntake() override
    {
        // Deletes the last screen and any supplier book a test made; tests that made neither need
        // no cleanup of their own.
        delete screen.data();
        delete g_supplierBook;
    }

    static void run(const QString &sql) { Run(sql); }

    // QuotedStr quotes the number, so a value with an apostrophe such as A1'改 still matches.
    // column is pasted in as it stands and must be a real column name.
    static QString lotValue(const QString &column, const QString &number)
    {
        return Scalar("Select " + column + " From 库存管理 where 编号=" + QuotedStr(number));
    }

    // The count comes back as text, so tests compare it with "0", "1" and so on.
    static QString lotCount() { return Scalar("Select count(*) From 库存管理"); }

    // Replaces any earlier screen with a new one, which is how the tests close and reopen it.
    // processEvents lets the events queued by show() run before the caller reads any widget.
    IntakeScreen *open()
    {
        delete screen.data();
        screen = g_intakeScreen = new IntakeScreen();
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }

    // Lot numbers in the grid's row order, which is newest first.
    QStringList listed() { return Listed(screen->lotsGrid); }
    // Loads that grid row into the panel, as a click on it would.
    void clickRow(int row) { ClickRow(screen->lotsGrid, row); }

    // A purchase typed into the panel, priced with "=".
    void typePurchase(const QString &number, const QString &price, const QString &weight)
    {
        // An empty number is passed on as it is, so callers can reach the auto-numbering and
        // empty-field paths.
        screen->lotNumberEdit->setText(number);
        screen->varietyCombo->setCurrentText("铁观音");
        screen->originCombo->setCurrentText("安溪");
        screen->supplierCombo->setCurrentText("老王");
        screen->rawPriceEdit->setText(price);
        screen->totalWeightEdit->setText(weight);
        // "=" sets 总金额 to price × weight, copies it to the paid field and sets the remaining
        // weight to the typed weight: 30 and 12.5 give 375.00.
        screen->computeTotalButton->click();
    }

    QPointer<IntakeScreen> screen;
};

// The first variety and origin are preselected. supplierCombo lists only the 通讯管理 row typed 供应商,
// so 小李 is left out and the count is 1.
TEST_F(StockIntake, OpensWithTheChoiceListsTheHandlerAndEveryLotNewestFirst)
{
    run("delete from 品种管理");
    run("insert into 品种管理(品种) values('铁观音')");
    run("insert into 品种管理(品种) values('龙井')");
    run("delete from 产地管理");
    run("insert into 产地管理(产地) values('安溪')");
    run("insert into 通讯管理(名称,类型) values('老王','供应商')");
    run("insert into 通讯管理(名称,类型) values('小李','零售客户')");
    run("insert into 库存管理(编号,总重量,剩余重量,总金额) values('A1',10,4,300)");
    run("insert into 库存管理(编号,总重量,剩余重量,总金额,配茶) values('B1',5,5,250,true)");
    open();
    EXPECT_EQ(screen->varietyCombo->currentText(), "铁观音");
    EXPECT_EQ(screen->varietyCombo->count(), 2);
    EXPECT_EQ(screen->originCombo->currentText(), "安溪");
    EXPECT_EQ(screen->supplierCombo->count(), 1);
    EXPECT_EQ(screen->supplierCombo->currentText(), "老王");
    EXPECT_EQ(screen->handlerEdit->text(), "张三");
    EXPECT_EQ(screen->intakeDatePicker->date(), QDate::currentDate());
    // B1 was inserted last, so it comes first.
    EXPECT_EQ(listed(), QStringList({"B1", "A1"})); // blends are lots too
    const DBGrid *g = screen->lotsGrid;
    // Footer sums cover every listed lot: totals 10 + 5 give 15.000 Kg, remaining weights 4 + 5
    // give 9.000 Kg, and amounts 300 + 250 give ￥550.00.
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("毛茶价")), "总计：");
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("总重量")), "15.000 Kg");
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("剩余重量")), "9.000 Kg");
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("总金额")), "￥550.00");
}

TEST_F(StockIntake, EqualsPricesThePurchaseAndEnterInTheWeightDoesTheSame)
{
    open();
    typePurchase("", "30", "12.5");
    EXPECT_EQ(screen->totalEdit->text(), "375.00");
    EXPECT_EQ(screen->paidEdit->text(), "375.00");
    EXPECT_EQ(screen->remainingEdit->text(), "12.5");
    screen->totalWeightEdit->setText("2");
    // Return in the weight's inner edit does what "=" does: with the price still 30, a weight of 2
    // gives 60.00 and a remaining weight of 2.
    QTest::keyClick(screen->totalWeightEdit->Edit(), Qt::Key_Return);
    EXPECT_EQ(screen->totalEdit->text(), "60.00");
    EXPECT_EQ(screen->remainingEdit->text(), "2");
    // A weight that is not a number is a conversion error, and nothing moves.
    screen->totalWeightEdit->setText("");
    screen->computeTotalButton->click();
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    EXPECT_EQ(screen->totalEdit->text(), "60.00");
}

TEST_F(StockIntake, APurchaseStoresEveryFieldAndEmptiesOnlyTheNumbers)
{
    open();
    typePurchase("T1", "30", "12.5");
    screen->packagingCombo->setCurrentText("散装");
    screen->intakeDatePicker->setDate({2026, 4, 26});
    screen->netTeaRadio->setChecked(true);
    screen->paidEdit->setText("370");
    screen->remarkText->setPlainText("备注：O'Brien 的茶");
    screen->purchaseButton->click();
    // Only one confirmation is asked, and it is answered yes because no cancel was scripted.
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定购入此商品!"}));
    EXPECT_EQ(lotValue("品种", "T1"), "铁观音");
    EXPECT_EQ(lotValue("供应商", "T1"), "老王");
    // Stored without the two decimals the field shows: 375, not 375.00.
    EXPECT_EQ(lotValue("总金额", "T1"), "375");
    EXPECT_EQ(lotValue("剩余重量", "T1"), "12.5");
    EXPECT_EQ(lotValue("实付款", "T1"), "370");
    EXPECT_EQ(lotValue("包装", "T1"), "散装");
    EXPECT_EQ(lotValue("入库日期", "T1"), "2026-04-26");
    EXPECT_EQ(lotValue("经办人", "T1"), "张三");
    EXPECT_EQ(lotValue("备注", "T1"), "备注：O'Brien 的茶");
    EXPECT_EQ(lotValue("毛净茶", "T1"), "净茶");
    // A purchase is never a blend, and the empty sale price is stored as empty.
    EXPECT_EQ(lotValue("配茶", "T1"), "False");
    EXPECT_EQ(lotValue("销售单价", "T1"), "");
    EXPECT_EQ(listed(), QStringList({"T1"}));
    for (LabeledEdit *e : {screen->rawPriceEdit, screen->lotNumberEdit, screen->paidEdit, screen->totalWeightEdit,
                           screen->totalEdit, screen->remainingEdit})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    // The remark goes back to its prefix, while the choices, date, handler and tea kind stay for
    // the next lot.
    EXPECT_EQ(screen->remarkText->toPlainText(), "备注：");
    EXPECT_EQ(screen->varietyCombo->currentText(), "铁观音");
    EXPECT_EQ(screen->intakeDatePicker->date(), QDate(2026, 4, 26));
    EXPECT_EQ(screen->handlerEdit->text(), "张三");
    EXPECT_TRUE(screen->netTeaRadio->isChecked());

    // Right after it, without "=", the empty fields are named and nothing is asked or written.
    dialogs.Clear();
    // Only the number is filled in. The price, left empty by the last purchase, is the first field
    // named, and lotCount stays 1.
    screen->lotNumberEdit->setText("T2");
    screen->purchaseButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请输入正确的毛茶价!"}));
    EXPECT_EQ(lotCount(), "1");
}

TEST(AutoLotNumber, InitialMonthDayAndTheWeightInAtLeastThreeDigits)
{
    // A lot number is the variety's initial, then month and day, then the weight rounded and
    // padded to three digits: 12.5 gives 013, 1250 stays 1250, and 7 gives 007. A variety with no
    // initial gets a space, and an empty weight throws ConvertError.
    const QDate april26(2026, 4, 26);
    EXPECT_EQ(AutoLotNumber("铁观音", april26, "12.5"), "T0426013");
    EXPECT_EQ(AutoLotNumber("铁观音", april26, "1250"), "T04261250");
    EXPECT_EQ(AutoLotNumber("龙井", QDate(2026, 12, 1), "7"), "L1201007");
    EXPECT_EQ(AutoLotNumber("Assam", april26, "12.5"), " 0426013");
    EXPECT_THROW(AutoLotNumber("铁观音", april26, ""), ConvertError);
}

TEST_F(StockIntake, AutoNumberingNumbersBeforeTheQuestionAndACancelWritesNothing)
{
    open();
    screen->autoNumberCheck->click();
    typePurchase("手写", "30", "12.5");
    screen->intakeDatePicker->setDate({2026, 4, 26});
    dialogs.Cancel();
    // With autoNumberCheck ticked, the typed 手写 is replaced by the generated number before the
    // question. The number therefore stays although the cancel writes nothing, and the second
    // click stores lot T0426013.
    screen->purchaseButton->click();
    EXPECT_EQ(screen->lotNumberEdit->text(), "T0426013");
    EXPECT_EQ(lotCount(), "0");
    screen->purchaseButton->click();
    EXPECT_EQ(lotValue("总重量", "T0426013"), "12.5");
    // With the weight emptied by that purchase, numbering stops at the conversion error.
    dialogs.Clear();
    screen->purchaseButton->click();
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Confirm), 0);
    EXPECT_EQ(lotCount(), "1");
}

TEST_F(StockIntake, TheAutoNumberTickSurvivesARestart)
{
    open();
    EXPECT_FALSE(screen->autoNumberCheck->isChecked());
    screen->autoNumberCheck->click();
    // The tick is written at once to 选项/自动编号 in config.ini in the program folder, and each new
    // screen reads it back.
    EXPECT_TRUE(IniFile(ProgramPath("config.ini")).ReadBool("选项", "自动编号"));
    screen->close();
    open();
    EXPECT_TRUE(screen->autoNumberCheck->isChecked());
    // Unticking is stored too, so the third screen opens unticked.
    screen->autoNumberCheck->click();
    open();
    EXPECT_FALSE(screen->autoNumberCheck->isChecked());
}

TEST_F(StockIntake, ATickThatCannotBeStoredSaysSo)
{
    QDir().mkpath(ProgramPath("config.ini")); // a folder where the file should be
    open();
    screen->autoNumberCheck->click();
    // With a folder in its place, config.ini cannot be written, and the click shows one error.
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
}

// A lot bought here carries the price the front desk sells it at; the field may stay empty.
TEST_F(StockIntake, APurchaseStoresTheSalePriceAndAChangeKeepsIt)
{
    open();
    EXPECT_EQ(screen->salePriceEdit->EditLabel()->text(), "销售单价：");
    typePurchase("P1", "30", "10");
    // 1.2.3 is not a number, so the purchase stops with the sale-price message and writes no row.
    screen->salePriceEdit->setText("1.2.3");
    screen->purchaseButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请输入正确的销售单价!"}));
    EXPECT_EQ(lotCount(), "0");
    dialogs.Clear();
    screen->salePriceEdit->setText("150");
    screen->purchaseButton->click();
    EXPECT_EQ(lotValue("销售单价", "P1"), "150");
    // The sale price is cleared with the other numbers after a purchase.
    EXPECT_TRUE(screen->salePriceEdit->text().isEmpty());
    clickRow(0);
    EXPECT_EQ(screen->salePriceEdit->text(), "150");
    screen->remarkText->setPlainText("备注：改");
    // Modify rewrites the loaded lot from the panel, so the sale price loaded by clickRow goes
    // back unchanged while the new remark is stored.
    screen->modifyButton->click();
    EXPECT_EQ(lotValue("销售单价", "P1"), "150");
    EXPECT_EQ(lotValue("备注", "P1"), "备注：改");
}

TEST_F(StockIntake, ARowLoadsIntoThePanelAndAChangeRewritesThatLotOnly)
{
    run("insert into 库存管理(编号,品种,毛茶价,总重量,剩余重量,总金额,实付款,入库日期,毛净茶,备注) "
        "values('A1','龙井',20,10,8,200,200,'2026-03-01','毛茶','第一批')");
    // B1, inserted last, is row 0. Its empty 毛净茶 loads as net tea at the end of the test.
    run("insert into 库存管理(编号,品种,毛茶价,总重量,剩余重量,总金额,实付款,入库日期,毛净茶) "
        "values('B1','龙井',20,10,8,200,200,'2026-03-02','')");
    open();
    clickRow(1); // A1
    EXPECT_EQ(screen->lotNumberEdit->text(), "A1");
    EXPECT_EQ(screen->remainingEdit->text(), "8");
    EXPECT_EQ(screen->intakeDatePicker->date(), QDate(2026, 3, 1));
    EXPECT_EQ(screen->remarkText->toPlainText(), "第一批");
    EXPECT_TRUE(screen->rawTeaRadio->isChecked());
    // Both the remaining weight and the number are changed. The change rewrites the row loaded by
    // the click, not a row matching the typed number, so the renamed lot keeps its remark and no
    // second row appears.
    screen->remainingEdit->setText("6.5");
    screen->lotNumberEdit->setText("A1'改");
    screen->modifyButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定修改此商品!"}));
    EXPECT_EQ(lotValue("剩余重量", "A1'改"), "6.5");
    EXPECT_EQ(lotValue("备注", "A1'改"), "第一批");
    EXPECT_EQ(lotValue("剩余重量", "B1"), "8");
    EXPECT_EQ(lotCount(), "2");
    // The panel was emptied with the change, so a second change needs a row again.
    dialogs.Clear();
    screen->modifyButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!"}));

    clickRow(0); // B1, 毛净茶 empty
    EXPECT_TRUE(screen->netTeaRadio->isChecked());
}

// One run of "=" with price 32 and weight 15. Across the cases, a lot that is asked about both has
// a 2.5 sale and has 10 of its 12.5 left.
struct EqualsCase {
    const char *name;
    const char *stored;    // the loaded lot's remaining weight (total 12.5); empty: a new purchase
    bool asked;            // "=" asks before resetting the remaining weight
    bool reset;            // the answer
    const char *remaining; // 剩余重量 after "=", and stored by "修改(&E)"
};

// Lets gtest print a case by its name in failure messages.
void PrintTo(const EqualsCase &c, std::ostream *os)
{
    *os << c.name;
}

class IntakeEquals : public StockIntake, public ::testing::WithParamInterface<EqualsCase> {};

TEST_P(IntakeEquals, ResetsTheRemainingWeightOnlyOfALotNothingLeftYet)
{
    const EqualsCase c = GetParam();
    const QString stored = QString::fromUtf8(c.stored);
    if (!stored.isEmpty()) {
        // L1 has 12.5 at 30 in total, 375; stored sets how much of it is left.
        run("insert into 库存管理(编号,品种,毛茶价,总重量,剩余重量,总金额,实付款,入库日期,毛净茶) "
            "values('L1','龙井',30,12.5," + stored + ",375,375,'2026-03-01','毛茶')");
        if (c.asked)
            run("insert into 销售记录(编号,重量) values('L1',2.5)");
    }
    open();
    if (!stored.isEmpty())
        clickRow(0);
    screen->rawPriceEdit->setText("32");
    screen->totalWeightEdit->setText("15");
    // Without reset, the question is cancelled and the stored remaining weight stays.
    if (!c.reset)
        dialogs.Cancel();
    screen->computeTotalButton->click();
    EXPECT_EQ(dialogs.Texts(), c.asked ? QStringList({"是否确定将剩余重量重置为总重量(此商品已有售出或退货)!"}) : QStringList());
    // 32 × 15 = 480.00 whatever the answer; only the remaining weight depends on it.
    EXPECT_EQ(screen->totalEdit->text(), "480.00");
    EXPECT_EQ(screen->remainingEdit->text(), c.remaining);
    // A new purchase has no row to rewrite.
    if (stored.isEmpty())
        return;
    dialogs.Clear();
    // Modify stores the new total weight 15 and whatever remaining weight "=" left in the panel.
    screen->modifyButton->click();
    EXPECT_EQ(lotValue("剩余重量", "L1"), c.remaining);
    EXPECT_EQ(lotValue("总重量", "L1"), "15");
}

// The four cases are: no lot, a lot with all 12.5 left, and a sold lot with 10 left whose reset is
// refused or accepted. The lambda names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(Cases, IntakeEquals,
                         ::testing::Values(EqualsCase{"newPurchase", "", false, true, "15"},
                                           EqualsCase{"untouchedLot", "12.5", false, true, "15"},
                                           EqualsCase{"soldLotKept", "10", true, false, "10"},
                                           EqualsCase{"soldLotReset", "10", true, true, "15"}),
                         [](const ::testing::TestParamInfo<EqualsCase> &info) { return std::string(info.param.name); });

TEST_F(StockIntake, DeleteAsksRemovesTheLotAndLeavesItsSales)
{
    // A1 has a sale row, and deleting the lot must leave that row in place.
    run("insert into 库存管理(编号,剩余重量) values('A1',3)");
    run("insert into 销售记录(编号,重量) values('A1',1)");
    open();
    screen->deleteButton->click(); // nothing loaded, 编号 empty: nothing at all
    EXPECT_TRUE(dialogs.Requests().empty());
    screen->lotNumberEdit->setText("A1");
    screen->deleteButton->click(); // a typed number names no row
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!"}));
    dialogs.Clear();
    clickRow(0);
    dialogs.Cancel();
    // deleteAction asks the same question as the button; the first answer is cancel, the second
    // yes.
    screen->deleteAction->trigger();
    EXPECT_EQ(lotCount(), "1");
    screen->deleteAction->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定删除此商品!", "是否确定删除此商品!"}));
    EXPECT_EQ(lotCount(), "0");
    EXPECT_EQ(Scalar("Select count(*) From 销售记录"), "1");
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(StockIntake, ARefusedPurchaseIsReportedAndKeepsEveryField)
{
    // An SQLite trigger aborts every insert into 库存管理 with the message 磁盘已满, so the purchase fails
    // in the database after it was confirmed.
    conn().ExecuteNative("CREATE TRIGGER t BEFORE INSERT ON 库存管理 BEGIN SELECT RAISE(ABORT,'磁盘已满'); END");
    open();
    typePurchase("A1", "30", "2");
    screen->purchaseButton->click();
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    // The error carries the database's message, and the panel keeps everything typed, so the
    // purchase can be tried again.
    EXPECT_TRUE(dialogs.Texts().last().contains("磁盘已满"));
    EXPECT_EQ(screen->lotNumberEdit->text(), "A1");
    EXPECT_EQ(screen->totalEdit->text(), "60.00");
    EXPECT_EQ(screen->remainingEdit->text(), "2");
    EXPECT_EQ(lotCount(), "0");
}

TEST_F(StockIntake, FiltersByEachColumnAndByTheDateOfTheLoadedRow)
{
    run("insert into 库存管理(编号,品种,产地,供应商,经办人,入库日期) values('A1','龙井','杭州','老王','张三','2026-03-01')");
    run("insert into 库存管理(编号,品种,产地,供应商,经办人,入库日期) values('B1','龙井','安溪','小李','李四','2026-03-02')");
    // The doubled quote stores the number C'1.
    run("insert into 库存管理(编号,品种,产地,供应商,经办人,入库日期) values('C''1','红茶','安溪','老王','张三','2026-03-01')");
    open();
    struct Case {
        QAction *item;
        QStringList shown;
    };
    // Rows are newest first, C'1, B1, A1, so row 2 is A1. Each filter action takes its value from
    // that loaded row.
    clickRow(2); // A1
    // A1's variety 龙井 also matches B1, and its origin 杭州 matches only A1. Its supplier 老王, handler
    // 张三 and date 2026-03-01 also match C'1, and reload lists all three.
    for (const Case &c : {Case{screen->filterByLotNumberAction, {"A1"}}, Case{screen->filterByVarietyAction, {"B1", "A1"}}, Case{screen->filterByOriginAction, {"A1"}},
                          Case{screen->filterBySupplierAction, {"C'1", "A1"}}, Case{screen->filterByHandlerAction, {"C'1", "A1"}},
                          Case{screen->filterByIntakeDateAction, {"C'1", "A1"}}, Case{screen->reloadAction, {"C'1", "B1", "A1"}}}) {
        c.item->trigger();
        EXPECT_EQ(listed(), c.shown) << c.item->text().toStdString();
    }
    // A typed value with a quote is a value, not a statement.
    screen->filterFieldCombo->setCurrentIndex(1);
    screen->filterEdit->setText("C'1");
    screen->queryButton->click();
    EXPECT_EQ(listed(), QStringList({"C'1"}));
    // Field 6 filters by date: choosing it empties the text filter and shows the date picker at a
    // fixed position, set to today.
    screen->filterFieldCombo->setCurrentIndex(6);
    EXPECT_TRUE(screen->filterEdit->text().isEmpty());
    EXPECT_TRUE(screen->filterDatePicker->isVisible());
    EXPECT_EQ(screen->filterDatePicker->pos(), QPoint(302, 12));
    EXPECT_EQ(screen->filterDatePicker->date(), QDate::currentDate());
    // None of the filters raised a dialog.
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(StockIntake, TheSupplierBookShownByPlusRefreshesTheSupplierBoxWhenItCloses)
{
    run("insert into 通讯管理(名称,类型) values('老王','供应商')");
    g_supplierBook = new SupplierBook(); // made hidden with the screen
    open();
    screen->supplierBookButton->click();
    ASSERT_TRUE(g_supplierBook && g_supplierBook->isVisible());
    run("insert into 通讯管理(名称,类型) values('新供应商','供应商')");
    // Closing the book refreshes supplierCombo: 新供应商 is listed after 老王, and the selection stays
    // on 老王.
    g_supplierBook->close();
    QCoreApplication::processEvents();
    QStringList items;
    for (int i = 0; i < screen->supplierCombo->count(); ++i)
        items << screen->supplierCombo->itemText(i);
    EXPECT_EQ(items, QStringList({"老王", "新供应商"}));
    EXPECT_EQ(screen->supplierCombo->currentText(), "老王");
    // Once closed it is gone; the next "+" shows a fresh one.
    screen->supplierBookButton->click();
    ASSERT_TRUE(g_supplierBook && g_supplierBook->isVisible());
}

TEST_F(StockIntake, ExportWritesTheListAndSaysSo)
{
    run("insert into 库存管理(编号,总重量) values('A1',2)");
    open();
    const QString path = folder.Path("lots.csv");
    // The scripted answer gives the path and type 2, the second filter in the export dialog's
    // list.
    dialogs.SaveAs(path, 2);
    screen->exportButton->click();
    EXPECT_TRUE(QFile::exists(path));
    // The success message comes from the screen; ExportGrid itself shows none.
    EXPECT_EQ(dialogs.Texts().last(), "导出成功!");
}

TEST_F(StockIntake, APartOfASupplierListsTheLotsHoldingItAndSaysSo)
{
    run("insert into 库存管理(编号,供应商) values('A1','悦来茶庄')");
    run("insert into 库存管理(编号,供应商) values('B1','老王')");
    open();
    // The notice label is found by its object name.
    const QLabel *notice = screen->findChild<QLabel *>("ComboBox2Notice");
    ASSERT_NE(notice, nullptr);
    screen->filterFieldCombo->setCurrentIndex(4);
    // Field 4 is 供应商. 悦来 is part of 悦来茶庄, so A1 is listed and the notice names the partial text.
    screen->filterEdit->setText("悦来");
    screen->queryButton->click();
    EXPECT_EQ(listed(), QStringList({"A1"}));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), PartialMatchNotice("悦来"));
    // An exact supplier name lists B1 and hides the notice.
    screen->filterEdit->setText("老王");
    screen->queryButton->click();
    EXPECT_EQ(listed(), QStringList({"B1"}));
    EXPECT_FALSE(notice->isVisible());
    // A part of a lot number finds nothing.
    screen->filterFieldCombo->setCurrentIndex(1);
    screen->filterEdit->setText("A");
    screen->queryButton->click();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(notice->isVisible());
}

} // namespace
