/*
 * Exercises the file-level operations on the encrypted books: BackupDatabase, RestoreDatabase and
 * CompactDatabase, the CheckDatabaseFile and CheckSchemaColumns checks, and the held state of a
 * connection. The DatabaseCopy fixture runs against the live database of the screen-test folder
 * through conn(), with helpers for paths, for dot files left in a folder and for bulk rows. Most
 * tests compare Digest values taken before and after an operation, so a refusal is shown to leave
 * every file exactly as it was. Copies are read back through dbfiles with the key, and a reader
 * without the key must fail to open them.
 */
#include "datalayer/dberror.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/datamodule.h"
#include "datalayer/databasecheck.h"
#include "datalayer/databasecopy.h"
#include "tests/maintenance/badsources.h"
#include "tests/maintenance/dbfiles.h"
#include "tests/support/screentest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <iostream>
#include <sys/stat.h>

namespace {

using dbfiles::Digest;

class DatabaseCopy : public ScreenTest {
protected:
    QString live() const { return folder.DatabasePath(); }
    QString path(const QString &name) const { return folder.Path(name); }
    QStringList leftovers(const QString &dir) const
    {
        // Names starting with a dot count as hidden in Qt and need QDir::Hidden to be listed; an
        // empty result means no such file was left behind.
        return QDir(path(dir)).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // n lots in one statement, each with a remark of textSize characters.
    void addLots(int n, int textSize)
    {
        // hex doubles the length and substr cuts it back: for textSize 100, hex(zeroblob(100))
        // gives 200 characters and the remark keeps 100.
        conn().ExecuteNative(QStringLiteral("INSERT INTO 库存管理(编号, 备注) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                            "SELECT i + 1 FROM n WHERE i < %1) SELECT 'L' || i, substr(hex(zeroblob(%2)), 1, %2) FROM n")
                                 .arg(n)
                                 .arg(textSize));
    }
};

TEST_F(DatabaseCopy, ABackupIsAnEncryptedCheckedCopyOfTheLiveRows)
{
    Run("insert into 库存管理(编号, 品种) values('K1', '龙井')");
    // The doubled quote stores O'Brien, so the copy is checked with a value that contains a quote.
    Run("insert into 销售记录(编号, 客户) values('K1', 'O''Brien')");
    ASSERT_TRUE(QDir().mkpath(path("bak")));
    EXPECT_EQ(BackupDatabase(conn(), path("bak/a.mdb")), "");
    // Taking a backup must not close the live connection.
    EXPECT_TRUE(conn().Connected());
    EXPECT_EQ(CheckDatabaseFile(path("bak/a.mdb")), "");
    EXPECT_FALSE(dbfiles::PlainReaderOpens(path("bak/a.mdb")));
    EXPECT_EQ(dbfiles::Scalar(path("bak/a.mdb"), "select 品种 from 库存管理 where 编号 = 'K1'"), "龙井");
    EXPECT_EQ(dbfiles::Scalar(path("bak/a.mdb"), "select 客户 from 销售记录"), "O'Brien");
    // The copy must carry the same number of indexes as the live file, not only its rows.
    EXPECT_EQ(dbfiles::Scalar(path("bak/a.mdb"), "select count(*) from sqlite_master where type = 'index'"),
              Scalar("select count(*) from sqlite_master where type = 'index'"));
    EXPECT_EQ(leftovers("bak"), QStringList());
    // The live database goes on, and a second copy over the first holds the later rows.
    Run("insert into 库存管理(编号) values('K2')");
    // A second backup onto an existing copy replaces it; the count of 2 includes K2.
    EXPECT_EQ(BackupDatabase(conn(), path("bak/a.mdb")), "");
    EXPECT_EQ(dbfiles::Scalar(path("bak/a.mdb"), "select count(*) from 库存管理"), "2");
}

// Copies of the books are no other user's to read, whatever the umask and the source's mode.
TEST_F(DatabaseCopy, BackupsAndRestoredBooksAreTheOwnersOnly)
{
    // Under umask 022 a file made plainly would get 0644, so a 0600 result shows the mode is set
    // explicitly.
    const mode_t before = ::umask(022);
    ASSERT_TRUE(QDir().mkpath(path("bak")));
    EXPECT_EQ(BackupDatabase(conn(), path("bak/a.mdb")), "");
    // This turns the backup into 0604. The restore from it must still leave the live file at 0600,
    // while the backup itself keeps 0604.
    ASSERT_TRUE(QFile::setPermissions(path("bak/a.mdb"), QFile::permissions(path("bak/a.mdb")) | QFile::ReadOther));
    EXPECT_EQ(RestoreDatabase(conn(), path("bak/a.mdb")), "");
    ::umask(before);
    struct stat backup {
    }, books{};
    ASSERT_EQ(::stat(QFile::encodeName(path("bak/a.mdb")).constData(), &backup), 0);
    ASSERT_EQ(::stat(QFile::encodeName(live()).constData(), &books), 0);
    EXPECT_EQ(backup.st_mode & 0777, 0604u); // the mode given by hand stays
    EXPECT_EQ(books.st_mode & 0777, 0600u);
    // A fresh backup under the same umask gets 0600.
    ASSERT_EQ(BackupDatabase(conn(), path("bak/b.mdb")), "");
    ASSERT_EQ(::stat(QFile::encodeName(path("bak/b.mdb")).constData(), &backup), 0);
    EXPECT_EQ(backup.st_mode & 0777, 0600u);
}

TEST_F(DatabaseCopy, ABackupNeverLandsOnTheLiveFile)
{
    const QByteArray before = Digest(live());
    EXPECT_NE(BackupDatabase(conn(), live()), "");
    // Not through another spelling of the path or a link to its folder either.
    EXPECT_NE(BackupDatabase(conn(), path("data/../data/datas.mdb")), "");
    ASSERT_TRUE(QFile::link(path("data"), path("alias")));
    EXPECT_NE(BackupDatabase(conn(), path("alias/datas.mdb")), "");
    EXPECT_EQ(Digest(live()), before);
    EXPECT_EQ(leftovers("data"), QStringList());
    // SameFile sees through the link, and it reports false for a file that does not exist.
    EXPECT_TRUE(SameFile(live(), path("alias/datas.mdb")));
    EXPECT_FALSE(SameFile(live(), path("alias/other.mdb")));
}

TEST_F(DatabaseCopy, ABackupIntoAMissingFolderFailsAndLeavesNothing)
{
    EXPECT_NE(BackupDatabase(conn(), path("nowhere/a.mdb")), "");
    // The failed backup must not create the missing folder.
    EXPECT_FALSE(QFileInfo::exists(path("nowhere")));
}

TEST_F(DatabaseCopy, ABackupIntoAFolderThatCannotBeWrittenNamesTheFolder)
{
    // A folder made read-only; root writes any folder, but not one of /proc.
    QString folder = path("readonly");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Mode 0500 leaves the folder without write permission for its owner.
    QFile(folder).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    // If the probe can still be written, the test runs as root, so it falls back to /proc, where
    // not even root can create a file.
    if (QFile probe(folder + "/probe"); probe.open(QIODevice::WriteOnly)) {
        probe.remove();
        folder = "/proc";
    }
    const QString problem = BackupDatabase(conn(), folder + "/a.mdb");
    // Write permission is given back so that the test folder can be removed.
    QFile(path("readonly")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(problem, "无法写入文件夹 " + folder);
    // The message names the folder and not a temporary file made inside it.
    EXPECT_FALSE(problem.contains(".part")) << problem.toStdString();
}

TEST_F(DatabaseCopy, WhileHeldTheConnectionRefusesToOpen)
{
    // A held connection that is closed must refuse to reopen with kConnectionHeldText until it is
    // released.
    conn().SetHeld(true);
    conn().Close();
    Query q(&conn(), "q");
    q.SetSQL("select count(*) from 库存管理");
    try {
        q.Open();
        FAIL() << "opened while held";
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), kConnectionHeldText);
    }
    conn().SetHeld(false);
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "0");
}

