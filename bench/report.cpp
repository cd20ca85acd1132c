/*
 * Report keeps one row of preformatted strings per call. Line, Bound and Count also print their
 * measure at once, while Ratio only stores its row. Print writes every row as a Markdown table, in
 * the order the calls were made. A negative bound leaves the goal cell empty, and a negative mb
 * leaves the memory cell empty.
 */
#include "bench/report.h"

#include <cstdio>

namespace {
QString verdict(bool met)
{
    return met ? QStringLiteral("met") : QStringLiteral("NOT met");
}

QString megabytes(double mb)
{
    // A negative mb gives an empty cell; 12.345 gives "12.3 MB".
    return mb < 0 ? QString() : QString::number(mb, 'f', 1) + QStringLiteral(" MB");
}
} // namespace

void Report::Line(const QString &measure, double ms, double mb)
{
    m_rows.push_back({measure, QString::number(ms, 'f', 1) + QStringLiteral(" ms"), megabytes(mb), QString()});
    std::printf("%s: %.1f ms\n", qPrintable(measure), ms);
    std::fflush(stdout);
}

void Report::Bound(const QString &measure, double ms, double bound, const char *unit, double mb, double mbBound)
{
    QString goal;
    // For example, 250 ms against 300 with unit "ms" gives "<= 300 ms: met". Adding 70 MB against
    // 60 appends "; <= 60 MB: NOT met".
    if (bound >= 0)
        goal = QStringLiteral("<= ") + QString::number(bound) + ' ' + QString::fromLatin1(unit) + ": " +
               verdict(ms <= bound);
    if (mbBound >= 0)
        goal += (goal.isEmpty() ? QString() : QStringLiteral("; ")) + QStringLiteral("<= ") +
                QString::number(mbBound) + QStringLiteral(" MB: ") + verdict(mb <= mbBound);
    m_rows.push_back({measure, QString::number(ms, 'f', 1) + QStringLiteral(" ms"), megabytes(mb), goal});
    std::printf("%s: %.1f ms\n", qPrintable(measure), ms);
    std::fflush(stdout);
}

void Report::Ratio(const QString &measure, double ratio, double bound)
{
    // A ratio is shown to two decimals: 1.234 gives "1.23 x".
    m_rows.push_back({measure, QString::number(ratio, 'f', 2) + QStringLiteral(" x"), QString(),
                      bound >= 0 ? QStringLiteral("<= ") + QString::number(bound) + QStringLiteral(" x: ") +
                                       verdict(ratio <= bound)
                                 : QString()});
}

void Report::Count(const QString &measure, int count, const char *unit, int bound)
{
    const QString units = QString::fromLatin1(unit);
    m_rows.push_back({measure, QString::number(count) + u' ' + units, QString(),
                      bound >= 0 ? QStringLiteral("<= ") + QString::number(bound) + u' ' + units +
                                       QStringLiteral(": ") + verdict(count <= bound)
                                 : QString()});
    // The unit is printed as given, untranslated.
    std::printf("%s: %d %s\n", qPrintable(measure), count, unit);
    std::fflush(stdout);
}

void Report::Print() const
{
    std::printf("\n| measure | time | peak memory | goal |\n|---|---|---|---|\n");
    for (const Row &r : m_rows)
        std::printf("| %s | %s | %s | %s |\n", qPrintable(r.measure), qPrintable(r.figure), qPrintable(r.memory),
                    qPrintable(r.goal));
}
