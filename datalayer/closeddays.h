#pragma once
#include <QDate>
#include <QList>
#include <QString>

class Connection;

// A day with a close in 日结 that is not 已撤销 is closed: no sale, correction, debt row,
// expense or return dated on or before it may be written any more, so the drawer counted that
// evening stays what the books say.

// The closed day that covers a write dated `day` (the first closed day on or after it), or an
// invalid date when the day is open.
QDate ClosedDayCovering(Connection &conn, const QDate &day);
// The statement that finds it: one row, the day as yyyy-MM-dd or NULL.
QString ClosedDayStatement(const QDate &day);

// The notice that refuses a write covered by the close of `closed`.
QString ClosedDayNotice(const QDate &closed);

// Throws WriteRefused with the notice when any of the days is covered by a close; call it inside
// the write's transaction, before anything is written. Invalid dates are skipped.
void RefuseClosedDays(Connection &conn, const QList<QDate> &days);
