/*
 * Drives the inventory screen's stock tab through the InventoryTest fixture and checks the
 * database after each action. Clicking a row loads a lot into the fields. 修改 and 删除 check typed
 * numbers, ask a confirm question and report database refusals, then either reset the fields or
 * leave what was typed. The filter combo's entries choose which lots the grid lists, newest first,
 * and the footer sums follow the filter. Parameterised suites cover net price from a ratio, the
 * answer to the question, bad numbers and each filter entry; other tests cover export, closing,
 * number-only fields, partial supplier matches and the count window.
 */
#include "datalayer/textmatch.h"
#include "tests/inventory/inventoryfixture.h"

#include "app/screenregistry.h"
#include "datalayer/numbertext.h"
#include "datalayer/stockjournal.h"
#include "datalayer/transaction.h"
#include "inventory/blendstatements.h"
#include "inventory/blendstock.h"
#include "inventory/stockstatements.h"
#include "inventory/cleaning.h"
#include "stocktaking/stocktakingwindow.h"
#include "widgets/labelededit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace {

using StockTab = InventoryTest;

// One net-price case: a lot's 毛茶价, the ratio chosen in the box, and the text the 净茶价 field then
// shows.
struct YieldCase {
    const char *rawPrice; // empty: the lot has no 毛茶价
    const char *ratio;
    const char *shown;    // 净茶价 afterwards
};

class YieldRatio : public InventoryTest, public ::testing::WithParamInterface<YieldCase> {};

TEST_P(YieldRatio, ShowsTheNetPriceWithoutStoringIt)
{
    const YieldCase c = GetParam();
    LotRow r;
    r.number = "Y1";
    r.rawPrice = c.rawPrice;
    r.netPrice = "90";
    const qint64 id = lot(r);
    open();
    clickLot(screen->stockGrid, "Y1");
    ASSERT_EQ(screen->rawPriceEdit->text(), c.rawPrice);
    choose(screen->yieldCombo, c.ratio);
    EXPECT_EQ(screen->netPriceEdit->text(), c.shown);
    // Choosing a ratio changes only the field: the stored 净茶价 stays 90 and no dialog is raised.
    EXPECT_EQ(column(id, "净茶价"), "90");
    EXPECT_TRUE(dialogs.Requests().empty());
}

// 100 at 8.0折 is 100 / 0.8 = 125.00, and at 8.5折 it is 100 / 0.85 = 117.647…, shown as 117.65; a
// lot with no 毛茶价 keeps its 90.
INSTANTIATE_TEST_SUITE_P(Cases, YieldRatio,
                         ::testing::Values(YieldCase{"100", "8.0折", "125.00"}, YieldCase{"100", "5.0折", "200.00"},
                                           YieldCase{"100", "10.0折", "100.00"}, YieldCase{"100", "8.5折", "117.65"},
                                           YieldCase{"", "8.0折", "90"}));

