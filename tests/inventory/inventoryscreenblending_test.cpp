/*
 * Tests the blending tab of the inventory screen, where a clerk composes a blend from portions of
 * existing lots, stores it as a new lot, and later corrects or deletes it. Every test drives the
 * real screen: a lot is picked in the stock grid, the portion dialog is filled and its add button
 * pressed, and then the portion list, the totals, the recorded dialogs and the database rows are
 * checked. The Blending fixture adds two priced lots and opens the tab, and the parameterised
 * suites reuse it for the validation gates of the dialog, the store, the correction and the delete
 * buttons. Storing takes each portion's weight from its lot. Loading a stored blend from its grid
 * refills the tab, and any write afterwards forgets the loaded blend. The last tests cover the
 * grid filters, the footer totals and the auto-number tick kept in config.ini.
 */
#include "datalayer/textmatch.h"
#include "tests/inventory/inventoryfixture.h"

#include "datalayer/inifile.h"
#include "datalayer/numbertext.h"
#include "datalayer/programfolder.h"
#include "datalayer/settings.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// Fixture for the blend tests. The ids it keeps let column() read the source lots' remaining
// weight after a blend is stored, corrected or deleted.
class Blending : public InventoryTest {
protected:
    // Lots A (10 kg at 100) and B (8 kg at 50), the blending tab open.
    void twoLots()
    {
        LotRow a, b;
        a.number = "A";
        a.netPrice = "100";
        a.remaining = "10";
        b.number = "B";
        b.netPrice = "50";
        b.remaining = "8";
        // lot() inserts the row and returns its ID, which is kept so later checks can read the
        // lot's columns directly.
        idA = lot(a);
        idB = lot(b);
        open();
        // Switches to the blending tab and lets pending events run, so the tab's own handling has
        // finished before a test touches its widgets.
        screen->screenTabs->setCurrentWidget(screen->blendPage);
        QCoreApplication::processEvents();
    }

    // Mirrors a click on a row of the portion list by making it both the current item and
    // selected. The assertion stops the test when the row does not exist.
    void selectPortion(int row)
    {
        QTreeWidgetItem *item = screen->portionList->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        screen->portionList->setCurrentItem(item);
        item->setSelected(true);
    }

    // Stores the blend being composed under a number.
    void store(const QString &number, const QString &salePrice = "120")
    {
        screen->blendNumberEdit->setText(number);
        screen->blendSalePriceEdit->setText(salePrice);
        screen->addBlendButton->click();
    }

    // Stays -1 until twoLots() runs, so only tests that call it may read these.
    qint64 idA = -1, idB = -1;
};

TEST_F(Blending, TwoPortionsAddUpAndComeOutAgain)
{
    twoLots();
    addPortion("A", "2");
    EXPECT_FALSE(g_blendPortionDialog->isVisible());
    addPortion("B", "3");
    // Totals are weight, amount and cost price: 2 + 3 = 5 kg, 2×100 + 3×50 = 350, and 350 / 5 =
    // 70.00. Portion rows read number|weight|price|amount.
    EXPECT_EQ(totals(), QStringList({"5", "350", "70.00"}));
    EXPECT_EQ(portions(), QStringList({"A|2|100|200", "B|3|50|150"}));

    selectPortion(0);
    screen->removePortionButton->click();
    // With A gone, 3 kg for 150 gives 50. After a removal the price is written without the two
    // decimals used after an add.
    EXPECT_EQ(totals(), QStringList({"3", "150", "50"}));
    EXPECT_EQ(portions(), QStringList({"B|3|50|150"}));
    selectPortion(0);
    screen->removePortionButton->click();
    // An empty list brings every total back to zero, and no dialog is raised along the way.
    EXPECT_EQ(totals(), QStringList({"0", "0", "0"}));
    EXPECT_TRUE(portions().isEmpty());
    EXPECT_TRUE(dialogs.Requests().empty());
    // Nothing taken from the lots.
    EXPECT_EQ(column(idA, "剩余重量"), "10");
    EXPECT_EQ(column(idB, "剩余重量"), "8");
}

TEST_F(Blending, RemovingWithoutASelectedPortionDoesNothing)
{
    twoLots();
    addPortion("A", "2");
    // Both the selection and the current item are cleared, so no row can count as chosen.
    screen->portionList->clearSelection();
    screen->portionList->setCurrentItem(nullptr);
    screen->removePortionButton->click();
    EXPECT_EQ(portions().size(), 1);
    EXPECT_EQ(totals(), QStringList({"2", "200", "100.00"}));
}

TEST_F(Blending, ALotAlreadyInTheListIsRefused)
{
    twoLots();
    addPortion("A", "2");
    // A is already in the list, so picking it again is refused with a notice before the portion
    // dialog opens.
    clickLot(screen->allStockGrid, "A");
    screen->addToBlendAction->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList({"已经添加了这个编号的商品!"}));
    EXPECT_FALSE(g_blendPortionDialog->isVisible());
    EXPECT_EQ(portions(), QStringList({"A|2|100|200"}));
    EXPECT_EQ(totals(), QStringList({"2", "200", "100.00"}));
}

