// Every list that shows a weight shows it to the gram, as it is stored: in its cells, its footer
// and what a printout or export of it copies (the grid's content). 0.842 kg read as 0.84 before.

#include "app/mainwindow.h"
#include "app/screens.h"
#include "charts/chartswindow.h"
#include "datalayer/datamodule.h"
#include "datalayer/gridcontent.h"
#include "datalayer/runsql.h"
#include "finance/salessummaryscreen.h"
#include "inventory/inventoryscreen.h"
#include "purchasing/intakescreen.h"
#include "sales/frontdeskscreen.h"
#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "tests/support/testfolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs one test per entry of kLists. Each entry gives a list's name, the trigger that opens its
// screen, a function that brings the list forward and returns its grid, the weight column, and the
// exact texts expected in that column's cells and footer. The test seeds two lots, one sale and
// one statistics row, each holding 0.842. It opens the screen and checks every row and the footer
// twice: on the grid itself and in the grid's Content(). The fixture keeps the test folder and
// dialog script alive for the whole test, and deletes the window and data module it created.
struct WeightList {
    const char *name;
    const char *trigger;            // the toolbar button or menu item that opens it
    std::function<DBGrid *()> open; // what a person does once it is open; gives the list
    const char *field;
    const char *cell;   // every row's cell
    const char *footer; // empty: the list has no total of the column
};
// gtest finds this overload by argument lookup and uses it to print a parameter in failure
// messages; name plus field tells apart two entries of the same list.
void PrintTo(const WeightList &list, std::ostream *os)
{
    *os << list.name << " " << list.field;
}

class WeightTexts : public ::testing::TestWithParam<WeightList> {
protected:
    // Deleting through data() is a no-op when the QPointer has already gone null, and the window
    // goes before the data module that both were built on.
    ~WeightTexts() override
    {
        delete window.data();
        delete g_dataModule;
    }
    TestFolder folder;
    Dialogs::Script dialogs;
    QPointer<MainWindow> window;
};

TEST_P(WeightTexts, AWeightIsShownToTheGram)
{
    const WeightList &list = GetParam();
    RegisterScreens();
    window = new MainWindow();
    // The global data module is created and opened by FormCreate before any insert, because every
    // RunSQL below runs on its connection.
    g_dataModule = new DataModule();
    g_dataModule->FormCreate();
    // Today's date as a quoted yyyy-MM-dd literal, so every seeded row carries the current day.
    const QString today = "'" + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + "'";
    const QString lots = "insert into 库存管理(编号,毛净茶,品种,总重量,剩余重量,总金额,入库日期,配茶) values";
    // Both lots hold 0.842, one with 配茶 false and one with true, so the expected totals follow
    // from this: 1.684 Kg where both lots are listed and 0.842 Kg where one is; the sale and
    // statistics row feed the statistics and chart lists.
    for (const QString &sql : {lots + "('G1','净茶','铁观音',0.842,0.842,84.2," + today + ",false)",
                               lots + "('B1','净茶','拼配',0.842,0.842,84.2," + today + ",true)",
                               "insert into 销售记录(编号,毛净茶,品种,重量,单价,总金额,实收款,日期) "
                               "values('G1','净茶','铁观音',0.842,100,84.2,84.2," +
                                   today + ")",
                               "insert into 销售统计(日期,毛净茶,总重量,总金额,实收款,总支出,欠款总额) values(" +
                                   today + ",'净茶',0.842,84.2,84.2,0,0)"})
        ASSERT_TRUE(RunSQL(sql, g_dataModule->connection)) << sql.toStdString();
    window->show();
    // OpenScreen gets the trigger's name and the QToolButton of that name, or null when no tool
    // button has it, as for a menu item.
    window->OpenScreen(QString::fromLatin1(list.trigger), window->findChild<QToolButton *>(list.trigger));
    // Events are processed here and again after list.open() so the screen and grid finish loading
    // before any text is read.
    QApplication::processEvents();
    DBGrid *grid = list.open();
    ASSERT_NE(grid, nullptr);
    QApplication::processEvents();
    const int column = grid->ColumnIndex(QString::fromUtf8(list.field));
    ASSERT_GE(column, 0);
    ASSERT_GT(grid->model()->rowCount(), 0);
    const auto content = grid->Content();
    int shown = -1; // the column among those a printout copies
    // The last column titled with the field wins; if Content() leaves the column out, shown stays
    // -1 and the assertion fails.
    for (int c = 0; c < content->ColumnCount(); ++c)
        if (content->Title(c) == QString::fromUtf8(list.field))
            shown = c;
    ASSERT_GE(shown, 0);
    // Content rows line up with model rows, so the same r is checked on screen and in the printed
    // copy.
    for (int r = 0; r < grid->model()->rowCount(); ++r) {
        EXPECT_EQ(grid->CellText(r, column), QString::fromUtf8(list.cell)) << "row " << r;
        EXPECT_EQ(content->Cell(r, shown).text, QString::fromUtf8(list.cell)) << "printed row " << r;
    }
    EXPECT_EQ(grid->FooterCellText(column), QString::fromUtf8(list.footer));
    // An empty expected footer marks a list without a total: the grid's footer must then be empty
    // and Content()'s footer is not checked.
    if (*list.footer)
        EXPECT_EQ(content->FooterCell(0, shown).text, QString::fromUtf8(list.footer));
}

