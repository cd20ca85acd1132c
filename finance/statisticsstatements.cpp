#include "finance/statisticsstatements.h"

#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/dialect.h"
#include "datalayer/query.h"
#include "finance/statisticsserver.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Working tables of the rebuild: each holds one source's figures per day (and kind).
const char *const kWorkTables[] = {
    "CREATE TEMP TABLE IF NOT EXISTS stat_sales(day TEXT, kind TEXT, weight REAL, amount REAL, received REAL,"
    " PRIMARY KEY(day, kind))",
    "CREATE TEMP TABLE IF NOT EXISTS stat_expenses(day TEXT PRIMARY KEY, total REAL)",
    "CREATE TEMP TABLE IF NOT EXISTS stat_debts(day TEXT PRIMARY KEY, total REAL)",
    "DELETE FROM stat_sales",
    "DELETE FROM stat_expenses",
    "DELETE FROM stat_debts",
};

// From the sources, in one pass over each table's rows with the sums kept in memory per day
// (and kind): the engine would sort a million rows for the GROUP BY, which costs many times the
// scan. A date stored with a time of day falls on its day; rows without a date are skipped; a
// kind without any weight on a day writes nothing for that kind, as a day without sales of it.
struct DaySums {
    double sum[3] = {0, 0, 0};
    bool weighed = false;
};

sqlite3_stmt *prepared(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        throw DbError(error);
    }
    return stmt;
}

// Steps a statement to its end, handing each row over.
template <typename Row>
void eachRow(Connection &conn, const char *sql, Row row)
{
    sqlite3 *db = conn.Handle();
    sqlite3_stmt *stmt = prepared(db, sql);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        row(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
}

// A stored date's day as the number yyyymmdd, or -1 for a text that holds no date.
int dayKey(sqlite3_stmt *stmt, int column)
{
    const unsigned char *t = sqlite3_column_text(stmt, column);
    if (!t || sqlite3_column_bytes(stmt, column) < 10 || t[4] != '-' || t[7] != '-')
        return -1;
    int key = 0;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (t[i] < '0' || t[i] > '9')
            return -1;
        key = key * 10 + (t[i] - '0');
    }
    return key;
}

// Per day (sales: per day and kind, key day * 2 + kind) the sums of a source.
using Sums = std::unordered_map<int, DaySums>;

// Writes the sums into a working table: "INSERT INTO table VALUES(day, [kind,] sums...)".
void insertSums(Connection &conn, const char *sql, const Sums &sums, int figures)
{
    sqlite3 *db = conn.Handle();
    sqlite3_stmt *stmt = prepared(db, sql);
    const QByteArray kinds[] = {QStringLiteral("毛茶").toUtf8(), QStringLiteral("净茶").toUtf8()};
    // In the order of the table's key: rows put in at random places would split its pages.
    std::vector<std::pair<int, DaySums>> ordered(sums.begin(), sums.end());
    std::sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[key, s] : ordered) {
        if (figures == 3 && !s.weighed)
            continue;
        const int day = figures == 3 ? key / 2 : key;
        const QByteArray text = QByteArray::number(day / 10000).rightJustified(4, '0') + '-' +
                                QByteArray::number(day / 100 % 100).rightJustified(2, '0') + '-' +
                                QByteArray::number(day % 100).rightJustified(2, '0');
        int c = 1;
        sqlite3_bind_text(stmt, c++, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        if (figures == 3)
            sqlite3_bind_text(stmt, c++, kinds[key % 2].constData(), int(kinds[key % 2].size()), SQLITE_STATIC);
        for (int f = 0; f < figures; ++f)
            sqlite3_bind_double(stmt, c++, s.sum[f]);
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) {
            const QString error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            throw DbError(error);
        }
    }
    sqlite3_finalize(stmt);
}

// Which kind of tea a sale's 毛净茶 names: 0 raw, 1 net, -1 neither.
int kindOf(sqlite3_stmt *stmt, int column)
{
    static const QByteArray raw = QStringLiteral("毛茶").toUtf8(), net = QStringLiteral("净茶").toUtf8();
    const char *t = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    const QByteArrayView kind(t, t ? sqlite3_column_bytes(stmt, column) : 0);
    return !t ? -1 : kind == raw ? 0 : kind == net ? 1 : -1;
}

