#include "postgres/sessionlock.h"

#include "datalayer/dberror.h"
#include "postgres/pgconnection.h"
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
        if (ask(conn, QStringLiteral("SELECT pg_try_advisory_lock(") + kKeys + QLatin1Char(')')))
            return;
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

ExclusiveBookLock::~ExclusiveBookLock()
{
    try {
        ReleaseExclusiveBookLock(m_conn);
    } catch (const DbError &) {
        // A broken link: the server dropped the lock with the connection.
    }
}
