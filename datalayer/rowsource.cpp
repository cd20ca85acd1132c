/*
 * Reads query results for the lists column by column. On the file, SqliteRowSource translates each
 * statement, gives every result column a FieldKind from its declared type, and appends each row's
 * cells into that column's typed store. On the server, MakeRowSource hands out the engine's own
 * source. The base EachKeyedText and EachText first collect a whole result through Run and then
 * hand it out cell by cell, while the file's versions stream from the statement and keep nothing.
 * ReadsByKey and WalksAlike judge statements by the engine's query plan instead of running them.
 */
#include "datalayer/rowsource.h"

#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/dialect.h"
#include "datalayer/engine.h"
#include "datalayer/query.h"

#include <QRegularExpression>
#include <sqlite3.h>

bool ResultColumn::isNull(int r) const
{
    // Kind Any keeps its NULLs as invalid QVariants in values; every other kind answers from
    // nulls, which append and appendFrom fill for every row whatever the kind.
    return kind == FieldKind::Any ? values[size_t(r)].isNull() : nulls[size_t(r)] != 0;
}

void ResultColumn::clearValues()
{
    nulls = {};
    numbers = {};
    // Back to the single starting offset, so that text i keeps spanning offsets[i] to offsets[i+1]
    // as rows are appended again.
    offsets = {0};
    text = QByteArray();
    blobs = {};
    values = {};
}

void ResultColumn::appendFrom(const ResultColumn &from, int r)
{
    const bool null = r < 0 || from.isNull(r);
    nulls.push_back(null);
    switch (kind) {
    case FieldKind::Number:
    case FieldKind::YesNo:
        // A NULL still takes a slot, as 0.0, so row r stays at index r of numbers.
        numbers.push_back(null ? 0.0 : from.numbers[size_t(r)]);
        break;
    case FieldKind::Text:
    case FieldKind::Date:
        if (!null)
            text.append(from.text.constData() + from.offsets[size_t(r)],
                        qsizetype(from.offsets[size_t(r) + 1] - from.offsets[size_t(r)]));
        // A NULL adds no bytes but still closes its span, which is then empty: with 5 bytes
        // stored, appending NULL pushes 5 again, giving [5,5), and nulls marks it as NULL.
        offsets.push_back(quint32(text.size()));
        break;
    case FieldKind::Blob:
        blobs.push_back(null ? QByteArray() : from.blobs[size_t(r)]);
        break;
    case FieldKind::Any:
        values.push_back(null ? QVariant() : from.values[size_t(r)]);
        break;
    }
}

int RowSource::EachKeyedText(const QString &sql, const std::function<bool(const KeyedText &)> &row)
{
    ResultColumns out;
    const int rows = Run(sql, out);
    if (out.size() != 2)
        throw DbError(QStringLiteral("EachKeyedText: two columns expected"));
    const ResultColumn &keys = *out[0], &texts = *out[1];
    for (int r = 0; r < rows; ++r) {
        const bool keyNull = keys.isNull(r);
        // A NULL key reads 0.0 with keyNull set; a key of kind Any is converted from its QVariant.
        KeyedText cell{keyNull ? 0.0 : keys.kind == FieldKind::Any ? keys.values[size_t(r)].toDouble() : keys.numbers[size_t(r)],
                       keyNull, QByteArrayView()};
        // any lives for this iteration only, which is why the text handed to row is valid for the
        // call alone.
        QByteArray any;
        if (texts.kind == FieldKind::Any) {
            any = texts.values[size_t(r)].toString().toUtf8();
            if (!texts.values[size_t(r)].isNull())
                cell.text = QByteArrayView(any.isNull() ? "" : any.constData(), any.size());
        } else {
            cell.text = texts.bytesAt(r);
        }
        if (!row(cell))
            return r + 1;
    }
    return rows;
}