void salesFromSource(Connection &conn)
{
    Sums sums;
    eachRow(conn, "SELECT 日期, 毛净茶, 重量, 总金额, 实收款 FROM 销售记录 WHERE 日期 IS NOT NULL", [&](sqlite3_stmt *s) {
        const int day = dayKey(s, 0), kind = kindOf(s, 1);
        if (day < 0 || kind < 0)
            return;
        DaySums &d = sums[day * 2 + kind];
        if (sqlite3_column_type(s, 2) != SQLITE_NULL) {
            d.sum[0] += sqlite3_column_double(s, 2);
            d.weighed = true;
        }
        d.sum[1] += sqlite3_column_double(s, 3); // NULL reads as 0
        d.sum[2] += sqlite3_column_double(s, 4);
    });
    insertSums(conn, "INSERT INTO stat_sales VALUES(?, ?, ?, ?, ?)", sums, 3);
}

// A source with one figure per row, summed per day.
void daySumsFromSource(Connection &conn, const char *select, const char *insert)
{
    Sums sums;
    eachRow(conn, select, [&](sqlite3_stmt *s) {
        if (const int day = dayKey(s, 0); day >= 0)
            sums[day].sum[0] += sqlite3_column_double(s, 1);
    });
    insertSums(conn, insert, sums, 1);
}

void expensesFromSource(Connection &conn)
{
    daySumsFromSource(conn, "SELECT 日期, 金额 FROM 支出管理 WHERE 日期 IS NOT NULL",
                      "INSERT INTO stat_expenses VALUES(?, ?)");
}

void debtsFromSource(Connection &conn)
{
    // Debts add to the day's figure, repayments take from it, other items count nothing.
    daySumsFromSource(conn,
                      "SELECT 日期, CASE 项目 WHEN '欠款' THEN 金额 WHEN '还款' THEN -金额 ELSE 0 END FROM 欠款管理"
                      " WHERE 日期 IS NOT NULL",
                      "INSERT INTO stat_debts VALUES(?, ?)");
}

// The same, for the days in stat_days only, each read through the date index.
const char kDaysTable[] = "CREATE TEMP TABLE IF NOT EXISTS stat_days(day TEXT PRIMARY KEY)";
#define TESSALY_ON_DAYS(t) " FROM stat_days JOIN " t " ON 日期 >= stat_days.day AND 日期 < date(stat_days.day, '+1 day')"
const char kSalesOfDays[] =
    "INSERT INTO stat_sales SELECT date(d), kind, sum(w), sum(a), sum(r) FROM"
    " (SELECT 日期 AS d, 毛净茶 AS kind, sum(重量) AS w, coalesce(sum(总金额), 0) AS a,"
    "  coalesce(sum(实收款), 0) AS r" TESSALY_ON_DAYS("销售记录")
    "  WHERE 毛净茶 IN ('毛茶', '净茶') GROUP BY 日期, 毛净茶)"
    " GROUP BY date(d), kind HAVING sum(w) IS NOT NULL";
const char kExpensesOfDays[] =
    "INSERT INTO stat_expenses SELECT date(d), sum(v) FROM"
    " (SELECT 日期 AS d, coalesce(sum(金额), 0) AS v" TESSALY_ON_DAYS("支出管理") " GROUP BY 日期)"
    " GROUP BY date(d)";
const char kDebtsOfDays[] =
    "INSERT INTO stat_debts SELECT date(d), sum(v) FROM"
    " (SELECT 日期 AS d, coalesce(sum(CASE 项目 WHEN '欠款' THEN 金额 WHEN '还款' THEN -金额 ELSE 0 END), 0) AS v"
    TESSALY_ON_DAYS("欠款管理") " GROUP BY 日期)"
    " GROUP BY date(d)";
#undef TESSALY_ON_DAYS

