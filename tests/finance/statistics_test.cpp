/*
 * Checks the statistics table 销售统计 against its three sources, 销售记录, 支出管理 and 欠款管理. Each test
 * writes source rows through small insert helpers and then runs RunStatisticsPass, ClearStatistics
 * or RefreshStatisticsDays. It reads the table back through StatisticsListStatement and compares
 * it, rounded to the cent, with hand-written rows or with reference(), which works out the same
 * rules day by day in plain C++. StatisticsBook holds the shared connection and the helpers;
 * Statistics runs it on a file in a TestFolder, and StatisticsOnEngines runs it on both engines
 * through OnBothEngines. Some tests also compare ID lists or SQLite change counts to tell a
 * rewritten table from one left alone.
 */
#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/dialect.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "finance/statisticsstatements.h"
#include "tests/support/enginebook.h"
#include "tests/support/testfolder.h"

#include <QRandomGenerator>
#include <sqlite3.h>
#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace {

using Money = std::optional<double>;

// One row of 销售统计 as the tests compare it: figures rounded to the cent.
struct StatRow {
    // kind is a null QString when the row's 毛净茶 is NULL, so a day row with no sale differs from
    // one whose kind is empty text.
    QString day, kind;
    // Each figure is empty for SQL NULL and otherwise rounded by cents(), so sums that differ only
    // by float noise below a cent still compare equal.
    Money weight, amount, received, expenses, debts;
    // The defaulted comparison needs all seven members to match, including which figures are
    // empty.
    bool operator==(const StatRow &) const = default;
};

// Used only in failure messages: two decimals, or NULL for an empty figure.
std::string show(const Money &m)
{
    return m ? QString::number(*m, 'f', 2).toStdString() : std::string("NULL");
}

// Lets gtest print whole StatRow values when an EXPECT_EQ on row vectors fails.
std::ostream &operator<<(std::ostream &os, const StatRow &r)
{
    return os << r.day.toStdString() << ' ' << (r.kind.isNull() ? "NULL" : r.kind.toStdString()) << " w="
              << show(r.weight) << " a=" << show(r.amount) << " r=" << show(r.received) << " e=" << show(r.expenses)
              << " d=" << show(r.debts);
}

Money cents(const Money &m)
{
    if (!m)
        return m;
    // Rounds to hundredths, e.g. 0.1 + 0.2 = 0.30000000000000004, times 100 gives
    // 30.000000000000004, round gives 30, so the result is 0.3; an empty figure passes through.
    return std::round(*m * 100) / 100;
}

// A book with its sources written and the statistics read as the screen does; Base says where
// the book is.
template <typename Base>
class StatisticsBook : public Base {
protected:
    // ASSERT_TRUE inside a void helper only leaves run itself, not the test; the message carries
    // the SQL and the connection's last error.
    void run(const QString &sql) { ASSERT_TRUE(RunSQL(sql, conn)) << sql.toStdString() << ": " << conn.LastError().toStdString(); }

    // Seventeen significant digits let the double written into the SQL text read back as the same
    // value; an empty figure becomes the literal NULL.
    static QString num(const Money &m) { return m ? QString::number(*m, 'g', 17) : QStringLiteral("NULL"); }
    // Null text becomes SQL NULL and other text goes through QuotedStr; the default customer holds
    // a single quote, so every sale's insert depends on that quoting.
    static QString text(const QString &t) { return t.isNull() ? QStringLiteral("NULL") : QuotedStr(t); }

    void sale(const QString &day, const QString &kind, Money weight, Money amount, Money received,
              const QString &customer = QStringLiteral("王'五"))
    {
        // Every sale gets the same 编号 'A1'; only the day, the kind and the figures vary from row
        // to row.
        run(QStringLiteral("insert into 销售记录(编号,客户,日期,毛净茶,重量,总金额,实收款) values('A1',%1,%2,%3,%4,%5,%6)")
                .arg(text(customer), text(day), text(kind), num(weight), num(amount), num(received)));
    }
    void expense(const QString &day, Money amount)
    {
        // The doubled quote is SQL escaping inside the literal; every expense has the same item,
        // and only the day and amount differ.
        run(QStringLiteral("insert into 支出管理(日期,金额,事项) values(%1,%2,'电费''s')").arg(text(day), num(amount)));
    }
    void ledger(const QString &day, const QString &item, Money amount)
    {
        // The customer is fixed; the item decides in reference() whether the amount adds (欠款),
        // subtracts (还款) or counts as zero.
        run(QStringLiteral("insert into 欠款管理(客户名称,项目,金额,日期) values('李''四',%1,%2,%3)")
                .arg(text(item), num(amount), text(day)));
    }

