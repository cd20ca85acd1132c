/*
 * Tests the manual backup and restore window through its widgets. The cases cover listing day
 * folders and their copies, making checked encrypted copies under free names, refusing unsafe
 * names, restoring after a confirmation, making a backup before a restore, refusing bad copies,
 * waiting while other windows are open, and following the configured backup folder. The tests
 * share the global window g_backupWindow, the Client().childOpen flag, the global data module and
 * the config.ini in the test folder, so each test must leave them closed or reset.
 */
#include "datalayer/clientstate.h"
#include "datalayer/inifile.h"
#include "widgets/labelededit.h"
#include "datalayer/datamodule.h"
#include "maintenance/backupwindow.h"
#include "maintenance/backupfolders.h"
#include "datalayer/databasecheck.h"
#include "tests/maintenance/badsources.h"
#include "tests/maintenance/dbfiles.h"
#include "tests/support/screentest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// The texts of a combo box's items in their display order.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

class BackupWindow : public ScreenTest {
protected:
    // Closes any window left open and clears childOpen, so a later test is not blocked from
    // restoring.
    ~BackupWindow() override
    {
        if (g_backupWindow)
            g_backupWindow->close();
        Client().childOpen = false;
    }
    ::BackupWindow *open()
    {
        if (g_backupWindow)
            g_backupWindow->close();
        g_backupWindow = new ::BackupWindow();
        g_backupWindow->show();
        return g_backupWindow;
    }
    // Today's day folder under the default backup folder.
    QString today() const { return folder.Path("bakdata/" + DayFolderName(QDate::currentDate())); }
    // The 编号 values in ID order, as a list.
    QStringList lots() { return Scalar("select group_concat(编号) from (select 编号 from 库存管理 order by ID)").split(','); }
    // Restarts the program's data module on the same folder, as the next start of the program.
    void restart()
    {
        // Deleting and recreating the module makes it reopen the database file from disk.
        delete g_dataModule;
        g_dataModule = new DataModule();
        g_dataModule->FormCreate();
    }
};

// A fresh folder: both lists are empty with a placeholder, the proposed name follows the
// hh-mm-ss.mdb pattern, and restore fails without asking.
TEST_F(BackupWindow, WithoutBackupsBothListsSayThereIsNone)
{
    ::BackupWindow *w = open();
    EXPECT_EQ(w->windowTitle(), "数据库备份与还原");
    EXPECT_EQ(w->backupFolderEdit->text(), folder.Path("bakdata/"));
    EXPECT_EQ(w->dayFolderCombo->count(), 0);
    EXPECT_EQ(w->dayFolderCombo->placeholderText(), "无备份数据库");
    EXPECT_EQ(w->copyCombo->count(), 0);
    EXPECT_EQ(w->copyCombo->placeholderText(), "无备份数据库");
    EXPECT_TRUE(w->backupFileNameEdit->text().contains(QRegularExpression("^\\d\\d-\\d\\d-\\d\\d\\.mdb$")));
    w->restoreButton->click(); // nothing to restore
    EXPECT_EQ(w->StatusText(), "数据库还原失败：请先选择一个备份");
    EXPECT_EQ(dialogs.Requests().size(), 0u);
}

