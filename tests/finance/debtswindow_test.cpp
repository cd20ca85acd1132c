/*
 * Tests DebtsWindow against the 欠款管理 table. The helpers insert rows with raw SQL, open the window,
 * and read its three totals edits and one list column. The load helper selects a listed row by its
 * ID, as a click would. The tests check: the totals after each add, change, delete and filter;
 * that change and delete need a selected row; that bad input is refused before any confirm; that
 * text is stored exactly; the look-ups in 通讯管理; what closing gives back; the payment method;
 * closed days; and the partial-match notice. SumDebts is also tested on its own against a bare
 * connection.
 */
#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/closeddays.h"
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "widgets/labelededit.h"
#include "datalayer/query.h"
#include "datalayer/textmatch.h"
#include "finance/debtstatements.h"
#include "finance/debtswindow.h"
#include "tests/support/screentest.h"

#include <QAction>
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

class Debts : public ScreenTest {
protected:
    ~Debts() override { delete window.data(); }

    // Customer, contact and kind go through QuotedStr, while the amount and date are put in as
    // given. The new row's ID is taken as the largest ID in the table.
    static qint64 row(const QString &customer, const QString &kind, double amount, const QString &date = "2026-03-01",
                      const QString &contact = QString())
    {
        Run("insert into 欠款管理(客户名称,联系人,项目,金额,日期,备注) values(" + QuotedStr(customer) + ',' +
            QuotedStr(contact) + ',' + QuotedStr(kind) + ',' + QString::number(amount) + ",'" + date + "','')");
        return Scalar("Select max(ID) From 欠款管理").toLongLong();
    }
    // Reads one stored column of one row as text, so the tests can check what the window did or
    // did not write.
    static QString stored(qint64 id, const char *column)
    {
        return Scalar(QStringLiteral("Select ") + QString::fromUtf8(column) + " From 欠款管理 where ID = " +
                      QString::number(id));
    }
    static int rowCount() { return Scalar("Select count(*) From 欠款管理").toInt(); }

    DebtsWindow *open()
    {
        window = g_debtsWindow = new DebtsWindow();
        window->show();
        QCoreApplication::processEvents();
        return window;
    }
    // The order is debts, repayments, balance, which is the order every expected list below uses.
    QStringList totals() const
    {
        return {window->debtTotalEdit->text(), window->repaidTotalEdit->text(), window->balanceEdit->text()};
    }
    QStringList listed(const char *column = "金额") { return Listed(window->debtsGrid, QString::fromUtf8(column)); }
    // Looks the ID up in the window's list query and clicks the grid row with the same index. It
    // relies on grid row r showing query row r, and it fails the test if the ID is not listed.
    void load(qint64 id)
    {
        const Query *q = window->ListQuery;
        for (int r = 0; r < q->RecordCount(); ++r)
            if (q->Text(r, q->FieldIndex("ID")) == QString::number(id)) {
                ClickRow(window->debtsGrid, r);
                ASSERT_EQ(window->RowId(), id);
                return;
            }
        FAIL() << "row " << id << " is not listed";
    }
    void type(const QString &customer, const QString &kind, const QString &amount)
    {
        window->customerCombo->setCurrentText(customer);
        window->kindCombo->setCurrentText(kind);
        window->amountEdit->setText(amount);
    }

    QPointer<DebtsWindow> window;
};

TEST_F(Debts, OpeningTotalsEveryRow)
{
    row("甲", "欠款", 300);
    row("甲", "欠款", 200);
    row("甲", "还款", 120.5);
    open();
    // 300 + 200 = 500 in debts, 120.5 repaid, and 500 − 120.5 = 379.5 owed.
    EXPECT_EQ(totals(), QStringList({"500", "120.5", "379.5"}));
    EXPECT_EQ(listed().size(), 3);
    EXPECT_EQ(window->kindCombo->currentText(), "欠款");
    EXPECT_EQ(window->memo1->toPlainText(), "备注：");
    EXPECT_EQ(window->dayPicker->date(), QDate::currentDate());
    EXPECT_EQ(window->windowTitle(), "欠款管理");
}