// Each helper returns null when its screen's global is unset, which the test's ASSERT_NE reports
// instead of dereferencing.
DBGrid *frontDeskLots()
{
    return g_frontDeskScreen ? g_frontDeskScreen->lotsGrid : nullptr;
}

DBGrid *intakeLots()
{
    return g_intakeScreen ? g_intakeScreen->lotsGrid : nullptr;
}

DBGrid *stock()
{
    return g_inventoryScreen ? g_inventoryScreen->stockGrid : nullptr;
}

// Switches the inventory tabs to the blend page, then returns whichever grid the member pointer
// names, so blendsGrid and allStockGrid share these steps.
DBGrid *blendPage(DBGrid *InventoryScreen::*grid)
{
    if (!g_inventoryScreen)
        return nullptr;
    g_inventoryScreen->screenTabs->setCurrentWidget(g_inventoryScreen->blendPage);
    return g_inventoryScreen->*grid;
}

DBGrid *statistics()
{
    if (!g_salesSummaryScreen)
        return nullptr;
    // The statistics grid gets its rows only after this click.
    g_salesSummaryScreen->loadStatisticsButton->click();
    return g_salesSummaryScreen->statisticsGrid;
}

DBGrid *bestSellersChart()
{
    if (!g_chartsWindow)
        return nullptr;
    // The chart kind is chosen by its visible text, then the query fills the rows grid behind the
    // chart.
    g_chartsWindow->chartKindCombo->setCurrentText(QStringLiteral("畅销品种"));
    g_chartsWindow->queryButton->click();
    return g_chartsWindow->rowsGrid;
}

const WeightList kLists[] = {
    {"FrontDesk", "ToolButton7", frontDeskLots, "剩余重量", "0.842 Kg", ""},
    {"Intake", "ToolButton2", intakeLots, "总重量", "0.842 Kg", "1.684 Kg"},
    {"Intake", "ToolButton2", intakeLots, "剩余重量", "0.842 Kg", "1.684 Kg"},
    // The stock list shows its weights as stored (to the gram), its totals with the pattern.
    {"Stock", "ToolButton6", stock, "总重量", "0.842", "1.684 Kg"},
    {"Stock", "ToolButton6", stock, "剩余重量", "0.842", "1.684 Kg"},
    {"Blends", "ToolButton6", [] { return blendPage(&InventoryScreen::blendsGrid); }, "总重量", "0.842 Kg", "0.842 Kg"},
    {"Blends", "ToolButton6", [] { return blendPage(&InventoryScreen::blendsGrid); }, "剩余重量", "0.842 Kg",
     "0.842 Kg"},
    {"AllStock", "ToolButton6", [] { return blendPage(&InventoryScreen::allStockGrid); }, "剩余重量", "0.842 Kg", ""},
    {"Statistics", "ToolButton4", statistics, "总重量", "0.842 Kg", "0.842 Kg"},
    {"Charts", "N29", bestSellersChart, "销售重量", "0.842 Kg", "0.842 Kg"},
};

// Several entries share a name, so the index is appended to keep each test name unique.
INSTANTIATE_TEST_SUITE_P(Lists, WeightTexts, ::testing::ValuesIn(kLists),
                         [](const auto &info) { return std::string(info.param.name) + std::to_string(info.index); });

} // namespace
