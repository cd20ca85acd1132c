#include "finance/expensestatements.h"

#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"

QString ExpenseListStatement()
{
    return QStringLiteral("Select * From 支出管理 Order By 日期 DESC");
}

QString ExpenseDayStatement(const QDate &day)
{
    return QStringLiteral("Select * From 支出管理 where 日期 =") + DateLiteral(day) + QStringLiteral(" Order By 日期 DESC");
}

QString ExpenseInsertStatement(const QDate &day, double amount, const QString &description)
{
    return QStringLiteral("insert into 支出管理(日期,金额,事项)values(") + QuotedStr(DateToStr(day)) + u',' +
           FormatGeneral(amount) + u',' + QuotedStr(description) + u')';
}

QString ExpenseUpdateStatement(qint64 id, const QDate &day, double amount, const QString &description)
{
    return QStringLiteral("UPDATE 支出管理 SET 日期=") + QuotedStr(DateToStr(day)) + QStringLiteral(",金额=") +
           FormatGeneral(amount) + QStringLiteral(",事项=") + QuotedStr(description) + QStringLiteral(" WHERE ID = ") +
           QString::number(id);
}

QString ExpenseDeleteStatement(qint64 id)
{
    return QStringLiteral("DELETE FROM 支出管理 WHERE ID = ") + QString::number(id);
}

QString ExpenseAmountProblem(const QString &amount)
{
    return NumberFieldProblem(QStringLiteral("金额"), amount);
}
