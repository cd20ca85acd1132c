/*
 * Writes change-log rows into 修改记录 for inserts, changes and deletions of single rows keyed by ID.
 * Each logged write reads the row with readRow before or after running the caller's statement on
 * the same connection. It turns the values into readable text and inserts one log line stamped
 * with the current time and user. Callers hold the transaction, so the log line and the write land
 * together.
 */
#include "datalayer/changelog.h"

#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/dialogtexts.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/transaction.h"

#include <QDateTime>
#include <utility>
#include <vector>

namespace {

using Values = std::vector<std::pair<QString, QString>>;

const QString kPassword = QStringLiteral("密码");

// The row's columns and values as the lists show them; pictures are left out.
Values readRow(Connection &conn, const QString &table, qint64 id)
{
    Query q(&conn, QStringLiteral("change log row"));
    q.SetSQL(QStringLiteral("Select * From ") + table + QStringLiteral(" WHERE ID = ") + QString::number(id));
    q.Open();
    Values out;
    if (q.IsEmpty())
        return out;
    for (int c = 0; c < q.FieldCount(); ++c) {
        if (q.Kind(c) == FieldKind::Blob)
            continue;
        // Yes/no in the shop's words, whatever text the engine gives it.
        if (q.Kind(c) == FieldKind::YesNo && !q.Text(0, c).isEmpty())
            out.emplace_back(q.FieldName(c), q.Cell(0, c).AsBoolean() ? QStringLiteral("是") : QStringLiteral("否"));
        else
            out.emplace_back(q.FieldName(c), q.Text(0, c));
    }
    return out;
}

QString shown(const QString &value)
{
    return value.isEmpty() ? QStringLiteral("(空)") : value;
}

// Pairs columns by position, which holds because both reads come from the same table. Unchanged
// columns are skipped, so identical rows give an empty text; for example, 重量 1.5 before and 2
// after gives "重量: 1.5 → 2".
QString changeText(const Values &before, const Values &after)
{
    QStringList parts;
    for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if (before[i].second == after[i].second)
            continue;
        if (before[i].first == kPassword)
            parts << kPassword + QStringLiteral(": 已修改");
        else
            parts << before[i].first + QStringLiteral(": ") + shown(before[i].second) + QStringLiteral(" → ") +
                         shown(after[i].second);
    }
    return parts.join(QStringLiteral("; "));
}

// A row's values, as a deletion or an addition shows them.
QString deleteText(const Values &before)
{
    QStringList parts;
    for (const auto &[column, value] : before)
        if (column != kPassword && !value.isEmpty())
            parts << column + QStringLiteral(": ") + value;
    return parts.join(QStringLiteral("; "));
}

void writeLine(Connection &conn, const QString &table, qint64 id, const QString &op, const QString &content)
{
    // Every text value is quoted; the ID goes in as a bare number.
    conn.Execute(QStringLiteral("insert into 修改记录(时间,用户,表名,记录ID,操作,内容) values(") +
                 QuotedStr(DateTimeToStr(QDateTime::currentDateTime())) + u',' + QuotedStr(Client().currentUser) +
                 u',' + QuotedStr(table) + u',' + QString::number(id) + u',' + QuotedStr(op) + u',' +
                 QuotedStr(content) + u')');
}

} // namespace

QString WriterValues()
{
    return QuotedStr(Client().currentUser) + u',' + QuotedStr(DateTimeToStr(QDateTime::currentDateTime()));
}

qint64 LoggedRowInsert(Connection &conn, const QString &table, const QString &sql)
{
    conn.Execute(sql);
    // The key is taken straight after the insert, before readRow runs another statement on the
    // connection.
    const qint64 id = conn.LastInsertId();
    writeLine(conn, table, id, changeop::Add, deleteText(readRow(conn, table, id)));
    return id;
}

int LoggedRowWrite(Connection &conn, const QString &table, qint64 id, const QString &op, const QString &sql,
                   const QString &reason)
{
    const Values before = readRow(conn, table, id);
    conn.Execute(sql);
    const int rows = conn.RowsAffected();
    // A statement that touched no rows, or a row missing before the write, logs nothing and
    // returns the count unchanged.
    if (rows == 0 || before.empty())
        return rows;
    // For a change the row is read again after the statement; if nothing differs, content is empty
    // and no line is written, even when a reason is given.
    QString content = op == changeop::Delete ? deleteText(before) : changeText(before, readRow(conn, table, id));
    if (content.isEmpty())
        return rows;
    if (!reason.isEmpty())
        content += QStringLiteral("; 原因: ") + reason;
    writeLine(conn, table, id, op, content);
    return rows;
}