    // An expense on each of as many days from 2010-01-01.
    void expensesOnDays(int days)
    {
        // One transaction around all the inserts; the amounts run 1, 2, … up to days.
        conn.BeginTransaction();
        for (int d = 0; d < days; ++d)
            expense(QDate(2010, 1, 1).addDays(d).toString("yyyy-MM-dd"), d + 1);
        conn.Commit();
    }

    // Reads the table through the same statement the screen uses, keeping that statement's row
    // order, which the tests compare as part of the result.
    std::vector<StatRow> table()
    {
        Query q(&conn, QStringLiteral("stat"));
        q.SetSQL(StatisticsListStatement());
        q.Open();
        std::vector<StatRow> rows;
        // Turns a NULL column into an empty figure and anything else into a cent-rounded one, so
        // NULL and 0 stay apart.
        auto money = [&q](const char *c) {
            const Field f = q.FieldByName(QString::fromUtf8(c));
            return f.IsNull() ? Money() : cents(f.AsFloat());
        };
        for (q.First(); !q.Eof(); q.Next())
            rows.push_back({q.FieldByName("日期").AsString(),
                            q.FieldByName("毛净茶").IsNull() ? QString() : q.FieldByName("毛净茶").AsString(),
                            money("总重量"), money("总金额"), money("实收款"), money("总支出"), money("欠款总额")});
        return rows;
    }

    // The rules, computed day by day in plain code from the source tables.
    std::vector<StatRow> reference()
    {
        // weight stays empty until a non-null weight is added; amount and received are added as
        // AsFloat gives them, with no null check.
        struct Sums {
            Money weight;
            double amount = 0, received = 0;
        };
        std::map<QString, std::map<QString, Sums>> sales;
        std::map<QString, double> expenses, debts;
        auto add = [](Money &to, const Money &v) {
            if (v)
                to = to.value_or(0) + *v;
        };
        Query q(&conn, QStringLiteral("ref"));
        q.SetSQL("Select 日期, 毛净茶, 重量, 总金额, 实收款 From 销售记录");
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            // left(10) drops a time part, so a row at "… 10:30:00" counts on its day.
            const QString day = q.Fields(0).AsString().left(10), kind = q.Fields(1).AsString();
            // Rows with no date, or with a kind other than 毛茶 or 净茶 (empty, NULL or anything
            // else), are left out of the sales sums.
            if (day.isEmpty() || (kind != "毛茶" && kind != "净茶"))
                continue;
            Sums &s = sales[day][kind];
            add(s.weight, q.Fields(2).IsNull() ? Money() : q.Fields(2).AsFloat());
            s.amount += q.Fields(3).AsFloat();
            s.received += q.Fields(4).AsFloat();
        }
        q.Close();
        q.SetSQL("Select 日期, 金额 From 支出管理");
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            if (!q.Fields(0).AsString().isEmpty())
                expenses[q.Fields(0).AsString().left(10)] += q.Fields(1).AsFloat();
        q.Close();
        q.SetSQL("Select 日期, 项目, 金额 From 欠款管理");
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            const QString day = q.Fields(0).AsString().left(10), item = q.Fields(1).AsString();
            if (day.isEmpty())
                continue;
            // 欠款 adds and 还款 subtracts, e.g. 300 owed and 100 repaid give 200; any other item adds
            // 0 but still creates the day's entry, so that day gets a row.
            debts[day] += item == "欠款" ? q.Fields(2).AsFloat() : item == "还款" ? -q.Fields(2).AsFloat() : 0;
        }
        // The ordered set of days to output. A sales day counts only if one of its kinds has a
        // non-empty weight, while every day with any expense or ledger row counts.
        std::map<QString, int> days;
        for (const auto &[d, k] : sales)
            for (const auto &[kind, s] : k)
                if (s.weight)
                    days[d];
        for (const auto &[d, v] : expenses)
            days[d];
        for (const auto &[d, v] : debts)
            days[d];
        std::vector<StatRow> rows;
        for (const auto &[day, unused] : days) {
            const Money e = expenses.count(day) ? Money(cents(expenses[day])) : Money();
            const Money d = debts.count(day) ? Money(cents(debts[day])) : Money();
            // The first kind row of a day (毛茶 before 净茶) carries the day's expenses and debts; any
            // later row gets them empty, so the totals are counted once.
            bool carried = false;
            for (const QString kind : {QStringLiteral("毛茶"), QStringLiteral("净茶")}) {
                const auto it = sales[day].find(kind);
                if (it == sales[day].end() || !it->second.weight)
                    continue;
                const Sums &s = it->second;
                rows.push_back({day, kind, cents(s.weight), cents(s.amount), cents(s.received), carried ? Money() : e,
                                carried ? Money() : d});
                carried = true;
            }
            // A day with no weighed sale gets one row with a null kind and only its expenses and
            // debts.
            if (!carried)
                rows.push_back({day, QString(), {}, {}, {}, e, d});
        }
        return rows;
    }

    Connection conn{QStringLiteral("ADOConnection1")};
};