TEST_F(Debts, TheTotalsFollowEveryAddChangeDeleteAndFilter)
{
    const qint64 a = row("甲", "欠款", 300, "2026-03-01", "老甲");
    row("乙", "欠款", 50);
    open();
    // The steps run in order, and each starts from the state the one before left.
    const struct Step {
        const char *what;
        std::function<void()> act;
        QStringList totals;
        int rows;
    } steps[] = {
        {"add a repayment", [&] { type("甲", "还款", "100"); window->addButton->click(); }, {"350", "100", "250"}, 3},
        {"change the first debt",
         [&] {
             load(a);
             window->amountEdit->setText("320.25");
             window->changeButton->click();
         },
         {"370.25", "100", "270.25"}, 3},
        {"filter by customer",
         [&] {
             window->filterFieldCombo->setCurrentIndex(2);
             window->filterTextEdit->setText("甲");
             window->queryButton->click();
         },
         {"320.25", "100", "220.25"}, 2},
        {"filter by contact person", [&] { window->filterContactAction->trigger(); }, {"320.25", "0", "320.25"}, 1},
        {"delete it",
         [&] {
             load(a);
             window->deleteButton->click();
         },
         {"0", "0", "0"}, 0},
        {"全部", [&] { window->reloadAction->trigger(); }, {"50", "100", "-50"}, 2},
    };
    for (const Step &s : steps) {
        s.act();
        EXPECT_EQ(totals(), s.totals) << s.what;
        EXPECT_EQ(listed().size(), s.rows) << s.what;
    }
    // Only add, change and delete ask a question. The filters and the reload ask none.
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定添加此欠款资料!", "是否确定修改此欠款资料!",
                                            "是否确定删除此欠款资料!"}));
}

TEST_F(Debts, AFilterListsThatCustomersRowsNewestFirst)
{
    row("甲", "欠款", 300, "2026-03-01");
    row("乙", "欠款", 70);
    row("甲", "还款", 120.5, "2026-03-05");
    const qint64 last = row("甲", "欠款", 200, "2026-03-09");
    open();
    load(last);
    window->filterCustomerAction->trigger(); // 筛选此客户名称
    // The list is newest first, and it leaves out the other customer's row even though that row
    // was inserted between these.
    EXPECT_EQ(listed("日期"), QStringList({"2026-03-09", "2026-03-05", "2026-03-01"}));
    EXPECT_EQ(totals(), QStringList({"500", "120.5", "379.5"}));
    EXPECT_EQ(window->filterTextEdit->text(), "甲"); // the value stays
}

TEST_F(Debts, ChangeAndDeleteNeedTheRowOnScreen)
{
    const qint64 a = row("甲", "欠款", 300);
    open();
    // Nothing is selected yet, so both buttons refuse with the same notice.
    type("甲", "欠款", "999");
    window->changeButton->click();
    window->deleteButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!", "请先在列表中选择一条记录!"}));

    // After an add the key is forgotten: "修改" must not land on the row clicked before it.
    load(a);
    type("乙", "欠款", "40");
    dialogs.Clear();
    window->addButton->click();
    EXPECT_EQ(rowCount(), 2);
    type("乙", "欠款", "41");
    window->changeButton->click();
    // After the add the window has forgotten the selected row, so the change is refused instead of
    // writing 41 over the first row.
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定添加此欠款资料!", "请先在列表中选择一条记录!"}));
    EXPECT_EQ(stored(a, "金额"), "300");
    EXPECT_EQ(stored(a, "客户名称"), "甲");
    EXPECT_EQ(Scalar("Select 金额 From 欠款管理 where 客户名称='乙'"), "40");
    // What the add left: today, no amount, an empty remark.
    EXPECT_EQ(window->dayPicker->date(), QDate::currentDate());
    EXPECT_TRUE(window->memo1->toPlainText().isEmpty());
}

