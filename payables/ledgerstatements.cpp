/*
 * Builds the SQL text of the supplier ledger's read-only statements and reads the figures of a
 * statement period. Each statement is one string assembled from 供应商往来 and 供应商分摊. owedLots gives
 * the amount each lot still owes, and both the balances statement and the lots statement select
 * from it. kColumnKinds gives the four amount columns; the period statement shows them, and
 * ReadStatementFigures totals them in the same order. Only ReadStatementFigures runs a query; the
 * other functions return text for the caller to run.
 */
#include "payables/ledgerstatements.h"

#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"

namespace {

// Every date bound in these statements goes through here, as DateToStr text in quotes.
QString day(const QDate &d)
{
    return QuotedStr(DateToStr(d));
}

// Each lot of each supplier with what it still owes (尚欠) and its day (日期: 入库日期, or its first
// row's day when the lot is gone); whose narrows the rows to one supplier's (" and 供应商 = ...").
QString owedLots(const QString &whose)
{
    return QStringLiteral(
               "(Select i.供应商 AS 供应商, i.库存ID AS 库存ID, coalesce(k.编号, i.编号) AS 编号, coalesce(k.入库日期, i.首日) AS 日期, k.总金额 AS 总金额, "
               "round(i.余额 - coalesce(ai.金额, 0) + coalesce(ao.金额, 0), 2) AS 尚欠 From "
               "(Select 供应商, 库存ID, max(编号) AS 编号, sum(金额) AS 余额, min(日期) AS 首日 From 供应商往来 where 库存ID IS NOT NULL") +
           whose +
           QStringLiteral(" Group By 供应商, 库存ID) i LEFT JOIN 库存管理 k ON k.ID = i.库存ID "
                          "LEFT JOIN (Select 供应商, 库存ID, sum(金额) AS 金额 From 供应商分摊 where 库存ID IS NOT NULL") +
           whose +
           QStringLiteral(" Group By 供应商, 库存ID) ai ON ai.供应商 = i.供应商 AND ai.库存ID = i.库存ID "
                          "LEFT JOIN (Select 供应商, 来源库存ID AS 库存ID, sum(金额) AS 金额 From 供应商分摊 where 来源库存ID IS NOT NULL") +
           whose + QStringLiteral(" Group By 供应商, 来源库存ID) ao ON ao.供应商 = i.供应商 AND ao.库存ID = i.库存ID)");
}

QString bucket(const QString &condition)
{
    // Only lots still owing (尚欠 > 0) count, so a lot holding a credit never lowers a bucket. The
    // condition starts with " AND", or is empty, which sums every positive 尚欠 (未清): lots at 300,
    // −50 and 200 give 500.
    return QStringLiteral("round(sum(CASE WHEN o.尚欠 > 0") + condition + QStringLiteral(" THEN o.尚欠 ELSE 0 END), 2)");
}

// The amount of a row under each column of the statement.
const char *const kColumnKinds[][2] = {
    {"进货", "r.类型 IN ('期初','进货') THEN r.金额"},
    {"退货", "r.类型 = '退货' THEN -r.金额"},
    {"付款", "r.类型 IN ('付款','进货付款') THEN -r.金额"},
    {"调整", "r.类型 = '调整' THEN r.金额"},
};

QString ofSupplier(const QString &column, const QString &supplier)
{
    // Equality with the quoted name, used for both plain and aliased columns (供应商, r.供应商).
    return column + QStringLiteral(" = ") + QuotedStr(supplier);
}

} // namespace

QString SupplierBalancesStatement(const QDate &asOf)
{
    // Cut-offs 30, 60 and 90 days before asOf. A lot dated exactly 30 days back is ≥ d30 and lands
    // in 账龄1; one dated 31 days back lands in 账龄2.
    const QString d30 = day(asOf.addDays(-30)), d60 = day(asOf.addDays(-60)), d90 = day(asOf.addDays(-90));
    // b holds every supplier with a ledger row, so the LEFT JOIN keeps suppliers with nothing
    // owing and their buckets coalesce to 0. 待抵 is 未清 minus the balance: lots owing 1200 against a
    // balance of 1000 give 200, and a supplier with only a 500 payment (balance −500) gets 500.
    return QStringLiteral("Select b.供应商 AS 供应商, b.应付余额 AS 应付余额, coalesce(g.账龄1, 0) AS 账龄1, coalesce(g.账龄2, 0) AS 账龄2, "
                          "coalesce(g.账龄3, 0) AS 账龄3, coalesce(g.账龄4, 0) AS 账龄4, round(coalesce(g.未清, 0) - b.应付余额, 2) AS 待抵 "
                          "From (Select 供应商, round(sum(金额), 2) AS 应付余额 From 供应商往来 Group By 供应商) b LEFT JOIN (Select o.供应商 AS "
                          "供应商, ") +
           bucket(QStringLiteral(" AND o.日期 >= ") + d30) + QStringLiteral(" AS 账龄1, ") +
           bucket(QStringLiteral(" AND o.日期 < ") + d30 + QStringLiteral(" AND o.日期 >= ") + d60) + QStringLiteral(" AS 账龄2, ") +
           bucket(QStringLiteral(" AND o.日期 < ") + d60 + QStringLiteral(" AND o.日期 >= ") + d90) + QStringLiteral(" AS 账龄3, ") +
           bucket(QStringLiteral(" AND o.日期 < ") + d90) + QStringLiteral(" AS 账龄4, ") + bucket(QString()) +
           QStringLiteral(" AS 未清 From ") + owedLots(QString()) +
           QStringLiteral(" o Group By o.供应商) g ON g.供应商 = b.供应商 Order By b.供应商");
}

