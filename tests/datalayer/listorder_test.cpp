/*
 * Checks that NumberOrder and TextOrder give the same row order as a plain stable sort. In that
 * order nulls come first ascending and last descending, and texts compare by the GBK bytes of
 * their lower case. It also checks that a row source's WalksAlike tells when a query walks the
 * table's rows in the table's own order. stableOrder is the reference both sort tests compare
 * against. In NarrowWalk, each walksAlike call first runs a statement on the exclusive connection,
 * so an index one call creates stays for later calls in the same test.
 */
#include "datalayer/connection.h"
#include "datalayer/listorder.h"
#include "datalayer/query.h"
#include "datalayer/rowsource.h"
#include "datalayer/runsql.h"
#include "tests/support/testfolder.h"

#include <QRandomGenerator>
#include <QStringEncoder>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace {

// The order a stable sort gives, the rule the title click has always followed.
template <typename Value, typename Less>
std::vector<int> stableOrder(const std::vector<std::optional<Value>> &rows, bool desc, Less less)
{
    // The order starts as the row numbers, so rows that compare equal keep row order under
    // stable_sort.
    std::vector<int> order(rows.size());
    for (size_t r = 0; r < rows.size(); ++r)
        order[r] = int(r);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const auto &x = rows[size_t(a)], &y = rows[size_t(b)];
        // With a null on either side, ascending puts the null first and descending puts the value
        // first; two nulls give false both ways and stay in row order.
        if (!x || !y)
            return desc ? (x && !y) : (!x && y);
        // Descending swaps the arguments instead of negating the result, so equal values still
        // compare false and keep their row order.
        return desc ? less(*y, *x) : less(*x, *y);
    });
    return order;
}

TEST(ListOrder, NumbersSortAsAStableSortWithNullsFirstAscendingAndLastDescending)
{
    QRandomGenerator rnd(2025);
    // 0.0 and -0.0 compare equal and must keep row order; 1e-320 is below the normal range; 3 and
    // 3.0000000001 are close but distinct.
    const double values[] = {0.0, -0.0, -1.5, 1.5, 1e300, -1e300, 3, 3.0000000001, 1e-320, -7};
    // Zero and one row test the empty and single-row cases; 5000 gives many ties.
    for (int rows : {0, 1, 7, 5000}) {
        std::vector<std::optional<double>> column;
        std::vector<double> numbers;
        std::vector<uint8_t> nulls;
        for (int r = 0; r < rows; ++r) {
            // About one row in eight is null.
            const bool null = rnd.bounded(8) == 0;
            // Two draws in three come from the table so that ties are frequent; the rest are k / 7
            // − 5000, between −5000 and about 9285.6.
            const double v = rnd.bounded(3) ? values[rnd.bounded(int(std::size(values)))] : rnd.bounded(100000) / 7.0 - 5000;
            column.push_back(null ? std::nullopt : std::optional(v));
            // A null row's number is 0.0, so only the null flag, not the number, can set it apart
            // from the real zeros.
            numbers.push_back(null ? 0.0 : v);
            nulls.push_back(null);
        }
        for (bool desc : {false, true})
            EXPECT_EQ(NumberOrder(numbers, nulls, desc), stableOrder(column, desc, std::less<double>()))
                << rows << (desc ? " DESC" : " ASC");
    }
}

