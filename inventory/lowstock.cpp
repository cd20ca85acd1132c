#include "inventory/lowstock.h"

#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"

namespace {

// A variety may stand in the list more than once: its largest minimum counts, and it was told
// on a day only when every entry of it was. Written for both engines: no text compared with a
// date (the server keeps a timestamp) and no engine's own aggregate.
QString lowStockStatement(const QDate &toldBefore = {})
{
    const QString untold = toldBefore.isValid()
                               ? QStringLiteral("max(CASE WHEN v.低库存提醒日期 IS NULL OR v.低库存提醒日期 < ") +
                                     QuotedStr(DateToStr(toldBefore)) + QStringLiteral(" THEN 1 ELSE 0 END)")
                               : QStringLiteral("1");
    return QStringLiteral("SELECT 品种, 最低库存, 库存 FROM (SELECT v.品种 AS 品种, max(v.最低库存) AS 最低库存, ") +
           untold + QStringLiteral(" AS 待提醒, "
                                   "(SELECT coalesce(sum(l.剩余重量), 0) FROM 库存管理 l WHERE l.品种 = v.品种) AS 库存 "
                                   "FROM 品种管理 v WHERE v.最低库存 > 0 GROUP BY v.品种) AS s "
                                   "WHERE 库存 < 最低库存 AND 待提醒 = 1 ORDER BY 品种");
}

QList<LowStock> read(Connection &conn, const QString &sql)
{
    Query q(&conn, QStringLiteral("LowStock"));
    q.Reopen(sql);
    QList<LowStock> out;
    for (int r = 0; r < q.RecordCount(); ++r)
        out.append({q.Text(r, 0), q.Number(r, 2), q.Number(r, 1)});
    return out;
}

} // namespace

QList<LowStock> LowStockNow(Connection &conn)
{
    return read(conn, lowStockStatement());
}

QList<LowStock> LowStockToTell(Connection &conn, const QDate &today)
{
    return read(conn, lowStockStatement(today));
}

QString MarkLowStockToldStatement(const QStringList &varieties, const QDate &today)
{
    QStringList quoted;
    for (const QString &v : varieties)
        quoted << QuotedStr(v);
    return QStringLiteral("UPDATE 品种管理 SET 低库存提醒日期 = ") + QuotedStr(DateToStr(today)) +
           QStringLiteral(" WHERE 品种 IN (") + quoted.join(u',') + u')';
}

QString LowStockText(const QList<LowStock> &low)
{
    QStringList lines;
    for (const LowStock &l : low)
        lines << l.variety + QStringLiteral("：库存 ") + FormatFloat(QStringLiteral("0.000"), l.inHand) +
                     QStringLiteral(" Kg，低于最低库存 ") + FormatGeneral(l.minimum) + QStringLiteral(" Kg");
    return lines.join(u'\n');
}