TEST_F(StockTab, RowClickLoadsTheLotAndAnEmptyListLoadsNothing)
{
    LotRow r;
    r.number = "L1";
    r.rawNet = "毛茶";
    r.remark = "备注：\n陈茶";
    const qint64 id = lot(r);
    open();
    // Typed into the blend number to show that loading a stock row clears it.
    screen->blendNumberEdit->setText("配茶X");
    clickLot(screen->stockGrid, "L1");
    // The selection is the lot's id as text.
    EXPECT_EQ(screen->SelectedLot(), QString::number(id));
    EXPECT_TRUE(screen->blendNumberEdit->text().isEmpty());
    EXPECT_EQ(screen->lotNumberEdit->text(), "L1");
    EXPECT_EQ(screen->supplierEdit->text(), "甲茶厂");
    EXPECT_EQ(screen->intakeDateEdit->text(), "2026-03-01");
    EXPECT_EQ(screen->remainingEdit->text(), "10");
    EXPECT_EQ(screen->salePriceEdit->text(), "150");
    EXPECT_EQ(screen->paidEdit->text(), "900");
    EXPECT_EQ(screen->remarkText->toPlainText(), "备注：\n陈茶");
    EXPECT_TRUE(screen->rawTeaRadio->isChecked());

    // A filter that finds nothing, then a click on the empty grid.
    screen->stockFilterCombo->setCurrentIndex(1); // 售完
    // No lot weighs 0, so the 售完 list is empty.
    ASSERT_EQ(screen->stockGrid->model()->rowCount(), 0);
    QTest::mouseClick(screen->stockGrid->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    // A click on an empty grid loads nothing and clears the fields, and the 净茶 radio becomes
    // checked.
    EXPECT_TRUE(screen->SelectedLot().isEmpty());
    EXPECT_TRUE(screen->lotNumberEdit->text().isEmpty());
    EXPECT_TRUE(screen->rawPriceEdit->text().isEmpty());
    EXPECT_TRUE(screen->netTeaRadio->isChecked());
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(StockTab, ZeroingTheWeightMovesALotFromInStockToSoldOut)
{
    LotRow a, b, c;
    a.number = "A";
    a.remaining = "5";
    b.number = "B";
    b.remaining = "0";
    c.number = "C";
    c.remaining = "-1";
    const qint64 idA = lot(a);
    lot(b);
    lot(c);
    open();
    screen->stockFilterCombo->setCurrentIndex(1);
    // Entry 1 lists only lots weighing exactly 0 and entry 2 only positive ones, so C at -1
    // appears in neither.
    EXPECT_EQ(listed(screen->stockGrid), QStringList({"B"}));
    screen->stockFilterCombo->setCurrentIndex(2);
    EXPECT_EQ(listed(screen->stockGrid), QStringList({"A"}));

    clickLot(screen->stockGrid, "A");
    screen->clearRemainingButton->click();
    EXPECT_EQ(screen->remainingEdit->text(), "0");
    EXPECT_EQ(column(idA, "剩余重量"), "5"); // nothing stored before "修改(&E)"
    screen->correctButton->click();
    // The question's text is checked exactly as it is shown.
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定是否进行修改!"}));
    EXPECT_EQ(column(idA, "剩余重量"), "0");
    EXPECT_TRUE(listed(screen->stockGrid).isEmpty()); // the 未完 list was run again

    screen->stockFilterCombo->setCurrentIndex(1);
    // A, now at 0, joins B, and B lists first because it was inserted later.
    EXPECT_EQ(listed(screen->stockGrid), QStringList({"B", "A"}));
    screen->stockFilterCombo->setCurrentIndex(2);
    EXPECT_TRUE(listed(screen->stockGrid).isEmpty());
}

struct WriteCase {
    bool ok;       // the answer to the question
    bool deleting; // "删除(&D)" instead of "修改(&E)"
};

class AskedWrite : public InventoryTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(AskedWrite, AsksThenWritesAndResetsOrChangesNothing)
{
    const WriteCase c = GetParam();
    LotRow r;
    r.number = "W1";
    const qint64 id = lot(r);
    // A sales row for W1 shows that deleting the lot leaves its sales records.
    ASSERT_TRUE(RunSQL("insert into 销售记录(编号,重量) values('W1',1)", conn()));
    open();
    clickLot(screen->stockGrid, "W1");
    screen->netPriceEdit->setText("95.5");
    screen->salePriceEdit->setText("160");
    screen->remainingEdit->setText("7.25");
    // Queued before the click, so the question that the click raises is answered no.
    if (!c.ok)
        dialogs.Cancel();
    (c.deleting ? screen->deleteButton : screen->correctButton)->click();
    ASSERT_EQ(dialogs.Count(Dialogs::Kind::Confirm), 1);
    EXPECT_EQ(dialogs.Texts(), QStringList({c.deleting ? "是否确定删除此商品!" : "是否确定是否进行修改!"}));
    // The lot is gone only when the answer is yes and the button is delete.
    const bool gone = scalar("Select count(*) From 库存管理 where ID = " + QString::number(id)) == "0";
    EXPECT_EQ(gone, c.ok && c.deleting);
    if (c.ok && !c.deleting) {
        EXPECT_EQ(column(id, "剩余重量"), "7.25");
        EXPECT_EQ(column(id, "净茶价"), "95.5");
        EXPECT_EQ(column(id, "销售单价"), "160");
    }
    // A no writes nothing and keeps both the typed text and the loaded lot, so the user can try
    // again.
    if (!c.ok) {
        EXPECT_EQ(column(id, "剩余重量"), "10");
        EXPECT_EQ(screen->remainingEdit->text(), "7.25");
        EXPECT_EQ(screen->lotNumberEdit->text(), "W1");
        return;
    }
    // After any accepted write every labeled edit in the stock box is empty, and the remark falls
    // back to its 备注： prefix.
    for (LabeledEdit *e : screen->stockBox->findChildren<LabeledEdit *>())
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_EQ(screen->remarkText->toPlainText(), "备注：");
    EXPECT_EQ(scalar("Select count(*) From 销售记录 where 编号 = 'W1'"), "1");
    // With the fields reset neither button does anything until a row is loaded.
    dialogs.Clear();
    screen->correctButton->click();
    screen->deleteButton->click();
    EXPECT_TRUE(dialogs.Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, AskedWrite,
                         ::testing::Values(WriteCase{true, false}, WriteCase{false, false}, WriteCase{true, true},
                                           WriteCase{false, true}));

TEST_F(StockTab, ARefusedWriteIsReportedAndTheFieldsStay)
{
    LotRow r;
    r.number = "R1";
    const qint64 id = lot(r);
    // These triggers make every update and every delete of 库存管理 fail with this text, as any
    // database refusal would.
    conn().ExecuteNative("CREATE TRIGGER t1 BEFORE UPDATE ON 库存管理 BEGIN SELECT RAISE(ABORT,'库存被锁定'); END");
    conn().ExecuteNative("CREATE TRIGGER t2 BEFORE DELETE ON 库存管理 BEGIN SELECT RAISE(ABORT,'库存被锁定'); END");
    open();
    clickLot(screen->stockGrid, "R1");
    screen->remainingEdit->setText("3");
    for (QPushButton *button : {screen->correctButton, screen->deleteButton}) {
        dialogs.Clear();
        button->click();
        // Each button raises exactly one error box holding the trigger's text, and keeps what was
        // typed and loaded.
        EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 1) << button->objectName().toStdString();
        EXPECT_TRUE(dialogs.Texts().last().contains("库存被锁定"));
        EXPECT_EQ(screen->remainingEdit->text(), "3");
        EXPECT_EQ(screen->lotNumberEdit->text(), "R1");
    }
    EXPECT_EQ(column(id, "剩余重量"), "10");
}

TEST_F(StockTab, ACorrectionOfALotDeletedMeanwhileSaysSo)
{
    LotRow r;
    r.number = "G1";
    const qint64 id = lot(r);
    open();
    clickLot(screen->stockGrid, "G1");
    Run("DELETE FROM 库存管理 WHERE ID = " + QString::number(id)); // as the blending tab deletes a blend
    screen->remainingEdit->setText("3");
    screen->correctButton->click();
    // The question is still asked; the deleted row is found only on writing, after which the
    // selection clears, the typed text stays and the list runs again without the lot.
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定是否进行修改!", "所选记录已不存在，请在列表中重新选择!"}));
    EXPECT_TRUE(screen->SelectedLot().isEmpty());
    EXPECT_EQ(screen->remainingEdit->text(), "3"); // what was typed stays
    EXPECT_TRUE(listed(screen->stockGrid).isEmpty());
}

// A lot sold from at another counter since the tab loaded it is not corrected from the weight the
// tab showed: refused in the lot's words with nothing written, and the tab shows the lot as it is
// now; corrected from there, the weight moves by the difference.
TEST_F(StockTab, ACorrectionOfALotSoldFromMeanwhileIsRefusedAndShowsTheLotAsStored)
{
    LotRow r;
    r.number = "S1";
    const qint64 id = lot(r);
    // The lot was inserted straight into the table, so its stock is journaled before MoveStock
    // moves it.
    JournalStoredLots(conn());
    open();
    clickLot(screen->stockGrid, "S1");
    // A 3 kg sale elsewhere takes the stored weight from 10 to 7 while the tab still shows 10.
    ASSERT_EQ(RunTogether(conn(), [&] { MoveStock(conn(), id, -3, stockkind::Sale, {tables::Sales, 1}); }),
              Together::Done);
    screen->remainingEdit->setText("9");
    screen->correctButton->click();
    // kLotChanged follows the question, the field is reloaded to 7, and the lot stays selected.
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定是否进行修改!", kLotChanged}));
    EXPECT_EQ(column(id, "剩余重量"), "7");
    EXPECT_EQ(screen->remainingEdit->text(), "7");
    EXPECT_EQ(screen->SelectedLot(), QString::number(id));

    dialogs.Clear();
    screen->remainingEdit->setText("6.5");
    screen->correctButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定是否进行修改!"}));
    EXPECT_EQ(column(id, "剩余重量"), "6.5");
    // From 7 to 6.5 the 手改 line records -0.5, the difference, not the typed weight.
    EXPECT_EQ(scalar("Select 变动量 From 库存变动 where 类型 = '手改'"), "-0.5");
}

TEST_F(StockTab, CorrectingBeforeAnyRowIsLoadedAsksForARow)
{
    LotRow r;
    r.number = "N1";
    lot(r);
    open();
    // With no row loaded the raw price field reads 0, not empty.
    ASSERT_EQ(screen->rawPriceEdit->text(), "0");
    screen->correctButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!"}));
    dialogs.Clear();
    screen->deleteButton->click(); // no 编号: nothing at all
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(StockTab, ALotWithoutRawPriceCannotBeCorrectedButCanBeDeleted)
{
    LotRow r;
    r.number = "P1";
    r.rawPrice = "";
    const qint64 id = lot(r);
    open();
    clickLot(screen->stockGrid, "P1");
    screen->remainingEdit->setText("1");
    // A lot with no 毛茶价 makes 修改 do nothing at all, not even ask, while the popup's delete still
    // works.
    screen->correctButton->click();
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_EQ(column(id, "剩余重量"), "10");
    screen->deleteLotAction->trigger(); // the popup's "删除(&D)"
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定删除此商品!"}));
    EXPECT_EQ(scalar("Select count(*) From 库存管理"), "0");
}

struct BadNumber {
    const char *remaining, *net, *sale;
    const char *message;
};

class StockBadNumber : public InventoryTest, public ::testing::WithParamInterface<BadNumber> {};

TEST_P(StockBadNumber, IsNamedBeforeTheQuestionAndNothingIsWritten)
{
    const BadNumber c = GetParam();
    LotRow r;
    r.number = "B1";
    const qint64 id = lot(r);
    open();
    clickLot(screen->stockGrid, "B1");
    screen->remainingEdit->setText(c.remaining);
    screen->netPriceEdit->setText(c.net);
    screen->salePriceEdit->setText(c.sale);
    screen->correctButton->click();
    // The message comes alone, before any question, and both the stored values and the typed text
    // stay.
    EXPECT_EQ(dialogs.Texts(), QStringList({c.message}));
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Confirm), 0);
    EXPECT_EQ(column(id, "剩余重量"), "10");
    EXPECT_EQ(column(id, "净茶价"), "90");
    EXPECT_EQ(column(id, "销售单价"), "150");
    EXPECT_EQ(screen->remainingEdit->text(), c.remaining);
    EXPECT_EQ(screen->netPriceEdit->text(), c.net);
}

// Each case makes one field bad with empty text, several points, a quote or a comma.
INSTANTIATE_TEST_SUITE_P(Cases, StockBadNumber,
                         ::testing::Values(BadNumber{"", "90", "150", "请输入正确的剩余重量!"},
                                           BadNumber{"1.2.3", "90", "150", "请输入正确的剩余重量!"},
                                           BadNumber{"5", "", "150", "请输入正确的净茶价!"},
                                           BadNumber{"5", "9'0", "150", "请输入正确的净茶价!"},
                                           BadNumber{"5", "90", "", "请输入正确的销售单价!"},
                                           BadNumber{"5", "90", "1,5", "请输入正确的销售单价!"}));

struct FilterCase {
    int entry;
    const char *value;
    QDate date;
    QStringList expected;
};

class StockFilter : public InventoryTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(StockFilter, ListsTheMatchingLotsNewestFirst)
{
    const FilterCase c = GetParam();
    // F1 is sold out; F2 differs in variety, origin, handler, date and a supplier with a quote; F3
    // holds 2.5 kg and shares F2's date. Every other field takes LotRow's defaults.
    LotRow a, b, d;
    a.number = "F1";
    a.remaining = "0";
    b.number = "F2";
    b.variety = "碧螺春";
    b.origin = "苏州";
    b.supplier = "O'Brien 茶行";
    b.handler = "王五";
    b.date = "2026-03-02";
    d.number = "F3";
    d.remaining = "2.5";
    d.date = "2026-03-02";
    lot(a);
    lot(b);
    lot(d);
    open();
    screen->stockFilterCombo->setCurrentIndex(c.entry);
    screen->stockFilterEdit->setText(c.value);
    screen->stockFilterPicker->setDate(c.date);
    dialogs.Clear();
    screen->stockQueryButton->click();
    EXPECT_EQ(listed(screen->stockGrid), c.expected);
    EXPECT_TRUE(dialogs.Requests().empty());
}

const QDate kMar2(2026, 3, 2);

// Entry 0 ignores the value and lists everything, 1 lists sold out, 2 lists in stock, 3 matches 编号
// in any case, 4 to 7 match variety, origin, supplier and handler, and 8 matches the picker's
// date. The last case's quoted text is taken as a lot number and finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, StockFilter,
    ::testing::Values(FilterCase{0, "F1", {}, {"F3", "F2", "F1"}}, FilterCase{1, "", {}, {"F1"}},
                      FilterCase{2, "", {}, {"F3", "F2"}}, FilterCase{3, "F2", {}, {"F2"}},
                      FilterCase{3, "f2", {}, {"F2"}}, FilterCase{4, "龙井", {}, {"F3", "F1"}},
                      FilterCase{5, "苏州", {}, {"F2"}}, FilterCase{6, "O'Brien 茶行", {}, {"F2"}},
                      FilterCase{7, "李四", {}, {"F3", "F1"}}, FilterCase{8, "", kMar2, {"F3", "F2"}},
                      FilterCase{3, "x' or '1'='1", {}, {}}));

