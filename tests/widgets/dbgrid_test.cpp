/*
 * Tests the DBGrid list widget over a Query on a test database, as well as the numeric key filter,
 * the filter bar and the list screen frame. The Grid fixture inserts three stock rows, B, A and C
 * in ID order. It gives the grid five formatted columns from stockColumns, binds it to the query
 * and opens the query ordered by ID. Tests then open, requery or sort the query to make the grid
 * refresh, and read cell texts through the model, footer texts, column widths and tooltips.
 */
#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "widgets/filterbar.h"
#include "widgets/listscreen.h"
#include "widgets/numerickeyfilter.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/sysfun.h"
#include "tests/support/testfolder.h"
#include "widgets/formpreparation.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Record number at 40 pixels; lot number; raw price in currency with a fixed footer text; total
// weight and amount summed in the footer, each with its own format.
std::vector<GridColumn> stockColumns()
{
    GridColumn no{"序号"}, lot{"编号"}, price{"毛茶价"}, total{"总重量"}, amount{"总金额"};
    no.width = 40;
    price.displayFormat = "￥,0.00";
    price.footer = FooterKind::Text;
    price.footerText = "总计：";
    total.footer = FooterKind::Sum;
    total.footerFormat = "0.00, Kg";
    amount.displayFormat = "￥,0.00";
    amount.footer = FooterKind::Sum;
    amount.footerFormat = "￥,0.00";
    return {no, lot, price, total, amount};
}

class Grid : public ::testing::Test {
protected:
    Grid()
    {
        conn.SetDatabase(folder.DatabasePath());
        // Inserted as B, A, C so that ID order and lot order differ; the weights sum to 12.5 + 2 +
        // 0.25 = 14.75 and the amounts to 375 + 2469 + 2.5 = 2846.5.
        for (const char *row : {"insert into 库存管理(编号,毛茶价,总重量,总金额) values('B',30,12.5,375)",
                                "insert into 库存管理(编号,毛茶价,总重量,总金额) values('A',1234.5,2,2469)",
                                "insert into 库存管理(编号,毛茶价,总重量,总金额) values('C',10,0.25,2.5)"})
            EXPECT_TRUE(RunSQL(QString::fromUtf8(row), conn));
        grid.SetColumns(stockColumns());
        grid.SetFooterVisible(true);
        // The query is bound before it is opened, and the grid fills when it opens.
        grid.SetQuery(&q);
        open("Select * From 库存管理 Order By ID ASC");
    }
    void open(const QString &sql)
    {
        // Close, set and open is how a test gives the grid a new statement.
        q.Close();
        q.SetSQL(sql);
        q.Open();
    }
    QStringList column(int c)
    {
        QStringList out;
        // Reads display texts through the model, so formats and record numbers come out as shown.
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            out << grid.model()->index(r, c).data().toString();
        return out;
    }

    TestFolder folder;
    Connection conn;
    Query q{&conn, "ADOQuery1"};
    DBGrid grid;
};

