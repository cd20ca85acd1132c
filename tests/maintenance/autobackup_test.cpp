/*
 * Tests the automatic daily backup in two layers. The pure keeping rules come first:
 * ExpiredAutoBackups picks the dates that fall outside a window of days and a count of months, and
 * ThinToBudget picks the copies to drop to meet a size budget. The fixture tests then build a plan
 * with PlanAutoBackup or PlanDailyBackup, run it through AutoBackupRun and RunAutoBackup against
 * the live connection, and check the copy files, the deleted list, the status bar panel and the
 * dialogs. A plan whose target is empty means today's copy already stands, and the stepped tests
 * watch StatusChanged while a long copy is under way.
 */
#include "datalayer/connection.h"
#include "datalayer/copytemporary.h"
#include "datalayer/databasecopy.h"
#include "datalayer/inifile.h"
#include "datalayer/settings.h"
#include "maintenance/autobackup.h"
#include "datalayer/databasecheck.h"
#include "tests/maintenance/dbfiles.h"
#include "tests/support/autobackuprun.h"
#include "tests/support/screentest.h"

#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

namespace {

// Parses an ISO date; text that does not match yyyy-MM-dd gives an invalid QDate.
QDate d(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd"));
}

// Keeps the order of the texts, which matters where a result list is compared without sorting.
QList<QDate> dates(std::initializer_list<const char *> texts)
{
    QList<QDate> out;
    for (const char *t : texts)
        out << d(t);
    return out;
}

// One row of the keeping table: the dates of the existing automatic copies, the day taken as
// today, the window of days and the count of months, and the dates expected to expire.
struct KeepCase {
    const char *what;
    std::initializer_list<const char *> copies;
    const char *today;
    int days, months;
    std::initializer_list<const char *> expired;
};

// Worked case "across the new year": today 2027-01-03 with 2 days keeps 01-02, and 2 months cover
// January 2027 and December 2026. December's newest copy is 12-31, so only 12-20 expires.
TEST(AutoBackupKeeping, TheLastDaysAndEachMonthsLastCopyStay)
{
    const KeepCase cases[] = {
        {"inside the days all stay", {"2026-12-13", "2026-11-14", "2026-12-01"}, "2026-12-13", 30, 12, {}},
        {"the day before the window goes unless it ends its month",
         {"2026-11-13", "2026-11-14", "2026-11-20"}, "2026-12-13", 30, 12, {"2026-11-13"}},
        {"each older month keeps its newest copy only",
         {"2026-06-01", "2026-06-17", "2026-06-30", "2026-07-02"}, "2026-12-13", 30, 12, {"2026-06-01", "2026-06-17"}},
        {"months beyond the last twelve go whole",
         {"2025-12-31", "2026-01-31", "2025-11-30"}, "2026-12-13", 30, 12, {"2025-12-31", "2025-11-30"}},
        {"this month counts as one of the months", {"2026-12-01"}, "2026-12-13", 5, 1, {}},
        {"no months: only the days", {"2026-10-31", "2026-12-10"}, "2026-12-13", 7, 0, {"2026-10-31"}},
        {"one day keeps today's copy alone", {"2026-12-12", "2026-12-13"}, "2026-12-13", 1, 0, {"2026-12-12"}},
        {"a copy dated after today is left alone", {"2027-01-05"}, "2026-12-13", 1, 0, {}},
        {"across the new year", {"2026-12-20", "2026-12-31", "2027-01-02"}, "2027-01-03", 2, 2, {"2026-12-20"}},
    };
    for (const KeepCase &c : cases) {
        // Both lists are sorted because only which dates expire is checked here, not the order
        // ExpiredAutoBackups returns them in.
        QList<QDate> expired = ExpiredAutoBackups(dates(c.copies), d(c.today), c.days, c.months);
        std::sort(expired.begin(), expired.end());
        QList<QDate> expected = dates(c.expired);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expired, expected) << c.what;
    }
}

// One row of the budget table: the copies with their kind and size, the budget in bytes (0 means
// no budget), the dates expected to be removed in that order, and whether what is left fits.
struct BudgetCase {
    const char *what;
    std::vector<BackupCopy> copies;
    qint64 budget;
    std::initializer_list<const char *> removed;
    bool fits;
};

