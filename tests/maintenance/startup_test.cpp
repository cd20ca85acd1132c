#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "widgets/dialogs.h"
#include "datalayer/query.h"
#include "maintenance/backupfolders.h"
#include "datalayer/copytemporary.h"
#include "datalayer/databasecopy.h"
#include "maintenance/recoverwindow.h"
#include "maintenance/startupcheck.h"
#include "tests/maintenance/badsources.h"
#include "tests/maintenance/dbfiles.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testfolder.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using dbfiles::Digest;

// A program folder with its database, its backup folder and the login's connection.
struct Shop {
    TestFolder folder;
    Connection conn{QStringLiteral("ADOConnection1")};

    Shop() { conn.SetDatabase(db()); }
    QString db() const { return folder.DatabasePath(); }
    QString bak() const { return folder.Path("bakdata"); }
    QString path(const QString &relative) const { return folder.Path(relative); }
    QString dayFolder(const QString &day) const
    {
        const QString path = folder.Path("bakdata/" + day);
        QDir().mkpath(path);
        return path;
    }
    static void run(const QString &path, const QString &sql)
    {
        Connection c(QStringLiteral("test"));
        c.SetDatabase(path);
        c.ExecuteNative(sql);
    }
    static QString lots(const QString &path)
    {
        return dbfiles::Scalar(path, "select group_concat(编号) from (select 编号 from 库存管理 order by ID)");
    }
    // One lot more in the live file, then a backup of it as the program makes them.
    QString backup(const QString &day, const QString &name, const QString &lot, int minutesAgo)
    {
        run(db(), "INSERT INTO 库存管理(编号) VALUES('" + lot + "')");
        const QString target = dayFolder(day) + '/' + name;
        Connection c(QStringLiteral("backup"));
        c.SetDatabase(db());
        EXPECT_EQ(BackupDatabase(c, target), "");
        QFile f(target);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime);
        return target;
    }
    // Lots enough that the lots table spans many pages beyond the users' and the schema's.
    void fill() const
    {
        run(db(), "INSERT INTO 库存管理(编号, 备注) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                  "WHERE i < 400) SELECT 'F' || i, hex(randomblob(200)) FROM n");
    }
    // Bytes of a page near the end of the file: the lots', never the users' or the schema's.
    static void damageLatePage(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 64 * 1024);
        f.seek(f.size() - 3 * 4096 + 300);
        f.write(QByteArray(64, '\x5a'));
    }
    // Every file in the program folder, hidden ones too, with its digest.
    QMap<QString, QByteArray> everyFile() const
    {
        QMap<QString, QByteArray> out;
        QDirIterator it(folder.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            out[file] = Digest(file);
        }
        return out;
    }
    QStringList hidden(const QString &dir) const
    {
        return QDir(dir).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    }
    // The start-up, with the recovery window answered by answer once it shows; false when the
    // program is to end.
    bool start(const std::function<void(RecoverWindow *)> &answer, bool *shown = nullptr)
    {
        bool seen = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto *w = qobject_cast<RecoverWindow *>(QApplication::activeModalWidget()); w && !seen) {
                seen = true;
                poll.stop();
                answer(w);
            }
        });
        poll.start(10);
        const bool goOn = RecoverAtStartup(conn, bak());
        if (shown)
            *shown = seen;
        return goOn;
    }
};

// A start looks deeper than opening the file only after a run that did not end cleanly, so
// that a clean start stays as quick as opening.
TEST(Startup, WhatStartUpFindsInTheFile)
{
    const struct {
        const char *what;
        std::function<void(Shop &)> make;
        bool unclean;
        StartupFinding::State state;
        const char *problem; // nullptr: any reason
    } cases[] = {
        {"a sound file after a clean end", [](Shop &) {}, false, StartupFinding::Fine, ""},
        {"a sound file after a kill", [](Shop &) {}, true, StartupFinding::Fine, ""},
        {"a damaged lots page after a clean end (not read at start)",
         [](Shop &s) {
             s.fill();
             Shop::damageLatePage(s.db());
         },
         false, StartupFinding::Fine, ""},
        {"a damaged lots page after a kill",
         [](Shop &s) {
             s.fill();
             Shop::damageLatePage(s.db());
         },
         true, StartupFinding::Damaged, "数据库文件已损坏"},
        {"no database file", [](Shop &s) { QFile::remove(s.db()); }, false, StartupFinding::Damaged, "找不到数据库文件"},
        {"a text file", [](Shop &s) { WriteBytes(s.db(), "备份清单\r\n"); }, false, StartupFinding::Damaged,
         "不是本系统的数据库文件，或数据库密码不同"},
        {"a backup copied by hand beside a crashed file's journal",
         [](Shop &s) {
             s.fill();
             // a change in the last pages only: the journal then holds those pages, not the whole file
             Shop::run(s.db(), "DELETE FROM 库存管理 WHERE ID > 390");
             ASSERT_TRUE(dbfiles::MakeFile(s.path("small.mdb"), SchemaStatements()));
             ASSERT_TRUE(dbfiles::CrashImage(s.db(), s.path("crashed.mdb")));
             ASSERT_TRUE(QFile::remove(s.db()));
             ASSERT_TRUE(QFile::copy(s.path("small.mdb"), s.db()));
             ASSERT_TRUE(QFile::rename(s.path("crashed.mdb-journal"), s.db() + "-journal"));
         },
         true, StartupFinding::Damaged, nullptr},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        Shop s;
        k.make(s);
        if (k.unclean)
            MarkRunning(s.db());
        const StartupFinding found = CheckAtStartup(s.conn, s.bak());
        EXPECT_EQ(found.state, k.state) << found.problem.toStdString();
        if (k.problem)
            EXPECT_EQ(found.problem, QString::fromUtf8(k.problem));
        else
            EXPECT_FALSE(found.problem.isEmpty());
        // A file fit for work stays open for the login; any other is let go.
        EXPECT_EQ(s.conn.Connected(), k.state == StartupFinding::Fine);
    }
}