// The copy passes the database check, cannot be opened by a plain reader, and holds the live rows.
// The lists then show today's folder and the new file.
TEST_F(BackupWindow, ABackupIsAnEncryptedCheckedCopyAndASecondOneIsAnotherFile)
{
    Run("insert into 库存管理(编号) values('K1')");
    ::BackupWindow *w = open();
    const QString name = w->backupFileNameEdit->text();
    w->backupButton->click();
    EXPECT_EQ(w->StatusText(), "数据库备份成功：" + QDir::toNativeSeparators(DayFolderName(QDate::currentDate()) + "/" + name));
    const QString copy = today() + "/" + name;
    EXPECT_EQ(CheckDatabaseFile(copy), "");
    EXPECT_FALSE(dbfiles::PlainReaderOpens(copy));
    EXPECT_EQ(dbfiles::Scalar(copy, "select 编号 from 库存管理"), "K1");
    EXPECT_EQ(items(w->dayFolderCombo), QStringList{DayFolderName(QDate::currentDate())});
    EXPECT_EQ(items(w->copyCombo), QStringList{name});

    // The same name again: the copy gets the next free time name, and the first stays as it was.
    Run("insert into 库存管理(编号) values('K2')");
    // A digest of the first copy proves the second backup did not overwrite it.
    const QByteArray first = dbfiles::Digest(copy);
    w->backupButton->click();
    const QStringList files = QDir(today()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 2) << files.join(",").toStdString();
    const QString second = files[0] == name ? files[1] : files[0];
    EXPECT_TRUE(second.contains(QRegularExpression("^\\d\\d-\\d\\d-\\d\\d\\.mdb$"))) << second.toStdString();
    EXPECT_EQ(w->StatusText(), "数据库备份成功：" + QDir::toNativeSeparators(DayFolderName(QDate::currentDate()) + "/" + second));
    EXPECT_EQ(w->backupFileNameEdit->text(), second);
    EXPECT_EQ(dbfiles::Digest(copy), first);
    EXPECT_EQ(dbfiles::Scalar(today() + "/" + second, "select count(*) from 库存管理"), "2");
}

// "月末" becomes 月末.mdb. Three more backups with the same typed name inside about a second each get
// their own time name, making four files.
TEST_F(BackupWindow, ATypedNameThatIsTakenGetsTheNextFreeTimeName)
{
    ::BackupWindow *w = open();
    w->backupFileNameEdit->setText("月末");
    w->backupButton->click();
    const QByteArray first = dbfiles::Digest(today() + "/月末.mdb");
    Run("insert into 库存管理(编号) values('K1')");
    for (int i = 0; i < 3; ++i) { // more than one a second: each its own name
        w->backupFileNameEdit->setText("月末");
        w->backupButton->click();
        EXPECT_TRUE(w->StatusText().startsWith("数据库备份成功：")) << w->StatusText().toStdString();
    }
    EXPECT_EQ(QDir(today()).entryList(QDir::Files | QDir::Hidden).size(), 4);
    EXPECT_EQ(dbfiles::Digest(today() + "/月末.mdb"), first);
}

