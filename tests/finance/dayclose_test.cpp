/*
 * Tests the day close, both through DayCloseWindow and through the data-layer functions it uses.
 * The fixture seeds a lot, sales, ledger rows, expenses and a return through the same calls the
 * screens use. It then opens the window on yesterday and checks the figures it shows, the 日结 row a
 * close stores, and the dialog texts the Dialogs recorder captured. Other tests cover what happens
 * once a day is closed: writes dated that day or earlier are refused with ClosedDayNotice, one
 * counter's close loses to another's, and a senior user can reopen the day. The arithmetic tests
 * call CountedCash, ExpectedCash, MakeDayClose and DayCloseDoc directly, with no window.
 */
#include "datalayer/changelog.h"
#include "datalayer/clientstate.h"
#include "datalayer/closeddays.h"
#include "datalayer/connection.h"
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "widgets/labelededit.h"
#include "datalayer/numbertext.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/query.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/datamodule.h"
#include "datalayer/transaction.h"
#include "finance/dayclose.h"
#include "finance/debtstatements.h"
#include "finance/expensestatements.h"
#include "finance/dayclosewindow.h"
#include "finance/expenseswindow.h"
#include "printing/receiptsettings.h"
#include "returns/returnstatements.h"
#include "sales/salerecordstatements.h"
#include "sales/salestatements.h"
#include "tests/support/screentest.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// Yesterday: a close of a day to come is refused.
const QDate kDay = QDate::currentDate().addDays(-1);

class DayClose : public ScreenTest {
protected:
    // Deleting through a QPointer's data() is a delete of nullptr once the window has gone, which
    // does nothing. The permission is cleared because Client() state outlives each test, and later
    // tests change it.
    ~DayClose() override
    {
        delete window.data();
        Client().currentPermission.clear();
    }

    // Every sale and return below names lot number "R1", so this row must exist before any of them
    // is recorded.
    static qint64 lot()
    {
        Run("insert into 库存管理(编号,品种,毛净茶,总重量,剩余重量,入库日期) values('R1','龙井','净茶',100,100,'2026-12-01')");
        return NewestLot();
    }

    // With a weight of 1 and the unit price, amount and received all equal to `received`, each
    // sale adds exactly that sum to its payment method's takings for the day.
    static SaleFields sale(const QString &received, const QString &method, const QDate &day = kDay)
    {
        SaleFields s;
        s.lotNumber = "R1";
        s.date = day;
        s.unitPrice = received;
        s.weight = "1";
        s.amount = received;
        s.received = received;
        s.rawNet = "净茶";
        s.paymentMethod = method;
        return s;
    }

    static DebtFields ledgerRow(const QString &kind, const QString &amount, const QString &method)
    {
        DebtFields f;
        f.customer = "李四";
        f.kind = kind;
        f.amount = amount;
        f.date = kDay;
        f.paymentMethod = method;
        return f;
    }

