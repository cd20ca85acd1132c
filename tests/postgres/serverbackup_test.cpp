// Backups of a book on the server stay files of the file engine's kind; a restore puts one back
// into the book, and only while no other counter has the book open.

#include "datalayer/connection.h"
#include "datalayer/schema.h"
#include "maintenance/autobackup.h"
#include "datalayer/databasecheck.h"
#include "datalayer/databasecopy.h"
#include "postgres/bookcopies.h"
#include "postgres/bookmove.h"
#include "postgres/pgengine.h"
#include "postgres/servertexts.h"
#include "postgres/sessionlock.h"
#include "tests/postgres/filledbook.h"
#include "tests/support/autobackuprun.h"
#include "tests/postgres/serverbook.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

namespace {

class ServerBackup : public ServerBook {
protected:
    void SetUp() override
    {
        ServerBook::SetUp();
        InstallServerEngine();
        InstallServerBookCopies();
        // The book on the server holds every kind of value, moved there from a file.
        FillBook(file("filled.mdb"));
        ASSERT_EQ(ImportFileToServer(file("filled.mdb"), *connect()), QString());
        live.SetDatabase(file("datas.mdb"));
        live.SetServer(conninfo());
        live.Open();
    }

    QString file(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    static void expectSameBook(const QString &expected, const QString &actual)
    {
        for (const TableDef &t : SchemaTables())
            EXPECT_TRUE(ReadTable(expected, t) == ReadTable(actual, t)) << t.name.toStdString();
    }

    // The keys the server book holds in the table of origins.
    QList<qint64> originKeys()
    {
        QList<qint64> keys;
        const PgRows rows = connect(false)->SelectNative("SELECT id FROM " + PgName(tables::Origins) + " ORDER BY id");
        for (const auto &row : rows.rows)
            keys << row.at(0).toLongLong();
        return keys;
    }

    QTemporaryDir dir;
    Connection live{QStringLiteral("live")};
};

TEST_F(ServerBackup, ABackupOpensWithTheFileEngineAndEqualsTheBookRowForRow)
{
    ASSERT_EQ(BackupDatabase(live, file("backup.mdb")), QString());
    EXPECT_EQ(CheckDatabaseFile(file("backup.mdb")), QString());
    expectSameBook(file("filled.mdb"), file("backup.mdb"));

    // The copy is the book as it is now, and a later one replaces it in one step, as the exit
    // copy's fixed name is replaced every day.
    live.Execute("delete * from " + tables::Origins + " where ID = 5");
    ASSERT_EQ(BackupDatabase(live, file("backup.mdb")), QString());
    const Rows origins = ReadTable(file("backup.mdb"), TableDef{tables::Origins, {{"ID", ColumnType::Key}, {"产地", ColumnType::Text}}});
    ASSERT_EQ(origins.size(), 3u);
    EXPECT_EQ(origins.front().front().bytes, "12");
    EXPECT_TRUE(live.Connected());
}

TEST_F(ServerBackup, TheDaysAutomaticCopyIsWrittenFromTheServerOnAWorker)
{
    AutoBackupRun run(live, PlanAutoBackup(dir.path(), true, QDate(2026, 12, 13), 30, 12));
    QStringList said;
    QObject::connect(&run, &AutoBackupRun::StatusChanged, [&](const QString &text) { said << text; });
    const AutoBackupOutcome outcome = RunAutoBackup(run);
    EXPECT_TRUE(outcome.made) << outcome.problem.toStdString();
    const QString copy = AutoBackupFolder(dir.path()) + "/" + AutoBackupFileName(QDate(2026, 12, 13));
    EXPECT_EQ(CheckDatabaseFile(copy), QString());
    expectSameBook(file("filled.mdb"), copy);
    ASSERT_GE(said.size(), 3);
    EXPECT_EQ(said.first(), "自动备份：复制 0%");
    EXPECT_EQ(said.mid(said.size() - 2), (QStringList{"自动备份：检查副本…", "今天的自动备份已完成"}));
    EXPECT_TRUE(live.Connected()); // the clerk's connection was not used
}

TEST_F(ServerBackup, TheDaysCopyStoppedByTheProgramsEndLeavesNothingHalfMade)
{
    const AutoBackupPlan plan = PlanAutoBackup(dir.path(), true, QDate(2026, 12, 13), 30, 12);
    {
        AutoBackupRun run(live, plan);
        run.Start();
    } // the program ends while the worker writes
    const QStringList left = QDir(AutoBackupFolder(dir.path())).entryList(QDir::Files | QDir::Hidden);
    // Stopped between two batches, or done just before: never a part of a copy.
    EXPECT_TRUE(left.isEmpty() ||
                (left == QStringList{AutoBackupFileName(plan.today)} && CheckDatabaseFile(plan.target).isEmpty()))
        << left.join(' ').toStdString();
}

TEST_F(ServerBackup, ARestoreThenEqualsTheBackupAndNewKeysGoOnAfterItsOwn)
{
    ASSERT_EQ(BackupDatabase(live, file("backup.mdb")), QString());
    for (const TableDef &t : SchemaTables())
        live.Execute("delete * from " + t.name + " where ID <> 12");
    live.Execute("insert into " + tables::Origins + "(产地) values('后来的')");

    ASSERT_EQ(RestoreDatabase(live, file("backup.mdb"), file("before.mdb")), QString());
    EXPECT_TRUE(live.Connected());
    ASSERT_EQ(BackupDatabase(live, file("after.mdb")), QString());
    expectSameBook(file("backup.mdb"), file("after.mdb"));
    // The copy made first holds the book as the restore found it.
    const TableDef origins{tables::Origins, {{"ID", ColumnType::Key}, {"产地", ColumnType::Text}}};
    EXPECT_EQ(ReadTable(file("before.mdb"), origins).size(), 2u);

    live.Execute("insert into " + tables::Origins + "(产地) values('还原之后')");
    EXPECT_GT(live.LastInsertId(), 68);
    EXPECT_EQ(originKeys(), (QList<qint64>{5, 12, 33, 68, live.LastInsertId()}));
}

class RestoreWhileOthersWork : public ServerBackup, public ::testing::WithParamInterface<int> {};

TEST_P(RestoreWhileOthersWork, IsRefusedNamingHowManyAndChangesNothing)
{
    ASSERT_EQ(BackupDatabase(live, file("backup.mdb")), QString());
    live.Execute("delete * from " + tables::Origins + " where ID = 5");
    std::vector<std::unique_ptr<PgConnection>> others;
    for (int i = 0; i < GetParam(); ++i) {
        others.push_back(connect(false));
        TakeSharedBookLock(*others.back());
    }

    EXPECT_EQ(RestoreDatabase(live, file("backup.mdb")), servertext::OthersOpen(GetParam(), exclusiveaction::Restore));
    EXPECT_EQ(originKeys(), (QList<qint64>{12, 33, 68}));
    // The counter goes on working, and once the others have closed the restore goes in.
    EXPECT_TRUE(live.Connected());
    others.clear();
    EXPECT_EQ(RestoreDatabase(live, file("backup.mdb")), QString());
    EXPECT_EQ(originKeys(), (QList<qint64>{5, 12, 33, 68}));
}

INSTANTIATE_TEST_SUITE_P(Counters, RestoreWhileOthersWork, ::testing::Values(1, 2));

TEST_F(ServerBackup, ACheckedFileOnlyIsRestoredAndTheBookStaysAsItWas)
{
    QFile junk(file("junk.mdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a book");
    junk.close();
    EXPECT_NE(RestoreDatabase(live, file("junk.mdb")), QString());
    EXPECT_EQ(originKeys(), (QList<qint64>{5, 12, 33, 68}));
}

TEST_F(ServerBackup, CompactionOnTheServerNeverTakesTheFileAtTheBooksOldPlaceForTheBook)
{
    // The file at the place the books had before the server is a file like any other.
    CreateDatabaseFile(live.Database());
    EXPECT_EQ(CompactDatabase(live, live.Database()), QString());
    EXPECT_EQ(CheckDatabaseFile(live.Database()), QString());
    EXPECT_TRUE(live.Connected());
    EXPECT_EQ(originKeys(), (QList<qint64>{5, 12, 33, 68}));
}

} // namespace
