/*
 * Builds the SQL text behind 会员管理's member list, ledgers, statement and liability list. Apart from
 * ReadMemberStatementFigures, which runs its own query, each function only returns text for a
 * caller to open. Balances are never stored. Each one is a correlated subquery from sumOf that
 * adds one ledger column over a member's rows, optionally narrowed by a time bound. A period
 * from..to covers times at or after from and before the day after to, so both end days count
 * whole.
 */
#include "members/memberstatements.h"

#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/textmatch.h"
#include "members/memberledger.h"

#include <cmath>

namespace {
QString num(qint64 n)
{
    return QString::number(n);
}

QString dayText(const QDate &d)
{
    return QuotedStr(DateToStr(d));
}

// member is SQL text, a column such as m.ID or a number, and more is appended as it stands, so it
// must begin with its own " and ". A member with no rows sums to 0 through coalesce, and the
// result is rounded to two decimals.
QString sumOf(const QString &column, const QString &table, const QString &member, const QString &more = QString())
{
    return QStringLiteral("(select round(coalesce(sum(") + column + QStringLiteral("),0),2) from ") + table +
           QStringLiteral(" where 会员ID = ") + member + more + u')';
}
} // namespace

QString MemberListStatement(const QString &filter)
{
    QString where;
    const QString t = filter.trimmed();
    // A blank filter gives no where clause and lists every member. Otherwise a member matches when
    // any of the four texts contains it.
    if (!t.isEmpty())
        where = QStringLiteral(" where ") + TextCondition(QStringLiteral("m.卡号"), t, TextMatch::Contains) +
                QStringLiteral(" or ") + TextCondition(QStringLiteral("c.手机"), t, TextMatch::Contains) +
                QStringLiteral(" or ") + TextCondition(QStringLiteral("c.电话"), t, TextMatch::Contains) +
                QStringLiteral(" or ") + TextCondition(QStringLiteral("c.名称"), t, TextMatch::Contains);
    return QStringLiteral("Select m.ID, m.卡号, c.名称 AS 姓名, c.手机, l.名称 AS 等级, ") +
           sumOf(QStringLiteral("金额"), tables::StoredValue, QStringLiteral("m.ID")) +
           QStringLiteral(" AS 储值余额, ") + sumOf(QStringLiteral("积分"), tables::Points, QStringLiteral("m.ID")) +
           QStringLiteral(
               " AS 积分, m.实名, m.停用, m.生日, m.开卡日期, m.备注, m.客户ID, m.等级ID "
               "From 会员 m left join 通讯管理 c on c.ID = m.客户ID left join 会员等级 l on l.ID = m.等级ID") +
           where + QStringLiteral(" Order By m.ID");
}

QString MemberLedgerRowsStatement(const QString &table, qint64 memberId)
{
    // Only stored value rows carry a payment method. Any table other than tables::StoredValue is
    // read with the points column instead.
    const QString amount = table == tables::StoredValue ? QStringLiteral("金额, 付款方式") : QStringLiteral("积分");
    return QStringLiteral("Select ID, 时间, 类型, ") + amount +
           QStringLiteral(", 销售ID, 柜台键, 关联ID, 用户, 备注 From ") + table + QStringLiteral(" where 会员ID = ") +
           num(memberId) + QStringLiteral(" Order By ID DESC");
}

