/*
 * Drives the sales records screen through its widgets against a test database and checks what ends
 * up stored. Rows are inserted with plain SQL, the screen is opened, a sale is loaded by clicking
 * its grid row, fields are edited and buttons or popup actions pressed; the stored row, the lot's
 * remaining weight, the dialog texts and the grid and footer are then compared. SalesRecords
 * supplies these helpers, and its TearDown checks after every test that each lot's stock journal
 * still balances. Parameterized suites cover corrections, rejected input, the "=" button and the
 * scale flag; SaleDebts sets the client's main window and toolbar hook for the debts window.
 */
#include "datalayer/clientstate.h"
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "widgets/labelededit.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/runsql.h"
#include "datalayer/datamodule.h"
#include "datalayer/textmatch.h"
#include "datalayer/transaction.h"
#include "finance/debtswindow.h"
#include "sales/salerecordstatements.h"
#include "sales/salesrecordsscreen.h"
#include "tests/support/screentest.h"
#include "tests/support/stockcheck.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Fixture shared by every test here; it owns the screen through a QPointer so the pointer turns
// null if Qt deletes the screen first.
class SalesRecords : public ScreenTest {
protected:
    // Whatever the test did to stock, every lot's journal adds up to its weight.
    void TearDown() override { ExpectStockJournalBalanced(conn()); }

    // The screen and a debts window still alive are deleted here; deleting through a QPointer's
    // data() is harmless once the object is gone, since it is then null.
    ~SalesRecords() override
    {
        delete screen.data();
        delete g_debtsWindow;
    }

    // A lot and one sale of it at the counter, as the front desk writes them.
    static qint64 lot(const QString &number, double remaining)
    {
        // Remaining and total weight are set alike; the new lot's key comes from NewestLot.
        Run("insert into 库存管理(编号,品种,产地,毛净茶,剩余重量,总重量,销售单价,入库日期) values(" + QuotedStr(number) +
            ",'龙井','杭州','净茶'," + QString::number(remaining) + ',' + QString::number(remaining) + ",38,'2026-03-01')");
        return NewestLot();
    }
    // The sale is written straight into the table, so it does not lower its lot's stock; the total
    // is price times weight (40 × 2.5 gives 100) and what was received is given separately, so a
    // sale can be left owing.
    static qint64 sale(const QString &number, const QString &customer, double price, double weight, double received,
                       const QString &date = "2026-03-02", const QString &variety = "龙井")
    {
        Run("insert into 销售记录(编号,品种,产地,客户,客户类型,日期,单价,重量,总金额,备注,毛净茶,实收款) values(" +
            QuotedStr(number) + ',' + QuotedStr(variety) + ",'杭州'," + QuotedStr(customer) + ",'零售客户','" + date +
            "'," + QString::number(price) + ',' + QString::number(weight) + ',' + QString::number(price * weight) +
            ",'备注：','净茶'," + QString::number(received) + ')');
        // The newest key is the row just inserted, as nothing else writes during a test.
        return Scalar("Select max(ID) From 销售记录").toLongLong();
    }
    static QString stored(qint64 id, const char *column)
    {
        // The column name is pasted into the statement; a sale no longer stored yields an empty
        // text, which the delete test relies on.
        return Scalar(QStringLiteral("Select ") + QString::fromUtf8(column) + " From 销售记录 where ID = " +
                      QString::number(id));
    }
    static QString remaining(qint64 lotId)
    {
        return Scalar("Select 剩余重量 From 库存管理 where ID = " + QString::number(lotId));
    }
    static int saleCount() { return Scalar("Select count(*) From 销售记录").toInt(); }

    SalesRecordsScreen *open()
    {
        // The global is set as well, as the screen's own code may look for itself through it.
        screen = g_salesRecordsScreen = new SalesRecordsScreen();
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }
    // The column's texts in the grid's current row order.
    QStringList listed(const char *column = "编号") { return Listed(screen->salesGrid, QString::fromUtf8(column)); }
    QString footer(const char *column)
    {
        return screen->salesGrid->FooterCellText(screen->salesGrid->ColumnIndex(QString::fromUtf8(column)));
    }
    // Loads the sale with this key, wherever the list shows it.
    void load(qint64 id)
    {
        // The screen's rows come from the data module's sales query, so the row index found there
        // is the grid row to click.
        const Query *q = g_dataModule->salesQuery;
        for (int r = 0; r < q->RecordCount(); ++r)
            if (q->Text(r, q->FieldIndex("ID")) == QString::number(id)) {
                ClickRow(screen->salesGrid, r);
                // Loading must set the screen's key to this sale; the modify and delete buttons
                // act on that key.
                ASSERT_EQ(screen->SaleId(), id);
                return;
            }
        FAIL() << "sale " << id << " is not listed";
    }
    // A weight typed over, priced with "=".
    void reprice(const QString &weight)
    {
        screen->weightEdit->setText(weight);
        // Pressing "=" recomputes the total from the price and this weight.
        screen->computeTotalButton->click();
    }
    void filter(int choice, const QString &value)
    {
        // The filter choice is the combo index; 5 is the customer and 6 the payment method, as the
        // tests below use them.
        screen->filterFieldCombo->setCurrentIndex(choice);
        screen->filterEdit->setText(value);
        screen->queryButton->click();
    }

