#include "finance/statisticsserver.h"

#include "datalayer/connection.h"

#include <QStringList>

namespace {

// Each source's figures per day (sales: per day and kind), with the rules of the file's passes:
// a date with a time of day falls on its day, rows without a date are skipped, a NULL amount
// counts 0, a kind without any weight on a day makes no row for that kind.
QString salesFrom(const QString &join)
{
    return QStringLiteral("SELECT 日期::date AS day, 毛净茶::text AS kind, sum(重量) AS weight, "
                          "coalesce(sum(总金额), 0) AS amount, coalesce(sum(实收款), 0) AS received FROM 销售记录") +
           join +
           QStringLiteral(" WHERE 日期 IS NOT NULL AND 毛净茶 IN ('毛茶', '净茶') GROUP BY 1, 2 HAVING sum(重量) IS NOT NULL");
}

QString totalsFrom(const QString &table, const QString &figure, const QString &join)
{
    return QStringLiteral("SELECT 日期::date AS day, coalesce(sum(") + figure + QStringLiteral("), 0) AS total FROM ") +
           table + join + QStringLiteral(" WHERE 日期 IS NOT NULL GROUP BY 1");
}

const QString kExpense = QStringLiteral("金额");
// Debts add to the day's figure, repayments take from it, other items count nothing.
const QString kDebt = QStringLiteral("CASE 项目 WHEN '欠款' THEN 金额 WHEN '还款' THEN -金额 ELSE 0 END");

// The columns a single pass keeps, from the rows the statement deleted (old).
const QString kSalesKept = QStringLiteral(
    "SELECT 日期::date AS day, 毛净茶::text AS kind, sum(总重量) AS weight, sum(总金额) AS amount, sum(实收款) AS received "
    "FROM old WHERE 日期 IS NOT NULL AND 毛净茶 IS NOT NULL GROUP BY 1, 2");
QString keptTotal(const QString &column)
{
    return QStringLiteral("SELECT 日期::date AS day, sum(") + column + QStringLiteral(") AS total FROM old WHERE 日期 IS NOT NULL AND ") +
           column + QStringLiteral(" IS NOT NULL GROUP BY 1");
}

// One statement: the CTEs first name old (the rows it deletes) and s, e, d (the figures); the
// table is then filled as the file's rebuild fills it, a row per day and kind sold or one for a
// day without sales, the day's expenses and debts on its 毛茶 row or its only row.
QString assembled(const QString &ctes)
{
    return QStringLiteral("WITH ") + ctes +
           QStringLiteral(
               ", days AS (SELECT day FROM s UNION SELECT day FROM e UNION SELECT day FROM d)"
               ", sc AS (SELECT s.*, (s.kind = '毛茶' OR NOT bool_or(s.kind = '毛茶') OVER (PARTITION BY s.day)) AS carrier FROM s)"
               " INSERT INTO 销售统计(日期, 毛净茶, 总重量, 总金额, 实收款, 总支出, 欠款总额)"
               " SELECT days.day, sc.kind, sc.weight, sc.amount, sc.received,"
               " CASE WHEN sc.kind IS NULL OR sc.carrier THEN e.total END,"
               " CASE WHEN sc.kind IS NULL OR sc.carrier THEN d.total END"
               " FROM days LEFT JOIN sc ON sc.day = days.day LEFT JOIN e ON e.day = days.day LEFT JOIN d ON d.day = days.day"
               " ORDER BY days.day, sc.kind = '净茶'");
}

QStringList lockStatements()
{
    // EXCLUSIVE lets the lists read on while it keeps out every other writer of the table.
    // Compiling the statement costs seconds and saves nothing on sums this size.
    return {QStringLiteral("LOCK TABLE 销售统计 IN EXCLUSIVE MODE"), QStringLiteral("SET LOCAL jit = off")};
}

void lockStatistics(Connection &conn)
{
    for (const QString &statement : lockStatements())
        conn.ExecuteNative(statement);
}

} // namespace

void ServerStatisticsPass(Connection &conn, StatisticsPass pass)
{
    lockStatistics(conn);
    const bool all = pass == StatisticsPass::All;
    const QStringList ctes{
        QStringLiteral("old AS (DELETE FROM 销售统计 RETURNING *)"),
        QStringLiteral("s AS (") + (all || pass == StatisticsPass::Sales ? salesFrom({}) : kSalesKept) + u')',
        QStringLiteral("e AS (") +
            (all || pass == StatisticsPass::Expenses ? totalsFrom(QStringLiteral("支出管理"), kExpense, {})
                                                     : keptTotal(QStringLiteral("总支出"))) +
            u')',
        QStringLiteral("d AS (") +
            (all || pass == StatisticsPass::Debts ? totalsFrom(QStringLiteral("欠款管理"), kDebt, {})
                                                  : keptTotal(QStringLiteral("欠款总额"))) +
            u')',
    };
    conn.ExecuteNative(assembled(ctes.join(QStringLiteral(", "))));
}

void ServerRefreshDays(Connection &conn, const QList<QDate> &days)
{
    for (const QString &statement : ServerRefreshDaysStatements(days))
        conn.ExecuteNative(statement);
}

QStringList ServerRefreshDaysStatements(const QList<QDate> &days)
{
    QStringList texts;
    for (const QDate &day : days)
        if (day.isValid())
            texts << day.toString(QStringLiteral("yyyy-MM-dd"));
    if (texts.isEmpty())
        return lockStatements();
    const QString join = QStringLiteral(" JOIN picked ON 日期 >= picked.day AND 日期 < picked.day + 1");
    const QStringList ctes{
        QStringLiteral("picked AS (SELECT DISTINCT unnest('{") + texts.join(u',') + QStringLiteral("}'::date[]) AS day)"),
        QStringLiteral("old AS (DELETE FROM 销售统计 WHERE 日期::date IN (SELECT day FROM picked) RETURNING *)"),
        QStringLiteral("s AS (") + salesFrom(join) + u')',
        QStringLiteral("e AS (") + totalsFrom(QStringLiteral("支出管理"), kExpense, join) + u')',
        QStringLiteral("d AS (") + totalsFrom(QStringLiteral("欠款管理"), kDebt, join) + u')',
    };
    return lockStatements() << assembled(ctes.join(QStringLiteral(", ")));
}
