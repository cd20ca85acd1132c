/*
 * Tests where the books (the database) and their backups live on disk. LayOutDataFolder is tested
 * for copying the installation database into a per-user data folder only on a true first start. It
 * must make no books when traces of earlier use are present, narrow permissions to the owner, and
 * report an unwritable home before the startup check runs. CreateProgramFolders, for the layout
 * beside the program, and AboutText, naming both locations, are covered too. Small helpers read
 * and write files, read octal modes and fix the umask. Each test works in fresh temporary
 * directories.
 */
#include "app/aboutwindow.h"
#include "app/client.h"
#include "app/folders.h"
#include "datalayer/connection.h"
#include "datalayer/databasecopy.h"
#include "datalayer/programfolder.h"
#include "maintenance/recoverwindow.h"
#include "maintenance/startupcheck.h"
#include "widgets/dialogs.h"
#include "tests/support/testfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

QByteArray read(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file gives empty bytes, so a missing file compares equal to "".
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString &path, const QByteArray &bytes)
{
    // Parent folders are made first, so deep paths can be written in one call. ASSERT_TRUE here
    // returns from this helper only, not from the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The permission bits of a file or folder, as ls shows them in octal.
int mode(const QString &path)
{
    struct stat st {};
    // The mask drops the file-type bits and keeps the permissions plus setuid, setgid and sticky:
    // a 0644 file gives 0644. It returns -1 when stat fails, for example on a missing path.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Files and folders are made as a system with the usual umask makes them.
struct UsualUmask {
    // The umask is set to 022 while the object lives and restored on scope exit. With 022, new
    // folders come out 0755 and files 0644 unless the code under test narrows them.
    mode_t before = ::umask(022);
    ~UsualUmask() { ::umask(before); }
};

TEST(DataFolderLayout, TheFirstStartCopiesTheInstallationDatabaseAndLaterStartsKeepTheBooks)
{
    QTemporaryDir program, home;
    // The installation database sits under data/ beside the program.
    write(program.filePath("data/datas.mdb"), "installation");
    const QString data = home.filePath(".local/share/Tessaly");
    // An empty string means the layout succeeded.
    EXPECT_EQ(LayOutDataFolder(program.path(), data), "");
    EXPECT_TRUE(QFileInfo(data + "/bakdata").isDir());
    EXPECT_EQ(read(data + "/data/datas.mdb"), "installation");

    // On the second start the books have changed and the installation copy is newer; the shop's
    // books must be kept.
    write(data + "/data/datas.mdb", "the shop's books");
    write(program.filePath("data/datas.mdb"), "a newer installation");
    EXPECT_EQ(LayOutDataFolder(program.path(), data), "");
    EXPECT_EQ(read(data + "/data/datas.mdb"), "the shop's books");
    // Hidden files are counted too, so a leftover dot-file from the copy would fail this.
    EXPECT_TRUE(QDir(data + "/data").entryList(QDir::Files | QDir::Hidden).size() == 1); // no temporaries left
}

TEST(DataFolderLayout, WithoutAnInstallationDatabaseTheReasonIsGivenAndNoBooksAreMade)
{
    QTemporaryDir program, home;
    const QString data = home.filePath("Tessaly");
    // The reason is one string: a fixed Chinese prefix and the full target path.
    EXPECT_EQ(LayOutDataFolder(program.path(), data), "无法创建数据库文件 " + data + "/data/datas.mdb");
    EXPECT_FALSE(QFileInfo::exists(data + "/data/datas.mdb"));
}

// What an earlier run leaves in the data folder; lost books are not replaced by empty ones then.
struct EarlierRun {
    const char *what;
    const char *file;
};

TEST(DataFolderLayout, BooksMissingFromAFolderUsedBeforeAreNotReplacedByEmptyOnes)
{
    // Each case is one trace of earlier use; any one of them alone must stop the layout from
    // making new books.
    const EarlierRun cases[] = {
        {"an automatic copy", "bakdata/自动备份/2026-12-01.mdb"},
        {"an exit copy", "bakdata/2026-12-01/12.mdb"},
        {"the settings", "config.ini"},
        {"the mark of a run that did not end", "data/.datas.mdb.running"},
        {"a file kept by a recovery", "data/损坏的数据库-2026-12-01-08-00-00.mdb"},
    };
    for (const EarlierRun &c : cases) {
        // Each case gets new temporary folders, so no trace from an earlier case is seen.
        SCOPED_TRACE(c.what);
        QTemporaryDir program, home;
        write(program.filePath("data/datas.mdb"), "installation");
        const QString data = home.filePath(".local/share/Tessaly");
        write(data + '/' + c.file, "earlier");
        EXPECT_EQ(LayOutDataFolder(program.path(), data), "");
        EXPECT_FALSE(QFileInfo::exists(data + "/data/datas.mdb"));
        EXPECT_EQ(read(data + '/' + c.file), "earlier");
    }
}

TEST(DataFolderLayout, LostBooksOfAnInstalledProgramLeadToTheRecoveryOfferingTheAutomaticCopy)
{
    // The installation database here is a real one, so BackupDatabase below can copy it.
    TestFolder program; // its installation database is a real one
    QTemporaryDir home;
    const QString data = home.filePath(".local/share/Tessaly");
    ASSERT_EQ(LayOutDataFolder(program.Path(), data), "");
    Connection conn(QStringLiteral("ADOConnection1"));
    conn.SetDatabase(data + "/data/datas.mdb");
    QDir().mkpath(data + "/bakdata/自动备份");
    // Puts one automatic copy where the startup check and the recovery look.
    ASSERT_EQ(BackupDatabase(conn, data + "/bakdata/自动备份/2026-12-01.mdb"), "");
    // Closed before the file is removed, so the removal is not blocked by the open connection.
    conn.Close();
    QFile::remove(data + "/data/datas.mdb");

    // The backup folder counts as earlier use, so the second layout does not replace the lost
    // books.
    EXPECT_EQ(LayOutDataFolder(program.Path(), data), "");
    EXPECT_FALSE(QFileInfo::exists(data + "/data/datas.mdb"));
    const StartupFinding found = CheckAtStartup(conn, data + "/bakdata");
    EXPECT_EQ(found.state, StartupFinding::Damaged);
    // The startup check names the missing file as the problem.
    EXPECT_EQ(found.problem, "找不到数据库文件");
    const QList<RecoveryCandidate> offered = RecoveryCandidates(data + "/bakdata", RecoverWindow::kOffered);
    // Only the automatic copy is offered.
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].name, "2026-12-01.mdb");
}