TEST_F(Grid, NumbersAndColoursFollowTheOrder)
{
    EXPECT_EQ(column(0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(column(1), (QStringList{"B", "A", "C"}));
    // Currency with a thousands separator: 1234.5 shows as ￥1,234.50.
    EXPECT_EQ(column(2), (QStringList{"￥30.00", "￥1,234.50", "￥10.00"}));
    grid.TitleBtnClick(1); // 编号 ascending
    EXPECT_EQ(column(1), (QStringList{"A", "B", "C"}));
    // Record numbers count the shown rows, so they stay 1, 2, 3 after a sort.
    EXPECT_EQ(column(0), (QStringList{"1", "2", "3"}));
    // Rows alternate two shades of blue by position, the darker one on row 0.
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(grid.model()->index(r, 1).data(Qt::BackgroundRole).value<QColor>(),
                  r % 2 == 0 ? QColor(196, 196, 255) : QColor(221, 221, 255));
}

TEST_F(Grid, TitleClicksCycleAscendingDescending)
{
    // Column 3 is total weight. The first click sorts ascending: C (0.25), A (2), B (12.5). The
    // second sorts descending and the third ascending again.
    grid.TitleBtnClick(3);
    EXPECT_EQ(column(1), (QStringList{"C", "A", "B"}));
    grid.TitleBtnClick(3);
    EXPECT_EQ(column(1), (QStringList{"B", "A", "C"}));
    grid.TitleBtnClick(3);
    EXPECT_EQ(column(1), (QStringList{"C", "A", "B"}));
    grid.TitleBtnClick(1); // another title starts ascending
    EXPECT_EQ(column(1), (QStringList{"A", "B", "C"}));
    grid.TitleBtnClick(0); // 序号 changes nothing
    EXPECT_EQ(column(1), (QStringList{"A", "B", "C"}));
    // The query keeps the sort as a field and a direction.
    EXPECT_EQ(q.Sort(), "编号 ASC");
    open("Select * From 库存管理 Order By ID DESC"); // a new statement drops the order
    EXPECT_EQ(column(1), (QStringList{"C", "A", "B"}));
    grid.TitleBtnClick(1);
    EXPECT_EQ(column(1), (QStringList{"A", "B", "C"})); // the markers went too: ascending first
}

TEST_F(Grid, FooterSumsFollowFiltersAndRequeries)
{
    EXPECT_EQ(grid.FooterCellText(2), "总计：");
    // The sum 14.75, in the footer format's two decimals with its unit.
    EXPECT_EQ(grid.FooterCellText(3), "14.75 Kg");
    EXPECT_EQ(grid.FooterCellText(4), "￥2,846.50");
    // A column without a footer shows nothing.
    EXPECT_EQ(grid.FooterCellText(1), "");
    open("Select * From 库存管理 where 编号='A' Order By ID DESC");
    // Only A matches, so the sum is 2.
    EXPECT_EQ(grid.FooterCellText(3), "2.00 Kg");
    ASSERT_TRUE(RunSQL("insert into 库存管理(编号,总重量,总金额) values('A',1000,1)", conn));
    // The requery picks up the new row: 2 + 1000 = 1002, shown with a separator.
    q.Requery();
    EXPECT_EQ(grid.FooterCellText(3), "1,002.00 Kg");
    // With no rows, text footers stay and sums show zero in their format.
    open("Select * From 库存管理 where 编号='none'");
    EXPECT_EQ(grid.model()->rowCount(), 0);
    EXPECT_EQ(grid.FooterCellText(2), "总计：");
    EXPECT_EQ(grid.FooterCellText(3), "0.00 Kg");
    EXPECT_EQ(grid.FooterCellText(4), "￥0.00");
}

TEST_F(Grid, YesNoReadsAsWordsOnScreenAndTrueFalseInExports)
{
    ASSERT_TRUE(RunSQL("update 库存管理 set 配茶=-1 where 编号='A'", conn)); // the old engine's true
    // 1 is the other true value; both read as 是.
    ASSERT_TRUE(RunSQL("update 库存管理 set 结算=1 where 编号='C'", conn));
    GridColumn blend{"配茶"}, settled{"结算"};
    std::vector<GridColumn> columns = stockColumns();
    columns.push_back(blend);
    columns.push_back(settled);
    grid.SetColumns(columns);
    q.Requery();
    // -1 and 1 both show as 是, and every other row as 否.
    EXPECT_EQ(column(5), (QStringList{"否", "是", "否"}));
    EXPECT_EQ(column(6), (QStringList{"否", "否", "是"}));
    // Content gives the grid's data for exports; there yes/no columns read True/False instead of
    // the screen's words.
    const auto content = grid.Content();
    ASSERT_EQ(content->ColumnCount(), 7);
    QStringList exported;
    for (int r = 0; r < content->RowCount(); ++r)
        exported << content->Cell(r, 5).text + "/" + content->Cell(r, 6).text;
    EXPECT_EQ(exported, (QStringList{"False/False", "True/False", "False/True"}));
    EXPECT_EQ(content->Cell(0, 1).text, "B"); // other columns export what the grid shows
    EXPECT_EQ(content->Cell(1, 2).text, "￥1,234.50");
}

TEST_F(Grid, AComputedColumnFormatsWholeNumbersAsItsFractions)
{
    // A sum over CASE ... ELSE 0 is the integer 0 where no row matched, 12.5 where one did.
    open("Select ID, 编号, 毛茶价, sum(CASE WHEN 总重量 > 10 THEN 总重量 ELSE 0 END) As 总重量, "
         "sum(CASE WHEN 总金额 > 1000 THEN 总金额 ELSE 0 END) As 总金额 From 库存管理 Group By ID, 编号, 毛茶价 Order By ID");
    std::vector<GridColumn> columns = stockColumns();
    // Three decimals, so 12.5 shows as 12.500 and the integer 0 as 0.000.
    columns[3].displayFormat = "0.000, Kg";
    grid.SetColumns(columns);
    EXPECT_EQ(column(3), (QStringList{"12.500 Kg", "0.000 Kg", "0.000 Kg"}));
    // Only A's 2469 is over 1000.
    EXPECT_EQ(column(4), (QStringList{"￥0.00", "￥2,469.00", "￥0.00"}));
}

TEST_F(Grid, WidthsFitTheRowsOfEachNewStatement)
{
    // A shared query may still hold another screen's one-column result when a grid is bound.
    DBGrid other;
    other.SetColumns(stockColumns());
    Query shared{&conn, "shared"};
    shared.SetSQL("Select 编号 From 库存管理 where 编号='C'");
    shared.Open();
    other.SetQuery(&shared);
    // The statement changes after binding, and the widths are fitted again to the full rows.
    shared.Close();
    shared.SetSQL("Select * From 库存管理 Order By ID ASC");
    shared.Open();
    const int price = 2;
    // Row 1 is A, whose price ￥1,234.50 is the widest text in that column.
    const int needed = other.fontMetrics().horizontalAdvance(other.CellText(1, price)); // ￥1,234.50
    EXPECT_GE(other.columnWidth(price), needed + 12);
    // A requery keeps the widths the user may have set.
    other.setColumnWidth(price, 33);
    shared.Requery();
    // The requery keeps the width the user set.
    EXPECT_EQ(other.columnWidth(price), 33);
}

TEST_F(Grid, ARequeryWidensTheColumnsOfNewRowsAndTotals)
{
    const int lot = 1, amount = 4;
    // A lot number longer than the others, and an amount that makes the total 2846.5 + 9989900.1 =
    // 9992746.6.
    ASSERT_TRUE(RunSQL("insert into 库存管理(编号,总金额) values('T1210100-LONG',9989900.1)", conn));
    q.Requery(); // as after a purchase: the same statement, a row wider than the others
    const QFontMetrics fm = grid.fontMetrics();
    EXPECT_GE(grid.columnWidth(lot), fm.horizontalAdvance("T1210100-LONG") + 12);
    ASSERT_EQ(grid.FooterCellText(amount), "￥9,992,746.60");
    // The footer total counts toward the column width, not only the cells.
    EXPECT_GE(grid.columnWidth(amount), fm.horizontalAdvance(grid.FooterCellText(amount)) + 12)
        << "a total cut to its last digits reads as another figure";
    // A column the user narrowed stays as the user left it.
    grid.setColumnWidth(lot, 33);
    q.Requery();
    // The narrowed column keeps its width through the requery.
    EXPECT_EQ(grid.columnWidth(lot), 33);
}

TEST_F(Grid, TheRecordNumberColumnWidensToTheLastRowsNumber)
{
    // 100000 more rows make 100003 in all, so the last record number has six digits.
    ASSERT_TRUE(RunSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
                       "INSERT INTO 库存管理(编号) SELECT 'N' || i FROM n",
                       conn));
    q.Requery();
    ASSERT_EQ(q.RecordCount(), 100003);
    // Set 40 pixels wide by the screen, which cut a six-digit number to its first two.
    EXPECT_GE(grid.columnWidth(0), grid.fontMetrics().horizontalAdvance("100003") + 12);
}

// Rows after the first ones, in a list read whole and in one read in batches.
class GridWidestText : public Grid, public ::testing::WithParamInterface<int> {};

TEST_P(GridWidestText, ATextColumnIsAsWideAsItsWidestValueAnywhereInTheList)
{
    const QString wide = "L00012345678-熟普洱";
    // GetParam short lot numbers come first, and the wide value is added after them.
    ASSERT_TRUE(RunSQL("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                           QString::number(GetParam()) + ") INSERT INTO 库存管理(编号) SELECT 'N' || i FROM n",
                       conn));
    ASSERT_TRUE(RunSQL("insert into 库存管理(编号) values(" + QuotedStr(wide) + ")", conn));
    // Wide enough that no column has to be narrowed to fit.
    grid.resize(3000, 400);
    open("Select * From 库存管理 Order By ID ASC");
    // The query reads the 5000-row list in batches and the 100-row list whole.
    ASSERT_EQ(q.Paged(), GetParam() > 2000);
    QApplication::processEvents(); // a long list's texts are measured once its first rows show
    EXPECT_GE(grid.columnWidth(1), grid.fontMetrics().horizontalAdvance(wide) + 12) << GetParam() << " rows before it";
}

