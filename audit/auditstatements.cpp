/*
 * Builds the SQL text for the two audit lists. A shared helper turns an AuditFilter into a where
 * clause, and each statement names the columns that stand for the subject and the kind. The
 * remaining functions supply the fixed choices the filter boxes offer.
 */
#include "audit/auditstatements.h"

#include "datalayer/changelog.h"
#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"

namespace {

// Joins one condition per filled field with "and". An all-empty filter yields an empty string, so
// the statement gets no where clause. Text values go through QuotedStr, while the lot id is
// written as a bare number.
QString conditions(const AuditFilter &f, const QString &subjectColumn, const QString &kindColumn)
{
    QStringList where;
    if (f.lotId >= 0)
        where << QStringLiteral("库存ID = ") + QString::number(f.lotId);
    if (!f.subject.isEmpty())
        where << subjectColumn + u'=' + QuotedStr(f.subject);
    if (f.from.isValid())
        where << QStringLiteral("时间 >= ") + QuotedStr(DateToStr(f.from));
    // The to day is kept by comparing below the start of the next day: a to day of the 5th becomes
    // 时间 < the 6th, so rows timed late on the 5th still match.
    if (f.to.isValid())
        where << QStringLiteral("时间 < ") + QuotedStr(DateToStr(f.to.addDays(1)));
    if (!f.user.isEmpty())
        where << QStringLiteral("用户=") + QuotedStr(f.user);
    if (!f.kind.isEmpty())
        where << kindColumn + u'=' + QuotedStr(f.kind);
    return where.isEmpty() ? QString() : QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
}

} // namespace

QString StockJournalStatement(const AuditFilter &filter)
{
    return QStringLiteral("Select ID,编号,时间,用户,类型,变动量,变动后,来源表,来源ID,库存ID From 库存变动") +
           conditions(filter, QStringLiteral("编号"), QStringLiteral("类型")) + QStringLiteral(" Order By ID ASC");
}

QString ChangeLogStatement(const AuditFilter &filter)
{
    // The change log is never narrowed by lot, so any lot id from the caller is dropped.
    AuditFilter f = filter;
    f.lotId = -1;
    return QStringLiteral("Select ID,时间,用户,表名,记录ID,操作,内容 From 修改记录") +
           conditions(f, QStringLiteral("表名"), QStringLiteral("操作")) + QStringLiteral(" Order By ID ASC");
}

QStringList StockJournalKinds()
{
    using namespace stockkind;
    return {Intake, Sale, SaleChange, SaleDelete, Return, Withdrawal, HandCorrection, BlendOut, BlendIn, Settlement, Opening,
            CleaningOut, CleaningIn};
}

QStringList ChangeLogOperations()
{
    return {changeop::Change, changeop::Delete, changeop::Reopen};
}

QStringList ChangeLogTables()
{
    return {tables::Sales,    tables::Stock,    tables::Returns, tables::Debts,
            tables::Expenses, tables::Contacts, tables::Users,   tables::DayClose};
}
