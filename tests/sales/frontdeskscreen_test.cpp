/*
 * Drives the front-desk sales screen the way a clerk would, through its edits, buttons, keys and a
 * scale on a pseudo-terminal, and checks the book that results. FrontDeskSales puts lots straight
 * into 库存管理 and opens a fresh screen through open(). It then reads 销售记录 and 剩余重量 back with plain
 * queries, so each test compares what the screen showed with what was stored. Counter adds window
 * focus and key presses on top, and CounterScale adds a scale whose settings are written to
 * config.ini before the screen opens. Every test ends by checking that each lot's stock journal
 * still adds up to its weight, so a sale that moves stock without its journal line fails even
 * where the test's own checks pass.
 */
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "widgets/labelededit.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/runsql.h"
#include "datalayer/datamodule.h"
#include "datalayer/inifile.h"
#include "datalayer/textmatch.h"
#include "sales/frontdeskscreen.h"
#include "sales/salerecordstatements.h"
#include "sales/salestatements.h"
#include "scale/scalereader.h"
#include "tests/support/scalerig.h"
#include "tests/support/screentest.h"
#include "tests/support/stockcheck.h"

#include <QApplication>

#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// One 销售记录 row as sales() reads it. Text columns stay strings, and the four weight and money
// columns are floats compared with EXPECT_DOUBLE_EQ. The date is the stored text, compared with
// DateToStr or a literal such as "2026-04-02".
struct Sale {
    QString lot, customer, type, date;
    double price, weight, amount, received;
    QString remark, rawNet;
};

// Base fixture for every test here; dialogs records each message and question the screen raises,
// in order, so tests compare whole message lists.
class FrontDeskSales : public ScreenTest {
protected:
    // Whatever the test did to stock, every lot's journal adds up to its weight.
    void TearDown() override { ExpectStockJournalBalanced(conn()); }

    // screen is a QPointer, so if the screen was already deleted, data() is null and this delete
    // does nothing instead of freeing it twice.
    ~FrontDeskSales() override { delete screen.data(); }

    // Sets both total and remaining weight to remaining. The default remark "备注：" is the same
    // header the screen shows on open.
    static qint64 lot(const QString &number, double remaining, double price = 38, const QString &remark = "备注：",
                      const QString &date = "2026-03-01", const QString &variety = "龙井")
    {
        // QuotedStr escapes the number, variety and remark, which lets tests use names with
        // quotes. The date goes between plain quotes, so callers pass plain ISO dates only.
        EXPECT_TRUE(RunSQL("insert into 库存管理(编号,品种,产地,毛净茶,剩余重量,总重量,销售单价,入库日期,备注) values(" +
                               QuotedStr(number) + ',' + QuotedStr(variety) + ",'杭州','净茶'," +
                               QString::number(remaining) + ',' + QString::number(remaining) + ',' +
                               QString::number(price) + ",'" + date + "'," + QuotedStr(remark) + ')',
                           conn()))
            << conn().LastError().toStdString();
        // Journals the stored lots, so the balance checked in TearDown also covers lots made by
        // this raw insert.
        JournalStoredLots(conn());
        // The newest ID is taken as the lot just inserted; tests keep it to read that lot's 剩余重量
        // later.
        return Scalar("Select max(ID) From 库存管理").toLongLong();
    }

    // Returns the stored weight as the database renders it, so 20 less 2.5 must read "17.5", not
    // "17.50".
    static QString remaining(qint64 id)
    {
        return Scalar("Select 剩余重量 From 库存管理 where ID = " + QString::number(id));
    }

    // Reads every sale in ID order, so sales()[0] is the first stored and size() counts every row,
    // sales written directly through RecordSale included.
    static std::vector<Sale> sales()
    {
        Query q(&conn(), "check");
        q.SetSQL("Select * From 销售记录 Order By ID");
        q.Open();
        std::vector<Sale> out;
        for (q.First(); !q.Eof(); q.Next()) {
            // t and n read a column by its UTF-8 name as text or as a float; the initializer below
            // must follow Sale's field order.
            auto t = [&](const char *c) { return q.FieldByName(QString::fromUtf8(c)).AsString(); };
            auto n = [&](const char *c) { return q.FieldByName(QString::fromUtf8(c)).AsFloat(); };
            out.push_back({t("编号"), t("客户"), t("客户类型"), t("日期"), n("单价"), n("重量"), n("总金额"), n("实收款"),
                           t("备注"), t("毛净茶")});
        }
        return out;
    }

    // Sets the global g_frontDeskScreen as well as the fixture's pointer. Events are processed so
    // the initial list and any start-up notice are in place before the test acts.
    FrontDeskScreen *open()
    {
        screen = g_frontDeskScreen = new FrontDeskScreen();
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }

    // The numbers in 编号 and the remaining weights as the list shows them, top to bottom.
    QStringList listed(const char *column = "编号") { return Listed(screen->lotsGrid, QString::fromUtf8(column)); }
    // A row click loads that exact lot and sets LotId; a number only typed into the box does not.
    void clickRow(int row) { ClickRow(screen->lotsGrid, row); }

    // Looks a lot up with "查" and types the weight.
    void lookUp(const QString &number, const QString &weight)
    {
        // The number is set as text, then the lookup button loads the lot. The weight is only
        // typed, so the total stays empty until a test presses "=".
        screen->lotNumberEdit->setText(number);
        screen->lookUpButton->click();
        screen->weightEdit->setText(weight);
    }

    // Null until open() and again once the screen is deleted.
    QPointer<FrontDeskScreen> screen;
};

struct StockCase {
    const char *remaining;
    const char *weight;
    const char *left;    // 剩余重量 after the sale; empty when refused
    const char *shown;   // what the list then shows
};

// Runs SellsWhatTheLotHoldsAndNoMore once for each StockCase listed below.
class SaleStockCheck : public FrontDeskSales, public ::testing::WithParamInterface<StockCase> {};

