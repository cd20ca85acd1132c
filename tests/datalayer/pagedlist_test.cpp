/*
 * Checks that a list read in batches (paged) shows exactly what the same statement shows when read
 * whole: cell texts and numbers, every column sort in both directions, the current record across
 * batch edges, sums and grid footers, single-row refreshes after writes, rows deleted elsewhere,
 * statements that fall back to a whole read, and the grid's export content. The fixture fills 库存管理
 * with kRows generated rows, and the base fixture supplies the queries whole and paged. Each test
 * compares them row by row through row(), which turns a row into one text-and-number string per
 * cell.
 */
#include "datalayer/connection.h"
#include "widgets/dbgrid.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "tests/support/enginebook.h"
#include "tests/support/testfolder.h"
#include "tests/datalayer/wholeandpaged.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <climits>
#include <gtest/gtest.h>

namespace {

// A long list read in batches gives what the same list read whole gives: every cell, the
// order of every title sort, the current row across batch edges, the totals, the export.
class PagedList : public WholeAndPagedList {
protected:
    void SetUp() override
    {
        WholeAndPagedList::SetUp();
        // When the base setup skipped the engine or failed, no rows are written into a connection
        // that is not usable.
        if (IsSkipped() || HasFatalFailure())
            return;
        // A fixed seed gives the same table on every run, so a failing row number can be
        // reproduced.
        QRandomGenerator rnd(2512);
        // Tie, tie and TIE are equal when letter case is ignored, so sorts must settle ties. Texts
        // that look like numbers must still sort as texts. The list also mixes Chinese and ASCII
        // and holds an empty text.
        const QStringList words{"Tie", "tie", "TIE", "本山", "铁观音", "黄金桂", "毛蟹", "a", "B", "", "b茶", "茶A",
                                "10", "9", "1.5", "-2"};
        auto text = [&] {
            // The extra index one past the last word stands for NULL, so with 16 words about one
            // text in 17 is NULL.
            const int w = rnd.bounded(words.size() + 1);
            return w == words.size() ? QStringLiteral("NULL") : "'" + words[w] + "'";
        };
        auto number = [&] {
            // One number in six is NULL. The others are eighths from -50 to 199.875: for example 3
            // / 8.0 - 50 = -49.625. Eighths are exact in binary, so a sum does not depend on the
            // order in which rows are added.
            return rnd.bounded(6) == 0 ? QStringLiteral("NULL") : QString::number(rnd.bounded(2000) / 8.0 - 50);
        };
        conn.BeginTransaction();
        // 编号 is 'N' followed by i, so it is unique and never NULL. Four rows in five get a date
        // such as '2024-03-15' (month drawn 1 to 9, last day digit 0 to 9). The fifth gets NULL.
        for (int i = 0; i < kRows; ++i)
            write("insert into 库存管理(编号,品种,产地,剩余重量,总金额,入库日期) values('N" + QString::number(i) + "'," +
                  text() + "," + text() + "," + number() + "," + number() + "," +
                  (rnd.bounded(5) ? "'2024-0" + QString::number(1 + rnd.bounded(9)) + "-1" + QString::number(rnd.bounded(10)) + "'"
                                  : QStringLiteral("NULL")) +
                  ")");
        // All kRows inserts are committed together here.
        conn.Commit();
    }
    // The list read whole, and read in batches.
    static QStringList row(const Query &q, int r)
    {
        QStringList out;
        for (int c = 0; c < q.FieldCount(); ++c)
            out << (q.IsNull(r, c) ? QStringLiteral("<null>") : q.Text(r, c) + "|" + QString::number(q.Number(r, c)));
        return out;
    }
    void expectSameRows(const std::string &what)
    {
        // The counts must match before any indexing, or reading whole by paged's row numbers could
        // go past its end.
        ASSERT_EQ(paged.RecordCount(), whole.RecordCount()) << what;
        // Backwards and then forwards, so batches are read again after leaving the cache.
        for (int r = paged.RecordCount() - 1; r >= 0; r -= 7)
            ASSERT_EQ(row(paged, r), row(whole, r)) << what << " row " << r;
        // This forward pass checks every row. The backward pass above only samples every seventh
        // row.
        for (int r = 0; r < paged.RecordCount(); ++r)
            ASSERT_EQ(row(paged, r), row(whole, r)) << what << " row " << r;
    }
};

TEST_P(PagedList, EveryCellAndEveryTitleSortEqualTheListReadWhole)
{
    open();
    // With no sort set, both lists must give the statement's own order.
    expectSameRows("statement order");
    // Every column, the ID key included, is sorted both ways, and both lists are compared after
    // each sort.
    for (const char *field : {"品种", "产地", "编号", "剩余重量", "总金额", "入库日期", "ID"})
        for (const char *way : {" ASC", " DESC"}) {
            const QString sort = QString::fromUtf8(field) + way;
            whole.SetSort(sort);
            paged.SetSort(sort);
            expectSameRows(sort.toStdString());
        }
    // A requery keeps the sort, and a list opened with a sort reads its column in the same pass.
    paged.Requery();
    expectSameRows("requeried");
    open("品种 DESC");
    expectSameRows("opened sorted");
}

TEST_P(PagedList, AStatementWithoutOrderKeepsTheOrderItHasWhenReadWhole)
{
    // Only the keys are kept: the engine could read them through an index of 编号, in its order.
    // A text sort's pass may come in an index's order (the whole table's 品种 by its index): each
    // row still finds its place by its key.
    for (const char *sql : {"Select * From 库存管理 where 编号 <> 'X'", "Select * From 库存管理 where 编号 > 'N1'",
                            "Select * From 库存管理"}) {
        // The threshold in force when Reopen runs decides how the list is read. INT_MAX makes
        // whole read everything at once, and one batch's size makes paged read in batches.
        Query::SetPagedAbove(INT_MAX);
        whole.Reopen(QString::fromUtf8(sql));
        Query::SetPagedAbove(Query::BatchRows());
        paged.Reopen(QString::fromUtf8(sql));
        // Without this check a statement that fell back to a whole read would compare two whole
        // reads and prove nothing.
        ASSERT_TRUE(paged.Paged()) << sql;
        expectSameRows(sql);
        // Each statement's order is checked first. Then a text sort and a key sort are checked on
        // top of it.
        for (const char *sort : {"品种 DESC", "编号 ASC"}) {
            whole.SetSort(sort);
            paged.SetSort(sort);
            expectSameRows(std::string(sql) + " " + sort);
        }
    }
}

TEST_P(PagedList, TheCurrentRowAndRecordNumbersCrossBatchEdges)
{
    open("产地 ASC");
    const int id = paged.FieldIndex("ID");
    // Record numbers are 1-based. The numbers taken are the first row, the last row of the first
    // batch and the first of the next, the end of the second batch, and the last row.
    for (int recNo : {1, Query::BatchRows(), Query::BatchRows() + 1, 2 * Query::BatchRows(), kRows}) {
        paged.SetRecNo(recNo);
        whole.SetRecNo(recNo);
        EXPECT_EQ(paged.RecNo(), recNo);
        EXPECT_EQ(paged.FieldByName("编号").AsString(), whole.FieldByName("编号").AsString()) << recNo;
        EXPECT_EQ(paged.FieldByName("品种").AsString(), whole.FieldByName("品种").AsString()) << recNo;
        EXPECT_EQ(paged.CurrentKey(), whole.CurrentKey()) << recNo;
    }
    paged.SetRecNo(Query::BatchRows());
    paged.Next();
    EXPECT_EQ(paged.RecNo(), Query::BatchRows() + 1);
    // After Next from record BatchRows the current record is BatchRows + 1, whose 0-based row in
    // whole is BatchRows.
    EXPECT_EQ(paged.CurrentKey(), qint64(whole.Number(Query::BatchRows(), id)));
    paged.Prior();
    // Prior goes back to record BatchRows, which is 0-based row BatchRows - 1.
    EXPECT_EQ(paged.CurrentKey(), qint64(whole.Number(Query::BatchRows() - 1, id)));
    paged.Last();
    EXPECT_EQ(paged.RecNo(), kRows);
    paged.Next();
    // Next on the last record sets Eof instead of moving.
    EXPECT_TRUE(paged.Eof());
    // Walking the list the old way visits every row once, in order.
    int visited = 0;
    for (paged.First(); !paged.Eof(); paged.Next()) {
        // visited is the 0-based row that the walk has reached, so it indexes whole directly.
        ASSERT_EQ(paged.FieldByName("编号").AsString(), whole.Text(visited, whole.FieldIndex("编号")));
        ++visited;
    }
    EXPECT_EQ(visited, kRows);
}

TEST_P(PagedList, FootersAreTheSumsOfTheRowsListed)
{
    open();
    GridColumn number{"编号"}, weight{"剩余重量"}, amount{"总金额"};
    weight.footer = FooterKind::Sum;
    weight.footerFormat = "0.00, Kg";
    amount.footer = FooterKind::Sum;
    amount.footerFormat = "￥,0.00";
    DBGrid grid;
    grid.SetColumns({number, weight, amount});
    grid.SetFooterVisible(true);
    grid.SetQuery(&paged);
    for (const char *field : {"剩余重量", "总金额", "品种"}) {
        const int c = whole.FieldIndex(field);
        double sum = 0;
        for (int r = 0; r < whole.RecordCount(); ++r)
            sum += whole.Number(r, c);
        // 品种 is a text column with no grid column, yet its Sum must still agree with whole's sum
        // of Number over every row.
        EXPECT_DOUBLE_EQ(paged.Sum(c), sum) << field;
        // Only the two weighed columns have footers to check.
        if (QString(field) != "品种") {
            EXPECT_EQ(grid.FooterCellText(grid.ColumnIndex(field)),
                      FormatFloat(grid.Columns()[size_t(grid.ColumnIndex(field))].footerFormat, sum));
        }
    }
    // Column 1's footer must differ from the text that zero formats to.
    EXPECT_NE(grid.FooterCellText(1), FormatFloat("0.00, Kg", 0));
    // Opened again with the grid bound, the totals come from the pass that reads the keys.
    paged.Requery();
    EXPECT_TRUE(paged.Paged());
    // Column 2 is 总金额. After the requery its footer still shows whole's total.
    EXPECT_EQ(grid.FooterCellText(2), FormatFloat("￥,0.00", whole.Sum(whole.FieldIndex("总金额"))));
}

TEST_P(PagedList, AWrittenRowIsReadAgainAndARowThatLeavesTakesItsPlace)
{
    open("品种 ASC");
    // Record far + 1 is the 0-based row 2 * BatchRows + 3, which lies in the third batch.
    const int far = 2 * Query::BatchRows() + 3;
    paged.SetRecNo(far + 1);
    const qint64 key = paged.CurrentKey();
    write("update 库存管理 set 产地 = '新产地', 总金额 = 12345 where ID = " + QString::number(key));
    ASSERT_TRUE(paged.RefreshRow(key));
    EXPECT_EQ(paged.FieldByName("产地").AsString(), "新产地");
    // whole is not refreshed and still holds the old amount at row far, so the paged total must
    // move by exactly 12345 minus that amount.
    EXPECT_EQ(paged.Sum(paged.FieldIndex("总金额")) - whole.Sum(whole.FieldIndex("总金额")),
              12345 - whole.Number(far, whole.FieldIndex("总金额")));
    EXPECT_EQ(paged.RecNo(), far + 1);

    // After this write the statement no longer gives the row, as the count check below expects.
    write("update 库存管理 set 编号 = 'X' where ID = " + QString::number(key));
    ASSERT_TRUE(paged.RefreshRow(key));
    ASSERT_EQ(paged.RecordCount(), kRows - 1);
    EXPECT_EQ(paged.RecNo(), far + 1);
    EXPECT_EQ(row(paged, far), row(whole, far + 1)); // the next row took its place
    // Rows before far keep their place. From far on, each paged row matches the whole row one
    // further down, because whole still holds the row that left.
    for (int r : {0, far - 1, far + 5, kRows - 2})
        EXPECT_EQ(row(paged, r), row(whole, r < far ? r : r + 1)) << r;
}

TEST_P(PagedList, AChangedOrLeavingRowIsSortedByWhatItNowHolds)
{
    open("品种 ASC");
    const int id = paged.FieldIndex("ID");
    // changed is taken from row 7 and leaving from row kRows - 3, both in 品种 ASC order.
    const qint64 changed = qint64(paged.Number(7, id)), leaving = qint64(paged.Number(kRows - 3, id));
    write("update 库存管理 set 品种 = '黄金桂' where ID = " + QString::number(changed));
    write("update 库存管理 set 编号 = 'X' where ID = " + QString::number(leaving));
    // Both lists are refreshed, so both must drop the leaving row and then sort the changed row by
    // its new text.
    for (Query *q : {&whole, &paged})
        for (qint64 key : {changed, leaving})
            ASSERT_TRUE(q->RefreshRow(key));
    for (const char *sort : {"品种 DESC", "品种 ASC"}) {
        whole.SetSort(sort);
        paged.SetSort(sort);
        expectSameRows(sort);
    }
}

TEST_P(PagedList, ARowDeletedElsewhereReadsAsEmptyUntilTheNextQuery)
{
    open();
    const qint64 gone = qint64(whole.Number(kRows - 1, whole.FieldIndex("ID")));
    write("delete from 库存管理 where ID = " + QString::number(gone));
    // Nothing is reread on its own, so the count still includes the deleted row.
    EXPECT_EQ(paged.RecordCount(), kRows);
    EXPECT_EQ(paged.Text(kRows - 1, paged.FieldIndex("ID")), QString::number(gone)); // the key is held
    EXPECT_TRUE(paged.IsNull(kRows - 1, paged.FieldIndex("编号")));
    // The row above the deleted one is not affected.
    EXPECT_EQ(row(paged, kRows - 2), row(whole, kRows - 2));
    // A sort reads its column again and finds the row missing: it sorts as empty.
    paged.SetSort("编号 ASC");
    // 编号 is never NULL in the generated rows, so only the missing row reads as empty, and NULLs
    // come first when ascending. It therefore lands at row 0.
    EXPECT_TRUE(paged.IsNull(0, paged.FieldIndex("编号")));
    paged.Requery();
    // A full requery drops the deleted row.
    EXPECT_EQ(paged.RecordCount(), kRows - 1);
}

TEST_P(PagedList, StatementsThatCannotBeReadByKeyAreReadWhole)
{
    // The threshold is set before the loop, so the first paged.Reopen already tries to read in
    // batches.
    Query::SetPagedAbove(Query::BatchRows());
    for (const char *sql : {"Select 编号, 品种 From 库存管理",                       // no key
                            "Select 品种 as ID, count(*) as n From 库存管理 Group By 品种", // keys not unique rows
                            "Select * From 库存管理 where ID in (Select ID From 库存管理 Order By 编号 Limit 900)",
                            "Select ID, 编号 From 库存管理 Union All Select ID, 编号 From 库存管理",
                            "Select a.* From 库存管理 a, 库存管理 b where b.ID in (1, 2)"}) { // each key twice
        paged.Reopen(QString::fromUtf8(sql));
        Query::SetPagedAbove(INT_MAX);
        whole.Reopen(QString::fromUtf8(sql));
        Query::SetPagedAbove(Query::BatchRows());
        // Whatever way paged chose, its count and sampled rows must equal the whole read.
        EXPECT_EQ(paged.RecordCount(), whole.RecordCount()) << sql;
        // Every 13th row is sampled.
        for (int r = 0; r < whole.RecordCount(); r += 13)
            ASSERT_EQ(row(paged, r), row(whole, r)) << sql;
    }
    // Three of the statements are checked directly to show that they were read whole.
    paged.Reopen("Select 编号, 品种 From 库存管理");
    EXPECT_FALSE(paged.Paged());
    paged.Reopen("Select ID, 编号 From 库存管理 Union All Select ID, 编号 From 库存管理");
    EXPECT_FALSE(paged.Paged());
    paged.Reopen("Select a.* From 库存管理 a, 库存管理 b where b.ID in (1, 2)");
    EXPECT_FALSE(paged.Paged());
}

TEST_P(PagedList, TheExportContentHoldsEveryRowOfTheList)
{
    open("剩余重量 DESC");
    GridColumn no{"序号"}, number{"编号"}, variety{"品种"}, weight{"剩余重量"}, open{"入库日期"};
    weight.displayFormat = "0.00";
    weight.footer = FooterKind::Sum;
    weight.footerFormat = "0.00";
    DBGrid wholeGrid, pagedGrid;
    for (DBGrid *g : {&wholeGrid, &pagedGrid}) {
        g->SetColumns({no, number, variety, weight, open});
        g->SetFooterVisible(true);
    }
    wholeGrid.SetQuery(&whole);
    pagedGrid.SetQuery(&paged);
    // Each grid builds its export from its own list, so paged must give every row, not only the
    // batches it has loaded.
    const auto want = wholeGrid.Content(), got = pagedGrid.Content();
    // The export holds all kRows rows.
    ASSERT_EQ(got->RowCount(), kRows);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < got->ColumnCount(); ++c) {
            const ContentCell a = got->Cell(r, c), b = want->Cell(r, c);
            ASSERT_EQ(a.text, b.text) << r << "," << c;
            ASSERT_EQ(a.blank, b.blank) << r << "," << c;
            ASSERT_EQ(a.value, b.value) << r << "," << c;
        }
    // Footer row 0, column 3 is the 剩余重量 total.
    EXPECT_EQ(got->FooterCell(0, 3).text, want->FooterCell(0, 3).text);
    EXPECT_EQ(got->FooterCell(0, 3).value, want->FooterCell(0, 3).value);
}

} // namespace

// The fixture runs once for each engine.
RUN_ON_BOTH_ENGINES(PagedList);
