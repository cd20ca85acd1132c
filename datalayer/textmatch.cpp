/*
 * Builds the SQL condition for a list's text filter, and reopens a list query with an exact match
 * first, widening to a contains match only when the exact one finds nothing.
 */
#include "datalayer/textmatch.h"

#include "datalayer/dialect.h"
#include "datalayer/query.h"

QString TextCondition(const QString &column, const QString &typed, TextMatch match)
{
    const QString text = typed.trimmed();
    // Exact compares the untrimmed typed text, so spaces around it still count; the trimmed text
    // only decides the empty case.
    if (match == TextMatch::Exact || text.isEmpty())
        return column + u'=' + QuotedStr(typed);
    QString literal;
    literal.reserve(text.size() + 4);
    for (const QChar c : text) {
        // Each wildcard is escaped, so typing 5% searches for "5%" itself (LIKE '%5\%%') rather
        // than anything starting with 5.
        if (c == u'\\' || c == u'%' || c == u'_')
            literal += u'\\';
        literal += c;
    }
    return column + QStringLiteral(" LIKE ") + QuotedStr(u'%' + literal + u'%') + QStringLiteral(" ESCAPE '\\'");
}

bool ReopenMatching(Query &query, const std::function<QString(TextMatch)> &statement)
{
    const QString exact = statement(TextMatch::Exact);
    query.Reopen(exact);
    if (!query.IsEmpty())
        return false;
    const QString contains = statement(TextMatch::Contains);
    // Equal statements would only rerun the same empty query, so the empty result stands and
    // nothing is reported as partial.
    if (contains == exact)
        return false;
    query.Reopen(contains);
    return !query.IsEmpty();
}

QString PartialMatchNotice(const QString &typed)
{
    return QStringLiteral("未找到完全相同的，已列出包含“") + typed.trimmed() + QStringLiteral("”的记录");
}
