#pragma once
#include "datalayer/rowsource.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Connection;

// A long list of a book on a database server, read by position: the server counts the rows,
// sums the footer columns and sorts, and sends only the batches of rows that are shown. Over
// a slow link opening such a list costs about one batch, whatever its length.
// Rows are numbered by the server each time a batch is read, so a row another counter adds or
// deletes moves the rows after it; the list's own writes are followed by RefreshRow.
class ServerList {
public:
    // The columns' names and kinds are those of the statement's first rows.
    ServerList(Connection *connection, const QString &sql, const ResultColumns &columns, int batchRows);

    // Counts the rows, totals the given number columns and finds each text column's widest value
    // in one statement. Throws DbError.
    int Count(const std::vector<int> &summed);
    // The same, with the list's first batch read by that statement too: a long list opens in
    // two round trips (its first rows, then this), not three. Throws DbError.
    int CountWithFirstBatch(const std::vector<int> &summed);
    int Rows() const { return m_rows; }
    // The total of a number column, exact to its stored decimals; none for other columns.
    std::optional<double> Sum(int column);
    // The value of a text column that takes the most room over every row, as the list was opened
    // (a character written in three bytes or more counting two); empty when it has none.
    QString Widest(int column) const;

    // Sorts on the server in the order the client gives: texts by the GBK bytes of their lower
    // case, numbers as numbers, NULLs first ascending and last descending, ties in the
    // statement's order. False (and the statement's order) when the server cannot.
    bool Sort(int column, bool desc);
    bool Sorted() const { return m_sortColumn >= 0; }

    // The batch holding a position (0-based) and the row in it; nullptr when the server no
    // longer gives that position or the read failed.
    const ResultColumns *RowAt(int position, int &at);
    // The position of the row with this key in the current order, or -1.
    int PositionOf(qint64 key);
    // The position of a row with this key among the batches held, or -1.
    int HeldPosition(qint64 key) const;
    // After a write to the row at a held position: its new values in place, or the row gone
    // (the count and totals read again, the batches after it re-read). Throws DbError.
    void Replace(int position, const ResultColumns &fresh);
    void Remove(int position);
    void DropBatchOf(int position);

private:
    struct Batch {
        int first = 0;
        ResultColumns columns;
    };
    QString numbered() const;
    QString batchStatement(int first) const;
    std::unique_ptr<Batch> read(int first) const;
    // The count and totals; texts: the text columns whose widest value comes along.
    QString sumsStatement(const std::vector<int> &columns, const std::vector<int> &texts) const;
    int readSums(const std::vector<int> &columns, bool widths = false);
    // Takes the count, the totals and the widest texts from the first row of a result's last columns.
    int takeSums(const ResultColumns &out, const std::vector<int> &columns, const std::vector<int> &texts);
    std::vector<int> textColumns() const;
    void summing(const std::vector<int> &summed);

    Connection *m_connection;
    QString m_sql;
    std::vector<QString> m_names;
    std::vector<FieldKind> m_kinds;
    int m_id = -1;
    int m_batchRows;
    int m_rows = 0;
    std::vector<int> m_summed;
    std::map<int, double> m_sums;
    std::map<int, QString> m_widest;
    int m_sortColumn = -1;
    bool m_desc = false;
    std::vector<std::unique_ptr<Batch>> m_batches; // the most recently read first
    int m_connects; // the connection's connects when the batches were read
};