// What the file's engine alone does.
class Statistics : public StatisticsBook<::testing::Test> {
protected:
    Statistics()
    {
        conn.SetDatabase(folder.DatabasePath());
        conn.SetExclusive(true);
    }
    TestFolder folder;
};

// The rules, on both engines.
class StatisticsOnEngines : public StatisticsBook<OnBothEngines> {
protected:
    void SetUp() override
    {
        OnBothEngines::SetUp();
        Attach(conn);
        // The connection is exclusive only when not on the server engine.
        conn.SetExclusive(!OnServer());
    }
};
RUN_ON_BOTH_ENGINES(StatisticsOnEngines);

TEST_P(StatisticsOnEngines, TheShopsExamplesComeOutAsTheShopCountsThem)
{
    expense("2009-04-26", 30);
    expense("2009-04-26", 20);
    expense("2009-04-27", 15);
    // The expenses pass alone sums by day: 30 + 20 gives 50 on one day, and the other day has 15.
    RunStatisticsPass(conn, StatisticsPass::Expenses);
    EXPECT_EQ(table(), (std::vector<StatRow>{{"2009-04-26", {}, {}, {}, {}, 50, {}}, {"2009-04-27", {}, {}, {}, {}, 15, {}}}));
    RunStatisticsPass(conn, StatisticsPass::Expenses); // again: the same rows, not a second set
    EXPECT_EQ(table().size(), 2u);

    ledger("2009-05-01", "欠款", 300);
    ledger("2009-05-01", "还款", 100);
    sale("2009-05-02", "毛茶", 2.5, 100, 90);
    sale("2009-05-02", "毛茶", 1.5, 60, 60);
    // The full pass keeps the expense days and adds the ledger day (300 − 100 = 200) and the sale
    // day: weight 2.5 + 1.5 = 4, amount 100 + 60 = 160, received 90 + 60 = 150.
    RunStatisticsPass(conn, StatisticsPass::All);
    EXPECT_EQ(table(), (std::vector<StatRow>{{"2009-04-26", {}, {}, {}, {}, 50, {}},
                                             {"2009-04-27", {}, {}, {}, {}, 15, {}},
                                             {"2009-05-01", {}, {}, {}, {}, {}, 200},
                                             {"2009-05-02", "毛茶", 4, 160, 150, {}, {}}}));
    // Clearing leaves no row, even though the sources still hold theirs.
    ClearStatistics(conn);
    EXPECT_TRUE(table().empty());
}

TEST_P(StatisticsOnEngines, ADayWithBothKindsKeepsARowForEachAndCountsItsExpensesAndDebtsOnce)
{
    sale("2009-05-02", "净茶", 1, 80, 80);
    sale("2009-05-02", "毛茶", 2, 50, 40);
    sale("2009-05-03", "净茶", 3, 90, 90);
    expense("2009-05-02", 12.5);
    expense("2009-05-03", 7);
    ledger("2009-05-02", "欠款", 10);
    ledger("2009-05-03", "还款", 4);
    // The three single passes, one after another, must give the same table as a full pass, as
    // checked below.
    for (StatisticsPass pass : {StatisticsPass::Sales, StatisticsPass::Expenses, StatisticsPass::Debts})
        RunStatisticsPass(conn, pass);
    // 毛茶 comes before 净茶 on the same day although 净茶 was written first; only the first row of a
    // day takes its expenses and debts, and the 还款 of 4 shows as −4.
    const std::vector<StatRow> expected{{"2009-05-02", "毛茶", 2, 50, 40, 12.5, 10},
                                        {"2009-05-02", "净茶", 1, 80, 80, {}, {}},
                                        {"2009-05-03", "净茶", 3, 90, 90, 7, -4}};
    EXPECT_EQ(table(), expected);
    RunStatisticsPass(conn, StatisticsPass::All);
    EXPECT_EQ(table(), expected);
}