// Daily and monthly copies default to 100 bytes so the budgets in the table are easy to count.
BackupCopy daily(const char *day, qint64 bytes = 100) { return {d(day), bytes, BackupCopy::Kind::Daily}; }
BackupCopy monthly(const char *day, qint64 bytes = 100) { return {d(day), bytes, BackupCopy::Kind::Monthly}; }
BackupCopy handMade(const char *day, qint64 bytes) { return {d(day), bytes, BackupCopy::Kind::HandMade}; }

// Makes count daily copies on consecutive days starting at from, 100 bytes each.
std::vector<BackupCopy> dailies(const char *from, int count)
{
    std::vector<BackupCopy> out;
    for (int i = 0; i < count; ++i)
        out.push_back({d(from).addDays(i), 100, BackupCopy::Kind::Daily});
    return out;
}

// The fold expression appends each further vector to first in argument order; first is taken by
// value, so the callers' vectors are untouched.
template <typename... More>
std::vector<BackupCopy> join(std::vector<BackupCopy> first, More... more)
{
    (first.insert(first.end(), more.begin(), more.end()), ...);
    return first;
}

// Worked case: 11 dailies from Monday 2026-11-30 make 1100 bytes against 600, so 500 bytes must
// go. The first week is thinned from its oldest day toward its newest, 12-06, and removing 11-30
// to 12-04 reaches 600 exactly, so 12-05 survives.
TEST(AutoBackupBudget, TheOldestDailyCopiesAreThinnedToOneAWeekThenGoOldestFirst)
{
    // 2026-12-01 is a Tuesday, 2026-12-07 a Monday, 2026-12-13 a Sunday.
    const BudgetCase cases[] = {
        {"within the budget nothing goes", dailies("2026-12-01", 3), 300, {}, true},
        {"no budget", dailies("2026-12-01", 3), 0, {}, true},
        {"the oldest week first, down to its newest, and no further than needed",
         dailies("2026-11-30", 11), 600, {"2026-11-30", "2026-12-01", "2026-12-02", "2026-12-03", "2026-12-04"}, true},
        {"every week down to one before a week loses its last",
         dailies("2026-11-30", 14), 300,
         {"2026-11-30", "2026-12-01", "2026-12-02", "2026-12-03", "2026-12-04", "2026-12-05", "2026-12-07", "2026-12-08",
          "2026-12-09", "2026-12-10", "2026-12-11"},
         true},
        {"a week with a monthly copy keeps that one",
         {daily("2026-11-26"), daily("2026-11-27"), daily("2026-11-28"), monthly("2026-11-30"), daily("2026-12-01"),
          daily("2026-12-02"), daily("2026-12-13")},
         400, {"2026-11-26", "2026-11-27", "2026-12-01"}, true},
        {"then the weekly copies go, oldest first; monthly, newest and hand-made stay",
         {monthly("2026-10-31", 500), monthly("2026-11-29", 500), daily("2026-12-03"), daily("2026-12-10"),
          handMade("2026-12-05", 5000), daily("2026-12-13")},
         1150, {"2026-12-10", "2026-12-03"}, true},
        {"what cannot fit is kept and said",
         {monthly("2026-10-31", 500), monthly("2026-11-30", 500), daily("2026-12-13")}, 800, {}, false},
        {"the newest copy stays even when it alone is over",
         join(dailies("2026-12-10", 3), std::vector<BackupCopy>{daily("2026-12-13", 1000)}), 500,
         {"2026-12-10", "2026-12-11", "2026-12-12"}, false},
    };
    for (const BudgetCase &c : cases) {
        // ThinToBudget takes a QList, so the table's vector is copied into one.
        const BudgetOutcome out = ThinToBudget(QList<BackupCopy>(c.copies.begin(), c.copies.end()), c.budget);
        // Compared without sorting: the order of removal is part of what is checked.
        EXPECT_EQ(out.remove, dates(c.removed)) << c.what;
        EXPECT_EQ(out.fits, c.fits) << c.what;
        // keptBytes counts only the automatic copies that stay; hand-made copies never count. In
        // the monthly/weekly row, 500+500+100+100 = 1200 is kept and the 5000-byte hand-made copy
        // is ignored.
        qint64 left = 0;
        for (const BackupCopy &copy : c.copies)
            if (copy.kind != BackupCopy::Kind::HandMade && !out.remove.contains(copy.day))
                left += copy.bytes;
        EXPECT_EQ(out.keptBytes, left) << c.what;
    }
    // For a second argument of 100, the warning switches off between 199 and 200.
    EXPECT_TRUE(BackupDiskShort(199, 100));
    EXPECT_FALSE(BackupDiskShort(200, 100));
    EXPECT_FALSE(BackupDiskShort(-1, 100)); // the free space unknown: no warning
}