// Runs the test with 100 rows and with 5000 rows before the wide value.
INSTANTIATE_TEST_SUITE_P(Rows, GridWidestText, ::testing::Values(100, 5000));

TEST_F(Grid, ColumnsShareANarrowWidthAndACutTextIsWholeInItsTooltip)
{
    // A long name as a lot number; it becomes row 3.
    const QString name = "福建安溪感德镇悦来茶叶合作社";
    ASSERT_TRUE(RunSQL("insert into 库存管理(编号,毛茶价,总重量,总金额) values(" + QuotedStr(name) + ",1,1,1)", conn));
    q.Requery();
    const int lot = 1, price = 2, amount = 4;
    const QFontMetrics fm = grid.fontMetrics();
    // At 900 pixels there is room for the whole name.
    grid.resize(900, 300);
    grid.show();
    QApplication::processEvents();
    EXPECT_GE(grid.columnWidth(lot), fm.horizontalAdvance(name) + 12) << "room enough: nothing is cut";
    EXPECT_TRUE(grid.CellToolTip(3, lot).isEmpty());

    // At 420 pixels the columns shrink to fit without scrolling. The text column gives up width,
    // while titles, record numbers, prices and footer totals keep theirs.
    grid.resize(420, 300);
    QApplication::processEvents();
    EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0) << "the columns fit the grid";
    EXPECT_LT(grid.columnWidth(lot), fm.horizontalAdvance(name));
    EXPECT_GE(grid.columnWidth(lot), fm.horizontalAdvance("编号") + 12) << "a title is never cut";
    EXPECT_GE(grid.columnWidth(0), fm.horizontalAdvance("序号") + 12);
    EXPECT_GE(grid.columnWidth(price), fm.horizontalAdvance(grid.CellText(1, price)) + 12) << "numbers keep their width";
    EXPECT_GE(grid.columnWidth(amount), fm.horizontalAdvance(grid.FooterCellText(amount)) + 12);
    // A cut cell gives its whole text as a tooltip; a cell shown whole gives none.
    EXPECT_EQ(grid.CellToolTip(3, lot), name);
    EXPECT_TRUE(grid.CellToolTip(0, lot).isEmpty()) << "B shows whole";

    grid.resize(900, 300); // wider again: the text shows whole again
    QApplication::processEvents();
    EXPECT_TRUE(grid.CellToolTip(3, lot).isEmpty());
}

