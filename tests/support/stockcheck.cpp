/*
 * Test checks for the stock journal, run on a live Connection. ExpectStockJournalBalanced compares
 * each lot's remaining weight with the sum of its 库存变动 lines, both rounded to three places, then
 * counts journal lines missing a kind, user or time. JournalStoredLots and WithStockUnreadable
 * prepare a book for such checks.
 */
#include "tests/support/stockcheck.h"

#include "datalayer/connection.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"

#include <gtest/gtest.h>

void ExpectStockJournalBalanced(Connection &conn)
{
    Query q(&conn, QStringLiteral("journal balance"));
    // A lot without journal lines sums to 0 and a null 剩余重量 counts as 0; a lot holding 2.5 with
    // lines +3 and -0.4 shows 2.500 against 2.600 and is reported.
    q.SetSQL(QStringLiteral("Select l.ID, l.编号, round(coalesce(l.剩余重量,0),3), round(coalesce(j.s,0),3) "
                            "From 库存管理 l Left Join (Select 库存ID, sum(变动量) As s From 库存变动 Group By 库存ID) j "
                            "On j.库存ID = l.ID "
                            "where round(coalesce(l.剩余重量,0),3) <> round(coalesce(j.s,0),3)"));
    q.Open();
    for (int r = 0; r < q.RecordCount(); ++r)
        ADD_FAILURE() << "lot " << q.Text(r, 0).toStdString() << " (" << q.Text(r, 1).toStdString()
                      << "): 剩余重量 " << q.Text(r, 2).toStdString() << ", journal sum " << q.Text(r, 3).toStdString();
    q.Close();
    q.SetSQL(QStringLiteral("Select count(*) From 库存变动 where coalesce(类型,'')='' or 用户 is null or 时间 is null"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0) << "journal lines without a kind, a user or a time";
}

void JournalStoredLots(Connection &conn)
{
    // in the program's dialect, so that a book on the server gets its lines too
    conn.Execute(OpeningJournalStatement());
}

void WithStockUnreadable(Connection &conn, const std::function<void()> &work)
{
    conn.ExecuteNative(QStringLiteral("ALTER TABLE 库存管理 RENAME TO 库存管理暂"));
    work();
    // The table is renamed back once work returns, so the rest of the test sees it again.
    conn.ExecuteNative(QStringLiteral("ALTER TABLE 库存管理暂 RENAME TO 库存管理"));
}