void RowSource::EachText(const QString &sql, const std::function<void(int column, QByteArrayView text)> &cell)
{
    ResultColumns out;
    const int rows = Run(sql, out);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < int(out.size()); ++c) {
            const ResultColumn &column = *out[size_t(c)];
            if (column.kind != FieldKind::Any) {
                cell(c, column.bytesAt(r));
                continue;
            }
            const QVariant &value = column.values[size_t(r)];
            const QByteArray text = value.toString().toUtf8();
            cell(c, value.isNull() ? QByteArrayView()
                                   : QByteArrayView(text.isNull() ? "" : text.constData(), text.size()));
        }
}

namespace {
FieldKind kindOf(const char *declared)
{
    if (!declared)
        return FieldKind::Any;
    const QByteArray d = QByteArray(declared).toUpper();
    // Only these exact type names, in any letter case, get a typed store, so an INTEGER key reads
    // as a double; anything else, e.g. VARCHAR, falls to Any.
    if (d == "TEXT")
        return FieldKind::Text;
    if (d == "REAL" || d == "INTEGER")
        return FieldKind::Number;
    if (d == "DATE")
        return FieldKind::Date;
    if (d == "BOOLEAN")
        return FieldKind::YesNo;
    if (d == "BLOB")
        return FieldKind::Blob;
    return FieldKind::Any;
}

QVariant anyValue(sqlite3_stmt *stmt, int c)
{
    // Each cell keeps its own storage class, so one column may mix integers, doubles, texts and
    // blobs; NULL becomes an invalid QVariant.
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, c));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                          sqlite3_column_bytes(stmt, c)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                   sqlite3_column_bytes(stmt, c)));
    default:
        return QVariant();
    }
}

void append(ResultColumn &col, sqlite3_stmt *stmt, int c)
{
    const bool null = sqlite3_column_type(stmt, c) == SQLITE_NULL;
    col.nulls.push_back(null);
    switch (col.kind) {
    case FieldKind::Number:
    case FieldKind::YesNo:
        // SQLite converts a cell stored as text to its numeric value here (0.0 when it has none).
        col.numbers.push_back(null ? 0.0 : sqlite3_column_double(stmt, c));
        break;
    case FieldKind::Text:
    case FieldKind::Date:
        if (!null)
            col.text.append(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)), sqlite3_column_bytes(stmt, c));
        col.offsets.push_back(quint32(col.text.size()));
        break;
    case FieldKind::Blob:
        col.blobs.push_back(null ? QByteArray()
                                 : QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                              sqlite3_column_bytes(stmt, c)));
        break;
    case FieldKind::Any:
        col.values.push_back(anyValue(stmt, c));
        break;
    }
}

class SqliteRowSource : public RowSource {
public:
    explicit SqliteRowSource(Connection *connection) : m_connection(connection) {}

