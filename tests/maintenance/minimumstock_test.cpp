/*
 * Drives the minimum-stock controls of the tea parameters window through its widgets and checks
 * the notice each press raises and the value stored for the variety. The fixture registers a local
 * main widget in the client state, opens the window and flushes events before each test, and
 * deletes the window afterwards. A variety must be picked in the list before the set button acts,
 * and results are read back from the table.
 */
#include "datalayer/clientstate.h"
#include "maintenance/teaparameterswindow.h"
#include "maintenance/teaparameters.h"
#include "tests/support/screentest.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>

namespace {

class MinimumStock : public ScreenTest {
protected:
    MinimumStock()
    {
        Client().mainWindow = &main;
        // The QPointer goes null if the window is deleted elsewhere, so the destructor's delete
        // then deletes nothing.
        window = g_teaParametersWindow = new TeaParametersWindow();
        window->show();
        QCoreApplication::processEvents();
    }
    ~MinimumStock() override
    {
        delete window.data();
        Client().mainWindow = nullptr;
    }
    void pick(const QString &variety)
    {
        const QList<QListWidgetItem *> items = window->varietyList->findItems(variety, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty());
        window->varietyList->setCurrentItem(items.first());
    }
    static QString minimum(const QString &variety)
    {
        // coalesce turns an unset minimum into the text NULL, so it compares as "NULL" rather than
        // as an empty string.
        return Scalar("Select coalesce(最低库存, 'NULL') From 品种管理 Where 品种 = '" + variety + "'");
    }

    QWidget main;
    QPointer<TeaParametersWindow> window;
};

TEST_F(MinimumStock, IsSetForTheVarietyPickedAndShownWhenPickedAgain)
{
    dialogs.Clear();
    window->minimumStockEdit->setText("5");
    window->setMinimumStockButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList{"请先在列表中选择一条记录!"});

    // A reminder date is planted first so the test can see that setting a minimum clears it.
    Run("UPDATE 品种管理 SET 低库存提醒日期 = '2026-06-01' WHERE 品种 = '本山'");
    pick("本山");
    EXPECT_EQ(window->minimumStockEdit->text(), "");
    window->minimumStockEdit->setText("7.5");
    dialogs.Clear();
    window->setMinimumStockButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList{"“本山”的最低库存已设定!"});
    EXPECT_EQ(minimum("本山"), "7.5");
    EXPECT_EQ(Scalar("Select coalesce(低库存提醒日期, 'NULL') From 品种管理 Where 品种 = '本山'"), "NULL");
    EXPECT_EQ(minimum("铁观音"), "NULL");

    pick("铁观音");
    EXPECT_EQ(window->minimumStockEdit->text(), "");
    pick("本山");
    EXPECT_EQ(window->minimumStockEdit->text(), "7.5");

    // The cases run in order against one variety, so a refused entry leaves what the case before
    // stored: NULL after the empty box. Zero is accepted.
    const struct {
        const char *typed;
        const char *stored;
        const char *notice;
    } cases[] = {{"", "NULL", "“本山”的最低库存已设定!"}, {"-1", "NULL", "请输入正确的最低库存!"}, {"abc", "NULL", "请输入正确的最低库存!"},
                 {"0", "0", "“本山”的最低库存已设定!"}};
    for (const auto &c : cases) {
        window->minimumStockEdit->setText(c.typed);
        dialogs.Clear();
        window->setMinimumStockButton->click();
        EXPECT_EQ(dialogs.Texts(), QStringList{c.notice}) << c.typed;
        EXPECT_EQ(minimum("本山"), c.stored) << c.typed;
    }
}

} // namespace