    QPointer<SalesRecordsScreen> screen;
};

// One correction: the edit to make, whether "=" is pressed after it, and the texts expected in the
// stored row.
struct Correction {
    const char *what;
    std::function<void(SalesRecordsScreen *)> edit;
    bool pressEquals;
    const char *price, *weight, *amount, *received, *customer;
};

// Names the case by its description in gtest output instead of dumping the struct's bytes.
void PrintTo(const Correction &c, std::ostream *os)
{
    *os << c.what;
}

class SaleCorrections : public SalesRecords, public ::testing::WithParamInterface<Correction> {};

TEST_P(SaleCorrections, StoreExactlyWhatTheBoxesShowAndMoveStockByTheWeightChanged)
{
    const Correction c = GetParam();
    // The lot holds 7.5 after both sales; only the second sale, 2.5 kg at 40 with 80 received, is
    // corrected.
    const qint64 l = lot("A1", 7.5);
    sale("A1", "张三", 38, 1, 38);
    const qint64 id = sale("A1", "李四", 40, 2.5, 80);
    open();
    load(id);
    c.edit(screen);
    if (c.pressEquals)
        screen->computeTotalButton->click();
    screen->modifyButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定修改此销售记录!"})) << c.what;
    EXPECT_EQ(stored(id, "单价"), c.price) << c.what;
    EXPECT_EQ(stored(id, "重量"), c.weight) << c.what;
    EXPECT_EQ(stored(id, "总金额"), c.amount) << c.what;
    EXPECT_EQ(stored(id, "实收款"), c.received) << c.what;
    EXPECT_EQ(stored(id, "客户"), c.customer) << c.what;
    EXPECT_EQ(stored(id, "编号"), "A1");
    // The lot gives (or takes back) what the sale's weight changed by, and nothing else.
    EXPECT_EQ(remaining(l), FormatGeneral(7.5 - (QString(c.weight).toDouble() - 2.5))) << c.what;
    EXPECT_EQ(stored(id - 1, "重量"), "1") << "the other sale of the lot stays as it was";
    // The fields keep their values and still name the sale: it can be saved again.
    EXPECT_EQ(screen->SaleId(), id);
    // The total box keeps the stored total afterwards, so a second save would write the same row
    // again.
    EXPECT_EQ(screen->totalEdit->text().toDouble(), QString(c.amount).toDouble());
}

// Without "=", the typed weight 3 is stored while the total stays 100 and received 80; with "="
// the total becomes 40 × 3 = 120 and received follows it; price 36.5 × 2.5 gives 91.25; a customer
// name holding a single quote must be stored as typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaleCorrections,
    ::testing::Values(
        Correction{"weight, total kept", [](SalesRecordsScreen *s) { s->weightEdit->setText("3"); }, false, "40", "3", "100",
                   "80", "李四"},
        Correction{"weight, then =", [](SalesRecordsScreen *s) { s->weightEdit->setText("3"); }, true, "40", "3", "120", "120",
                   "李四"},
        Correction{"price, then =", [](SalesRecordsScreen *s) { s->priceEdit->setText("36.5"); }, true, "36.5", "2.5",
                   "91.25", "91.25", "李四"},
        Correction{"customer with a quote",
                   [](SalesRecordsScreen *s) {
                       s->customerCombo->setCurrentText("O'Brien茶庄");
                       s->receivedEdit->setText("100");
                   },
                   false, "40", "2.5", "100", "100", "O'Brien茶庄"}));

// "=" fills 实收款 with the new total as the front desk does, but a sale on credit still
// received nothing: its debt, not its takings, follows the total.
TEST_F(SalesRecords, EqualsLeavesACreditSaleReceivingNothing)
{
    // A sale that received nothing, then marked as on credit directly in the table.
    const qint64 id = sale("B1", "张三", 20, 1, 0);
    Run("UPDATE 销售记录 SET 付款方式 = '赊账' WHERE ID = " + QString::number(id));
    open();
    load(id);
    screen->weightEdit->setText("2");
    screen->computeTotalButton->click();
    // 20 × 2 is shown with two decimals; received stays 0 because the sale is on credit.
    EXPECT_EQ(screen->totalEdit->text(), "40.00");
    EXPECT_EQ(screen->receivedEdit->text().toDouble(), 0);
}

// Every other panel field is saved on modify, including a remark holding a newline and a single
// quote.
TEST_F(SalesRecords, EverythingElseOnThePanelIsStoredToo)
{
    const qint64 id = sale("B1", "张三", 20, 1, 20);
    open();
    load(id);
    screen->teaKindCombo->setCurrentText("毛茶");
    screen->varietyCombo->setCurrentText("碧螺春");
    screen->originCombo->setCurrentText("苏州");
    screen->customerTypeCombo->setCurrentText("批发客户");
    screen->saleDatePicker->setDate(QDate(2026, 4, 5));
    screen->remarkText->setPlainText("备注：\n'赊账' 一周");
    screen->modifyButton->click();
    EXPECT_EQ(stored(id, "毛净茶"), "毛茶");
    EXPECT_EQ(stored(id, "品种"), "碧螺春");
    EXPECT_EQ(stored(id, "产地"), "苏州");
    EXPECT_EQ(stored(id, "客户类型"), "批发客户");
    EXPECT_EQ(stored(id, "日期"), "2026-04-05");
    EXPECT_EQ(stored(id, "备注"), "备注：\n'赊账' 一周");
    // The lot number box cannot be typed in: a correction stays with its lot.
    EXPECT_TRUE(screen->lotNumberEdit->Edit()->isReadOnly());
    EXPECT_TRUE(screen->totalEdit->Edit()->isReadOnly());
}

