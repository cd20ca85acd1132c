/*
 * Appends one line per reported problem to the current month's file in the program's log folder,
 * then prunes old months. LogProblem reads config.ini on every call to learn whether the log is
 * on, makes the folder if needed and appends a tab-separated line: the time, the current user, and
 * the text with its line breaks turned into blanks. Any failure along the way simply returns.
 * Whether a file has expired is judged from its name alone.
 */
#include "datalayer/diaglog.h"

#include "datalayer/clientstate.h"
#include "datalayer/inifile.h"
#include "datalayer/numbertext.h"
#include "datalayer/programfolder.h"
#include "datalayer/settings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

const QString kFolder = QStringLiteral("log");

// Only *.log files are listed, and each one is removed only when its name passes
// DiagnosticLogExpired.
void removeExpired(const QDate &today)
{
    QDir folder(ProgramPath(kFolder));
    for (const QString &name : folder.entryList({QStringLiteral("*.log")}, QDir::Files))
        if (DiagnosticLogExpired(name, today))
            folder.remove(name);
}

} // namespace

QString DiagnosticLogFile(const QDate &month)
{
    return ProgramPath(kFolder + u'/' + month.toString(QStringLiteral("yyyy-MM")) + QStringLiteral(".log"));
}

bool DiagnosticLogExpired(const QString &fileName, const QDate &today)
{
    static const QRegularExpression monthly(QStringLiteral("^(\\d{4})-(\\d{2})\\.log$"));
    const QRegularExpressionMatch m = monthly.match(fileName);
    // A name not of the form yyyy-MM.log is never counted as expired, so other files in the folder
    // stay.
    if (!m.hasMatch())
        return false;
    // A month such as 13 makes an invalid date, and such a file is kept.
    const QDate month(m.captured(1).toInt(), m.captured(2).toInt(), 1);
    // With today in month M, the cut-off is the first day of month M-11, so months M-11 through M
    // (twelve files) are kept and anything earlier goes.
    return month.isValid() && month < QDate(today.year(), today.month(), 1).addMonths(-11);
}

void LogProblem(const QString &what)
{
    const IniFile ini(ProgramPath(QStringLiteral("config.ini")));
    if (!DiagnosticLogOn(ini))
        return;
    const QDateTime now = QDateTime::currentDateTime();
    if (!QDir().mkpath(ProgramPath(kFolder)))
        return;
    QFile file(DiagnosticLogFile(now.date()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QString text = what;
    // A line break would split one entry into several log lines.
    text.replace(u'\n', u' ').replace(u'\r', u' ');
    file.write((DateTimeToStr(now) + u'\t' + Client().currentUser + u'\t' + text + u'\n').toUtf8());
    file.close();
    // Pruning runs only after a line was actually written, so it never happens while the log is
    // off.
    removeExpired(now.date());
}