TEST_F(Blending, TheFirstPortionStartsANewBlendAndClearingKeepsTheTotals)
{
    twoLots();
    // Stale values in the number, weight and sale price fields show that the first portion starts
    // a new blend and resets them.
    screen->blendNumberEdit->setText("旧编号");
    screen->blendWeightEdit->setText("7");
    screen->blendSalePriceEdit->setText("33");
    clickLot(screen->allStockGrid, "A");
    screen->addToBlendAction->trigger();
    EXPECT_TRUE(screen->blendNumberEdit->text().isEmpty());
    EXPECT_EQ(totals(), QStringList({"0", "0", "0"}));
    EXPECT_EQ(screen->blendSalePriceEdit->text(), "0");
    // The dialog opens prefilled with the lot's number, its cost price and its whole remaining
    // weight as the proposed portion.
    EXPECT_EQ(g_blendPortionDialog->lotNumberEdit->text(), "A");
    EXPECT_EQ(g_blendPortionDialog->costPriceEdit->text(), "100");
    EXPECT_EQ(g_blendPortionDialog->weightEdit->text(), "10");
    g_blendPortionDialog->addButton->click();
    screen->clearPortionsButton->click(); // 清空
    EXPECT_TRUE(portions().isEmpty());
    // Clearing the list leaves the totals of the 10 kg portion (10 × 100 = 1000) on screen.
    EXPECT_EQ(totals(), QStringList({"10", "1000", "100.00"}));
}

// One attempt in the portion dialog for lot A, which has 10 kg left. weightAfter is what the
// weight field holds after the add button is pressed.
struct DialogCase {
    const char *price, *weight;
    const char *weightAfter; // what the weight field then holds
    bool added;
    bool error;              // the standard error box
    const char *notice = ""; // the notice naming the field
};

// GoogleTest uses this overload to print a parameter in failure output, so a failing case shows
// its price and weight.
void PrintTo(const DialogCase &c, std::ostream *os)
{
    *os << c.price << " x " << c.weight;
}

class ComponentDialog : public Blending, public ::testing::WithParamInterface<DialogCase> {};

// An accepted portion closes the dialog. A refused one keeps the dialog open with the list and the
// totals untouched.
TEST_P(ComponentDialog, AddsOnlyAValidWeightUpToTheLot)
{
    const DialogCase c = GetParam();
    twoLots();
    clickLot(screen->allStockGrid, "A");
    screen->addToBlendAction->trigger();
    g_blendPortionDialog->costPriceEdit->setText(c.price);
    g_blendPortionDialog->weightEdit->setText(c.weight);
    g_blendPortionDialog->addButton->click();
    EXPECT_EQ(portions().size(), c.added ? 1 : 0);
    EXPECT_EQ(g_blendPortionDialog->isVisible(), !c.added);
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), c.error ? 1 : 0);
    const QString notice = QString::fromUtf8(c.notice);
    // The notice text is checked only for cases that name one. Cases with the error box only check
    // the count.
    if (!notice.isEmpty())
        EXPECT_EQ(dialogs.Texts(), QStringList({notice}));
    // Exactly one request is expected when the case expects either the error box or a notice, and
    // none for a clean add.
    EXPECT_EQ(dialogs.Requests().size(), c.error || !notice.isEmpty() ? 1u : 0u);
    EXPECT_EQ(g_blendPortionDialog->weightEdit->text(), c.weightAfter);
    if (!c.added)
        EXPECT_EQ(totals(), QStringList({"0", "0", "0"}));
}

// Weights above the lot's 10 kg (12 or 10.01) reset the field to 10. Empty, zero or negative
// weights and prices get their own notice. The text "2kg" raises the error box and stays in the
// field.
INSTANTIATE_TEST_SUITE_P(Cases, ComponentDialog,
                         ::testing::Values(DialogCase{"100", "10", "10", true, false},
                                           DialogCase{"100", "12", "10", false, false, "加入重量不能大于剩余重量10Kg!"},
                                           DialogCase{"100", "10.01", "10", false, false, "加入重量不能大于剩余重量10Kg!"},
                                           DialogCase{"100", "", "", false, false, "加入重量必须大于0!"},
                                           DialogCase{"", "2", "2", false, false, "成本单价必须大于0!"},
                                           DialogCase{"100", "2kg", "2kg", false, true},
                                           DialogCase{"100", "0", "0", false, false, "加入重量必须大于0!"},
                                           DialogCase{"100", "0.0", "0.0", false, false, "加入重量必须大于0!"},
                                           DialogCase{"100", "-5", "-5", false, false, "加入重量必须大于0!"},
                                           DialogCase{"0", "2", "2", false, false, "成本单价必须大于0!"},
                                           DialogCase{"-40", "2", "2", false, false, "成本单价必须大于0!"}));

TEST_F(Blending, TooMuchResetsToTheLotAndASecondPressAddsIt)
{
    twoLots();
    // 12 kg is more than A's 10, so the first press is refused and puts 10 back into the weight
    // field.
    addPortion("A", "12");
    EXPECT_TRUE(g_blendPortionDialog->isVisible());
    EXPECT_EQ(g_blendPortionDialog->weightEdit->text(), "10");
    EXPECT_TRUE(portions().isEmpty());
    EXPECT_EQ(dialogs.Texts(), QStringList({"加入重量不能大于剩余重量10Kg!"}));
    // The second press takes the reset 10 kg, so the amount becomes 10 × 100 = 1000.
    g_blendPortionDialog->addButton->click();
    EXPECT_FALSE(g_blendPortionDialog->isVisible());
    EXPECT_EQ(portions(), QStringList({"A|10|100|1000"}));
    EXPECT_EQ(totals(), QStringList({"10", "1000", "100.00"}));
}