struct BadInput {
    const char *what;
    std::function<void(SalesRecordsScreen *)> edit;
    const char *notice;
};

void PrintTo(const BadInput &c, std::ostream *os)
{
    *os << c.what;
}

class SaleInputs : public SalesRecords, public ::testing::WithParamInterface<BadInput> {};

// Each bad box is reported by its own notice alone, with no confirm question before it, and the
// stored price, weight, kind and received stay as inserted.
TEST_P(SaleInputs, AreCheckedBeforeAnyQuestionAndWriteNothing)
{
    const qint64 id = sale("C1", "张三", 40, 2.5, 80);
    open();
    load(id);
    GetParam().edit(screen);
    screen->modifyButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({GetParam().notice}));
    EXPECT_EQ(stored(id, "单价"), "40");
    EXPECT_EQ(stored(id, "重量"), "2.5");
    EXPECT_EQ(stored(id, "毛净茶"), "净茶");
    EXPECT_EQ(stored(id, "实收款"), "80");
}

// Empty, doubled dots, a thousands comma, a negative or zero number and a kind other than the two
// allowed each count as bad input.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaleInputs,
    ::testing::Values(BadInput{"empty price", [](SalesRecordsScreen *s) { s->priceEdit->setText(""); }, "请输入正确的出售单价!"},
                      BadInput{"price 4..0", [](SalesRecordsScreen *s) { s->priceEdit->setText("4..0"); }, "请输入正确的出售单价!"},
                      BadInput{"weight abc", [](SalesRecordsScreen *s) { s->weightEdit->setText("abc"); }, "请输入正确的销售重量!"},
                      BadInput{"weight 0", [](SalesRecordsScreen *s) { s->weightEdit->setText("0"); }, "请输入正确的销售重量!"},
                      BadInput{"empty total", [](SalesRecordsScreen *s) { s->totalEdit->setText(""); }, "请输入正确的总金额!"},
                      BadInput{"received 1,000", [](SalesRecordsScreen *s) { s->receivedEdit->setText("1,000"); }, "请输入正确的实收款!"},
                      BadInput{"received -5", [](SalesRecordsScreen *s) { s->receivedEdit->setText("-5"); }, "请输入正确的实收款!"},
                      BadInput{"kind 红茶", [](SalesRecordsScreen *s) { s->teaKindCombo->setCurrentText("红茶"); },
                               "毛/净茶只能选择毛茶或净茶!"}));

struct Pricing {
    const char *price, *weight, *notice, *total, *received;
};

void PrintTo(const Pricing &c, std::ostream *os)
{
    *os << "price '" << c.price << "' weight '" << c.weight << "'";
}

class SaleEquals : public SalesRecords, public ::testing::WithParamInterface<Pricing> {};

TEST_P(SaleEquals, RecomputesTheTotalOnlyFromGoodNumbers)
{
    const Pricing c = GetParam();
    // The lot holds 1, less than any weight typed here, so a refusal for short stock would show up
    // as a notice; "=" only computes.
    const qint64 l = lot("D1", 1); // less stock than any weight here: "=" does not look at it
    const qint64 id = sale("D1", "张三", 40, 2.5, 80);
    open();
    load(id);
    screen->priceEdit->setText(c.price);
    screen->weightEdit->setText(c.weight);
    screen->computeTotalButton->click();
    // An empty notice in the case means no dialog at all.
    EXPECT_EQ(dialogs.Texts(), QString(c.notice).isEmpty() ? QStringList() : QStringList({c.notice}));
    EXPECT_EQ(screen->totalEdit->text(), c.total);
    // 实收款 follows as at the front desk (the day close counts it); a refused "=" leaves it.
    EXPECT_EQ(screen->receivedEdit->text(), c.received);
    EXPECT_EQ(remaining(l), "1");
}

// 2.675 × 1 is shown as 2.68; a refused "=" leaves the total at the stored 100 and received at 80.
INSTANTIATE_TEST_SUITE_P(Cases, SaleEquals,
                         ::testing::Values(Pricing{"40", "3", "", "120.00", "120.00"},
                                           Pricing{"2.675", "1", "", "2.68", "2.68"},
                                           Pricing{"38", "12.5", "", "475.00", "475.00"},
                                           Pricing{"", "3", "请输入正确的出售单价!", "100", "80"},
                                           Pricing{"40", "", "请输入正确的销售重量!", "100", "80"},
                                           Pricing{"40", "1.2.3", "请输入正确的销售重量!", "100", "80"}));