TEST_F(Grid, NarrowerAndNarrowerTitlesWrapThenNamedColumnsStepAsideWhileNumbersStayWhole)
{
    // Long texts in three named columns and longer lot numbers, so shrinking the grid forces
    // wrapped titles and hidden columns.
    ASSERT_TRUE(RunSQL("update 库存管理 set 品种='安溪铁观音(浓香型)',供应商='福建安溪感德镇悦来茶叶合作社',"
                       "包装='贷装',编号=编号||'1212001'",
                       conn));
    std::vector<GridColumn> columns = stockColumns();
    for (const char *name : {"品种", "供应商", "包装"})
        columns.push_back(GridColumn{QString::fromUtf8(name)});
    grid.SetColumns(columns);
    // The lot number is kept whole, like the numbers.
    grid.KeepWhole({"编号"});
    const QStringList order{"包装", "品种"};
    // 包装 steps aside first, then 品种.
    grid.SetNarrowOrder(order);
    q.Requery();
    const int lot = 1, variety = 5;
    const QFontMetrics fm = grid.fontMetrics();
    // The horizontal room a cell loses: the focus frame margin plus one pixel, on each side.
    const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    grid.resize(1200, 300);
    grid.show();
    QApplication::processEvents();
    ASSERT_TRUE(grid.ColumnsAside().isEmpty());
    ASSERT_FALSE(grid.ShownTitle(variety + 1).contains('\n')); // 供应商 on one line while there is room

    bool wrappedWithNothingAside = false, setAside = false;
    // Shrinks from 1200 to 250 in 10-pixel steps and checks the rules at each width.
    for (int width = 1200; width >= 250; width -= 10) {
        grid.resize(width, 300);
        QApplication::processEvents();
        const QStringList aside = grid.ColumnsAside();
        const bool twoLines = grid.ShownTitle(variety + 1).contains('\n');
        // Records whether titles wrapped at some width before any column stepped aside.
        wrappedWithNothingAside |= twoLines && aside.isEmpty();
        setAside |= !aside.isEmpty();
        // Columns step aside in the order given, and only once the titles are on two lines.
        EXPECT_EQ(aside, order.mid(0, aside.size())) << width;
        EXPECT_TRUE(aside.isEmpty() || twoLines) << width;
        // Scrolling is allowed only once every column in the order has stepped aside.
        EXPECT_TRUE(grid.horizontalScrollBar()->maximum() == 0 || aside == order) << width << " scrolls";
        // The lot number, price, weight and amount must show every cell and footer whole at every
        // width.
        for (int c : {lot, 2, 3, 4}) {
            EXPECT_GE(grid.columnWidth(c) - margins, fm.horizontalAdvance(grid.FooterCellText(c))) << width;
            for (int r = 0; r < 3; ++r)
                EXPECT_GE(grid.columnWidth(c) - margins, fm.horizontalAdvance(grid.CellText(r, c))) << width << " " << c;
        }
        // A visible variety column narrower than its text gives the whole text as a tooltip.
        if (!grid.isColumnHidden(variety) && grid.columnWidth(variety) - margins < fm.horizontalAdvance(grid.CellText(0, variety)))
            EXPECT_EQ(grid.CellToolTip(0, variety), "安溪铁观音(浓香型)");
    }
    EXPECT_TRUE(wrappedWithNothingAside) << "titles on two lines before any column steps aside";
    EXPECT_TRUE(setAside);

    grid.resize(1200, 300); // wide again: everything back, titles on one line
    QApplication::processEvents();
    EXPECT_TRUE(grid.ColumnsAside().isEmpty());
    for (int c = 0; c < int(columns.size()); ++c)
        EXPECT_FALSE(grid.isColumnHidden(c)) << c;
    EXPECT_FALSE(grid.ShownTitle(variety + 1).contains('\n'));
    EXPECT_EQ(grid.horizontalScrollBar()->maximum(), 0);
}