TEST_P(SaleStockCheck, SellsWhatTheLotHoldsAndNoMore)
{
    const StockCase c = GetParam();
    const qint64 id = lot("A1", QString(c.remaining).toDouble());
    open();
    lookUp("A1", c.weight);
    screen->computeTotalButton->click();
    // An empty left marks a case the screen must refuse.
    const bool refused = QString(c.left).isEmpty();
    // The refusal names what the lot holds, to the gram.
    const QString noStock = "库存量不足! 剩余 " + QString(c.remaining) + ".000 Kg";
    // A shortage is already refused on "=". The only message is the shortage, and no total is
    // filled in.
    if (refused) {
        EXPECT_EQ(dialogs.Texts(), QStringList({noStock}));
        EXPECT_TRUE(screen->totalEdit->text().isEmpty());
        // Even with an amount typed by hand the sale is refused before any question.
        screen->totalEdit->setText("1");
        screen->receivedEdit->setText("1");
        // Cleared so that the check after 出售 sees only what 出售 itself says.
        dialogs.Clear();
    }
    // Pressed in both paths. Refused, it repeats the shortage without asking to confirm; accepted,
    // one confirm is asked and one row is written.
    screen->sellButton->click();
    if (refused) {
        EXPECT_EQ(dialogs.Texts(), QStringList({noStock}));
        EXPECT_TRUE(sales().empty());
        EXPECT_EQ(remaining(id), c.remaining);
    } else {
        // Selling exactly 10 of 10 is allowed and leaves "0", shown as "0.000 Kg", while 10.01 is
        // refused.
        EXPECT_EQ(dialogs.Count(Dialogs::Kind::Confirm), 1);
        ASSERT_EQ(sales().size(), 1u);
        EXPECT_EQ(remaining(id), c.left);
        EXPECT_EQ(listed("剩余重量"), QStringList({c.shown}));
    }
}

// The cases bound the check on both sides: exactly what is held, 0.01 over it, an ordinary
// fraction, and 0.01 kg out of 12.5, which leaves 12.49.
INSTANTIATE_TEST_SUITE_P(Cases, SaleStockCheck,
                         ::testing::Values(StockCase{"10", "10", "0", "0.000 Kg"}, StockCase{"10", "10.01", "", ""},
                                           StockCase{"10", "2.3", "7.7", "7.700 Kg"},
                                           StockCase{"12.5", "0.01", "12.49", "12.490 Kg"}));

// The panel shows 8 kg while another counter sells 3: a sale of 6 kg is refused naming the 5 kg
// the lot holds, and the panel and the list show 5. With the other sale deleted the lot holds 8
// again while the panel still says 5: "=" reads it again instead of refusing, and the sale goes on.
TEST_F(FrontDeskSales, ARefusalForStockShowsWhatTheLotHoldsNow)
{
    const qint64 id = lot("A1", 8);
    open();
    lookUp("A1", "6");
    ASSERT_EQ(screen->remainingEdit->text(), "8");
    SaleFields other;
    other.lotNumber = "A1";
    other.date = QDate(2026, 3, 2);
    other.unitPrice = "38";
    other.weight = "3";
    other.amount = other.received = "114";
    other.rawNet = "净茶";
    // Another counter's sale, written through RecordSale while the panel still shows 8; it lowers
    // the lot to 5.
    ASSERT_EQ(RecordSale(other, id, conn()), Together::Done) << conn().LastError().toStdString();
    // Kept so the same sale can be deleted later.
    const qint64 otherSale = Scalar("Select max(ID) From 销售记录").toLongLong();

    // The panel still says 8, so "=" lets 6 kg through. Only 出售, after its confirm, finds 5 and
    // refuses, which is why the two messages come in this order.
    screen->computeTotalButton->click();
    screen->sellButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定出售此商品!", "库存量不足! 剩余 5.000 Kg"}));
    EXPECT_EQ(screen->remainingEdit->text(), "5");
    EXPECT_EQ(listed("剩余重量"), QStringList({"5.000 Kg"}));
    EXPECT_EQ(sales().size(), 1u);
    EXPECT_EQ(remaining(id), "5");

    // Deleting the other sale gives its 3 kg back: the lot holds 8 again while the panel still
    // shows 5.
    ASSERT_EQ(RunTogether(conn(), [&] { DeleteSale(conn(), RowAsLoaded::Read(conn(), tables::Sales, otherSale)); }),
              Together::Done);
    dialogs.Clear();
    // From the panel's 5 alone, 6 kg would be refused. No message means "=" read the lot again
    // first, and 6 × 38 gives 228.00.
    screen->computeTotalButton->click();
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << dialogs.Texts().join('|').toStdString();
    EXPECT_EQ(screen->remainingEdit->text(), "8");
    EXPECT_EQ(listed("剩余重量"), QStringList({"8.000 Kg"}));
    EXPECT_EQ(screen->totalEdit->text(), "228.00");
    screen->sellButton->click();
    // 8 less 6 leaves 2, both in the book and on the panel.
    EXPECT_EQ(remaining(id), "2");
    EXPECT_EQ(screen->remainingEdit->text(), "2");
}

TEST_F(FrontDeskSales, PricesTheWeightAndStoresAChangedAmountReceived)
{
    const qint64 id = lot("B1", 20, 38);
    open();
    clickRow(0);
    screen->weightEdit->setText("2.5");
    QTest::keyClick(screen->weightEdit->Edit(), Qt::Key_Return); // Enter presses "="
    // 2.5 kg × 38 = 95.00, and the amount received starts equal to the total.
    EXPECT_EQ(screen->totalEdit->text(), "95.00");
    EXPECT_EQ(screen->receivedEdit->text(), "95.00");
    screen->receivedEdit->setText("90");
    screen->customerCombo->setCurrentText("张三"); // the 5 left unpaid is 张三's debt
    screen->sellButton->click();
    ASSERT_EQ(sales().size(), 1u);
    // The confirm names the debtor, and 95 less 90 leaves 5 in 欠款管理 under 项目 '欠款'.
    EXPECT_TRUE(dialogs.Texts().value(0).contains("将记为客户“张三”的欠款")) << dialogs.Texts().value(0).toStdString();
    EXPECT_EQ(Scalar("Select 金额 From 欠款管理 where 客户名称 = '张三' and 项目 = '欠款'"), "5");
    const Sale s = sales()[0];
    EXPECT_EQ(s.lot, "B1");
    EXPECT_DOUBLE_EQ(s.price, 38);
    EXPECT_DOUBLE_EQ(s.weight, 2.5);
    EXPECT_DOUBLE_EQ(s.amount, 95);
    EXPECT_DOUBLE_EQ(s.received, 90);
    // No date was picked, so the sale carries today's date.
    EXPECT_EQ(s.date, DateToStr(QDate::currentDate()));
    // 20 less 2.5 leaves 17.5.
    EXPECT_EQ(remaining(id), "17.5");
}