// The weight typed over a sale marked as weighed, and the flag text expected afterwards.
struct ScaleFlag {
    const char *what;
    const char *weight; // typed over the sale's 2.5
    const char *weighed;
};

void PrintTo(const ScaleFlag &c, std::ostream *os)
{
    *os << c.what;
}

class SaleScaleFlags : public SalesRecords, public ::testing::WithParamInterface<ScaleFlag> {};

// The sale is marked weighed directly in the table; after a new weight and "=", the flag survives
// the save only when the number equals the stored 2.5.
TEST_P(SaleScaleFlags, AWeighedSaleStaysWeighedOnlyWhileItKeepsTheScalesWeight)
{
    const ScaleFlag c = GetParam();
    lot("W1", 10);
    const qint64 id = sale("W1", "张三", 40, 2.5, 100);
    Run("update 销售记录 set 称重=true where ID = " + QString::number(id));
    open();
    load(id);
    screen->weightEdit->setText(c.weight);
    screen->computeTotalButton->click();
    screen->modifyButton->click();
    EXPECT_EQ(Scalar("Select 称重 From 销售记录 where ID = " + QString::number(id)), c.weighed) << c.what;
}

// "2.500" keeps the flag because the value matches even though the text differs; 0.842 clears it.
INSTANTIATE_TEST_SUITE_P(Cases, SaleScaleFlags,
                         ::testing::Values(ScaleFlag{"another weight typed", "0.842", "False"},
                                           ScaleFlag{"the same weight written otherwise", "2.500", "True"}));

TEST_F(SalesRecords, DeletingOneSaleOfSeveralLeavesTheOthersAndGivesItsWeightBack)
{
    // The lot holds 4 after three directly inserted sales of 1, 2 and 3 kg; deleting the 2 kg sale
    // gives it back, making 6.
    const qint64 l = lot("E1", 4);
    const qint64 a = sale("E1", "张三", 38, 1, 38);
    const qint64 b = sale("E1", "李四", 38, 2, 76);
    const qint64 c = sale("E1", "王五", 38, 3, 114);
    open();
    load(b);
    screen->deleteButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定删除此销售记录!"}));
    EXPECT_EQ(saleCount(), 2);
    EXPECT_EQ(stored(a, "客户"), "张三");
    EXPECT_EQ(stored(c, "客户"), "王五");
    EXPECT_TRUE(stored(b, "客户").isEmpty());
    EXPECT_EQ(remaining(l), "6") << "a deleted sale gives its weight back to its lot";
    EXPECT_EQ(listed("客户"), QStringList({"张三", "王五"}));
    // After a delete the number, price, weight and total boxes are emptied along with the remark.
    for (LabeledEdit *e : {screen->lotNumberEdit, screen->priceEdit, screen->weightEdit, screen->totalEdit})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_TRUE(screen->remarkText->toPlainText().isEmpty());

    // The key went with the row: neither button addresses anything now.
    dialogs.Clear();
    // With the key gone, delete and modify each answer with the select-first notice instead of
    // touching another row.
    screen->deleteButton->click();
    screen->priceEdit->setText("1");
    screen->weightEdit->setText("1");
    screen->totalEdit->setText("1");
    screen->modifyButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!", "请先在列表中选择一条记录!"}));
    EXPECT_EQ(saleCount(), 2);
    EXPECT_EQ(stored(a, "重量"), "1");
    EXPECT_EQ(stored(c, "重量"), "3");
}

TEST_F(SalesRecords, TheDeleteItemOfThePopupPressesTheButton)
{
    const qint64 id = sale("E2", "张三", 38, 1, 38);
    open();
    load(id);
    // Cancel answers only the next question, so the first trigger is declined and the second one
    // deletes.
    dialogs.Cancel();
    screen->deleteAction->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定删除此销售记录!"}));
    EXPECT_EQ(saleCount(), 1) << "cancelled";
    screen->deleteAction->trigger();
    EXPECT_EQ(saleCount(), 0);
}

TEST_F(SalesRecords, NothingIsWrittenWithoutALoadedRow)
{
    sale("F1", "张三", 38, 1, 38);
    open();
    screen->priceEdit->setText("50");
    screen->weightEdit->setText("9");
    screen->totalEdit->setText("450");
    screen->receivedEdit->setText("450");
    screen->modifyButton->click();
    screen->deleteButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!", "请先在列表中选择一条记录!"}));
    EXPECT_EQ(Scalar("Select 重量 From 销售记录"), "1");
    EXPECT_EQ(saleCount(), 1);
}

TEST_F(SalesRecords, ASaleDeletedMeanwhileIsReportedNotCorrected)
{
    const qint64 id = sale("G1", "张三", 38, 1, 38);
    open();
    load(id);
    // The row vanishes after loading, so the confirm question comes first and the write then finds
    // nothing.
    Run("DELETE FROM 销售记录 WHERE ID = " + QString::number(id));
    screen->modifyButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定修改此销售记录!", "所选记录已不存在，请在列表中重新选择!"}));
    EXPECT_EQ(saleCount(), 0);
    // The screen drops its key and the list no longer shows the deleted row.
    EXPECT_EQ(screen->SaleId(), -1);
    EXPECT_TRUE(listed().isEmpty());
}

