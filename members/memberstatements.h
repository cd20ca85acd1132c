#pragma once
#include <QDate>
#include <QString>

class Connection;

// The lists of 会员管理 and the figures its reports show, in the old dialect for both engines.

// The members with their customer, level, stored value and points; filter (typed text, empty: all)
// matches the card code, mobile, phone or name.
QString MemberListStatement(const QString &filter);
// A member's rows of one ledger (tables::StoredValue or tables::Points), newest first.
QString MemberLedgerRowsStatement(const QString &table, qint64 memberId);

// The statement (会员对账单) of the stored value over from..to (whole days): a first row 期初余额,
// the period's rows with the amount under 收入 or 支出 and the balance after each, a last row
// 期末余额. Rows in time order (ties by key). On a server (onServer) each balance is a running sum
// (a window function, which the file's engine lacks), the same figures at a cost that grows with the
// rows and not with their square.
QString MemberStatementStatement(qint64 memberId, const QDate &from, const QDate &to, bool onServer = false);
struct MemberStatementFigures {
    qint64 openingFen = 0, inFen = 0, outFen = 0, closingFen = 0;
};
// The same figures from the ledger itself: closing = opening + in − out.
MemberStatementFigures ReadMemberStatementFigures(Connection &conn, qint64 memberId, const QDate &from,
                                                  const QDate &to);

// Stored value and points every member held at the end of a day (储值负债表): members holding
// either, by card code.
QString LiabilityStatement(const QDate &day);
