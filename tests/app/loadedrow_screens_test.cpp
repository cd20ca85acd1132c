// A write addresses the row the clerk sees highlighted, reached by keys on an active window,
// or nothing when a requery no longer lists the loaded row; it goes by the row as it was loaded.

#include "contacts/customerbook.h"
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "widgets/labelededit.h"
#include "datalayer/query.h"
#include "finance/debtstatements.h"
#include "finance/debtswindow.h"
#include "finance/expensestatements.h"
#include "finance/expenseswindow.h"
#include "tests/support/screentest.h"
#include "tools/notepadwindow.h"
#include "tools/notestatements.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture on ScreenTest, which supplies Run, Scalar, Listed, ClickRow and the dialog script used
// below. The screen under test is held through a QPointer and deleted at teardown; if the test
// deleted it first, the pointer is null and the delete does nothing.
class LoadedRowScreens : public ScreenTest {
protected:
    ~LoadedRowScreens() override { delete window.data(); }

    template <typename Window>
    Window *show(Window *w)
    {
        // Kept in the pointer for teardown and made active, since the key presses below need an
        // active window with focus.
        window = w;
        w->show();
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    // Presses keys in the grid as the clerk does, the grid having the focus.
    static void press(DBGrid *grid, std::initializer_list<Qt::Key> keys)
    {
        // Focus first, so the grid handles the keys as it does when the clerk presses them.
        grid->setFocus();
        for (Qt::Key key : keys)
            QTest::keyClick(grid, key);
    }

    QPointer<QWidget> window;
};

TEST_F(LoadedRowScreens, ExpensesDeleteTheRowTheArrowsHighlighted)
{
    // Same date and amount, so the description alone tells the rows apart.
    for (const char *what : {"电费", "水费", "茶袋"})
        Run(QStringLiteral("insert into 支出管理(日期,金额,事项) values('2026-03-01',10,") + QuotedStr(what) + ')');
    auto *w = show(g_expensesWindow = new ExpensesWindow());
    ClickRow(w->expensesGrid, 0);
    // Rows are named by list position, read back from the grid, not by insertion order.
    const QString first = Listed(w->expensesGrid, "事项").at(0);
    // From row 0, two Down presses highlight row 2; the delete must hit that row and leave row 0.
    press(w->expensesGrid, {Qt::Key_Down, Qt::Key_Down});
    const QString third = Listed(w->expensesGrid, "事项").at(2);
    EXPECT_EQ(w->descriptionText->toPlainText(), third); // the panel shows the highlighted row
    w->deleteButton->click();                       // 删除
    // Exactly one confirmation is asked, and the script answers it.
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定删除此事项!"}));
    EXPECT_EQ(Scalar("Select count(*) From 支出管理 where 事项 = " + QuotedStr(third)), "0");
    EXPECT_EQ(Scalar("Select count(*) From 支出管理 where 事项 = " + QuotedStr(first)), "1");
}

TEST_F(LoadedRowScreens, ExpensesHomeAndEndLoadTheFirstAndLastRow)
{
    for (const char *what : {"电费", "水费", "茶袋", "房租"})
        Run(QStringLiteral("insert into 支出管理(日期,金额,事项) values('2026-03-01',10,") + QuotedStr(what) + ')');
    auto *w = show(g_expensesWindow = new ExpensesWindow());
    // Starts from a middle row, so both End and Home actually move the highlight.
    ClickRow(w->expensesGrid, 1);
    press(w->expensesGrid, {Qt::Key_End});
    EXPECT_EQ(w->descriptionText->toPlainText(), Listed(w->expensesGrid, "事项").at(3));
    // The window's selected key must follow the query's current row after each key.
    EXPECT_EQ(w->SelectedExpense(), w->expensesGrid->query()->CurrentKey());
    press(w->expensesGrid, {Qt::Key_Home});
    EXPECT_EQ(w->descriptionText->toPlainText(), Listed(w->expensesGrid, "事项").at(0));
    EXPECT_EQ(w->SelectedExpense(), w->expensesGrid->query()->CurrentKey());
}

TEST_F(LoadedRowScreens, DebtsForgetTheRowAFilterHides)
{
    Run("insert into 欠款管理(客户名称,联系人,项目,金额,日期,备注) values('甲','','欠款',300,'2026-03-01','')");
    Run("insert into 欠款管理(客户名称,联系人,项目,金额,日期,备注) values('乙','','欠款',70,'2026-03-02','')");
    auto *w = show(g_debtsWindow = new DebtsWindow());
    // The row of the first customer is looked up from the listed column rather than assumed.
    const int rowOfA = int(Listed(w->debtsGrid, "客户名称").indexOf("甲"));
    ClickRow(w->debtsGrid, rowOfA);
    // A loaded row has an id of 0 or more; -1 means none is loaded.
    ASSERT_GE(w->RowId(), 0);

    w->filterFieldCombo->setCurrentIndex(2); // 客户名称
    w->filterTextEdit->setText("乙");
    w->queryButton->click(); // 查询: 甲 is no longer listed
    EXPECT_EQ(Listed(w->debtsGrid, "客户名称"), QStringList({"乙"}));
    // After the requery the loaded row is no longer listed, so the window drops it.
    EXPECT_EQ(w->RowId(), -1);

    w->deleteButton->click(); // 删除
    w->changeButton->click(); // 修改
    // Both buttons refuse with the same prompt. The counts show nothing was deleted, and the
    // amount shows nothing was changed.
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!", "请先在列表中选择一条记录!"}));
    EXPECT_EQ(Scalar("Select count(*) From 欠款管理"), "2");
    EXPECT_EQ(Scalar("Select 金额 From 欠款管理 where 客户名称 = '甲'"), "300");
}

TEST_F(LoadedRowScreens, DebtsKeepTheRowAFilterStillLists)
{
    Run("insert into 欠款管理(客户名称,联系人,项目,金额,日期,备注) values('甲','','欠款',300,'2026-03-01','')");
    Run("insert into 欠款管理(客户名称,联系人,项目,金额,日期,备注) values('乙','','欠款',70,'2026-03-02','')");
    auto *w = show(g_debtsWindow = new DebtsWindow());
    ClickRow(w->debtsGrid, int(Listed(w->debtsGrid, "客户名称").indexOf("乙")));
    const qint64 loaded = w->RowId();
    w->filterFieldCombo->setCurrentIndex(2);
    w->filterTextEdit->setText("乙");
    w->queryButton->click();
    // The loaded row is still listed after the filter, so both the window and the query keep its
    // key.
    EXPECT_EQ(w->RowId(), loaded);
    EXPECT_EQ(w->debtsGrid->query()->CurrentKey(), loaded);
}

TEST_F(LoadedRowScreens, TheNotepadLoadsANoteByArrowsAndEnter)
{
    // Three notes for admin, on the same day and time, told apart by title.
    for (const char *title : {"一", "二", "三"})
        Run(AddNoteSql("admin", {QString::fromUtf8(title), QStringLiteral("内容：") + QString::fromUtf8(title), false,
                              QDateTime(QDate(2026, 3, 1), QTime(9, 0))},
                       QDate(2026, 3, 1)));
    auto *w = show(g_notepadWindow = new NotepadWindow());
    const QStringList titles = Listed(w->noteGrid, "标题");
    ASSERT_EQ(titles.size(), 3);
    ClickRow(w->noteGrid, 0);
    EXPECT_EQ(w->titleEdit->text(), titles[0]);
    press(w->noteGrid, {Qt::Key_Down});
    EXPECT_EQ(w->titleEdit->text(), titles[1]);
    // The Down press moves both the fields and the selected key to the second note.
    EXPECT_EQ(w->SelectedRecord(), w->noteGrid->query()->CurrentKey());

    // Enter loads the highlighted note again, over what was typed meanwhile.
    w->titleEdit->setText("改了一半");
    press(w->noteGrid, {Qt::Key_Return});
    // The typed half-title is replaced by the stored one.
    EXPECT_EQ(w->titleEdit->text(), titles[1]);

    w->deleteButton->click(); // 删除 takes the highlighted note
    // Only the highlighted note is gone; the other two remain.
    EXPECT_EQ(Scalar("Select count(*) From 记事本 where 标题 = " + QuotedStr(titles[1])), "0");
    EXPECT_EQ(Scalar("Select count(*) From 记事本"), "2");
}

} // namespace