    // The day: cash sales 1,234.50, one 微信 sale of 100, a cash repayment of 50, cash
    // expenses of 85; and beside them what the drawer must not count.
    void fixtureDay()
    {
        // Worked figures: cash is 1000 + 234.5 = 1234.5 and 微信 is 100. The expected drawer is
        // float 0 + 1234.5 + cash repayment 50 − cash expenses (60 + 25) = 1199.5.
        m_lot = lot();
        for (const auto &[received, method] : {std::pair{"1000", "现金"}, std::pair{"234.5", "现金"},
                                               std::pair{"100", "微信"}})
            ASSERT_EQ(RecordSale(sale(received, method), m_lot, conn()), Together::Done)
                << conn().LastError().toStdString();
        // Dated the day after, so it must not show among kDay's takings.
        ASSERT_EQ(RecordSale(sale("70", "现金", kDay.addDays(1)), m_lot, conn()), Together::Done); // another day
        ASSERT_EQ(RunTogether(conn(), [] { AddDebtRow(conn(), ledgerRow("还款", "50", "现金")); }), Together::Done);
        // A 微信 repayment and a 欠款 row: neither is cash that came into the drawer, so Edit_repaid
        // stays at 50.
        ASSERT_EQ(RunTogether(conn(), [] { AddDebtRow(conn(), ledgerRow("还款", "30", "微信")); }), Together::Done);
        ASSERT_EQ(RunTogether(conn(), [] { AddDebtRow(conn(), ledgerRow("欠款", "200", "现金")); }), Together::Done);
        for (const auto &[amount, method] : {std::pair{60.0, "现金"}, std::pair{25.0, "现金"}, std::pair{40.0, "银行卡"}})
            ASSERT_EQ(RunTogether(conn(), [&] { AddExpense(conn(), kDay, amount, "电费", method); }), Together::Done);
        // A return two days before: it takes no money in the drawer, but its withdrawal is a write of that day.
        ReturnFields back;
        back.lotNumber = "R1";
        back.weight = "2";
        back.amount = "20";
        back.date = kDay.addDays(-2);
        ASSERT_EQ(RecordReturn(back, m_lot, conn()), Together::Done);
        // Kept as text for the later PlanWithdrawal call, which must be refused because the
        // return's day lies before the closed day.
        m_return = Scalar("Select max(ID) From 退货管理");
    }

    DayCloseWindow *open()
    {
        // Stored in the global as well as in the fixture's QPointer. The date is set after the
        // first event pass, and the tests read the day's figures straight after open returns.
        window = g_dayCloseWindow = new DayCloseWindow();
        window->show();
        QCoreApplication::processEvents();
        window->dayPicker->setDate(kDay);
        return window;
    }

    // Also takes a table followed by a where clause, as in "日结 where 已撤销 = 0".
    static QString count(const QString &table) { return Scalar("Select count(*) From " + table); }

    qint64 m_lot = -1;
    QString m_return;
    QPointer<DayCloseWindow> window;
};