TEST_F(StockTab, ChoosingAFilterKindSwitchesTheValueBoxAndRunsOnlyTheFixedLists)
{
    LotRow a, b;
    a.number = "K1";
    a.remaining = "0";
    a.date = "2026-04-01";
    b.number = "K2";
    lot(a);
    lot(b);
    open();
    screen->stockFilterEdit->setText("剩下的字");
    screen->stockFilterCombo->setCurrentIndex(1); // 售完 runs at once
    // Switching the entry clears the typed value.
    EXPECT_TRUE(screen->stockFilterEdit->text().isEmpty());
    EXPECT_EQ(listed(screen->stockGrid), QStringList({"K1"}));
    screen->stockFilterCombo->setCurrentIndex(8); // 入库日期 waits for "查询"
    EXPECT_TRUE(screen->stockFilterPicker->isVisible());
    EXPECT_FALSE(screen->stockFilterEdit->isVisible());
    // The date entry shows the picker instead of the edit and leaves the list as it was until 查询.
    EXPECT_EQ(listed(screen->stockGrid), QStringList({"K1"}));
    screen->stockFilterPicker->setDate(QDate(2026, 4, 1));
    screen->stockQueryButton->click();
    EXPECT_EQ(listed(screen->stockGrid), QStringList({"K1"}));
    screen->stockFilterCombo->setCurrentIndex(3); // 编号 waits too
    EXPECT_TRUE(screen->stockFilterEdit->isVisible());
    EXPECT_FALSE(screen->stockFilterPicker->isVisible());
    EXPECT_EQ(listed(screen->stockGrid), QStringList({"K1"}));
}

