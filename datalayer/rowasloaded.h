#pragma once
#include "datalayer/schema.h"

#include <QString>
#include <QVariant>
#include <vector>

class Connection;
class Query;

// A row as a screen showed it when the clerk began editing: its table, its key and the values of
// its stored columns (pictures aside). A correction or deletion from that screen is written only
// while the row still holds them (HoldAsLoaded), so that a row another counter changed meanwhile
// is refused instead of overwritten.
class RowAsLoaded {
public:
    RowAsLoaded() = default;
    // The current row of list, a statement over table: the table's columns the list holds
    // (columns the statement works out are no part of the row). Empty when the list is.
    static RowAsLoaded FromList(const Query &list, const QString &table);
    // The row as stored now; empty when it is gone.
    static RowAsLoaded Read(Connection &conn, const QString &table, qint64 id);

    const QString &Table() const { return m_table; }
    qint64 Id() const { return m_id; }
    bool IsEmpty() const { return m_id < 0; }
    // The same values, numbers alike to the millionth (see StillCondition).
    bool SameValues(const RowAsLoaded &other) const;
    // The condition " AND ..." that the row still holds these values, in the engine's terms: a
    // NULL as IS NULL, texts exactly (letter case too, where the books compare without it),
    // numbers to within half a millionth (the loaded double against the file's double or the
    // server's numeric: exact to every decimal the books store), dates as stored, yes/no as such.
    QString StillCondition(bool onServer) const;

private:
    struct Value {
        QString column;
        ColumnType type;
        QVariant value; // invalid: NULL
    };
    QString m_table;
    qint64 m_id = -1;
    std::vector<Value> m_values;
};

// Inside the caller's transaction: checks that the row still holds what was loaded and keeps it
// so until the transaction ends (a row lock on the server; on the file the write transaction
// holds every other writer off). False when the row is gone; WriteRefused(changed) when it is
// there with other values.
bool HoldAsLoaded(Connection &conn, const RowAsLoaded &row, const QString &changed);

// HoldAsLoaded, then LoggedRowWrite of sql (a change or deletion of that row), both inside the
// caller's transaction. Gives the rows changed: 0 when the row is gone.
int LoggedWriteAsLoaded(Connection &conn, const RowAsLoaded &row, const QString &op, const QString &sql,
                        const QString &changed);

// After a refused write of the loaded row: the list reads the row again (Query::RequeryRow).
// True when the list now shows it with other values than were loaded: the screen loads it again,
// so that what it shows, and a further write, go by what is stored.
bool ChangedSinceLoaded(Query &list, const RowAsLoaded &loaded);