TEST_F(FrontDeskSales, LookUpLoadsTheNewerOfTwoLotsAndOnlyThatOneFalls)
{
    const qint64 older = lot("C1", 10, 30);
    // Two lots share the number C1. The second is inserted last, holds 8 kg and is priced at 40.
    const qint64 newer = lot("C1", 8, 40);
    open();
    lookUp("C1", "3");
    // lookUp takes the newer C1. Selling 3 kg lowers only that lot, to 5, and the older one stays
    // at 10.
    EXPECT_EQ(screen->LotId(), newer);
    EXPECT_EQ(screen->remainingEdit->text(), "8");
    EXPECT_EQ(screen->priceEdit->text(), "40");
    screen->computeTotalButton->click();
    screen->sellButton->click();
    EXPECT_EQ(remaining(newer), "5");
    EXPECT_EQ(remaining(older), "10");
}

TEST_F(FrontDeskSales, ASaleFromAClickedOlderLotLowersOnlyThatLot)
{
    const qint64 older = lot("C2", 10);
    const qint64 newer = lot("C2", 8);
    open(); // every lot in the database's order: the older first
    // Row 0 is the older C2. A click selects that exact lot, unlike lookUp, and 4 kg comes off its
    // 10.
    clickRow(0);
    ASSERT_EQ(screen->LotId(), older);
    screen->weightEdit->setText("4");
    screen->computeTotalButton->click();
    screen->sellButton->click();
    EXPECT_EQ(remaining(older), "6");
    EXPECT_EQ(remaining(newer), "8");
}

TEST_F(FrontDeskSales, AnUnknownNumberEmptiesThePanelSilently)
{
    lot("D1", 5);
    open();
    // A lot is loaded first, so the panel has something to clear.
    lookUp("D1", "1");
    screen->lotNumberEdit->setText("无此编号");
    screen->lookUpButton->click();
    // Requests() is empty: no dialog of any kind, not even a notice.
    EXPECT_TRUE(dialogs.Requests().empty());
    for (LabeledEdit *e : {screen->lotNumberEdit, screen->varietyEdit, screen->originEdit, screen->priceEdit,
                           screen->remainingEdit})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_EQ(screen->lotsGrid->model()->rowCount(), 0);
    // -1 means no lot is loaded; a sale from it is refused.
    EXPECT_EQ(screen->LotId(), -1);
}

TEST_F(FrontDeskSales, OnlyCustomersAreOfferedAndTheirKindSetsTheType)
{
    // A supplier, two customers with kinds and one without; the quotes in the names test the
    // quoting.
    Run("insert into 通讯管理(名称,类型) values('O''Neil 茶厂','供应商')");
    Run("insert into 通讯管理(名称,类型,客户类型) values('王''五','客户','批发客户')");
    Run("insert into 通讯管理(名称,类型,客户类型) values('赵六','客户','零售客户')");
    Run("insert into 通讯管理(名称,类型) values('老客户','客户')"); // from before kinds existed
    lot("E1", 5);
    open();
    QStringList offered;
    for (int i = 0; i < screen->customerCombo->count(); ++i)
        offered << screen->customerCombo->itemText(i);
    // Only rows of 类型 '客户' are offered, and the supplier is left out.
    EXPECT_EQ(offered, QStringList({"王'五", "赵六", "老客户"}));
    // The type box is not editable, holds the two kinds and starts at retail.
    EXPECT_FALSE(screen->customerTypeCombo->isEditable());
    EXPECT_EQ(screen->customerTypeCombo->count(), 2);
    EXPECT_EQ(screen->customerTypeCombo->currentText(), "零售客户");
    // setCurrentIndex does not emit activated, which Qt sends only for a user's pick. The test
    // emits it as well, to act like a click.
    auto pick = [&](int i) {
        screen->customerCombo->setCurrentIndex(i);
        emit screen->customerCombo->activated(i);
    };
    pick(0);
    EXPECT_EQ(screen->customerTypeCombo->currentText(), "批发客户");
    pick(1);
    EXPECT_EQ(screen->customerTypeCombo->currentText(), "零售客户");
    // A customer without a kind keeps the kind the clerk chose; never "客户".
    screen->customerTypeCombo->setCurrentText("批发客户");
    pick(2);
    EXPECT_EQ(screen->customerTypeCombo->currentText(), "批发客户");
    // Back to 王'五 before selling, so the stored type is its 批发客户.
    pick(0);
    lookUp("E1", "1");
    screen->computeTotalButton->click();
    screen->sellButton->click();
    ASSERT_EQ(sales().size(), 1u);
    EXPECT_EQ(sales()[0].customer, "王'五");
    EXPECT_EQ(sales()[0].type, "批发客户");
}

TEST_F(FrontDeskSales, EnterInTheCustomerBoxKeepsTheTypeAndAddsNothing)
{
    Run("insert into 通讯管理(名称,类型,客户类型) values('小李','客户','批发客户')");
    lot("C1", 5);
    open();
    QLineEdit *box = screen->customerCombo->lineEdit();
    // Chinese names come from an input method, which commits them whole.
    auto type = [box](const QString &text) {
        // An input-method commit delivers the whole name at once, the way a Chinese name arrives,
        // rather than one key per character.
        QInputMethodEvent e;
        e.setCommitString(text);
        QCoreApplication::sendEvent(box, &e);
    };
    // A walk-in customer: the name is typed, the type shown stays.
    type("路人甲");
    // Enter takes the typed name as the customer but adds nothing to the list, which still holds
    // only 小李.
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(screen->customerCombo->count(), 1);
    EXPECT_EQ(screen->customerCombo->currentText(), "路人甲");
    EXPECT_EQ(screen->customerTypeCombo->currentText(), "零售客户");
    lookUp("C1", "1");
    screen->computeTotalButton->click();
    screen->sellButton->click();
    ASSERT_EQ(sales().size(), 1u);
    EXPECT_EQ(sales()[0].customer, "路人甲");
    EXPECT_EQ(sales()[0].type, "零售客户");
    // A name of the list typed in full and entered is that contact's choice.
    box->clear();
    type("小李");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(screen->customerTypeCombo->currentText(), "批发客户");
    EXPECT_EQ(screen->customerCombo->count(), 1);
}

