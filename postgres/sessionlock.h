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

// The counters' register. The session lock goes with the connection, so after a server restart
// no counter holds one until it has connected again: a counter that writes also keeps a row of
// its own in tessaly_counters (kept outside the book: copies and restores never touch it) and
// renews it on each heartbeat, and the exclusive lock is refused while another counter's row is
// younger than ServerTimeouts().registeredMs. A counter that closes deletes its row.
// Registers (or renews) this connection's counter under id; a server that lets nobody make the
// table or write it leaves the lock alone to rule.
void RegisterCounter(PgConnection &conn, const QString &id);
void UnregisterCounter(PgConnection &conn, const QString &id);
// Counters other than id heard of within the last withinMs milliseconds.
int RecentCounters(PgConnection &conn, const QString &id, int withinMs);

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
