// The widest lists (进货管理, 库存管理) at 1024 and 1366 pixels: no sideways scrolling, every number
// and total shown whole, texts cut with the whole text in the cell's tooltip.

#include "app/mainwindow.h"
#include "app/screens.h"
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "datalayer/inifile.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "inventory/inventoryscreen.h"
#include "purchasing/intakescreen.h"
#include "tests/support/testfolder.h"

#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Seeds forty wide lots and opens the intake or stock list with the window 1024 or 1366 pixels
// wide. The grid must then have no horizontal scroll range. Each hidden column must stay in
// Content() with a width and be named in the header tooltip. Every shown number and total must fit
// its column, each cut text must carry its whole text as a tooltip, and each title must show whole
// on at most two lines. WideGrids takes a (WideList, width) tuple, and its fixture owns the
// folder, dialog script and window, deleting the window and data module afterwards.
const QString kLongSupplier = QStringLiteral("福建安溪感德镇悦来茶叶合作社");

// Lots as a busy shop has them: long names, prices up to four figures, weights up to a tonne
// and a half, so the totals run to eight figures.
void seedLots()
{
    const QStringList varieties{"安溪铁观音(浓香型)", "大红袍", "正山小种", "福鼎白毫银针", "凤凰单丛蜜兰香"};
    const QStringList origins{"福建省安溪县感德镇", "武夷山", "桐木关", "福鼎", "广东潮州凤凰镇"};
    const QStringList suppliers{kLongSupplier, "武夷山茶厂", "悦来茶庄", "勐海县古树茶叶有限公司"};
    QStringList statements;
    for (int i = 0; i < 40; ++i) {
        // (i*373)%1450 spreads weights between 50.55 and 1499.55; for i=4, 1492%1450 is 42, giving
        // 92.55.
        const double weight = 50 + (i * 373) % 1450 + 0.55;
        // Prices range from 80.42 to 1279.42; for i=6, 1266%1200 is 66, giving 146.42.
        const double price = 80 + (i * 211) % 1200 + 0.42;
        const QString n = QString::number(i);
        // The lot number pads i to three digits (M1212007 for i=7), a lot is 净茶 when i is
        // divisible by 3, 剩余重量 is half the total, 总金额 and 实付款 are weight times price to two
        // places, and the last two prices are 1.6 and 1.25 times the cost price.
        statements << "insert into 库存管理(编号,毛净茶,品种,产地,供应商,毛茶价,总重量,剩余重量,总金额,包装,入库日期,"
                      "经办人,实付款,销售单价,净茶价) values(" +
                          QuotedStr("M1212" + n.rightJustified(3, u'0')) + "," + QuotedStr(i % 3 ? "毛茶" : "净茶") +
                          "," + QuotedStr(varieties[i % 5]) + "," + QuotedStr(origins[i % 5]) + "," +
                          QuotedStr(suppliers[i % 4]) + "," + QString::number(price) + "," + QString::number(weight) +
                          "," + QString::number(weight / 2) + "," + QString::number(weight * price, 'f', 2) + "," +
                          QuotedStr(i % 2 ? "贷装" : "散装") + ",'2026-12-13'," + QuotedStr("经办人" + n) + "," +
                          QString::number(weight * price, 'f', 2) + "," + QString::number(price * 1.6, 'f', 2) + "," +
                          QString::number(price * 1.25, 'f', 2) + ")";
    }
    // All statements are built before any runs; an ASSERT in this void helper returns only from
    // it, and the test's forty-row assertion then fails as well.
    for (const QString &s : statements)
        ASSERT_TRUE(RunSQL(s, g_dataModule->connection)) << s.toStdString();
}

struct WideList {
    const char *name;
    const char *button;
    std::function<DBGrid *()> grid;
};
void PrintTo(const WideList &list, std::ostream *os)
{
    *os << list.name;
}

class WideGrids : public ::testing::TestWithParam<std::tuple<WideList, int>> {
protected:
    ~WideGrids() override
    {
        delete window.data();
        delete g_dataModule;
    }
    TestFolder folder;
    Dialogs::Script dialogs;
    QPointer<MainWindow> window;
};