// Both counters show a 2 kg sale; the other corrects it to 1.5 kg while this one is asked about
// 2.5 kg. This one is refused in the sale's words and nothing of its correction is stored or moved;
// the list and the fields show the other counter's 1.5 kg, and saved again the correction goes
// by it. A deletion from a screen behind another counter's change is refused the same way.
TEST_F(SalesRecords, AWriteFromAnOutOfDateScreenIsRefusedAndShowsTheSaleAsStored)
{
    const qint64 l = lot("A1", 10);
    const qint64 id = sale("A1", "张三", 40, 2, 80);
    open();
    load(id);
    // This screen asks to take 2.5 kg, 0.5 more than the stored 2.
    reprice("2.5");
    // The other counter's correction, while this one's question stands.
    const SaleRecordFields other{"净茶", "龙井", "杭州", "张三", "零售客户", QDate(2026, 3, 2), "40", "1.5", "60", "60", "备注："};
    // The hook runs when a dialog is requested; while the confirm question is open and the row
    // still holds 2 kg, the other counter's correction to 1.5 kg is written in its own
    // transaction, and the weight check keeps it from running twice.
    dialogs.onRequest = [&](const Dialogs::Request &r) {
        if (r.kind == Dialogs::Kind::Confirm && stored(id, "重量") == "2")
            EXPECT_EQ(RunTogether(conn(), [&] { CorrectSale(conn(), other, RowAsLoaded::Read(conn(), tables::Sales, id)); }),
                      Together::Done);
    };
    screen->modifyButton->click();
    // Cleared so later questions in this test do not write anything behind the screen.
    dialogs.onRequest = nullptr;
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定修改此销售记录!", kSaleChanged}));
    EXPECT_EQ(stored(id, "重量"), "1.5");
    // The other counter's correction gave 0.5 back: 10 + 0.5 = 10.5; this screen's 2.5 moved
    // nothing.
    EXPECT_EQ(remaining(l), "10.5");
    EXPECT_EQ(screen->weightEdit->text(), "1.5");
    EXPECT_EQ(screen->totalEdit->text(), "60");
    EXPECT_EQ(listed("重量"), QStringList({"1.500 Kg"}));

    dialogs.Clear();
    reprice("2.5");
    screen->modifyButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定修改此销售记录!"}));
    // Saved again from the refreshed 1.5 kg, the correction takes 1 more: 10.5 − 1 = 9.5.
    EXPECT_EQ(stored(id, "重量"), "2.5");
    EXPECT_EQ(remaining(l), "9.5");

    // A change to the remark alone, made outside the screen, is enough to refuse a delete from the
    // now stale fields.
    Run("UPDATE 销售记录 SET 备注 = '退了一半' WHERE ID = " + QString::number(id)); // another counter
    dialogs.Clear();
    screen->deleteButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定删除此销售记录!", kSaleChanged}));
    EXPECT_EQ(saleCount(), 1);
    EXPECT_EQ(remaining(l), "9.5");
    EXPECT_EQ(screen->remarkText->toPlainText(), "退了一半");
}

// A correction taking more than the lot holds is refused naming what it holds; the typed weight stays.
TEST_F(SalesRecords, ACorrectionTakingMoreThanTheLotHoldsSaysWhatItHolds)
{
    // The lot holds 0.75 while the sale's 2 kg become 3, which needs 1 more than is left; the
    // refusal names 0.750 Kg and nothing moves.
    const qint64 l = lot("A1", 0.75);
    const qint64 id = sale("A1", "张三", 40, 2, 80);
    open();
    load(id);
    reprice("3");
    screen->modifyButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定修改此销售记录!", "库存量不足! 剩余 0.750 Kg"}));
    EXPECT_EQ(stored(id, "重量"), "2");
    EXPECT_EQ(remaining(l), "0.75");
    EXPECT_EQ(screen->weightEdit->text(), "3");
}

// A filter choice with its text or date, the lot numbers expected (sorted) and the three footer
// sums expected.
struct FilterCase {
    int choice;
    const char *value;
    QDate date;
    QStringList lots;
    const char *weight, *amount, *received;
};

void PrintTo(const FilterCase &c, std::ostream *os)
{
    *os << "choice " << c.choice << " '" << c.value << "'";
}

class SaleFilters : public SalesRecords, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(SaleFilters, ListTheirRowsAndTheFooterSumsThem)
{
    const FilterCase c = GetParam();
    // Three sales: weights 1, 2 and 3 make 6; totals 10, 40 and 90 make 140; received 10, 30 and 0
    // make 40.
    sale("H1", "张三", 10, 1, 10, "2026-03-01", "龙井");
    sale("H2", "李四", 20, 2, 30, "2026-03-02", "碧螺春");
    sale("H1", "O'Brien", 30, 3, 0, "2026-03-02", "龙井");
    open();
    EXPECT_EQ(listed(), QStringList({"H1", "H2", "H1"}));
    EXPECT_EQ(footer("单价"), "总计：");
    screen->filterFieldCombo->setCurrentIndex(c.choice);
    if (c.date.isValid())
        screen->filterDatePicker->setDate(c.date);
    else
        screen->filterEdit->setText(c.value);
    screen->queryButton->click();
    // Rows tied in the sorted column have no fixed order, so the numbers are sorted before
    // comparing.
    QStringList lots = listed(); // rows equal in the sorted column come in no fixed order
    lots.sort();
    EXPECT_EQ(lots, c.lots);
    EXPECT_EQ(footer("重量"), c.weight);
    EXPECT_EQ(footer("总金额"), c.amount);
    EXPECT_EQ(footer("实收款"), c.received);
    if (c.choice != 0)
        EXPECT_TRUE(screen->filterEdit->text().isEmpty()) << "the value box is emptied after a keyed query";
}

