/*
 * Finds the earliest close in 日结 that is not 已撤销 and falls on or after a write's day, and refuses
 * any write that such a close covers by throwing WriteRefused.
 */
#include "datalayer/closeddays.h"

#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/transaction.h"

QString ClosedDayStatement(const QDate &day)
{
    // A stored date may carry a time of day; the close covers the whole of its day.
    return QStringLiteral("Select min(date(日期)) From 日结 where 已撤销 = 0 and date(日期) >= ") +
           QuotedStr(day.toString(QStringLiteral("yyyy-MM-dd")));
}

QDate ClosedDayCovering(Connection &conn, const QDate &day)
{
    if (!day.isValid())
        return {};
    Query q(&conn, QStringLiteral("closed day"));
    q.Reopen(ClosedDayStatement(day));
    // The day comes back as yyyy-MM-dd text and is read with the same format: a close on the 5th
    // covers a write dated the 1st, but not one dated the 6th.
    return q.IsEmpty() ? QDate() : QDate::fromString(q.Text(0, 0), QStringLiteral("yyyy-MM-dd"));
}

QString ClosedDayNotice(const QDate &closed)
{
    return DateToStr(closed) + QStringLiteral(" 已日结，该日及以前的账目不能再录入、修改或删除!");
}

void RefuseClosedDays(Connection &conn, const QList<QDate> &days)
{
    // Stops at the first covered day, so the notice names that day's close.
    for (const QDate &day : days)
        if (const QDate closed = ClosedDayCovering(conn, day); closed.isValid())
            throw WriteRefused(ClosedDayNotice(closed));
}