TEST_F(Blending, TheOfferedLotsDialogTakesTheKeysTypedNext)
{
    // Shown without the keyboard, the dialog let the weight typed next go to the stock list.
    twoLots();
    // Clearing B's cost price and requerying the shared query makes the grid offer B without a
    // price.
    ASSERT_TRUE(RunSQL("UPDATE 库存管理 SET 净茶价 = NULL WHERE 编号 = 'B'", g_dataModule->connection));
    g_dataModule->sharedQuery->Requery();
    // For A, the keys typed replace the proposed weight (10 becomes 2). For B, which has no price,
    // they go to the price field, and the weight keeps B's 8 kg.
    const struct {
        const char *lot, *typed, *price, *weight;
    } cases[] = {
        {"A", "2", "100", "2"}, // the weight, ready to be replaced
        {"B", "40", "40", "8"}, // a lot without a cost price asks for the price first
    };
    for (const auto &c : cases) {
        // The screen is made active again before each pick, so waiting for the dialog to become
        // active means it really took the focus.
        QApplication::setActiveWindow(screen);
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
        clickLot(screen->allStockGrid, c.lot);
        screen->addToBlendAction->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowActive(g_blendPortionDialog)) << c.lot;
        QTest::keyClicks(QApplication::focusWidget(), c.typed);
        EXPECT_EQ(g_blendPortionDialog->costPriceEdit->text(), c.price) << c.lot;
        EXPECT_EQ(g_blendPortionDialog->weightEdit->text(), c.weight) << c.lot;
        // Hiding the dialog lets the next pick open it afresh.
        g_blendPortionDialog->hide();
    }
}

TEST_F(Blending, TheButtonBesideTheListOffersTheChosenLotAsTheMenuItemDoes)
{
    twoLots();
    EXPECT_EQ(screen->addToBlendButton->text(), "加入配茶");
    clickLot(screen->allStockGrid, "B");
    // The button beside the grid must open the same dialog, prefilled with the chosen lot, as the
    // context menu action.
    screen->addToBlendButton->click();
    ASSERT_TRUE(g_blendPortionDialog->isVisible());
    EXPECT_EQ(g_blendPortionDialog->lotNumberEdit->text(), "B");
    g_blendPortionDialog->addButton->click();
    EXPECT_EQ(portions().size(), 1);
}

TEST_F(Blending, EnterInThePortionDialogPressesItsButton)
{
    twoLots();
    QApplication::setActiveWindow(screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    clickLot(screen->allStockGrid, "A");
    screen->addToBlendAction->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowActive(g_blendPortionDialog));
    // The typed 0 replaces the proposed weight, and Return presses the add button, which refuses
    // it with the zero-weight notice.
    QTest::keyClicks(QApplication::focusWidget(), "0");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(dialogs.Texts(), QStringList({"加入重量必须大于0!"})); // refused, and it says why
    // Focusing and selecting the field again lets the 4 replace the 0. The keypad Enter key must
    // press the button as Return does.
    g_blendPortionDialog->weightEdit->Edit()->setFocus();
    g_blendPortionDialog->weightEdit->Edit()->selectAll();
    QTest::keyClicks(g_blendPortionDialog->weightEdit->Edit(), "4");
    QTest::keyClick(g_blendPortionDialog->weightEdit->Edit(), Qt::Key_Enter);
    EXPECT_FALSE(g_blendPortionDialog->isVisible());
    EXPECT_EQ(portions(), QStringList({"A|4|100|400"}));
}

TEST_F(Blending, AnOpenDialogRefilledWithAnotherLotTakesThatLotsLimit)
{
    twoLots();
    clickLot(screen->allStockGrid, "A");
    screen->addToBlendAction->trigger();
    ASSERT_EQ(g_blendPortionDialog->MaximumWeight(), "10");
    // Triggering the action again while the dialog is open refills it. The limit must follow B's 8
    // kg, not A's 10.
    clickLot(screen->allStockGrid, "B"); // the dialog is still open
    screen->addToBlendAction->trigger();
    EXPECT_EQ(g_blendPortionDialog->MaximumWeight(), "8");
    g_blendPortionDialog->weightEdit->setText("9");
    g_blendPortionDialog->addButton->click();
    // 9 exceeds B's 8, so the field is reset to 8 and nothing is added.
    EXPECT_EQ(g_blendPortionDialog->weightEdit->text(), "8");
    EXPECT_TRUE(portions().isEmpty());
}