TEST_P(StatisticsOnEngines, ASinglePassLeavesItsColumnsAsAFullRebuildWould)
{
    sale("2009-05-02", "毛茶", 2, 50, 40);
    sale("2009-05-02", "净茶", 1, 80, 80);
    sale("2009-05-04", "毛茶", 1, 10, 10);
    expense("2009-05-04", 5);
    RunStatisticsPass(conn, StatisticsPass::All);

    // The raw tea sale becomes net tea; the only sale of the 4th goes.
    run("update 销售记录 set 毛净茶='净茶' where 总金额=50");
    run("delete from 销售记录 where 日期='2009-05-04'");
    RunStatisticsPass(conn, StatisticsPass::Sales);
    EXPECT_EQ(table(), (std::vector<StatRow>{{"2009-05-02", "净茶", 3, 130, 120, {}, {}},
                                             {"2009-05-04", {}, {}, {}, {}, 5, {}}}));
    // With no expenses left, the expenses pass drops the 4th entirely, because nothing else names
    // that day.
    run("delete from 支出管理");
    RunStatisticsPass(conn, StatisticsPass::Expenses);
    EXPECT_EQ(table(), (std::vector<StatRow>{{"2009-05-02", "净茶", 3, 130, 120, {}, {}}}));
}

TEST_P(StatisticsOnEngines, RandomShopsRebuildAsTheDayByDayRulesSay)
{
    // A fixed seed makes every run draw the same rows.
    QRandomGenerator rnd(20261210);
    // 毛茶 and 净茶 are listed twice, so they are drawn four times in six; empty and null kinds give
    // sales that reference() leaves out.
    const QStringList kinds{"毛茶", "净茶", "毛茶", "净茶", "", QString()};
    const QStringList items{"欠款", "还款", "欠款", "其他"};
    auto day = [&rnd] {
        const QDate d = QDate(2009, 4, 1).addDays(rnd.bounded(40));
        // About one row in 30 has no date, and one in ten of the rest carries a time after its
        // date.
        return rnd.bounded(30) == 0 ? QString() // a row without a date
               : rnd.bounded(10) == 0 ? d.toString("yyyy-MM-dd") + " 10:30:00"
                                      : d.toString("yyyy-MM-dd");
    };
    auto money = [&rnd](int nullOneIn) {
        // Empty about once in nullOneIn draws, otherwise 0.00 to 999.99 in whole cents.
        return rnd.bounded(nullOneIn) == 0 ? Money() : Money(rnd.bounded(100000) / 100.0);
    };
    auto mutate = [&] {
        for (int i = 0; i < 150; ++i)
            sale(day(), kinds[rnd.bounded(kinds.size())], money(15), money(15), money(10));
        for (int i = 0; i < 40; ++i)
            expense(day(), money(10));
        for (int i = 0; i < 40; ++i)
            ledger(day(), items[rnd.bounded(items.size())], money(10));
    };
    conn.BeginTransaction();
    mutate();
    conn.Commit();
    RunStatisticsPass(conn, StatisticsPass::All);
    EXPECT_EQ(table(), reference());

    // Edits of every source, then the three single passes in turn reach the full rebuild too.
    run("update 销售记录 set 毛净茶 = CASE 毛净茶 WHEN '毛茶' THEN '净茶' ELSE '毛茶' END where ID % 7 = 0");
    run("delete from 销售记录 where ID % 5 = 0");
    run("delete from 支出管理 where ID % 3 = 0");
    // Moves every fourth ledger row onto one later day, so days both lose and gain debts.
    run("update 欠款管理 set 日期 = '2009-06-01' where ID % 4 = 0");
    conn.BeginTransaction();
    mutate();
    conn.Commit();
    // The single passes run in a different order from the earlier test, and must still reach the
    // full rebuild's table.
    for (StatisticsPass pass : {StatisticsPass::Debts, StatisticsPass::Sales, StatisticsPass::Expenses})
        RunStatisticsPass(conn, pass);
    EXPECT_EQ(table(), reference());
}

