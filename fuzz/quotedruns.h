#pragma once
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// The quoted runs of a statement as the engine reads them ('..', "..", `..` with doubled
// quotes inside, [..]), or only the texts ('..') when asked, and the number of # outside them;
// nothing when a quote is left open.
struct Runs {
    QStringList quoted;
    int hashes = 0;
};

inline std::optional<Runs> QuotedRuns(const QString &sql, bool textsOnly = false)
{
    Runs runs;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar open = sql[i];
        if (open == u'#')
            ++runs.hashes;
        if (open != u'\'' && open != u'"' && open != u'`' && open != u'[')
            continue;
        const QChar close = open == u'[' ? QChar(u']') : open;
        qsizetype j = i + 1;
        for (;; ++j) {
            if (j >= sql.size())
                return std::nullopt;
            if (sql[j] != close)
                continue;
            if (close == u']' || j + 1 >= sql.size() || sql[j + 1] != close)
                break;
            ++j; // a doubled quote stands for one inside the run
        }
        if (!textsOnly || open == u'\'')
            runs.quoted.append(sql.mid(i, j + 1 - i));
        i = j;
    }
    return runs;
}

// What a translation did wrong to the quoted runs: each run of the input comes out as it went in,
// in order, with nothing between them but whole date literals, one for each pair of #. Empty when
// nothing.
inline QString QuotedRunsProblem(const Runs &in, const Runs &out)
{
    static const QRegularExpression date(
        QRegularExpression::anchoredPattern(QStringLiteral("'[0-9]{4}-[0-9]{2}-[0-9]{2}( [0-9]{2}:[0-9]{2}:[0-9]{2})?'")));
    qsizetype next = 0;
    int dates = 0;
    for (const QString &run : out.quoted) {
        if (next < in.quoted.size() && run == in.quoted.at(next)) {
            ++next;
            continue;
        }
        if (!date.match(run).hasMatch())
            return QStringLiteral("quoted text changed or merged: ") + run;
        ++dates;
    }
    if (next != in.quoted.size())
        return QStringLiteral("quoted text lost");
    if (dates * 2 != in.hashes)
        return QStringLiteral("date literals and # do not pair up");
    return QString();
}