TEST_F(Blending, ANewBlendIsStoredWithItsPortionsAndTakesThemFromItsLots)
{
    twoLots();
    addPortion("A", "2");
    addPortion("B", "3");
    screen->blenderEdit->setText("王师傅");
    screen->blendVarietyCombo->setCurrentText("大红袍");
    screen->blendDatePicker->setDate(QDate(2026, 6, 3));
    // store() fills the number and the 120 sale price and presses add. The confirm question is
    // answered yes unless a test calls dialogs.Cancel() first.
    store("BL-1");
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定添加此商品!"}));
    // The new blend is the only row with 配茶 = 1. Its remaining weight starts at the 5 kg total,
    // and its cost price is 350 / 5 = 70.
    const QString id = scalar("Select ID From 库存管理 where 配茶 = 1");
    ASSERT_FALSE(id.isEmpty());
    const qint64 blend = id.toLongLong();
    EXPECT_EQ(column(blend, "编号"), "BL-1");
    EXPECT_EQ(column(blend, "总重量"), "5");
    EXPECT_EQ(column(blend, "剩余重量"), "5");
    EXPECT_EQ(column(blend, "总金额"), "350");
    EXPECT_EQ(column(blend, "净茶价"), "70");
    EXPECT_EQ(column(blend, "销售单价"), "120");
    EXPECT_EQ(column(blend, "入库日期"), "2026-06-03");
    EXPECT_EQ(column(blend, "品种"), "大红袍");
    EXPECT_EQ(column(blend, "毛净茶"), "净茶");
    EXPECT_EQ(column(blend, "经办人"), "张三");
    EXPECT_EQ(column(blend, "配茶师"), "王师傅");
    EXPECT_EQ(column(blend, "包装"), "散装");
    EXPECT_EQ(column(blend, "产地"), "杭州"); // both portions' lots come from 杭州
    // The detail text holds one line per portion: number, two blanks, weight, price and amount,
    // each line ending in CRLF.
    EXPECT_EQ(column(blend, "配茶详细"), "A  2 100 200\r\nB  3 50 150\r\n");
    // Storing takes each portion from its lot: A goes from 10 to 8 and B from 8 to 5.
    EXPECT_EQ(column(idA, "剩余重量"), "8");
    EXPECT_EQ(column(idB, "剩余重量"), "5");
    // The tab starts over and both lists show the new lot.
    EXPECT_TRUE(screen->blendNumberEdit->text().isEmpty());
    EXPECT_EQ(totals(), QStringList({"0", "0", "0"}));
    EXPECT_EQ(screen->blendSalePriceEdit->text(), "0");
    EXPECT_TRUE(portions().isEmpty());
    EXPECT_EQ(listed(screen->blendsGrid), QStringList({"BL-1"}));
    EXPECT_TRUE(listed(screen->allStockGrid).contains("BL-1"));

    // Clicking the stored blend loads it back: the portions, the totals (70 now without decimals),
    // the fields and the blend filter date are refilled from the row.
    clickLot(screen->blendsGrid, "BL-1");
    EXPECT_EQ(screen->SelectedBlend(), id);
    EXPECT_EQ(portions(), QStringList({"A|2|100|200", "B|3|50|150"}));
    EXPECT_EQ(totals(), QStringList({"5", "350", "70"}));
    EXPECT_EQ(screen->blendNumberEdit->text(), "BL-1");
    EXPECT_EQ(screen->blenderEdit->text(), "王师傅");
    EXPECT_EQ(screen->blendVarietyCombo->currentText(), "大红袍");
    EXPECT_EQ(screen->blendDatePicker->date(), QDate(2026, 6, 3));
    EXPECT_EQ(screen->blendFilterPicker->date(), QDate(2026, 6, 3));
}

TEST_F(Blending, VarietyAndOriginAreThePortionsSharedOnesOrAskedFor)
{
    // B takes each case's variety and origin. A shared value is offered as it is. Differing
    // origins offer 拼配. A differing variety leaves the variety empty, so the clerk has to choose.
    struct Case {
        const char *varietyB, *originB;
        const char *offeredVariety, *offeredOrigin;
    } cases[] = {{"龙井", "杭州", "龙井", "杭州"}, {"龙井", "安溪", "龙井", "拼配"}, {"碧螺春", "杭州", "", "杭州"}};
    LotRow a;
    a.number = "A";
    lot(a);
    for (int i = 0; i < 3; ++i) {
        LotRow b;
        b.number = "B" + QString::number(i);
        b.variety = cases[i].varietyB;
        b.origin = cases[i].originB;
        lot(b);
    }
    open();
    screen->screenTabs->setCurrentWidget(screen->blendPage);
    QCoreApplication::processEvents();
    for (int i = 0; i < 3; ++i) {
        const Case &c = cases[i];
        const QString number = "BL-" + QString::number(i);
        addPortion("A", "1");
        addPortion("B" + QString::number(i), "1");
        EXPECT_EQ(screen->blendVarietyCombo->currentText(), c.offeredVariety) << i;
        EXPECT_EQ(screen->blendOriginCombo->currentText(), c.offeredOrigin) << i;
        // Dialogs are cleared so that only the messages of the store are checked.
        dialogs.Clear();
        store(number);
        // An empty offered variety blocks the store with a notice. After a variety is typed, the
        // second store goes through.
        if (QString(c.offeredVariety).isEmpty()) {
            // The clerk must choose: nothing is stored until a variety is given.
            EXPECT_EQ(dialogs.Texts(), QStringList({"请选择品种!"}));
            EXPECT_EQ(scalar("Select count(*) From 库存管理 where 编号 = " + QuotedStr(number)), "0");
            screen->blendVarietyCombo->setCurrentText("拼配绿茶");
            store(number);
        }
        // 品种 and 产地 are joined with '|' so a single query checks both stored values.
        EXPECT_EQ(scalar("Select 品种 || '|' || 产地 From 库存管理 where 编号 = " + QuotedStr(number)),
                  QString(c.offeredVariety).isEmpty() ? "拼配绿茶|" + QString(c.offeredOrigin)
                                                      : QString(c.offeredVariety) + "|" + c.offeredOrigin);
    }
    // An origin cleared is asked for too.
    addPortion("A", "1");
    // With the origin emptied, the store is refused before anything is written.
    screen->blendOriginCombo->setCurrentText("");
    dialogs.Clear();
    store("BL-9");
    EXPECT_EQ(dialogs.Texts(), QStringList({"请输入产地!"}));
    EXPECT_EQ(scalar("Select count(*) From 库存管理 where 编号 = 'BL-9'"), "0");
}