// The lot number H1 picks the first and third sales: 1 + 3 = 4 kg, 10 + 90 = 100 total, 10 + 0 =
// 10 received; the origin matches all three; a customer holding a quote matches; a customer with
// no sales gives zero sums.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaleFilters,
    ::testing::Values(FilterCase{0, "", {}, {"H1", "H1", "H2"}, "6.000 Kg", "￥140.00", "￥40.00"},
                      FilterCase{1, "H1", {}, {"H1", "H1"}, "4.000 Kg", "￥100.00", "￥10.00"},
                      FilterCase{2, "碧螺春", {}, {"H2"}, "2.000 Kg", "￥40.00", "￥30.00"},
                      FilterCase{3, "杭州", {}, {"H1", "H1", "H2"}, "6.000 Kg", "￥140.00", "￥40.00"},
                      FilterCase{4, "", QDate(2026, 3, 2), {"H1", "H2"}, "5.000 Kg", "￥130.00", "￥30.00"},
                      FilterCase{5, "O'Brien", {}, {"H1"}, "3.000 Kg", "￥90.00", "￥0.00"},
                      FilterCase{5, "nobody", {}, {}, "0.000 Kg", "￥0.00", "￥0.00"}));

TEST_F(SalesRecords, PopupItemsFilterByTheLoadedSale)
{
    // The loaded sale shares its customer with the third sale only and its day with no other sale.
    sale("I1", "张三", 10, 1, 10, "2026-03-01");
    const qint64 b = sale("I2", "李四", 20, 2, 40, "2026-03-02");
    sale("I3", "李四", 30, 3, 90, "2026-03-03");
    open();
    load(b);
    screen->filterByCustomerAction->trigger(); // 筛选此客户
    EXPECT_EQ(listed(), QStringList({"I2", "I3"}));
    EXPECT_EQ(screen->filterFieldCombo->currentText(), "客户");
    screen->filterByDateAction->trigger(); // 筛选此日期
    EXPECT_EQ(listed(), QStringList({"I2"}));
    // Filtering by date swaps the text box for the date picker.
    EXPECT_TRUE(screen->filterDatePicker->isVisibleTo(screen));
    EXPECT_FALSE(screen->filterEdit->isVisibleTo(screen));
    screen->filterByLotNumberAction->trigger(); // 筛选此编号
    EXPECT_EQ(listed(), QStringList({"I2"}));
    screen->reloadAction->trigger(); // 重新导入
    EXPECT_EQ(listed(), QStringList({"I1", "I2", "I3"}));
    EXPECT_EQ(footer("重量"), "6.000 Kg");
}

TEST_F(SalesRecords, TheListsHoldTheReferenceValuesAndTheCustomers)
{
    Run("insert into 通讯管理(名称,类型) values('甲茶厂','供应商')");
    Run("insert into 通讯管理(名称,类型) values('老主顾','客户')");
    Run("insert into 通讯管理(名称,类型,客户类型) values('新主顾','客户','零售客户')");
    open();
    QStringList customers;
    for (int i = 0; i < screen->customerCombo->count(); ++i)
        customers << screen->customerCombo->itemText(i);
    // Only contacts of the customer type fill the customer list, in stored order.
    EXPECT_EQ(customers, QStringList({"老主顾", "新主顾"})); // a supplier is not a buyer
    EXPECT_EQ(screen->customerCombo->currentText(), "老主顾");
    EXPECT_EQ(screen->teaKindCombo->currentText(), "净茶");
    EXPECT_EQ(screen->customerTypeCombo->currentText(), "批发客户");
    EXPECT_EQ(screen->varietyCombo->count(), Scalar("Select count(*) From 品种管理").toInt());
    // The variety list holds every stored variety and starts on the first one the query returns.
    EXPECT_EQ(screen->varietyCombo->currentText(), Scalar("Select 品种 From 品种管理"));
    EXPECT_EQ(screen->saleDatePicker->date(), QDate::currentDate());
    EXPECT_EQ(screen->remarkText->toPlainText(), "备注：");
}

TEST_F(SalesRecords, ExportWritesTheListedSales)
{
    sale("J1", "张三", 10, 1, 10);
    open();
    const QString path = folder.Path("sales.csv");
    // The next save-as question is answered with this path.
    dialogs.SaveAs(path, 2);
    screen->exportButton->click();
    EXPECT_EQ(dialogs.Texts().last(), "导出成功!");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("J1"));
}

