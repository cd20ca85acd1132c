#pragma once
#include "datalayer/rowsource.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <utility>

class PgConnection;

// Where a column of a result comes from, by the server's table oid and column number: the
// schema's spelling of both, read from the catalogue once per table and connection.
class PgOrigins {
public:
    // Empty names for a column that is not a table's (an expression).
    std::pair<QString, QString> Of(PgConnection &conn, unsigned table, int column);
    void Clear()
    {
        m_names.clear();
        m_read.clear();
    }

private:
    QHash<quint64, std::pair<QString, QString>> m_names; // table oid << 16 | column -> names
    QSet<unsigned> m_read; // tables whose names were read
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