// Taken names are a.mdb and the time names for 09:05:07 and 09:05:08. Asking for a.mdb at 09:05:07
// skips both taken times and gives 09:05:09, and a taken time name is advanced the same way.
TEST(FreeBackupName, TheNameOrTheFirstFreeTimeName)
{
    TestFolder folder(false);
    const QString day = folder.Path();
    const QString at7 = TimeFileName({9, 5, 7}), at8 = TimeFileName({9, 5, 8});
    for (const QString &taken : {QStringLiteral("a.mdb"), at7, at8})
        QFile(day + taken).open(QIODevice::WriteOnly);
    const struct {
        QString name;
        QTime time;
        QString gets;
    } cases[] = {
        {"b.mdb", {9, 5, 7}, "b.mdb"},
        {"a.mdb", {9, 5, 6}, TimeFileName({9, 5, 6})},
        {"a.mdb", {9, 5, 7}, TimeFileName({9, 5, 9})},
        {at7, {9, 5, 7}, TimeFileName({9, 5, 9})},
        {"A.mdb", {9, 5, 7}, "A.mdb"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FreeBackupName(day, c.name, c.time), c.gets) << c.name.toStdString();
}

TEST_F(BackupWindow, UnsafeFileNamesAreRefused)
{
    ::BackupWindow *w = open();
    // Each refused name is empty or blank, or has a path separator, a parent reference, a double
    // dot, a leading dot, a drive colon or a wildcard.
    for (const char *typed : {"", "   ", "a/b", "..\\x", "../x", "x..y", ".hidden", "c:x", "a*b"}) {
        SCOPED_TRACE(typed);
        w->backupFileNameEdit->setText(QString::fromUtf8(typed));
        w->backupButton->click();
        EXPECT_TRUE(w->StatusText().startsWith("数据库备份失败：")) << w->StatusText().toStdString();
    }
    // No refused name creates today's folder or any file.
    EXPECT_FALSE(QFileInfo::exists(today()));
    EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    w->backupFileNameEdit->setText("晚班");
    w->backupButton->click();
    EXPECT_EQ(w->StatusText(), "数据库备份成功：" + QDir::toNativeSeparators(DayFolderName(QDate::currentDate()) + "/晚班.mdb"));
    // The .mdb extension is added when missing, and an existing one in any case is kept as typed.
    EXPECT_EQ(w->backupFileNameEdit->text(), "晚班.mdb");
    EXPECT_TRUE(QFileInfo::exists(today() + "/晚班.mdb"));
    w->backupFileNameEdit->setText("Night.MDB");
    w->backupButton->click();
    EXPECT_TRUE(QFileInfo::exists(today() + "/Night.MDB"));
}

TEST_F(BackupWindow, RestoreBringsBackTheOldRowsAndLaterWritesOutliveARestart)
{
    Run("insert into 库存管理(编号) values('K1')");
    ::BackupWindow *w = open();
    w->backupButton->click();
    ASSERT_TRUE(w->StatusText().startsWith("数据库备份成功：")) << w->StatusText().toStdString();
    Run("insert into 库存管理(编号) values('K2')");

    // The first confirmation is cancelled and must leave the rows untouched.
    dialogs.Cancel();
    w->restoreButton->click(); // asked first; Cancel changes nothing
    ASSERT_EQ(dialogs.Count(Dialogs::Kind::Confirm), 1);
    EXPECT_EQ(dialogs.Requests()[0].text, "是否确定还原此数据库!");
    EXPECT_EQ(dialogs.Requests()[0].caption, "提示!");
    EXPECT_EQ(lots(), (QStringList{"K1", "K2"}));

    w->restoreButton->click();
    EXPECT_EQ(w->StatusText(), "数据库还原成功");
    EXPECT_EQ(lots(), QStringList{"K1"});
    // A write after the restore must land in the file that is reopened at the next start.
    Run("insert into 库存管理(编号) values('K3')");
    w->close();
    restart();
    EXPECT_EQ(lots(), (QStringList{"K1", "K3"}));
}

TEST_F(BackupWindow, TheBackupFirstGoesToTodayThenTheRestoreHappens)
{
    Run("insert into 库存管理(编号) values('K1')");
    ::BackupWindow *w = open();
    w->backupFileNameEdit->setText("one");
    w->backupButton->click();
    Run("insert into 库存管理(编号) values('K2')");
    // Clicking the box saves the choice to the config, and a newly opened window shows it checked.
    w->backupBeforeRestoreCheck->click();
    EXPECT_TRUE(IniFile(folder.Path("config.ini")).ReadBool("设置", "还原前先备份"));
    w->backupFileNameEdit->setText("before");
    w->restoreButton->click();
    EXPECT_EQ(w->StatusText(), "数据库还原成功，还原前的数据库备份在：" +
                                   QDir::toNativeSeparators(DayFolderName(QDate::currentDate()) + "/before.mdb"));
    EXPECT_EQ(lots(), QStringList{"K1"});
    // The pre-restore backup holds both rows, as the books stood before the restore.
    EXPECT_EQ(dbfiles::Scalar(today() + "/before.mdb", "select count(*) from 库存管理"), "2");
    EXPECT_TRUE(items(w->copyCombo).contains("before.mdb"));
    EXPECT_TRUE(open()->backupBeforeRestoreCheck->isChecked());
}

TEST_F(BackupWindow, AFailedBackupFirstStopsTheRestore)
{
    Run("insert into 库存管理(编号) values('K1')");
    ::BackupWindow *w = open();
    w->backupButton->click();
    Run("insert into 库存管理(编号) values('K2')");
    w->backupBeforeRestoreCheck->setChecked(true);
    // An unsafe name makes the pre-restore backup fail, and the restore must not run.
    w->backupFileNameEdit->setText("a/b");
    w->restoreButton->click();
    EXPECT_TRUE(w->StatusText().startsWith("数据库还原失败：还原前的备份失败：")) << w->StatusText().toStdString();
    EXPECT_EQ(lots(), (QStringList{"K1", "K2"}));
    // Nor may it overwrite the copy being restored: it gets a name of its own.
    const QString restored = w->copyCombo->currentText();
    // Reusing the name of the copy being restored gets a free name instead, and the source's
    // digest stays the same.
    w->backupFileNameEdit->setText(restored);
    const QByteArray source = dbfiles::Digest(today() + "/" + restored);
    w->restoreButton->click();
    EXPECT_TRUE(w->StatusText().startsWith("数据库还原成功，还原前的数据库备份在：")) << w->StatusText().toStdString();
    EXPECT_EQ(dbfiles::Digest(today() + "/" + restored), source);
    EXPECT_EQ(lots(), QStringList{"K1"});
}

// Two restores in one opening of the window, each with a backup first: the books as they stood
// before each restore are both kept.
TEST_F(BackupWindow, EveryRestoreKeepsItsOwnBackupFirst)
{
    // The second restore asks for the name "safety" again, which is now taken, so it gets a time
    // name and both pre-restore backups remain.
    Run("insert into 库存管理(编号) values('K1')");
    ::BackupWindow *w = open();
    w->backupFileNameEdit->setText("one");
    w->backupButton->click();
    Run("insert into 库存管理(编号) values('K2')");
    w->backupBeforeRestoreCheck->setChecked(true);
    w->backupFileNameEdit->setText("safety");
    w->copyCombo->setCurrentIndex(w->copyCombo->findText("one.mdb"));
    w->restoreButton->click();
    ASSERT_EQ(lots(), QStringList{"K1"});
    Run("insert into 库存管理(编号) values('K3')");
    w->copyCombo->setCurrentIndex(w->copyCombo->findText("one.mdb"));
    w->restoreButton->click();
    ASSERT_EQ(lots(), QStringList{"K1"});
    QStringList before;
    for (const QString &name : QDir(today()).entryList(QDir::Files))
        if (name != "one.mdb")
            before << dbfiles::Scalar(today() + "/" + name, "select group_concat(编号) from 库存管理");
    before.sort();
    EXPECT_EQ(before, (QStringList{"K1,K2", "K1,K3"}));
}

TEST_F(BackupWindow, EveryBadCopyIsRefusedWithTheLiveFileUnchanged)
{
    Run("insert into 库存管理(编号) values('K1')");
    ::BackupWindow *w = open();
    w->backupFileNameEdit->setText("good");
    w->backupButton->click();
    // Each bad source is built next to good.mdb. The window is reopened each time so its list
    // includes the new file.
    for (const BadSource &bad : BadSources()) {
        SCOPED_TRACE(bad.name);
        const QString name = QString::fromUtf8(bad.name) + ".mdb";
        bad.make(today() + "/" + name, today() + "/good.mdb");
        const QByteArray live = dbfiles::Digest(folder.DatabasePath());
        const QByteArray source = dbfiles::Digest(today() + "/" + name);
        w = open();
        w->copyCombo->setCurrentIndex(w->copyCombo->findText(name));
        ASSERT_EQ(w->copyCombo->currentText(), name);
        w->restoreButton->click();
        // The refusal states that source's own reason, and neither the live file nor the source
        // changes.
        EXPECT_EQ(w->StatusText(), "数据库还原失败：" + QString::fromUtf8(bad.reason));
        EXPECT_EQ(dbfiles::Digest(folder.DatabasePath()), live);
        EXPECT_EQ(dbfiles::Digest(today() + "/" + name), source);
        EXPECT_EQ(lots(), QStringList{"K1"});
    }
}

// Restore is refused before any confirmation while childOpen is set or while another top-level
// window is shown.
TEST_F(BackupWindow, RestoreWaitsWhileAListScreenOrAnotherWindowIsOpen)
{
    ::BackupWindow *w = open();
    w->backupButton->click();
    Run("insert into 库存管理(编号) values('K1')");
    Client().childOpen = true;
    w->restoreButton->click();
    EXPECT_EQ(w->StatusText(), "数据库还原失败：请先关闭其他窗口再还原");
    Client().childOpen = false;
    QWidget notepad;
    notepad.show();
    w->restoreButton->click();
    EXPECT_EQ(w->StatusText(), "数据库还原失败：请先关闭其他窗口再还原");
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Confirm), 0);
    EXPECT_EQ(lots(), QStringList{"K1"});
    notepad.close();
    w->restoreButton->click();
    EXPECT_EQ(w->StatusText(), "数据库还原成功");
}