TEST_F(DayClose, TheDrawerIsCountedAgainstTheDayAndTheClosedDayTakesNoMoreWrites)
{
    fixtureDay();
    open();
    EXPECT_EQ(window->Edit_cash->text(), "1234.50");
    EXPECT_EQ(window->Edit_wechat->text(), "100.00");
    EXPECT_EQ(window->Edit_alipay->text(), "0.00");
    // 1234.50 + 100.00 + 0 = 1334.50, which adds every method, not only cash.
    EXPECT_EQ(window->Edit_total->text(), "1334.50");
    EXPECT_EQ(window->Edit_repaid->text(), "50.00");
    EXPECT_EQ(window->Edit_spent->text(), "85.00");
    EXPECT_EQ(window->Edit_float->text(), "0.00");
    EXPECT_EQ(window->Edit_expected->text(), "1199.50"); // the 微信 sale is not in the drawer
    window->Edit_counted->Edit()->setText("1200");
    // 1200 − 1199.50 = +0.50, shown with its sign.
    EXPECT_EQ(window->Edit_difference->text(), "+0.50");

    // A date after today is refused before any confirm question, and no 日结 row is written.
    window->dayPicker->setDate(QDate::currentDate().addDays(1));
    window->closeDayButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"不能日结今天以后的日期!"}));
    EXPECT_EQ(count("日结"), "0");
    dialogs.Clear();
    window->dayPicker->setDate(kDay);
    window->closeDayButton->click();
    // Exactly one confirm was asked. The row stored afterwards shows the recorder answered it yes.
    ASSERT_EQ(dialogs.Count(Dialogs::Kind::Confirm), 1);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith("是否确定日结 " + DateToStr(kDay))) << dialogs.Texts()[0].toStdString();
    ASSERT_EQ(count("日结"), "1");
    // Stored values drop trailing zeros (1234.5, not 1234.50), and 已撤销 reads back as the text
    // "False".
    for (const auto &[column, stored] :
         std::vector<std::pair<QString, QString>>{{"日期", kDay.toString("yyyy-MM-dd")}, {"现金", "1234.5"}, {"微信", "100"},
                                                  {"支付宝", "0"}, {"银行卡", "0"}, {"备用金", "0"},
                                                  {"应有现金", "1199.5"}, {"实点现金", "1200"}, {"差额", "0.5"},
                                                  {"留底", "0"}, {"用户", "admin"}, {"已撤销", "False"}})
        EXPECT_EQ(Scalar("Select " + column + " From 日结"), stored) << column.toStdString();
    // After a close, the window's selection is the row just stored.
    EXPECT_EQ(window->SelectedClose(), Scalar("Select ID From 日结").toLongLong());

    // A second close of the same day is refused, before any question about its figures.
    dialogs.Clear();
    window->closeDayButton->click();
    EXPECT_EQ(dialogs.Texts().last(), kDayAlreadyClosed);
    // The whole list has only this text, so no confirm question came before the refusal.
    EXPECT_EQ(dialogs.Texts(), QStringList({kDayAlreadyClosed}));
    EXPECT_EQ(count("日结"), "1");

    // Writes dated that day, or before it, are refused with the day named, and nothing is written.
    const QString notice = ClosedDayNotice(kDay);
    EXPECT_EQ(notice, DateToStr(kDay) + " 已日结，该日及以前的账目不能再录入、修改或删除!");
    const QStringList tables{"销售记录", "支出管理", "欠款管理", "退货管理", "库存变动", "修改记录"};
    QStringList before;
    for (const QString &t : tables)
        before << count(t);
    const QString stock = Scalar("Select 剩余重量 From 库存管理 where ID = " + QString::number(m_lot));
    // Read before any refused write, so the correction and the deletion work on a row loaded while
    // it still held its original values.
    const RowAsLoaded loadedSale =
        RowAsLoaded::Read(conn(), tables::Sales, Scalar("Select min(ID) From 销售记录").toLongLong());
    SaleRecordFields corrected;
    corrected.rawNet = "净茶";
    corrected.date = kDay;
    corrected.unitPrice = corrected.amount = corrected.received = "999";
    corrected.weight = "1";
    ReturnFields back;
    back.lotNumber = "R1";
    back.weight = "1";
    back.amount = "5";
    // Dated three days before the closed day: a date earlier than the closed day is refused just
    // like the day itself.
    back.date = kDay.addDays(-3);
    // Each entry is one kind of write into the closed period. The labels only name the failing
    // case in the test output.
    const std::vector<std::pair<const char *, std::function<Together()>>> writes{
        {"sale", [&] { return RecordSale(sale("10", "现金"), m_lot, conn()); }},
        {"sale before the day", [&] { return RecordSale(sale("10", "现金", kDay.addDays(-1)), m_lot, conn()); }},
        {"expense", [&] { return RunTogether(conn(), [&] { AddExpense(conn(), kDay, 5, "x", kCash); }); }},
        {"sale correction", [&] { return RunTogether(conn(), [&] { CorrectSale(conn(), corrected, loadedSale); }); }},
        {"sale deletion", [&] { return RunTogether(conn(), [&] { DeleteSale(conn(), loadedSale); }); }},
        {"debt row", [&] { return RunTogether(conn(), [&] { AddDebtRow(conn(), ledgerRow("欠款", "9", kCash)); }); }},
        {"return", [&] { return RecordReturn(back, m_lot, conn()); }},
        {"return withdrawal", [&] { return Withdraw(PlanWithdrawal(m_return, m_lot, conn()), conn()); }},
    };
    for (const auto &[what, write] : writes) {
        EXPECT_EQ(write(), Together::Refused) << what;
        // The refusal leaves the notice, with the day named, as the connection's last error.
        EXPECT_EQ(conn().LastError(), notice) << what;
    }
    QStringList after;
    for (const QString &t : tables)
        after << count(t);
    EXPECT_EQ(after, before);
    EXPECT_EQ(Scalar("Select 剩余重量 From 库存管理 where ID = " + QString::number(m_lot)), stock);
    // The first sale still holds 1000, so the refused correction to 999 was not written.
    EXPECT_EQ(Scalar("Select 实收款 From 销售记录 where ID = " + QString::number(loadedSale.Id())), "1000");
    // The day after is open.
    EXPECT_EQ(RecordSale(sale("10", "现金", kDay.addDays(1)), m_lot, conn()), Together::Done);

    // An ordinary user cannot reopen the day, whatever is typed.
    Client().currentPermission = kOrdinaryUser;
    window->Edit_reason->setText("点错了");
    dialogs.Clear();
    window->reopenDayButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"普通用户不能撤销日结!"}));
    EXPECT_EQ(Scalar("Select 已撤销 From 日结"), "False");

    // A senior user reopens it, with a reason; the change log has both.
    Client().currentPermission = kSeniorUser;
    dialogs.Clear();
    window->reopenDayButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定撤销此日结，重新打开该日的账目!"}));
    EXPECT_EQ(Scalar("Select 已撤销 From 日结"), "True");
    // The change log row joins table, operation, user and content. The content gives the flag's
    // old and new value and the reason.
    EXPECT_EQ(Scalar("Select 表名||'|'||操作||'|'||用户||'|'||内容 From 修改记录 where 操作 = '撤销日结'"),
              "日结|撤销日结|admin|已撤销: 否 → 是; 原因: 点错了");
    // An empty QDate means no close that is still in force covers kDay, so the sale on that day
    // that follows is accepted.
    EXPECT_EQ(ClosedDayCovering(conn(), kDay), QDate());
    EXPECT_EQ(RecordSale(sale("10", "现金"), m_lot, conn()), Together::Done);
    // Reopened once is enough.
    dialogs.Clear();
    window->Edit_reason->setText("再来");
    window->reopenDayButton->click();
    // Only the last text is checked, so it does not matter whether a confirm question came before
    // the refusal.
    EXPECT_EQ(dialogs.Texts().last(), kDayAlreadyReopened);
}