TEST(DataFolderLayout, TheBooksAndTheirFoldersAreTheOwnersOnlyFromTheFirstStart)
{
    // The umask would give 0755 and 0644, so the 0700 and 0600 below can only come from the layout
    // narrowing them.
    UsualUmask umask;
    QTemporaryDir program, home;
    write(program.filePath("data/datas.mdb"), "installation");
    const QString data = home.filePath(".local/share/Tessaly");
    ASSERT_EQ(LayOutDataFolder(program.path(), data), "");
    EXPECT_EQ(mode(data), 0700);
    EXPECT_EQ(mode(data + "/data"), 0700);
    EXPECT_EQ(mode(data + "/bakdata"), 0700);
    EXPECT_EQ(mode(data + "/data/datas.mdb"), 0600);
}

TEST(DataFolderLayout, WiderRightsLeftByAnEarlierVersionAreNarrowedAtTheStart)
{
    QTemporaryDir program, home;
    write(program.filePath("data/datas.mdb"), "installation");
    const QString data = home.filePath("Tessaly");
    // The database, its journal, the settings, and one copy of each backup kind.
    const char *files[] = {"data/datas.mdb", "data/datas.mdb-journal", "config.ini", "bakdata/自动备份/2026-12-01.mdb",
                           "bakdata/2026-12-01/12.mdb"};
    for (const char *file : files) {
        write(data + '/' + file, "the shop's");
        ::chmod(QFile::encodeName(data + '/' + file).constData(), 0644);
    }
    // "" stands for the data folder itself.
    for (const char *folder : {"", "/data", "/bakdata", "/bakdata/自动备份", "/bakdata/2026-12-01"})
        ::chmod(QFile::encodeName(data + folder).constData(), 0755);
    ::chmod(QFile::encodeName(data + "/bakdata/2026-12-01/12.mdb").constData(), 0664);

    ASSERT_EQ(LayOutDataFolder(program.path(), data), "");
    for (const char *file : files)
        EXPECT_EQ(mode(data + '/' + file), 0600) << file;
    for (const char *folder : {"", "/data", "/bakdata", "/bakdata/自动备份", "/bakdata/2026-12-01"})
        EXPECT_EQ(mode(data + folder), 0700) << folder;
    // Narrowing changes modes only; the content stays.
    EXPECT_EQ(read(data + "/data/datas.mdb"), "the shop's");
}