QString SupplierRowsStatement(const QString &supplier)
{
    // ID DESC breaks ties within a day, so the latest-written row of a day comes first.
    return QStringLiteral("Select * From 供应商往来 where ") + ofSupplier(QStringLiteral("供应商"), supplier) +
           QStringLiteral(" Order By 日期 DESC, ID DESC");
}

QString SupplierLotsStatement(const QString &supplier)
{
    // The supplier filter goes into each of owedLots' three subqueries, so only that supplier's
    // rows and allocations are grouped. Lots at exactly 0 are dropped, while negative ones
    // (credits) stay.
    return QStringLiteral("Select o.库存ID AS ID, o.编号 AS 编号, o.日期 AS 日期, o.总金额 AS 总金额, o.尚欠 AS 尚欠 From ") +
           owedLots(QStringLiteral(" and ") + ofSupplier(QStringLiteral("供应商"), supplier)) +
           QStringLiteral(" o where o.尚欠 <> 0 Order By o.日期, o.库存ID");
}

QString SupplierStatementStatement(const QString &supplier, const QDate &from, const QDate &to)
{
    const QString who = ofSupplier(QStringLiteral("r.供应商"), supplier);
    // Compared with <, the day after `to` keeps every row dated on `to` inside the period.
    const QString end = day(to.addDays(1));
    // Sums all of the supplier's rows before `until`, and coalesce opens a supplier with no
    // earlier rows at 0. Called with `from` for the opening row and with the day after `to` for
    // the closing row.
    auto balanceBefore = [&](const QString &until) {
        return QStringLiteral("(Select coalesce(round(sum(r.金额), 2), 0) From 供应商往来 r where ") + who +
               QStringLiteral(" and r.日期 < ") + until + u')';
    };
    QString amounts, blanks;
    // A row's type matches at most one CASE, and with no ELSE its other three columns stay NULL.
    // blanks gives the opening and closing rows the same columns in the same order, as UNION ALL
    // needs.
    for (const auto &[column, when] : kColumnKinds) {
        amounts += QStringLiteral(", CASE WHEN ") + QString::fromUtf8(when) + QStringLiteral(" END AS ") + QString::fromUtf8(column);
        blanks += QStringLiteral(", NULL AS ") + QString::fromUtf8(column);
    }
    // Rows of one day follow each other by key, so that each row's 余额 is the sum of what came before.
    const QString runningBalance =
        QStringLiteral("(Select round(sum(x.金额), 2) From 供应商往来 x where x.供应商 = r.供应商 and (x.日期 < r.日期 or (x.日期 = r.日期 "
                       "and x.ID <= r.ID)))");
    // 序 0, 1 and 2 put the opening row first and the closing row last, whatever their dates.
    // Within the period, 日期 then ID order the rows the same way runningBalance accumulates them,
    // so the closing 余额 equals the last period row's 余额.
    return QStringLiteral("Select 0 AS 序, 0 AS ID, ") + day(from) + QStringLiteral(" AS 日期, '期初余额' AS 类型, NULL AS 编号") + blanks +
           QStringLiteral(", ") + balanceBefore(day(from)) +
           QStringLiteral(" AS 余额, NULL AS 付款方式, NULL AS 备注 UNION ALL Select 1 AS 序, r.ID AS ID, r.日期 AS 日期, r.类型 AS 类型, r.编号 AS 编号") +
           amounts + QStringLiteral(", ") + runningBalance +
           QStringLiteral(" AS 余额, r.付款方式 AS 付款方式, r.备注 AS 备注 From 供应商往来 r where ") + who +
           QStringLiteral(" and r.日期 >= ") + day(from) + QStringLiteral(" and r.日期 < ") + end +
           QStringLiteral(" UNION ALL Select 2 AS 序, 0 AS ID, ") + day(to) +
           QStringLiteral(" AS 日期, '期末余额' AS 类型, NULL AS 编号") + blanks + QStringLiteral(", ") + balanceBefore(end) +
           QStringLiteral(" AS 余额, NULL AS 付款方式, NULL AS 备注 Order By 序, 日期, ID");
}

// Runs one query for all six figures. Column 0 sums rows before `from`, columns 1–4 sum each kind
// from `from` on, and column 5 sums everything, with the where clause capping all at the day after
// `to`.
StatementFigures ReadStatementFigures(Connection &conn, const QString &supplier, const QDate &from, const QDate &to)
{
    QString sums;
    // Same kinds in the same order as the statement's columns, so columns 1–4 fill purchases,
    // returns, payments and adjustments. Returns and payments come out positive because their CASE
    // negates the amount.
    for (const auto &[column, when] : kColumnKinds)
        sums += QStringLiteral(", coalesce(sum(CASE WHEN r.日期 >= ") + day(from) + QStringLiteral(" and ") +
                QString::fromUtf8(when) + QStringLiteral(" END), 0)");
    Query q(&conn, QStringLiteral("statement figures"));
    q.Reopen(QStringLiteral("Select coalesce(sum(CASE WHEN r.日期 < ") + day(from) + QStringLiteral(" THEN r.金额 END), 0)") + sums +
             QStringLiteral(", coalesce(sum(r.金额), 0) From 供应商往来 r where ") + ofSupplier(QStringLiteral("r.供应商"), supplier) +
             QStringLiteral(" and r.日期 < ") + day(to.addDays(1)));
    // Rounds each figure to whole fen: 12.344999 becomes 12.34.
    auto fen = [&](int c) { return std::llround(q.Number(0, c) * 100) / 100.0; };
    return {fen(0), fen(1), fen(2), fen(3), fen(4), fen(5)};
}
