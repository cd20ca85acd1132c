/*
 * Drives the expenses window through its own controls and checks both the dialogs it raises and
 * the rows left in 支出管理. The fixture opens one window per test and publishes it through
 * g_expensesWindow. add fills the day, amount and description, then presses the add button. Change
 * and delete act only on the row last loaded by clicking the grid. The dialogs helper records each
 * question and notice; questions are confirmed unless Cancel was called first, and Clear empties
 * the record between steps.
 */
#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/labelededit.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "finance/expenseswindow.h"
#include "tests/support/screentest.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class Expenses : public ScreenTest {
protected:
    // QPointer turns null if the window was already destroyed, so this is then a delete of nullptr
    // and does nothing.
    ~Expenses() override { delete screen.data(); }

    ExpensesWindow *open()
    {
        screen = g_expensesWindow = new ExpensesWindow();
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }

    void add(const QDate &day, const QString &amount, const QString &what)
    {
        screen->dayPicker->setDate(day);
        screen->amountEdit->setText(amount);
        screen->descriptionText->setPlainText(what);
        screen->addButton->click();
    }

    int row(const QString &what)
    {
        return int(Listed(screen->expensesGrid, "事项").indexOf(what));
    }

    // Counts rows in the database rather than the grid, so it also sees writes the screen has not
    // reloaded.
    static int count() { return Scalar("Select count(*) From 支出管理").toInt(); }

    QPointer<ExpensesWindow> screen;
};

TEST_F(Expenses, AddChangeAndDeleteWithTheirQuestionsAndTheListedTotal)
{
    open();
    add(QDate(2009, 4, 26), "30", "事项：\n电费");
    add(QDate(2009, 4, 26), "20", "事项：\n房东's 水费");
    add(QDate(2009, 4, 27), "15", "事项：\n茶袋");
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定加入此事项!", "是否确定加入此事项!", "是否确定加入此事项!"}));
    EXPECT_EQ(count(), 3);
    // After an add the amount is emptied and the description goes back to its 事项： prefix alone.
    EXPECT_EQ(screen->amountEdit->text(), "");
    EXPECT_EQ(screen->descriptionText->toPlainText(), "事项：");
    EXPECT_EQ(Listed(screen->expensesGrid, "日期"), QStringList({"2009-04-27", "2009-04-26", "2009-04-26"}));
    // The footer sums the listed amounts: 30 + 20 + 15 = 65, shown as ￥65.00.
    EXPECT_EQ(screen->expensesGrid->FooterCellText(screen->expensesGrid->ColumnIndex("金额")), "￥65.00");
    EXPECT_EQ(Scalar("Select 事项 From 支出管理 where 金额=20"), "事项：\n房东's 水费");

    // A click loads the row; a change touches only that row.
    ClickRow(screen->expensesGrid, row("事项：\n电费"));
    EXPECT_EQ(screen->amountEdit->text(), "30");
    EXPECT_EQ(screen->dayPicker->date(), QDate(2009, 4, 26));
    screen->amountEdit->setText("35.5");
    dialogs.Clear();
    screen->changeButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定修改此事项!"}));
    // 35.5 + 20 + 15 = 70.5, so only the loaded 电费 row moved, from 30 to 35.5.
    EXPECT_EQ(Scalar("Select sum(金额) From 支出管理"), "70.5");
    EXPECT_EQ(screen->descriptionText->toPlainText(), "事项：");

    // The day's list and its footer.
    screen->dayPicker->setDate(QDate(2009, 4, 26));
    screen->findDayButton->click();
    EXPECT_EQ(Listed(screen->expensesGrid, "金额").size(), 2);
    // Only the day's two rows stay listed, and the footer follows them: 35.5 + 20 = 55.50.
    EXPECT_EQ(screen->expensesGrid->FooterCellText(screen->expensesGrid->ColumnIndex("金额")), "￥55.50");
    screen->dayPicker->setDate(QDate(2009, 5, 1));
    screen->filterDayAction->trigger();
    EXPECT_TRUE(Listed(screen->expensesGrid, "金额").isEmpty());
    EXPECT_EQ(screen->expensesGrid->FooterCellText(screen->expensesGrid->ColumnIndex("金额")), "￥0.00");
    screen->reloadAction->trigger();
    ASSERT_EQ(Listed(screen->expensesGrid, "金额").size(), 3);

    // Cancel deletes nothing; the popup's item asks as the button does.
    ClickRow(screen->expensesGrid, row("事项：\n茶袋"));
    dialogs.Clear();
    // The next question is answered no, so the delete action below only asks.
    dialogs.Cancel();
    screen->deleteAction->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定删除此事项!"}));
    EXPECT_EQ(count(), 3);
    // The 茶袋 row is still loaded after the cancelled delete, so the button deletes it once its
    // question is confirmed.
    screen->deleteButton->click();
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(Scalar("Select count(*) From 支出管理 where 金额=15"), "0");
}

TEST_F(Expenses, AWriteAddressesTheRowOnScreenOrNothing)
{
    Run("insert into 支出管理(日期,金额,事项) values('2009-04-26',30,'a')");
    Run("insert into 支出管理(日期,金额,事项) values('2009-04-26',20,'b')");
    open();
    // Nothing loaded: both writes ask for a row and change nothing.
    for (QPushButton *b : {screen->changeButton, screen->deleteButton}) {
        screen->amountEdit->setText("1");
        dialogs.Clear();
        b->click();
        // With no row loaded, neither write asks its question; the choose-row notice is the only
        // dialog.
        EXPECT_EQ(dialogs.Texts(), QStringList({Dialogs::kChooseRow}));
    }
    // After a change the key is forgotten: a second press asks again.
    ClickRow(screen->expensesGrid, row("a"));
    screen->amountEdit->setText("31");
    screen->changeButton->click();
    dialogs.Clear();
    screen->amountEdit->setText("99");
    screen->changeButton->click();
    // The second change finds no key and leaves the first change's 31 in place.
    EXPECT_EQ(dialogs.Texts(), QStringList({Dialogs::kChooseRow}));
    EXPECT_EQ(Scalar("Select 金额 From 支出管理 where 事项='a'"), "31");
    EXPECT_EQ(Scalar("Select 金额 From 支出管理 where 事项='b'"), "20");

    // A row deleted meanwhile is reported, not changed into existence.
    ClickRow(screen->expensesGrid, row("b"));
    Run("delete from 支出管理 where 事项='b'");
    dialogs.Clear();
    screen->changeButton->click();
    // The question is still asked; the write then finds its row gone and reports it instead of
    // inserting one.
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定修改此事项!", Dialogs::kRowGone}));
    EXPECT_EQ(count(), 1);
}

TEST_F(Expenses, ABadAmountIsNamedBeforeAnyQuestion)
{
    open();
    for (const QString amount : {"", "abc", "1.2.3"}) {
        dialogs.Clear();
        add(QDate(2009, 4, 26), amount, "事项：x");
        // The amount notice is the only dialog: a bad amount is refused before any confirmation
        // question.
        EXPECT_EQ(dialogs.Texts(), QStringList({"请输入正确的金额!"})) << amount.toStdString();
    }
    EXPECT_EQ(count(), 0);
}

} // namespace
