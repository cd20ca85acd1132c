/*
 * Builds the SQL for the three reference lists and for a variety's minimum stock. TeaLists fixes
 * each list's table and text column; the statement builders splice those names in directly and
 * quote only the user's text with QuotedStr. Reading a list and reading a minimum run at once
 * through Query; the add, delete and set statements are only returned, for the caller to run.
 */
#include "maintenance/teaparameters.h"

#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"

const std::array<TeaList, 3> &TeaLists()
{
    // The position here is the group index the window uses: 0 varieties, 1 origins, 2 packaging.
    static const std::array<TeaList, 3> lists{{{tables::Varieties, QStringLiteral("品种")},
                                               {tables::Origins, QStringLiteral("产地")},
                                               {tables::Packaging, QStringLiteral("包装")}}};
    return lists;
}

std::vector<TeaEntry> ReadTeaList(Connection &conn, const TeaList &list)
{
    Query q(&conn, QStringLiteral("tealist"));
    // Rows come back in ascending ID order; column 0 is the key and column 1 the entry text.
    q.SetSQL(QStringLiteral("select ID,") + list.column + QStringLiteral(" from ") + list.table +
             QStringLiteral(" Order By ID"));
    q.Open();
    std::vector<TeaEntry> entries;
    for (int r = 0; r < q.RecordCount(); ++r)
        entries.push_back({q.Cell(r, 0).AsInteger(), q.Text(r, 1)});
    return entries;
}

QString AddTeaEntryStatement(const TeaList &list, const QString &text)
{
    return QStringLiteral("insert into ") + list.table + u'(' + list.column + QStringLiteral(") values(") +
           QuotedStr(text) + u')';
}

QString DeleteTeaEntryStatement(const TeaList &list, qint64 id)
{
    return QStringLiteral("DELETE FROM ") + list.table + QStringLiteral(" WHERE ID = ") + QString::number(id);
}

QString DeleteTeaEntriesStatement(const TeaList &list, const QString &text)
{
    // Matches on the text, so every row holding it goes at once, duplicates included.
    return QStringLiteral("DELETE FROM ") + list.table + QStringLiteral(" WHERE ") + list.column +
           QStringLiteral(" = ") + QuotedStr(text);
}

QString MinimumStockProblem(const QString &minimum)
{
    if (minimum.trimmed().isEmpty())
        return {};
    double v = 0;
    // For example "abc" and "-1" are refused while "0" and "2.5" pass; text of only spaces counts
    // as empty and is accepted.
    if (!TryStrToFloat(minimum, v) || v < 0)
        return QStringLiteral("请输入正确的最低库存!");
    return {};
}

QString SetMinimumStockStatement(qint64 varietyId, const QString &minimum)
{
    // Empty text stores NULL; otherwise the parsed number is written back through FormatGeneral
    // rather than spliced in as typed.
    const QString value = minimum.trimmed().isEmpty() ? QStringLiteral("NULL") : FormatGeneral(StrToFloat(minimum));
    // The reminder date is reset in the same statement whether the minimum is set or cleared.
    return QStringLiteral("UPDATE 品种管理 SET 最低库存 = ") + value + QStringLiteral(", 低库存提醒日期 = NULL WHERE ID = ") +
           QString::number(varietyId);
}

QString MinimumStockOf(Connection &conn, qint64 varietyId)
{
    Query q(&conn, QStringLiteral("MinimumStock"));
    q.Reopen(QStringLiteral("Select 最低库存 From 品种管理 Where ID = ") + QString::number(varietyId));
    return q.IsEmpty() ? QString() : q.Fields(0).AsString();
}