// Day folders are listed newest first. Copies are ordered by modification time, newest first, so b
// (10 minutes ago), c (20) and a (30). The leading-dot file, the non-.mdb file and the file beside
// the day folders are left out.
TEST_F(BackupWindow, DayFoldersNewestFirstAndCopiesByTheirTime)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (const char *day : {"2026-01-02", "2025-12-31", "2026-01-10"})
        ASSERT_TRUE(QDir().mkpath(folder.Path("bakdata/") + day));
    const struct {
        const char *name;
        int minutesAgo;
    } copies[] = {{"a.mdb", 30}, {"b.mdb", 10}, {"c.mdb", 20}, {".unfinished.mdb", 0}, {"notes.txt", 0}};
    for (const auto &c : copies) {
        QFile f(folder.Path("bakdata/2026-01-10/") + c.name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setFileTime(now.addSecs(-60 * c.minutesAgo), QFileDevice::FileModificationTime);
    }
    QFile stray(folder.Path("bakdata/12.mdb")); // a file beside the day folders is no day folder
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();

    ::BackupWindow *w = open();
    EXPECT_EQ(items(w->dayFolderCombo), (QStringList{"2026-01-10", "2026-01-02", "2025-12-31"}));
    EXPECT_EQ(items(w->copyCombo), (QStringList{"b.mdb", "c.mdb", "a.mdb"}));
    w->dayFolderCombo->setCurrentIndex(1);
    // Setting the index does not by itself call the handler, so dayFolderActivated is called
    // directly to refresh the copy list.
    w->dayFolderActivated();
    EXPECT_EQ(w->StatusText(), QDir::toNativeSeparators(folder.Path("bakdata/2026-01-02/")));
    EXPECT_EQ(w->copyCombo->count(), 0);
}