TEST_F(Debts, ARowDeletedMeanwhileIsReported)
{
    const qint64 a = row("甲", "欠款", 300);
    open();
    load(a);
    Run("DELETE FROM 欠款管理 WHERE ID = " + QString::number(a));
    window->changeButton->click();
    // The confirm is asked first. The write then finds the row gone, and the window clears its
    // selection and reloads the now empty list.
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定修改此欠款资料!", "所选记录已不存在，请在列表中重新选择!"}));
    EXPECT_EQ(rowCount(), 0);
    EXPECT_EQ(window->RowId(), -1);
    EXPECT_EQ(totals(), QStringList({"0", "0", "0"}));
}

struct BadDebt {
    const char *customer, *kind, *amount, *notice;
};

// Used by googletest to name each parameter in the test output.
void PrintTo(const BadDebt &c, std::ostream *os)
{
    *os << "'" << c.customer << "' '" << c.kind << "' '" << c.amount << "'";
}

class DebtInputs : public Debts, public ::testing::WithParamInterface<BadDebt> {};

TEST_P(DebtInputs, AreRefusedBeforeAnyQuestion)
{
    const BadDebt c = GetParam();
    const qint64 a = row("甲", "欠款", 300);
    open();
    // The row is loaded before each button, so change gets past its need for a selected row and
    // reaches the input checks.
    for (QPushButton *button : {window->addButton, window->changeButton}) {
        load(a);
        type(c.customer, c.kind, c.amount);
        dialogs.Clear();
        button->click();
        EXPECT_EQ(dialogs.Texts(), QStringList({c.notice})) << button->text().toStdString();
    }
    EXPECT_EQ(rowCount(), 1);
    // No add and no change got through, so the stored row is as inserted.
    EXPECT_EQ(stored(a, "金额"), "300");
    EXPECT_EQ(stored(a, "项目"), "欠款");
}

INSTANTIATE_TEST_SUITE_P(Cases, DebtInputs,
                         ::testing::Values(BadDebt{"甲", "欠款", "", "请输入正确的金额!"},
                                           BadDebt{"甲", "欠款", "abc", "请输入正确的金额!"},
                                           BadDebt{"甲", "还款", "0", "请输入正确的金额!"},
                                           BadDebt{"甲", "还款", "1.2.3", "请输入正确的金额!"},
                                           BadDebt{"甲", "借款", "10", "项目只能选择欠款或还款!"},
                                           BadDebt{"", "欠款", "10", "请输入客户名称!"}));

TEST_F(Debts, QuotesInNamesAndRemarksAreStoredExactly)
{
    open();
    type("O'Neil's 茶行", "欠款", "12.5");
    window->contactCombo->setCurrentText("'老王'");
    // The remark holds quotes and SQL text. It must come back exactly as typed, and the table must
    // still hold only this row.
    window->memo1->setPlainText("备注：\n'); DELETE FROM 欠款管理; --");
    window->addButton->click();
    ASSERT_EQ(rowCount(), 1);
    EXPECT_EQ(Scalar("Select 客户名称 From 欠款管理"), "O'Neil's 茶行");
    EXPECT_EQ(Scalar("Select 联系人 From 欠款管理"), "'老王'");
    EXPECT_EQ(Scalar("Select 备注 From 欠款管理"), "备注：\n'); DELETE FROM 欠款管理; --");
    window->filterFieldCombo->setCurrentIndex(2);
    window->filterTextEdit->setText("O'Neil's 茶行");
    window->queryButton->click();
    // The filter matches a name that has quotes in it, so the filter text is also passed on
    // exactly.
    EXPECT_EQ(listed("客户名称"), QStringList({"O'Neil's 茶行"}));
    EXPECT_EQ(totals(), QStringList({"12.5", "0", "12.5"}));
}