TEST_F(Blending, ALotNumberWithABlankAndAQuoteComesBackWhole)
{
    LotRow r;
    r.number = "O'Neil 01";
    r.netPrice = "40";
    lot(r);
    open();
    // 2.5 kg at 40 gives an amount of 100. The number with a blank and a quote has to come back
    // whole both in the list and after a reload.
    addPortion("O'Neil 01", "2.5");
    EXPECT_EQ(portions(), QStringList({"O'Neil 01|2.5|40|100"}));
    screen->blenderEdit->setText("D'Arcy");
    store("配'茶 1");
    ASSERT_EQ(listed(screen->blendsGrid), QStringList({"配'茶 1"}));
    clickLot(screen->blendsGrid, "配'茶 1");
    EXPECT_EQ(portions(), QStringList({"O'Neil 01|2.5|40|100"}));
    EXPECT_EQ(screen->blenderEdit->text(), "D'Arcy");
}

// One press of the store button. notice is the single notice expected, and stored says whether a
// blend row and its confirm question follow.
struct AddGate {
    const char *number, *salePrice;
    bool autoNumber;
    bool portion;     // one portion of A in the list
    const char *notice; // empty: stored, or nothing at all when not stored
    bool stored;
};

void PrintTo(const AddGate &c, std::ostream *os)
{
    *os << c.number << '/' << c.salePrice << (c.autoNumber ? " auto" : "") << (c.portion ? "" : " no portion");
}

class BlendAddGate : public Blending, public ::testing::WithParamInterface<AddGate> {};

// The confirm question is asked only for cases that store. A refused store keeps the portion list
// as it was.
TEST_P(BlendAddGate, NeedsANumberAPortionAndASalePriceAboveZero)
{
    const AddGate c = GetParam();
    twoLots();
    if (c.portion)
        addPortion("A", "2");
    screen->autoNumberCheck->setChecked(c.autoNumber);
    store(c.number, c.salePrice);
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Confirm), c.stored ? 1 : 0);
    const QString notice = QString::fromUtf8(c.notice);
    if (!notice.isEmpty())
        EXPECT_EQ(dialogs.Texts(), QStringList({notice}));
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Notice), notice.isEmpty() ? 0 : 1);
    EXPECT_EQ(scalar("Select count(*) From 库存管理 where 配茶 = 1"), c.stored ? "1" : "0");
    if (!c.stored)
        EXPECT_EQ(portions().size(), c.portion ? 1 : 0);
}

// A sale price of zero or below is refused with or without auto numbering. An empty number stores
// nothing and raises no notice. No portion gives its own notice. 0.5 is enough.
INSTANTIATE_TEST_SUITE_P(Cases, BlendAddGate,
                         ::testing::Values(AddGate{"BL", "0", false, true, "销售单价必须大于0!", false},
                                           AddGate{"BL", "0", true, true, "销售单价必须大于0!", false},
                                           AddGate{"BL", "0.0", false, true, "销售单价必须大于0!", false},
                                           AddGate{"BL", "-3", false, true, "销售单价必须大于0!", false},
                                           AddGate{"", "120", false, true, "", false},
                                           AddGate{"", "120", true, true, "", false},
                                           AddGate{"BL", "120", false, false, "请先加入配茶!", false},
                                           AddGate{"BL", "120", true, false, "请先加入配茶!", false},
                                           AddGate{"BL", "0.5", false, true, "", true},
                                           AddGate{"BL", "120", true, true, "", true}));

TEST_F(Blending, AutoNumberingReplacesTheTypedNumber)
{
    LotRow r;
    r.number = "T1";
    r.netPrice = "45.6";
    lot(r);
    open();
    addPortion("T1", "1");
    // The cost price of the single 1 kg portion is shown with two decimals.
    ASSERT_EQ(screen->costPriceEdit->text(), "45.60");
    screen->autoNumberCheck->setChecked(true);
    screen->blendVarietyCombo->setCurrentText("铁观音");
    screen->blendDatePicker->setDate(QDate(2026, 5, 12));
    // The next confirm question is answered no, so the first store asks and writes nothing.
    dialogs.Cancel();
    store("手写编号");
    EXPECT_EQ(screen->blendNumberEdit->text(), "T0512046"); // a cancelled add keeps the generated number
    EXPECT_EQ(scalar("Select count(*) From 库存管理 where 配茶 = 1"), "0");
    // The typed number is replaced again, and the generated one is what gets stored.
    store("又一个");
    EXPECT_EQ(scalar("Select 编号 From 库存管理 where 配茶 = 1"), "T0512046");
}

// A bad value typed into one field of the tab. The field is found by its object name, and message
// is the notice that names it.
struct BlendBadNumber {
    const char *field; // object name of the field on the tab
    const char *text;
    const char *message;
};

class BlendNumbers : public Blending, public ::testing::WithParamInterface<BlendBadNumber> {};

TEST_P(BlendNumbers, AreNamedBeforeTheQuestion)
{
    const BlendBadNumber c = GetParam();
    twoLots();
    addPortion("A", "2");
    screen->blendNumberEdit->setText("BL");
    screen->blendSalePriceEdit->setText("120");
    // The assertion stops the test if no LabeledEdit has that object name.
    auto *field = screen->findChild<LabeledEdit *>(c.field);
    ASSERT_NE(field, nullptr);
    field->setText(c.text);
    // The bad value must be named before the confirm question: no row is written, and the field
    // and the portion are left as typed.
    screen->addBlendButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({c.message}));
    EXPECT_EQ(scalar("Select count(*) From 库存管理 where 配茶 = 1"), "0");
    EXPECT_EQ(field->text(), c.text);
    EXPECT_EQ(portions().size(), 1);
}

