#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/numbertext.h"
#include "datalayer/stockjournal.h"
#include "datalayer/transaction.h"
#include "tests/support/screentest.h"
#include "tools/remindernotice.h"
#include "tools/reminderwatch.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <sqlite3.h>
#include <QPushButton>

namespace {

class LowStockWatch : public ScreenTest {
protected:
    LowStockWatch()
    {
        Run("UPDATE 品种管理 SET 最低库存 = 5 WHERE 品种 = '铁观音'");
        Run("insert into 库存管理(编号,品种,剩余重量,总重量,毛净茶) values('T1','铁观音',3,3,'毛茶')");
        Run("insert into 库存管理(编号,品种,剩余重量,总重量,毛净茶) values('T2','铁观音',3,3,'净茶')");
        lot = NewestLot();
    }

    void sell(double kilograms)
    {
        ASSERT_EQ(RunTogether(conn(), [&] { MoveStock(conn(), lot, -kilograms, stockkind::Sale, {"销售记录", 1}); }),
                  Together::Done);
    }

    QStringList shown() const
    {
        QStringList out;
        for (const ReminderNotice *n : watch.OpenNotices())
            out << n->windowTitle() + ": " + n->Text();
        return out;
    }

    qint64 lot = -1;
    QDateTime now{QDate(2026, 6, 1), QTime(9, 0)};
    ReminderWatch watch{nullptr, [this] { return now; }};
};

TEST_F(LowStockWatch, BelowItsMinimumAfterASaleTellsOnceThatDay)
{
    EXPECT_EQ(watch.Check(), 0); // 6 kg in hand, 5 the minimum
    sell(1.5);
    now = now.addSecs(60);
    EXPECT_EQ(watch.Check(), 1);
    EXPECT_EQ(shown(), QStringList{"库存提醒: 以下品种的库存低于最低库存，请及时进货：\n\n铁观音：库存 4.500 Kg，低于最低库存 5 Kg"});
    // Up still: no second notice; dismissed: none the next minute, nor later that day.
    now = now.addSecs(60);
    EXPECT_EQ(watch.Check(), 0);
    watch.OpenNotices().first()->dismissButton->click();
    EXPECT_EQ(Scalar("Select 低库存提醒日期 From 品种管理 Where 品种 = '铁观音'"), "2026-06-01");
    now = now.addSecs(60);
    EXPECT_EQ(watch.Check(), 0);
    sell(1);
    now = QDateTime(now.date(), QTime(18, 0));
    EXPECT_EQ(watch.Check(), 0);
    EXPECT_TRUE(watch.OpenNotices().isEmpty());
    // The next day it is still low, and says so again.
    now = now.addDays(1);
    EXPECT_EQ(watch.Check(), 1);
    EXPECT_TRUE(shown().first().contains("铁观音：库存 3.500 Kg"));
}

TEST_F(LowStockWatch, NoMinimumOrEnoughStockTellsNothing)
{
    Run("UPDATE 品种管理 SET 最低库存 = NULL");
    sell(2);
    EXPECT_EQ(watch.Check(), 0);
    Run("UPDATE 品种管理 SET 最低库存 = 4 WHERE 品种 = '铁观音'");
    EXPECT_EQ(watch.Check(), 0); // 4 kg in hand is not below 4
}

// A check whose statement fails says so once in the status bar, not every minute and not never;
// a new reason, after a check that worked, is told again.
TEST_F(LowStockWatch, AFailingCheckIsToldOnceInTheStatusBar)
{
    QMainWindow main;
    QWidget *before = Client().mainWindow;
    Client().mainWindow = &main;
    const QString told = ReminderWatch::LowStockCheckFailedText();
    // A temporary table of the same name hides the real one from the check's statement.
    const auto exec = [](const char *sql) {
        char *error = nullptr;
        ASSERT_EQ(sqlite3_exec(conn().Handle(), sql, nullptr, nullptr, &error), SQLITE_OK) << error;
    };
    const auto hide = [&] { exec("CREATE TEMP TABLE 品种管理(x)"); };
    const auto unhide = [&] { exec("DROP TABLE temp.品种管理"); };
    hide();
    EXPECT_EQ(watch.Check(), 0);
    EXPECT_EQ(main.statusBar()->currentMessage(), told);
    main.statusBar()->clearMessage();
    now = now.addSecs(60);
    EXPECT_EQ(watch.Check(), 0);
    EXPECT_EQ(main.statusBar()->currentMessage(), QString()); // the same reason: told already
    unhide();
    now = now.addSecs(60);
    EXPECT_EQ(watch.Check(), 0); // works again: 6 kg in hand
    hide();
    now = now.addSecs(60);
    EXPECT_EQ(watch.Check(), 0);
    EXPECT_EQ(main.statusBar()->currentMessage(), told);
    unhide();
    Client().mainWindow = before;
}

} // namespace
