/*
 * Tests RefreshRow and RequeryRow. After one row is written, the list rereads that row by its ID:
 * the row stays where it stands under the current sort, or leaves the list if the statement no
 * longer gives it, and the current record moves to match. What cannot be read by key returns
 * false, so the caller can requery instead. SetUp inserts A1 to A4 as IDs 1 to 4 and opens the
 * rows with 剩余重量 > 0 ordered by ID. The last test checks text sorts against a GBK order computed
 * here.
 */
#include "datalayer/connection.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "tests/support/enginebook.h"
#include "tests/support/testfolder.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStringEncoder>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class RowRefresh : public OnBothEngines {
protected:
    void SetUp() override
    {
        OnBothEngines::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Attach(conn);
        for (const char *r : {"insert into 库存管理(编号,品种,剩余重量) values('A1','本山',5)",
                              "insert into 库存管理(编号,品种,剩余重量) values('A2','铁观音',6)",
                              "insert into 库存管理(编号,品种,剩余重量) values('A3','黄金桂',7)",
                              "insert into 库存管理(编号,品种,剩余重量) values('A4','毛蟹',8)"})
            write(QString::fromUtf8(r));
        // The 剩余重量 > 0 filter lets an update to 0 take a row out of the statement's result.
        q.Reopen("Select * From 库存管理 where 剩余重量 > 0 Order By ID ASC");
    }
    // An ASSERT inside a helper returns only from the helper; the test itself goes on.
    void write(const QString &sql) { ASSERT_TRUE(RunSQL(sql, conn)) << conn.LastError().toStdString(); }
    QStringList column(const QString &name) const
    {
        QStringList out;
        for (int r = 0; r < q.RecordCount(); ++r)
            out << q.Text(r, q.FieldIndex(name));
        return out;
    }

    Connection conn;
    Query q{&conn, QStringLiteral("ADOQuery1")};
};

TEST_P(RowRefresh, AChangedRowChangesWhereItStandsAndItsNeighboursKeepTheirValues)
{
    q.SetSort("品种 ASC"); // 本山, 黄金桂, 毛蟹, 铁观音
    // Record 3 under this sort is 铁观音, which is ID 2.
    q.SetRecNo(3);
    QSignalSpy changed(&q, &Query::rowChanged), reset(&q, &Query::rowsReset);
    write("update 库存管理 set 品种 = '黄金桂（特级，春茶）', 剩余重量 = 2.5 where ID = 2");
    ASSERT_TRUE(q.RefreshRow(2));
    // The changed row keeps position 4, although its new text would sort earlier: a refresh does
    // not sort the list again.
    EXPECT_EQ(column("品种"), QStringList({"本山", "黄金桂", "毛蟹", "黄金桂（特级，春茶）"}));
    EXPECT_EQ(column("剩余重量"), QStringList({"5", "7", "8", "2.5"}));
    EXPECT_EQ(column("编号"), QStringList({"A1", "A3", "A4", "A2"}));
    ASSERT_EQ(changed.count(), 1);
    // rowChanged carries the 0-based row 3.
    EXPECT_EQ(changed[0][0].toInt(), 3);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(q.RecNo(), 3); // the current row stays
    // A shorter text again, and a sort afterwards, see the stored values whole.
    write("update 库存管理 set 品种 = '茶' where ID = 2");
    ASSERT_TRUE(q.RefreshRow(2));
    q.SetSort("品种 DESC");
    // Sorting again reads the stored text whole, so 茶 takes its GBK place between 黄金桂 and 本山.
    EXPECT_EQ(column("品种"), QStringList({"毛蟹", "黄金桂", "茶", "本山"}));
}