// A rebuild that finds the table as it would make it leaves its rows alone (their keys stay);
// one change in a source, or a row out of order, and the table is made anew.
TEST_F(Statistics, ARebuildWritesOnlyWhenTheTableDiffers)
{
    sale("2009-05-02", "毛茶", 2, 50, 40);
    sale("2009-05-02", "净茶", 1, 80, 80);
    expense("2009-05-03", 5);
    RunStatisticsPass(conn, StatisticsPass::All);
    // The IDs in date order, joined by commas; the same string afterwards means no row was deleted
    // and written again.
    const auto keys = [this] {
        Query q(&conn, QStringLiteral("keys"));
        q.Reopen(QStringLiteral("select group_concat(ID) from (select ID from 销售统计 order by 日期, ID)"));
        return q.Text(0, 0);
    };
    const QString first = keys();
    // Repeated passes over unchanged sources must leave every ID as it was.
    for (StatisticsPass pass : {StatisticsPass::All, StatisticsPass::Sales, StatisticsPass::Expenses}) {
        RunStatisticsPass(conn, pass);
        EXPECT_EQ(keys(), first);
    }
    const std::vector<StatRow> rows = table();

    // One cent more in the 3rd's expenses is enough to make the rebuild write again.
    expense("2009-05-03", 0.01);
    RunStatisticsPass(conn, StatisticsPass::All);
    EXPECT_NE(keys(), first);
    EXPECT_EQ(table(), reference());

    // The day's 净茶 row before its 毛茶 row: the same figures, but not in the table's order.
    const QString second = keys();
    // Moving the 毛茶 rows' IDs above the 净茶 rows puts them out of the table's order with the same
    // figures; the rebuild must notice and rewrite them.
    run("update 销售统计 set ID = ID + 1000 where 毛净茶 = '毛茶'");
    RunStatisticsPass(conn, StatisticsPass::All);
    EXPECT_NE(keys(), second);
    EXPECT_EQ(table(), reference());
    // rows was taken before the extra cent, so the table now differs from it in that day's
    // expenses.
    EXPECT_NE(table(), rows);
}

// A rebuild writes the days whose rows differ and leaves the others' rows (and keys) alone.
TEST_F(Statistics, ARebuildRewritesOnlyTheDaysThatChanged)
{
    sale("2009-05-01", "毛茶", 2, 50, 40);
    sale("2009-05-02", "毛茶", 1, 10, 10);
    sale("2009-05-02", "净茶", 1, 20, 20);
    sale("2009-05-03", "净茶", 3, 90, 90);
    expense("2009-05-04", 5);
    RunStatisticsPass(conn, StatisticsPass::All);
    // The IDs of each day's rows, so each day can be checked for a rewrite on its own.
    const auto keys = [this] {
        std::map<QString, QString> byDay;
        Query q(&conn, QStringLiteral("keys"));
        q.Reopen(QStringLiteral("select 日期, group_concat(ID) from (select 日期, ID from 销售统计 order by 日期, ID) group by 日期"));
        for (int r = 0; r < q.RecordCount(); ++r)
            byDay[q.Text(r, 0)] = q.Text(r, 1);
        return byDay;
    };
    const std::map<QString, QString> before = keys();

    expense("2009-05-02", 7);                          // the 2nd gets its expenses
    run("delete from 销售记录 where 日期='2009-05-03'"); // the 3rd goes
    sale("2009-05-06", "毛茶", 1, 5, 5);               // the 6th comes
    // sqlite3_total_changes counts the rows inserted, updated or deleted on this connection so
    // far; the difference after the pass is what the rebuild wrote.
    const int changes = sqlite3_total_changes(conn.Handle());
    RunStatisticsPass(conn, StatisticsPass::All);
    EXPECT_EQ(table(), reference());
    const std::map<QString, QString> after = keys();
    EXPECT_EQ(after.at("2009-05-01"), before.at("2009-05-01"));
    EXPECT_EQ(after.at("2009-05-04"), before.at("2009-05-04"));
    EXPECT_NE(after.at("2009-05-02"), before.at("2009-05-02"));
    EXPECT_EQ(after.count("2009-05-03"), 0u);
    EXPECT_EQ(after.count("2009-05-06"), 1u);
    // Two rows of the 2nd and one of the 3rd out, two of the 2nd and one of the 6th in.
    EXPECT_EQ(sqlite3_total_changes(conn.Handle()) - changes, 6);
}

