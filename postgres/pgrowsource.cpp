/*
 * Runs a list's query on the server and gives its rows back column by column, typed as the file
 * engine gives them. PgRowSource::Run translates and trims the statement, caps a select at maxRows
 * + 1 rows and runs it through exec. It then asks PgOrigins for each column's kind and its source
 * table and column, and adds every value with append. PgOrigins keeps the catalogue's names per
 * connection until Clear: its first lookup reads every table of the current schema and citext's
 * oids together, and later unknown tables are read one at a time. ReadsByKey judges an EXPLAIN
 * plan without running the statement.
 */
#include "postgres/pgrowsource.h"

#include "datalayer/dberror.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "postgres/pgconnection.h"
#include "postgres/pgdialect.h"
#include "postgres/serverattempt.h"
#include "postgres/servertexts.h"

#include <QRegularExpression>
#include <atomic>
#include <charconv>
#include <libpq-fe.h>
#include <memory>

namespace {
// Built-in type oids (pg_type.h) that the file holds otherwise than as their text.
enum : Oid { kBool = 16, kBytea = 17, kTimestamp = 1114 };

// A sequential scan dearer than this (the planner's units: about a thousand pages) is a large
// table read whole: not worth doing for each batch of a list.
constexpr double kLargeScanCost = 1000;

// Summed over every row source of the program; atomic, so adds made at the same time are not lost.
std::atomic<qint64> received{0};

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Runs one statement (the extended protocol refuses a second) and gives its result.
Result exec(PgConnection &pg, const QString &text)
{
    // ExecRaw throws for a silent or broken link; a refused statement comes back as a result and
    // is handled below.
    Result res(pg.ExecRaw(text), &PQclear);
    PGconn *conn = pg.Handle();
    const ExecStatusType status = PQresultStatus(res.get());
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        return res;
    // Read before Close, while the connection still holds its message.
    const QString error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    // A bad connection status tells a lost link apart from a statement the server refused.
    if (PQstatus(conn) == CONNECTION_BAD) {
        pg.Close(); // the next statement connects again
        throw DbError(ReportLinkLost(error));
    }
    throw DbError(RefusalText(res.get(), error));
}

bool isSelect(const QString &text)
{
    // Leading blanks and parentheses are allowed, so "(select ...) union ..." counts; a statement
    // starting with any other word is not capped.
    static const QRegularExpression select(QStringLiteral(R"(^[\s(]*select\b)"), QRegularExpression::CaseInsensitiveOption);
    return select.match(text).hasMatch();
}

void append(ResultColumn &col, const PGresult *res, int r, int c, Oid type)
{
    // Every kind pushes one entry per row, NULL included (0, empty text or empty bytes), so each
    // vector stays aligned with nulls.
    const bool null = PQgetisnull(res, r, c);
    col.nulls.push_back(null);
    const char *text = PQgetvalue(res, r, c);
    const int length = PQgetlength(res, r, c);
    switch (col.kind) {
    case FieldKind::Number: {
        double v = 0;
        if (!null)
            std::from_chars(text, text + length, v);
        col.numbers.push_back(v);
        break;
    }
    case FieldKind::YesNo:
        // Booleans come as "t" or "f"; NULL reads as no.
        col.numbers.push_back(!null && text[0] == 't' ? 1.0 : 0.0);
        break;
    case FieldKind::Text:
    case FieldKind::Date: {
        // A day without a time is the day alone, as the file stores it.
        int n = null ? 0 : length;
        // Only timestamp columns are cut: "yyyy-MM-dd 00:00:00" (19 characters) keeps its first
        // 10.
        if (type == kTimestamp && n > 10 && qstrncmp(text + n - 9, " 00:00:00", 9) == 0)
            n -= 9;
        col.text.append(text, n);
        // Each row's value ends at this offset in the shared text and starts where the previous
        // one ended.
        col.offsets.push_back(quint32(col.text.size()));
        break;
    }
    case FieldKind::Blob: {
        QByteArray bytes;
        if (!null) {
            size_t size = 0;
            // Bytes arrive escaped in text format; the unescaped copy libpq allocates is freed
            // once copied.
            unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
            bytes = QByteArray(reinterpret_cast<const char *>(raw), qsizetype(size));
            PQfreemem(raw);
        }
        col.blobs.push_back(bytes);
        break;
    }
    case FieldKind::Any:
        col.values.push_back(null ? QVariant() : QVariant(QString::fromUtf8(text, length)));
        break;
    }
}
} // namespace