TEST_P(RowRefresh, ARowTheStatementNoLongerGivesLeavesTheList)
{
    struct Case {
        const char *write;
        int current;  // 1-based, before
        int expected; // the record number after
    } cases[] = {
        {"update 库存管理 set 剩余重量 = 0 where ID = 2", 2, 2}, // the next row takes its place
        {"delete from 库存管理 where ID = 2", 4, 3},              // a row above the current one goes
        {"delete from 库存管理 where ID = 2", 1, 1},
    };
    for (const Case &c : cases) {
        // Row ID 2 is put back and the list requeried, so each case starts from the same four
        // rows.
        write("delete from 库存管理 where ID = 2");
        write("insert into 库存管理(ID,编号,品种,剩余重量) values(2,'A2','铁观音',6)");
        q.Requery();
        q.SetRecNo(c.current);
        // In the first case the current row is ID 2 itself, which leaves, so A3 takes its place as
        // the current row. In the other cases the current row's number is read before the write.
        const QString currentNumber = c.current == 2 ? "A3" : q.FieldByName("编号").AsString();
        QSignalSpy reset(&q, &Query::rowsReset);
        write(QString::fromUtf8(c.write));
        ASSERT_TRUE(q.RefreshRow(2)) << c.write;
        EXPECT_EQ(column("编号"), QStringList({"A1", "A3", "A4"})) << c.write;
        EXPECT_EQ(q.RecordCount(), 3);
        EXPECT_EQ(q.RecNo(), c.expected) << c.write;
        EXPECT_EQ(q.FieldByName("编号").AsString(), currentNumber) << c.write;
        // Each row that leaves sends one reset.
        EXPECT_EQ(reset.count(), 1);
    }
    // The last row going leaves an empty list with nothing current.
    write("delete from 库存管理");
    // ID 2 left in the loop above, so only the three remaining keys are refreshed.
    for (qint64 key : {1, 3, 4})
        ASSERT_TRUE(q.RefreshRow(key));
    EXPECT_TRUE(q.IsEmpty());
    // An empty list has record number 0.
    EXPECT_EQ(q.RecNo(), 0);
}

TEST_P(RowRefresh, WhatCannotBeReadByKeyFallsBackToARequery)
{
    write("insert into 库存管理(编号,品种,剩余重量) values('A5','大红袍',9)");
    EXPECT_FALSE(q.RefreshRow(5)); // a row the list does not hold
    // RequeryRow reads the statement again, so the row that RefreshRow could not place now shows.
    q.RequeryRow(5);
    EXPECT_EQ(column("编号"), QStringList({"A1", "A2", "A3", "A4", "A5"}));

    Query noKey(&conn, QStringLiteral("ADOQuery_tj"));
    noKey.Reopen("Select 编号, 品种 From 库存管理 Order By 编号");
    // The statement gives no ID column, so no row can be found by key.
    EXPECT_FALSE(noKey.RefreshRow(1));
    q.Close();
    // A closed query refreshes nothing.
    EXPECT_FALSE(q.RefreshRow(1));
}

// Title sorts give today's order: texts by the GBK bytes of their lower case, NULLs first when
// ascending and last when descending, rows with equal texts in the statement's order.
TEST_P(RowRefresh, TextSortsKeepTheInMemoryOrder)
{
    write("delete from 库存管理");
    // A fixed seed makes the 400 rows the same on every run.
    QRandomGenerator rnd(1213);
    const QStringList words{"Tie", "tie", "TIE", "本山", "铁观音", "黄金桂", "毛蟹", "a", "B", "", "b茶", "茶A", "茶a"};
    conn.BeginTransaction();
    for (int i = 0; i < 400; ++i) {
        // The extra index stands for NULL: one text in 14 with these 13 words.
        const int w = rnd.bounded(words.size() + 1);
        write(QStringLiteral("insert into 库存管理(编号,品种) values('N") + QString::number(i) + "'," +
              (w == words.size() ? QStringLiteral("NULL") : "'" + words[w] + "'") + ")");
    }
    conn.Commit();
    // Reading by ID DESC gives a statement order unlike the insert order, and equal texts must
    // keep that order.
    q.Reopen("Select * From 库存管理 Order By ID DESC");
    const int variety = q.FieldIndex("品种");
    struct Row {
        bool null;
        QByteArray key;
        QString number;
    };
    std::vector<Row> rows;
    QStringEncoder gbk("GBK");
    for (int r = 0; r < q.RecordCount(); ++r)
        rows.push_back({q.IsNull(r, variety), gbk.encode(q.Text(r, variety).toLower()), q.Text(r, 1)});
    for (bool desc : {false, true}) {
        std::vector<Row> expected = rows;
        // stable_sort keeps the statement order among equal keys. NULLs sort before texts when
        // ascending and after them when descending.
        std::stable_sort(expected.begin(), expected.end(), [desc](const Row &a, const Row &b) {
            if (a.null || b.null)
                return desc ? (!a.null && b.null) : (a.null && !b.null);
            return desc ? b.key < a.key : a.key < b.key;
        });
        q.SetSort(desc ? "品种 DESC" : "品种 ASC");
        QStringList want;
        for (const Row &r : expected)
            want << r.number;
        EXPECT_EQ(column("编号"), want) << (desc ? "DESC" : "ASC");
    }
}

} // namespace

RUN_ON_BOTH_ENGINES(RowRefresh);