TEST(Startup, AFileAnotherProgramHoldsIsNoDamage)
{
    Shop s;
    OtherProgram other(s.db(), OtherProgram::Exclusive);
    ASSERT_TRUE(other.Holding());
    MarkRunning(s.db()); // the other program's mark
    const QMap<QString, QByteArray> before = s.everyFile();
    bool shown = true;
    EXPECT_TRUE(s.start([](RecoverWindow *w) { w->exitButton->click(); }, &shown));
    EXPECT_FALSE(shown);
    EXPECT_EQ(s.everyFile(), before);
}

TEST(Startup, RecoveryOffersTheNewestCheckedBackupsAndRestoresTheChosenOne)
{
    Shop s;
    s.fill();
    s.backup("2026-12-01", "8-00-00.mdb", "A", 300);
    s.backup("2026-12-01", "12.mdb", "B", 200); // the exit copy
    const QString damaged = s.backup("2026-12-02", "9-00-00.mdb", "C", 100);
    s.backup("2026-12-02", "12.mdb", "D", 50);
    const QString empty = s.backup("2026-12-03", "empty.mdb", "E", 10);
    s.backup("自动备份", "2026-12-01.mdb", "X", 250); // an automatic copy, older than B
    Shop::damageLatePage(damaged);
    WriteBytes(empty, QByteArray());
    Shop::damageLatePage(s.db());
    MarkRunning(s.db()); // the run that damaged it was killed

    const QByteArray damagedLive = Digest(s.db());
    Dialogs::Script dialogs;
    QStringList offered;
    QString said;
    const bool goOn = s.start([&](RecoverWindow *w) {
        said = w->problemLabel->text();
        for (int i = 0; i < w->backupList->count(); ++i)
            offered << w->backupList->item(i)->text().section(' ', 0, 2);
        w->backupList->setCurrentRow(1); // the older exit copy
        w->restoreButton->click();
    });
    EXPECT_TRUE(goOn);
    EXPECT_TRUE(said.startsWith("数据库无法使用：数据库文件已损坏\n" + QDir::toNativeSeparators(s.db()))) << said.toStdString();
    EXPECT_TRUE(said.contains("另有 2 个备份未通过检查")) << said.toStdString();
    EXPECT_EQ(offered, (QStringList{"2026-12-02 / 12.mdb", "2026-12-01 / 12.mdb", "自动备份 / 2026-12-01.mdb",
                                    "2026-12-01 / 8-00-00.mdb"}));
    // The file that could not be used is kept beside the restored one, and named.
    const QStringList data = QDir(s.path("data")).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(data.size(), 2) << data.join(",").toStdString();
    EXPECT_EQ(data[0], "datas.mdb");
    EXPECT_TRUE(data[1].startsWith("损坏的数据库-")) << data[1].toStdString();
    EXPECT_EQ(Digest(s.path("data/" + data[1])), damagedLive);
    EXPECT_EQ(dialogs.Texts(), (QStringList{"是否确定还原此数据库!",
                                            "数据库还原成功：" + QDir::toNativeSeparators(s.dayFolder("2026-12-01") + "/12.mdb") +
                                                "\n无法使用的数据库保存在：" + QDir::toNativeSeparators(s.path("data/" + data[1]))}));
    // The login's connection is open on the restored file, which holds the chosen copy's rows.
    EXPECT_TRUE(s.conn.Connected());
    s.conn.Close();
    EXPECT_EQ(dbfiles::Scalar(s.db(), "select group_concat(编号) from 库存管理 where 编号 not like 'F%'"), "A,B");
    EXPECT_EQ(CheckDatabaseFile(s.db()), "");
    EXPECT_FALSE(EndedUncleanly(s.db()));
}

TEST(Startup, EndingAtTheRecoveryWindowTouchesNothing)
{
    Shop s;
    s.backup("2026-12-01", "8-00-00.mdb", "A", 60);
    WriteBytes(s.db(), "not the books");
    MarkRunning(s.db());
    const QMap<QString, QByteArray> before = s.everyFile();
    Dialogs::Script dialogs;
    dialogs.Cancel();
    bool shown = false;
    EXPECT_FALSE(s.start(
        [](RecoverWindow *w) {
            w->restoreButton->click(); // asked, and cancelled
            w->exitButton->click();
        },
        &shown));
    EXPECT_TRUE(shown);
    EXPECT_EQ(s.everyFile(), before);
}