TEST_F(FrontDeskSales, TheRemarkComesFromTheClickedLotAndIsGoneAfterTheSale)
{
    lot("F1", 5, 38, "备注：\n老客户的茶");
    open();
    // On open the remark box holds only the default header, not any lot's remark.
    EXPECT_EQ(screen->remarkText->toPlainText(), "备注：");
    // 毛茶 is chosen by hand before the click; the row click replaces it with the lot's 净茶.
    screen->teaKindCombo->setCurrentText("毛茶");
    clickRow(0);
    EXPECT_EQ(screen->remarkText->toPlainText(), "备注：\n老客户的茶");
    // The click also sets the filter date to the lot's intake date.
    EXPECT_EQ(screen->filterDatePicker->date(), QDate(2026, 3, 1));
    screen->weightEdit->setText("1");
    screen->computeTotalButton->click();
    // The sale date is picked after "=", and it stays picked after the sale.
    screen->saleDatePicker->setDate(QDate(2026, 4, 2));
    screen->sellButton->click();
    ASSERT_EQ(sales().size(), 1u);
    EXPECT_EQ(sales()[0].remark, "备注：\n老客户的茶");
    EXPECT_EQ(sales()[0].date, "2026-04-02");
    EXPECT_EQ(screen->remarkText->toPlainText(), "");
    for (LabeledEdit *e : {screen->weightEdit, screen->totalEdit, screen->receivedEdit})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    EXPECT_EQ(screen->lotNumberEdit->text(), "F1"); // stock is left: the lot stays for the next weighing
    EXPECT_EQ(screen->remainingEdit->text(), "4");
    EXPECT_EQ(screen->saleDatePicker->date(), QDate(2026, 4, 2));
    EXPECT_EQ(screen->teaKindCombo->currentText(), "净茶"); // the row click loaded the lot's kind and it stays
}

// Each case has one wrong or missing field and the only message the screen may raise for it.
struct BadInput {
    const char *price, *weight, *amount, *received;
    const char *message;
};

class SaleBadInput : public FrontDeskSales, public ::testing::WithParamInterface<BadInput> {};

TEST_P(SaleBadInput, IsNamedBeforeAnyQuestionAndWritesNothing)
{
    const BadInput c = GetParam();
    const qint64 id = lot("G1", 5);
    open();
    // lookUp puts in the weight, then price, total and received overwrite what the lookup filled,
    // so each case sets all four fields.
    lookUp("G1", c.weight);
    screen->priceEdit->setText(c.price);
    screen->totalEdit->setText(c.amount);
    screen->receivedEdit->setText(c.received);
    screen->sellButton->click();
    // Exactly one message and no confirm: the input is checked before the sale is asked about.
    EXPECT_EQ(dialogs.Texts(), QStringList({c.message}));
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Confirm), 0);
    EXPECT_TRUE(sales().empty());
    EXPECT_EQ(remaining(id), "5");
    // The weight typed stays, so the clerk can correct the faulty field and sell.
    EXPECT_EQ(screen->weightEdit->text(), c.weight);
}

// An empty weight or total gives the completeness message. "3.8.1" and "1.." do not parse, a
// weight of 0 is refused, "abc" is no amount, and an empty received is refused rather than read as
// 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaleBadInput,
    ::testing::Values(BadInput{"38", "", "38", "38", "请确认输入完整出售重量与总价等!"},
                      BadInput{"38", "1", "", "38", "请确认输入完整出售重量与总价等!"},
                      BadInput{"", "1", "38", "38", "请输入正确的单价!"},
                      BadInput{"3.8.1", "1", "38", "38", "请输入正确的单价!"},
                      BadInput{"38", "1..", "38", "38", "请输入正确的重量!"},
                      BadInput{"38", "0", "38", "38", "请输入正确的重量!"},
                      BadInput{"38", "1", "abc", "38", "请输入正确的总金额!"},
                      BadInput{"38", "1", "38", "", "请输入正确的实收款!"}));

TEST_F(FrontDeskSales, ANumberTypedByHandMustBeLookedUpFirst)
{
    const qint64 id = lot("H1", 5);
    open();
    // The row click loads H1. Clearing the box and typing H1 again by keys leaves no lot loaded,
    // although the number is the same, so 出售 asks for a row first.
    clickRow(0);
    screen->lotNumberEdit->Edit()->clear();
    QTest::keyClicks(screen->lotNumberEdit->Edit(), "H1");
    screen->weightEdit->setText("1");
    screen->computeTotalButton->click();
    screen->sellButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!"}));
    EXPECT_EQ(remaining(id), "5");
}

// The sale's number and its stock come from the one lot looked up. A number put into the box by
// other means than keys (an input method or an assistive tool sets the text) or a lookup the
// engine refused leaves no lot loaded.
TEST_F(FrontDeskSales, ANumberChangedAfterTheLookUpSellsNothingUntilLookedUp)
{
    const qint64 a = lot("A001", 5, 150);
    const qint64 k = lot("K100", 5, 150);
    open();
    lookUp("A001", "1");
    screen->computeTotalButton->click();
    // setText changes the number without any key, as an input method would; LotId drops to -1 at
    // once.
    screen->lotNumberEdit->setText("K100");
    EXPECT_EQ(screen->LotId(), -1);
    screen->sellButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!"}));

    dialogs.Clear();
    lookUp("A001", "1");
    screen->computeTotalButton->click();
    screen->lotNumberEdit->setText("K100");
    // The lookup's read fails. The error names the number and says no tea was loaded.
    WithStockUnreadable(conn(), [&] { screen->lookUpButton->click(); });
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith("查找编号“K100”时出错，没有载入任何茶叶：")) << dialogs.Texts()[0].toStdString();
    EXPECT_EQ(screen->LotId(), -1);
    EXPECT_TRUE(screen->remainingEdit->text().isEmpty());
    // Nothing is sold, and neither lot changes.
    screen->sellButton->click();
    EXPECT_TRUE(sales().empty());
    EXPECT_EQ(remaining(a), "5");
    EXPECT_EQ(remaining(k), "5");
}

