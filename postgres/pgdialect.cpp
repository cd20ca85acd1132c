/*
 * Turns a statement of the old engine's dialect into PostgreSQL text in one left-to-right scan.
 * Quoted parts are copied or rewritten whole, and words are copied, with a few rewritten by what
 * follows them. A stack of open parentheses lets a FROM or JOIN subquery that closes without a
 * name get one. lastWord carries the one word of context that a following parenthesis needs.
 */
#include "postgres/pgdialect.h"

#include "datalayer/dialect.h"

#include <QRegularExpression>
#include <QStringList>
#include <vector>

namespace {
qsizetype skipBlanks(const QString &sql, qsizetype i)
{
    while (i < sql.size() && sql[i].isSpace())
        ++i;
    return i;
}

bool is(QStringView word, const char16_t *keyword)
{
    return word.compare(QStringView(keyword), Qt::CaseInsensitive) == 0;
}

// Words that may follow a subquery in FROM and are not its name.
bool continuesClause(QStringView word)
{
    // Compared case-insensitively: "from (select 1) where x" gets "AS sub1" after the parenthesis,
    // while "from (select 1) t" keeps t as the name.
    static const QStringList words = {"where",  "order", "group", "having", "limit",   "offset",  "union",
                                      "except", "intersect", "join", "inner", "left", "right", "full",
                                      "cross",  "on",    "natural", "window", "for",   "using"};
    for (const QString &w : words)
        if (word.compare(w, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A quoted or bracketed name as a double-quoted name in lower case (ASCII only: 中文 stays).
QString lowerName(QStringView quoted)
{
    const QChar open = quoted.front();
    QString body = quoted.mid(1, quoted.size() - 2).toString();
    // Inside quotes a doubled quote stands for one, so "a""b" reads a"b; a bracketed body is kept
    // as it is.
    if (open != u'[')
        body.replace(QString(2, open), QString(open));
    // Only ASCII letters are lowered, so "ID" becomes "id" and other letters keep their case.
    for (QChar &c : body)
        if (c.unicode() < 0x80)
            c = c.toLower();
    // The body is escaped again for double quotes, so [a"b] becomes "a""b".
    body.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + body + QLatin1Char('"');
}
} // namespace

QString TranslateForPostgres(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    QString lastWord;            // the last word copied, to tell a subquery in FROM from others
    std::vector<bool> subqueries; // one per open parenthesis: whether it opened a FROM subquery
    int aliases = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // Single-quoted text is a value and is copied unchanged; the other three styles are names
        // and go through lowerName.
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const qsizetype end = SqlQuotedEnd(sql, i);
            if (end < 0)
                return sql; // unterminated: left for the server to report
            const QStringView token = QStringView(sql).mid(i, end - i);
            out += c == u'\'' ? token.toString() : lowerName(token);
            // Cleared so that a quoted name before "(" never marks a subquery.
            lastWord.clear();
            i = end;
        } else if (c == u'#') {
            i = AppendDateLiteral(out, sql, i);
            lastWord.clear();
        } else if (IsSqlWordChar(c)) {
            const qsizetype j = SqlWordEnd(sql, i);
            const QStringView word = QStringView(sql).mid(i, j - i);
            // DeleteStarFrom gives where "from" starts after the star, or a negative value; on
            // success the star is dropped and scanning resumes at "from".
            if (is(word, u"delete")) {
                out += word;
                const qsizetype from = DeleteStarFrom(sql, j);
                if (from >= 0) {
                    out += QLatin1Char(' ');
                    lastWord = word.toString();
                    i = from;
                    continue;
                }
            } else if (is(word, u"datetime")) {
                // The one engine function the program's own statements use for "now".
                static const QRegularExpression now(QStringLiteral(R"(\s*\(\s*'now'\s*,\s*'localtime'\s*\))"));
                // Anchored at j, so the pattern must follow the word directly, with blanks
                // allowed; any other use, such as datetime(x), is copied as it stands.
                const QRegularExpressionMatch m =
                    now.match(sql, j, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
                if (m.hasMatch()) {
                    out += QStringLiteral("localtimestamp(0)");
                    lastWord.clear();
                    i = m.capturedEnd();
                    continue;
                }
                out += word;
            } else if (is(word, u"limit")) {
                // The file's "no limit" (LIMIT -1, which keeps a subquery's order) is LIMIT ALL here.
                static const QRegularExpression none(QStringLiteral(R"(\s*-\s*1\b)"));
                // "LIMIT -1" becomes "LIMIT ALL"; the \b keeps "LIMIT -10" untouched.
                const QRegularExpressionMatch m =
                    none.match(sql, j, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
                out += word;
                if (m.hasMatch()) {
                    out += QStringLiteral(" ALL");
                    lastWord.clear();
                    i = m.capturedEnd();
                    continue;
                }
            } else {
                out += word;
            }
            lastWord = word.toString();
            i = j;
        } else if (c == u'(') {
            // Each "(" records whether the word just before it was FROM or JOIN. Blanks do not
            // clear lastWord, so "from  (select" counts.
            subqueries.push_back(is(lastWord, u"from") || is(lastWord, u"join"));
            out += c;
            lastWord.clear();
            ++i;
        } else if (c == u')') {
            out += c;
            ++i;
            // A ")" with no matching "(" finds the stack empty and is copied with no alias.
            const bool subquery = !subqueries.empty() && subqueries.back();
            if (!subqueries.empty())
                subqueries.pop_back();
            if (subquery) {
                const qsizetype next = skipBlanks(sql, i);
                // The subquery counts as named when the next token is a quoted name or a word
                // outside continuesClause. A ")" at the end of the text or before a comma gets an
                // alias; aliases counts across the statement, so sub1 and sub2 stay distinct.
                const bool named = next < n && (sql[next] == u'"' || sql[next] == u'[' || sql[next] == u'`' ||
                                                (IsSqlWordChar(sql[next]) &&
                                                 !continuesClause(QStringView(sql).mid(next, SqlWordEnd(sql, next) - next))));
                if (!named)
                    out += QStringLiteral(" AS sub") + QString::number(++aliases);
            }
            lastWord.clear();
        } else {
            out += c;
            // Blanks keep lastWord for a following "("; any other character, such as a comma,
            // clears it.
            if (!c.isSpace())
                lastWord.clear();
            ++i;
        }
    }
    return out;
}