TEST_F(DatabaseCopy, EveryBadSourceIsRefusedAndNothingChanges)
{
    // 300 lots of 100 characters make the good backup larger than the 20480 bytes the damaged-page
    // source asserts, so its write at 4 * 4096 + 200 = 16584 lands inside the file.
    addLots(300, 100); // enough pages for a damaged one in the middle
    ASSERT_TRUE(QDir().mkpath(path("bak")));
    ASSERT_EQ(BackupDatabase(conn(), path("bak/good.mdb")), "");
    // This row exists only in the live file, so finding it after each refusal shows the live file
    // was not replaced.
    Run("insert into 库存管理(编号) values('after')");
    for (const BadSource &bad : BadSources()) {
        SCOPED_TRACE(bad.name);
        const QString source = path(QStringLiteral("bak/%1.mdb").arg(QString::fromUtf8(bad.name)));
        bad.make(source, path("bak/good.mdb"));
        const QByteArray liveBefore = Digest(live());
        const QByteArray sourceBefore = Digest(source);
        // The third argument is where the backup taken before the restore goes. That file must not
        // appear, which shows each source is checked before that backup is made.
        EXPECT_EQ(RestoreDatabase(conn(), source, path("bak/first.mdb")), QString::fromUtf8(bad.reason));
        EXPECT_EQ(Digest(live()), liveBefore);
        EXPECT_EQ(Digest(source), sourceBefore);
        EXPECT_FALSE(QFileInfo::exists(path("bak/first.mdb"))); // refused before the backup first
        EXPECT_EQ(Scalar("select count(*) from 库存管理 where 编号 = 'after'"), "1");
        EXPECT_EQ(leftovers("data"), QStringList());
    }
}

