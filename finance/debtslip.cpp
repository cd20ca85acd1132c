/*
 * Builds the printable slip for one row of the debt ledger 欠款管理. DebtSlipFor reads the row and
 * then reuses the same query for the customer's ledger up to that row. SumDebts turns that ledger
 * into the balance printed on the slip.
 */
#include "finance/debtslip.h"

#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "finance/debtstatements.h"

QString DebtBalanceStatement(const QString &customer, const QDate &date, qint64 id)
{
    const QString day = QuotedStr(DateToStr(date));
    // Within the row's own date, ID order stands for entry order. A row with ID 40 on its date
    // counts rows 38 and 40 of that day, but not row 41.
    return QStringLiteral("Select 项目,金额 From 欠款管理 where 客户名称=") + QuotedStr(customer) +
           QStringLiteral(" and (日期<") + day + QStringLiteral(" or (日期=") + day + QStringLiteral(" and ID<=") +
           QString::number(id) + QStringLiteral("))");
}

std::optional<DebtSlip> DebtSlipFor(qint64 id, Connection &conn, const QString &handler, const QDateTime &printed)
{
    Query q(&conn, QStringLiteral("debtslip"));
    q.Reopen(QStringLiteral("Select * From 欠款管理 where ID = ") + QString::number(id));
    if (q.IsEmpty())
        return std::nullopt;
    DebtSlip slip;
    slip.customer = q.FieldByName(QStringLiteral("客户名称")).AsString();
    slip.item = q.FieldByName(QStringLiteral("项目")).AsString();
    slip.amount = q.FieldByName(QStringLiteral("金额")).AsFloat();
    slip.date = q.FieldByName(QStringLiteral("日期")).AsDateTime().date();
    slip.handler = handler;
    slip.printed = printed;
    // The balance is debts minus repayments up to and including this row: 500 owed and 300 repaid
    // print a balance of 200.
    q.Reopen(DebtBalanceStatement(slip.customer, slip.date, id));
    slip.balance = StrToFloat(SumDebts(q).balance);
    return slip;
}