// Fixture for tests that touch the real backup folder inside the test folder and the test's
// database connection.
class AutoBackup : public ScreenTest {
protected:
    // Today's copy for the day, made as the program makes it once its window shows.
    static AutoBackupOutcome make(const QString &backupFolder, bool mayMakeFolder, const QDate &day)
    {
        // Keeps 30 days and 12 months and passes no budget.
        AutoBackupRun run(conn(), PlanAutoBackup(backupFolder, mayMakeFolder, day, 30, 12));
        return RunAutoBackup(run);
    }
    // The program's default backup folder inside the test folder.
    QString bak() const { return folder.Path("bakdata"); }
    // The path an automatic copy for that day takes: the day as yyyy-MM-dd plus .mdb inside the
    // automatic folder.
    QString autoCopy(const char *day) const { return AutoBackupFolder(bak()) + "/" + d(day).toString("yyyy-MM-dd") + ".mdb"; }
    // Creates any missing parent folders and writes a small placeholder file; a failed ASSERT here
    // ends only this helper, not the calling test.
    static void touch(const QString &path)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("copy");
    }
};

// The copy must be made from the books as they stand at the first run, and later writes that day
// must not reach it.
TEST_F(AutoBackup, TheFirstRunOfADayMakesACheckedCopyOfTheBooksAsTheyWere)
{
    Run("insert into 库存管理(编号) values('K1')");
    AutoBackupOutcome out = make(bak(), true, d("2026-12-13"));
    EXPECT_EQ(out.problem, "");
    EXPECT_TRUE(out.made);
    const QString copy = autoCopy("2026-12-13");
    EXPECT_EQ(CheckDatabaseFile(copy), "");
    EXPECT_EQ(dbfiles::Scalar(copy, "select 编号 from 库存管理"), "K1");

    // Later the same day: the morning's copy stays as it was.
    Run("insert into 库存管理(编号) values('K2')");
    out = make(bak(), true, d("2026-12-13"));
    // The plan finds today's copy already there, so nothing is made and the file keeps its single
    // row.
    EXPECT_FALSE(out.made);
    EXPECT_EQ(out.problem, "");
    EXPECT_EQ(dbfiles::Scalar(copy, "select count(*) from 库存管理"), "1");
    EXPECT_EQ(AutoBackupDates(bak()), dates({"2026-12-13"}));
}

// With today 2026-12-13, 30 days and 12 months: 2025-10-31 lies before the twelve months that end
// with December 2026, and October 2026 keeps only its newest copy 10-20, so 10-03 goes.
TEST_F(AutoBackup, PruningDeletesExpiredAutomaticCopiesOnlyAndNeverTheUsersOwn)
{
    // Dates that are not padded as yyyy-MM-dd, names with extra text, and copies in day folders
    // are not automatic copies and must survive pruning.
    for (const char *day : {"2026-10-03", "2026-10-20", "2025-10-31"})
        touch(autoCopy(day));
    // The user's copies in day folders, and files in the automatic folder not named by a day.
    const QStringList users{folder.Path("bakdata/2025-01-01/12.mdb"), folder.Path("bakdata/2026-10-03/08-00-00.mdb"),
                            AutoBackupFolder(bak()) + "/2026-10-03 copy.mdb", AutoBackupFolder(bak()) + "/2026-1-3.mdb",
                            AutoBackupFolder(bak()) + "/mine.mdb"};
    for (const QString &path : users)
        touch(path);
    const AutoBackupOutcome out = make(bak(), true, d("2026-12-13"));
    EXPECT_TRUE(out.made);
    // Exact order: the older expired copy is listed first.
    EXPECT_EQ(out.deleted, (QStringList{autoCopy("2025-10-31"), autoCopy("2026-10-03")}));
    for (const QString &path : users)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    QList<QDate> left = AutoBackupDates(bak());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, dates({"2026-10-20", "2026-12-13"}));
}