TEST_F(FrontDeskSales, ARefusedStockChangeLeavesNoSaleAndSaysWhy)
{
    const qint64 id = lot("J1", 5);
    // A SQLite trigger aborts every update of 库存管理 with '库存被锁定', so the sale's stock change fails
    // and the whole sale with it.
    conn().ExecuteNative("CREATE TRIGGER t BEFORE UPDATE ON 库存管理 BEGIN SELECT RAISE(ABORT,'库存被锁定'); END");
    open();
    lookUp("J1", "2");
    screen->computeTotalButton->click();
    screen->sellButton->click();
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    EXPECT_TRUE(dialogs.Texts().last().contains("库存被锁定"));
    EXPECT_TRUE(sales().empty());
    EXPECT_EQ(remaining(id), "5");
    // The typed weight is kept after the error.
    EXPECT_EQ(screen->weightEdit->text(), "2"); // the clerk can try again
}

// A sale reported failed may be stored all the same (the reply lost on the way back): pressing
// 出售 again goes under the same counter key, which finds it, so the lot falls once. The next
// sale, alike as it may be, is a sale of its own.
TEST_F(FrontDeskSales, ASaleTriedAgainAfterAFailureIsNotStoredTwice)
{
    const qint64 id = lot("J1", 5);
    // The trigger makes the first sale fail with an error, which leaves a failed attempt under the
    // screen's key.
    conn().ExecuteNative("CREATE TRIGGER t BEFORE UPDATE ON 库存管理 BEGIN SELECT RAISE(ABORT,'连接中断'); END");
    open();
    lookUp("J1", "2");
    screen->computeTotalButton->click();
    screen->sellButton->click();
    ASSERT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    // The failed attempt's key must still be held, or a retry could not find the stored row.
    const QString key = screen->SaleKey();
    ASSERT_FALSE(key.isEmpty());
    // What the server had committed before the reply was lost.
    conn().ExecuteNative("DROP TRIGGER t");
    SaleFields stored;
    stored.lotNumber = "J1";
    stored.customerType = "零售客户";
    stored.date = QDate::currentDate();
    stored.unitPrice = "38";
    stored.weight = "2";
    stored.amount = "76";
    stored.received = "76";
    stored.remark = "备注：";
    stored.rawNet = "净茶";
    stored.counterKey = key;
    // The same sale, written under the failed attempt's counterKey: 2 kg at 38 comes to 76, and
    // the lot falls to 3.
    ASSERT_EQ(RecordSale(stored, id, conn()), Together::Done);

    dialogs.Clear();
    // Pressed again, the screen's key matches the stored row. The sale completes without a
    // message, a second row or another stock change.
    screen->sellButton->click();
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 0);
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Notice), 0) << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(sales().size(), 1u);
    EXPECT_EQ(remaining(id), "3");

    // A new sale of the same 2 kg gets a new key and is stored; the lot goes from 3 to 1.
    lookUp("J1", "2");
    screen->computeTotalButton->click();
    screen->sellButton->click();
    EXPECT_EQ(sales().size(), 2u);
    EXPECT_EQ(remaining(id), "1");
    EXPECT_NE(screen->SaleKey(), key);
}

TEST_F(FrontDeskSales, AllListsNewestFirstAndKeyedListsOldestFirst)
{
    lot("K1", 1, 38, "", "2026-03-01", "龙井");
    lot("K2", 1, 38, "", "2026-03-02", "龙井");
    lot("K3", 1, 38, "", "2026-03-01", "碧螺春");
    lot("K4", 1, 38, "", "2026-03-01", "龙井");
    open();
    // On open the list follows database order, oldest first.
    EXPECT_EQ(listed(), QStringList({"K1", "K2", "K3", "K4"}));
    screen->reloadAction->trigger(); // "重新导入"
    EXPECT_EQ(listed(), QStringList({"K4", "K3", "K2", "K1"}));
    // After the reload, row 3 is K1.
    clickRow(3); // K1
    screen->filterByVarietyAction->trigger(); // "筛选此品种"
    // Filtering by K1's variety keeps the 龙井 lots, oldest first, and drops K3, which is 碧螺春.
    EXPECT_EQ(listed(), QStringList({"K1", "K2", "K4"}));
    clickRow(0);
    screen->filterByIntakeDateAction->trigger(); // "筛选此入库日期"
    // K1's intake date drops K2 and brings K3 back, so each filter starts from every lot, not from
    // the last result.
    EXPECT_EQ(listed(), QStringList({"K1", "K3", "K4"}));
    // A date filter shows the date picker in place of the text box; filtering by number swaps them
    // back.
    EXPECT_TRUE(screen->filterDatePicker->isVisible());
    EXPECT_FALSE(screen->filterEdit->isVisible());
    screen->filterByLotNumberAction->trigger(); // "筛选此编号"
    EXPECT_EQ(listed(), QStringList({"K1"}));
    EXPECT_TRUE(screen->filterEdit->isVisible());
    // Switching the filter field clears the text typed for the previous one.
    screen->filterFieldCombo->setCurrentIndex(3);
    EXPECT_TRUE(screen->filterEdit->text().isEmpty());
}

// The counter as a clerk works it: one customer after the other, from the keyboard.
class Counter : public FrontDeskSales {
protected:
    // Makes the screen the active window, so that keys go where a clerk's would.
    void activate()
    {
        // Keys sent to the screen reach its widgets only through focus, which needs an active
        // window; the assert waits until it is active.
        QApplication::setActiveWindow(screen);
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    }
    static QString weighedOf(qint64 sale)
    {
        // 称重 is compared as stored text: "True" for a weight taken from the scale, "False"
        // otherwise.
        return Scalar("Select 称重 From 销售记录 where ID = " + QString::number(sale));
    }
    static qint64 lastSale() { return Scalar("Select max(ID) From 销售记录").toLongLong(); }
    // A button's key clicks it the way a mouse would, a moment later: wait for that moment.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(screen, key, modifiers);
        // 300 ms covers the delay before the button acts, so checks run after the sale, not before
        // it.
        QTest::qWait(300);
    }
};

