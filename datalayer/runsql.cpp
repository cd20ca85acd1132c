/*
 * Runs statements on a connection, turning a DbError into false with its text kept as the
 * connection's last error, cleared on success; RunSQLTogether runs them in one transaction,
 * rolling back on the first failure.
 */
#include "datalayer/runsql.h"

#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/dialogtexts.h"
#include "datalayer/transaction.h"

bool RunSQL(const QString &sql, Connection &conn)
{
    try {
        conn.Execute(sql);
        conn.SetLastError(QString());
        return true;
    } catch (const DbError &e) {
        conn.SetLastError(e.text());
        return false;
    }
}

bool RunSQLTogether(const QStringList &statements, Connection &conn)
{
    try {
        conn.BeginTransaction();
        for (const QString &sql : statements)
            conn.Execute(sql);
        conn.Commit();
        conn.SetLastError(QString());
        return true;
    } catch (const DbError &e) {
        const QString reason = e.text();
        RollBackFailed(conn);
        // Set after the rollback, so the statement's reason is what finally stays in the last
        // error.
        conn.SetLastError(reason);
        return false;
    }
}

