#include "finance/statisticsstatements.h"

#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/dialect.h"
#include "datalayer/query.h"
#include "finance/statisticsserver.h"

#include <QDate>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// The file's passes assemble the rows in memory from one read of each source and one of the
// table, and write only the days whose rows differ: working tables in the (encrypted) temporary
// database and an assembling join cost more than reading the sources.

using Figure = std::optional<double>;

void add(Figure &to, double value)
{
    to = to.value_or(0) + value;
}

// One kind of tea sold on a day: it has a row when some sale of it was weighed.
struct KindFigures {
    bool sold = false;
    Figure weight, amount, received;
};

// What 销售统计 holds for a day: 毛茶 then 净茶, the day's expenses and debt-ledger total.
struct DayFigures {
    KindFigures kinds[2];
    Figure expenses, debts;
};

// By day, as the number yyyymmdd.
using Days = std::unordered_map<int, DayFigures>;

struct Finalize {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

[[noreturn]] void fail(sqlite3 *db)
{
    throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
}

Statement prepared(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    Statement owned(stmt);
    if (rc != SQLITE_OK)
        fail(db);
    return owned;
}

// Steps a statement to its end, handing each row over, and resets it for its next bindings.
template <typename Row>
void eachRow(sqlite3 *db, sqlite3_stmt *stmt, Row row)
{
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        row(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        fail(db);
}

void step(sqlite3 *db, sqlite3_stmt *stmt)
{
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE)
        fail(db);
}

// A row's values, read alike from a statement's columns or from a function's arguments.
struct Columns {
    sqlite3_stmt *stmt;
    int type(int i) const { return sqlite3_column_type(stmt, i); }
    const unsigned char *text(int i) const { return sqlite3_column_text(stmt, i); }
    int bytes(int i) const { return sqlite3_column_bytes(stmt, i); }
    double number(int i) const { return sqlite3_column_double(stmt, i); }
};
struct Arguments {
    sqlite3_value **values;
    int type(int i) const { return sqlite3_value_type(values[i]); }
    const unsigned char *text(int i) const { return sqlite3_value_text(values[i]); }
    int bytes(int i) const { return sqlite3_value_bytes(values[i]); }
    double number(int i) const { return sqlite3_value_double(values[i]); }
};

// A stored date's day as the number yyyymmdd (a time of day is left out), or -1 for a value
// that holds no date.
template <typename Row>
int dayKey(const Row &row, int i)
{
    if (row.type(i) != SQLITE_TEXT)
        return -1;
    const unsigned char *t = row.text(i);
    if (row.bytes(i) < 10 || t[4] != '-' || t[7] != '-')
        return -1;
    int key = 0;
    for (int c : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (t[c] < '0' || t[c] > '9')
            return -1;
        key = key * 10 + (t[c] - '0');
    }
    return key;
}

QByteArray dayText(int key)
{
    return QByteArray::number(key / 10000).rightJustified(4, '0') + '-' +
           QByteArray::number(key / 100 % 100).rightJustified(2, '0') + '-' +
           QByteArray::number(key % 100).rightJustified(2, '0');
}

const QByteArray kKinds[] = {QStringLiteral("毛茶").toUtf8(), QStringLiteral("净茶").toUtf8()};

// Which kind of tea a 毛净茶 value names: 0 raw, 1 net, -1 none (NULL), -2 another text.
template <typename Row>
int kindOf(const Row &row, int i)
{
    if (row.type(i) == SQLITE_NULL)
        return -1;
    const unsigned char *t = row.text(i);
    const QByteArrayView kind(t, row.bytes(i));
    return kind == kKinds[0] ? 0 : kind == kKinds[1] ? 1 : -2;
}

template <typename Row>
Figure figure(const Row &row, int i)
{
    return row.type(i) == SQLITE_NULL ? Figure() : Figure(row.number(i));
}

// What a map holds for a row's day, looked up once for a run of rows of the same day: the rows
// of a table mostly come day after day.
template <typename Map>
class Cursor {
public:
    explicit Cursor(Map &map) : m_map(map) {}
    typename Map::mapped_type &operator[](int day)
    {
        if (!m_value || day != m_day) {
            m_day = day;
            m_value = &m_map[day];
        }
        return *m_value;
    }

private:
    Map &m_map;
    int m_day = 0;
    typename Map::mapped_type *m_value = nullptr;
};
using DayCursor = Cursor<Days>;

// A sale (日期, 毛净茶, 重量, 总金额, 实收款): a NULL amount counts 0; a kind without any weight
// on a day makes no row for that kind, as a day without sales of it.
template <typename Row>
void addSale(DayCursor &day, const Row &row)
{
    const int key = dayKey(row, 0), kind = kindOf(row, 1);
    if (key < 0 || kind < 0)
        return;
    KindFigures &k = day[key].kinds[kind];
    if (row.type(2) != SQLITE_NULL) {
        add(k.weight, row.number(2));
        k.sold = true;
    }
    add(k.amount, row.number(3));
    add(k.received, row.number(4));
}

// An expense or a ledger line (日期, figure).
template <typename Row>
void addTotal(DayCursor &day, Figure DayFigures::*total, const Row &row)
{
    if (const int key = dayKey(row, 0); key >= 0)
        add(day[key].*total, row.number(1));
}

// A source: its columns as the adders take them; total is where its figure goes (none: sales).
struct Source {
    const char *function, *columns, *table;
    Figure DayFigures::*total;
};
const Source kSales{"tessaly_day_sales", "日期, 毛净茶, 重量, 总金额, 实收款", "销售记录", nullptr};
const Source kExpenses{"tessaly_day_total", "日期, 金额", "支出管理", &DayFigures::expenses};
// Debts add to the day's figure, repayments take from it, other items count nothing.
const Source kDebts{"tessaly_day_total", "日期, CASE 项目 WHEN '欠款' THEN 金额 WHEN '还款' THEN -金额 ELSE 0 END",
                    "欠款管理", &DayFigures::debts};

template <typename Row>
void addRow(const Source &source, DayCursor &day, const Row &row)
{
    if (source.total)
        addTotal(day, source.total, row);
    else
        addSale(day, row);
}

// A whole table is summed by a function the engine calls for each row, in the table's key
// order: stepping out to the caller for every row cost as much again as the scan. The function
// adds to the figures of the pass stepping its statement on this thread.
struct Summing {
    const Source *source;
    DayCursor *day;
};
thread_local Summing *tSumming = nullptr;

void sumRow(sqlite3_context *, int, sqlite3_value **values)
{
    if (tSumming)
        addRow(*tSumming->source, *tSumming->day, Arguments{values});
}

void noResult(sqlite3_context *context)
{
    sqlite3_result_null(context);
}

// Prepares a statement that calls the summing functions, defining them on the connection when
// it has not got them yet (it keeps them until it closes).
Statement summing(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK)
        return Statement(stmt);
    sqlite3_finalize(stmt);
    sqlite3_create_function(db, kSales.function, 5, SQLITE_UTF8, nullptr, nullptr, sumRow, noResult);
    sqlite3_create_function(db, kExpenses.function, 2, SQLITE_UTF8, nullptr, nullptr, sumRow, noResult);
    return prepared(db, sql);
}