TEST_F(StockTab, PopupFiltersTakeTheLoadedLotsValues)
{
    LotRow a, b, c;
    a.number = "M1";
    a.supplier = "乙茶厂";
    a.date = "2026-05-01";
    b.number = "M2";
    c.number = "M3";
    c.supplier = "乙茶厂";
    lot(a);
    lot(b);
    lot(c);
    open();
    clickLot(screen->stockGrid, "M1");
    screen->filterBySupplierAction->trigger(); // 筛选此供应商
    EXPECT_EQ(screen->stockFilterCombo->currentText(), "供应商");
    EXPECT_EQ(screen->stockFilterEdit->text(), "乙茶厂");
    // Each popup action sets the entry and value from the loaded M1 and lists at once; M3 shares
    // M1's supplier.
    EXPECT_EQ(listed(screen->stockGrid), QStringList({"M3", "M1"}));
    screen->filterByIntakeDateAction->trigger(); // 筛选此入库日期
    EXPECT_TRUE(screen->stockFilterPicker->isVisible());
    EXPECT_EQ(screen->stockFilterPicker->date(), QDate(2026, 5, 1));
    EXPECT_EQ(listed(screen->stockGrid), QStringList({"M1"}));
    screen->filterByLotNumberAction->trigger(); // 筛选此编号
    EXPECT_EQ(listed(screen->stockGrid), QStringList({"M1"}));
    screen->reloadStockAction->trigger(); // 重新导入
    // 重新导入 returns to 全部 and lists every lot.
    EXPECT_EQ(screen->stockFilterCombo->currentText(), "全部");
    EXPECT_EQ(listed(screen->stockGrid), QStringList({"M3", "M2", "M1"}));
}