// From the table as it stands, for the columns a single pass keeps.
const char kSalesKept[] =
    "INSERT INTO stat_sales SELECT date(日期), 毛净茶, sum(总重量), sum(总金额), sum(实收款) FROM 销售统计"
    " WHERE date(日期) IS NOT NULL AND 毛净茶 IS NOT NULL GROUP BY date(日期), 毛净茶";
const char kExpensesKept[] =
    "INSERT INTO stat_expenses SELECT date(日期), sum(总支出) FROM 销售统计"
    " WHERE date(日期) IS NOT NULL AND 总支出 IS NOT NULL GROUP BY date(日期)";
const char kDebtsKept[] =
    "INSERT INTO stat_debts SELECT date(日期), sum(欠款总额) FROM 销售统计"
    " WHERE date(日期) IS NOT NULL AND 欠款总额 IS NOT NULL GROUP BY date(日期)";

// The table made anew from the three working tables: a row per day and kind sold, or one row
// for a day without sales; the day's expenses and debts on its 毛茶 row or its only row.
const char kAssembleInto[] = "INSERT INTO 销售统计(日期, 毛净茶, 总重量, 总金额, 实收款, 总支出, 欠款总额)";
const char kAssembled[] =
    " SELECT days.day, s.kind, s.weight, s.amount, s.received,"
    "  CASE WHEN s.kind IS NULL OR s.carrier THEN e.total END,"
    "  CASE WHEN s.kind IS NULL OR s.carrier THEN d.total END FROM"
    " (SELECT day FROM stat_sales UNION SELECT day FROM stat_expenses UNION SELECT day FROM stat_debts) AS days"
    " LEFT JOIN (SELECT x.*, (x.kind = '毛茶' OR NOT EXISTS"
    "   (SELECT 1 FROM stat_sales y WHERE y.day = x.day AND y.kind = '毛茶')) AS carrier FROM stat_sales x) AS s"
    "  ON s.day = days.day"
    " LEFT JOIN stat_expenses e ON e.day = days.day"
    " LEFT JOIN stat_debts d ON d.day = days.day"
    " ORDER BY days.day, s.kind = '净茶'";

// Whether two result columns hold the same value: numbers as numbers, texts byte for byte.
bool sameValue(sqlite3_stmt *a, sqlite3_stmt *b, int column)
{
    const int ta = sqlite3_column_type(a, column), tb = sqlite3_column_type(b, column);
    const auto number = [](int type) { return type == SQLITE_INTEGER || type == SQLITE_FLOAT; };
    if (number(ta) && number(tb))
        return sqlite3_column_double(a, column) == sqlite3_column_double(b, column);
    if (ta != tb)
        return false;
    if (ta == SQLITE_NULL)
        return true;
    const int size = sqlite3_column_bytes(a, column);
    return size == sqlite3_column_bytes(b, column) &&
           std::memcmp(sqlite3_column_blob(a, column), sqlite3_column_blob(b, column), size_t(size)) == 0;
}

// Whether 销售统计 holds exactly the rows the working tables make, in the list's order.
bool alreadyAssembled(Connection &conn)
{
    sqlite3 *db = conn.Handle();
    sqlite3_stmt *now = prepared(
        db, "SELECT 日期, 毛净茶, 总重量, 总金额, 实收款, 总支出, 欠款总额 FROM 销售统计 ORDER BY 日期, ID");
    sqlite3_stmt *made = nullptr;
    try {
        made = prepared(db, kAssembled);
    } catch (const DbError &) {
        sqlite3_finalize(now);
        throw;
    }
    bool same = true;
    for (;;) {
        const int a = sqlite3_step(now), b = sqlite3_step(made);
        if (a != SQLITE_ROW || b != SQLITE_ROW) {
            same = a == SQLITE_DONE && b == SQLITE_DONE;
            break;
        }
        for (int c = 0; c < 7 && same; ++c)
            same = sameValue(now, made, c);
        if (!same)
            break;
    }
    sqlite3_finalize(now);
    sqlite3_finalize(made);
    return same;
}

