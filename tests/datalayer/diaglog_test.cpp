/*
 * Tests the diagnostic log, covering both what gets written and which old files are thrown away.
 * The standard error box should add a line to today's log file only while the logging option is
 * set in the program's ini file. A monthly log file name counts as expired only once it falls
 * outside twelve months before a given day. The first test works inside a test program folder with
 * a dialog script in place. It sets the client's current user, switches the option with
 * SetDiagnosticLogOn and reads the file back after each round of error boxes.
 */
#include "datalayer/clientstate.h"
#include "datalayer/diaglog.h"
#include "widgets/dialogs.h"
#include "datalayer/inifile.h"
#include "datalayer/programfolder.h"
#include "datalayer/settings.h"
#include "tests/support/testfolder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Reads all of today's log as UTF-8. A file that is missing or cannot be opened gives an empty
// string, so a caller that splits it sees zero lines.
QString logText()
{
    QFile file(DiagnosticLogFile(QDate::currentDate()));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// With "自动记录日志" ticked, an error shown in the standard error box leaves one line with the
// time and the user; unticked, nothing is written.
TEST(DiagnosticLog, ErrorBoxWritesALineOnlyWhileTheOptionIsOn)
{
    TestFolder folder(false);
    Dialogs::Script script;
    Client().currentUser = QStringLiteral("张三");
    IniFile ini(ProgramPath(QStringLiteral("config.ini")));

    Dialogs::ShowError(nullptr, QStringLiteral("database is locked"));
    // The option has not been set yet, so the error box must not even create the file.
    EXPECT_FALSE(QFile::exists(DiagnosticLogFile(QDate::currentDate())));

    ASSERT_TRUE(SetDiagnosticLogOn(ini, true));
    Dialogs::ShowError(nullptr, QStringLiteral("database is locked"));
    // A message that holds a line break must still take one log line. Its break becomes a space,
    // so the count below stays at two.
    Dialogs::ShowError(nullptr, QStringLiteral("第一行\n第二行"));
    const QStringList lines = logText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\t张三\tdatabase is locked"))) << lines[0].toStdString();
    // Each line starts with the date as ten characters, yyyy-MM-dd, and ends with the
    // tab-separated user and message.
    EXPECT_EQ(lines[0].left(10), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("第一行 第二行")));

    ASSERT_TRUE(SetDiagnosticLogOn(ini, false));
    Dialogs::ShowError(nullptr, QStringLiteral("not logged"));
    // Still two lines: switching the option off stops new lines but keeps the ones already
    // written.
    EXPECT_EQ(logText().split(u'\n', Qt::SkipEmptyParts).size(), 2);
    // The current user is shared client state, so it is emptied for the tests that run after this
    // one.
    Client().currentUser.clear();
}

// Monthly files are kept for twelve months: the current one and the eleven before it.
TEST(DiagnosticLog, FilesOlderThanTwelveMonthsExpire)
{
    // Against a day in the last month of a year, every month of that year is kept. The same month
    // one year earlier is the thirteenth month back, so it expires, as does anything older.
    const QDate today(2026, 12, 13);
    const struct {
        const char *name;
        bool expired;
    } cases[] = {{"2026-12.log", false}, {"2026-01.log", false}, {"2025-12.log", true},
                 {"2024-06.log", true},  {"notes.log", false},   {"2025-13.log", false}};
    // A name that is not a year and a month, or that names a month past twelve, is reported as not
    // expired, so unrecognised files are left alone.
    for (const auto &c : cases)
        EXPECT_EQ(DiagnosticLogExpired(QString::fromLatin1(c.name), today), c.expired) << c.name;
}

} // namespace
