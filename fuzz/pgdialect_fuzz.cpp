// The PostgreSQL dialect step on any text: it never fails but for a # that starts no date,
// leaves quoted text alone (names only lowered), adds nothing but whole date literals, and a
// second pass changes nothing.
#include "datalayer/dberror.h"
#include "fuzz/fuzzcheck.h"
#include "fuzz/quotedruns.h"
#include "postgres/pgdialect.h"

#include <QStringList>

#include <cstdint>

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
    const std::optional<Runs> in = QuotedRuns(sql, true);
    // datetime('now','localtime') is the one place where quoted text goes, with its call.
    const bool now = sql.contains(QStringLiteral("localtime"), Qt::CaseInsensitive);
    if (!in) {
        FUZZ_CHECK(once == sql, "an open quote must leave the statement as it came: " + sql);
        return 0;
    }
    const std::optional<Runs> out = QuotedRuns(once, true);
    FUZZ_CHECK(out, "translated to an open quote: " + sql + "\n -> " + once);
    FUZZ_CHECK(out->hashes == 0, "a # left outside quotes: " + once);
    if (!now) {
        const QString problem = QuotedRunsProblem(*in, *out);
        FUZZ_CHECK(problem.isEmpty(), problem + "\n in " + sql + "\n -> " + once);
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
