#pragma once
#include "printing/receiptdoc.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>

class Connection;
struct ReceiptSettings;

// The day close (日结): what the books say the drawer should hold at the end of a day, the cash
// counted against it, and the row of 日结 that closes the day.

// A day's money by payment method, read from the rows the statistics count: the sales' 实收款
// (of 毛茶 and 净茶 sales), the debt ledger's cash repayments, the cash expenses and the cash paid
// to suppliers from the drawer (供应商往来, less reversals). A row without a method counts as 现金.
// The sales a day's takings count, by method: 付款方式, 笔数 (sales), 实收款; methods with sales only.
QString TakingsByMethodStatement(const QDate &day);

// A sale paid from a member's stored value is takings (储值) but puts no money in the drawer; its
// money part counts under its method. A top-up is money received but no takings: in cash it is
// drawer money. The stored value outstanding is what the shop owes its members at the close.
struct DayTakings {
    QDate day;
    std::array<double, 4> byMethod{}; // money received for sales, in the order of kPaymentMethods
    double cashRepayments = 0;
    double cashExpenses = 0;
    double cashToSuppliers = 0;
    double storedValue = 0;         // takings paid from stored value
    std::array<double, 4> topUps{}; // top-ups (less their reversals) by method, no takings
    double outstanding = 0;         // stored value owed to members at the end of the day

    // The takings: money for sales and the part paid from stored value.
    double Total() const;
    double TopUpTotal() const;
};
DayTakings ReadDayTakings(Connection &conn, const QDate &day);

// The cash the drawer should hold: the opening float + cash takings + cash repayments + cash
// top-ups − cash expenses − cash paid to suppliers from the drawer, to the fen.
double ExpectedCash(double openingFloat, const DayTakings &t);

// What left the drawer on the day, in the order it left: 项目 (支出 or 付供应商), 摘要 (the expense's
// 事项, the supplier), 金额, 用户, 时间.
QString DrawerOutStatement(const QDate &day);

// Notes and coins as the shop counts them, largest first.
inline constexpr std::array<double, 8> kDenominations{100, 50, 20, 10, 5, 1, 0.5, 0.1};
// The cash of so many of each denomination, to the fen.
double CountedCash(const std::array<int, 8> &counts);

// One close as 日结 stores it.
struct DayCloseRecord {
    qint64 id = -1;
    DayTakings takings;
    double openingFloat = 0, expected = 0, counted = 0, difference = 0, floatLeft = 0;
    QString user;
    QDateTime time;
};
// The close of a day from its takings and the counted drawer: expected cash and difference filled in.
DayCloseRecord MakeDayClose(const DayTakings &t, double openingFloat, double counted, double floatLeft,
                            const QString &user, const QDateTime &time);

// Stores the close inside the caller's transaction; a day already closed (and not reopened) is
// refused (WriteRefused) with kDayAlreadyClosed. Gives the new row's key.
qint64 StoreDayClose(Connection &conn, const DayCloseRecord &close);
// The key of the day's close not reopened, -1 when the day is open: a second close is refused
// before anything is asked, and the window shows the close that stands.
qint64 DayCloseOf(Connection &conn, const QDate &day);
inline const QString kDayAlreadyClosed = QStringLiteral("该日已经日结，不能再次日结；如需重做请先撤销该日的日结!");

// The float the last close before `day` left for the next day (its 留底); 0 when there is none.
double FloatLeftBefore(Connection &conn, const QDate &day);

// The stored close with this key (the repayments and expenses read again from the day's rows);
// an id of -1 when it is gone.
DayCloseRecord ReadDayClose(Connection &conn, qint64 id);

// Every close, newest day first, for the list of the window.
QString DayCloseListStatement();

// Reopens a closed day inside the caller's transaction: 已撤销 set on the close, the change log
// records it with the reason. Gives the rows changed (0: gone); a close reopened already is
// refused (WriteRefused) with kDayAlreadyReopened.
int ReopenDay(Connection &conn, qint64 closeId, const QString &reason);
inline const QString kDayAlreadyReopened = QStringLiteral("此日结已经撤销!");

// The close as the receipt printer prints it (the Z report).
ReceiptDoc DayCloseDoc(const DayCloseRecord &close, const ReceiptSettings &settings, const QDateTime &printed);

// Money to the fen, as the close stores it.
double ToFen(double yuan);