void runPass(Connection &conn, StatisticsPass pass)
{
    for (const char *statement : kWorkTables)
        conn.ExecuteNative(QString::fromUtf8(statement));
    const bool all = pass == StatisticsPass::All;
    if (all || pass == StatisticsPass::Sales)
        salesFromSource(conn);
    else
        conn.ExecuteNative(QString::fromUtf8(kSalesKept));
    if (all || pass == StatisticsPass::Expenses)
        expensesFromSource(conn);
    else
        conn.ExecuteNative(QString::fromUtf8(kExpensesKept));
    if (all || pass == StatisticsPass::Debts)
        debtsFromSource(conn);
    else
        conn.ExecuteNative(QString::fromUtf8(kDebtsKept));
    // A rebuild that finds the table as it would make it writes nothing: rewriting every day
    // cost more than reading the sources (the old rows into the journal, the new ones, the syncs).
    if (alreadyAssembled(conn))
        return;
    conn.ExecuteNative(QStringLiteral("DELETE FROM 销售统计"));
    conn.ExecuteNative(QString::fromUtf8(kAssembleInto) + QString::fromUtf8(kAssembled));
}

void refreshDays(Connection &conn, const QList<QDate> &days)
{
    for (const char *statement : kWorkTables)
        conn.ExecuteNative(QString::fromUtf8(statement));
    conn.ExecuteNative(QString::fromUtf8(kDaysTable));
    conn.ExecuteNative(QStringLiteral("DELETE FROM stat_days"));
    for (const QDate &day : days)
        if (day.isValid())
            conn.ExecuteNative(QStringLiteral("INSERT OR IGNORE INTO stat_days VALUES('") +
                               day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("')"));
    conn.ExecuteNative(QString::fromUtf8(kSalesOfDays));
    conn.ExecuteNative(QString::fromUtf8(kExpensesOfDays));
    conn.ExecuteNative(QString::fromUtf8(kDebtsOfDays));
    conn.ExecuteNative(QStringLiteral("DELETE FROM 销售统计 WHERE date(日期) IN (SELECT day FROM stat_days)"));
    conn.ExecuteNative(QString::fromUtf8(kAssembleInto) + QString::fromUtf8(kAssembled));
}

// Runs work as one transaction: on failure nothing of it stays and DbError carries the reason.
template <typename Work>
void together(Connection &conn, Work work)
{
    conn.BeginTransaction();
    try {
        work();
        conn.Commit();
    } catch (const DbError &) {
        try {
            conn.Rollback();
        } catch (const DbError &) {
            // The engine rolled back already.
        }
        throw;
    }
}

} // namespace

// The file's passes run in a write transaction (BEGIN IMMEDIATE), which holds every other
// writer off until it ends; the server's lock the table (ServerStatisticsPass).
void RunStatisticsPass(Connection &conn, StatisticsPass pass)
{
    together(conn, [&] { conn.OnServer() ? ServerStatisticsPass(conn, pass) : runPass(conn, pass); });
}

void RefreshStatisticsDays(Connection &conn, const QList<QDate> &days)
{
    together(conn, [&] { conn.OnServer() ? ServerRefreshDays(conn, days) : refreshDays(conn, days); });
}

void KeepStatisticsCurrent(Connection &conn, const QList<QDate> &days)
{
    try {
        RefreshStatisticsDays(conn, days);
    } catch (const DbError &) {
        // The write itself stands; "全部统计" brings the days up to date.
    }
}

QDate RowDay(Connection &conn, const QString &table, qint64 id)
{
    Query q(&conn, QStringLiteral("day"));
    q.Reopen(QStringLiteral("Select 日期 From ") + table + QStringLiteral(" where ID = ") + QString::number(id));
    return q.IsEmpty() ? QDate() : QDate::fromString(q.Text(0, 0).left(10), QStringLiteral("yyyy-MM-dd"));
}

void ClearStatistics(Connection &conn)
{
    conn.Execute(QStringLiteral("delete * FROM 销售统计"));
}

QString StatisticsListStatement()
{
    // A day's rows stay in their order (毛茶 before 净茶) under the day order.
    return QStringLiteral("Select * FROM 销售统计 Order By 日期 ASC, ID ASC");
}

QString StatisticsDayStatement(const QDate &day)
{
    return QStringLiteral("Select * FROM 销售统计 where 日期 = ") + DateLiteral(day);
}
