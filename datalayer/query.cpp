#include "datalayer/query.h"

#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/dialect.h"
#include "datalayer/listorder.h"
#include "datalayer/numbertext.h"
#include "datalayer/rowsource.h"
#include "datalayer/serverlist.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <functional>
#include <limits>
#include <cmath>

using Column = ResultColumn;

// The rows of a long result read by key, for one stretch of positions in the list's order.
struct Query::Batch {
    int first = 0;
    ResultColumns columns;
    std::vector<int> at; // position - first -> row in columns, -1 when the engine gave none
};

namespace {

// Columns with the names, origins and kinds of these, holding no values: a long list's own
// columns, filled batch by batch.
ResultColumns ShapeOf(const ResultColumns &from)
{
    ResultColumns shape;
    for (const auto &col : from) {
        auto meta = std::make_unique<Column>();
        meta->name = col->name;
        meta->table = col->table;
        meta->origin = col->origin;
        meta->kind = col->kind;
        shape.push_back(std::move(meta));
    }
    return shape;
}

constexpr int kBatchRows = 250;
int pagedAbove = 2000;
int serverPagedAbove = 2000;
constexpr size_t kBatchesKept = 4;

// The rows of a statement with the given keys; the engine reads them by key.
QString withKeys(const QString &sql, const QString &keys)
{
    return QStringLiteral("SELECT * FROM (") + sql + QStringLiteral("\n) WHERE ID IN (") + keys + ')';
}

// The rows of a statement with keys from low to high: where a batch's keys lie close together
// the engine reads one stretch of the table instead of seeking each key.
QString withKeysBetween(const QString &sql, qint64 low, qint64 high)
{
    return QStringLiteral("SELECT * FROM (") + sql + QStringLiteral("\n) WHERE ID BETWEEN ") + QString::number(low) +
           QStringLiteral(" AND ") + QString::number(high);
}

// A few columns of every row of a statement, in its order. The OFFSET keeps the statement
// from being merged into the outer one, so the engine plans and orders it as when it runs
// alone (merged, it could walk an index that covers the few columns, in that index's order).
QString narrowed(const QString &sql, const QString &select)
{
    return select + QStringLiteral(" FROM (") + sql + QStringLiteral("\nLIMIT -1 OFFSET 0)");
}

// The same columns with the statement merged into the outer one, so the engine decodes only
// them. Its rows come in the same order as the statement's only when both walk the same
// tables by the same keys and indexes, with no sorting step of their own: a sort's ties fall
// out in an order that depends on the size of the rows it sorts.
QString mergedNarrow(const QString &sql, const QString &select)
{
    return select + QStringLiteral(" FROM (") + sql + QStringLiteral("\n)");
}

// The statement itself with its "SELECT *" narrowed to the columns: the engine then reads them
// from an index that holds them, which it never does for the columns of a subquery. Empty for
// any statement but a plain one over one table whose order names no column by its position.
QString projected(const QString &sql, const QString &select)
{
    static const QRegularExpression plain(QStringLiteral("^\\s*select\\s+\\*\\s+from\\s"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression other(QStringLiteral("\\b(select|group|union|join|limit|offset)\\b|,|order\\s+by\\s+\\d"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = plain.match(sql);
    if (!m.hasMatch())
        return QString();
    const QString from = sql.mid(m.capturedEnd() - 1);
    return from.contains(other) ? QString() : select + QStringLiteral(" FROM") + from;
}

// Where a key stands among the keys a list holds in order (ascending 1, descending -1): most
// keys follow each other closely, so the place is guessed from the key's value and found from
// there by doubling steps, then halving.
class KeyPlaces {
public:
    KeyPlaces(const ResultColumn &keys, int rows, int order) : m_keys(keys.numbers.data()), m_rows(rows), m_sign(order)
    {
    }
    // The place of a key expected at a place (the row after the one placed last), or -1.
    int At(int expected, double key) const { return expected < m_rows && m_keys[expected] == key ? expected : -1; }
    int Of(double key) const
    {
        if (!m_rows || !m_sign)
            return -1;
        const double k = m_sign * key, first = m_sign * m_keys[0], last = m_sign * m_keys[m_rows - 1];
        if (k < first || k > last)
            return -1;
        qint64 guess = last > first ? qint64((k - first) / (last - first) * (m_rows - 1)) : 0;
        guess = std::clamp<qint64>(guess, 0, m_rows - 1);
        // Widen a window around the guess until it holds the key, then halve it.
        qint64 low = guess, high = guess + 1, step = 1;
        while (low > 0 && at(low) > k)
            low = std::max<qint64>(0, low - (step *= 2));
        step = 1;
        while (high < m_rows && at(high - 1) < k)
            high = std::min<qint64>(m_rows, high + (step *= 2));
        while (low < high) {
            const qint64 mid = (low + high) / 2;
            if (at(mid) < k)
                low = mid + 1;
            else
                high = mid;
        }
        return low < m_rows && at(low) == k ? int(low) : -1;
    }

private:
    double at(qint64 i) const { return m_sign * m_keys[i]; }
    const double *m_keys;
    int m_rows;
    int m_sign;
};

QString variantText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
        return FormatGeneral(v.toDouble());
    return v.toString();
}

// Days since 1899-12-30, the old runtime's date numbers.
double dateNumber(const QDateTime &dt)
{
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime parseStoredDate(const QString &text)
{
    QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
    return dt;
}
} // namespace

Query::Query(Connection *connection, const QString &name, QObject *parent)
    : QObject(parent), m_connection(connection)
{
    setObjectName(name);
}

Query::~Query() = default;

int Query::BatchRows()
{
    return kBatchRows;
}

void Query::SetPagedAbove(int rows)
{
    pagedAbove = std::max(rows, kBatchRows);
}

void Query::SetServerPagedAbove(int rows)
{
    serverPagedAbove = std::max(rows, kBatchRows);
}

void Query::Close()
{
    const bool wasActive = m_active;
    m_active = false;
    m_columns.clear();
    m_order.clear();
    m_paged = false;
    m_resident.clear();
    m_ranked.reset();
    m_widest.clear();
    dropBatches();
    m_server.reset();
    m_serverRefused = false;
    m_rows = 0;
    m_current = 0;
    m_eof = m_bof = true;
    if (wasActive) {
        emit rowsReset();
        emit currentChanged(-1);
    }
}

void Query::Open()
{
    if (m_active)
        return;
    if (!m_connection)
        throw DbError(objectName() + QStringLiteral(": Missing Connection or ConnectionString"));
    fetch();
    m_active = true;
    applySort();
    setCurrent(m_rows ? 0 : -1);
    emit rowsReset();
    emit currentChanged(m_rows ? 0 : -1);
}

void Query::Reopen(const QString &sql)
{
    Close();
    SetSQL(sql);
    Open();
}

void Query::Requery()
{
    const QString sort = m_sort;
    Close();
    m_sort = sort;
    Open();
}

int Query::run(const QString &sql, ResultColumns &out, int maxRows) const
{
    try {
        return MakeRowSource(m_connection)->Run(sql, out, maxRows);
    } catch (const DbError &e) {
        const QString text = sql.trimmed().isEmpty() ? objectName() + QStringLiteral(": ") + e.text() : e.text();
        m_connection->SetLastError(text);
        throw DbError(text);
    }
}

void Query::fetch()
{
    // A short result is read whole at once; a long one is read in batches when it allows.
    m_rows = run(m_sql, m_columns, pagedAbove);
    m_paged = false;
    m_readsStretch = -1;
    m_resident.assign(m_columns.size(), 1);
    if (m_rows <= pagedAbove) {
        noteKeyOrder();
        return;
    }
    ResultColumns firstRows;
    firstRows.swap(m_columns);
    if (m_connection->OnServer() && !m_serverRefused && fetchOnServer(firstRows))
        return;
    bool paged = false;
    try {
        paged = fetchPaged(firstRows);
    } catch (const DbError &) {
        // The narrow statements failed where the whole one ran: read it whole.
    }
    if (!paged) {
        m_rows = run(m_sql, m_columns);
        m_resident.assign(m_columns.size(), 1);
    }
    noteKeyOrder();
}

// The keys and the kept columns of every row, in the statement's order, in one narrow pass.
// False when the rows cannot be read by key: no unique ID column, or a statement the engine
// would run whole for every batch.
bool Query::fetchPaged(ResultColumns &firstRows)
{
    int id = -1;
    QSet<QString> names;
    for (int c = 0; c < int(firstRows.size()); ++c) {
        const Column &col = *firstRows[size_t(c)];
        if (col.name.contains(']') || names.contains(col.name.toLower()))
            return false;
        names.insert(col.name.toLower());
        if (col.name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            id = c;
    }
    if (id < 0 || firstRows[size_t(id)]->kind != FieldKind::Number)
        return false;
    const Column &ids = *firstRows[size_t(id)];
    if (ids.isNull(0) || ids.isNull(1) ||
        !MakeRowSource(m_connection)
             ->ReadsByKey(withKeys(m_sql, QString::number(qint64(ids.numbers[0])) + ',' + QString::number(qint64(ids.numbers[1])))))
        return false;

    std::vector<int> kept{id};
    const QString sortField = m_sort.split(' ', Qt::SkipEmptyParts).value(0);
    for (int c = 0; c < int(firstRows.size()); ++c) {
        const QString &name = firstRows[size_t(c)]->name;
        const FieldKind kind = firstRows[size_t(c)]->kind;
        const bool sortedNumber = name.compare(sortField, Qt::CaseInsensitive) == 0 && kind != FieldKind::Text &&
                                  kind != FieldKind::Date; // texts are ranked as they are read
        if (c != id && (m_keep.contains(name, Qt::CaseInsensitive) || sortedNumber))
            kept.push_back(c);
    }
    QString select;
    for (int c : kept)
        select += (select.isEmpty() ? QStringLiteral("SELECT [") : QStringLiteral(", [")) + firstRows[size_t(c)]->name + ']';
    ResultColumns narrow;
    int rows = runNarrow(select, narrow);
    // The rows read first are the statement's own: a narrow pass in another order is read again.
    const size_t seen = std::min(narrow[0]->numbers.size(), ids.numbers.size());
    if (narrow[0]->kind != FieldKind::Number ||
        !std::equal(narrow[0]->numbers.begin(), narrow[0]->numbers.begin() + qsizetype(seen), ids.numbers.begin()))
        rows = run(narrowed(m_sql, select), narrow);
    for (size_t k = 0; k < kept.size(); ++k)
        if (narrow[k]->kind != firstRows[size_t(kept[k])]->kind)
            return false;
    // Keys must name one row each (a list in the order of its keys shows it at once).
    const Column &keys = *narrow[0];
    if (std::find(keys.nulls.begin(), keys.nulls.end(), 1) != keys.nulls.end())
        return false;
    if (std::adjacent_find(keys.numbers.begin(), keys.numbers.end(), std::greater_equal<>()) != keys.numbers.end() &&
        std::adjacent_find(keys.numbers.begin(), keys.numbers.end(), std::less_equal<>()) != keys.numbers.end()) {
        std::vector<double> sorted(keys.numbers);
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
            return false;
    }

    m_columns = ShapeOf(firstRows);
    m_resident.assign(firstRows.size(), 0);
    for (size_t k = 0; k < kept.size(); ++k) {
        narrow[k]->name = m_columns[size_t(kept[k])]->name;
        narrow[k]->table = m_columns[size_t(kept[k])]->table;
        narrow[k]->origin = m_columns[size_t(kept[k])]->origin;
        m_columns[size_t(kept[k])] = std::move(narrow[k]);
        m_resident[size_t(kept[k])] = 1;
    }
    m_rows = rows;
    m_paged = true;
    // The rows just read are the first batch of the statement's own order.
    const int firstBatch = std::min(kBatchRows, m_rows);
    if (m_sort.isEmpty() && int(firstRows[0]->nulls.size()) >= firstBatch) {
        auto first = std::make_unique<Batch>();
        first->columns.swap(firstRows);
        for (int r = 0; r < firstBatch; ++r)
            first->at.push_back(r);
        m_batches.push_back(std::move(first));
    }
    return true;
}

// Reads columns for every row in one pass; a row the engine no longer gives (written since
// the statement ran) holds NULL.
void Query::keepResident(std::vector<int> columns)
{
    std::erase_if(columns, [this](int c) { return m_resident[size_t(c)] != 0; });
    if (columns.empty())
        return;
    const int id = FieldIndex(QStringLiteral("ID"));
    QString select = QStringLiteral("SELECT [") + FieldName(id) + ']';
    for (int c : columns)
        select += QStringLiteral(", [") + FieldName(c) + ']';
    ResultColumns narrow;
    const int rows = runNarrow(select, narrow);
    const Column &keys = *m_columns[size_t(id)];
    const Column &read = *narrow[0];
    bool aligned = rows == m_rows;
    for (int r = 0; aligned && r < rows; ++r)
        aligned = !read.nulls[size_t(r)] && read.numbers[size_t(r)] == keys.numbers[size_t(r)];
    std::vector<int> from(static_cast<size_t>(m_rows));
    if (aligned) {
        for (int r = 0; r < m_rows; ++r)
            from[size_t(r)] = r;
    } else {
        std::vector<std::pair<double, int>> readKeys;
        for (int r = 0; r < rows; ++r)
            if (!read.nulls[size_t(r)])
                readKeys.emplace_back(read.numbers[size_t(r)], r);
        std::sort(readKeys.begin(), readKeys.end());
        for (int r = 0; r < m_rows; ++r) {
            const auto it = std::lower_bound(readKeys.begin(), readKeys.end(), std::pair(keys.numbers[size_t(r)], -1));
            from[size_t(r)] = it != readKeys.end() && it->first == keys.numbers[size_t(r)] ? it->second : -1;
        }
    }
    for (size_t k = 0; k < columns.size(); ++k) {
        Column &to = *m_columns[size_t(columns[k])];
        const Column &values = *narrow[k + 1];
        if (values.kind != to.kind)
            throw DbError(objectName() + QStringLiteral(": the column ") + to.name + QStringLiteral(" changed its type"));
        to.clearValues();
        for (int r = 0; r < m_rows; ++r)
            to.appendFrom(values, from[size_t(r)]);
        m_resident[size_t(columns[k])] = 1;
    }
}

// A few columns of every row in the statement's order, in the form the engine reads fastest.
QString Query::narrowStatement(const QString &select) const
{
    const auto rows = MakeRowSource(m_connection);
    for (const QString &narrow : {projected(m_sql, select), mergedNarrow(m_sql, select)})
        if (!narrow.isEmpty() && rows->WalksAlike(m_sql, narrow))
            return narrow;
    return narrowed(m_sql, select);
}

int Query::runNarrow(const QString &select, ResultColumns &out) const
{
    return run(narrowStatement(select), out);
}

// Every row's text of a column, in one pass, ranked and let go; kept ranked while the list is
// sorted by it, so a second click reverses it at once. With the keys held in order the engine may
// hand the rows over in any order, so it reads an index of the column where there is one; each row
// finds its place by its key. False when the engine's rows are not the list's (written since it
// was read): the column is then read and held as any other.
bool Query::rankTexts(int column)
{
    if (m_ranked && m_rankedColumn == column)
        return true;
    m_ranked = std::make_unique<TextOrder>(m_rows);
    m_rankedColumn = column;
    const int id = FieldIndex(QStringLiteral("ID"));
    const QString select = QStringLiteral("SELECT [") + FieldName(id) + QStringLiteral("], [") + FieldName(column) + ']';
    const QString anyOrder = m_keyOrder ? projected(m_sql, select) : QString();
    KeyPlaces places(*m_columns[size_t(id)], m_rows, m_keyOrder);
    std::vector<uint8_t> placed(size_t(m_rows), 0);
    int count = 0, next = 0;
    bool aligned = true;
    try {
        MakeRowSource(m_connection)
            ->EachKeyedText(anyOrder.isEmpty() ? narrowStatement(select) : anyOrder, [&](const RowSource::KeyedText &row) {
                // Rows walked in the list's own order come where the last one ended.
                int r = row.keyNull ? -1 : places.At(next, row.key);
                if (r < 0 && !row.keyNull && !anyOrder.isEmpty())
                    r = places.Of(row.key);
                aligned = r >= 0 && !placed[size_t(r)];
                if (aligned) {
                    placed[size_t(r)] = 1;
                    m_ranked->Set(r, row.text);
                    ++count;
                    next = r + 1;
                }
                return aligned;
            });
    } catch (const DbError &) {
        aligned = false;
    }
    if (aligned && count == m_rows)
        return true;
    m_ranked.reset();
    return false;
}

namespace {

// Columns a text takes on screen, roughly: a character UTF-8 writes in three bytes or more is
// a wide one. Counted on the bytes, so a pass over a long list converts nothing.
int displayWeight(QByteArrayView utf8)
{
    int w = 0;
    for (const char ch : utf8) {
        const auto b = uchar(ch);
        if ((b & 0xC0) != 0x80)
            w += b >= 0xE0 ? 2 : 1;
    }
    return w;
}

// Keeps the count heaviest texts seen; the lightest held is dropped first.
struct WidestKept {
    int count;
    std::vector<std::pair<int, QByteArray>> kept;
    void offer(QByteArrayView text)
    {
        const int w = displayWeight(text);
        if (int(kept.size()) == count && w <= kept.back().first)
            return;
        if (int(kept.size()) == count)
            kept.pop_back();
        const auto at = std::find_if(kept.begin(), kept.end(), [w](const auto &k) { return k.first < w; });
        kept.insert(at, {w, text.toByteArray()});
    }
};

} // namespace

std::vector<QStringList> Query::WidestTexts(const std::vector<int> &columns, int count)
{
    std::vector<int> due; // columns not looked at since the rows were read
    for (const int c : columns)
        if (m_active && c >= 0 && c < FieldCount() && !m_widest.count(c) &&
            std::find(due.begin(), due.end(), c) == due.end())
            due.push_back(c);
    std::vector<WidestKept> widest(due.size(), WidestKept{std::max(count, 1), {}});
    // A long list's texts not held for every row: handed over by the engine in one pass for all.
    std::vector<size_t> passed;
    QString select;
    for (size_t i = 0; m_paged && !m_server && i < due.size(); ++i) {
        if (m_columns[size_t(due[i])]->kind != FieldKind::Text || m_resident[size_t(due[i])])
            continue;
        select += (select.isEmpty() ? QStringLiteral("SELECT [") : QStringLiteral(", [")) + FieldName(due[i]) + ']';
        passed.push_back(i);
    }
    if (!passed.empty()) {
        try {
            MakeRowSource(m_connection)->EachText(narrowStatement(select), [&](int k, QByteArrayView text) {
                if (text.data())
                    widest[passed[size_t(k)]].offer(text);
            });
        } catch (const DbError &) {
            for (const size_t i : passed)
                widest[i].kept.clear(); // measured on the rows read below
            passed.clear();
        }
    }
    for (size_t i = 0; i < due.size(); ++i) {
        const int column = due[i];
        if (std::find(passed.begin(), passed.end(), i) == passed.end()) {
            // The server found the widest value over every row when it counted them.
            if (m_server)
                if (const QString text = m_server->Widest(column); !text.isEmpty())
                    widest[i].offer(text.toUtf8());
            // A column not held for every row would be read row by row: the first batch only.
            const bool held = !m_paged || (!m_server && m_resident[size_t(column)]);
            const int rows = held ? m_rows : std::min(m_rows, BatchRows());
            for (int r = 0; r < rows; ++r)
                widest[i].offer(Text(r, column).toUtf8());
        }
        QStringList &found = m_widest[column];
        for (const auto &k : widest[i].kept)
            found << QString::fromUtf8(k.second);
    }
    std::vector<QStringList> out;
    for (const int c : columns) {
        const auto it = m_widest.find(c);
        out.push_back(it == m_widest.end() ? QStringList() : it->second);
    }
    return out;
}

double Query::Sum(int column)
{
    if (!m_active || column < 0 || column >= FieldCount())
        return 0;
    if (m_server) {
        try {
            if (const auto sum = m_server->Sum(column))
                return *sum;
        } catch (const DbError &) {
            // added up here from the rows, as for a column that is not a number
        }
        double total = 0;
        for (int r = 0; r < m_rows; ++r)
            total += Number(r, column);
        return total;
    }
    if (m_paged && m_columns[size_t(column)]->kind != FieldKind::Blob)
        keepResident({column});
    // In the statement's order, whatever the list is sorted by: a sort never changes a total.
    const Column &col = *m_columns[size_t(column)];
    double total = 0;
    if (m_resident[size_t(column)] && (col.kind == FieldKind::Number || col.kind == FieldKind::YesNo)) {
        // Four running sums side by side, added up at the end: the same total for the same
        // rows every time, without waiting on each addition.
        double lanes[4] = {0, 0, 0, 0};
        const double *v = col.numbers.data(); // NULL is held as 0
        const size_t n = col.numbers.size();
        size_t i = 0;
        for (; i + 4 <= n; i += 4)
            for (size_t k = 0; k < 4; ++k)
                lanes[k] += v[i + k];
        for (; i < n; ++i)
            lanes[i % 4] += v[i];
        return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    }
    for (int r = 0; r < m_rows; ++r)
        total += Number(r, column);
    return total;
}

void Query::KeepFields(const QStringList &names)
{
    for (const QString &name : names)
        if (!m_keep.contains(name, Qt::CaseInsensitive))
            m_keep << name;
}

void Query::dropBatches() const
{
    m_batches.clear();
}

const Query::Batch *Query::batchOf(int row) const
{
    const int first = row - row % kBatchRows;
    // Cells are read row by row: most fall in the batch read last, which stays first.
    for (size_t b = 0; b < m_batches.size(); ++b)
        if (m_batches[b]->first == first) {
            if (b)
                std::rotate(m_batches.begin(), m_batches.begin() + qsizetype(b), m_batches.begin() + qsizetype(b) + 1);
            return m_batches.front().get();
        }
    auto batch = std::make_unique<Batch>();
    batch->first = first;
    const int last = std::min(first + kBatchRows, m_rows);
    batch->at.assign(size_t(last - first), -1);
    const Column &ids = *m_columns[size_t(FieldIndex(QStringLiteral("ID")))];
    // The batch's keys with their places, by key: the rows read find their place by halving.
    std::vector<std::pair<qint64, int>> slot;
    slot.reserve(size_t(last - first));
    for (int p = first; p < last; ++p)
        slot.emplace_back(qint64(ids.numbers[size_t(storageRow(p))]), p - first);
    if (!std::is_sorted(slot.begin(), slot.end()))
        std::sort(slot.begin(), slot.end());
    const qint64 low = slot.front().first, high = slot.back().first;
    try {
        // Rows of the stretch the list does not hold (added or changed since) are left out below.
        const bool stretch = high - low < 2 * qint64(last - first) && readsStretch(low, high);
        if (stretch) {
            run(withKeysBetween(m_sql, low, high), batch->columns);
        } else {
            QString keys;
            for (const auto &[key, place] : slot)
                keys += (keys.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(key);
            run(withKeys(m_sql, keys), batch->columns);
        }
        const int id = FieldIndex(QStringLiteral("ID"));
        const Column &read = *batch->columns[size_t(id)];
        bool same = batch->columns.size() == m_columns.size();
        for (size_t c = 0; same && c < m_columns.size(); ++c)
            same = batch->columns[c]->kind == m_columns[c]->kind;
        for (int i = 0; same && i < int(read.nulls.size()); ++i) {
            if (read.nulls[size_t(i)])
                continue;
            const qint64 key = qint64(read.numbers[size_t(i)]);
            const auto it = std::lower_bound(slot.begin(), slot.end(), std::pair(key, -1));
            if (it != slot.end() && it->first == key)
                batch->at[size_t(it->second)] = i;
        }
    } catch (const DbError &) {
        // The cells stay empty; the engine's text is the connection's last error.
    }
    m_batches.insert(m_batches.begin(), std::move(batch));
    if (m_batches.size() > kBatchesKept)
        m_batches.pop_back();
    return m_batches.front().get();
}

// Whether the engine reads a stretch of the statement's keys through the key; asked once a run.
bool Query::readsStretch(qint64 low, qint64 high) const
{
    if (m_readsStretch < 0)
        m_readsStretch = MakeRowSource(m_connection)->ReadsByKey(withKeysBetween(m_sql, low, high)) ? 1 : 0;
    return m_readsStretch != 0;
}

Query::Place Query::place(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= FieldCount())
        return {};
    if (m_server) {
        int at = 0;
        const ResultColumns *columns = m_server->RowAt(row, at);
        return columns ? Place{(*columns)[size_t(column)].get(), at} : Place{};
    }
    if (m_resident[size_t(column)])
        return {m_columns[size_t(column)].get(), storageRow(row)};
    const Batch *batch = batchOf(row);
    const int at = batch->at[size_t(row - batch->first)];
    return at < 0 ? Place{} : Place{batch->columns[size_t(column)].get(), at};
}

// Keys held in order (a list by its key, or a table read as stored) are found by halving; a
// row leaving the list keeps the order.
void Query::noteKeyOrder()
{
    m_keyOrder = 0;
    const int c = FieldIndex(QStringLiteral("ID"));
    if (c < 0 || m_columns[size_t(c)]->kind != FieldKind::Number || !m_resident[size_t(c)])
        return;
    const Column &col = *m_columns[size_t(c)];
    if (std::find(col.nulls.begin(), col.nulls.end(), 1) != col.nulls.end())
        return;
    if (std::is_sorted(col.numbers.begin(), col.numbers.end()))
        m_keyOrder = 1;
    else if (std::is_sorted(col.numbers.begin(), col.numbers.end(), std::greater<>()))
        m_keyOrder = -1;
}

int Query::storageRowOfKey(qint64 key) const
{
    const int c = FieldIndex(QStringLiteral("ID"));
    if (c < 0 || m_columns[size_t(c)]->kind != FieldKind::Number)
        return -1;
    const Column &col = *m_columns[size_t(c)];
    const auto begin = col.numbers.begin(), end = begin + m_rows;
    if (m_keyOrder > 0) {
        const auto it = std::lower_bound(begin, end, double(key));
        return it != end && *it == double(key) ? int(it - begin) : -1;
    }
    if (m_keyOrder < 0) {
        const auto it = std::lower_bound(begin, end, double(key), std::greater<>());
        return it != end && *it == double(key) ? int(it - begin) : -1;
    }
    for (int r = 0; r < m_rows; ++r)
        if (!col.nulls[size_t(r)] && col.numbers[size_t(r)] == double(key))
            return r;
    return -1;
}

bool Query::RefreshRow(qint64 key)
{
    if (m_server)
        return refreshOnServer(key);
    const int r = m_active ? storageRowOfKey(key) : -1;
    if (r < 0)
        return false;
    Query fresh(m_connection, objectName());
    if (!readKeyedRow(key, fresh))
        return false;
    const int shown = int(std::find(m_order.begin(), m_order.end(), r) - m_order.begin());
    if (fresh.m_rows == 1) {
        replaceStorageRow(r, fresh);
        m_widest.clear(); // its texts may be wider now
        std::erase_if(m_batches, [shown](const auto &b) { return b->first == shown - shown % kBatchRows; });
        emit rowChanged(shown);
        return true;
    }
    removeStorageRow(r);
    dropBatches(); // the rows after it moved up
    m_order.erase(m_order.begin() + shown);
    for (int &o : m_order)
        if (o > r)
            --o;
    --m_rows;
    // The row that took its place becomes current when the removed one was.
    if (m_current > shown || m_current >= m_rows)
        --m_current;
    setCurrent(m_current);
    emit rowsReset();
    emit currentChanged(m_rows ? m_current : -1);
    return true;
}

// The statement itself, narrowed to the key: the engine reads the one row through the index.
// False when the result does not have the list's shape.
bool Query::readKeyedRow(qint64 key, Query &fresh) const
{
    fresh.m_sql = QStringLiteral("SELECT * FROM (") + m_sql + QStringLiteral(") WHERE ID = ") + QString::number(key);
    fresh.fetch();
    if (fresh.FieldCount() != FieldCount() || fresh.m_rows > 1)
        return false;
    for (int c = 0; c < FieldCount(); ++c)
        if (fresh.m_columns[size_t(c)]->kind != m_columns[size_t(c)]->kind)
            return false;
    return true;
}

void Query::replaceStorageRow(int r, const Query &fresh)
{
    const size_t at = size_t(r);
    if (m_ranked)
        m_ranked->Set(r, fresh.m_columns[size_t(m_rankedColumn)]->bytesAt(0));
    for (int c = 0; c < FieldCount(); ++c) {
        if (!m_resident[size_t(c)])
            continue;
        Column &col = *m_columns[size_t(c)];
        const Column &from = *fresh.m_columns[size_t(c)];
        col.nulls[at] = from.nulls[0];
        switch (col.kind) {
        case FieldKind::Number:
        case FieldKind::YesNo:
            col.numbers[at] = from.numbers[0];
            break;
        case FieldKind::Text:
        case FieldKind::Date: {
            const quint32 b = col.offsets[at], e = col.offsets[at + 1];
            const QByteArray now = from.text.left(from.offsets[1]);
            col.text.replace(qsizetype(b), qsizetype(e - b), now);
            const qint64 shift = qint64(now.size()) - qint64(e - b);
            for (size_t i = at + 1; i < col.offsets.size(); ++i)
                col.offsets[i] = quint32(qint64(col.offsets[i]) + shift);
            break;
        }
        case FieldKind::Blob:
            col.blobs[at] = from.blobs[0];
            break;
        case FieldKind::Any:
            col.values[at] = from.values[0];
            break;
        }
    }
}

void Query::removeStorageRow(int r)
{
    const size_t at = size_t(r);
    if (m_ranked)
        m_ranked->Remove(r);
    for (size_t c = 0; c < m_columns.size(); ++c) {
        if (!m_resident[c])
            continue;
        Column &col = *m_columns[c];
        col.nulls.erase(col.nulls.begin() + r);
        switch (col.kind) {
        case FieldKind::Number:
        case FieldKind::YesNo:
            col.numbers.erase(col.numbers.begin() + r);
            break;
        case FieldKind::Text:
        case FieldKind::Date: {
            const quint32 b = col.offsets[at], e = col.offsets[at + 1];
            col.text.remove(qsizetype(b), qsizetype(e - b));
            col.offsets.erase(col.offsets.begin() + r + 1);
            for (size_t i = at + 1; i < col.offsets.size(); ++i)
                col.offsets[i] -= e - b;
            break;
        }
        case FieldKind::Blob:
            col.blobs.erase(col.blobs.begin() + r);
            break;
        case FieldKind::Any:
            col.values.erase(col.values.begin() + r);
            break;
        }
    }
}

void Query::SetRecNo(int recNo)
{
    if (!m_rows)
        return;
    setCurrent(std::clamp(recNo, 1, m_rows) - 1);
    emit currentChanged(m_current);
}

void Query::setCurrent(int row)
{
    m_current = std::max(row, 0);
    m_bof = m_eof = (m_rows == 0);
}

void Query::Next()
{
    if (m_current + 1 < m_rows) {
        m_current++;
        m_bof = false;
        emit currentChanged(m_current);
    } else {
        m_eof = true;
    }
}

void Query::Prior()
{
    if (m_current > 0) {
        m_current--;
        m_eof = false;
        emit currentChanged(m_current);
    } else {
        m_bof = true;
    }
}

QString Query::FieldName(int column) const
{
    return column >= 0 && column < FieldCount() ? m_columns[size_t(column)]->name : QString();
}

FieldKind Query::Kind(int column) const
{
    return column >= 0 && column < FieldCount() ? m_columns[size_t(column)]->kind : FieldKind::Any;
}

int Query::FieldIndex(const QString &name) const
{
    for (int c = 0; c < FieldCount(); ++c)
        if (m_columns[size_t(c)]->name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

Field Query::FieldByName(const QString &name) const
{
    const int c = FieldIndex(name);
    if (c < 0)
        throw DbError(objectName() + QStringLiteral(": Field '") + name + QStringLiteral("' not found"));
    return Field(this, c, m_rows ? m_current : -1);
}

Field Query::Fields(int column) const
{
    if (column < 0 || column >= FieldCount())
        throw DbError(objectName() + QStringLiteral(": List index out of bounds (") + QString::number(column) + ')');
    return Field(this, column, m_rows ? m_current : -1);
}

bool Query::IsNull(int row, int column) const
{
    const Place p = place(row, column);
    return !p.column || p.column->isNull(p.at);
}

double Query::Number(int row, int column) const
{
    const Place p = place(row, column);
    if (!p.column || p.column->isNull(p.at))
        return 0.0;
    const Column &col = *p.column;
    switch (col.kind) {
    case FieldKind::Number:
    case FieldKind::YesNo:
        return col.numbers[size_t(p.at)];
    case FieldKind::Any:
        return col.values[size_t(p.at)].toDouble();
    default: {
        double v = 0;
        return TryStrToFloat(Text(row, column), v) ? v : 0.0;
    }
    }
}

QString Query::Text(int row, int column) const
{
    const Place p = place(row, column);
    if (!p.column || p.column->isNull(p.at))
        return QString();
    const Column &col = *p.column;
    switch (col.kind) {
    case FieldKind::Number:
        return FormatGeneral(col.numbers[size_t(p.at)]);
    case FieldKind::YesNo:
        return col.numbers[size_t(p.at)] != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case FieldKind::Text:
    case FieldKind::Date:
        return col.textAt(p.at);
    case FieldKind::Blob:
        return QString::fromLatin1(col.blobs[size_t(p.at)]);
    case FieldKind::Any:
        return variantText(col.values[size_t(p.at)]);
    }
    return QString();
}

QVariant Query::Value(int row, int column) const
{
    const Place p = place(row, column);
    if (!p.column || p.column->isNull(p.at))
        return QVariant();
    const Column &col = *p.column;
    switch (col.kind) {
    case FieldKind::Number:
        return col.numbers[size_t(p.at)];
    case FieldKind::YesNo:
        return col.numbers[size_t(p.at)] != 0;
    case FieldKind::Text:
    case FieldKind::Date:
        return col.textAt(p.at);
    case FieldKind::Blob:
        return col.blobs[size_t(p.at)];
    case FieldKind::Any:
        return col.values[size_t(p.at)];
    }
    return QVariant();
}

QByteArray Query::Bytes(int row, int column) const
{
    const Place p = place(row, column);
    if (!p.column || p.column->isNull(p.at))
        return QByteArray();
    if (p.column->kind == FieldKind::Blob)
        return p.column->blobs[size_t(p.at)];
    return Value(row, column).toByteArray();
}

void Query::SetSort(const QString &sort)
{
    m_sort = sort.trimmed();
    if (!m_active)
        return;
    // The same record stays current when the order changes.
    int record = m_rows && !m_server ? storageRow(m_current) : -1;
    const qint64 key = m_server ? CurrentKey() : -1;
    dropBatches();
    applySort();
    if (m_server)
        m_current = std::max(key >= 0 ? m_server->PositionOf(key) : 0, 0);
    else if (key >= 0)
        record = storageRowOfKey(key); // read by key now: the server could not sort it
    if (!m_server && record >= 0)
        m_current = int(std::find(m_order.begin(), m_order.end(), record) - m_order.begin());
    m_current = std::min(m_current, std::max(m_rows - 1, 0));
    emit rowsReset();
    emit currentChanged(m_rows ? m_current : -1);
}

void Query::applySort()
{
    if (m_server) {
        const QStringList parts = m_sort.split(' ', Qt::SkipEmptyParts);
        const bool desc = parts.size() > 1 && parts[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        if (m_server->Sort(m_sort.isEmpty() ? -1 : FieldIndex(parts.value(0)), desc))
            return;
        // The server cannot order this column as the client does: the list is read by key.
        m_server.reset();
        m_serverRefused = true;
        dropBatches();
        fetch();
    }
    m_order.resize(size_t(m_rows));
    for (int i = 0; i < m_rows; ++i)
        m_order[size_t(i)] = i;
    const QStringList parts = m_sort.split(' ', Qt::SkipEmptyParts);
    const int c = m_sort.isEmpty() ? -1 : FieldIndex(parts.value(0));
    if (c != m_rankedColumn)
        m_ranked.reset(); // ranks of a former sort go
    if (c < 0)
        return;
    const bool desc = parts.size() > 1 && parts[1].compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
    if (m_columns[size_t(c)]->kind == FieldKind::Blob)
        return;
    // A long result reads the column for every row (in the statement's order) and sorts here,
    // so ties keep the statement's order as a fetched list always did.
    // The column of a former sort goes back to being read by batches, so that sorting by one
    // column after another does not keep them all.
    for (int other = 0; m_paged && other < FieldCount(); ++other)
        if (other != c && m_resident[size_t(other)] && other != FieldIndex(QStringLiteral("ID")) &&
            !m_keep.contains(FieldName(other), Qt::CaseInsensitive)) {
            m_columns[size_t(other)]->clearValues();
            m_resident[size_t(other)] = 0;
        }
    // A long list's texts are ranked as the engine hands them over, never kept.
    const FieldKind kind = m_columns[size_t(c)]->kind;
    if (m_paged && !m_resident[size_t(c)] && (kind == FieldKind::Text || kind == FieldKind::Date) && rankTexts(c)) {
        m_order = m_ranked->Sorted(desc);
        return;
    }
    try {
        keepResident({c});
    } catch (const DbError &) {
        return; // the statement no longer runs: the order stays
    }
    const Column &col = *m_columns[size_t(c)];
    auto nullAt = [&](int r) {
        return col.kind == FieldKind::Any ? col.values[size_t(r)].isNull() : col.nulls[size_t(r)] != 0;
    };
    // NULLs come first in ascending order, last in descending, as the old cursor sorted them.
    auto sortBy = [&](auto less) {
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            const bool na = nullAt(a), nb = nullAt(b);
            if (na || nb)
                return desc ? (!na && nb) : (na && !nb);
            return desc ? less(b, a) : less(a, b);
        });
    };
    switch (col.kind) {
    case FieldKind::Number:
    case FieldKind::YesNo: {
        m_order = NumberOrder(col.numbers, col.nulls, desc);
        break;
    }
    case FieldKind::Text:
    case FieldKind::Date: {
        TextOrder texts(m_rows);
        for (int r = 0; r < m_rows; ++r)
            texts.Set(r, col.bytesAt(r));
        m_order = texts.Sorted(desc);
        break;
    }
    case FieldKind::Blob:
        break;
    case FieldKind::Any:
        sortBy([&](int a, int b) {
            return QVariant::compare(col.values[size_t(a)], col.values[size_t(b)]) == QPartialOrdering::Less;
        });
        break;
    }
}

// A long list on a server: counted and summed there in one statement, its rows read by
// position. False when it is not long enough to be worth it, or the server cannot count it.
bool Query::fetchOnServer(const ResultColumns &firstRows)
{
    auto list = std::make_unique<ServerList>(m_connection, m_sql, firstRows, kBatchRows);
    std::vector<int> summed;
    for (int c = 0; c < int(firstRows.size()); ++c)
        if (m_keep.contains(firstRows[size_t(c)]->name, Qt::CaseInsensitive))
            summed.push_back(c);
    try {
        if (list->CountWithFirstBatch(summed) <= serverPagedAbove)
            return false;
    } catch (const DbError &) {
        return false;
    }
    m_columns = ShapeOf(firstRows);
    m_resident.assign(m_columns.size(), 0);
    m_rows = list->Rows();
    m_paged = true;
    m_server = std::move(list);
    return true;
}

// The row re-read by key where the list holds it: its values in place, or the row gone and
// the rows after it read again from the server.
bool Query::refreshOnServer(qint64 key)
{
    const int shown = m_server->HeldPosition(key);
    if (shown < 0)
        return false;
    Query fresh(m_connection, objectName());
    if (!readKeyedRow(key, fresh))
        return false;
    const int rows = m_rows;
    try {
        if (fresh.m_rows == 1)
            m_server->Replace(shown, fresh.m_columns);
        else
            m_server->Remove(shown);
    } catch (const DbError &) {
        return false;
    }
    m_rows = m_server->Rows();
    if (fresh.m_rows == 1 && m_rows == rows) {
        emit rowChanged(shown);
        return true;
    }
    // The row that took its place becomes current when the removed one was.
    if (fresh.m_rows == 0 && m_current > shown)
        --m_current;
    setCurrent(std::min(m_current, m_rows - 1));
    emit rowsReset();
    emit currentChanged(m_rows ? m_current : -1);
    return true;
}

QString Query::sourceTable() const
{
    for (const auto &col : m_columns)
        if (!col->table.isEmpty())
            return col->table;
    return QString();
}

qint64 Query::CurrentKey() const
{
    const int c = FieldIndex(QStringLiteral("ID"));
    if (c < 0 || !m_rows || IsNull(m_current, c))
        return -1;
    return qint64(Number(m_current, c));
}

QByteArray Query::ReadBlob(const QString &field) const
{
    return FieldByName(field).AsBytes();
}

void Query::WriteBlob(const QString &field, const QByteArray &bytes)
{
    const int c = FieldIndex(field);
    if (c < 0)
        throw DbError(objectName() + QStringLiteral(": Field '") + field + QStringLiteral("' not found"));
    Column &col = *m_columns[size_t(c)];
    const qint64 key = CurrentKey();
    const QString table = col.table.isEmpty() ? sourceTable() : col.table;
    if (col.kind != FieldKind::Blob || key < 0 || table.isEmpty())
        throw DbError(objectName() + QStringLiteral(": cannot write the image of this row"));
    m_connection->WriteBlob(table, col.origin, key, bytes);
    if (m_resident[size_t(c)]) {
        const int r = storageRow(m_current);
        col.blobs[size_t(r)] = bytes;
        col.nulls[size_t(r)] = bytes.isNull();
    } else {
        std::erase_if(m_batches, [this](const auto &b) { return b->first == m_current - m_current % kBatchRows; });
        if (m_server)
            m_server->DropBatchOf(m_current);
    }
    emit rowChanged(m_current);
}

// Field

QString Field::FieldName() const
{
    return m_query->FieldName(m_column);
}

FieldKind Field::Kind() const
{
    return m_query->Kind(m_column);
}

bool Field::IsNull() const
{
    return m_query->IsNull(m_row, m_column);
}

QString Field::AsString() const
{
    return m_query->Text(m_row, m_column);
}

double Field::AsFloat() const
{
    if (IsNull())
        return 0.0;
    switch (Kind()) {
    case FieldKind::Number:
    case FieldKind::YesNo:
        return m_query->Number(m_row, m_column);
    case FieldKind::Date:
        return dateNumber(AsDateTime());
    case FieldKind::Any: {
        const QVariant v = Value();
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong)
            return v.toDouble();
        return StrToFloat(v.toString());
    }
    default:
        return StrToFloat(AsString());
    }
}

qint64 Field::AsInteger() const
{
    return qint64(std::llround(AsFloat()));
}

bool Field::AsBoolean() const
{
    if (IsNull())
        return false;
    if (Kind() == FieldKind::Number || Kind() == FieldKind::YesNo)
        return m_query->Number(m_row, m_column) != 0;
    const QString t = AsString().trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && v != 0;
}

QDateTime Field::AsDateTime() const
{
    if (IsNull())
        return QDateTime();
    return parseStoredDate(AsString());
}

QVariant Field::Value() const
{
    return m_query->Value(m_row, m_column);
}

QByteArray Field::AsBytes() const
{
    return m_query->Bytes(m_row, m_column);
}
