#include "datalayer/connection.h"
#include "widgets/dbgrid.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "tests/support/enginebook.h"
#include "tests/support/testfolder.h"
#include "tests/datalayer/wholeandpaged.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

// A long list's footers: the totals of the rows listed, the same after a row refresh as for the
// list read again, whatever the list is sorted by.
class ListFooter : public WholeAndPagedList {
protected:
    void SetUp() override
    {
        WholeAndPagedList::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Amounts with cents, which binary numbers hold only approximately: a total adjusted by
        // a row's change, or summed in another order, drifts in its last digits.
        const QStringList varieties{"本山", "铁观音", "黄金桂", "毛蟹", "b茶", "茶A"};
        conn.BeginTransaction();
        for (int i = 1; i <= kRows; ++i)
            write("insert into 库存管理(编号,品种,剩余重量,总金额) values('N" + QString::number(i) + "','" +
                  varieties[i % varieties.size()] + "'," +
                  (i % 11 ? QString::number(i * 0.173, 'f', 3) + "," + QString::number(i * 7.31 + 0.07, 'f', 2)
                          : QStringLiteral("NULL,NULL")) +
                  ")");
        conn.Commit();
    }
    // The list read whole, and read in batches.
};

TEST_P(ListFooter, AfterEachRowRefreshTheFootersAreThoseOfTheListReadAgain)
{
    for (const char *sort : {"", "品种 ASC"}) {
        open(sort);
        GridColumn number{"编号"}, weight{"剩余重量"}, amount{"总金额"};
        weight.footer = amount.footer = FooterKind::Sum;
        weight.footerFormat = "0.000, Kg";
        amount.footerFormat = "￥,0.00";
        DBGrid grid;
        grid.SetColumns({number, weight, amount});
        grid.SetFooterVisible(true);
        grid.SetQuery(&paged);
        const int id = paged.FieldIndex("ID");
        struct Case {
            const char *what, *set; // the write to the row at the list's middle
        } cases[] = {{"a changed amount", "总金额 = 0.1, 剩余重量 = 1234.567"},
                     {"amounts emptied", "总金额 = NULL, 剩余重量 = NULL"},
                     {"a row that leaves the list", "编号 = 'X'"},
                     {"a row deleted", nullptr}};
        for (const Case &c : cases) {
            const qint64 key = qint64(paged.Number(paged.RecordCount() / 2, id));
            write(c.set ? "update 库存管理 set " + QString::fromUtf8(c.set) + " where ID = " + QString::number(key)
                        : "delete from 库存管理 where ID = " + QString::number(key));
            ASSERT_TRUE(paged.RefreshRow(key)) << c.what;
            Query again(&conn, QStringLiteral("ADOQuery3"));
            again.Reopen(kList);
            again.SetSort(sort);
            ASSERT_TRUE(again.Paged());
            ASSERT_EQ(paged.RecordCount(), again.RecordCount()) << c.what;
            for (const char *field : {"总金额", "剩余重量"}) {
                const int f = paged.FieldIndex(field);
                EXPECT_EQ(paged.Sum(f), again.Sum(f)) << c.what << " " << field << " sorted by " << sort;
            }
            EXPECT_EQ(grid.FooterCellText(2), FormatFloat("￥,0.00", again.Sum(again.FieldIndex("总金额")))) << c.what;
            EXPECT_EQ(grid.FooterCellText(1), FormatFloat("0.000, Kg", again.Sum(again.FieldIndex("剩余重量")))) << c.what;
        }
        grid.SetQuery(nullptr);
    }
}

TEST_P(ListFooter, ATotalDoesNotChangeWithTheOrderTheListIsSortedBy)
{
    open();
    const int amount = paged.FieldIndex("总金额");
    const double statementOrder = paged.Sum(amount);
    EXPECT_EQ(whole.Sum(amount), statementOrder);
    for (const char *sort : {"品种 ASC", "总金额 DESC", "编号 DESC", ""}) {
        paged.SetSort(sort);
        whole.SetSort(sort);
        EXPECT_EQ(paged.Sum(amount), statementOrder) << sort;
        EXPECT_EQ(whole.Sum(amount), statementOrder) << sort;
    }
}

} // namespace

RUN_ON_BOTH_ENGINES(ListFooter);
