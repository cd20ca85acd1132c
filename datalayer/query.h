#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <vector>

class Connection;
class Query;
class TextOrder;
class ServerList;
struct ResultColumn;

// How a result column holds its values, from the declared type of its table column.
enum class FieldKind { Number, Text, Date, YesNo, Blob, Any };

// One field of the current row (the old TField): read-only access by type.
class Field {
public:
    Field(const Query *query, int column, int row) : m_query(query), m_column(column), m_row(row) {}
    QString FieldName() const;
    FieldKind Kind() const;
    bool IsNull() const;
    // The general number format for numbers, empty for NULL, True/False for yes/no.
    QString AsString() const;
    // NULL gives 0; a text that is not a number raises the conversion error.
    double AsFloat() const;
    qint64 AsInteger() const;
    bool AsBoolean() const;
    QDateTime AsDateTime() const;
    QVariant Value() const;
    QByteArray AsBytes() const;

private:
    const Query *m_query;
    int m_column;
    int m_row;
};

// A client-side dataset (the old ADOQuery), addressed by a current row. A short result is
// fetched whole. A long one keeps only its keys (ID) and the columns it sorts or sums for
// every row, in the statement's order, and reads the other columns by key in batches of
// rows as they are shown: the rows stay those of the statement when it ran, in its order.
class Query : public QObject {
    Q_OBJECT
public:
    Query(Connection *connection, const QString &name, QObject *parent = nullptr);
    ~Query() override;

    Connection *connection() const { return m_connection; }
    void SetConnection(Connection *connection) { m_connection = connection; }

    void Close();
    // A new statement drops the in-memory sort; Requery keeps both.
    void ClearSQL() { SetSQL(QString()); }
    void SetSQL(const QString &sql)
    {
        if (sql != m_sql)
            m_sort.clear();
        m_sql = sql;
    }
    void AddSQL(const QString &line) { SetSQL(m_sql.isEmpty() ? line : m_sql + ' ' + line); }
    QString SQL() const { return m_sql; }
    void Open();    // throws DbError; runs the statement of the old dialect
    void Requery(); // runs the same statement again, keeping the order; the first row is current
    // Closes, sets the statement and opens: an open query then shows the new statement's rows
    // (Open alone leaves an open query as it is). The same statement keeps the in-memory sort,
    // another drops it; a statement that fails leaves the query closed.
    void Reopen(const QString &sql);
    bool Active() const { return m_active; }
    bool Paged() const { return m_paged; } // rows read in batches, by key
    // After a write to one row: re-reads the row with this key (column ID) through the statement
    // instead of the whole list. Its values change in place where it stands; a row the statement
    // no longer gives leaves the list. False when the row cannot be read this way (no ID column,
    // a key the list does not hold): the caller requeries.
    bool RefreshRow(qint64 key);
    // RefreshRow, or Requery when the row cannot be read alone.
    void RequeryRow(qint64 key)
    {
        if (!RefreshRow(key))
            Requery();
    }