TEST_F(StockTab, FooterSumsFollowTheFilter)
{
    LotRow a, b;
    a.number = "S1";
    a.remaining = "1234.5";
    b.number = "S2";
    b.remaining = "0.5";
    b.variety = "碧螺春";
    lot(a);
    lot(b);
    open();
    DBGrid *g = screen->stockGrid;
    // The 毛茶价 footer holds the label; 剩余重量 sums 1234.5 + 0.5 = 1,235.000 Kg with three decimals,
    // 实付款 gives 2 × 900 = ￥1,800.00, and 净茶价 has no sum.
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("毛茶价")), "总计：");
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("剩余重量")), "1,235.000 Kg");
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("实付款")), "￥1,800.00");
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("净茶价")), "");
    screen->stockFilterCombo->setCurrentIndex(4);
    screen->stockFilterEdit->setText("碧螺春");
    screen->stockQueryButton->click();
    // 碧螺春 leaves only S2: 0.500 Kg and its fixed 总金额 of ￥1,000.00.
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("剩余重量")), "0.500 Kg");
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("总金额")), "￥1,000.00");
}

TEST_F(StockTab, TheAmountTotalCountsTeaMovedIntoCleaningsAndBlendsOnce)
{
    LotRow a, b;
    a.number = "S1"; // 10 kg for ￥1,000 each
    b.number = "S2";
    const qint64 raw = lot(a);
    lot(b);
    CleaningInput cleaning;
    cleaning.rawLotId = raw;
    cleaning.rawWeight = "4";
    cleaning.netWeight = "3";
    cleaning.netNumber = "J1";
    cleaning.day = QDate(2026, 5, 2);
    // 4 kg of S1 becomes 3 kg of J1, and 4 × 1000 / 10 = ￥400 of S1's cost moves into J1.
    ASSERT_EQ(RunTogether(conn(), [&] { CleanRawTea(conn(), cleaning); }), Together::Done);
    BlendFields blend;
    blend.number = "P1";
    blend.rawNet = "毛茶";
    blend.variety = "龙井";
    blend.unitPrice = "100";
    blend.totalWeight = "1";
    blend.totalAmount = "100";
    blend.salePrice = "150";
    blend.date = QDate(2026, 5, 2);
    // A 1 kg blend from S2 at 100.
    blend.detail = WriteBlendDetail({{"S2", "1", "100", "100"}});
    ASSERT_EQ(RunTogether(conn(), [&] { MakeBlend(conn(), blend); }), Together::Done);
    open();
    DBGrid *g = screen->stockGrid;
    // ￥2,000 bought; the net lot's ￥400 and the blend's ￥100 are tea already counted.
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("总金额")), "￥2,000.00");
    // A lot listed alone counts what its tea cost after what left it.
    screen->stockFilterCombo->setCurrentIndex(int(InventoryFilterEntry::Number));
    screen->stockFilterEdit->setText("S1");
    screen->stockQueryButton->click();
    // S1 alone counts 1000 − 400 moved out = ￥600.00.
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("总金额")), "￥600.00");
}