// Another counter changes the row after this window loaded it: the window's change, and then its
// deletion, are refused in the row's words with nothing written, and the fields show the row as
// the other counter left it.
TEST_F(LoadedRowScreens, AWriteFromAWindowBehindAnotherCountersChangeIsRefusedAndShowsTheRow)
{
    // One case per screen: the seed row, its table, the refusal text, the compared column, the
    // other counter's two writes, and accessors that static_cast the opened window to reach its
    // grid, field and buttons.
    struct Case {
        const char *what;
        QString insert, table, refusal, column;
        // The other counter's value before the change, then before the deletion: as written, as stored.
        std::pair<QString, QString> otherChanges[2];
        // Also sets the screen's global, as the other tests do.
        std::function<QWidget *()> open;
        std::function<DBGrid *(QWidget *)> grid;
        std::function<LabeledEdit *(QWidget *)> field; // holds column
        std::function<QPushButton *(QWidget *, bool remove)> button;
    };
    // The third case puts an apostrophe in the compared column. It is written as an SQL literal
    // with the quote doubled and stored with a single quote, so the row's own value has to pass
    // through quoting.
    const Case cases[] = {
        {"欠款管理", "insert into 欠款管理(客户名称,联系人,项目,金额,日期,备注) values('甲','','欠款',300,'2026-03-01','')",
         "欠款管理", kDebtChanged, "金额", {{"280", "280"}, {"270", "270"}}, [] { return g_debtsWindow = new DebtsWindow(); },
         [](QWidget *w) { return static_cast<DebtsWindow *>(w)->debtsGrid; },
         [](QWidget *w) { return static_cast<DebtsWindow *>(w)->amountEdit; },
         [](QWidget *w, bool remove) {
             auto *d = static_cast<DebtsWindow *>(w);
             return remove ? d->deleteButton : d->changeButton;
         }},
        {"支出管理", "insert into 支出管理(日期,金额,事项) values('2026-03-01',10,'电费')", "支出管理", kExpenseChanged,
         "金额", {{"12", "12"}, {"11", "11"}}, [] { return g_expensesWindow = new ExpensesWindow(); },
         [](QWidget *w) { return static_cast<ExpensesWindow *>(w)->expensesGrid; },
         [](QWidget *w) { return static_cast<ExpensesWindow *>(w)->amountEdit; },
         [](QWidget *w, bool remove) {
             auto *e = static_cast<ExpensesWindow *>(w);
             return remove ? e->deleteButton : e->changeButton;
         }},
        {"客户管理", "insert into 通讯管理(名称,联系人,类型) values('O''Brien','王五','客户')", "通讯管理",
         "此客户资料刚被其他柜台修改，请重新选择后再修改!", "名称", {{"'O''BRIEN'", "O'BRIEN"}, {"'O''Brian'", "O'Brian"}},
         [] { return g_customerBook = new CustomerBook(); },
         [](QWidget *w) { return static_cast<CustomerBook *>(w)->contactGrid; },
         [](QWidget *w) { return static_cast<CustomerBook *>(w)->nameEdit; },
         [](QWidget *w, bool remove) {
             auto *c = static_cast<CustomerBook *>(w);
             return remove ? c->deleteButton : c->changeButton;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Run(c.insert);
        // The row just inserted has the highest ID.
        const QString id = Scalar("Select max(ID) From " + c.table);
        QWidget *w = show(c.open());
        // false runs the change and true the deletion; the bool also indexes otherChanges.
        for (const bool remove : {false, true}) {
            // Reloads the row each round, so the window holds the values from just before the
            // other counter's write.
            ClickRow(c.grid(w), 0);
            const auto &[written, stored] = c.otherChanges[remove];
            // The other counter's change, made behind the window with the literal spliced into the
            // SQL.
            Run("UPDATE " + c.table + " SET " + c.column + " = " + written + " WHERE ID = " + id);
            // With 99 typed, a write that went through would show as 99 in the stored value.
            c.field(w)->setText("99");
            dialogs.Clear();
            c.button(w, remove)->click();
            // Exactly two dialogs are expected, and the refusal is the last one.
            ASSERT_EQ(dialogs.Texts().size(), 2) << dialogs.Texts().join('|').toStdString();
            EXPECT_EQ(dialogs.Texts().last(), c.refusal);
            // The store keeps the other counter's value, and the field now shows it in place of
            // 99.
            EXPECT_EQ(Scalar("Select " + c.column + " From " + c.table + " where ID = " + id), stored);
            EXPECT_EQ(c.field(w)->text(), stored);
        }
        // Each case opens a new window; the QPointer then reads null, so teardown skips it.
        delete window.data();
    }
}

