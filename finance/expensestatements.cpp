/*
 * Builds the SQL for 支出管理 by concatenation and performs the expense writes. Text values are quoted
 * with QuotedStr, and amounts are written unquoted through FormatGeneral. Every write first
 * refuses closed days, then either inserts with change logging or changes or deletes only if the
 * row still matches what the window loaded, returning the affected row count.
 */
#include "finance/expensestatements.h"

#include "datalayer/changelog.h"
#include "datalayer/closeddays.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/schema.h"
#include "finance/statisticsstatements.h"

QString ExpenseListStatement()
{
    return QStringLiteral("Select * From 支出管理 Order By 日期 DESC");
}

QString ExpenseDayStatement(const QDate &day)
{
    // The day is embedded through DateLiteral, while inserts and updates store it through
    // QuotedStr(DateToStr).
    return QStringLiteral("Select * From 支出管理 where 日期 =") + DateLiteral(day) + QStringLiteral(" Order By 日期 DESC");
}

QString ExpenseInsertStatement(const QDate &day, double amount, const QString &description,
                               const QString &paymentMethod)
{
    // The column list ends with 用户 and 时间, so WriterValues must supply exactly those two values.
    return QStringLiteral("insert into 支出管理(日期,金额,事项,付款方式,用户,时间)values(") + QuotedStr(DateToStr(day)) +
           u',' + FormatGeneral(amount) + u',' + QuotedStr(description) + u',' + QuotedStr(paymentMethod) + u',' +
           WriterValues() + u')';
}

QString ExpenseUpdateStatement(qint64 id, const QDate &day, double amount, const QString &description,
                               const QString &paymentMethod)
{
    // 用户 and 时间 are left as they were when the row was inserted.
    return QStringLiteral("UPDATE 支出管理 SET 日期=") + QuotedStr(DateToStr(day)) + QStringLiteral(",金额=") +
           FormatGeneral(amount) + QStringLiteral(",事项=") + QuotedStr(description) + QStringLiteral(",付款方式=") +
           QuotedStr(paymentMethod) + QStringLiteral(" WHERE ID = ") + QString::number(id);
}

void AddExpense(Connection &conn, const QDate &day, double amount, const QString &description,
                const QString &paymentMethod)
{
    RefuseClosedDays(conn, {day});
    LoggedRowInsert(conn, tables::Expenses, ExpenseInsertStatement(day, amount, description, paymentMethod));
}

int ChangeExpense(Connection &conn, const RowAsLoaded &loaded, const QDate &day, double amount,
                  const QString &description, const QString &paymentMethod)
{
    // Both the stored day, read before the change, and the new day are checked, so moving an
    // expense into or out of a closed day is refused.
    RefuseClosedDays(conn, {RowDay(conn, tables::Expenses, loaded.Id()), day});
    return LoggedWriteAsLoaded(conn, loaded, changeop::Change,
                               ExpenseUpdateStatement(loaded.Id(), day, amount, description, paymentMethod),
                               kExpenseChanged);
}

int DeleteExpense(Connection &conn, const RowAsLoaded &loaded)
{
    RefuseClosedDays(conn, {RowDay(conn, tables::Expenses, loaded.Id())});
    return LoggedWriteAsLoaded(conn, loaded, changeop::Delete, ExpenseDeleteStatement(loaded.Id()), kExpenseChanged);
}

QString ExpenseDeleteStatement(qint64 id)
{
    return QStringLiteral("DELETE FROM 支出管理 WHERE ID = ") + QString::number(id);
}

QString ExpenseAmountProblem(const QString &amount)
{
    // 金额 names the field in the returned message.
    return NumberFieldProblem(QStringLiteral("金额"), amount);
}
