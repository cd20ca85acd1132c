#pragma once
#include <QString>

class PgConnection;

// Who may do what while other counters work on a book on the server. Each counter holds a
// shared session lock on the book (a PostgreSQL advisory lock, held by the connection and
// dropped by the server when the connection ends, however it ends). Restore, compaction and
// schema upgrades need the exclusive one, which only a counter alone with the book gets.

// Takes the shared lock, once per connection. Throws DbError(servertext::Busy) when another
// counter holds the exclusive lock (a restore under way): the counter does not wait for it.
void TakeSharedBookLock(PgConnection &conn);

// Takes the exclusive lock for action (exclusiveaction::...). Throws
// DbError(servertext::OthersOpen(n, action)) when n other counters hold the book.
void TakeExclusiveBookLock(PgConnection &conn, const QString &action);
// Gives the exclusive lock back; the shared one stays.
void ReleaseExclusiveBookLock(PgConnection &conn);

// How many other connections hold a lock on this book.
int OtherCounters(PgConnection &conn);

// The exclusive lock for the length of a scope.
class ExclusiveBookLock {
public:
    ExclusiveBookLock(PgConnection &conn, const QString &action) : m_conn(conn) { TakeExclusiveBookLock(conn, action); }
    ~ExclusiveBookLock();
    ExclusiveBookLock(const ExclusiveBookLock &) = delete;
    ExclusiveBookLock &operator=(const ExclusiveBookLock &) = delete;

private:
    PgConnection &m_conn;
};