TEST_F(StockTab, ExportWritesTheStockGrid)
{
    LotRow r;
    r.number = "E1";
    lot(r);
    open();
    const QString path = folder.Path("stock.txt");
    // Queues this path as the answer to the next save dialog.
    dialogs.SaveAs(path, 1);
    screen->exportButton->click();
    EXPECT_EQ(dialogs.Texts().last(), "导出成功!");
    QFile f(path);
    ASSERT_TRUE(f.exists());
    dialogs.Clear();
    dialogs.Cancel();
    screen->exportButton->click();
    // A cancelled save dialog writes nothing and raises no notice.
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Notice), 0);
}

TEST_F(StockTab, ClosingReleasesTheQueriesAndTheDialogGoesWithTheScreen)
{
    LotRow r;
    r.number = "Z1";
    lot(r);
    open();
    screen->screenTabs->setCurrentWidget(screen->blendPage);
    addPortion("Z1", "99"); // too much: the dialog stays open
    ASSERT_TRUE(g_blendPortionDialog->isVisible());
    screen->close();
    EXPECT_FALSE(g_blendPortionDialog->isVisible());
    // Closing deactivates both of the data module's queries and detaches the grid from its query.
    EXPECT_FALSE(g_dataModule->sharedQuery->Active());
    EXPECT_FALSE(g_dataModule->salesQuery->Active());
    EXPECT_EQ(screen->stockGrid->query(), nullptr);
    // Deleting the screen takes the dialog with it and nulls both globals, so the fixture's later
    // deletes find null.
    delete screen.data();
    EXPECT_EQ(g_blendPortionDialog, nullptr);
    EXPECT_EQ(g_inventoryScreen, nullptr);
}