// A pass leaves the connection as it found it: its page cache, and the table's checks on for
// whatever is written next.
TEST_F(Statistics, APassLeavesTheConnectionsCacheAndChecksAsTheyWere)
{
    const auto setting = [this](const char *pragma) {
        Query q(&conn, QStringLiteral("pragma"));
        q.Reopen(QStringLiteral("PRAGMA ") + QString::fromUtf8(pragma));
        return q.Text(0, 0);
    };
    const QString cache = setting("cache_size");
    sale("2009-05-02", "毛茶", 2, 50, 40);
    expensesOnDays(300); // enough rows to go in without the checks
    // First a pass that succeeds, then one where a temporary trigger aborts every insert into the
    // table; the checks after the try hold in both cases.
    for (bool failing : {false, true}) {
        if (failing)
            conn.ExecuteNative("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.销售统计"
                               " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
        ClearStatistics(conn);
        try {
            RunStatisticsPass(conn, StatisticsPass::All);
            EXPECT_FALSE(failing);
        } catch (const DbError &e) {
            EXPECT_TRUE(failing) << e.text().toStdString();
        }
        // Whether the pass worked or threw, the cache size and the check setting must be back as
        // they were.
        EXPECT_EQ(setting("cache_size"), cache);
        EXPECT_EQ(setting("ignore_check_constraints"), "0");
        // An impossible date must still be refused, which shows the table's checks are on again.
        EXPECT_FALSE(RunSQL("insert into 销售统计(日期, 总支出) values('2009-02-30', 1)", conn));
    }
}

// A day that is no calendar date can only come from a file written without the checks: the
// rebuild refuses it, as the table's check on its date always did, and changes nothing.
TEST_F(Statistics, ASourceDateThatIsNoCalendarDayIsRefused)
{
    sale("2009-05-02", "毛茶", 2, 50, 40);
    RunStatisticsPass(conn, StatisticsPass::All);
    const std::vector<StatRow> before = table();
    // Checks go off only for the next insert, so a sale with an impossible date reaches the source
    // table.
    conn.ExecuteNative("PRAGMA ignore_check_constraints = 1");
    sale("2009-02-30", "毛茶", 1, 10, 10);
    conn.ExecuteNative("PRAGMA ignore_check_constraints = 0");
    // Enough rows for the rebuild to write without the checks, so the refusal must come from the
    // rebuild itself.
    expensesOnDays(300);
    EXPECT_THROW(RunStatisticsPass(conn, StatisticsPass::All), DbError);
    EXPECT_EQ(table(), before);
    // After the throw, no transaction may be left open on the connection.
    EXPECT_FALSE(conn.InTransaction());
}

TEST_F(Statistics, AFailingPassLeavesTheTableAsItWasAndGivesTheEnginesReason)
{
    sale("2009-05-02", "毛茶", 2, 50, 40);
    RunStatisticsPass(conn, StatisticsPass::All);
    const std::vector<StatRow> before = table();
    sale("2009-05-03", "毛茶", 1, 10, 10);
    // The trigger fires only for the new day, so the rebuild fails partway through, after other
    // rows could already have been written.
    conn.ExecuteNative("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.销售统计 WHEN NEW.日期 = '2009-05-03'"
                       " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    for (StatisticsPass pass : {StatisticsPass::All, StatisticsPass::Sales}) {
        try {
            RunStatisticsPass(conn, pass);
            ADD_FAILURE() << "the pass went through";
        } catch (const DbError &e) {
            // The error text is exactly the trigger's RAISE message.
            EXPECT_EQ(e.text(), "disk full");
        }
        EXPECT_EQ(table(), before);
        EXPECT_FALSE(conn.InTransaction());
    }
}

} // namespace