TEST_F(Counter, EachSaleStartsCleanAndTheLotStaysWhileStockIsLeft)
{
    Run("insert into 通讯管理(名称,类型,客户类型) values('茶楼','客户','批发客户')");
    const qint64 id = lot("L1", 5, 100);
    open();
    lookUp("L1", "1");
    screen->customerCombo->setCurrentIndex(0);
    // The signal makes this count as a pick, which sets the type to the contact's 批发客户.
    emit screen->customerCombo->activated(0);
    ASSERT_EQ(screen->customerTypeCombo->currentText(), "批发客户");
    screen->computeTotalButton->click();
    // 200 is tendered for a total of 100, 1 kg at 100.
    screen->Edit_tendered->setText("200");
    screen->sellButton->click();
    ASSERT_EQ(sales().size(), 1u);
    EXPECT_EQ(sales()[0].type, "批发客户");
    // An anonymous retail customer, no weight, no money: the next customer.
    EXPECT_EQ(screen->customerCombo->currentText(), "");
    EXPECT_EQ(screen->customerTypeCombo->currentText(), "零售客户");
    for (LabeledEdit *e : {screen->weightEdit, screen->totalEdit, screen->receivedEdit, screen->Edit_tendered,
                           screen->Edit_change})
        EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
    // One kg of five is sold, so the lot, its number, 4 kg left and its price stay loaded.
    EXPECT_EQ(screen->LotId(), id);
    EXPECT_EQ(screen->lotNumberEdit->text(), "L1");
    EXPECT_EQ(screen->remainingEdit->text(), "4");
    EXPECT_EQ(screen->priceEdit->text(), "100");
    // The next weighing of the same tea needs only the weight.
    screen->weightEdit->setText("4");
    screen->computeTotalButton->click();
    screen->sellButton->click();
    ASSERT_EQ(sales().size(), 2u);
    EXPECT_EQ(sales()[1].type, "零售客户");
    EXPECT_EQ(sales()[1].customer, "");
    // 5 less 1 less 4 leaves 0.
    EXPECT_EQ(remaining(id), "0");
    // Sold out: nothing is left loaded to sell from.
    EXPECT_EQ(screen->LotId(), -1);
    EXPECT_TRUE(screen->lotNumberEdit->text().isEmpty());
    EXPECT_TRUE(screen->remainingEdit->text().isEmpty());
}

TEST_F(Counter, AScannedNumberAndEnterLoadTheLotAndTheWholeSaleGoesByKeys)
{
    // Inserted before X9, so its ID is id - 1; the long number is typed the way a scanner sends
    // it.
    lot("6901234567890", 3, 120);
    const qint64 id = lot("X9", 9, 10);
    open();
    activate();
    screen->lotNumberEdit->Edit()->setFocus();
    // A keyboard-like scanner: the code, then Enter.
    QTest::keyClicks(QApplication::focusWidget(), "6901234567890");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(screen->varietyEdit->text(), "龙井");
    EXPECT_EQ(screen->remainingEdit->text(), "3");
    EXPECT_EQ(screen->LotId(), id - 1);
    // Enter in the number box loads the lot and moves focus to the weight.
    ASSERT_EQ(QApplication::focusWidget(), screen->weightEdit->Edit());
    QTest::keyClicks(QApplication::focusWidget(), "0.5");
    // 0.5 × 120 gives 60.00, and focus moves on to the tendered box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // "="
    EXPECT_EQ(screen->totalEdit->text(), "60.00");
    ASSERT_EQ(QApplication::focusWidget(), screen->Edit_tendered->Edit());
    QTest::keyClicks(QApplication::focusWidget(), "100");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Enter there shows 100 less 60 as 40.00 change.
    EXPECT_EQ(screen->Edit_change->text(), "40.00");
    // Alt+C works 出售 through its mnemonic; press waits for the delayed click.
    press(Qt::Key_C, Qt::AltModifier); // "出售(&C)"
    ASSERT_EQ(sales().size(), 1u);
    EXPECT_EQ(sales()[0].lot, "6901234567890");
    EXPECT_EQ(remaining(id - 1), "2.5");
    // Only the confirm question was asked, with no warning.
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定出售此商品!"}));
    // The keys are told where the clerk looks.
    EXPECT_TRUE(screen->lotNumberEdit->Edit()->toolTip().contains("Enter"));
    EXPECT_TRUE(screen->Button_weigh->toolTip().contains("F2"));
    EXPECT_TRUE(screen->sellButton->toolTip().contains("Alt+C"));
}

// received and tendered are typed as they stand; change is 找零 as shown.
struct ChangeCase {
    const char *received, *tendered;
    const char *change;  // 找零 shown
    const char *problem; // the notice on Enter and on 出售; empty when none
};

class ChangeDueCases : public Counter, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeDueCases, ShowsTheChangeAndRefusesTooLittle)
{
    const ChangeCase c = GetParam();
    const qint64 id = lot("M1", 10, 38);
    open();
    lookUp("M1", "2.5");
    // 2.5 kg × 38 gives a total of 95.00.
    screen->computeTotalButton->click();
    screen->receivedEdit->setText(c.received);
    screen->Edit_tendered->setText(c.tendered);
    // The edit and Change() must agree. Tendered() trims spaces, so " 100 " reads "100".
    EXPECT_EQ(screen->Edit_change->text(), c.change);
    EXPECT_EQ(screen->Change(), c.change);
    EXPECT_EQ(screen->Tendered(), QString(c.tendered).trimmed());
    // Enter in the tendered box checks the tender at once, before 出售.
    QTest::keyClick(screen->Edit_tendered->Edit(), Qt::Key_Return);
    screen->sellButton->click();
    if (QString(c.problem).isEmpty()) {
        EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定出售此商品!"}));
        ASSERT_EQ(sales().size(), 1u);
        EXPECT_DOUBLE_EQ(sales()[0].received, QString(c.received).toDouble());
        EXPECT_EQ(remaining(id), "7.5");
    } else {
        // A short tender is told on Enter as well; a debt without a customer only on 出售.
        const QStringList told = QString(c.tendered).toDouble() < QString(c.received).toDouble()
                                     ? QStringList({c.problem, c.problem})
                                     : QStringList({c.problem});
        EXPECT_EQ(dialogs.Texts(), told);
        EXPECT_TRUE(sales().empty());
        EXPECT_EQ(remaining(id), "10");
    }
}