TEST_F(StockTab, AQueryTheDatabaseRefusesReachesTheErrorBox)
{
    open();
    // With the table renamed, every query on 库存管理 fails.
    conn().ExecuteNative("ALTER TABLE 库存管理 RENAME TO 旧库存");
    // Each of the three query buttons must raise exactly one error box of its own.
    for (QPushButton *button : {screen->stockQueryButton, screen->blendQueryButton, screen->allStockQueryButton}) {
        dialogs.Clear();
        button->click();
        EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 1) << button->objectName().toStdString();
    }
    EXPECT_EQ(screen->stockGrid->model()->rowCount(), 0);
    conn().ExecuteNative("ALTER TABLE 旧库存 RENAME TO 库存管理"); // for the journal check after the test
}

TEST_F(StockTab, NumberFieldsTakeOnlyDigitsAndPoints)
{
    open();
    for (LabeledEdit *e : {screen->remainingEdit, screen->netPriceEdit, screen->salePriceEdit, screen->blendSalePriceEdit,
                           screen->blendWeightEdit}) {
        // Read-only fields are opened so that typing reaches them; from a1-2.5x only the digits
        // and the point stay, giving 12.5.
        e->Edit()->setReadOnly(false);
        e->setText(QString());
        QTest::keyClicks(e->Edit(), "a1-2.5x");
        EXPECT_EQ(e->text(), "12.5") << e->objectName().toStdString();
    }
}