// The window reads the folder from the config. Default and browse both write the new folder back
// and reload the lists. After the earlier backup, the other folder holds two day folders; a
// cancelled browse changes nothing.
TEST_F(BackupWindow, TheListsFollowTheBackupFolderSet)
{
    const QString other = folder.Path("elsewhere");
    ASSERT_TRUE(QDir().mkpath(other + "/2026-03-01"));
    IniFile(folder.Path("config.ini")).WriteString("设置", "备份路径", other);
    ::BackupWindow *w = open();
    EXPECT_EQ(w->backupFolderEdit->text(), other);
    EXPECT_EQ(items(w->dayFolderCombo), QStringList{"2026-03-01"});
    w->backupButton->click();
    EXPECT_TRUE(QFileInfo::exists(other + "/" + DayFolderName(QDate::currentDate())));

    w->defaultFolderButton->click(); // 默认
    EXPECT_EQ(w->backupFolderEdit->text(), folder.Path("bakdata/"));
    EXPECT_EQ(IniFile(folder.Path("config.ini")).ReadString("设置", "备份路径"), folder.Path("bakdata/"));
    EXPECT_EQ(w->dayFolderCombo->count(), 0);

    dialogs.Answer({true, other, 1});
    w->browseFolderButton->click(); // ...
    ASSERT_EQ(dialogs.Count(Dialogs::Kind::Folder), 1);
    EXPECT_EQ(dialogs.Requests().back().text, "选择文件夹");
    EXPECT_EQ(w->backupFolderEdit->text(), other);
    EXPECT_EQ(IniFile(folder.Path("config.ini")).ReadString("设置", "备份路径"), other);
    EXPECT_EQ(w->dayFolderCombo->count(), 2);

    dialogs.Cancel();
    w->browseFolderButton->click();
    EXPECT_EQ(w->backupFolderEdit->text(), other);
}

} // namespace