TEST_P(WideGrids, FitTheScreenWithEveryNumberWhole)
{
    const auto &[list, width] = GetParam();
    RegisterScreens();
    window = new MainWindow();
    g_dataModule = new DataModule();
    g_dataModule->FormCreate();
    seedLots();
    window->resize(width, 738); // the screen less a panel
    window->show();
    window->findChild<QToolButton *>(list.button)->click();
    QApplication::processEvents();
    DBGrid *grid = list.grid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->model()->rowCount(), 40);
    QApplication::processEvents();

    // A maximum of zero means the visible columns fit the viewport; on failure the message lists
    // the columns the grid set aside.
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0)
        << "the list scrolls sideways; set aside: " << grid->ColumnsAside().join(",").toStdString();
    // What steps aside for want of room is still exported, and the header says what it is.
    const auto content = grid->Content();
    // Content() keeps one column per grid column, hidden ones included, each with a positive
    // width, so an export loses nothing that stepped aside.
    ASSERT_EQ(content->ColumnCount(), int(grid->Columns().size()));
    for (int c = 0; c < content->ColumnCount(); ++c)
        EXPECT_GT(content->ColumnWidth(c), 0) << content->Title(c).toStdString();
    // Every set-aside column's name must appear in the tooltip of header section 0.
    for (const QString &aside : grid->ColumnsAside())
        EXPECT_TRUE(grid->model()->headerData(0, Qt::Horizontal, Qt::ToolTipRole).toString().contains(aside))
            << aside.toStdString();
    // Room for text is the column width less the focus-frame margin plus one pixel on each side;
    // with a margin of 2, a 100-pixel column leaves 94.
    const int margins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    const QFontMetrics fm = grid->fontMetrics();
    for (int c = 0; c < int(grid->Columns().size()); ++c) {
        const QString field = grid->Columns()[size_t(c)].fieldName;
        const int kind = grid->query()->FieldIndex(field);
        // Lot numbers are read whole, as numbers are.
        const bool text = kind >= 0 && grid->query()->Kind(kind) == FieldKind::Text && field != "编号";
        // A hidden column may carry no footer total, and at 1366 pixels only text columns may be
        // hidden.
        if (grid->isColumnHidden(c)) {
            EXPECT_EQ(grid->Columns()[size_t(c)].footer, FooterKind::None) << "a total steps aside: " << field.toStdString();
            // The wider screen has room for every figure; only texts may still step aside.
            if (width >= 1366)
                EXPECT_TRUE(text) << field.toStdString() << " steps aside at " << width << " pixels";
            continue;
        }
        const int room = grid->columnWidth(c) - margins;
        EXPECT_GE(room, fm.horizontalAdvance(grid->FooterCellText(c))) << field.toStdString() << "'s total is cut";
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            const QString cell = grid->CellText(r, c);
            if (!text) {
                EXPECT_GE(room, fm.horizontalAdvance(cell)) << field.toStdString() << " row " << r << " " << cell.toStdString();
            } else if (fm.horizontalAdvance(cell) > room) {
                EXPECT_EQ(grid->CellToolTip(r, c), cell) << field.toStdString() << " row " << r;
            }
        }
        // A title shows whole, on two lines when it must.
        const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
        // Titles break at newlines; joined back they must equal the column's title, or the field
        // name when the title is empty.
        const QStringList lines = title.split(u'\n');
        EXPECT_LE(lines.size(), 2);
        EXPECT_EQ(lines.join(QString()), grid->Columns()[size_t(c)].title.isEmpty() ? field
                                                                                : grid->Columns()[size_t(c)].title);
        for (const QString &line : lines)
            EXPECT_GE(grid->columnWidth(c), fm.horizontalAdvance(line)) << field.toStdString() << "'s title is cut";
        // The header must be tall enough for this title's lines at the font's line height.
        EXPECT_GE(grid->horizontalHeader()->height(), lines.size() * fm.height());
    }
}

const WideList kLists[] = {
    {"Intake", "ToolButton2", [] { return g_intakeScreen ? g_intakeScreen->lotsGrid : nullptr; }},
    {"Stock", "ToolButton6", [] { return g_inventoryScreen ? g_inventoryScreen->stockGrid : nullptr; }},
};

INSTANTIATE_TEST_SUITE_P(AtScreenWidths, WideGrids, ::testing::Combine(::testing::ValuesIn(kLists), ::testing::Values(1024, 1366)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "At" +
                                    std::to_string(std::get<1>(info.param));
                         });

} // namespace