TEST_F(StockTab, APartOfASupplierListsTheLotsHoldingItAndSaysSo)
{
    LotRow a, b;
    a.number = "F1";
    a.supplier = "悦来茶庄";
    b.number = "F2";
    b.supplier = "O'Brien 茶行";
    lot(a);
    lot(b);
    open();
    // The notice label is found by its object name.
    const QLabel *notice = screen->findChild<QLabel *>("ComboBox7Notice");
    ASSERT_NE(notice, nullptr);
    screen->stockFilterCombo->setCurrentIndex(6);
    // o'b matches O'Brien 茶行 as part of the name in any case, and the notice shows
    // PartialMatchNotice for the typed text; a full name hides it again.
    screen->stockFilterEdit->setText("o'b");
    screen->stockQueryButton->click();
    EXPECT_EQ(listed(screen->stockGrid), QStringList({"F2"}));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), PartialMatchNotice("o'b"));
    screen->stockFilterEdit->setText("悦来茶庄");
    screen->stockQueryButton->click();
    EXPECT_EQ(listed(screen->stockGrid), QStringList({"F1"}));
    EXPECT_FALSE(notice->isVisible());
}

} // namespace

// "盘点" opens the count window, the lot loaded in the list proposed for a count of picked lots.
TEST_F(StockTab, CountButtonProposesTheLoadedLot)
{
    lot({"K7"});
    open();
    clickLot(screen->stockGrid, "K7");
    screen->countButton->click();
    ASSERT_NE(g_stocktakingWindow, nullptr);
    EXPECT_TRUE(g_stocktakingWindow->isVisible());
    EXPECT_EQ(g_stocktakingWindow->scopeCombo->currentText(), "选定批次");
    EXPECT_EQ(g_stocktakingWindow->Edit_lots->text(), "K7");
    screen->countButton->click(); // the same window, the lot proposed once
    EXPECT_EQ(g_stocktakingWindow->Edit_lots->text(), "K7");

    // A count posted there shows in this list at once, not at the next 查询.
    StocktakingWindow *count = g_stocktakingWindow;
    count->openButton->click();
    // A negative SelectedCount means no count was opened, and the dialog texts say why.
    ASSERT_GE(count->SelectedCount(), 0) << dialogs.Texts().join("\n").toStdString();
    count->Edit_lot->setText("K7");
    // Return in the lot field loads K7 into the count.
    QTest::keyClick(count->Edit_lot->Edit(), Qt::Key_Return);
    count->Edit_weight->setText("9.5");
    count->saveButton->click();
    count->postButton->click();
    // Posting counts the lot from 10 to 9.5; both the stored weight and the tab's list read 9.5.
    EXPECT_EQ(column(NewestLot(), "剩余重量"), "9.5");
    EXPECT_EQ(listed(screen->stockGrid, "剩余重量"), QStringList({"9.5"}));
    // The fixture deletes only the screen and the portion dialog, so the count window is deleted
    // here.
    delete g_stocktakingWindow;
}