TEST_F(DatabaseCopy, ARestoreBringsBackTheCopyAndTheConnectionWorks)
{
    Run("insert into 库存管理(编号) values('K1')");
    ASSERT_TRUE(QDir().mkpath(path("bak")));
    ASSERT_EQ(BackupDatabase(conn(), path("bak/one.mdb")), "");
    Run("insert into 库存管理(编号) values('K2')");
    const QByteArray source = Digest(path("bak/one.mdb"));
    EXPECT_EQ(RestoreDatabase(conn(), path("bak/one.mdb")), "");
    EXPECT_TRUE(conn().Connected());
    // After a restore the connection is open again and no longer held.
    EXPECT_FALSE(conn().Held());
    // K2 was added after the backup, so only K1 remains after the restore.
    EXPECT_EQ(Scalar("select group_concat(编号) from 库存管理"), "K1");
    EXPECT_EQ(Digest(path("bak/one.mdb")), source); // the source stays as it was
    EXPECT_EQ(leftovers("data"), QStringList());
    EXPECT_FALSE(dbfiles::PlainReaderOpens(live()));
    Run("insert into 库存管理(编号) values('K3')");
    // The restored file accepts new rows through the same connection.
    EXPECT_EQ(Scalar("select group_concat(编号) from 库存管理"), "K1,K3");
}

TEST_F(DatabaseCopy, TheBackupBeforeARestoreKeepsTheReplacedRows)
{
    Run("insert into 库存管理(编号) values('old')");
    ASSERT_TRUE(QDir().mkpath(path("bak")));
    ASSERT_EQ(BackupDatabase(conn(), path("bak/one.mdb")), "");
    Run("insert into 库存管理(编号) values('new')");
    EXPECT_EQ(RestoreDatabase(conn(), path("bak/one.mdb"), path("bak/before.mdb")), "");
    EXPECT_EQ(Scalar("select count(*) from 库存管理"), "1");
    // The backup taken before the restore holds both rows, including the one the restore replaced.
    EXPECT_EQ(dbfiles::Scalar(path("bak/before.mdb"), "select count(*) from 库存管理"), "2");
}

TEST_F(DatabaseCopy, AFailedBackupFirstStopsTheRestore)
{
    Run("insert into 库存管理(编号) values('K1')");
    ASSERT_TRUE(QDir().mkpath(path("bak")));
    ASSERT_EQ(BackupDatabase(conn(), path("bak/one.mdb")), "");
    Run("insert into 库存管理(编号) values('K2')");
    const QByteArray liveBefore = Digest(live());
    // The folder for the backup-first does not exist, so that backup fails and the restore stops
    // before touching the live file.
    const QString failed = RestoreDatabase(conn(), path("bak/one.mdb"), path("no/such/folder/x.mdb"));
    EXPECT_TRUE(failed.startsWith("还原前的备份失败")) << failed.toStdString();
    EXPECT_EQ(Digest(live()), liveBefore);
    EXPECT_EQ(Scalar("select count(*) from 库存管理"), "2");
}