QString MemberStatementStatement(qint64 memberId, const QDate &from, const QDate &to, bool onServer)
{
    const QString m = num(memberId);
    // end is the day after to, compared with <, so every row on the day to, up to its last second,
    // is inside the period.
    const QString start = dayText(from), end = dayText(to.addDays(1));
    const QString none = QStringLiteral("NULL");
    // Three parts are joined by UNION ALL and ordered by 序: 0 is the opening row, 1 the period's
    // rows, and 2 the closing row. 键 (a row's ID, 0 on the two summary rows) breaks ties of time.
    // Each period row's 余额 is the opening sum plus the period's rows up to it in (时间, ID) order;
    // the file form matches that order with x.时间 < r.时间 or, on equal times, x.ID <= r.ID. Example:
    // an opening of 100.00 followed by +50.00 and then −30.00 gives 150.00 and then 120.00. A CASE
    // without ELSE leaves the other column NULL, so a row shows under only one of 收入 and 支出.
    return QStringLiteral("Select 时间, 类型, 收入, 支出, 余额, 付款方式, 销售ID, 用户, 备注 From (") +
           QStringLiteral("Select 0 AS 序, 0 AS 键, ") + start + QStringLiteral(" AS 时间, '期初余额' AS 类型, ") +
           none + QStringLiteral(" AS 收入, ") + none + QStringLiteral(" AS 支出, ") +
           sumOf(QStringLiteral("金额"), tables::StoredValue, m, QStringLiteral(" and 时间 < ") + start) +
           QStringLiteral(" AS 余额, ") + none + QStringLiteral(" AS 付款方式, ") + none +
           QStringLiteral(" AS 销售ID, ") + none + QStringLiteral(" AS 用户, ") + none +
           QStringLiteral(" AS 备注 UNION ALL "
                          "Select 1, r.ID, r.时间, r.类型, CASE WHEN r.金额 > 0 THEN r.金额 END, "
                          "CASE WHEN r.金额 < 0 THEN -r.金额 END, "
                          "round(") +
           sumOf(QStringLiteral("金额"), tables::StoredValue, m, QStringLiteral(" and 时间 < ") + start) +
           // The period's rows up to this one: a long history before the period costs no more.
           (onServer ? QStringLiteral(" + sum(r.金额) OVER (ORDER BY r.时间, r.ID)")
                     : QStringLiteral(" + (select sum(x.金额) from 储值流水 x where x.会员ID = ") + m +
                           QStringLiteral(" and x.时间 >= ") + start +
                           QStringLiteral(" and x.时间 <= r.时间 and (x.时间 < r.时间 or x.ID <= r.ID))")) +
           QStringLiteral(",2), r.付款方式, r.销售ID, r.用户, r.备注 "
                          "From 储值流水 r where r.会员ID = ") +
           m + QStringLiteral(" and r.时间 >= ") + start + QStringLiteral(" and r.时间 < ") + end +
           QStringLiteral(" UNION ALL Select 2, 0, ") + QuotedStr(DateToStr(to)) + QStringLiteral(", '期末余额', ") +
           none + u',' + none + u',' +
           sumOf(QStringLiteral("金额"), tables::StoredValue, m, QStringLiteral(" and 时间 < ") + end) + u',' + none +
           u',' + none + u',' + none + u',' + none + QStringLiteral(") s Order By 序, 时间, 键");
}

// Reads the four sums in one query on row 0, in the order opening, in, out and closing. out adds
// −金额 over the negative rows, so it comes back positive: rows of −30.00 and −20.00 give 50.00.
MemberStatementFigures ReadMemberStatementFigures(Connection &conn, qint64 memberId, const QDate &from, const QDate &to)
{
    const QString m = num(memberId);
    const QString start = dayText(from), end = dayText(to.addDays(1));
    const QString period = QStringLiteral(" and 时间 >= ") + start + QStringLiteral(" and 时间 < ") + end;
    Query q(&conn, QStringLiteral("member statement figures"));
    q.Reopen(QStringLiteral("Select ") +
             sumOf(QStringLiteral("金额"), tables::StoredValue, m, QStringLiteral(" and 时间 < ") + start) + u',' +
             sumOf(QStringLiteral("金额"), tables::StoredValue, m, period + QStringLiteral(" and 金额 > 0")) + u',' +
             sumOf(QStringLiteral("-金额"), tables::StoredValue, m, period + QStringLiteral(" and 金额 < 0")) + u',' +
             sumOf(QStringLiteral("金额"), tables::StoredValue, m, QStringLiteral(" and 时间 < ") + end));
    // Each sum arrives in yuan and is rounded to whole fen: 12.34 becomes 1234.
    const auto fen = [&](int c) { return qint64(std::llround(q.Number(0, c) * 100)); };
    return {fen(0), fen(1), fen(2), fen(3)};
}

QString LiabilityStatement(const QDate &day)
{
    // Each member's sums by its own index rows, in card order: a long list read batch by batch on a
    // server computes only the batch's members, where grouping the whole ledger ran for every batch.
    const QString before = QStringLiteral(" and 时间 < ") + dayText(day.addDays(1));
    const QString value = sumOf(QStringLiteral("金额"), tables::StoredValue, QStringLiteral("m.ID"), before);
    const QString points = sumOf(QStringLiteral("积分"), tables::Points, QStringLiteral("m.ID"), before);
    // The two subqueries appear again in the where clause, so only members holding a non-zero
    // stored value or non-zero points are listed, each with those same figures.
    return QStringLiteral("Select m.ID, m.卡号, c.名称 AS 姓名, c.手机, l.名称 AS 等级, m.实名, m.停用, ") + value +
           QStringLiteral(" AS 储值余额, ") + points +
           QStringLiteral(" AS 积分 From 会员 m left join 通讯管理 c on c.ID = m.客户ID left join 会员等级 l on l.ID = m.等级ID "
                          "where ") +
           value + QStringLiteral(" <> 0 or ") + points + QStringLiteral(" <> 0 Order By m.卡号");
}
