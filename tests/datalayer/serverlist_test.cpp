#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "widgets/dbgrid.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "postgres/pgrowsource.h"
#include "tests/support/enginebook.h"
#include "tests/datalayer/wholeandpaged.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStringEncoder>
#include <climits>
#include <gtest/gtest.h>

namespace {

// A long list on a server is counted, summed and sorted there, and only the rows shown
// cross the link; what it shows is what the same list read whole shows.
class LongServerList : public WholeAndPagedList {
protected:
    static constexpr int kRows = 6000; // more than the common fixture: a server list is long above 2,000 rows

    void SetUp() override
    {
        WholeAndPagedList::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Texts of every kind the client sorts: Chinese, ASCII in three cases, digits, empty,
        // NULL, and letters beyond ASCII (that GBK holds) whose lower case only Unicode's rules give.
        const QStringList words{"Tie", "tie", "TIE", "本山", "铁观音", "黄金桂", "毛蟹", "a", "B", "", "b茶", "茶A",
                                "10", "9", "1.5", "-2", "ÉCLAIR", "éclair", "Ǎ", "Ｂ茶", "ｂ茶", "Ωmega", "ωmega", "Чай", "чай"};
        QString values;
        QRandomGenerator rnd(3113);
        for (int i = 0; i < kRows; ++i) {
            const int w = rnd.bounded(words.size() + 1);
            const QString text = w == words.size() ? QStringLiteral("NULL") : "'" + words[w] + "'";
            const QString weight = rnd.bounded(6) ? QString::number(rnd.bounded(200000) / 100.0 - 50) : QStringLiteral("NULL");
            const QString day = rnd.bounded(5) ? "'2024-0" + QString::number(1 + rnd.bounded(9)) + "-1" +
                                                     QString::number(rnd.bounded(10)) +
                                                     (rnd.bounded(2) ? QStringLiteral(" 08:30:00'") : QStringLiteral("'"))
                                               : QStringLiteral("NULL");
            values += (values.isEmpty() ? QString() : QStringLiteral(",")) + "('N" + QString::number(i) + "'," + text +
                      "," + weight + "," + day + ")";
        }
        conn.ExecuteNative("insert into 库存管理(编号,品种,剩余重量,入库日期) values " + values);
    }
    void TearDown() override { Query::SetServerPagedAbove(2000); }
    static QStringList row(const Query &q, int r)
    {
        QStringList out;
        for (int c = 0; c < q.FieldCount(); ++c)
            out << (q.IsNull(r, c) ? QStringLiteral("<null>") : q.Text(r, c));
        return out;
    }
    void expectSameRows(const std::string &what)
    {
        ASSERT_EQ(paged.RecordCount(), whole.RecordCount()) << what;
        for (int r = paged.RecordCount() - 1; r >= 0; r -= 97)
            ASSERT_EQ(row(paged, r), row(whole, r)) << what << " row " << r;
        for (int r = 0; r < paged.RecordCount(); ++r)
            ASSERT_EQ(row(paged, r), row(whole, r)) << what << " row " << r;
    }
};

TEST_P(LongServerList, OpeningALongListReceivesItsFirstRowsOnlyAndTheTotalsOfAll)
{
    Query::SetPagedAbove(INT_MAX);
    whole.Reopen(kList);
    Query::SetPagedAbove(Query::BatchRows());
    GridColumn number{"编号"}, weight{"剩余重量"};
    weight.footer = FooterKind::Sum;
    weight.footerFormat = "0.00, Kg";
    DBGrid grid;
    grid.SetColumns({number, weight});
    grid.SetFooterVisible(true);
    grid.SetQuery(&paged);

    const qint64 before = PgRowSource::RowsReceived();
    paged.Reopen(kList);
    const QString footer = grid.FooterCellText(1);
    (void)paged.FieldByName("编号").AsString();
    // The first run's rows (one more than a batch), one row of count and totals, one batch.
    EXPECT_LE(PgRowSource::RowsReceived() - before, 2 * Query::BatchRows() + 2);
    ASSERT_TRUE(paged.Paged());
    EXPECT_EQ(paged.RecordCount(), kRows);
    // The server's exact total; the client's total of every row differs only by its rounding
    // (binary numbers hold cents approximately).
    const int w = whole.FieldIndex("剩余重量");
    EXPECT_NEAR(paged.Sum(w), whole.Sum(w), 1e-6);
    EXPECT_EQ(footer, FormatFloat("0.00, Kg", whole.Sum(w)));
    // A total of a column that is no footer is one more row of the server's.
    const qint64 beforeSum = PgRowSource::RowsReceived();
    EXPECT_EQ(paged.Sum(paged.FieldIndex("ID")), whole.Sum(whole.FieldIndex("ID")));
    EXPECT_EQ(PgRowSource::RowsReceived() - beforeSum, 1);
    // The last row is one batch away.
    const qint64 beforeLast = PgRowSource::RowsReceived();
    paged.Last();
    EXPECT_EQ(paged.RecNo(), kRows);
    EXPECT_EQ(paged.FieldByName("编号").AsString(), whole.Text(kRows - 1, whole.FieldIndex("编号")));
    EXPECT_LE(PgRowSource::RowsReceived() - beforeLast, Query::BatchRows());
    grid.SetQuery(nullptr);
}

TEST_P(LongServerList, ATextColumnIsAsWideAsItsWidestValueBeyondTheFirstBatch)
{
    // The list reads the newest first: the oldest lot is its last row.
    const QString number = "L00012345678-熟普洱", variety = "熟普洱茶饼特级";
    write("update 库存管理 set 编号 = " + QuotedStr(number) + ", 品种 = " + QuotedStr(variety) +
          " where ID = (select min(ID) from 库存管理)");
    Query::SetPagedAbove(Query::BatchRows());
    DBGrid grid;
    grid.SetColumns({GridColumn{"编号"}, GridColumn{"品种"}});
    grid.resize(3000, 400);
    grid.SetQuery(&paged);
    const qint64 before = PgRowSource::RowsReceived();
    paged.Reopen(kList);
    ASSERT_TRUE(paged.Paged());
    // No more crosses the link than the first rows, the count with the totals and widths, a batch.
    EXPECT_LE(PgRowSource::RowsReceived() - before, 2 * Query::BatchRows() + 2);
    QApplication::processEvents(); // a long list's texts are measured once its first rows show
    const QFontMetrics fm = grid.fontMetrics();
    const std::vector<QStringList> widest = paged.WidestTexts({paged.FieldIndex("编号"), paged.FieldIndex("品种")});
    EXPECT_TRUE(widest[0].contains(number));
    EXPECT_TRUE(widest[1].contains(variety));
    EXPECT_GE(grid.columnWidth(0), fm.horizontalAdvance(number) + 12);
    EXPECT_GE(grid.columnWidth(1), fm.horizontalAdvance(variety) + 12);
    grid.SetQuery(nullptr);
}

TEST_P(LongServerList, EveryTitleSortOnTheServerIsTheClientsOrder)
{
    open();
    expectSameRows("statement order");
    for (const char *field : {"品种", "编号", "剩余重量", "入库日期", "ID", "产地"})
        for (const char *way : {" ASC", " DESC"}) {
            const QString sort = QString::fromUtf8(field) + way;
            whole.SetSort(sort);
            (void)paged.CurrentKey(); // the current row's batch, read to know which row stays current
            const qint64 before = PgRowSource::RowsReceived();
            paged.SetSort(sort);
            // Sorted by the server: one batch and the current row's new place came, not a
            // column of every row.
            EXPECT_LE(PgRowSource::RowsReceived() - before, Query::BatchRows() + 1) << sort.toStdString();
            expectSameRows(sort.toStdString());
        }
    paged.Requery();
    expectSameRows("requeried");
}

TEST_P(LongServerList, TheCurrentRecordStaysAcrossASort)
{
    open();
    paged.SetRecNo(4321);
    const qint64 key = paged.CurrentKey();
    paged.SetSort("品种 DESC");
    EXPECT_EQ(paged.CurrentKey(), key);
    whole.SetSort("品种 DESC");
    EXPECT_EQ(whole.Text(paged.RecNo() - 1, whole.FieldIndex("ID")), QString::number(key));
}

TEST_P(LongServerList, ATextTheServerCannotSortAsTheClientIsSortedByTheClient)
{
    // No GBK byte stands for this character: the list falls back to reading keys.
    write("update 库存管理 set 品种 = '𝄞谱' where ID % 500 = 7");
    open("品种 ASC");
    expectSameRows("品种 ASC");
}

TEST_P(LongServerList, AWrittenRowChangesWhereItStandsOrLeavesAndTheTotalsFollow)
{
    open("品种 ASC");
    const int far = 2 * Query::BatchRows() + 3;
    paged.SetRecNo(far + 1);
    const qint64 key = paged.CurrentKey();
    QSignalSpy changed(&paged, &Query::rowChanged);
    write("update 库存管理 set 产地 = '新产地', 剩余重量 = 12345.67 where ID = " + QString::number(key));
    ASSERT_TRUE(paged.RefreshRow(key));
    EXPECT_EQ(paged.FieldByName("产地").AsString(), "新产地");
    EXPECT_EQ(paged.RecNo(), far + 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toInt(), far);
    const int w = paged.FieldIndex("剩余重量");
    // The totals are those of the list opened again, to the last bit.
    Query again(&conn, QStringLiteral("ADOQuery3"));
    auto readAgain = [&] {
        Query::SetPagedAbove(INT_MAX);
        whole.Reopen(kList);
        whole.SetSort("品种 ASC");
        Query::SetPagedAbove(Query::BatchRows());
        again.Reopen(kList);
    };
    readAgain();
    EXPECT_EQ(paged.Sum(w), again.Sum(w));
    EXPECT_NEAR(paged.Sum(w), whole.Sum(w), 1e-6);

    write("update 库存管理 set 编号 = 'X' where ID = " + QString::number(key));
    ASSERT_TRUE(paged.RefreshRow(key));
    readAgain();
    ASSERT_EQ(paged.RecordCount(), kRows - 1);
    EXPECT_EQ(paged.RecNo(), far + 1);
    EXPECT_EQ(paged.Sum(w), again.Sum(w));
    for (int r : {0, far - 1, far, far + 5, kRows - 2})
        EXPECT_EQ(row(paged, r), row(whole, r)) << r;
    // A key the list holds in no batch read is for the caller to requery.
    EXPECT_FALSE(paged.RefreshRow(-5));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, LongServerList, ::testing::Values(Backend::Server), BackendName);
