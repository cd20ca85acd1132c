// The loaded row is the highlighted row: every way of making a row current loads it through
// the grid's CellClick, and a requery keeps it current or forgets it.

#include "datalayer/connection.h"
#include "widgets/dbgrid.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "tests/support/testfolder.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class LoadedRow : public ::testing::Test {
protected:
    LoadedRow()
    {
        conn.SetDatabase(folder.DatabasePath());
        for (int i = 1; i <= 40; ++i)
            EXPECT_TRUE(RunSQL("insert into 库存管理(编号,总重量) values('L" + QString::number(i) + "'," +
                                   QString::number(i) + ')',
                               conn));
        GridColumn no{"序号"}, lot{"编号"};
        grid.SetColumns({no, lot});
        grid.SetQuery(&q);
        q.Reopen("Select * From 库存管理 Order By ID ASC");
        // Each load records the row the grid's query had current when the screen read it.
        QObject::connect(&grid, &DBGrid::CellClick, [this] { loads.push_back(q.CurrentKey()); });
        grid.resize(300, 240);
        grid.show();
        QApplication::setActiveWindow(&grid);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&grid));
        grid.setFocus();
    }

    qint64 keyOfRow(int row) const { return qint64(q.Number(row, q.FieldIndex("ID"))); }
    int highlighted() const { return grid.currentIndex().row(); }
    void click(int row)
    {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(row, 1)).center());
    }

    TestFolder folder;
    Connection conn;
    Query q{&conn, "ADOQuery1"};
    DBGrid grid;
    std::vector<qint64> loads;
};

struct KeyCase {
    const char *name;
    std::vector<Qt::Key> keys;
    int row; // the row then highlighted and loaded
};

class LoadedRowKeys : public LoadedRow, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(LoadedRowKeys, TheHighlightedRowIsTheLoadedRow)
{
    const KeyCase &c = GetParam();
    click(1);
    ASSERT_EQ(loads, std::vector<qint64>{keyOfRow(1)});
    for (Qt::Key key : c.keys)
        QTest::keyClick(&grid, key);
    if (c.row == -1) { // Page Down: a page further, wherever that is
        EXPECT_GT(highlighted(), 2);
    } else {
        EXPECT_EQ(highlighted(), c.row);
    }
    EXPECT_EQ(q.RecNo(), highlighted() + 1);
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads.back(), keyOfRow(highlighted()));
    EXPECT_EQ(grid.LoadedKey(), keyOfRow(highlighted()));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, LoadedRowKeys,
    ::testing::Values(KeyCase{"Down", {Qt::Key_Down, Qt::Key_Down}, 3}, KeyCase{"Up", {Qt::Key_Up}, 0},
                      KeyCase{"End", {Qt::Key_End}, 39}, KeyCase{"Home", {Qt::Key_End, Qt::Key_Home}, 0},
                      KeyCase{"PageDown", {Qt::Key_PageDown}, -1}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// Page Up from the last row lands a page above it.
TEST_F(LoadedRow, PageUpFromTheEndLoadsTheRowItLandsOn)
{
    QTest::keyClick(&grid, Qt::Key_End);
    QTest::keyClick(&grid, Qt::Key_PageUp);
    EXPECT_LT(highlighted(), 39);
    EXPECT_EQ(grid.LoadedKey(), keyOfRow(highlighted()));
}

TEST_F(LoadedRow, EnterLoadsTheHighlightedRowAgainAndAClickLoadsOnce)
{
    click(2);
    click(2);
    EXPECT_EQ(loads, (std::vector<qint64>{keyOfRow(2), keyOfRow(2)}));
    QTest::keyClick(&grid, Qt::Key_Return);
    QTest::keyClick(&grid, Qt::Key_Enter);
    EXPECT_EQ(loads.size(), 4u);
    EXPECT_EQ(loads.back(), keyOfRow(2));
}

TEST_F(LoadedRow, ARequeryKeepsTheLoadedRowCurrent)
{
    click(2);
    const qint64 loaded = keyOfRow(2);
    QSignalSpy gone(&grid, &DBGrid::LoadedRowGone);
    RunSQL("insert into 库存管理(编号) values('NEW')", conn);
    q.Reopen("Select * From 库存管理 Order By ID DESC"); // the loaded row moves down the list
    EXPECT_EQ(q.CurrentKey(), loaded);
    EXPECT_EQ(keyOfRow(highlighted()), loaded);
    EXPECT_EQ(grid.LoadedKey(), loaded);
    q.Requery();
    EXPECT_EQ(q.CurrentKey(), loaded);
    EXPECT_EQ(keyOfRow(highlighted()), loaded);
    EXPECT_EQ(gone.count(), 0);
    // Nothing was loaded by the requeries themselves: the screen's fields stay as they are.
    EXPECT_EQ(loads.size(), 1u);
}

TEST_F(LoadedRow, ARequeryThatNoLongerListsTheLoadedRowForgetsIt)
{
    click(2);
    const qint64 loaded = keyOfRow(2);
    qint64 screenKey = loaded;
    const qint64 elsewhere = keyOfRow(5);
    qint64 otherKey = elsewhere; // a key the screen took from elsewhere stays
    QString textKey = QString::number(loaded);
    ForgetWhenGone(&grid, screenKey);
    ForgetWhenGone(&grid, otherKey);
    ForgetWhenGone(&grid, textKey);
    QSignalSpy gone(&grid, &DBGrid::LoadedRowGone);

    q.Reopen("Select * From 库存管理 where 编号 = 'L9'");
    ASSERT_EQ(gone.count(), 1);
    EXPECT_EQ(gone.at(0).at(0).toLongLong(), loaded);
    EXPECT_EQ(grid.LoadedKey(), -1);
    EXPECT_EQ(screenKey, -1);
    EXPECT_EQ(textKey, QString());
    EXPECT_EQ(otherKey, elsewhere);

    // Showing every row again does not bring the forgotten row back.
    q.Reopen("Select * From 库存管理 Order By ID ASC");
    EXPECT_EQ(gone.count(), 1);
    EXPECT_EQ(grid.LoadedKey(), -1);
}

TEST_F(LoadedRow, ADeletedLoadedRowIsForgottenAtTheRequery)
{
    click(3);
    qint64 screenKey = keyOfRow(3);
    ForgetWhenGone(&grid, screenKey);
    ASSERT_TRUE(RunSQL("DELETE FROM 库存管理 WHERE ID = " + QString::number(screenKey), conn));
    q.Requery();
    EXPECT_EQ(screenKey, -1);
    EXPECT_EQ(grid.LoadedKey(), -1);
}

} // namespace