// An empty cost price, total amount or sale price, a total weight of "5..", and a sale price
// holding a quote are each refused with their own field's notice.
INSTANTIATE_TEST_SUITE_P(Cases, BlendNumbers,
                         ::testing::Values(BlendBadNumber{"LabeledEdit4", "", "请输入正确的成本单价!"},
                                           BlendBadNumber{"LabeledEdit6", "5..", "请输入正确的配茶总重!"},
                                           BlendBadNumber{"LabeledEdit9", "", "请输入正确的总金额!"},
                                           BlendBadNumber{"LabeledEdit11", "", "请输入正确的销售单价!"},
                                           BlendBadNumber{"LabeledEdit11", "1'0", "请输入正确的销售单价!"}));

TEST_F(Blending, CorrectingALoadedBlendStoresItsPortionsAndMovesTheDifference)
{
    twoLots();
    addPortion("A", "2");
    addPortion("B", "3");
    store("BL-2");
    const qint64 blend = scalar("Select ID From 库存管理 where 配茶 = 1").toLongLong();
    dialogs.Clear();
    // Nothing has been loaded from the blends grid yet, so the change button asks for a record
    // first.
    screen->changeBlendButton->click(); // no blend loaded yet
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!"}));
    dialogs.Clear();

    // The loaded blend loses its A portion and gets a new sale price and a blender name holding a
    // quote before the correction.
    clickLot(screen->blendsGrid, "BL-2");
    selectPortion(0);
    screen->removePortionButton->click();
    screen->blendSalePriceEdit->setText("99.5");
    screen->blenderEdit->setText("O'Hara");
    screen->changeBlendButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定修改此商品资料!"}));
    EXPECT_EQ(column(blend, "总重量"), "3");
    EXPECT_EQ(column(blend, "总金额"), "150");
    EXPECT_EQ(column(blend, "净茶价"), "50");
    EXPECT_EQ(column(blend, "销售单价"), "99.5");
    EXPECT_EQ(column(blend, "配茶师"), "O'Hara");
    // The portion taken out goes back to its lot, and the blend holds what is left.
    EXPECT_EQ(column(blend, "剩余重量"), "3");
    EXPECT_EQ(column(blend, "配茶详细"), "B  3 50 150\r\n");
    EXPECT_EQ(column(idA, "剩余重量"), "10");
    EXPECT_EQ(column(idB, "剩余重量"), "5");
    EXPECT_TRUE(portions().isEmpty());
    EXPECT_TRUE(screen->blendNumberEdit->text().isEmpty());

    // A bad number is named; a cancelled question writes nothing.
    clickLot(screen->blendsGrid, "BL-2");
    // An empty sale price is named before the question. A cancelled question then leaves the
    // stored 99.5.
    screen->blendSalePriceEdit->setText("");
    dialogs.Clear();
    screen->changeBlendButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请输入正确的销售单价!"}));
    screen->blendSalePriceEdit->setText("1");
    dialogs.Clear();
    dialogs.Cancel();
    screen->changeBlendButton->click();
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Confirm), 1);
    EXPECT_EQ(column(blend, "销售单价"), "99.5");
}

// Two presses of the store, change or delete buttons, found by caption. blendsLeft is the count of
// blend rows expected at the end.
struct WritePair {
    const char *first, *second; // "添加", "修改" or "删除", pressed on a loaded blend and confirmed
    int blendsLeft;
};

void PrintTo(const WritePair &c, std::ostream *os)
{
    *os << c.first << " then " << c.second;
}

class BlendWrites : public Blending, public ::testing::WithParamInterface<WritePair> {
protected:
    // Returns the one of the three blend buttons whose caption matches, or null when none does.
    QPushButton *button(const char *caption)
    {
        for (QPushButton *b : {screen->addBlendButton, screen->changeBlendButton, screen->deleteBlendButton})
            if (b->text() == QString::fromUtf8(caption))
                return b;
        return nullptr;
    }
};