// An empty tender shows no change and still sells, 100 gives 5.00, and an exact tender gives 0.00.
// Receiving 94.50 of 95.00 leaves 0.50 owed with no customer, and 100.5 tendered still shows 6.00.
// " 100 " against 95.10 gives 4.90, and 94.99 is short of 95.00.
INSTANTIATE_TEST_SUITE_P(Cases, ChangeDueCases,
                         ::testing::Values(ChangeCase{"95.00", "", "", ""}, ChangeCase{"95.00", "100", "5.00", ""},
                                           ChangeCase{"95.00", "95", "0.00", ""},
                                           ChangeCase{"94.50", "100.5", "6.00", "赊账或少收的销售要记为客户的欠款，请先填写客户!"},
                                           ChangeCase{"95.10", " 100 ", "4.90", ""},
                                           ChangeCase{"95.00", "94.99", "", "付款少于实收款，请核对付款!"}));

// The front desk with a scale on a pseudo-terminal.
class CounterScale : public Counter {
protected:
    // Gives the shared scale default settings again, so a later test does not start with this
    // test's port.
    ~CounterScale() override { SharedScale().Configure(ScaleSettings{}); }

    // Starts a scale on a pseudo-terminal that speaks protocol, then writes its port and protocol
    // to config.ini. Tests call it before open(), so the screen finds the scale when it starts.
    void connectScale(const QString &protocol = "continuous", ScaleProtocol p = ScaleProtocol::Continuous)
    {
        rig = std::make_unique<ScaleRig>(protocol);
        ASSERT_TRUE(rig->Start());
        IniFile ini(folder.Path("config.ini"));
        ScaleSettings s;
        s.port = rig->Port();
        s.protocol = p;
        ASSERT_TRUE(WriteScaleSettings(ini, s));
    }
    bool shows(const QString &text, int ms = 2000)
    {
        // Readings reach the label as the rig sends them, so the test waits up to ms for the exact
        // text.
        return WaitFor([&] { return screen->Label_scale->text() == text; }, ms);
    }

    std::unique_ptr<ScaleRig> rig;
};

TEST_F(CounterScale, OnlyTheStableWeightIsTakenAndSold)
{
    connectScale();
    const qint64 id = lot("S1", 10, 200);
    open();
    activate();
    lookUp("S1", "");
    EXPECT_TRUE(screen->Label_scale->isVisible());
    // A moving reading is shown with 未稳定, and F2 refuses it and leaves the weight empty.
    rig->Weigh(1.2, "moving");
    ASSERT_TRUE(shows("未稳定 1.200 kg"));
    press(Qt::Key_F2);
    EXPECT_EQ(dialogs.Texts(), QStringList({"电子秤读数未稳定，请稍候再称!"}));
    EXPECT_TRUE(screen->weightEdit->text().isEmpty());
    dialogs.Clear();
    rig->Weigh(1.234, "stable");
    ASSERT_TRUE(shows("1.234 kg"));
    press(Qt::Key_F2); // "称重"
    EXPECT_EQ(screen->weightEdit->text(), "1.234");
    // 1.234 kg × 200 gives 246.80, and received follows the total.
    EXPECT_EQ(screen->totalEdit->text(), "246.80");
    EXPECT_EQ(screen->receivedEdit->text(), "246.80");
    EXPECT_TRUE(screen->WeightFromScale());
    screen->sellButton->click();
    ASSERT_EQ(sales().size(), 1u);
    EXPECT_DOUBLE_EQ(sales()[0].weight, 1.234);
    EXPECT_EQ(weighedOf(lastSale()), "True");
    // 10 less 1.234 leaves exactly 8.766, so the scale's three decimals reach the stock unrounded.
    EXPECT_EQ(remaining(id), "8.766"); // exactly 1.234 less
}

TEST_F(CounterScale, APulledCableShowsAndATypedWeightStillSells)
{
    // The poll protocol makes the screen ask the scale for each reading.
    connectScale("poll", ScaleProtocol::Poll8217);
    const qint64 id = lot("S2", 10, 20);
    open();
    rig->Weigh(2, "stable");
    ASSERT_TRUE(shows("2.000 kg"));
    lookUp("S2", "");
    screen->Button_weigh->click();
    // Button_weigh takes the stable 2 kg as "2.000".
    ASSERT_EQ(screen->weightEdit->text(), "2.000");
    // Killing the rig is a pulled cable: the label says so, and 称重 now gives an error.
    rig->Kill();
    ASSERT_TRUE(shows("电子秤未连接", 2000));
    dialogs.Clear();
    screen->Button_weigh->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"电子秤未连接!"}));
    // A weight typed over the scale's is the clerk's.
    screen->weightEdit->Edit()->clear();
    QTest::keyClicks(screen->weightEdit->Edit(), "0.5");
    // Typing by keys over the scale's weight clears the scale flag, so the sale stores 称重 as
    // False.
    EXPECT_FALSE(screen->WeightFromScale());
    screen->computeTotalButton->click();
    screen->sellButton->click();
    ASSERT_EQ(sales().size(), 1u);
    EXPECT_EQ(weighedOf(lastSale()), "False");
    EXPECT_EQ(remaining(id), "9.5");
    // With the rig started again, readings come back to the label without reopening the screen.
    ASSERT_TRUE(rig->Start());
    rig->Weigh(0.25, "stable");
    EXPECT_TRUE(shows("0.250 kg", 2000));
}

TEST_F(CounterScale, WithoutAScaleTheCounterIsAsBefore)
{
    lot("S3", 10, 20);
    open();
    // With no scale settings, neither the label nor the button shows, and F2 raises nothing at
    // all.
    EXPECT_FALSE(screen->Label_scale->isVisible());
    EXPECT_FALSE(screen->Button_weigh->isVisible());
    activate();
    press(Qt::Key_F2);
    EXPECT_TRUE(dialogs.Requests().empty());
    lookUp("S3", "1");
    screen->computeTotalButton->click();
    screen->sellButton->click();
    EXPECT_EQ(weighedOf(lastSale()), "False");
}

// 称重 or "=" prices one weight; the clerk types another and sells: the sale is priced anew.
class RetypedWeight : public CounterScale, public ::testing::WithParamInterface<bool> {};

