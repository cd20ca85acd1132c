#pragma once
#include "datalayer/changelog.h"
#include "datalayer/runsql.h"
#include "datalayer/transaction.h"

#include <QString>
#include <functional>

class Connection;
class QWidget;

// The writes a user asked for, and the checks at a press, that tell the user in a box when they are
// refused: the data layer below runs them and keeps the reason; these show it.

// RunSQL for a write the user asked for: a refusal shows the engine's reason in the
// standard error box, owned by owner. True when it ran.
bool RunSQLOrReport(const QString &sql, Connection &conn, QWidget *owner);

// RunSQLOrReport for a change or deletion of the row on screen: a statement that matched no
// row (deleted meanwhile) shows the notice Dialogs::kRowGone instead of passing for done.
RowWrite RunSQLOnRowOrReport(const QString &sql, Connection &conn, QWidget *owner);

// Shows what kept a write from happening: a refusal as a notice, an engine error in the standard
// error box. True when it was Done.
bool ReportTogether(Together outcome, Connection &conn, QWidget *owner);

// RunTogether for a write the user asked for: a refusal is shown as a notice, an engine error
// in the standard error box. True when it was written.
bool RunTogetherOrReport(Connection &conn, QWidget *owner, const std::function<void()> &work);

// Runs work, which gives the rows it changed, as one transaction for a write the user asked for:
// a refusal as a notice, an engine error in the standard error box, no row changed (the row is
// gone) as the notice Dialogs::kRowGone.
RowWrite RunRowWriteOrReport(Connection &conn, QWidget *owner, const std::function<int()> &work);

// LoggedRowWrite in a transaction of its own, reported like RunSQLOrReport: true when it ran,
// whether or not a row matched.
bool RunLoggedOrReport(Connection &conn, QWidget *owner, const QString &table, qint64 id, const QString &op,
                       const QString &sql);

// Permission at the press: true when the current user may do what only a senior user may;
// otherwise shows the refusal and gives false. A window opened earlier checks again here.
bool SeniorMay(QWidget *owner, const QString &refusal);