TEST_P(BlendWrites, TheLoadedBlendIsForgottenAfterEachWrite)
{
    const WritePair c = GetParam();
    twoLots();
    addPortion("A", "2");
    store("BL");
    const qint64 blend = scalar("Select ID From 库存管理 where 配茶 = 1").toLongLong();
    clickLot(screen->blendsGrid, "BL");
    ASSERT_EQ(screen->SelectedBlend(), QString::number(blend));
    // Every confirmed write drops the loaded blend. The second press then finds nothing loaded,
    // except that 添加 stores a second copy of the blend.
    button(c.first)->click();
    EXPECT_TRUE(screen->SelectedBlend().isEmpty());
    dialogs.Clear();
    button(c.second)->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!"}));
    EXPECT_EQ(scalar("Select count(*) From 库存管理 where 配茶 = 1").toInt(), c.blendsLeft);
    // Unless the first press deleted it, the original row still holds its number, its 2 kg weight
    // and its 120 sale price.
    if (QString(c.first) != "删除") {
        EXPECT_EQ(column(blend, "编号"), "BL");
        EXPECT_EQ(column(blend, "总重量"), "2");
        EXPECT_EQ(column(blend, "销售单价"), "120");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BlendWrites,
                         ::testing::Values(WritePair{"修改", "修改", 1}, WritePair{"修改", "删除", 1},
                                           WritePair{"添加", "删除", 2}, WritePair{"添加", "修改", 2},
                                           WritePair{"删除", "修改", 0}, WritePair{"删除", "删除", 0}),
                         [](const ::testing::TestParamInfo<WritePair> &info) { return std::to_string(info.index); });

TEST_F(Blending, AChangeOfABlendDeletedMeanwhileSaysSoAndKeepsTheTab)
{
    twoLots();
    addPortion("A", "2");
    store("BL");
    clickLot(screen->blendsGrid, "BL");
    // The row is deleted behind the tab's back, so the tab still holds a loaded blend that no
    // longer exists.
    Run("delete from 库存管理 where 配茶 = 1"); // as the stock tab's 删除 does
    screen->blendSalePriceEdit->setText("130");
    dialogs.Clear();
    screen->changeBlendButton->click();
    // The question is asked first, and the missing row is reported only when the write finds
    // nothing. The tab keeps its edits, forgets the blend and refreshes its grid to empty.
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定修改此商品资料!", "所选记录已不存在，请在列表中重新选择!"}));
    EXPECT_EQ(screen->blendSalePriceEdit->text(), "130");
    EXPECT_EQ(portions(), QStringList({"A|2|100|200"}));
    EXPECT_TRUE(screen->SelectedBlend().isEmpty());
    EXPECT_TRUE(listed(screen->blendsGrid).isEmpty());
}

TEST_F(Blending, DeletingABlendLeavesItsLots)
{
    twoLots();
    addPortion("A", "2");
    store("BL-3");
    dialogs.Clear();
    // The delete button also requires a blend to be loaded first.
    screen->deleteBlendButton->click(); // no blend loaded yet
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!"}));
    clickLot(screen->blendsGrid, "BL-3");
    dialogs.Clear();
    // The delete action asks, and the cancelled question keeps the row.
    dialogs.Cancel();
    screen->deleteBlendAction->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定删除此商品!"}));
    EXPECT_EQ(scalar("Select count(*) From 库存管理 where 配茶 = 1"), "1");
    screen->deleteBlendButton->click();
    EXPECT_EQ(scalar("Select count(*) From 库存管理 where 配茶 = 1"), "0");
    EXPECT_TRUE(listed(screen->blendsGrid).isEmpty());
    // The 2 kg taken from A when storing is back, since A reads 10 again after the deletion.
    EXPECT_EQ(column(idA, "剩余重量"), "10");
}

TEST_F(Blending, ARefusedBlendWriteIsReportedAndTheTabKeepsItsContents)
{
    twoLots();
    addPortion("A", "2");
    // The trigger makes every insert fail inside the database, so the store must show the
    // database's message in an error box.
    conn().ExecuteNative("CREATE TRIGGER t BEFORE INSERT ON 库存管理 BEGIN SELECT RAISE(ABORT,'磁盘已满'); END");
    store("BL-4");
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    EXPECT_TRUE(dialogs.Texts().last().contains("磁盘已满"));
    // The failed store leaves the tab as it was, with the number, the portion and the totals kept.
    EXPECT_EQ(screen->blendNumberEdit->text(), "BL-4");
    EXPECT_EQ(portions().size(), 1);
    EXPECT_EQ(totals(), QStringList({"2", "200", "100.00"}));
}

TEST_F(Blending, ARefusedCorrectionOrDeletionIsReportedAndTheBlendStays)
{
    twoLots();
    addPortion("A", "2");
    store("BL-5");
    clickLot(screen->blendsGrid, "BL-5");
    // Both updates and deletes are aborted, so neither the change nor the delete button can write.
    conn().ExecuteNative("CREATE TRIGGER t1 BEFORE UPDATE ON 库存管理 BEGIN SELECT RAISE(ABORT,'只读'); END");
    conn().ExecuteNative("CREATE TRIGGER t2 BEFORE DELETE ON 库存管理 BEGIN SELECT RAISE(ABORT,'只读'); END");
    screen->blendSalePriceEdit->setText("77");
    for (QPushButton *button : {screen->changeBlendButton, screen->deleteBlendButton}) {
        dialogs.Clear();
        button->click();
        EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 1) << button->objectName().toStdString();
        EXPECT_TRUE(dialogs.Texts().last().contains("只读"));
        EXPECT_EQ(screen->blendNumberEdit->text(), "BL-5");
        EXPECT_EQ(screen->blendSalePriceEdit->text(), "77");
        EXPECT_EQ(portions(), QStringList({"A|2|100|200"}));
    }
    // The stored sale price is still 120 after both refused writes.
    EXPECT_EQ(scalar("Select 销售单价 From 库存管理 where 配茶 = 1"), "120");
}

TEST_F(Blending, TheNumberFilterOfAllStockShowsInBothGrids)
{
    LotRow a, b, c;
    a.number = "P2";
    b.number = "P1";
    b.supplier = "丙茶厂";
    c.number = "p2";
    c.date = "2026-07-07";
    lot(a);
    lot(b);
    lot(c);
    open();
    screen->screenTabs->setCurrentWidget(screen->blendPage);
    // Filter index 1 matches on the number. "P2" finds P2 and p2, and the blending tab's stock
    // grid shows the same rows.
    screen->allStockFilterCombo->setCurrentIndex(1);
    screen->allStockFilterEdit->setText("P2");
    screen->allStockQueryButton->click();
    EXPECT_EQ(listed(screen->allStockGrid).size(), 2);
    EXPECT_FALSE(listed(screen->allStockGrid).contains("P1"));
    EXPECT_EQ(listed(screen->stockGrid), listed(screen->allStockGrid));

    // Switching the filter empties the text. Index 2 filters on the supplier.
    screen->allStockFilterCombo->setCurrentIndex(2);
    EXPECT_TRUE(screen->allStockFilterEdit->text().isEmpty());
    screen->allStockFilterEdit->setText("丙茶厂");
    screen->allStockQueryButton->click();
    EXPECT_EQ(listed(screen->stockGrid), QStringList({"P1"}));

    // Index 3 filters by date and shows the date picker, which starts at today.
    screen->allStockFilterCombo->setCurrentIndex(3);
    EXPECT_EQ(screen->allStockFilterPicker->date(), QDate::currentDate());
    EXPECT_TRUE(screen->allStockFilterPicker->isVisible());
    screen->allStockFilterPicker->setDate(QDate(2026, 7, 7));
    screen->allStockQueryButton->click();
    EXPECT_EQ(listed(screen->allStockGrid), QStringList({"p2"}));

    // Index 0 lists every lot.
    screen->allStockFilterCombo->setCurrentIndex(0);
    screen->allStockQueryButton->click();
    EXPECT_EQ(listed(screen->allStockGrid), QStringList({"P2", "P1", "p2"})); // oldest first
}

