#include "datalayer/rowasloaded.h"

#include "datalayer/changelog.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/transaction.h"

#include <cmath>

namespace {

// Numbers loaded as doubles are compared to within this: the books store weights to the gram,
// money to the fen and typed prices with a few decimals, so no two stored values lie closer,
// while a double read back from either engine lies far closer to what is stored.
constexpr double kNumberSlack = 0.0000005;
const QString kNumberSlackText = QStringLiteral("0.0000005");

bool sameValue(ColumnType type, const QVariant &a, const QVariant &b)
{
    if (a.isValid() != b.isValid())
        return false;
    if (!a.isValid())
        return true;
    switch (type) {
    case ColumnType::Number:
        return std::fabs(a.toDouble() - b.toDouble()) < kNumberSlack;
    case ColumnType::YesNo:
        return a.toBool() == b.toBool();
    default:
        return a.toString() == b.toString();
    }
}

} // namespace

RowAsLoaded RowAsLoaded::FromList(const Query &list, const QString &table)
{
    RowAsLoaded row;
    const TableDef *def = FindTable(table);
    if (!def || !list.Active() || list.IsEmpty())
        return row;
    row.m_table = table;
    row.m_id = list.CurrentKey();
    for (const ColumnDef &c : def->columns) {
        const int at = list.FieldIndex(c.name);
        if (at < 0 || c.type == ColumnType::Key || c.type == ColumnType::Image)
            continue;
        const Field field = list.Fields(at);
        QVariant value;
        if (!field.IsNull()) {
            if (c.type == ColumnType::Number)
                value = field.AsFloat();
            else if (c.type == ColumnType::YesNo)
                value = field.AsBoolean();
            else
                value = field.Value().toString();
        }
        row.m_values.push_back({c.name, c.type, value});
    }
    return row;
}

RowAsLoaded RowAsLoaded::Read(Connection &conn, const QString &table, qint64 id)
{
    Query q(&conn, QStringLiteral("row as stored"));
    q.Reopen(QStringLiteral("Select * From ") + table + QStringLiteral(" WHERE ID = ") + QString::number(id));
    return FromList(q, table);
}

bool RowAsLoaded::SameValues(const RowAsLoaded &other) const
{
    if (m_table != other.m_table || m_id != other.m_id || m_values.size() != other.m_values.size())
        return false;
    for (size_t i = 0; i < m_values.size(); ++i) {
        const Value &a = m_values[i], &b = other.m_values[i];
        if (a.column != b.column || !sameValue(a.type, a.value, b.value))
            return false;
    }
    return true;
}

QString RowAsLoaded::StillCondition(bool onServer) const
{
    QString out;
    for (const Value &v : m_values) {
        out += QStringLiteral(" AND ");
        if (!v.value.isValid()) {
            out += v.column + QStringLiteral(" IS NULL");
            continue;
        }
        const QString text = v.value.toString();
        switch (v.type) {
        case ColumnType::Number:
            out += QStringLiteral("abs(") + v.column + QStringLiteral(" - (") + FormatGeneral(v.value.toDouble()) +
                   QStringLiteral(")) < ") + kNumberSlackText;
            break;
        case ColumnType::YesNo:
            out += v.column + (v.value.toBool() ? QStringLiteral(" <> 0") : QStringLiteral(" = 0"));
            break;
        case ColumnType::Date:
            out += v.column + QStringLiteral(" = ") + QuotedStr(text);
            break;
        default:
            // The books compare texts without letter case; a name retyped in capitals is a change.
            out += onServer ? QStringLiteral("CAST(") + v.column + QStringLiteral(" AS text) = ") + QuotedStr(text)
                            : v.column + QStringLiteral(" = ") + QuotedStr(text) + QStringLiteral(" COLLATE BINARY");
            break;
        }
    }
    return out;
}

bool HoldAsLoaded(Connection &conn, const RowAsLoaded &row, const QString &changed)
{
    const QString sql = QStringLiteral("Select ID From ") + row.Table() + QStringLiteral(" WHERE ID = ") +
                        QString::number(row.Id()) + row.StillCondition(conn.OnServer());
    bool held = false;
    if (conn.OnServer()) {
        // Locked until the transaction ends; a counter writing the row meanwhile is waited for,
        // and the row is compared as it left it.
        conn.Execute(sql + QStringLiteral(" FOR UPDATE"));
        held = conn.RowsAffected() > 0;
    } else {
        Query q(&conn, QStringLiteral("row as loaded"));
        q.Reopen(sql);
        held = !q.IsEmpty();
    }
    if (held)
        return true;
    if (RowAsLoaded::Read(conn, row.Table(), row.Id()).IsEmpty())
        return false;
    throw WriteRefused(changed);
}

int LoggedWriteAsLoaded(Connection &conn, const RowAsLoaded &row, const QString &op, const QString &sql,
                        const QString &changed)
{
    if (!HoldAsLoaded(conn, row, changed))
        return 0;
    return LoggedRowWrite(conn, row.Table(), row.Id(), op, sql);
}

bool ChangedSinceLoaded(Query &list, const RowAsLoaded &loaded)
{
    if (loaded.IsEmpty())
        return false;
    list.RequeryRow(loaded.Id());
    if (list.IsEmpty() || list.CurrentKey() != loaded.Id())
        return false; // gone from the list: the grid forgets it
    return !RowAsLoaded::FromList(list, loaded.Table()).SameValues(loaded);
}