namespace {

// After random writes to every source, each followed by the refresh of the days it touched
// (its row's day before and after), the table is what a full rebuild gives.
TEST_P(StatisticsOnEngines, RefreshingTheTouchedDaysEqualsAFullRebuild)
{
    // A fixed seed makes each run draw the same rows and edits.
    QRandomGenerator rnd(20261213);
    const QStringList kinds{"毛茶", "净茶", "毛茶", ""};
    const QStringList items{"欠款", "还款", "其他"};
    const QStringList tables{"销售记录", "支出管理", "欠款管理"};
    auto day = [&rnd] {
        // Only twelve days, so the writes keep landing on the same days and refreshes overlap.
        const QDate d = QDate(2009, 4, 1).addDays(rnd.bounded(12));
        return rnd.bounded(8) == 0 ? d.toString("yyyy-MM-dd") + " 09:15:00" : d.toString("yyyy-MM-dd");
    };
    // Never empty here, so every edit below changes a figure.
    auto money = [&rnd] { return Money(rnd.bounded(100000) / 100.0); };
    conn.BeginTransaction();
    for (int i = 0; i < 60; ++i) {
        sale(day(), kinds[rnd.bounded(kinds.size())], money(), money(), money());
        expense(day(), money());
        ledger(day(), items[rnd.bounded(items.size())], money());
    }
    conn.Commit();
    RunStatisticsPass(conn, StatisticsPass::All);
    ASSERT_EQ(table(), reference());

    // The date part of a day text, with any time cut off.
    auto dayOf = [](const QString &text) { return QDate::fromString(text.left(10), "yyyy-MM-dd"); };
    for (int step = 0; step < 120; ++step) {
        const QString table = tables[rnd.bounded(tables.size())];
        const int action = rnd.bounded(3);
        QList<QDate> touched;
        Query ids(&conn, QStringLiteral("ids"));
        ids.Reopen(QStringLiteral("Select ID From ") + table);
        // A random existing ID from the chosen table, or −1 when the table is empty.
        const qint64 id = ids.IsEmpty() ? -1 : qint64(ids.Number(rnd.bounded(ids.RecordCount()), 0));
        // A new row is inserted when the action says so, or when the table has no row to edit or
        // delete.
        if (action == 0 || id < 0) {
            const QString d = day();
            if (table == "销售记录")
                sale(d, kinds[rnd.bounded(kinds.size())], money(), money(), money());
            else if (table == "支出管理")
                expense(d, money());
            else
                ledger(d, items[rnd.bounded(items.size())], money());
            touched << dayOf(d);
        } else {
            // The row's day is read before the change: an edit or a delete takes the row away from
            // that day, so that day must be refreshed too.
            touched << RowDay(conn, table, id);
            if (action == 1) {
                const QString d = day();
                const QString figure = table == "销售记录" ? "重量" : "金额";
                // Both the date and a figure change, so the row differs even when the new day
                // equals the old one.
                run("update " + table + " set 日期 = '" + d + "', " + figure + " = " + figure + " + 1 where ID = " +
                    QString::number(id));
                // Half of the edited sales also flip their kind, moving them between the day's two
                // rows.
                if (table == "销售记录" && rnd.bounded(2))
                    run("update 销售记录 set 毛净茶 = CASE 毛净茶 WHEN '毛茶' THEN '净茶' ELSE '毛茶' END where ID = " +
                        QString::number(id));
                touched << dayOf(d);
            } else {
                run("delete from " + table + " where ID = " + QString::number(id));
            }
        }
        // Only the days this step touched are refreshed; the list may name the same day twice.
        RefreshStatisticsDays(conn, touched);
        // Every tenth step the table must equal the full rule set.
        if (step % 10 == 9) {
            ASSERT_EQ(this->table(), reference()) << "after step " << step;
            // On the file engine a full rebuild right after the refreshes must write no row at
            // all.
            if (!OnServer()) {
                // The refreshed days hold the very rows a rebuild makes, to the last bit: it writes nothing.
                const int changes = sqlite3_total_changes(conn.Handle());
                RunStatisticsPass(conn, StatisticsPass::All);
                ASSERT_EQ(sqlite3_total_changes(conn.Handle()), changes) << "after step " << step;
            }
        }
    }
    // Days no source names any more leave the table, as in a rebuild.
    run("delete from 销售记录");
    run("delete from 支出管理");
    run("delete from 欠款管理");
    QList<QDate> all;
    for (int d = 0; d < 12; ++d)
        all << QDate(2009, 4, 1).addDays(d);
    // With every source empty, refreshing all twelve days must remove every row.
    RefreshStatisticsDays(conn, all);
    EXPECT_TRUE(this->table().empty());
}

} // namespace