TEST_F(Blending, BlendFiltersAndPopups)
{
    twoLots();
    addPortion("A", "1");
    screen->blenderEdit->setText("甲师傅");
    screen->blendDatePicker->setDate(QDate(2026, 1, 5));
    store("X1");
    addPortion("A", "1");
    screen->blenderEdit->setText("乙师傅");
    screen->blendVarietyCombo->setCurrentText("水仙");
    screen->blendDatePicker->setDate(QDate(2026, 1, 6));
    store("X2");
    // The blend grid lists the newest first when the tab opens.
    EXPECT_EQ(listed(screen->blendsGrid), QStringList({"X2", "X1"})); // newest first when opened

    // Index 3 of the blend filter matches on the blender.
    screen->blendFilterCombo->setCurrentIndex(3);
    screen->blendFilterEdit->setText("甲师傅");
    screen->blendQueryButton->click();
    EXPECT_EQ(listed(screen->blendsGrid), QStringList({"X1"}));
    screen->reloadBlendsAction->trigger(); // 重新导入: oldest first
    EXPECT_EQ(listed(screen->blendsGrid), QStringList({"X1", "X2"}));
    clickLot(screen->blendsGrid, "X2");
    // Each context filter takes its value from the clicked row and shows it in the filter widget
    // that fits.
    screen->filterBlendByVarietyAction->trigger(); // 筛选此品种
    EXPECT_EQ(listed(screen->blendsGrid), QStringList({"X2"}));
    screen->reloadBlendsAction->trigger();
    clickLot(screen->blendsGrid, "X1");
    screen->filterBlendByDateAction->trigger(); // 筛选此入库日期
    EXPECT_TRUE(screen->blendFilterPicker->isVisible());
    EXPECT_EQ(listed(screen->blendsGrid), QStringList({"X1"}));
    screen->filterBlendByNumberAction->trigger(); // 筛选此编号
    EXPECT_EQ(listed(screen->blendsGrid), QStringList({"X1"}));
    EXPECT_TRUE(screen->blendFilterEdit->isVisible());
    screen->filterByBlenderAction->trigger(); // 筛选此配茶师
    EXPECT_EQ(listed(screen->blendsGrid), QStringList({"X1"}));
    EXPECT_EQ(screen->blendFilterEdit->text(), "甲师傅");

    DBGrid *g = screen->blendsGrid;
    screen->reloadBlendsAction->trigger();
    // The footer sums both 1 kg blends: 2.000 Kg, and 2 × 100 = ￥200.00.
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("净茶价")), "总计：");
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("总重量")), "2.000 Kg");
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("总金额")), "￥200.00");
}

TEST_F(Blending, TheAutoNumberTickIsStoredAtOnceAndReadOnTheNextOpening)
{
    open();
    EXPECT_FALSE(screen->autoNumberCheck->isChecked());
    // The click alone writes the setting, so the INI file already holds it before the screen
    // closes.
    screen->autoNumberCheck->click();
    IniFile ini(ProgramPath("config.ini"));
    EXPECT_TRUE(BlendAutoNumber(ini));
    // Deleting the screen and opening it again shows that the stored tick is read at startup.
    delete screen.data();
    open();
    EXPECT_TRUE(screen->autoNumberCheck->isChecked());
    screen->autoNumberCheck->click();
    EXPECT_FALSE(BlendAutoNumber(ini));
}

TEST_F(Blending, ATickThatCannotBeStoredSaysSo)
{
    // A folder at the file's path makes the setting impossible to write, so the click must end in
    // an error box.
    QDir().mkpath(ProgramPath("config.ini")); // a folder where the file should be
    open();
    screen->autoNumberCheck->click();
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
}

TEST_F(Blending, APartOfASupplierInAllStockListsTheLotsHoldingItAndSaysSo)
{
    LotRow a, b;
    a.number = "P1";
    a.supplier = "悦来茶庄";
    b.number = "P2";
    b.supplier = "丙茶厂";
    lot(a);
    lot(b);
    open();
    screen->screenTabs->setCurrentWidget(screen->blendPage);
    // The notice label sits beside the stock filter and is found by its object name.
    const QLabel *notice = screen->findChild<QLabel *>("ComboBox3Notice");
    ASSERT_NE(notice, nullptr);
    screen->allStockFilterCombo->setCurrentIndex(2);
    // "悦来" is only part of the supplier's name. It still finds P1, and the label says that a
    // partial match was used.
    screen->allStockFilterEdit->setText("悦来");
    screen->allStockQueryButton->click();
    EXPECT_EQ(listed(screen->allStockGrid), QStringList({"P1"}));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), PartialMatchNotice("悦来"));
    // An exact supplier name hides the notice again.
    screen->allStockFilterEdit->setText("丙茶厂");
    screen->allStockQueryButton->click();
    EXPECT_EQ(listed(screen->allStockGrid), QStringList({"P2"}));
    EXPECT_FALSE(notice->isVisible());
}

} // namespace
