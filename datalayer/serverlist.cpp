#include "datalayer/serverlist.h"
#include "datalayer/connection.h"

#include "datalayer/dberror.h"
#include "datalayer/query.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
constexpr size_t kBatchesKept = 4;
// The digits of a text's room that lead it when the server looks for the widest.
constexpr int kWeightDigits = 10;

QString name(const QString &column)
{
    return QStringLiteral("s.[") + column + ']';
}

bool sameColumns(const ResultColumns &read, const std::vector<FieldKind> &kinds)
{
    if (read.size() != kinds.size())
        return false;
    for (size_t c = 0; c < kinds.size(); ++c)
        if (read[c]->kind != kinds[c])
            return false;
    return true;
}

// Where the statement's own ORDER BY starts (outside quotes, brackets and parentheses), or -1.
int topLevelOrderBy(const QString &sql)
{
    static const QRegularExpression orderBy(QStringLiteral("order\\s+by\\b"), QRegularExpression::CaseInsensitiveOption);
    int depth = 0, found = -1;
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'[')
            quote = u']';
        else if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (depth == 0 && (i == 0 || !sql[i - 1].isLetterOrNumber()) &&
                 orderBy.match(sql, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption).hasMatch())
            found = i;
    }
    return found;
}

// A statement over one table (no join, no subquery after its FROM), whose key is unambiguous.
bool isPlainTable(const QString &head)
{
    static const QRegularExpression plain(
        QStringLiteral("\\bfrom\\s+[^\\s,()]+(\\s+(as\\s+)?\\w+)?\\s*(where\\b[^()]*)?$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression join(QStringLiteral("\\bjoin\\b"), QRegularExpression::CaseInsensitiveOption);
    return plain.match(head.trimmed()).hasMatch() && !join.match(head).hasMatch();
}

} // namespace

ServerList::ServerList(Connection *connection, const QString &sql, const ResultColumns &columns, int batchRows)
    : m_connection(connection), m_sql(sql), m_batchRows(batchRows), m_connects(connection->Connects())
{
    for (const auto &col : columns) {
        if (col->name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0 && col->kind == FieldKind::Number)
            m_id = int(m_names.size());
        m_names.push_back(col->name);
        m_kinds.push_back(col->kind);
    }
}

// The statement's rows with their place in its own order (list_order_) and in the list's
// (list_position_), both from 1. Each batch is a statement of its own, and the server may start a
// scan anywhere in the table (synchronised scans) or break ties of a sort differently each time:
// the key fixes the order where the statement leaves it open, so every batch comes from one order.
QString ServerList::numbered() const
{
    QString sql = m_sql, order;
    if (m_id >= 0) {
        const QString key = m_names[size_t(m_id)];
        const int at = topLevelOrderBy(sql);
        if (at < 0)
            order = QStringLiteral("ORDER BY t.[") + key + u']';
        else if (isPlainTable(sql.left(at)))
            sql += QStringLiteral(", [") + key + u']'; // the last tie-break
    }
    const QString inner = QStringLiteral("SELECT t.*, row_number() OVER (") + order + QStringLiteral(") AS list_order_ FROM (") +
                          sql + QStringLiteral("\n) AS t");
    if (m_sortColumn < 0)
        return QStringLiteral("SELECT s.*, s.list_order_ AS list_position_ FROM (") + inner + QStringLiteral(") AS s");
    const QString &column = m_names[size_t(m_sortColumn)];
    // The client compares the GBK bytes of the lower-cased text (pinyin order for the common
    // characters); a timestamp's text sorts as the timestamp does. Lower case by Unicode's
    // rules whatever the book's collation (a "C" book folds ASCII letters only).
    const QString key = m_kinds[size_t(m_sortColumn)] == FieldKind::Text
                            ? QStringLiteral("convert_to(lower(CAST(") + name(column) +
                                  QStringLiteral(" AS text) COLLATE \"und-x-icu\"), 'GBK')")
                            : name(column);
    return QStringLiteral("SELECT s.*, row_number() OVER (ORDER BY ") + key +
           (m_desc ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST")) +
           QStringLiteral(", s.list_order_) AS list_position_ FROM (") + inner + QStringLiteral(") AS s");
}

// The row count and the totals of the columns, exact to the stored decimals (the server adds
// the numbers as it holds them), in one statement of one row; each text column of texts its widest
// value too, found in the same pass over the rows.
QString ServerList::sumsStatement(const std::vector<int> &columns, const std::vector<int> &texts) const
{
    QString sums;
    for (int c : columns) {
        const QString value = QStringLiteral("t.[") + m_names[size_t(c)] + ']';
        sums += m_kinds[size_t(c)] == FieldKind::YesNo ? QStringLiteral(", sum(CAST(") + value + QStringLiteral(" AS integer))")
                                                       : QStringLiteral(", sum(") + value + ')';
    }
    for (int c : texts) {
        // Bytes and characters added up are twice the room a text takes, whether its characters
        // are ASCII or CJK; that figure, of fixed width, leads the text, so the largest value is
        // the widest text, found without a sort.
        const QString value = QStringLiteral("t.[") + m_names[size_t(c)] + ']';
        sums += QStringLiteral(", max(lpad(CAST(octet_length(") + value + QStringLiteral(") + char_length(") + value +
                QStringLiteral(") AS text), ") + QString::number(kWeightDigits) + QStringLiteral(", '0') || ") + value +
                ')';
    }
    return QStringLiteral("SELECT count(*)") + sums + QStringLiteral(" FROM (") + m_sql + QStringLiteral("\n) AS t");
}

std::vector<int> ServerList::textColumns() const
{
    std::vector<int> texts;
    for (int c = 0; c < int(m_kinds.size()); ++c)
        if (m_kinds[size_t(c)] == FieldKind::Text)
            texts.push_back(c);
    return texts;
}

int ServerList::takeSums(const ResultColumns &out, const std::vector<int> &columns, const std::vector<int> &texts)
{
    const size_t added = 1 + columns.size() + texts.size(); // the count, totals and widths come last
    if (out.size() < added || out[out.size() - added]->numbers.empty())
        throw DbError(QStringLiteral("数据库服务器没有给出列表的合计"));
    const size_t count = out.size() - added;
    for (size_t i = 0; i < columns.size(); ++i)
        m_sums[columns[i]] = out[count + 1 + i]->numbers[0]; // NULL (no rows) is held as 0
    if (!texts.empty())
        m_widest.clear();
    for (size_t i = 0; i < texts.size(); ++i) {
        const ResultColumn &widest = *out[count + 1 + columns.size() + i];
        if (!widest.isNull(0))
            m_widest[texts[i]] = widest.textAt(0).mid(kWeightDigits);
    }
    return int(out[count]->numbers[0]);
}

int ServerList::readSums(const std::vector<int> &columns, bool widths)
{
    const std::vector<int> texts = widths ? textColumns() : std::vector<int>{};
    ResultColumns out;
    MakeRowSource(m_connection)->Run(sumsStatement(columns, texts), out);
    return takeSums(out, columns, texts);
}

QString ServerList::Widest(int column) const
{
    const auto it = m_widest.find(column);
    return it == m_widest.end() ? QString() : it->second;
}

void ServerList::summing(const std::vector<int> &summed)
{
    const std::vector<int> wanted = summed; // may be m_summed itself
    m_summed.clear();
    for (int c : wanted)
        if (m_kinds[size_t(c)] == FieldKind::Number || m_kinds[size_t(c)] == FieldKind::YesNo)
            m_summed.push_back(c);
    m_sums.clear();
}

int ServerList::Count(const std::vector<int> &summed)
{
    summing(summed);
    m_rows = readSums(m_summed, true);
    return m_rows;
}

int ServerList::CountWithFirstBatch(const std::vector<int> &summed)
{
    summing(summed);
    m_batches.clear();
    const std::vector<int> texts = textColumns();
    // Every row of the batch carries the count and totals; a list without rows gives one row
    // of them alone.
    auto batch = std::make_unique<Batch>();
    MakeRowSource(m_connection)
        ->Run(QStringLiteral("SELECT b.*, c.* FROM (") + sumsStatement(m_summed, texts) + QStringLiteral(") AS c LEFT JOIN (") +
                  batchStatement(0) + QStringLiteral(") AS b ON 1 = 1 ORDER BY b.list_position_"),
              batch->columns);
    m_rows = takeSums(batch->columns, m_summed, texts);
    batch->columns.resize(std::min(batch->columns.size(), m_names.size()));
    if (m_rows > 0 && sameColumns(batch->columns, m_kinds))
        m_batches.push_back(std::move(batch));
    return m_rows;
}

std::optional<double> ServerList::Sum(int column)
{
    if (const auto it = m_sums.find(column); it != m_sums.end())
        return it->second;
    if (m_kinds[size_t(column)] != FieldKind::Number && m_kinds[size_t(column)] != FieldKind::YesNo)
        return std::nullopt;
    readSums({column});
    m_summed.push_back(column);
    return m_sums[column];
}

bool ServerList::Sort(int column, bool desc)
{
    const FieldKind kind = column >= 0 ? m_kinds[size_t(column)] : FieldKind::Blob;
    // The statement's order, as the client keeps it: batches read in it (the open's first) stay.
    if (kind == FieldKind::Blob && m_sortColumn < 0)
        return true;
    m_batches.clear();
    m_sortColumn = -1;
    if (kind == FieldKind::Blob)
        return true;
    if (kind == FieldKind::Any)
        return false;
    m_sortColumn = column;
    m_desc = desc;
    // The first batch in the new order, read now: a text the server cannot put in GBK fails here.
    try {
        m_batches.push_back(read(0));
    } catch (const DbError &) {
        m_sortColumn = -1;
        return false;
    }
    return true;
}

// The rows at positions first + 1 .. first + a batch, in order.
QString ServerList::batchStatement(int first) const
{
    return QStringLiteral("SELECT * FROM (") + numbered() + QStringLiteral(") AS n WHERE n.list_position_ > ") +
           QString::number(first) + QStringLiteral(" AND n.list_position_ <= ") + QString::number(first + m_batchRows) +
           QStringLiteral(" ORDER BY n.list_position_");
}

// The rows at positions first + 1 .. first + a batch; no columns when they are not the list's.
std::unique_ptr<ServerList::Batch> ServerList::read(int first) const
{
    auto batch = std::make_unique<Batch>();
    batch->first = first;
    MakeRowSource(m_connection)->Run(batchStatement(first), batch->columns);
    batch->columns.resize(std::min(batch->columns.size(), m_names.size()));
    if (!sameColumns(batch->columns, m_kinds))
        batch->columns.clear();
    return batch;
}

const ResultColumns *ServerList::RowAt(int position, int &at)
{
    const int first = position - position % m_batchRows;
    // Batches read before the link was lost and connected again are read again: the server's
    // rows may have moved meanwhile (another counter sold, a restore).
    if (m_connection->Connects() != m_connects) {
        m_batches.clear();
        m_connects = m_connection->Connects();
    }
    auto it = std::find_if(m_batches.begin(), m_batches.end(), [first](const auto &b) { return b->first == first; });
    if (it != m_batches.end()) {
        std::rotate(m_batches.begin(), it, it + 1);
    } else {
        std::unique_ptr<Batch> batch;
        // A lost link closes the connection and the next read connects again: one more try. A
        // batch that could not be read is not kept, so that it is read at the next look instead
        // of showing empty rows until the list is opened again.
        for (int attempt = 0; attempt < 2 && !batch; ++attempt) {
            try {
                batch = read(first);
            } catch (const DbError &) {
            }
        }
        if (!batch)
            return nullptr; // the cells stay empty for now; the engine's text is the connection's last error
        m_connects = m_connection->Connects();
        m_batches.insert(m_batches.begin(), std::move(batch));
        if (m_batches.size() > kBatchesKept)
            m_batches.pop_back();
    }
    const Batch &batch = *m_batches.front();
    at = position - first;
    if (batch.columns.empty() || at >= int(batch.columns[0]->nulls.size()))
        return nullptr;
    return &batch.columns;
}

int ServerList::PositionOf(qint64 key)
{
    if (m_id < 0)
        return -1;
    ResultColumns out;
    try {
        MakeRowSource(m_connection)
            ->Run(QStringLiteral("SELECT n.list_position_ FROM (") + numbered() + QStringLiteral(") AS n WHERE n.[") +
                      m_names[size_t(m_id)] + QStringLiteral("] = ") + QString::number(key),
                  out);
    } catch (const DbError &) {
        return -1;
    }
    return out.size() == 1 && out[0]->numbers.size() == 1 ? int(out[0]->numbers[0]) - 1 : -1;
}

int ServerList::HeldPosition(qint64 key) const
{
    if (m_id < 0)
        return -1;
    for (const auto &batch : m_batches) {
        if (batch->columns.empty())
            continue;
        const ResultColumn &ids = *batch->columns[size_t(m_id)];
        for (size_t r = 0; r < ids.numbers.size(); ++r)
            if (!ids.nulls[r] && ids.numbers[r] == double(key))
                return batch->first + int(r);
    }
    return -1;
}

void ServerList::Replace(int position, const ResultColumns &fresh)
{
    int at = 0;
    if (RowAt(position, at)) {
        ResultColumns &columns = m_batches.front()->columns;
        for (size_t c = 0; c < columns.size(); ++c) {
            auto now = std::make_unique<ResultColumn>();
            now->name = columns[c]->name;
            now->kind = columns[c]->kind;
            for (int r = 0; r < int(columns[c]->nulls.size()); ++r) {
                if (r == at)
                    now->appendFrom(*fresh[c], 0);
                else
                    now->appendFrom(*columns[c], r);
            }
            columns[c] = std::move(now);
        }
    }
    // Totals are read again rather than adjusted: an adjusted total of amounts with cents
    // drifts from the total of the rows listed.
    Count(m_summed);
}

void ServerList::Remove(int position)
{
    const int first = position - position % m_batchRows;
    std::erase_if(m_batches, [first](const auto &b) { return b->first >= first; });
    Count(m_summed);
}

void ServerList::DropBatchOf(int position)
{
    const int first = position - position % m_batchRows;
    std::erase_if(m_batches, [first](const auto &b) { return b->first == first; });
}
