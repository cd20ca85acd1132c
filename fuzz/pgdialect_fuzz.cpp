// The PostgreSQL dialect step on any text: it never fails but for a # that starts no date,
// leaves quoted text alone (names only lowered), adds nothing but whole date literals, and a
// second pass changes nothing.
#include "datalayer/dberror.h"
#include "fuzz/fuzzcheck.h"
#include "postgres/pgdialect.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace {

// The single-quoted texts of a statement, in order ('' inside stays inside); the number of #
// outside any quotes; nothing when a quote is left open.
struct Runs {
    QStringList texts;
    int hashes = 0;
};

std::optional<Runs> QuotedRuns(const QString &sql)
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
            ++j;
        }
        if (open == u'\'')
            runs.texts.append(sql.mid(i, j + 1 - i));
        i = j;
    }
    return runs;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString once;
    try {
        once = TranslateForPostgres(sql);
    } catch (const DbError &e) {
        FUZZ_CHECK(e.text().endsWith(QStringLiteral("' is not a valid date")), e.text());
        return 0;
    }
    const std::optional<Runs> in = QuotedRuns(sql);
    // datetime('now','localtime') is the one place where quoted text goes, with its call.
    const bool now = sql.contains(QStringLiteral("localtime"), Qt::CaseInsensitive);
    if (!in) {
        FUZZ_CHECK(once == sql, "an open quote must leave the statement as it came: " + sql);
        return 0;
    }
    const std::optional<Runs> out = QuotedRuns(once);
    FUZZ_CHECK(out, "translated to an open quote: " + sql + "\n -> " + once);
    FUZZ_CHECK(out->hashes == 0, "a # left outside quotes: " + once);
    static const QRegularExpression date(QRegularExpression::anchoredPattern(
        QStringLiteral("'[0-9]{4}-[0-9]{2}-[0-9]{2}( [0-9]{2}:[0-9]{2}:[0-9]{2})?'")));
    if (!now) {
        qsizetype next = 0;
        int dates = 0;
        for (const QString &run : out->texts) {
            if (next < in->texts.size() && run == in->texts.at(next)) {
                ++next;
                continue;
            }
            FUZZ_CHECK(date.match(run).hasMatch(), "quoted text changed: " + run + "\n in " + sql + "\n -> " + once);
            ++dates;
        }
        FUZZ_CHECK(next == in->texts.size(), "quoted text lost: " + sql + "\n -> " + once);
        FUZZ_CHECK(dates * 2 == in->hashes, "date literals and # do not pair up: " + sql + "\n -> " + once);
    }
    QString twice;
    try {
        twice = TranslateForPostgres(once);
    } catch (const DbError &e) {
        FUZZ_CHECK(false, "a translated statement is refused: " + once + "\n" + e.text());
    }
    FUZZ_CHECK(twice == once, "a second pass changes: " + once + "\n -> " + twice);
    return 0;
}