QByteArray nextDayText(int key)
{
    return QDate(key / 10000, key / 100 % 100, key % 100).addDays(1).toString(u"yyyy-MM-dd").toUtf8();
}

// Binds a day and the next as ?1 and ?2, the bounds of the day's dates (a date with a time of
// day falls on its day).
void bindDay(sqlite3_stmt *stmt, int key)
{
    const QByteArray from = dayText(key), to = nextDayText(key);
    sqlite3_bind_text(stmt, 1, from.constData(), int(from.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, to.constData(), int(to.size()), SQLITE_TRANSIENT);
}

const char kOneDay[] = " WHERE 日期 >= ?1 AND 日期 < ?2";

// Reads a source into days: the whole table, or the given days alone through the date index.
// Either way its rows come in key order, so a day's sums are the same read alone or with all.
void readSource(sqlite3 *db, Days &days, const Source &source, const std::vector<int> &only)
{
    DayCursor day(days);
    if (only.empty()) {
        const Statement stmt = summing(db, (QByteArray("SELECT ") + source.function + '(' + source.columns + ") FROM " +
                                            source.table + " NOT INDEXED")
                                               .constData());
        Summing current{&source, &day};
        Summing *const outer = std::exchange(tSumming, &current);
        try {
            eachRow(db, stmt.get(), [](sqlite3_stmt *) {});
        } catch (...) {
            tSumming = outer;
            throw;
        }
        tSumming = outer;
        return;
    }
    const Statement stmt = prepared(
        db, (QByteArray("SELECT ") + source.columns + " FROM " + source.table + kOneDay + " ORDER BY ID").constData());
    for (int key : only) {
        bindDay(stmt.get(), key);
        eachRow(db, stmt.get(), [&](sqlite3_stmt *s) { addRow(source, day, Columns{s}); });
    }
}

// Which sources a pass reads; the other columns keep what the table holds.
struct Sources {
    bool sales = true, expenses = true, debts = true;
};

// The sources' figures by day: the whole tables, or the given days alone.
void readSources(sqlite3 *db, Days &days, Sources sources, const std::vector<int> &only)
{
    if (sources.sales)
        readSource(db, days, kSales, only);
    if (sources.expenses)
        readSource(db, days, kExpenses, only);
    if (sources.debts)
        readSource(db, days, kDebts, only);
}

// A row of 销售统计 as stored.
struct StoredRow {
    qint64 id = 0;
    bool plainDay = false; // 日期 is the day's text alone
    int kind = -1;
    Figure figures[5];
    bool numbers = true; // every figure a number or NULL
};

// The stored rows by day, each day's in key order; rows without a day under -1.
using Stored = std::map<int, std::vector<StoredRow>>;

const QByteArray kStoredRows = "SELECT ID, 日期, 毛净茶, 总重量, 总金额, 实收款, 总支出, 欠款总额 FROM 销售统计";

void storedInto(Stored &stored, sqlite3 *db, sqlite3_stmt *stmt)
{
    Cursor<Stored> day(stored);
    eachRow(db, stmt, [&](sqlite3_stmt *s) {
        const Columns columns{s};
        StoredRow row;
        row.id = sqlite3_column_int64(s, 0);
        const int key = dayKey(columns, 1);
        row.plainDay = key >= 0 && columns.bytes(1) == 10;
        row.kind = kindOf(columns, 2);
        for (int f = 0; f < 5; ++f) {
            const int type = columns.type(3 + f);
            row.numbers = row.numbers && (type == SQLITE_NULL || type == SQLITE_INTEGER || type == SQLITE_FLOAT);
            row.figures[f] = figure(columns, 3 + f);
        }
        day[key].push_back(row);
    });
}

// The columns a single pass keeps, summed per day (and kind) as they stand in the table.
void keptInto(Days &days, const Stored &stored, Sources recomputed)
{
    for (const auto &[key, rows] : stored) {
        if (key < 0)
            continue;
        DayFigures &day = days[key];
        const auto keep = [](Figure &to, const Figure &value) {
            if (value)
                add(to, *value);
        };
        for (const StoredRow &row : rows) {
            if (!recomputed.sales && row.kind >= 0) {
                KindFigures &k = day.kinds[row.kind];
                k.sold = true;
                keep(k.weight, row.figures[0]);
                keep(k.amount, row.figures[1]);
                keep(k.received, row.figures[2]);
            }
            if (!recomputed.expenses)
                keep(day.expenses, row.figures[3]);
            if (!recomputed.debts)
                keep(day.debts, row.figures[4]);
        }
    }
}

// A day's rows as the table holds them: one per kind sold (毛茶 first), or one with 毛净茶 NULL
// when nothing was sold; the day's expenses and debts on its first row only.
struct MadeRow {
    int kind;
    Figure figures[5];
};

std::vector<MadeRow> dayRows(const DayFigures &day)
{
    std::vector<MadeRow> rows;
    for (int kind : {0, 1}) {
        const KindFigures &k = day.kinds[kind];
        if (!k.sold)
            continue;
        const bool first = rows.empty();
        rows.push_back({kind, {k.weight, k.amount, k.received, first ? day.expenses : Figure(), first ? day.debts : Figure()}});
    }
    if (rows.empty() && (day.expenses || day.debts))
        rows.push_back({-1, {{}, {}, {}, day.expenses, day.debts}});
    return rows;
}

bool sameRows(const std::vector<StoredRow> &stored, const std::vector<MadeRow> &made)
{
    if (stored.size() != made.size())
        return false;
    for (size_t i = 0; i < made.size(); ++i) {
        const StoredRow &s = stored[i];
        if (!s.plainDay || !s.numbers || s.kind != made[i].kind)
            return false;
        for (int f = 0; f < 5; ++f)
            if (s.figures[f] != made[i].figures[f])
                return false;
    }
    return true;
}

// The table's checks parse each row's date again, half the cost of writing it. Rows made here
// from calendar days and bound numbers cannot fail them, so while a batch or more of them goes
// in the checks are off (for fewer, switching costs more than it saves); a day that is not a
// calendar date (a file written without the checks) keeps them on, and the engine refuses it
// as before.
constexpr size_t kBatch = 128; // rows a statement, 7 values each: within the engine's 999 parameters

class ChecksSkipped {
public:
    ChecksSkipped(sqlite3 *db, const std::vector<std::pair<int, MadeRow>> &rows) : m_db(db)
    {
        if (rows.size() < kBatch)
            return;
        for (const auto &[key, row] : rows)
            if (!QDate::isValid(key / 10000, key / 100 % 100, key % 100))
                return;
        m_on = set(1);
    }
    ~ChecksSkipped()
    {
        if (m_on)
            set(0);
    }

private:
    bool set(int ignore)
    {
        return sqlite3_exec(m_db, ignore ? "PRAGMA ignore_check_constraints = 1" : "PRAGMA ignore_check_constraints = 0",
                            nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3 *m_db;
    bool m_on = false;
};

// New rows go in a batch to a statement: a statement per row cost its own step and its own
// update of the key sequence each.
void insertRows(sqlite3 *db, const std::vector<std::pair<int, MadeRow>> &rows)
{
    const ChecksSkipped skipped(db, rows);
    Statement full, rest;
    for (size_t at = 0; at < rows.size(); at += kBatch) {
        const size_t count = std::min(kBatch, rows.size() - at);
        Statement &stmt = count == kBatch ? full : rest;
        if (!stmt) {
            QByteArray sql = "INSERT INTO 销售统计(日期, 毛净茶, 总重量, 总金额, 实收款, 总支出, 欠款总额) VALUES";
            for (size_t i = 0; i < count; ++i)
                sql += i ? ", (?, ?, ?, ?, ?, ?, ?)" : " (?, ?, ?, ?, ?, ?, ?)";
            stmt = prepared(db, sql.constData());
        }
        int c = 1;
        for (size_t i = at; i < at + count; ++i) {
            const auto &[key, row] = rows[i];
            const QByteArray day = dayText(key);
            sqlite3_bind_text(stmt.get(), c++, day.constData(), int(day.size()), SQLITE_TRANSIENT);
            if (row.kind < 0)
                sqlite3_bind_null(stmt.get(), c++);
            else
                sqlite3_bind_text(stmt.get(), c++, kKinds[row.kind].constData(), int(kKinds[row.kind].size()),
                                  SQLITE_STATIC);
            for (const Figure &f : row.figures)
                if (f)
                    sqlite3_bind_double(stmt.get(), c++, *f);
                else
                    sqlite3_bind_null(stmt.get(), c++);
        }
        step(db, stmt.get());
    }
}

// Brings the table to the rows the figures make, for every day either names, writing only the
// days whose rows differ: the day's old rows go and its new ones follow in order. A rebuild over
// a current table then writes nothing, and rewriting every day cost more than the sums.
void writeDays(sqlite3 *db, const Days &days, const Stored &stored)
{
    std::map<int, const DayFigures *> ordered;
    for (const auto &[key, figures] : days)
        ordered[key] = &figures;
    for (const auto &[key, rows] : stored)
        ordered.try_emplace(key, nullptr);
    Statement remove;
    std::vector<std::pair<int, MadeRow>> added;
    for (const auto &[key, figures] : ordered) {
        const std::vector<MadeRow> made = figures && key >= 0 ? dayRows(*figures) : std::vector<MadeRow>();
        const auto old = stored.find(key);
        const std::vector<StoredRow> none;
        const std::vector<StoredRow> &before = old == stored.end() ? none : old->second;
        if (sameRows(before, made))
            continue;
        if (!before.empty() && !remove)
            remove = prepared(db, "DELETE FROM 销售统计 WHERE ID = ?");
        for (const StoredRow &row : before) {
            sqlite3_bind_int64(remove.get(), 1, row.id);
            step(db, remove.get());
        }
        for (const MadeRow &row : made)
            added.emplace_back(key, row);
    }
    insertRows(db, added);
}

// The stored rows of the given days (all when none is given), each day's in key order: the
// list's order when they hold the day alone, and a day with a row that holds more is rewritten.
Stored readStored(sqlite3 *db, const std::vector<int> &only)
{
    Stored stored;
    const QByteArray order = " ORDER BY ID";
    if (only.empty()) {
        storedInto(stored, db, prepared(db, (kStoredRows + order).constData()).get());
        return stored;
    }
    const Statement stmt = prepared(db, (kStoredRows + kOneDay + order).constData());
    for (int key : only) {
        bindDay(stmt.get(), key);
        storedInto(stored, db, stmt.get());
    }
    return stored;
}

// A full pass reads its sources whole. When together they are a little larger than the page
// cache, each pass evicts the very pages the next one reads first, and every page is read and
// decrypted again (at 300,000 sales that doubled the pass): while a pass runs the cache may hold
// twice as many pages, and the most recent of them stay for the next one.
class WiderCache {
public:
    explicit WiderCache(sqlite3 *db) : m_db(db)
    {
        const Statement stmt = prepared(db, "PRAGMA main.cache_size");
        if (sqlite3_step(stmt.get()) == SQLITE_ROW)
            m_size = sqlite3_column_int64(stmt.get(), 0);
        if (m_size)
            setSize(m_size * 2);
    }
    ~WiderCache()
    {
        if (m_size)
            setSize(m_size);
    }

private:
    void setSize(qint64 size)
    {
        sqlite3_exec(m_db, ("PRAGMA main.cache_size = " + QByteArray::number(size)).constData(), nullptr, nullptr, nullptr);
    }
    sqlite3 *m_db;
    qint64 m_size = 0;
};

void runPass(Connection &conn, StatisticsPass pass)
{
    sqlite3 *db = conn.Handle();
    const WiderCache cache(db);
    const bool all = pass == StatisticsPass::All;
    const Sources sources{all || pass == StatisticsPass::Sales, all || pass == StatisticsPass::Expenses,
                          all || pass == StatisticsPass::Debts};
    const Stored stored = readStored(db, {});
    Days days;
    keptInto(days, stored, sources);
    readSources(db, days, sources, {});
    writeDays(db, days, stored);
}

void refreshDays(Connection &conn, const QList<QDate> &dates)
{
    std::vector<int> keys;
    for (const QDate &d : dates) {
        const int key = d.year() * 10000 + d.month() * 100 + d.day();
        if (d.isValid() && d.year() > 0 && std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    }
    if (keys.empty())
        return;
    sqlite3 *db = conn.Handle();
    const Stored stored = readStored(db, keys);
    Days days;
    readSources(db, days, Sources(), keys);
    writeDays(db, days, stored);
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