// The debts window: shown for the loaded sale, preset from it, and made afresh once closed.
class SaleDebts : public SalesRecords {
protected:
    // The main window, child-screen flag and toolbar hook are global client state, so the
    // destructor resets them for the tests that follow.
    SaleDebts()
    {
        Client().mainWindow = &mainWindow;
        Client().childOpen = true; // the sales records are the open list screen
        Client().enableToolbar = [this] { ++toolbarEnabled; };
    }
    ~SaleDebts() override
    {
        Client().mainWindow = nullptr;
        Client().childOpen = false;
        Client().enableToolbar = nullptr;
    }
    QWidget mainWindow;
    int toolbarEnabled = 0;
};

TEST_F(SaleDebts, TheDebtIsPresetFromTheSaleOnAFreshWindowEachTime)
{
    Run("insert into 通讯管理(名称,联系人,电话,类型) values('O''Brien茶庄','小王','555','客户')");
    // 40 × 2.5 is 100 with 30 received, so 70 is owed; the second sale is paid in full.
    const qint64 a = sale("K1", "O'Brien茶庄", 40, 2.5, 30, "2026-03-02");
    const qint64 b = sale("K2", "张三", 10, 1, 10, "2026-03-04");
    open();
    g_debtsWindow = new DebtsWindow(); // made with the screen, as the main window does
    QPointer<DebtsWindow> first = g_debtsWindow;
    load(a);
    screen->debtAction->trigger();
    ASSERT_EQ(g_debtsWindow, first.data()) << "the window made with the screen serves first";
    EXPECT_TRUE(first->isVisible());
    // The main window is disabled while the debts window is shown.
    EXPECT_FALSE(mainWindow.isEnabled());
    EXPECT_EQ(first->customerCombo->currentText(), "O'Brien茶庄");
    EXPECT_EQ(first->contactCombo->currentText(), "小王");
    EXPECT_EQ(first->CardValue(2), "555");
    EXPECT_EQ(first->kindCombo->currentText(), "欠款");
    EXPECT_EQ(first->amountEdit->text(), "70.00");
    EXPECT_EQ(first->dayPicker->date(), QDate(2026, 3, 2));
    first->addButton->click();
    EXPECT_EQ(Scalar("Select 客户名称 From 欠款管理"), "O'Brien茶庄");
    EXPECT_EQ(Scalar("Select 金额 From 欠款管理"), "70");
    EXPECT_EQ(Scalar("Select 日期 From 欠款管理"), "2026-03-02");
    first->close();
    // A short wait lets the closed window's deferred deletion run before the QPointer is checked.
    QTest::qWait(20);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(g_debtsWindow, nullptr);
    EXPECT_TRUE(mainWindow.isEnabled());
    // The hook is not called because the sales records remain the open list screen.
    EXPECT_EQ(toolbarEnabled, 0) << "the sales records stay the only list screen";

    // Again, from another sale: a fresh window, preset after its own opening filled its boxes.
    load(b);
    screen->debtAction->trigger();
    QPointer<DebtsWindow> second = g_debtsWindow;
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->customerCombo->currentText(), "张三");
    EXPECT_EQ(second->customerCombo->count(), 1); // the contact book's names
    // A fully paid sale presets no amount.
    EXPECT_TRUE(second->amountEdit->text().isEmpty()) << "paid in full: nothing owed";
    EXPECT_EQ(second->dayPicker->date(), QDate(2026, 3, 4));
    EXPECT_EQ(second->debtTotalEdit->text(), "70"); // the ledger's totals
    second->close();
    QTest::qWait(20);
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(mainWindow.isEnabled());
}

// A sale the counter sold on credit wrote its debt then; the popup does not write it twice,
// and a correction keeps the sale on credit.
TEST_F(SaleDebts, ASaleWhoseDebtWasWrittenAtTheCounterIsNotOwedTwice)
{
    // Nothing received and 100 recorded as owed when sold on credit; the popup must refuse to
    // record that debt again.
    const qint64 a = sale("K3", "张三", 40, 2.5, 0);
    Run("update 销售记录 set 付款方式 = '赊账', 赊欠 = 100 where ID = " + QString::number(a));
    open();
    load(a);
    EXPECT_EQ(screen->ComboBox_pay->currentText(), "赊账");
    screen->debtAction->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList({"这笔销售未付的 100.00 元已在出售时记为欠款，不能再记一次!"}));
    EXPECT_TRUE(g_debtsWindow == nullptr || !g_debtsWindow->isVisible());
    screen->remarkText->setPlainText("备注：改");
    screen->modifyButton->click();
    // The correction keeps the payment method on credit.
    EXPECT_EQ(stored(a, "付款方式"), "赊账");
    EXPECT_EQ(stored(a, "备注"), "备注：改");
}

TEST_F(SaleDebts, ADebtsWindowNeverShownGoesWithTheScreen)
{
    open();
    // A debts window made but never shown must be deleted when the screen closes, and the global
    // cleared.
    QPointer<DebtsWindow> hidden = g_debtsWindow = new DebtsWindow();
    screen->close();
    QTest::qWait(20);
    EXPECT_TRUE(hidden.isNull());
    EXPECT_EQ(g_debtsWindow, nullptr);
}

} // namespace

