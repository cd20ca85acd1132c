#pragma once
#include "datalayer/rowsource.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <utility>

class PgConnection;

// What a connection's row sources take from the server's catalogue: where a column of a result
// comes from, by the server's table oid and column number (the schema's spelling of both), and
// how the file holds a column of a type an extension made (citext: text). Read once per
// connection in one statement for every table of the book, at the first list: over a slow link
// a look per table and one per type made the first open of each list two round trips dearer.
class PgOrigins {
public:
    // Empty names for a column that is not a table's (an expression).
    std::pair<QString, QString> Of(PgConnection &conn, unsigned table, int column);
    FieldKind KindOf(PgConnection &conn, unsigned type);
    void Clear()
    {
        m_names.clear();
        m_read.clear();
        m_textTypes.clear();
        m_catalogueRead = false;
    }

private:
    void readCatalogue(PgConnection &conn);
    void readTable(PgConnection &conn, unsigned table);
    void add(unsigned table, qint64 column, QString tableName, QString columnName);

    QHash<quint64, std::pair<QString, QString>> m_names; // table oid << 16 | column -> names
    QSet<unsigned> m_read; // tables whose names were read
    QSet<unsigned> m_textTypes; // types made by an extension that read as text
    bool m_catalogueRead = false;
};

// A query's rows from a book on a server, typed as the file gives them.
class PgRowSource : public RowSource {
public:
    PgRowSource(PgConnection &conn, PgOrigins &origins) : m_conn(conn), m_origins(origins) {}
    // With maxRows >= 0 a select asks the server for one row more than that, and no more.
    int Run(const QString &sql, ResultColumns &out, int maxRows = -1) override;
    // True when the server's plan reads the rows through the key's index ("ID IN (...)"),
    // without running the statement whole or scanning a large table for each batch.
    bool ReadsByKey(const QString &narrowed) override;
    // Rows received from the server by every row source of this program so far.
    static qint64 RowsReceived();

private:
    PgConnection &m_conn;
    PgOrigins &m_origins;
};