TEST_P(RetypedWeight, IsSoldAtItsOwnTotalNeverAtTheOldOne)
{
    // true weighs on the scale, false types the weight and presses Enter; both must price the
    // same.
    const bool weighed = GetParam();
    if (weighed)
        connectScale();
    const qint64 id = lot("W1", 10, 150);
    open();
    activate();
    lookUp("W1", "");
    if (weighed) {
        rig->Weigh(0.415, "stable");
        ASSERT_TRUE(shows("0.415 kg"));
        screen->Button_weigh->click();
    } else {
        QTest::keyClicks(screen->weightEdit->Edit(), "0.415");
        QTest::keyClick(screen->weightEdit->Edit(), Qt::Key_Return); // "="
    }
    // 0.415 kg × 150 gives 62.25.
    ASSERT_EQ(screen->totalEdit->text(), "62.25");
    screen->receivedEdit->setText("60"); // agreed for 0.415 kg, not for 0.5
    screen->weightEdit->Edit()->selectAll();
    // Typed over the selection, so 0.5 replaces 0.415 without a new "=".
    QTest::keyClicks(screen->weightEdit->Edit(), "0.5");
    // The sale is priced again at 0.5 × 150 = 75.00. The 60 was agreed for the old total, so
    // received is proposed as 75.00 and the sale stops with kReceivedToCheck.
    screen->sellButton->click();
    // The amount agreed for the old total is not taken for the new one: the clerk checks it.
    EXPECT_TRUE(sales().empty());
    EXPECT_EQ(dialogs.Texts().last(), kReceivedToCheck);
    EXPECT_EQ(screen->totalEdit->text(), "75.00");
    EXPECT_EQ(screen->receivedEdit->text(), "75.00");
    // The second press sells at 75 with the proposed amount received, and 称重 is False, because the
    // last weight was typed.
    screen->sellButton->click();
    ASSERT_EQ(sales().size(), 1u);
    EXPECT_DOUBLE_EQ(sales()[0].weight, 0.5);
    EXPECT_DOUBLE_EQ(sales()[0].amount, 75);
    EXPECT_DOUBLE_EQ(sales()[0].received, 75);
    EXPECT_EQ(weighedOf(lastSale()), "False");
    EXPECT_EQ(remaining(id), "9.5");
}

INSTANTIATE_TEST_SUITE_P(ScaleOrTyped, RetypedWeight, ::testing::Bool());

} // namespace

namespace {

// A sale re-reads its lot's row instead of the whole list (a lot added meanwhile elsewhere
// stays unlisted until the next query), and the day's statistics count it at once.
TEST_F(FrontDeskSales, ASaleRefreshesItsLotsRowAndTheDaysStatistics)
{
    lot("R1", 10);
    lot("R2", 8);
    open();
    // Read before R3 exists.
    const QStringList numbers = listed();
    // Added after the list was read; the sale must not bring it into the list.
    lot("R3", 5);
    const int row = int(numbers.indexOf("R2"));
    ASSERT_GE(row, 0);
    clickRow(row);
    screen->weightEdit->setText("2.5");
    screen->computeTotalButton->click();
    screen->sellButton->click();
    // Only R2's row changed, 8 less 2.5 shown as 5.500. The other row is R1's untouched 10.
    EXPECT_EQ(listed(), numbers);
    QStringList left = listed("剩余重量");
    EXPECT_EQ(left[row], "5.500 Kg");
    EXPECT_EQ(left[1 - row], "10.000 Kg");
    // Today's 销售统计 already holds the 2.5 kg.
    EXPECT_EQ(Scalar("Select 总重量 From 销售统计 where 日期 = '" + QDate::currentDate().toString("yyyy-MM-dd") + "'"),
              "2.5");
}

TEST_F(Counter, EverySaleStartsAtCashAndOneKeyStepsThroughTheMethods)
{
    const qint64 id = lot("P1", 5, 10);
    open();
    activate();
    EXPECT_EQ(screen->ComboBox_pay->currentText(), "现金");
    EXPECT_EQ(screen->ComboBox_pay->accessibleName(), "付款方式：");
    EXPECT_TRUE(screen->ComboBox_pay->toolTip().contains("F12"));
    lookUp("P1", "1");
    screen->computeTotalButton->click();
    screen->weightEdit->Edit()->setFocus();
    // F12 steps the method on even with focus in the weight box.
    press(Qt::Key_F12);
    EXPECT_EQ(screen->ComboBox_pay->currentText(), "微信");
    press(Qt::Key_F12);
    press(Qt::Key_F12);
    press(Qt::Key_F12); // 支付宝, 银行卡 and round to 现金
    EXPECT_EQ(screen->ComboBox_pay->currentText(), "现金");
    // One F12 gives 微信 for this sale.
    press(Qt::Key_F12);
    screen->sellButton->click();
    EXPECT_EQ(Scalar("Select 付款方式 From 销售记录 where ID = " + QString::number(lastSale())), "微信");
    // The next customer pays cash unless the clerk says otherwise.
    EXPECT_EQ(screen->ComboBox_pay->currentText(), "现金");
    screen->weightEdit->setText("1");
    screen->computeTotalButton->click();
    screen->sellButton->click();
    EXPECT_EQ(Scalar("Select 付款方式 From 销售记录 where ID = " + QString::number(lastSale())), "现金");
    // 5 less 1 less 1 leaves 3.
    EXPECT_EQ(remaining(id), "3");
}

TEST_F(FrontDeskSales, APartOfAVarietyListsTheLotsHoldingItAndSaysSo)
{
    lot("D1", 5, 38, "备注：", "2026-03-01", "安溪铁观音");
    lot("D2", 5, 38, "备注：", "2026-03-01", "龙井");
    open();
    // The notice label is found by its object name.
    const QLabel *notice = screen->findChild<QLabel *>("ComboBox7Notice");
    ASSERT_NE(notice, nullptr);
    screen->filterFieldCombo->setCurrentIndex(2);
    screen->filterEdit->setText("铁观音");
    // Part of a variety finds the 安溪铁观音 lot, and the notice says the match was partial.
    screen->queryButton->click();
    EXPECT_EQ(listed(), QStringList({"D1"}));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), PartialMatchNotice("铁观音"));
    screen->filterEdit->setText("龙井");
    // A variety typed in full lists D2 and hides the notice.
    screen->queryButton->click();
    EXPECT_EQ(listed(), QStringList({"D2"}));
    EXPECT_FALSE(notice->isVisible());
}

} // namespace