// 28 daily copies (2026-11-16 to 12-13) and October's last, at 10000 bytes each, make 290000
// against a budget of 200000, so nine must go. The week of 11-16 drops six days and keeps 11-22,
// then the next week drops 11-23 to 11-25 and stops once 200000 is reached.
TEST_F(AutoBackup, OverTheBudgetTheFolderKeepsMonthlyWeeklyAndRecentCopiesAndTheUsersOwn)
{
    const auto write = [](const QString &path, qint64 bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(bytes));
    };
    // Four weeks of daily copies up to today (2026-11-16 is a Monday), October's last, and a copy
    // the user made that is larger than the budget alone.
    for (QDate day = d("2026-11-16"); day <= d("2026-12-13"); day = day.addDays(1))
        write(AutoBackupFolder(bak()) + "/" + AutoBackupFileName(day), 10000);
    // October's last copy is the month's newest and must stay even over budget.
    write(autoCopy("2026-10-31"), 10000);
    const QString users = folder.Path("bakdata/2026-12-01/08-00-00.mdb");
    // The user's 1000000-byte copy lies outside the automatic folder and does not count toward the
    // budget.
    write(users, 1000000);

    // The sixth argument sets the budget in bytes.
    const AutoBackupPlan plan = PlanAutoBackup(bak(), true, d("2026-12-13"), 30, 12, 200000);
    ASSERT_EQ(plan.target, ""); // today's copy stands
    BudgetOutcome budget;
    // The budget outcome is written through the pointer, beside the returned list of deleted
    // paths.
    const QStringList deleted = PruneAutoBackups(plan, &budget);
    QStringList expected;
    for (const char *day : {"2026-11-16", "2026-11-17", "2026-11-18", "2026-11-19", "2026-11-20", "2026-11-21",
                            "2026-11-23", "2026-11-24", "2026-11-25"})
        expected << autoCopy(day);
    EXPECT_EQ(deleted, expected);
    EXPECT_TRUE(budget.fits);
    EXPECT_EQ(budget.keptBytes, 200000);
    EXPECT_EQ(AutoBackupBytes(bak()), 200000);
    EXPECT_TRUE(QFileInfo::exists(users));
    for (const char *day : {"2026-10-31", "2026-11-22", "2026-11-26", "2026-11-30", "2026-12-13"})
        EXPECT_TRUE(QFileInfo::exists(autoCopy(day))) << day;
}