TEST(DataFolderLayout, BesideTheProgramOnlyTheBooksFoldersAreNarrowed)
{
    TestFolder folder;
    // img belongs to the program, not to the books.
    QDir().mkpath(folder.Path("img"));
    ::chmod(QFile::encodeName(folder.Path()).constData(), 0755);
    ::chmod(QFile::encodeName(folder.Path("img")).constData(), 0755);
    ::chmod(QFile::encodeName(folder.DatabasePath()).constData(), 0644);
    EXPECT_EQ(CreateProgramFolders(), "");
    EXPECT_EQ(mode(folder.Path()), 0755); // every user of the program reads its pictures
    EXPECT_EQ(mode(folder.Path("img")), 0755);
    EXPECT_EQ(mode(folder.Path("data")), 0700);
    EXPECT_EQ(mode(folder.DatabasePath()), 0600);
}

// Root writes where the mode forbids it; a data folder under a file cannot be made by anyone.
TEST(DataFolderLayout, AHomeThatCannotBeWrittenIsSaidBeforeTheBooksAreLookedFor)
{
    QTemporaryDir program, home;
    write(program.filePath("data/datas.mdb"), "installation");
    write(home.filePath(".local"), "a file where the folder should be");
    const QString data = home.filePath(".local/share/Tessaly");
    const QString problem = LayOutDataFolder(program.path(), data);
    // Only the start is pinned: the Chinese prefix, the path in native separators, then a newline.
    EXPECT_TRUE(problem.startsWith("无法写入数据目录：" + QDir::toNativeSeparators(data) + "\n"))
        << problem.toStdString();

    Connection conn(QStringLiteral("ADOConnection1"));
    conn.SetDatabase(data + "/data/datas.mdb");
    bool recoveryShown = false;
    // Every 10 ms, any RecoverWindow that has come up modally is recorded and rejected, so it
    // cannot block the test.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *w = qobject_cast<RecoverWindow *>(QApplication::activeModalWidget())) {
            recoveryShown = true;
            w->reject();
        }
    });
    poll.start(10);
    Dialogs::Script dialogs;
    // Given the problem, PrepareBooks refuses, shows exactly that text once, and opens no
    // recovery.
    EXPECT_FALSE(PrepareBooks(conn, problem, data + "/bakdata"));
    EXPECT_FALSE(recoveryShown);
    EXPECT_EQ(dialogs.Texts(), QStringList{problem});
}

TEST(DataFolderLayout, AFolderBesideTheProgramIsLeftAsItIs)
{
    TestFolder folder;
    // Byte comparison: an existing database beside the program is not replaced.
    const QByteArray before = read(folder.DatabasePath());
    EXPECT_EQ(CreateProgramFolders(), "");
    EXPECT_EQ(read(folder.DatabasePath()), before);
    EXPECT_TRUE(QFileInfo(folder.Path("bakdata")).isDir());
}

TEST(DataFolderLayout, TheAboutTextSaysWhereTheBooksAre)
{
    TestFolder folder;
    const QString text = AboutText();
    // Compared in native separators, as the about text shows paths.
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(folder.DatabasePath()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(DataFolder())));
}

} // namespace