TEST(Startup, WithoutACheckedBackupOnlyEndingIsOffered)
{
    Shop s;
    WriteBytes(s.db(), QByteArray());
    Dialogs::Script dialogs;
    QString said;
    bool restoreOffered = true;
    EXPECT_FALSE(s.start([&](RecoverWindow *w) {
        said = w->problemLabel->text();
        restoreOffered = w->restoreButton->isEnabled() || w->backupList->count() > 0;
        w->exitButton->click();
    }));
    EXPECT_FALSE(restoreOffered);
    EXPECT_TRUE(said.contains("没有通过检查的备份可以还原")) << said.toStdString();
}

// What killed backups and restores leave: their temporaries, each as large as the database.
TEST(Startup, LeftoversOfKilledCopiesGoUnlessARunningProgramHoldsThem)
{
    Shop s;
    const QString day = s.dayFolder("2026-12-01");
    auto leave = [](const QString &path) { WriteBytes(path, QByteArray(8192, 'x')); };
    leave(day + "/.9-00-00.mdb.part.1f2e3d");
    leave(day + "/.9-00-00.mdb.part.1f2e3d-journal");
    leave(s.path("data/.datas.mdb.restore.abc123"));
    leave(s.path("data/.datas.mdb.restore.abc123-journal"));
    leave(s.path("data/.datas.mdb.old.77-journal")); // a journal whose file went
    // Held by another running program, and by this one.
    leave(day + "/.10-00-00.mdb.part.beef");
    leave(s.path("data/.datas.mdb.restore.cafe"));
    // flock holds the file while cat waits for its input to end.
    QProcess holder;
    holder.start("flock", {"-o", day + "/.10-00-00.mdb.part.beef", "cat"});
    ASSERT_TRUE(holder.waitForStarted());
    for (int i = 0; i < 3000 && !TemporaryHeld(day + "/.10-00-00.mdb.part.beef"); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(TemporaryHeld(day + "/.10-00-00.mdb.part.beef"));
    TemporaryHold ours(s.path("data/.datas.mdb.restore.cafe"));
    ASSERT_TRUE(ours.Holding());
    // Files that look alike but are no copy routine's.
    leave(day + "/.notes.txt");
    leave(day + "/9-00-00.mdb.part.1f2e3d");

    EXPECT_EQ(CheckAtStartup(s.conn, s.bak()).state, StartupFinding::Fine);
    EXPECT_EQ(s.hidden(day), (QStringList{".10-00-00.mdb.part.beef", ".notes.txt"}));
    EXPECT_TRUE(QFileInfo::exists(day + "/9-00-00.mdb.part.1f2e3d"));
    EXPECT_EQ(s.hidden(s.path("data")), QStringList{".datas.mdb.restore.cafe"});
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished());
    ours.Release();
    s.conn.Close();
    EXPECT_EQ(CheckAtStartup(s.conn, s.bak()).state, StartupFinding::Fine);
    EXPECT_EQ(s.hidden(day), QStringList{".notes.txt"});
    EXPECT_EQ(s.hidden(s.path("data")), QStringList());
}

// The old database a restore kept aside: a restore killed before its swap leaves the old file
// in place, with its journal back beside it; one killed after keeps the old file until the new
// one has passed its check.
TEST(Startup, TheOldDatabaseKeptAsideStaysUntilTheNewOnePassesItsCheck)
{
    const QString aside = QStringLiteral("data/.datas.mdb.old.5eed");
    {
        SCOPED_TRACE("killed before the swap");
        Shop s;
        s.fill();
        std::filesystem::create_hard_link(s.db().toStdString(), s.path(aside).toStdString());
        ASSERT_TRUE(dbfiles::CrashImage(s.db(), s.path("crashed.mdb")));
        ASSERT_TRUE(QFile::rename(s.path("crashed.mdb-journal"), s.path(aside) + "-journal"));
        const QByteArray journal = Digest(s.path(aside) + "-journal");
        EXPECT_EQ(RemoveCopyLeftovers({s.path("data")}, s.db()), QStringList());
        EXPECT_EQ(s.hidden(s.path("data")), QStringList());
        EXPECT_EQ(Digest(s.db() + "-journal"), journal);
    }
    for (const bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "killed after the swap" : "killed after the swap, the new file damaged since");
        Shop s;
        s.fill();
        ASSERT_TRUE(QFile::copy(s.db(), s.path(aside)));
        if (!sound)
            Shop::damageLatePage(s.db());
        const StartupFinding found = CheckAtStartup(s.conn, s.bak());
        EXPECT_EQ(found.state, sound ? StartupFinding::Fine : StartupFinding::Damaged);
        EXPECT_EQ(QFileInfo::exists(s.path(aside)), !sound);
    }
}

} // namespace