namespace {

// A correction re-reads its own row and a delete takes its row out, without running the list's
// statement again: a sale written meanwhile by someone else stays unlisted until the next query.
// The totals follow, and the days the write touched are counted in the statistics at once.
TEST_F(SalesRecords, AWriteRefreshesItsOwnRowAndTheStatisticsOfItsDays)
{
    lot("R1", 10);
    const qint64 a = sale("R1", "张三", 38, 1, 38);
    const qint64 b = sale("R1", "李四", 38, 2, 76, "2026-03-03");
    const qint64 c = sale("R1", "王五", 38, 3, 114);
    open();
    // Sorting by customer puts the three names in this order; the later checks show that the sort
    // survives a write.
    screen->salesGrid->TitleBtnClick(screen->salesGrid->ColumnIndex("客户")); // 李四, 王五, 张三
    ASSERT_EQ(listed("客户"), QStringList({"李四", "王五", "张三"}));
    // Written after the list was loaded, so it stays unlisted but still counts in its day's
    // statistics.
    sale("R1", "外人", 1, 1, 1);

    load(c);
    screen->customerCombo->setCurrentText("赵六");
    screen->saleDatePicker->setDate(QDate(2026, 3, 4));
    screen->modifyButton->click();
    EXPECT_EQ(listed("客户"), QStringList({"李四", "赵六", "张三"}));
    EXPECT_EQ(listed("日期"), QStringList({"2026-03-03", "2026-03-04", "2026-03-02"}));
    // The listed received amounts after the correction: 38 + 76 + 114 = 228.
    EXPECT_EQ(footer("实收款"), "￥228.00");
    EXPECT_EQ(Scalar("Select 实收款 From 销售统计 where 日期 = '2026-03-04'"), "114");
    // The corrected sale moved to its new day with its 114; the old day keeps the first sale's 38
    // and the unlisted 1.
    EXPECT_EQ(Scalar("Select 实收款 From 销售统计 where 日期 = '2026-03-02'"), "39"); // 张三 and 外人

    load(a);
    screen->deleteButton->click();
    EXPECT_EQ(listed("客户"), QStringList({"李四", "赵六"}));
    // With the first sale deleted, 76 + 114 = 190 remain listed, and its day keeps only the
    // unlisted 1.
    EXPECT_EQ(footer("实收款"), "￥190.00");
    EXPECT_EQ(Scalar("Select 实收款 From 销售统计 where 日期 = '2026-03-02'"), "1");
    EXPECT_EQ(stored(b, "客户"), "李四");
}

TEST_F(SalesRecords, ThePaymentMethodIsShownFilteredAndCorrectedThroughTheChangeLog)
{
    lot("A1", 10);
    // A sale stored without a method is listed, loaded and filtered as cash.
    const qint64 old = sale("A1", "张三", 38, 1, 38); // stored without a method: cash
    const qint64 paid = sale("A1", "李四", 38, 1, 38);
    Run("UPDATE 销售记录 SET 付款方式 = '支付宝' WHERE ID = " + QString::number(paid));
    open();
    EXPECT_EQ(listed("付款方式"), QStringList({"现金", "支付宝"}));
    filter(6, "支付宝");
    EXPECT_EQ(listed("客户"), QStringList({"李四"}));
    filter(6, "现金");
    EXPECT_EQ(listed("客户"), QStringList({"张三"}));
    load(old);
    EXPECT_EQ(screen->ComboBox_pay->currentText(), "现金");
    screen->ComboBox_pay->setCurrentText("银行卡");
    screen->modifyButton->click();
    EXPECT_EQ(stored(old, "付款方式"), "银行卡");
    // The change log records the method change with its old and new values.
    EXPECT_EQ(Scalar("Select 内容 From 修改记录 where 表名 = '销售记录' and 记录ID = " + QString::number(old)),
              "付款方式: 现金 → 银行卡");
    // "筛选此付款方式" lists the sales paid as the loaded one was.
    screen->filterByPaymentMethodAction->trigger();
    EXPECT_EQ(listed("客户"), QStringList({"张三"}));
}

// A customer filter that matches part of a name lists the sales holding it and shows the notice; a
// text matching a name whole hides it.
TEST_F(SalesRecords, APartOfACustomerListsTheSalesHoldingItTotalsThemAndSaysSo)
{
    sale("H1", "悦来茶庄", 10, 1, 10);
    sale("H2", "李四", 20, 2, 30);
    open();
    const QLabel *notice = screen->findChild<QLabel *>("ComboBox7Notice");
    ASSERT_NE(notice, nullptr);
    screen->filterFieldCombo->setCurrentIndex(5);
    screen->filterEdit->setText("悦来");
    screen->queryButton->click();
    EXPECT_EQ(listed(), QStringList({"H1"}));
    EXPECT_EQ(footer("重量"), "1.000 Kg");
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), PartialMatchNotice("悦来"));
    screen->filterEdit->setText("李四");
    screen->queryButton->click();
    EXPECT_EQ(listed(), QStringList({"H2"}));
    EXPECT_FALSE(notice->isVisible());
}

} // namespace
