#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class Connection;
enum class FieldKind;

// One result column's values, kept by column: numbers as doubles, texts as UTF-8 in one
// buffer, so a list of 100,000 rows costs a few bytes a cell.
struct ResultColumn {
    QString name;
    QString table;  // the table and column it comes from, for blob writes
    QString origin;
    FieldKind kind{};
    std::vector<uint8_t> nulls;
    std::vector<double> numbers;
    std::vector<quint32> offsets{0}; // text i is [offsets[i], offsets[i+1])
    QByteArray text;
    std::vector<QByteArray> blobs;
    std::vector<QVariant> values;

    QString textAt(int r) const
    {
        const quint32 b = offsets[size_t(r)], e = offsets[size_t(r) + 1];
        return QString::fromUtf8(text.constData() + b, qsizetype(e - b));
    }
    bool isNull(int r) const;
    // Row r's text as UTF-8 bytes; a view with no data for NULL.
    QByteArrayView bytesAt(int r) const
    {
        if (nulls[size_t(r)])
            return QByteArrayView();
        const quint32 b = offsets[size_t(r)], e = offsets[size_t(r) + 1];
        return QByteArrayView(text.isNull() ? "" : text.constData() + b, qsizetype(e - b));
    }
    void clearValues();
    // Appends row r of another column of the same kind; r < 0 appends NULL.
    void appendFrom(const ResultColumn &from, int r);
};
using ResultColumns = std::vector<std::unique_ptr<ResultColumn>>;

// Where a query's rows come from: the engine behind a connection. A list reads its keys and
// the few columns it sorts and sums for every row, and the other columns only for the rows
// shown, by key.
class RowSource {
public:
    virtual ~RowSource() = default;
    // Runs a statement of the old dialect: its columns and its rows' values in order, every
    // row, or with maxRows >= 0 at most one row more than that (so that more rows show).
    // Returns the number of rows read; throws DbError.
    virtual int Run(const QString &sql, ResultColumns &out, int maxRows = -1) = 0;
    // Whether the engine reads the rows with given keys of this statement (narrowed by
    // "WHERE ID IN (...)") through a key or index, not by running the statement whole.
    virtual bool ReadsByKey(const QString &narrowed) = 0;
    // Whether the engine walks the rows of two statements alike (the same tables by the same keys
    // and indexes, no step that sorts), so both give their rows in the same order. An engine that
    // cannot tell says no.
    virtual bool WalksAlike(const QString &, const QString &) { return false; }
    // Runs a statement of two columns, a key and a text, handing each row's key and text (as
    // UTF-8 bytes, valid for the call only) to row, which returns false to stop; nothing is kept.
    // Returns the number of rows handed over.
    struct KeyedText {
        double key;
        bool keyNull;
        QByteArrayView text; // null data for NULL
    };
    virtual int EachKeyedText(const QString &sql, const std::function<bool(const KeyedText &)> &row);
    // Runs a statement of text columns, handing each cell's text (UTF-8 bytes, valid for the call
    // only; null data for NULL) with its column to cell, row by row; nothing is kept.
    virtual void EachText(const QString &sql, const std::function<void(int column, QByteArrayView text)> &cell);
};

std::unique_ptr<RowSource> MakeRowSource(Connection *connection);