TEST_F(Grid, TabLeavesAGridThatHasRows)
{
    // A table view's Tab walks its cells and wraps round at the last one: the keyboard never
    // got out of a list with rows.
    QWidget window;
    QLineEdit before(&window);
    auto *list = new DBGrid(&window);
    QLineEdit after(&window);
    list->SetColumns(stockColumns());
    list->SetQuery(&q);
    ASSERT_EQ(list->model()->rowCount(), 3);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before.setFocus();
    QTest::keyClick(&before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), list);
    // A single Tab leaves the grid for the next widget instead of moving to the next cell.
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &after);
    QTest::keyClick(&after, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), list);
    // Backtab leaves it backward in the same way.
    QTest::keyClick(list, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), &before);
}

TEST_F(Grid, TwoGridsOnOneQueryShareRowsAndCurrentRow)
{
    DBGrid other;
    other.SetColumns(stockColumns());
    other.SetQuery(&q);
    grid.show();
    other.show();
    // Selecting row 2 in one grid moves the query to record 3, since RecNo counts from 1, and the
    // other grid follows.
    grid.selectRow(2);
    EXPECT_EQ(q.RecNo(), 3);
    EXPECT_EQ(other.currentIndex().row(), 2);
    // Sorted by lot, C is still row 2 (A, B, C) and stays the current record.
    grid.TitleBtnClick(1);
    EXPECT_EQ(other.model()->index(0, 1).data().toString(), "A");
    EXPECT_EQ(q.FieldByName("编号").AsString(), "C"); // the same record stays current
    EXPECT_EQ(other.currentIndex().row(), 2);
}

