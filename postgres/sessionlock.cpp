#include "postgres/sessionlock.h"

#include "datalayer/dberror.h"
#include "postgres/pgconnection.h"
#include "postgres/pgtimeouts.h"
#include "postgres/servertexts.h"

#include <QThread>
#include <algorithm>

namespace {
// The advisory lock's two keys: the program's own fixed number and the book's (one book per database).
constexpr qint64 kProgramKey = 1952805748;
constexpr qint64 kBookKey = 1;
const QString kKeys = QString::number(kProgramKey) + QStringLiteral(", ") + QString::number(kBookKey);
// How pg_locks shows a two-key advisory lock: classid, objid and objsubid = 2, in this database.
const QString kLockRows = QStringLiteral("FROM pg_locks WHERE locktype = 'advisory' AND classid = ") +
                          QString::number(kProgramKey) + QStringLiteral(" AND objid = ") + QString::number(kBookKey) +
                          QStringLiteral(" AND objsubid = 2 AND database = (SELECT oid FROM pg_database WHERE "
                                         "datname = current_database())");

bool ask(PgConnection &conn, const QString &sql)
{
    return conn.SelectNative(sql).rows.at(0).at(0).toBool();
}
} // namespace

void TakeSharedBookLock(PgConnection &conn)
{
    // A session lock taken twice is held twice: take it once.
    if (ask(conn, QStringLiteral("SELECT EXISTS (SELECT 1 ") + kLockRows +
                      QStringLiteral(" AND pid = pg_backend_pid() AND mode = 'ShareLock' AND granted)")))
        return;
    if (!ask(conn, QStringLiteral("SELECT pg_try_advisory_lock_shared(") + kKeys + QLatin1Char(')')))
        throw DbError(servertext::Busy);
}

void TakeExclusiveBookLock(PgConnection &conn, const QString &action)
{
    // The shared lock this connection holds does not stand in its own way. A counter that has
    // just closed holds its lock until its server process has ended, a moment later: try again
    // for two seconds before refusing.
    for (int attempt = 0;; ++attempt) {
        if (ask(conn, QStringLiteral("SELECT pg_try_advisory_lock(") + kKeys + QLatin1Char(')'))) {
            // Alone by the locks, but a counter that held the book before a server restart may
            // not have connected again yet.
            const int away = RecentCounters(conn, conn.CounterId(), ServerTimeouts().registeredMs);
            if (away == 0)
                return;
            ReleaseExclusiveBookLock(conn);
            throw DbError(servertext::CountersNotBack(away, action));
        }
        if (attempt == 20)
            throw DbError(servertext::OthersOpen(std::max(1, OtherCounters(conn)), action));
        QThread::msleep(100);
    }
}

void ReleaseExclusiveBookLock(PgConnection &conn)
{
    conn.SelectNative(QStringLiteral("SELECT pg_advisory_unlock(") + kKeys + QLatin1Char(')'));
}

int OtherCounters(PgConnection &conn)
{
    return int(conn.SelectNative(QStringLiteral("SELECT count(DISTINCT pid) ") + kLockRows +
                                 QStringLiteral(" AND pid <> pg_backend_pid()"))
                   .rows.at(0)
                   .at(0)
                   .toLongLong());
}

namespace {
const QString kRegister = QStringLiteral("tessaly_counters");

// Runs a statement on the register, making the table first when the book has none yet. False
// when the register cannot be used here (no right to make or write it, a read-only server).
bool onRegister(PgConnection &conn, const QString &sql, const QVariantList &params, PgRows *rows = nullptr)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            PgRows out = conn.SelectNative(sql, params);
            if (rows)
                *rows = std::move(out);
            return true;
        } catch (const DbError &) {
            if (!conn.Connected() || attempt == 1)
                return false;
        }
        // The likely reason: no register yet. Two counters making it at once: one wins.
        try {
            conn.ExecuteNative(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + kRegister +
                               QStringLiteral(" (counter text PRIMARY KEY, seen timestamptz NOT NULL)"));
        } catch (const DbError &) {
            if (!conn.Connected())
                return false;
        }
    }
    return false;
}
} // namespace

void RegisterCounter(PgConnection &conn, const QString &id)
{
    if (onRegister(conn,
                   QStringLiteral("INSERT INTO ") + kRegister +
                       QStringLiteral(" (counter, seen) VALUES ($1, now()) ON CONFLICT (counter) DO UPDATE SET seen = now()"),
                   {id}))
        conn.SetCounterId(id);
}

void UnregisterCounter(PgConnection &conn, const QString &id)
{
    onRegister(conn, QStringLiteral("DELETE FROM ") + kRegister + QStringLiteral(" WHERE counter = $1"), {id});
    conn.SetCounterId(QString());
}

int RecentCounters(PgConnection &conn, const QString &id, int withinMs)
{
    PgRows rows;
    if (!onRegister(conn,
                    QStringLiteral("SELECT count(*) FROM ") + kRegister +
                        QStringLiteral(" WHERE counter <> $1 AND seen > now() - make_interval(secs => $2)"),
                    {id, withinMs / 1000.0}, &rows))
        return 0;
    return int(rows.rows.at(0).at(0).toLongLong());
}

ExclusiveBookLock::~ExclusiveBookLock()
{
    try {
        ReleaseExclusiveBookLock(m_conn);
    } catch (const DbError &) {
        // A broken link: the server dropped the lock with the connection.
    }
}
