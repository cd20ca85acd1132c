/*
 * Drives the main window's toolbar to check the debts window made together with the sales records
 * screen. Opened from that screen, it disables the main window until closed and then leaves only
 * the sales records button enabled. It is destroyed with the screen even if never shown. The
 * fixture builds the global data module, runs FormCreate and RegisterScreens, then shows a main
 * window. Teardown deletes the window, the debts window and finally the data module, resetting its
 * global. Dialogs::Script records dialog requests, which the first test expects to stay empty.
 */
#include "app/mainwindow.h"
#include "app/screens.h"
#include "datalayer/clientstate.h"
#include "widgets/dialogs.h"
#include "datalayer/datamodule.h"
#include "finance/debtswindow.h"
#include "sales/salesrecordsscreen.h"
#include "tests/support/testfolder.h"

#include <QAction>
#include <QDateEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class SalesAndDebts : public ::testing::Test {
protected:
    SalesAndDebts()
    {
        g_dataModule = new DataModule();
        g_dataModule->FormCreate();
        RegisterScreens();
        window = new MainWindow();
        window->show();
    }
    ~SalesAndDebts() override
    {
        delete window.data();
        delete g_debtsWindow;
        delete g_dataModule;
        g_dataModule = nullptr;
    }
    // Texts of the enabled toolbar buttons, used to count which list screens can still be opened.
    QStringList enabledButtons() const
    {
        QStringList out;
        for (QToolButton *b : window->ToolButtons())
            if (b->isEnabled())
                out << b->text();
        return out;
    }

    TestFolder folder;
    Dialogs::Script dialogs;
    QPointer<MainWindow> window;
};

TEST_F(SalesAndDebts, TheDebtsWindowOfTheSalesRecordsKeepsOneListScreenAtATime)
{
    window->salesRecordsButton->click();
    ASSERT_NE(g_salesRecordsScreen, nullptr);
    ASSERT_EQ(window->MdiArea->subWindowList().size(), 1);
    QPointer<DebtsWindow> debts = g_debtsWindow;
    ASSERT_FALSE(debts.isNull()) << "made together with the sales records";
    EXPECT_FALSE(debts->isVisible());

    g_salesRecordsScreen->debtAction->trigger(); // "欠款"
    EXPECT_TRUE(debts->isVisible());
    EXPECT_FALSE(window->isEnabled());
    debts->close();
    // Lets pending events run so the closed window's deletion and the main window's re-enabling
    // happen before the checks.
    QTest::qWait(20);
    EXPECT_TRUE(debts.isNull());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(enabledButtons(), QStringList({"销售记录"})) << "no second list screen beside the sales records";
    EXPECT_TRUE(Client().childOpen);

    window->salesRecordsButton->click(); // the second press closes the screen
    QTest::qWait(20);
    EXPECT_EQ(g_salesRecordsScreen, nullptr);
    // Nine enabled buttons is the count expected once no list screen is open.
    EXPECT_EQ(enabledButtons().size(), 9);

    window->debtsButton->click(); // "欠款管理" from the toolbar
    ASSERT_NE(g_debtsWindow, nullptr);
    debts = g_debtsWindow;
    EXPECT_TRUE(debts->isVisible());
    EXPECT_FALSE(window->isEnabled());
    // Opened from the toolbar, the day picker starts on the current date.
    EXPECT_EQ(debts->dayPicker->date(), QDate::currentDate());
    debts->close();
    QTest::qWait(20);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(enabledButtons().size(), 9);
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(SalesAndDebts, ADebtsWindowNeverShownGoesWithTheSalesRecords)
{
    window->salesRecordsButton->click();
    QPointer<DebtsWindow> debts = g_debtsWindow;
    ASSERT_FALSE(debts.isNull());
    // Closing the sales records sub-window must take the hidden debts window with it, null its
    // global pointer and clear the client's childOpen flag.
    window->MdiArea->subWindowList().first()->close();
    QTest::qWait(20);
    EXPECT_TRUE(debts.isNull());
    EXPECT_EQ(g_debtsWindow, nullptr);
    EXPECT_FALSE(Client().childOpen);
}

} // namespace
