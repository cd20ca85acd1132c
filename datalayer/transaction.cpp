#include "datalayer/transaction.h"

#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/dialogtexts.h"

void RollBackFailed(Connection &conn)
{
    try {
        conn.Rollback();
    } catch (const DbError &) {
        // The engine has already rolled back (the file does so on some errors), or the link
        // broke and the server dropped the transaction with it.
    }
}

Together RunTogether(Connection &conn, const std::function<void()> &work)
{
    Together outcome = Together::Done;
    QString reason;
    try {
        conn.BeginTransaction();
        work();
        conn.Commit();
        conn.SetLastError(QString());
        return Together::Done;
    } catch (const WriteRefused &e) {
        outcome = Together::Refused;
        reason = e.text();
    } catch (const DbError &e) {
        outcome = Together::Failed;
        reason = e.text();
    } catch (const std::exception &e) {
        outcome = Together::Failed;
        reason = QString::fromUtf8(e.what());
    } catch (...) {
        RollBackFailed(conn);
        throw;
    }
    RollBackFailed(conn);
    conn.SetLastError(reason);
    return outcome;
}