void PgOrigins::add(unsigned table, qint64 column, QString tableName, QString columnName)
{
    // Names take the schema's spelling, first by SchemaSpelling, then exactly as the schema's
    // table and column are written when found.
    columnName = SchemaSpelling(columnName);
    for (const TableDef &t : SchemaTables())
        if (t.name.compare(tableName, Qt::CaseInsensitive) == 0) {
            tableName = t.name;
            for (const ColumnDef &c : t.columns)
                if (c.name.compare(columnName, Qt::CaseInsensitive) == 0)
                    columnName = c.name;
        }
    // PostgreSQL's column numbers fit in 16 bits, so oid and number make one key.
    m_names.insert(quint64(table) << 16 | quint64(column), {tableName, columnName});
    m_read.insert(table);
}

void PgOrigins::readCatalogue(PgConnection &conn)
{
    m_catalogueRead = true;
    // One round trip gets every column (attnum > 0) of every ordinary table in the current schema.
    // Each row also repeats citext's oids as array text such as "{a,b}".
    const PgRows rows = conn.SelectNative(QStringLiteral(
        "SELECT a.attrelid::bigint, a.attnum::bigint, c.relname::text, a.attname::text, "
        "(SELECT array_agg(oid)::text FROM pg_type WHERE typname = 'citext') FROM pg_attribute a JOIN pg_class c ON "
        "c.oid = a.attrelid WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind = 'r' AND a.attnum > 0"));
    for (const auto &row : rows.rows)
        add(unsigned(row[0].toLongLong()), row[1].toLongLong(), row[2].toString(), row[3].toString());
    // The oids are the same on every row, so the first is enough; with no tables, none are read.
    if (!rows.rows.empty())
        for (const QString &oid : rows.rows[0][4].toString().remove(u'{').remove(u'}').split(u',', Qt::SkipEmptyParts))
            m_textTypes.insert(oid.toUInt());
}

void PgOrigins::readTable(PgConnection &conn, unsigned table)
{
    // For a table outside the current schema or made after the catalogue was read; the oid is
    // bound as text and cast.
    const PgRows rows = conn.SelectNative(
        QStringLiteral("SELECT a.attnum::bigint, c.relname::text, a.attname::text FROM pg_attribute a JOIN pg_class c "
                       "ON c.oid = a.attrelid WHERE a.attrelid = $1::oid AND a.attnum > 0"),
        {QString::number(table)});
    for (const auto &row : rows.rows)
        add(table, row[0].toLongLong(), row[1].toString(), row[2].toString());
    // Marked even when nothing came back, so that oid is not read again.
    m_read.insert(table);
}

std::pair<QString, QString> PgOrigins::Of(PgConnection &conn, unsigned table, int column)
{
    // An expression column has no table oid or a column number of 0; it gets empty names without a
    // lookup.
    if (table == InvalidOid || column <= 0)
        return {};
    if (!m_catalogueRead)
        readCatalogue(conn);
    // A table of another schema, or made since the catalogue was read.
    if (!m_read.contains(table))
        readTable(conn, table);
    // A missing key gives an empty pair.
    return m_names.value(quint64(table) << 16 | quint64(column));
}

FieldKind PgOrigins::KindOf(PgConnection &conn, unsigned type)
{
    if (!m_catalogueRead)
        readCatalogue(conn);
    // citext's oids are checked first, because they read as text; every other type goes to the
    // connection.
    return m_textTypes.contains(type) ? FieldKind::Text : conn.KindOf(type);
}