TEST_F(DatabaseCopy, TheBackupFirstNeverOverwritesTheSource)
{
    ASSERT_TRUE(QDir().mkpath(path("bak")));
    ASSERT_EQ(BackupDatabase(conn(), path("bak/one.mdb")), "");
    Run("insert into 库存管理(编号) values('K2')");
    const QByteArray source = Digest(path("bak/one.mdb"));
    // bak/./one.mdb is the source under another spelling and must be refused, or the backup-first
    // would overwrite the file being restored.
    EXPECT_NE(RestoreDatabase(conn(), path("bak/one.mdb"), path("bak/./one.mdb")), "");
    EXPECT_EQ(Digest(path("bak/one.mdb")), source);
    EXPECT_EQ(Scalar("select count(*) from 库存管理"), "1");
}

TEST_F(DatabaseCopy, TheLiveFileIsNoSourceForARestore)
{
    const QByteArray before = Digest(live());
    // Restoring the live file onto itself is refused, and the connection stays open.
    EXPECT_NE(RestoreDatabase(conn(), live()), "");
    EXPECT_EQ(Digest(live()), before);
    EXPECT_TRUE(conn().Connected());
}

TEST_F(DatabaseCopy, AnOlderFileIsRestoredAndBroughtUpToTheSchema)
{
    // Columns added since the first release and all indexes are missing, yet the check passes; the
    // restore must then add both.
    QStringList older = FirstReleaseSchema();
    older << QStringLiteral("INSERT INTO \"库存管理\"(编号) VALUES('老')");
    ASSERT_TRUE(dbfiles::MakeFile(path("older.mdb"), older));
    EXPECT_EQ(CheckDatabaseFile(path("older.mdb")), "");
    EXPECT_EQ(RestoreDatabase(conn(), path("older.mdb")), "");
    EXPECT_EQ(Scalar("select 编号 from 库存管理"), "老");
    // The index count must equal the number of CREATE INDEX statements in the schema, unique ones
    // included.
    EXPECT_EQ(Scalar("select count(*) from sqlite_master where type = 'index'").toInt(),
              SchemaStatements().filter(QRegularExpression("^CREATE (UNIQUE )?INDEX")).size());
    for (const TableDef &t : SchemaTables()) {
        Query q(&conn(), "cols");
        q.SetSQL("PRAGMA table_info(\"" + t.name + "\")");
        q.Open();
        // table_info lists one row per column, ID included, so a column the upgrade missed shows
        // as a smaller count.
        EXPECT_EQ(q.RecordCount(), int(t.columns.size())) << t.name.toStdString();
    }
}