TEST_F(DayClose, TheListOfClosesFitsItsWindowWithoutScrollingSideways)
{
    fixtureDay();
    open();
    window->Edit_counted->Edit()->setText("1200");
    window->closeDayButton->click();
    ASSERT_EQ(count("日结"), "1");
    QCoreApplication::processEvents();
    DBGrid *grid = window->closesGrid;
    // Checked after an event pass, so the grid has laid out the new close row first.
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible()) << "the list scrolls sideways";
    int used = 0;
    for (int c = 0; c < int(grid->Columns().size()); ++c)
        if (!grid->isColumnHidden(c))
            used += grid->columnWidth(c);
    EXPECT_LE(used, grid->viewport()->width());
    for (const char *shown : {"差额", "已撤销"}) {
        const int c = grid->ColumnIndex(QString::fromUtf8(shown));
        ASSERT_FALSE(grid->isColumnHidden(c)) << shown;
        // Each of these columns must be at least as wide as the text of its first row, as measured
        // in the grid's font.
        EXPECT_GE(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance(grid->CellText(0, c))) << shown;
    }
}

// Another counter closes the day before this one presses 日结, or while its question stands: this
// one is refused either way, and its list, read again, shows the other close chosen.
TEST_F(DayClose, ARefusedCloseShowsTheOtherCountersClose)
{
    fixtureDay();
    open();
    // Stores a competing close directly: float 0, counted 1199.5, nothing left, made by another
    // user. It returns that close's ID.
    const auto otherCloses = [] {
        qint64 id = -1;
        EXPECT_EQ(RunTogether(conn(),
                              [&] {
                                  id = StoreDayClose(conn(), MakeDayClose(ReadDayTakings(conn(), kDay), 0, 1199.5, 0,
                                                                          "李四", QDateTime::currentDateTime()));
                              }),
                  Together::Done);
        return id;
    };
    const struct {
        const char *when;
        bool whileAsked;
    } cases[] = {{"before the press", false}, {"while the question stands", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        qint64 other = -1;
        // In the second case the other close is stored from inside the confirm request, after this
        // window's checks have passed but before it writes.
        if (c.whileAsked)
            dialogs.onRequest = [&](const Dialogs::Request &r) {
                if (r.kind == Dialogs::Kind::Confirm)
                    other = otherCloses();
            };
        else
            other = otherCloses();
        window->Edit_counted->Edit()->setText("1200");
        dialogs.Clear();
        window->closeDayButton->click();
        // Cleared straight after the click because the hook captures the local `other` by
        // reference, and later dialogs must not store another close.
        dialogs.onRequest = nullptr;
        EXPECT_EQ(dialogs.Count(Dialogs::Kind::Confirm), c.whileAsked ? 1 : 0);
        EXPECT_EQ(dialogs.Texts().last(), kDayAlreadyClosed);
        // Only one close is in force, so the refused press wrote nothing.
        EXPECT_EQ(count("日结 where 已撤销 = 0"), "1");
        EXPECT_EQ(window->SelectedClose(), other);
        EXPECT_EQ(Listed(window->closesGrid, "用户").value(0), "李四");
        // Reopened for the next case.
        ASSERT_EQ(RunTogether(conn(), [&] { ReopenDay(conn(), other, "重做"); }), Together::Done);
    }
}

TEST_F(DayClose, AClosedDayIsRefusedOnTheScreenWithTheDayNamed)
{
    fixtureDay();
    ASSERT_EQ(RunTogether(conn(),
                          [] {
                              StoreDayClose(conn(), MakeDayClose(ReadDayTakings(conn(), kDay), 0, 1199.5, 0, "admin",
                                                                 QDateTime::currentDateTime()));
                          }),
              Together::Done);
    QPointer<ExpensesWindow> expenses = g_expensesWindow = new ExpensesWindow();
    expenses->show();
    QCoreApplication::processEvents();
    const QString rows = count("支出管理");
    expenses->dayPicker->setDate(kDay.addDays(-10));
    expenses->amountEdit->setText("12");
    expenses->addButton->click();
    // The confirm is asked first. The closed-day notice then names the close's day, not the
    // expense's earlier day.
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定加入此事项!", ClosedDayNotice(kDay)}));
    EXPECT_EQ(count("支出管理"), rows);
    // After the refusal the amount typed is still there, so the clerk can change the date and try
    // again.
    EXPECT_EQ(expenses->amountEdit->text(), "12"); // what was typed stays
    delete expenses.data();
}

TEST_F(DayClose, TheNextDayStartsFromTheFloatLeftAndTheDrawerCanBeCountedNoteByNote)
{
    lot();
    ASSERT_EQ(RunTogether(conn(),
                          [] {
                              // Closes the day before kDay with float 100, counted 100 and 300
                              // left in the drawer. The 300 left is what kDay starts from.
                              StoreDayClose(conn(), MakeDayClose(ReadDayTakings(conn(), kDay.addDays(-1)), 100, 100,
                                                                 300, "admin", QDateTime::currentDateTime()));
                          }),
              Together::Done);
    ASSERT_EQ(RecordSale(sale("88.8", "现金"), NewestLot(), conn()), Together::Done);
    open();
    EXPECT_EQ(window->Edit_float->text(), "300.00");
    EXPECT_EQ(window->Edit_left->text(), "300.00");
    // Float 300 + the single cash sale of 88.8 = 388.80.
    EXPECT_EQ(window->Edit_expected->text(), "388.80");
    window->Spin_counts[0]->setValue(3);  // 3 × 100
    window->Spin_counts[3]->setValue(8);  // 8 × 10
    window->Spin_counts[5]->setValue(8);  // 8 × 1
    window->Spin_counts[7]->setValue(9);  // 9 × 0.1
    // Counted: 300 + 80 + 8 + 0.9 = 388.90, which is 0.10 over 388.80.
    EXPECT_EQ(window->Edit_counted->text(), "388.90");
    EXPECT_EQ(window->Edit_difference->text(), "+0.10");
    window->Spin_counts[7]->setValue(7);
    // With seven 0.1 coins the count is 388.70, which is 0.10 short.
    EXPECT_EQ(window->Edit_difference->text(), "-0.10");
}

TEST(DayCloseArithmetic, NotesAndCoinsAddUpToTheFen)
{
    struct Case {
        std::array<int, 8> counts;
        double cash;
    } cases[] = {
        {{12, 0, 0, 0, 0, 0, 0, 0}, 1200},
        {{0, 0, 0, 0, 0, 0, 0, 3}, 0.3},
        {{0, 1, 1, 1, 1, 1, 1, 1}, 86.6},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0},
    };
    // The doubles are compared exactly, so CountedCash must come out exact to the fen, 0.3
    // included.
    for (const Case &c : cases)
        EXPECT_EQ(CountedCash(c.counts), c.cash);
    DayTakings t;
    t.byMethod = {1234.5, 100, 0, 0};
    t.cashRepayments = 50;
    t.cashExpenses = 85;
    EXPECT_EQ(ExpectedCash(0, t), 1199.5);
    // Float 200.1 + 1234.5 + 50 − 85 = 1399.6.
    EXPECT_EQ(ExpectedCash(200.1, t), 1399.6);
    const DayCloseRecord c = MakeDayClose(t, 0, 1200, 0, "admin", {});
    EXPECT_EQ(c.difference, 0.5);
}