    int Run(const QString &sql, ResultColumns &out, int maxRows) override
    {
        sqlite3 *db = m_connection->Handle();
        const QByteArray text = TranslateSql(sql).toUtf8();
        sqlite3_stmt *stmt = nullptr;
        // Preparing may succeed yet give no statement when there is nothing to run, e.g. an empty
        // string; that is refused like a failed prepare.
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
            const QString error = stmt || !sql.trimmed().isEmpty()
                                      ? QString::fromUtf8(sqlite3_errmsg(db))
                                      : QStringLiteral("CommandText does not return a result set");
            sqlite3_finalize(stmt);
            throw DbError(error);
        }
        const int n = sqlite3_column_count(stmt);
        // Columns are described before any row is read, so a result of no rows still has its
        // columns.
        out.clear();
        for (int c = 0; c < n; ++c) {
            auto col = std::make_unique<ResultColumn>();
            col->name = QString::fromUtf8(sqlite3_column_name(stmt, c));
            col->kind = kindOf(sqlite3_column_decltype(stmt, c));
            if (const char *t = sqlite3_column_table_name(stmt, c))
                col->table = QString::fromUtf8(t);
            if (const char *o = sqlite3_column_origin_name(stmt, c))
                col->origin = QString::fromUtf8(o);
            out.push_back(std::move(col));
        }
        int count = 0;
        int rc = SQLITE_DONE;
        // The limit is tested before each step, so maxRows N reads at most N + 1 rows (0 gives at
        // most one). Stopping there leaves rc at SQLITE_ROW, which the check below accepts.
        while ((maxRows < 0 || count <= maxRows) && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c)
                append(*out[size_t(c)], stmt, c);
            ++count;
        }
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
            const QString error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_finalize(stmt);
            // A step error drops the partly filled columns, so a caller catching DbError sees no
            // half result.
            out.clear();
            throw DbError(error);
        }
        sqlite3_finalize(stmt);
        return count;
    }

    int EachKeyedText(const QString &sql, const std::function<bool(const KeyedText &)> &row) override
    {
        sqlite3 *db = m_connection->Handle();
        const QByteArray text = TranslateSql(sql).toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK || !stmt ||
            sqlite3_column_count(stmt) != 2) {
            const QString error = stmt ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("EachKeyedText: no statement");
            sqlite3_finalize(stmt);
            throw DbError(error);
        }
        int count = 0;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            ++count;
            const bool keyNull = sqlite3_column_type(stmt, 0) == SQLITE_NULL;
            KeyedText cell{keyNull ? 0.0 : sqlite3_column_double(stmt, 0), keyNull, QByteArrayView()};
            if (sqlite3_column_type(stmt, 1) != SQLITE_NULL) {
                const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1));
                // The pointer lives only until the next step, hence the call-only view; "" is used
                // when SQLite gives no pointer, keeping non-NULL data non-null.
                cell.text = QByteArrayView(bytes ? bytes : "", sqlite3_column_bytes(stmt, 1));
            }
            if (!row(cell)) {
                // A stop asked for by row is a normal end: rc becomes SQLITE_DONE, so nothing is
                // thrown.
                rc = SQLITE_DONE;
                break;
            }
        }
        const QString error = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            throw DbError(error);
        return count;
    }

    void EachText(const QString &sql, const std::function<void(int column, QByteArrayView text)> &cell) override
    {
        sqlite3 *db = m_connection->Handle();
        const QByteArray text = TranslateSql(sql).toUtf8();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
            const QString error =
                stmt ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("EachText: no statement");
            sqlite3_finalize(stmt);
            throw DbError(error);
        }
        const int n = sqlite3_column_count(stmt);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                // Every other cell goes through sqlite3_column_text, so numbers reach cell as
                // SQLite's text for them.
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    cell(c, QByteArrayView());
                    continue;
                }
                const char *bytes = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                cell(c, QByteArrayView(bytes ? bytes : "", sqlite3_column_bytes(stmt, c)));
            }
        }
        const QString error = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            throw DbError(error);
    }

    bool ReadsByKey(const QString &narrowed) override
    {
        // Every table the plan touches is searched (by key or index); a scan or a grouping
        // would run the whole statement for each batch of rows.
        ResultColumns plan;
        try {
            Run(QStringLiteral("EXPLAIN QUERY PLAN ") + narrowed, plan, -1);
        } catch (const DbError &) {
            return false;
        }
        // EXPLAIN QUERY PLAN gives id, parent, notused and detail; column 3 holds each step's
        // text. An empty or failed plan counts as not reading by key.
        if (plan.size() < 4 || plan[3]->values.empty())
            return false;
        for (const QVariant &step : plan[3]->values) {
            const QString detail = step.toString();
            // Only key or index searches, a sort for ORDER BY and the IN list's evaluation pass;
            // any SCAN or other step answers false.
            if (!detail.startsWith(QLatin1String("SEARCH")) &&
                !detail.startsWith(QLatin1String("USE TEMP B-TREE FOR ORDER BY")) &&
                !detail.startsWith(QLatin1String("EXECUTE LIST SUBQUERY")))
                return false;
        }
        return true;
    }

    bool WalksAlike(const QString &sql, const QString &other) override
    {
        ResultColumns own, its;
        try {
            Run(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, own, -1);
            Run(QStringLiteral("EXPLAIN QUERY PLAN ") + other, its, -1);
        } catch (const DbError &) {
            return false;
        }
        if (own.size() != its.size() || own.empty())
            return false;
        // All columns but the last (ids and parents) must match exactly, so both plans have the
        // same tree of steps.
        for (size_t c = 0; c + 1 < own.size(); ++c)
            if (own[c]->values != its[c]->values)
                return false;
        const std::vector<QVariant> &ownSteps = own.back()->values, &itsSteps = its.back()->values;
        if (ownSteps.size() != itsSteps.size())
            return false;
        // Each step's text must be equal, or both must walk one table in key order, e.g. SCAN 销售记录
        // USING COVERING INDEX cx1 against SCAN 销售记录, as cx1 leads with ID.
        for (size_t s = 0; s < ownSteps.size(); ++s)
            if (ownSteps[s] != itsSteps[s] && !bothInKeyOrder(ownSteps[s].toString(), itsSteps[s].toString()))
                return false;
        // A sort's ties come out in an order that depends on the size of the rows it sorts.
        for (const QVariant &step : own.back()->values)
            if (step.toString().contains(QLatin1String("TEMP B-TREE")))
                return false;
        return true;
    }