TEST(ListOrder, TextsSortByTheGbkOfTheirLowerCaseWithNullsApartAndTiesInRowOrder)
{
    // Tie, tie and TIE, and É and é, are equal once lower-cased and keep row order; "" is a text,
    // not a null; "10" sorts before "9" byte by byte; 𠀀 is a surrogate pair in QString.
    const QStringList words{"Tie", "tie", "TIE", "本山", "铁观音", "黄金桂", "毛蟹", "a", "B", "", "b茶", "茶A", "茶a",
                            "É", "é", "𠀀", "10", "9"};
    QRandomGenerator rnd(1213);
    std::vector<std::optional<QString>> column;
    for (int r = 0; r < 3000; ++r) {
        // The index one past the last word stands for a null row.
        const int w = rnd.bounded(words.size() + 1);
        column.push_back(w == words.size() ? std::nullopt : std::optional(words[w]));
    }
    // The rows are handed over in any order, as an index of the column gives them.
    std::vector<int> handed(column.size());
    for (size_t r = 0; r < handed.size(); ++r)
        handed[r] = int(r);
    // Shuffled so that TextOrder::Set cannot rely on rows arriving in order.
    std::shuffle(handed.begin(), handed.end(), std::mt19937(7));
    TextOrder texts(int(column.size()));
    for (int r : handed) {
        const QByteArray utf8 = column[size_t(r)] ? column[size_t(r)]->toUtf8() : QByteArray();
        // An empty text gets a non-null view on "" so TextOrder can tell it from a null row, which
        // gets a default QByteArrayView.
        texts.Set(r, column[size_t(r)] ? QByteArrayView(utf8.isNull() ? "" : utf8.constData(), utf8.size())
                                       : QByteArrayView());
    }
    // A changed row and a row that left are sorted by what they now hold.
    texts.Set(5, QByteArrayView("毛蟹"));
    column[5] = QStringLiteral("毛蟹");
    texts.Set(6, QByteArrayView());
    column[6] = std::nullopt;
    // After Remove the later rows move down one index, which the erase mirrors in the reference
    // column.
    texts.Remove(9);
    column.erase(column.begin() + 9);
    QStringEncoder gbk("GBK");
    // Lower-case first, then GBK; QByteArray comparison then orders the encoded texts byte by
    // byte.
    auto key = [&](const QString &s) { return QByteArray(gbk.encode(s.toLower())); };
    for (bool desc : {false, true})
        EXPECT_EQ(texts.Sorted(desc),
                  stableOrder(column, desc, [&](const QString &a, const QString &b) { return key(a) < key(b); }))
            << (desc ? "DESC" : "ASC");
}

// The narrow pass reads a covering index only when it walks the table's rows in their own order.
class NarrowWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn.SetDatabase(folder.DatabasePath());
        conn.SetExclusive(true);
    }
    bool walksAlike(const char *index, const char *other)
    {
        // A failing statement reports the connection's error text; "select 1" is used where there
        // is no index to create.
        EXPECT_TRUE(RunSQL(QString::fromUtf8(index), conn)) << conn.LastError().toStdString();
        return MakeRowSource(&conn)->WalksAlike(QStringLiteral("select * from 销售记录"), QString::fromUtf8(other));
    }

    TestFolder folder;
    Connection conn{QStringLiteral("ADOConnection1")};
};

TEST_F(NarrowWalk, AnIndexLedByTheKeyWalksAsTheTableAndAnyOtherDoesNot)
{
    // The book's own index of the sales' key and totals.
    const QString totals = QStringLiteral("SELECT [ID], [重量], [总金额], [实收款] FROM 销售记录");
    Query plan(&conn, QStringLiteral("plan"));
    plan.Reopen(QStringLiteral("EXPLAIN QUERY PLAN ") + totals);
    // This assertion makes sure the first check below really reads through the covering index cx1.
    ASSERT_TRUE(plan.FieldByName("detail").AsString().contains("COVERING INDEX cx1"));
    EXPECT_TRUE(walksAlike("select 1", totals.toUtf8().constData()));
    // byCustomer is led by 客户, so a query it covers is expected not to walk as the table does.
    EXPECT_FALSE(walksAlike("create index byCustomer on 销售记录(客户, ID)", "SELECT [ID], [客户] FROM 销售记录"));
    // An ORDER BY on another column changes the walk even without a new index.
    EXPECT_FALSE(walksAlike("select 1", "SELECT [ID], [客户] FROM 销售记录 ORDER BY 客户"));
    EXPECT_TRUE(walksAlike("select 1", "SELECT [ID], [备注] FROM 销售记录"));
}

} // namespace