int PgRowSource::Run(const QString &sql, ResultColumns &out, int maxRows)
{
    // Trailing semicolons are dropped so that wrapping the statement stays valid: "select 1;;"
    // becomes "select 1".
    QString text = TranslateForPostgres(sql).trimmed();
    while (text.endsWith(u';'))
        text = text.chopped(1).trimmed();
    if (text.isEmpty())
        throw DbError(QStringLiteral("CommandText does not return a result set"));
    // A long list's first rows: the server sends no more than asked for.
    if (maxRows >= 0 && isSelect(text))
        text = QStringLiteral("SELECT * FROM (") + text + QStringLiteral("\n) AS shown LIMIT ") +
               QString::number(qint64(maxRows) + 1);
    const Result res = exec(m_conn, text);
    const PGresult *r = res.get();
    const int n = PQnfields(r), rows = PQntuples(r);
    received += rows;
    out.clear();
    std::vector<Oid> types;
    // A first pass sets each column's name, kind and origin, which may query the catalogue; a
    // second pass fills in the values.
    for (int c = 0; c < n; ++c) {
        auto col = std::make_unique<ResultColumn>();
        col->name = SchemaSpelling(QString::fromUtf8(PQfname(r, c)));
        types.push_back(PQftype(r, c));
        col->kind = m_origins.KindOf(m_conn, types.back());
        std::tie(col->table, col->origin) = m_origins.Of(m_conn, PQftable(r, c), PQftablecol(r, c));
        col->nulls.reserve(size_t(rows));
        out.push_back(std::move(col));
    }
    for (int c = 0; c < n; ++c) {
        ResultColumn &col = *out[size_t(c)];
        for (int row = 0; row < rows; ++row)
            append(col, r, row, c, types[size_t(c)]);
    }
    return rows;
}

qint64 PgRowSource::RowsReceived()
{
    return received;
}

bool PgRowSource::ReadsByKey(const QString &narrowed)
{
    Result plan(nullptr, &PQclear);
    try {
        // A statement the server cannot plan counts as not read by key.
        plan = exec(m_conn, QStringLiteral("EXPLAIN ") + TranslateForPostgres(narrowed));
    } catch (const DbError &) {
        return false;
    }
    static const QRegularExpression byKey(QStringLiteral(R"(\bid = ANY\b)"));
    static const QRegularExpression cost(QStringLiteral(R"(cost=[0-9.]+\.\.([0-9.]+))"));
    static const QRegularExpression tableScan(QStringLiteral(R"(^(Seq Scan|Index Scan|Index Only Scan|Bitmap Heap Scan|Bitmap Index Scan) )"));
    bool keyed = false;
    QString node; // the plan node the detail lines below belong to
    // EXPLAIN gives one text row per line. The first line and each line with "->" start a plan
    // node; the lines in between (Filter, Index Cond) belong to the last node.
    for (int row = 0; row < PQntuples(plan.get()); ++row) {
        const QString line = QString::fromUtf8(PQgetvalue(plan.get(), row, 0));
        if (row == 0 || line.contains(QLatin1String("->")))
            node = line.section(QLatin1String("->"), -1).trimmed();
        // The keys must pick the rows where a table is read, not filter what the whole
        // statement made (a grouping, a subquery the server could not look into).
        if (line.contains(byKey)) {
            // A key condition under a node that is not a table scan, such as an Aggregate or a
            // Subquery Scan, fails the whole check.
            if (!tableScan.match(node).hasMatch())
                return false;
            keyed = true;
        }
        // A large table read whole would be read again for each batch.
        if (node.startsWith(QLatin1String("Seq Scan")) && cost.match(node).captured(1).toDouble() > kLargeScanCost)
            return false;
    }
    // True only when at least one key condition was found under a table scan and no large
    // sequential scan was seen.
    return keyed;
}