// A crash left a journal beside the file a restore replaces: copied over by hand, the engine
// would roll that journal into the copy at the next open and mix the two files.
TEST_F(DatabaseCopy, ARestoreTakesAStaleJournalAwayWithTheFileItReplaces)
{
    addLots(5, 10);
    ASSERT_TRUE(QDir().mkpath(path("bak")));
    ASSERT_TRUE(QDir().mkpath(path("crashed")));
    ASSERT_TRUE(QDir().mkpath(path("byhand")));
    ASSERT_EQ(BackupDatabase(conn(), path("bak/small.mdb")), "");
    // After more rows and a delete, big.mdb is much larger than small.mdb, so a journal taken from
    // it holds pages that small.mdb does not have.
    addLots(400, 400);
    Run("delete from 库存管理 where ID % 3 = 0");
    ASSERT_EQ(BackupDatabase(conn(), path("bak/big.mdb")), "");
    ASSERT_TRUE(dbfiles::CrashImage(path("bak/big.mdb"), path("crashed/datas.mdb")));
    // CrashImage leaves datas.mdb with a journal over 4096 bytes beside it, as a crash
    // mid-transaction would.
    ASSERT_GT(QFileInfo(path("crashed/datas.mdb-journal")).size(), 4096);

    // The hand restore, for comparison: the copy is damaged at its first open.
    ASSERT_TRUE(QFile::copy(path("bak/small.mdb"), path("byhand/datas.mdb")));
    ASSERT_TRUE(QFile::copy(path("crashed/datas.mdb-journal"), path("byhand/datas.mdb-journal")));
    // Opened with the stale journal beside it, the copied file fails the integrity check.
    ASSERT_NE(dbfiles::Integrity(path("byhand/datas.mdb")), "ok");

    // A second exclusive connection on the crashed folder; it is not opened before the restore.
    Connection crashed(QStringLiteral("crashed"));
    crashed.SetDatabase(path("crashed/datas.mdb"));
    crashed.SetExclusive(true);
    const QByteArray source = Digest(path("bak/small.mdb"));
    const QByteArray crashedFile = Digest(path("crashed/datas.mdb"));
    const QByteArray crashedJournal = Digest(path("crashed/datas.mdb-journal"));
    // The file replaced is kept on request, as a pair with its journal.
    EXPECT_EQ(RestoreDatabase(crashed, path("bak/small.mdb"), QString(), path("crashed/kept.mdb")), "");
    ASSERT_TRUE(crashed.Connected());
    EXPECT_EQ(CheckDatabase(crashed), "");
    {
        Query q(&crashed, "lots");
        q.SetSQL("select count(*) from 库存管理");
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), "5");
    }
    crashed.Close();
    EXPECT_EQ(dbfiles::Integrity(path("crashed/datas.mdb")), "ok");
    // No datas.mdb-journal remains, and the kept pair matches the crashed file and its journal, so
    // the journal was moved aside without being rolled into anything.
    EXPECT_EQ(QDir(path("crashed")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"datas.mdb", "kept.mdb", "kept.mdb-journal"}));
    EXPECT_EQ(Digest(path("crashed/kept.mdb")), crashedFile);
    EXPECT_EQ(Digest(path("crashed/kept.mdb-journal")), crashedJournal);
    EXPECT_EQ(Digest(path("bak/small.mdb")), source);
}

// A database file that is missing is restored all the same, readable like the one it replaces.
TEST_F(DatabaseCopy, ARestoreMakesAMissingDatabaseAgain)
{
    ASSERT_TRUE(QDir().mkpath(path("bak")));
    ASSERT_TRUE(QDir().mkpath(path("gone")));
    ASSERT_EQ(BackupDatabase(conn(), path("bak/one.mdb")), "");
    Connection gone(QStringLiteral("gone"));
    gone.SetDatabase(path("gone/datas.mdb"));
    // The missing file is made again from the backup, and nothing but datas.mdb is left in the
    // folder.
    EXPECT_EQ(RestoreDatabase(gone, path("bak/one.mdb")), "");
    EXPECT_TRUE(gone.Connected());
    EXPECT_TRUE(QFileInfo(path("gone/datas.mdb")).isReadable());
    EXPECT_EQ(QDir(path("gone")).entryList(QDir::Files | QDir::Hidden), QStringList{"datas.mdb"});
}

