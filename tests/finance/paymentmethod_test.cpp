/*
 * Checks that a database written before payment methods existed still opens and reports its
 * takings. The test builds such a file by hand, reopens it through the normal connection, and
 * reads it back through the day-close figures, the sale list and the takings-by-method query.
 * Missing, NULL and empty methods must all come out as cash.
 */
#include "datalayer/connection.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "finance/dayclose.h"
#include "sales/salerecordstatements.h"
#include "tests/support/testfolder.h"

#include <gtest/gtest.h>

namespace {

TEST(PaymentMethod, RowsOfAnOlderFileCountAsCash)
{
    TestFolder folder;
    const QDate day(2009, 4, 26);
    {
        // An older file: the three tables without 付款方式, and no 日结.
        Connection old;
        old.SetDatabase(folder.DatabasePath());
        for (const QString &table : {tables::Sales, tables::Debts, tables::Expenses}) {
            // Columns keep the schema's order; the key alone is typed, so every other column is
            // created without a declared type.
            QStringList columns;
            for (const ColumnDef &c : FindTable(table)->columns)
                if (c.name != kPaymentColumn)
                    columns << '"' + c.name + '"' +
                                   (c.type == ColumnType::Key ? QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT")
                                                              : QString());
            old.ExecuteNative("DROP TABLE \"" + table + '"');
            old.ExecuteNative("CREATE TABLE \"" + table + "\" (" + columns.join(", ") + ')');
        }
        old.ExecuteNative("DROP TABLE 日结");
        old.ExecuteNative("INSERT INTO 销售记录(编号,日期,毛净茶,实收款) VALUES('A','2009-04-26','毛茶',120)");
        old.ExecuteNative("INSERT INTO 销售记录(编号,日期,毛净茶,实收款) VALUES('A','2009-04-26','净茶',30.5)");
        old.ExecuteNative("INSERT INTO 欠款管理(客户名称,项目,金额,日期) VALUES('李四','还款',20,'2009-04-26')");
        old.ExecuteNative("INSERT INTO 支出管理(日期,金额,事项) VALUES('2009-04-26',15,'电费')");
    }
    // By this point the old connection is destroyed, so only this exclusive connection has the
    // file open.
    Connection conn;
    conn.SetDatabase(folder.DatabasePath());
    conn.SetExclusive(true);
    // Opening is what upgrades the file: the payment column is there and reads kCash, and 日结
    // exists afterwards.
    conn.Open();
    Query q(&conn, "sales");
    q.Reopen("Select 付款方式 From 销售记录");
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.Text(0, 0), kCash);
    // A method written empty or NULL by some other hand counts as cash all the same.
    conn.Execute("UPDATE 销售记录 SET 付款方式 = NULL WHERE 实收款 = 30.5");
    conn.Execute("UPDATE 欠款管理 SET 付款方式 = ''");
    // 150.5 is 120 + 30.5 from the two sales; byMethod[0] holds all of it and matches Total.
    const DayTakings t = ReadDayTakings(conn, day);
    EXPECT_EQ(t.byMethod[0], 150.5);
    EXPECT_EQ(t.Total(), 150.5);
    // The repayment with an empty method and the expense with no method at all both land in the
    // cash figures.
    EXPECT_EQ(t.cashRepayments, 20);
    EXPECT_EQ(t.cashExpenses, 15);
    q.Reopen(SaleRecordListStatement(6, kCash, {}));
    EXPECT_EQ(q.RecordCount(), 2);
    q.Reopen(SaleRecordListStatement(6, "微信", {}));
    EXPECT_EQ(q.RecordCount(), 0);
    q.Reopen(TakingsByMethodStatement(day));
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Text(0, 0), kCash);
    // The single kCash row has a count of 2 and a sum of 150.5.
    EXPECT_EQ(q.Text(0, 1), "2");
    EXPECT_EQ(q.Text(0, 2), "150.5");
    // The upgrade made 日结.
    q.Reopen("Select count(*) From 日结");
    EXPECT_EQ(q.Text(0, 0), "0");
}

} // namespace
