/*
 * SQL text for the debt ledger 欠款管理 and the contacts table 通讯管理, with the writes that use it, the
 * input check and the ledger totals. Every write first refuses a date that falls in a closed day
 * and only then runs its logged statement. DebtInputProblem holds the rules a row must meet before
 * it is written. SumDebts adds up any query that has 项目 and 金额 columns.
 */
#include "finance/debtstatements.h"

#include "datalayer/changelog.h"
#include "datalayer/closeddays.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/schema.h"
#include "finance/statisticsstatements.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/textmatch.h"

QString DebtFirstStatement()
{
    return QStringLiteral("Select * From 欠款管理 ");
}

// Choice 1 filters by 联系人 and choice 2 by 客户名称; any other choice lists every row. The newest rows
// come first, by ID.
QString DebtListStatement(int choice, const QString &value, TextMatch match)
{
    const QString head = QStringLiteral("Select * From 欠款管理");
    const QString newestFirst = QStringLiteral(" Order By ID DESC");
    if (choice == 1)
        return head + QStringLiteral(" where ") + TextCondition(QStringLiteral("联系人"), value, match) + newestFirst;
    if (choice == 2)
        return head + QStringLiteral(" where ") + TextCondition(QStringLiteral("客户名称"), value, match) + newestFirst;
    return head + newestFirst;
}

QString DebtInsertStatement(const DebtFields &f)
{
    // The amount goes in trimmed and unquoted, so it is written as a number; DebtInputProblem is
    // what checks that the text is one. WriterValues fills the last two columns, 用户 and 时间.
    return QStringLiteral("insert into 欠款管理(客户名称,联系人,项目,金额,日期,备注,付款方式,用户,时间) values(") +
           QStringList{QuotedStr(f.customer), QuotedStr(f.contact), QuotedStr(f.kind), f.amount.trimmed(),
                       QuotedStr(DateToStr(f.date)), QuotedStr(f.remark), QuotedStr(f.paymentMethod), WriterValues()}
               .join(u',') +
           u')';
}

QString DebtUpdateStatement(const DebtFields &f, qint64 id)
{
    // 用户 and 时间 are left as the insert wrote them.
    return QStringLiteral("UPDATE 欠款管理 SET 客户名称=") + QuotedStr(f.customer) + QStringLiteral(",联系人=") +
           QuotedStr(f.contact) + QStringLiteral(",项目=") + QuotedStr(f.kind) + QStringLiteral(",金额=") +
           f.amount.trimmed() + QStringLiteral(",日期=") + QuotedStr(DateToStr(f.date)) + QStringLiteral(",备注=") +
           QuotedStr(f.remark) + QStringLiteral(",付款方式=") + QuotedStr(f.paymentMethod) +
           QStringLiteral(" WHERE ID = ") + QString::number(id);
}

QString DebtDeleteStatement(qint64 id)
{
    return QStringLiteral("DELETE FROM 欠款管理 WHERE ID = ") + QString::number(id);
}

void AddDebtRow(Connection &conn, const DebtFields &f)
{
    RefuseClosedDays(conn, {f.date});
    LoggedRowInsert(conn, tables::Debts, DebtInsertStatement(f));
}

int ChangeDebtRow(Connection &conn, const DebtFields &f, const RowAsLoaded &loaded)
{
    // Both the row's stored day and its new date are checked, so a change can neither move a row
    // out of a closed day nor move one into it.
    RefuseClosedDays(conn, {RowDay(conn, tables::Debts, loaded.Id()), f.date});
    return LoggedWriteAsLoaded(conn, loaded, changeop::Change, DebtUpdateStatement(f, loaded.Id()), kDebtChanged);
}

int DeleteDebtRow(Connection &conn, const RowAsLoaded &loaded)
{
    RefuseClosedDays(conn, {RowDay(conn, tables::Debts, loaded.Id())});
    return LoggedWriteAsLoaded(conn, loaded, changeop::Delete, DebtDeleteStatement(loaded.Id()), kDebtChanged);
}

QString ContactByNameStatement(const QString &name)
{
    return QStringLiteral("Select * From 通讯管理 where 名称=") + QuotedStr(name);
}

QString ContactByPersonStatement(const QString &person)
{
    return QStringLiteral("Select * From 通讯管理 where 联系人=") + QuotedStr(person);
}

QString ContactNamesStatement()
{
    return QStringLiteral("Select 名称,联系人 From 通讯管理 Order By 名称 DESC");
}

QString DebtInputProblem(const DebtFields &f)
{
    // The rules are checked in order: a customer, a kind from kDebtKinds, an amount above zero,
    // then the payment method. 赊账 is allowed only for a debt, so a repayment on credit is refused.
    if (f.customer.trimmed().isEmpty())
        return QStringLiteral("请输入客户名称!");
    if (!kDebtKinds.contains(f.kind))
        return QStringLiteral("项目只能选择欠款或还款!");
    double amount = 0;
    if (!TryStrToFloat(f.amount, amount) || amount <= 0)
        return QStringLiteral("请输入正确的金额!");
    if (f.paymentMethod == kCredit)
        return f.kind == kDebt ? QString() : QStringLiteral("还款不能选择赊账，请选择收到的付款方式!");
    return PaymentMethodProblem(f.paymentMethod);
}

DebtTotals SumDebts(const Query &rows)
{
    double debts = 0, repayments = 0;
    const int kind = rows.FieldIndex(QStringLiteral("项目"));
    const int amount = rows.FieldIndex(QStringLiteral("金额"));
    // When either column is missing, all totals are zero. Rows of any kind other than debt or
    // repayment are skipped.
    if (kind >= 0 && amount >= 0)
        for (int r = 0; r < rows.RecordCount(); ++r) {
            const QString k = rows.Text(r, kind);
            if (k == kDebt)
                debts += rows.Number(r, amount);
            else if (k == kRepayment)
                repayments += rows.Number(r, amount);
        }
    DebtTotals t{FormatGeneral(debts), FormatGeneral(repayments), {}};
    // The balance is taken from the two formatted totals, so it agrees with the figures shown
    // beside it.
    t.balance = FormatGeneral(StrToFloat(t.debts) - StrToFloat(t.repayments));
    return t;
}