TEST(SchemaCheck, OlderFilesPassAndForeignOnesDoNot)
{
    // CheckSchemaColumns is given a function from a table name to its column names; this one
    // returns the columns the schema itself defines.
    auto schemaColumns = [](const QString &table) {
        QStringList names;
        for (const ColumnDef &c : FindTable(table)->columns)
            names << c.name;
        return names;
    };
    EXPECT_EQ(CheckSchemaColumns(schemaColumns), "");
    // Columns added since the first release may be missing: the upgrade adds them.
    EXPECT_EQ(CheckSchemaColumns([&](const QString &t) { return schemaColumns(t).mid(0, FirstReleaseColumns(t)); }), "");
    // Names compare as the engine compares them.
    EXPECT_EQ(CheckSchemaColumns([&](const QString &t) {
                  QStringList c = schemaColumns(t);
                  // ID becomes id, and the check must still pass, because the engine compares
                  // ASCII names without regard to case.
                  c[0] = c[0].toLower();
                  return c;
              }),
              "");
    // Each case changes the columns of 销售记录 alone, and each must produce a problem that names that
    // table.
    const struct {
        const char *what;
        std::function<QStringList(QStringList)> change; // applied to 销售记录 only
    } cases[] = {
        {"table absent", [](QStringList) { return QStringList(); }},
        {"first-release column missing at the end",
         [](QStringList c) { return c.mid(0, FirstReleaseColumns(tables::Sales) - 1); }},
        {"columns in another order", [](QStringList c) { c.swapItemsAt(1, 2); return c; }},
        {"a column this program does not know", [](QStringList c) { return c << QStringLiteral("新列"); }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        const QString problem = CheckSchemaColumns([&](const QString &t) {
            return t == tables::Sales ? k.change(schemaColumns(t)) : schemaColumns(t);
        });
        EXPECT_TRUE(problem.contains(tables::Sales)) << problem.toStdString();
    }
}

TEST_F(DatabaseCopy, CompactionShrinksTheLiveFileAndKeepsRowsAndKey)
{
    // After 2000 rows of 500 characters and a delete down to 20 rows, nearly all pages are free.
    addLots(2000, 500); // enough rows that the 4 KB pages of the empty tables do not hide the shrinking
    Run("delete from 库存管理 where ID > 20");
    const qint64 before = QFileInfo(live()).size();
    EXPECT_EQ(CompactDatabase(conn(), live()), "");
    // Below a quarter of the old size shows the free pages were dropped.
    EXPECT_LT(QFileInfo(live()).size(), before / 4);
    EXPECT_EQ(Scalar("select count(*) from 库存管理"), "20");
    EXPECT_EQ(Scalar("PRAGMA integrity_check"), "ok");
    EXPECT_FALSE(dbfiles::PlainReaderOpens(live()));
    EXPECT_EQ(CompactDatabase(conn(), live()), ""); // twice in a row
}

TEST_F(DatabaseCopy, CompactionOfAnotherFileChecksItFirst)
{
    addLots(2000, 500);
    ASSERT_TRUE(QDir().mkpath(path("bak")));
    ASSERT_EQ(BackupDatabase(conn(), path("bak/full.mdb")), "");
    {
        // This unnamed connection edits the backup directly and closes at the end of the scope,
        // before the compaction.
        Connection c;
        c.SetDatabase(path("bak/full.mdb"));
        c.Execute("delete from 库存管理 where ID > 10");
    }
    const qint64 before = QFileInfo(path("bak/full.mdb")).size();
    // Compacting a file other than the live one goes through the live connection.
    EXPECT_EQ(CompactDatabase(conn(), path("bak/full.mdb")), "");
    EXPECT_LT(QFileInfo(path("bak/full.mdb")).size(), before / 4);
    EXPECT_EQ(dbfiles::Scalar(path("bak/full.mdb"), "select count(*) from 库存管理"), "10");
    EXPECT_FALSE(dbfiles::PlainReaderOpens(path("bak/full.mdb")));
    EXPECT_EQ(leftovers("bak"), QStringList());

    // A file from before columns were added is compacted as it is.
    ASSERT_TRUE(dbfiles::MakeFile(path("bak/older.mdb"), FirstReleaseSchema()));
    // An older file is compacted without being upgraded, and it still passes the check afterwards.
    EXPECT_EQ(CompactDatabase(conn(), path("bak/older.mdb")), "");
    EXPECT_EQ(CheckDatabaseFile(path("bak/older.mdb")), "");

    ASSERT_TRUE(dbfiles::MakeFile(path("bak/other.mdb"), SchemaStatements(), "another"));
    ASSERT_TRUE(dbfiles::MakeFile(path("bak/foreign.mdb"), {"CREATE TABLE t (a)", "INSERT INTO t VALUES (1)"}));
    for (const char *name : {"bak/other.mdb", "bak/foreign.mdb"}) {
        SCOPED_TRACE(name);
        const QByteArray digest = Digest(path(name));
        // A file with another key and a foreign file are refused, and the digest shows each is
        // untouched.
        EXPECT_NE(CompactDatabase(conn(), path(name)), "");
        EXPECT_EQ(Digest(path(name)), digest);
    }
}

// A file from before the larger pages, live or not: compaction writes it anew with them, and
// its rows, the counters of its keys and its indexes come along.
TEST_F(DatabaseCopy, CompactionGivesAnOlderFileTheLargerPages)
{
    QStringList older{QStringLiteral("PRAGMA cipher_page_size = 1024")};
    older << SchemaStatements()
          << QStringLiteral("INSERT INTO 库存管理(编号) VALUES('A'), ('B'), ('C')")
          << QStringLiteral("DELETE FROM 库存管理 WHERE 编号 = 'C'");
    ASSERT_TRUE(QDir().mkpath(path("old")));
    for (const bool isLive : {true, false}) {
        SCOPED_TRACE(isLive ? "the live database" : "another file");
        const QString file = path(isLive ? "old/live.mdb" : "old/other.mdb");
        ASSERT_TRUE(dbfiles::MakeFile(file, older));
        ASSERT_EQ(dbfiles::Scalar(file, "PRAGMA page_size"), "1024");
        {
            Connection own(QStringLiteral("own"));
            own.SetDatabase(file);
            own.SetExclusive(true);
            // In the live case own is compacted directly and must still be connected afterwards.
            // Otherwise the file is compacted through conn() and own is never opened.
            EXPECT_EQ(CompactDatabase(isLive ? own : conn(), file), "");
            EXPECT_EQ(own.Connected(), isLive);
            // A key deleted before the compaction is not given again.
            own.Execute(QStringLiteral("insert into 库存管理(编号) values('D')"));
            // An ID of 4 rather than 3 shows the key counter came through the compaction.
            EXPECT_EQ(own.LastInsertId(), 4);
        }
        // Once own is closed at the end of the scope, the file reads as 4096-byte pages.
        EXPECT_EQ(dbfiles::Scalar(file, "PRAGMA page_size"), "4096");
        EXPECT_EQ(dbfiles::Scalar(file, "select group_concat(编号) from 库存管理"), "A,B,D");
        EXPECT_EQ(dbfiles::Scalar(file, "select count(*) from sqlite_master where type = 'index'").toInt(),
                  SchemaStatements().filter(QRegularExpression("^CREATE (UNIQUE )?INDEX")).size());
        EXPECT_EQ(CheckDatabaseFile(file), "");
        EXPECT_FALSE(dbfiles::PlainReaderOpens(file));
        EXPECT_EQ(leftovers("old"), QStringList());
    }
}

// The exclusive connection keeps its journal between transactions; after a compaction that
// journal held the whole file until the program ended.
TEST_F(DatabaseCopy, TheJournalShrinksBackAfterACompactionAndAfterEveryTransaction)
{
    addLots(2000, 500);
    Run("delete from 库存管理 where ID > 20");
    const QString journal = live() + "-journal";
    const qint64 limit = Scalar("PRAGMA journal_size_limit").toLongLong();
    const qint64 before = QFileInfo(live()).size();
    ASSERT_EQ(CompactDatabase(conn(), live()), "");
    const qint64 after = QFileInfo(live()).size();
    // QFileInfo reports 0 for a file that does not exist.
    const qint64 journalAfter = QFileInfo(journal).size(); // 0 when there is none
    std::cout << "database before " << before << " B, after " << after << " B; journal after " << journalAfter
              << " B (limit " << limit << " B)\n";
    // A database more than 20 times the limit shows that an untrimmed journal from the compaction
    // would have gone past the limit.
    EXPECT_GT(before, 20 * limit);
    EXPECT_LE(journalAfter, limit);

    // A large transaction later on leaves it small too.
    addLots(600, 500);
    // Updating every row in one statement makes a large transaction.
    Run("update 库存管理 set 备注 = 'x'");
    EXPECT_LE(QFileInfo(journal).size(), limit);

    // The lock and the durability stay as they were.
    EXPECT_EQ(Scalar("PRAGMA locking_mode"), "exclusive");
    EXPECT_EQ(Scalar("PRAGMA journal_mode"), "delete");
    EXPECT_EQ(Scalar("PRAGMA synchronous"), "2"); // FULL
    Connection other(QStringLiteral("other"));
    other.SetDatabase(live());
    // The exclusive lock of the live connection must keep a second connection out.
    EXPECT_THROW(other.Open(), DbError);
}

} // namespace