private:
    // Whether two steps walk one table both in the order of its key: the table itself, read
    // whole or by a stretch of its key, or an index that holds the columns and leads with the key.
    bool bothInKeyOrder(const QString &step, const QString &other)
    {
        // Matches SCAN or SEARCH of a table, with or without TABLE and an alias, bare, by integer
        // primary key or by a covering index; group 1 is the table, group 2 the covering index
        // (empty if none). A step using a non-covering index does not match.
        static const QRegularExpression walk(QStringLiteral(
            "^(?:SCAN|SEARCH)(?: TABLE)? (\\S+)(?: AS \\S+)?(?: USING (?:INTEGER PRIMARY KEY|COVERING INDEX (\\S+))(?: .*)?)?$"));
        const QRegularExpressionMatch a = walk.match(step), b = walk.match(other);
        if (!a.hasMatch() || !b.hasMatch() || a.captured(1) != b.captured(1))
            return false;
        return leadsWithKey(a.captured(1), a.captured(2)) && leadsWithKey(a.captured(1), b.captured(2));
    }

    // An index (none: the table itself) whose first column is the table's integer key.
    bool leadsWithKey(const QString &table, const QString &index)
    {
        if (index.isEmpty())
            return true;
        ResultColumns first, columns;
        try {
            // maxRows 0 reads at most one row of index_info (seqno, cid, name); its column 2 is
            // the index's leading column.
            Run(QStringLiteral("PRAGMA index_info(\"") + index + QStringLiteral("\")"), first, 0);
            // table_info gives cid, name, type, notnull, dflt_value and pk; a pk above 0 marks a
            // key column.
            Run(QStringLiteral("PRAGMA table_info(\"") + table + QStringLiteral("\")"), columns, -1);
        } catch (const DbError &) {
            return false;
        }
        if (first.size() < 3 || first[2]->values.empty() || columns.size() < 6)
            return false;
        QString key;
        for (size_t r = 0; r < columns[5]->values.size(); ++r)
            if (columns[5]->values[r].toInt() > 0) {
                if (!key.isEmpty() || columns[2]->values[r].toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive))
                    return false; // a key of several columns, or one that is not the row's number
                key = columns[1]->values[r].toString();
            }
        return !key.isEmpty() && first[2]->values[0].toString() == key;
    }

    // Not owned: the connection must outlive this source, which takes its handle at each call.
    Connection *m_connection;
};
} // namespace

std::unique_ptr<RowSource> MakeRowSource(Connection *connection)
{
    // On the server the connection is opened before its engine is asked for a source; the file's
    // source keeps only the pointer.
    if (connection->OnServer()) {
        connection->EnsureOpen();
        return connection->ServerEngine()->Rows();
    }
    return std::make_unique<SqliteRowSource>(connection);
}