TEST(DayCloseArithmetic, TheZReportPrintsTheCloseAsStored)
{
    DayTakings t;
    t.day = QDate(2026, 12, 12);
    t.byMethod = {1234.5, 100, 0, 0};
    t.cashRepayments = 50;
    t.cashExpenses = 85;
    ReceiptSettings settings;
    settings.shopName = "清风茶行";
    const ReceiptDoc doc = DayCloseDoc(MakeDayClose(t, 0, 1200, 0, "admin", QDateTime(t.day, QTime(21, 30))), settings,
                                       QDateTime(t.day, QTime(21, 31)));
    QStringList lines;
    for (const ReceiptLine &l : doc.lines) {
        // A line printed big takes twice its display width, and either way it must fit the
        // receipt's column count.
        EXPECT_LE(DisplayWidth(l.text) * (l.big ? 2 : 1), doc.columns) << l.text.toStdString();
        // Spaces are collapsed so the lines are matched on their words, not on their padding.
        lines << l.text.simplified();
    }
    for (const char *expected : {"清风茶行", "日结报表", "日期： 2026-12-12", "现金收款： ￥1,234.50", "微信收款： ￥100.00",
                                 "收款合计： ￥1,334.50", "应有现金： ￥1,199.50", "实点现金： ￥1,200.00",
                                 "差额： +￥0.50", "日结人： admin"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(expected))) << expected << "\n" << lines.join('\n').toStdString();
}

} // namespace

// The window is opened with no fixture rows. It is made active and waited for, because Qt only
// moves key focus by Tab inside an active window.
TEST_F(DayClose, TabGoesFromTheDateToWhatTheClerkTypes)
{
    open();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->dayPicker->setFocus();
    QStringList path;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        path << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(path, QStringList({"Edit_floatEdit", "Edit_countedEdit", "Spin_count1"}));
    // Two back-tabs from the first spin box pass the counted edit and land again on the float
    // edit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "Edit_floatEdit");
}