    int RecordCount() const { return m_rows; }
    bool IsEmpty() const { return m_rows == 0; }
    int RecNo() const { return m_rows ? m_current + 1 : 0; } // 1-based, 0 when empty
    void SetRecNo(int recNo);
    void First() { SetRecNo(1); }
    void Last() { SetRecNo(m_rows); }
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }

    int FieldCount() const { return int(m_columns.size()); }
    QString FieldName(int column) const;
    FieldKind Kind(int column) const;
    int FieldIndex(const QString &name) const; // -1 when absent; names are case-insensitive
    Field FieldByName(const QString &name) const; // throws DbError when absent
    Field Fields(int column) const;
    Field Cell(int row, int column) const { return Field(this, column, row); } // row in sort order

    // Cell access in the current sort order, for models and sums.
    bool IsNull(int row, int column) const;
    double Number(int row, int column) const; // NULL and texts give 0
    QString Text(int row, int column) const;   // as Field::AsString
    QVariant Value(int row, int column) const;
    QByteArray Bytes(int row, int column) const;

    // In-memory sort: "col ASC", "col DESC" or empty for the statement's own order.
    void SetSort(const QString &sort);
    QString Sort() const { return m_sort; }

    // The sum of Number over every row (a footer's total), read in one pass when the column
    // is not held for every row yet.
    double Sum(int column);
    // For each column, the few texts that take the most room (a character CJK writes wide
    // counting two), over every row: a long list's are handed over by the engine in one pass for
    // all the columns and not kept. On a server, the widest the server found when it counted the
    // list, with the first batch's. Found once until the rows are read again (a sort keeps them).
    // For a grid's widths.
    std::vector<QStringList> WidestTexts(const std::vector<int> &columns, int count = 4);
    // Columns whose values a long result keeps for every row from its next run (a grid's
    // summed columns), so their totals need no pass of their own.
    void KeepFields(const QStringList &names);
    // Results longer than this many rows are read in batches (at least one batch).
    static void SetPagedAbove(int rows);
    static int BatchRows(); // rows read by key at a time
    // On a database server, results longer than this many rows (and paged) are read by
    // position: counted, summed and sorted by the server, only the rows shown sent.
    static void SetServerPagedAbove(int rows);

    // Image columns, read and written through the dataset, never through SQL text.
    QByteArray ReadBlob(const QString &field) const;
    void WriteBlob(const QString &field, const QByteArray &bytes); // throws DbError

    // The key (column ID) of the current row, or -1.
    qint64 CurrentKey() const;

signals:
    void rowsReset();                    // opened, closed, requeried or re-sorted
    void currentChanged(int row);        // the current row moved (0-based, -1 none)
    void rowChanged(int row);            // one row's values changed in place

private:
    friend class Field;
    struct Batch;
    struct Place {
        const ResultColumn *column = nullptr; // nullptr: no value (a row the engine no longer gives)
        int at = 0;
    };
    int storageRow(int row) const { return m_order[size_t(row)]; }
    Place place(int row, int column) const;
    const Batch *batchOf(int row) const;
    bool readsStretch(qint64 low, qint64 high) const;
    void dropBatches() const;
    int run(const QString &sql, std::vector<std::unique_ptr<ResultColumn>> &out, int maxRows = -1) const;
    void fetch();
    bool fetchPaged(std::vector<std::unique_ptr<ResultColumn>> &firstRows);
    void keepResident(std::vector<int> columns);
    QString narrowStatement(const QString &select) const;
    int runNarrow(const QString &select, std::vector<std::unique_ptr<ResultColumn>> &out) const;
    bool rankTexts(int column);
    void noteKeyOrder();
    int storageRowOfKey(qint64 key) const;
    bool readKeyedRow(qint64 key, Query &fresh) const;
    void replaceStorageRow(int r, const Query &fresh);
    void removeStorageRow(int r);
    void applySort();
    void setCurrent(int row);
    QString sourceTable() const;
    bool fetchOnServer(const std::vector<std::unique_ptr<ResultColumn>> &firstRows);
    bool refreshOnServer(qint64 key);

    Connection *m_connection;
    QString m_sql;
    QString m_sort;
    bool m_active = false;
    int m_rows = 0;
    int m_current = 0;
    bool m_eof = true;
    bool m_bof = true;
    std::vector<std::unique_ptr<ResultColumn>> m_columns;
    std::vector<int> m_order; // sort order -> storage row
    bool m_paged = false;
    std::vector<uint8_t> m_resident; // per column: values held for every row
    QStringList m_keep;
    mutable std::vector<std::unique_ptr<Batch>> m_batches; // the most recently read first
    int m_keyOrder = 0; // the held keys ascending (1), descending (-1) or neither
    mutable int m_readsStretch = -1; // whether the engine reads a stretch of keys by key: -1 not asked yet
    std::unique_ptr<ServerList> m_server; // a long list read by position on a server
    bool m_serverRefused = false;         // the server cannot sort it as the client does: read by key
    std::unique_ptr<TextOrder> m_ranked;  // a long list's sorted text column, ranked, not held
    int m_rankedColumn = -1;
    std::map<int, QStringList> m_widest; // WidestTexts' findings since the rows were read
};