TEST_F(Grid, TheRowIndicatorIsRedrawnOnTheRowItLeavesAndTheRowItReaches)
{
    grid.show();
    QSignalSpy told(grid.model(), &QAbstractItemModel::headerDataChanged);
    // Each step moves from one record to another: 1 to 3, 3 to 2, then 2 to 1. The header row is
    // RecNo minus 1.
    for (const auto &[to, from] : {std::pair{3, 1}, std::pair{2, 3}, std::pair{1, 2}}) {
        told.clear();
        q.SetRecNo(to);
        EXPECT_EQ(grid.model()->headerData(to - 1, Qt::Vertical).toString(), "▶");
        EXPECT_EQ(grid.model()->headerData(from - 1, Qt::Vertical).toString(), "");
        QSet<int> rows;
        for (const QList<QVariant> &signal : told) {
            EXPECT_EQ(signal[0].value<Qt::Orientation>(), Qt::Vertical);
            EXPECT_EQ(signal[1].toInt(), signal[2].toInt()); // a row at a time, never the whole list
            rows.insert(signal[1].toInt());
        }
        // Exactly the row left and the row reached were announced.
        EXPECT_EQ(rows, (QSet<int>{from - 1, to - 1})) << to;
    }
}

TEST_F(Grid, APressLoadsTheRowUnderTheMouse)
{
    grid.resize(600, 300);
    grid.show();
    int clicks = 0;
    QObject::connect(&grid, &DBGrid::CellClick, [&] { ++clicks; });
    const QRect cell = grid.visualRect(grid.model()->index(1, 1));
    // A left click on row 1 fires CellClick and moves the query to A.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(q.FieldByName("编号").AsString(), "A");
    // A right press on its own also moves to the row under it and counts as a click.
    QTest::mousePress(grid.viewport(), Qt::RightButton, {}, grid.visualRect(grid.model()->index(2, 1)).center());
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(q.FieldByName("编号").AsString(), "C");
    // Cells cannot be edited in the grid.
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(Grid, PrepareFormRightAlignsOnAnOliveFooter)
{
    QWidget form;
    auto *g = new DBGrid(&form);
    // Three columns here; the second grid has none.
    g->SetColumns({GridColumn{"a"}, GridColumn{"b"}, GridColumn{"c"}});
    auto *empty = new DBGrid(&form);
    const QColor before = empty->FooterColour();
    PrepareForm(&form);
    EXPECT_EQ(g->FooterColour(), QColor(128, 128, 0));
    // A grid without columns keeps its footer colour.
    EXPECT_EQ(empty->FooterColour(), before);
    // Every title is right-aligned after PrepareForm.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(g->model()->headerData(c, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
                  int(Qt::AlignRight));
}

