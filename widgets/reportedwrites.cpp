/*
 * Wraps the data layer's writes so each failure reaches the user in a box, read from the
 * connection's last error. The row variants also check that a row changed and show
 * Dialogs::kRowGone when none did.
 */
#include "widgets/reportedwrites.h"

#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "widgets/dialogs.h"

bool RunSQLOrReport(const QString &sql, Connection &conn, QWidget *owner)
{
    if (RunSQL(sql, conn))
        return true;
    Dialogs::ShowError(owner, conn.LastError());
    return false;
}

RowWrite RunSQLOnRowOrReport(const QString &sql, Connection &conn, QWidget *owner)
{
    if (!RunSQLOrReport(sql, conn, owner))
        return RowWrite::Refused;
    // RowsAffected is read after the statement ran; zero means its condition matched no row.
    if (conn.RowsAffected() > 0)
        return RowWrite::Done;
    Dialogs::Notice(owner, Dialogs::kRowGone);
    return RowWrite::NoRow;
}

bool ReportTogether(Together outcome, Connection &conn, QWidget *owner)
{
    switch (outcome) {
    case Together::Done:
        return true;
    case Together::Refused:
        Dialogs::Notice(owner, conn.LastError());
        return false;
    case Together::Failed:
        Dialogs::ShowError(owner, conn.LastError());
        return false;
    }
    // Only an outcome outside the three cases reaches this; it counts as not written.
    return false;
}

bool RunTogetherOrReport(Connection &conn, QWidget *owner, const std::function<void()> &work)
{
    return ReportTogether(RunTogether(conn, work), conn, owner);
}

RowWrite RunRowWriteOrReport(Connection &conn, QWidget *owner, const std::function<int()> &work)
{
    // Set by reference inside the transaction and read only after RunTogetherOrReport reports
    // success.
    int rows = 0;
    if (!RunTogetherOrReport(conn, owner, [&] { rows = work(); }))
        return RowWrite::Refused;
    if (rows > 0)
        return RowWrite::Done;
    Dialogs::Notice(owner, Dialogs::kRowGone);
    return RowWrite::NoRow;
}

bool RunLoggedOrReport(Connection &conn, QWidget *owner, const QString &table, qint64 id, const QString &op,
                       const QString &sql)
{
    return RunTogetherOrReport(conn, owner, [&] { LoggedRowWrite(conn, table, id, op, sql); });
}

bool SeniorMay(QWidget *owner, const QString &refusal)
{
    // Any permission but an ordinary user's passes with no notice. It is read from the client
    // state at each call, so a later change counts.
    if (!IsOrdinaryUser(Client().currentPermission))
        return true;
    Dialogs::Notice(owner, refusal);
    return false;
}