TEST_F(Debts, TheLookUpsFillTheOtherBoxAndTheContactCard)
{
    Run("insert into 通讯管理(名称,联系人,电话,手机,传真,开户银行,银行账号,地址,类型) values("
        "'甲茶庄','老甲','0571-1','139','0571-2','农行','6228','西湖路1号','客户')");
    Run("insert into 通讯管理(名称,联系人,类型) values('乙茶厂','老乙','供应商')");
    open();
    QStringList names, people;
    for (int i = 0; i < window->customerCombo->count(); ++i)
        names << window->customerCombo->itemText(i);
    for (int i = 0; i < window->contactCombo->count(); ++i)
        people << window->contactCombo->itemText(i);
    EXPECT_EQ(names, QStringList({"甲茶庄", "乙茶厂"})); // suppliers and customers, names in reverse order
    EXPECT_EQ(people, QStringList({"老甲", "老乙"}));
    EXPECT_TRUE(window->customerCombo->currentText().isEmpty());
    // Enter in a box adds no typed name to its list.
    for (QComboBox *box : {window->customerCombo, window->contactCombo, window->kindCombo}) {
        const int count = box->count();
        box->setCurrentText("新来的");
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(box->count(), count) << box->objectName().toStdString();
    }
    // Reset because the loop left the kind box holding a typed value that is not a valid kind.
    window->kindCombo->setCurrentText("欠款");

    window->customerCombo->setCurrentText("甲茶庄");
    window->findCustomerButton->click();
    EXPECT_EQ(window->contactCombo->currentText(), "老甲");
    QStringList card;
    // The card has eight rows, in the order name, contact, phone, mobile, fax, bank, account,
    // address, as inserted above.
    for (int r = 0; r < 8; ++r)
        card << window->CardValue(r);
    EXPECT_EQ(card, QStringList({"甲茶庄", "老甲", "0571-1", "139", "0571-2", "农行", "6228", "西湖路1号"}));

    window->contactCombo->setCurrentText("老乙");
    window->findContactButton->click();
    EXPECT_EQ(window->customerCombo->currentText(), "乙茶厂");
    EXPECT_EQ(window->CardValue(0), "乙茶厂");
    // The second contact was inserted without a phone, so its card row is empty.
    EXPECT_TRUE(window->CardValue(2).isEmpty());

    // A customer outside the book still records; the card is empty then.
    const qint64 a = row("路人", "欠款", 5);
    window->reloadAction->trigger();
    load(a);
    EXPECT_TRUE(window->CardValue(0).isEmpty());
    EXPECT_EQ(window->customerCombo->currentText(), "路人");
    // No look-up above asked or warned anything.
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(Debts, ClosingGivesTheMainWindowBackAndTheToolbarOnlyWithoutAListScreen)
{
    QWidget mainWindow;
    int toolbar = 0;
    Client().mainWindow = &mainWindow;
    Client().enableToolbar = [&toolbar] { ++toolbar; };
    // One pass runs with a list screen open and one without. Only the second should call the
    // toolbar callback.
    for (const bool listScreenOpen : {true, false}) {
        Client().childOpen = listScreenOpen;
        open();
        EXPECT_FALSE(mainWindow.isEnabled());
        window->close();
        // The wait lets the window's deferred deletion run, which the QPointer and the cleared
        // global then show.
        QTest::qWait(20);
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(g_debtsWindow, nullptr);
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_EQ(toolbar, listScreenOpen ? 0 : 1);
    }
    // Reset because mainWindow points at a widget on this test's stack, and the other fields would
    // carry into later tests.
    Client().mainWindow = nullptr;
    Client().enableToolbar = nullptr;
    Client().childOpen = false;
}

TEST(DebtTotals, SumEachKindAndTakeTheDifferenceOfTheShownSums)
{
    TestFolder folder;
    Connection conn;
    conn.SetDatabase(folder.DatabasePath());
    const struct {
        // Each entry is "kind:amount", split at the first colon.
        QStringList rows; // kind:amount
        QStringList totals;
    } cases[] = {
        {{}, {"0", "0", "0"}},
        {{"欠款:0.1", "欠款:0.2", "还款:0.1"}, {"0.3", "0.1", "0.2"}},
        {{"还款:5", "其他:100"}, {"0", "5", "-5"}},
        {{"欠款:1234567.891"}, {"1234567.891", "0", "1234567.891"}},
    };
    for (const auto &c : cases) {
        conn.Execute("DELETE FROM 欠款管理");
        for (const QString &r : c.rows)
            conn.Execute("insert into 欠款管理(客户名称,项目,金额) values('甲'," + QuotedStr(r.section(':', 0, 0)) + ',' +
                         r.section(':', 1) + ')');
        Query q(&conn, "rows");
        q.SetSQL("Select * From 欠款管理");
        q.Open();
        const DebtTotals t = SumDebts(q);
        EXPECT_EQ(QStringList({t.debts, t.repayments, t.balance}), c.totals) << c.rows.join(' ').toStdString();
    }
}

TEST_F(Debts, EachRowKeepsHowItWasPaidAndAClosedDayTakesNoRow)
{
    // Inserted with no payment method, and it reads back as cash.
    const qint64 old = row("甲", "还款", 20); // from before the method was kept: cash
    open();
    ClickRow(window->debtsGrid, 0);
    EXPECT_EQ(window->ComboBox_pay->currentText(), "现金");
    window->customerCombo->setCurrentText("乙");
    window->kindCombo->setCurrentText("还款");
    window->amountEdit->setText("50");
    window->dayPicker->setDate(QDate(2026, 3, 5));
    window->ComboBox_pay->setCurrentText("微信");
    window->addButton->click();
    const qint64 added = Scalar("Select max(ID) From 欠款管理").toLongLong();
    EXPECT_EQ(stored(added, "付款方式"), "微信");
    // After the add the method box goes back to cash.
    EXPECT_EQ(window->ComboBox_pay->currentText(), "现金"); // the next row starts at cash
    EXPECT_EQ(stored(old, "付款方式"), "现金");

    // With 2026-03-05 closed, neither a new row of that day nor a change of an older one goes in.
    Run("insert into 日结(日期,现金,用户,时间) values('2026-03-05',0,'admin','2026-03-05 21:00:00')");
    window->amountEdit->setText("50");
    window->dayPicker->setDate(QDate(2026, 3, 4));
    dialogs.Clear();
    window->addButton->click();
    // A new row dated the day before the close is refused, and the notice names the close's day.
    EXPECT_EQ(dialogs.Texts().last(), ClosedDayNotice(QDate(2026, 3, 5)));
    EXPECT_EQ(rowCount(), 2);
    ClickRow(window->debtsGrid, 0);
    window->amountEdit->setText("21");
    window->dayPicker->setDate(QDate(2026, 3, 9)); // moving it out of the closed days is no way round
    dialogs.Clear();
    window->changeButton->click();
    // The row's stored date lies before the close, so changing its date to one after the close is
    // still refused.
    EXPECT_EQ(dialogs.Texts().last(), ClosedDayNotice(QDate(2026, 3, 5)));
    EXPECT_EQ(stored(old, "金额"), "20");
    EXPECT_EQ(stored(old, "日期"), "2026-03-01");
}

TEST_F(Debts, APartOfACustomerListsTheRowsHoldingItTotalsThemAndSaysSo)
{
    row("悦来茶庄", "欠款", 300);
    row("乙", "欠款", 70);
    open();
    const QLabel *notice = window->findChild<QLabel *>("ComboBox7Notice");
    ASSERT_NE(notice, nullptr);
    window->filterFieldCombo->setCurrentIndex(2);
    window->filterTextEdit->setText("悦来");
    window->queryButton->click();
    // The list shows amounts formatted with the currency sign and two decimals, while the totals
    // stay plain numbers.
    EXPECT_EQ(listed(), QStringList({"￥300.00"}));
    EXPECT_EQ(totals(), QStringList({"300", "0", "300"}));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), PartialMatchNotice("悦来"));
    window->filterTextEdit->setText("乙");
    window->queryButton->click();
    EXPECT_EQ(listed(), QStringList({"￥70.00"}));
    // An exact customer name hides the notice again.
    EXPECT_FALSE(notice->isVisible());
}

} // namespace