TEST(NumericKeyFilter, PassesDigitsPointAndEditingKeysOnly)
{
    QLineEdit edit;
    InstallNumericFilter(&edit);
    struct {
        const char *typed;
        const char *shown;
    } cases[] = {{"12.5", "12.5"}, {"1.2.3", "1.2.3"}, {"-3", "3"}, {"a1b", "1"}, {"1,5", "15"}, {"+ e", ""}};
    // Digits and the point pass, and more than one point is let through. Minus, letters, comma,
    // plus, space and e are dropped, so 1,5 becomes 15.
    for (const auto &c : cases) {
        edit.clear();
        QTest::keyClicks(&edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.text(), QString::fromUtf8(c.shown)) << c.typed;
    }
    edit.setText("12");
    // Backspace still edits the text.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "1");
    // Of a-2, only the 2 would get through typing, so pasting after 1 gives 12.
    QApplication::clipboard()->setText(QStringLiteral("a-2"));
    QTest::keyClick(&edit, Qt::Key_End);
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier); // a paste brings only what typing would
    EXPECT_EQ(edit.text(), "12");
}

TEST(NumericKeyFilter, EnterCanPressAButton)
{
    QLineEdit edit;
    QPushButton equals("=");
    int pressed = 0;
    QObject::connect(&equals, &QPushButton::clicked, [&] { ++pressed; });
    // The button given as the second argument is clicked when Return is pressed in the edit.
    InstallNumericFilter(&edit, &equals);
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(pressed, 1);
}

TEST(FilterBar, TheDatePickerTakesTheEditBoxPlace)
{
    QWidget screen;
    auto *choice = new QComboBox(&screen);
    choice->addItems({"全部", "编号", "入库日期"});
    auto *edit = new QLineEdit(&screen);
    auto *date = new QDateEdit(&screen);
    auto *query = new QPushButton("查询", &screen);
    int runs = 0;
    QObject::connect(query, &QPushButton::clicked, [&] { ++runs; });
    FilterBar bar(choice, edit, date, query);
    // Item 2 is a date item: choosing it shows the date picker at the given position in place of
    // the edit box.
    bar.SetDateItems({2});
    bar.SetDatePosition({302, 12});
    screen.show();
    choice->setCurrentIndex(2);
    EXPECT_TRUE(date->isVisible());
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(date->pos(), QPoint(302, 12));
    // FilterThis sets the choice and value and runs the query once.
    bar.FilterThis(2, "2009-04-26");
    EXPECT_EQ(bar.Value(), "2009-04-26");
    EXPECT_EQ(runs, 1);
    // A non-date item brings the edit box back; this is the second run.
    bar.FilterThis(1, "T0426013");
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(bar.Value(), "T0426013");
    // Reload resets the choice to item 0 and runs the query again, three runs in all.
    bar.Reload();
    EXPECT_EQ(bar.Choice(), 0);
    EXPECT_EQ(runs, 3);
}

TEST(ListScreenFrame, StaysMaximisedAndGivesTheToolbarBack)
{
    TestFolder folder(false);
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    int enabled = 0;
    // Counts calls to the client's toolbar hook.
    Client().enableToolbar = [&] { ++enabled; };
    Client().childOpen = true;
    auto *screen = new ListScreen();
    screen->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = area.addSubWindow(screen);
    sub->showMaximized();
    // Minimising and then restoring both leave the screen maximised.
    sub->showMinimized();
    QTest::qWait(20);
    EXPECT_TRUE(sub->isMaximized());
    sub->showNormal();
    QTest::qWait(20);
    EXPECT_TRUE(sub->isMaximized());
    // Closing calls the toolbar hook once and marks no child screen as open.
    sub->close();
    EXPECT_EQ(enabled, 1);
    EXPECT_FALSE(Client().childOpen);
    // The hook refers to a local counter, so it is cleared before the test ends.
    Client().enableToolbar = nullptr;
}

} // namespace