// A budget of 1 cannot be met, because November's last copy and today's newest may not be deleted.
// The run still succeeds, deletes nothing, and the status text reports the total and the exceeded
// limit.
TEST_F(AutoBackup, ABudgetThatCannotBeMetKeepsTheCopiesAndSaysSoInTheStatusBar)
{
    touch(autoCopy("2026-11-30"));
    QMainWindow main;
    AutoBackupRun run(conn(), PlanAutoBackup(bak(), true, d("2026-12-13"), 30, 12, 1), main.statusBar());
    const AutoBackupOutcome out = RunAutoBackup(run);
    EXPECT_TRUE(out.made);
    EXPECT_TRUE(out.deleted.isEmpty());
    EXPECT_TRUE(run.StatusText().startsWith("今天的自动备份已完成；自动备份共占用 ")) << run.StatusText().toStdString();
    EXPECT_TRUE(run.StatusText().contains("超过上限 1 KB（每月和最新的副本不删）")) << run.StatusText().toStdString();
    // The status bar holds a QLabel named AutoBackupPanel that mirrors run.StatusText().
    auto *panel = main.statusBar()->findChild<QLabel *>("AutoBackupPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), run.StatusText());
    EXPECT_TRUE(QFileInfo::exists(autoCopy("2026-11-30")));
}

// Pruning must wait for a good copy: the expired 2020 copy survives because today's copy failed.
TEST_F(AutoBackup, AFailedCopyDeletesNothingAndSaysWhyInTheStatusBar)
{
    touch(autoCopy("2020-01-01"));
    // A folder where today's copy belongs: the copy cannot be written.
    touch(autoCopy("2026-12-13") + "/x");
    QMainWindow window;
    AutoBackupRun run(conn(), PlanAutoBackup(bak(), true, d("2026-12-13"), 30, 12), window.statusBar());
    const AutoBackupOutcome out = RunAutoBackup(run);
    EXPECT_FALSE(out.made);
    EXPECT_NE(out.problem, "");
    EXPECT_TRUE(out.deleted.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(autoCopy("2020-01-01")));
    EXPECT_EQ(window.statusBar()->findChild<QLabel *>("AutoBackupPanel")->text(),
              "今天的自动备份没有完成：" + out.problem);
}

// With mayMakeFolder false, a missing folder is reported and nothing is created, not even its
// parents; with true, the folder is created and the copy made.
TEST_F(AutoBackup, AMissingChosenFolderIsAProblemAndIsNotMade)
{
    const QString stick = folder.Path("media/stick/bak");
    AutoBackupOutcome out = make(stick, false, d("2026-12-13"));
    EXPECT_EQ(out.problem, "备份目录不存在：" + stick);
    EXPECT_FALSE(QFileInfo::exists(folder.Path("media")));
    // The program's own backup folder is made when missing.
    out = make(folder.Path("own/bakdata"), true, d("2026-12-13"));
    EXPECT_EQ(out.problem, "");
    EXPECT_TRUE(out.made);
}

// With an empty config, the default folder is used and its automatic folder is created at planning
// time. Once a missing folder is configured, planning gives no target and shows one error, and a
// second plan on the same day shows none.
TEST_F(AutoBackup, AtStartAMissingFolderIsReportedOnceADayAndTheDefaultFolderIsMade)
{
    IniFile ini(folder.Path("config.ini"));
    AutoBackupPlan plan = PlanDailyBackup(ini, nullptr);
    EXPECT_EQ(plan.problem, "");
    EXPECT_EQ(plan.target, AutoBackupFolder(DefaultBackupFolder()) + "/" + AutoBackupFileName(QDate::currentDate()));
    EXPECT_TRUE(QFileInfo(AutoBackupFolder(DefaultBackupFolder())).isDir());
    EXPECT_TRUE(dialogs.Requests().empty());

    ASSERT_TRUE(SetBackupFolder(ini, folder.Path("media/stick")));
    plan = PlanDailyBackup(ini, nullptr);
    EXPECT_EQ(plan.target, "");
    ASSERT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    EXPECT_TRUE(dialogs.Texts().first().startsWith("今天的自动备份没有完成：备份目录不存在：")) << dialogs.Texts().first().toStdString();
    PlanDailyBackup(ini, nullptr); // the same day again: silent
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
}

// Planning alone deletes the three-year-old copy, which is far beyond 12 months, when today's copy
// already exists and no run follows.
TEST_F(AutoBackup, WhenTodaysCopyStandsTheStartDeletesTheExpiredOnesAtOnce)
{
    IniFile ini(folder.Path("config.ini"));
    const QString own = DefaultBackupFolder();
    touch(AutoBackupFolder(own) + "/" + AutoBackupFileName(QDate::currentDate()));
    const QString expired = AutoBackupFolder(own) + "/" + AutoBackupFileName(QDate::currentDate().addYears(-3));
    touch(expired);
    EXPECT_EQ(PlanDailyBackup(ini, nullptr).target, "");
    EXPECT_FALSE(QFileInfo::exists(expired));
}

// A long enough book that its copy takes many steps of a few pages.
class AutoBackupInSteps : public AutoBackup {
protected:
    // The recursive CTE inserts 200 rows, each holding 3000 characters plus its number, so the
    // copy spans many steps. The plan must have a target, so no copy may exist for today yet.
    void SetUp() override
    {
        Run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
            "INSERT INTO 品种管理(品种) SELECT '" +
            QString(3000, QChar(u'茶')) + "' || i FROM n");
        plan = PlanAutoBackup(bak(), true, QDate::currentDate(), 30, 12);
        ASSERT_FALSE(plan.target.isEmpty());
    }
    // Hidden and system files are listed too, so a temporary copy file is seen even when it is
    // hidden.
    QStringList leftInFolder() const
    {
        return QDir(AutoBackupFolder(bak())).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    AutoBackupPlan plan;
};

TEST_F(AutoBackupInSteps, TheStatusBarShowsHowFarTheCopyIsAndThenTheResult)
{
    QMainWindow window;
    AutoBackupRun run(conn(), plan, window.statusBar());
    run.SetSlice(8, 0);
    QStringList said;
    // Collects every status message in the order it is emitted.
    QObject::connect(&run, &AutoBackupRun::StatusChanged, [&](const QString &text) { said << text; });
    const AutoBackupOutcome out = RunAutoBackup(run);
    EXPECT_TRUE(out.made) << out.problem.toStdString();
    ASSERT_GE(said.size(), 4) << said.join(" | ").toStdString();
    int before = -1;
    // Every message except the last two is progress; each must rise above the one before it.
    for (qsizetype i = 0; i + 2 < said.size(); ++i) {
        ASSERT_TRUE(said[i].startsWith("自动备份：复制 ") && said[i].endsWith('%')) << said[i].toStdString();
        // mid(8) drops the eight-character prefix and chopped(1) drops the percent sign, so "…复制
        // 42%" yields 42.
        const int percent = said[i].mid(8).chopped(1).toInt();
        EXPECT_GT(percent, before);
        before = percent;
    }
    // The last progress message must read 100%.
    EXPECT_EQ(before, 100);
    // After the progress come a checking message and then the final result.
    EXPECT_EQ(said.mid(said.size() - 2), (QStringList{"自动备份：检查副本…", "今天的自动备份已完成"}));
    const auto *panel = window.statusBar()->findChild<QLabel *>("AutoBackupPanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), "今天的自动备份已完成");
    EXPECT_EQ(CheckDatabaseFile(plan.target), "");
    // The copy holds as many rows as the live table.
    EXPECT_EQ(dbfiles::Scalar(plan.target, "select count(*) from 品种管理"), Scalar("select count(*) from 品种管理"));
}

// The inner scope stands for the program ending mid-copy: the run is destroyed while its temporary
// file exists.
TEST_F(AutoBackupInSteps, EndedMidCopyItLeavesNothingAndTheNextStartMakesTheCopy)
{
    {
        AutoBackupRun run(conn(), plan);
        run.SetSlice(8, 0);
        QEventLoop loop;
        // Quits the loop at the first progress past 0%, so the copy is surely under way.
        QObject::connect(&run, &AutoBackupRun::StatusChanged, [&](const QString &text) {
            if (text != "自动备份：复制 0%")
                loop.quit();
        });
        run.Start();
        loop.exec();
        ASSERT_FALSE(run.Done());
        EXPECT_FALSE(leftInFolder().isEmpty()) << "the copy under way has its temporary";
    } // the program ends
    // Destroying the run removes its temporary file and leaves no partial copy.
    EXPECT_EQ(leftInFolder(), QStringList());
    Run("insert into 品种管理(品种) values('after')"); // the live connection is as it was
    AutoBackupRun next(conn(), PlanAutoBackup(bak(), true, QDate::currentDate(), 30, 12));
    EXPECT_TRUE(RunAutoBackup(next).made);
    // The next run makes a full copy that includes the row written after the interrupted one.
    EXPECT_EQ(dbfiles::Scalar(plan.target, "select count(*) from 品种管理 where 品种 = 'after'"), "1");
}

TEST_F(AutoBackupInSteps, ARestoreMidCopyThrowsTheCopyAwayAndSaysSo)
{
    const QString restored = folder.Path("restored.mdb");
    // A snapshot of the current books, taken to be restored in the middle of the copy.
    ASSERT_EQ(BackupDatabase(conn(), restored), "");
    AutoBackupRun run(conn(), plan);
    run.SetSlice(8, 0);
    bool restoring = true;
    // The flag makes the restore happen only once, at the first progress past 0%.
    QObject::connect(&run, &AutoBackupRun::StatusChanged, [&](const QString &text) {
        if (restoring && text != "自动备份：复制 0%") {
            restoring = false;
            EXPECT_EQ(RestoreDatabase(conn(), restored), "");
        }
    });
    const AutoBackupOutcome out = RunAutoBackup(run);
    EXPECT_FALSE(out.made);
    EXPECT_EQ(out.problem, "复制时数据库被关闭，副本没有做完");
    EXPECT_EQ(leftInFolder(), QStringList());
    // The restored snapshot, not a leftover of the copy, is the database in use.
    EXPECT_EQ(Scalar("select count(*) from 用户管理"), "1"); // the restored book is in use
}

// Defaults are 30 days and 12 months. 0 is refused for days but allowed for months. Non-numbers,
// negatives and 99999 fall back to the defaults, and surrounding spaces are trimmed, so " 45 "
// gives 45.
TEST_F(AutoBackup, TheKeepingNumbersComeFromTheSettingsWithinTheirRanges)
{
    IniFile ini(folder.Path("config.ini"));
    EXPECT_EQ(AutoBackupDays(ini), 30);
    EXPECT_EQ(AutoBackupMonths(ini), 12);
    const struct {
        const char *stored;
        int days, months;
    } cases[] = {{"7", 7, 7}, {"0", 30, 0}, {"abc", 30, 12}, {"-3", 30, 12}, {"99999", 30, 12}, {" 45 ", 45, 45}};
    for (const auto &c : cases) {
        ini.WriteString("设置", "自动备份保留天数", c.stored);
        ini.WriteString("设置", "自动备份保留月数", c.stored);
        EXPECT_EQ(AutoBackupDays(ini), c.days) << c.stored;
        EXPECT_EQ(AutoBackupMonths(ini), c.months) << c.stored;
    }
}

} // namespace
