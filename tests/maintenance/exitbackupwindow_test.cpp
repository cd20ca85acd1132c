#include "datalayer/clientstate.h"
#include "widgets/dialogs.h"
#include "datalayer/inifile.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/datamodule.h"
#include "datalayer/databasecheck.h"
#include "maintenance/exitbackupwindow.h"
#include "tests/maintenance/dbfiles.h"
#include "tests/support/testfolder.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class ExitBackup : public ::testing::Test {
protected:
    ExitBackup()
    {
        g_dataModule = new DataModule();
        g_dataModule->FormCreate();
        main.show();
        // The main window starts disabled, as while the exit window is up; the failure test
        // expects cancel to enable it again.
        main.setEnabled(false);
        Client().mainWindow = &main;
        Client().closeFlag = false;
    }
    ~ExitBackup() override
    {
        Client().mainWindow = nullptr;
        delete g_dataModule;
    }
    ExitBackupWindow *open()
    {
        g_exitBackupWindow = new ExitBackupWindow();
        g_exitBackupWindow->show();
        return g_exitBackupWindow;
    }
    // Recomputed at each call from the current date, in yyyy-MM-dd form, under the folder's
    // bakdata directory.
    QString todays12() const { return folder.Path("bakdata/" + QDate::currentDate().toString("yyyy-MM-dd") + "/12.mdb"); }
    void sell(const QString &lot)
    {
        // Adds one lot to the live database so that two backups differ in content.
        ASSERT_TRUE(RunSQL("insert into 库存管理(编号) values('" + lot + "')", g_dataModule->connection));
    }

    TestFolder folder;
    Dialogs::Script dialogs;
    QWidget main;
};

TEST_F(ExitBackup, TheTickIsRememberedAndExitCopiesFirst)
{
    ExitBackupWindow *w = open();
    EXPECT_FALSE(w->backupOnExitCheck->isChecked());
    w->backupOnExitCheck->click();
    EXPECT_TRUE(IniFile(folder.Path("config.ini")).ReadBool("设置", "退出备份数据", false));
    w->exitButton->click();
    // Gives the event loop a short turn before the close is checked.
    QTest::qWait(20);
    EXPECT_TRUE(Client().closeFlag);
    EXPECT_FALSE(main.isVisible());
    ASSERT_TRUE(QFile::exists(todays12()));
    EXPECT_EQ(CheckDatabaseFile(todays12()), "");
    EXPECT_TRUE(open()->backupOnExitCheck->isChecked());
    g_exitBackupWindow->cancelButton->click();
}

TEST_F(ExitBackup, TheRedWarningIsShownWhole)
{
    ExitBackupWindow *w = open();
    // Lets the window lay itself out before the label's size is measured.
    QTest::qWait(0);
    const QLabel *warning = w->adviceLabel;
    // The label must be at least one text line tall and as wide as its whole text on one line.
    EXPECT_GE(warning->height(), warning->fontMetrics().height()) << "a strip of " << warning->height() << " pixels";
    EXPECT_GE(warning->width(), warning->fontMetrics().horizontalAdvance(warning->text()));
    w->cancelButton->click();
}

TEST_F(ExitBackup, TwoBackupsOnOneDayLeaveTheLaterCopy)
{
    ExitBackupWindow *w = open();
    ASSERT_TRUE(w->backupClicked()) << dialogs.Texts().join("\n").toStdString();
    EXPECT_EQ(w->backupProgress->value(), 100);
    EXPECT_EQ(dbfiles::Scalar(todays12(), "select count(*) from 库存管理"), "0");
    EXPECT_TRUE(g_dataModule->connection.Connected()); // the copy came from the open connection
    sell("T1");
    ASSERT_TRUE(w->backupClicked());
    EXPECT_EQ(dbfiles::Scalar(todays12(), "select 编号 from 库存管理"), "T1");
    // A reader without the key gets nothing from the backup.
    EXPECT_FALSE(dbfiles::PlainReaderOpens(todays12()));
    // Only 12.mdb is in the day folder: the second backup replaced the first and left no
    // temporary.
    EXPECT_EQ(QDir(QFileInfo(todays12()).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{"12.mdb"});
    EXPECT_TRUE(dialogs.Requests().empty());
    sell("T2"); // the live database goes on
    // The backup still holds one lot after T2 is sold, so it is a snapshot.
    EXPECT_EQ(dbfiles::Scalar(todays12(), "select count(*) from 库存管理"), "1");
}

TEST_F(ExitBackup, AFailedCopyIsReportedAndKeepsTheGoodBackup)
{
    ExitBackupWindow *w = open();
    ASSERT_TRUE(w->backupClicked());
    const QByteArray good = dbfiles::Digest(todays12());
    // Where the copy should go, a folder now stands: the rename cannot happen.
    ASSERT_TRUE(QFile::rename(todays12(), folder.Path("kept.mdb")));
    ASSERT_TRUE(QDir().mkdir(todays12()));
    w->backupOnExitCheck->setChecked(true);
    w->exitButton->click(); // 退出系统 with a failing backup does not end the program
    ASSERT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    EXPECT_TRUE(dialogs.Requests()[0].text.startsWith("数据库备份失败："));
    EXPECT_FALSE(Client().closeFlag);
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(w->isVisible());
    // The earlier backup, moved aside, is byte for byte unchanged.
    EXPECT_EQ(dbfiles::Digest(folder.Path("kept.mdb")), good);
    // Nothing unfinished is left beside it.
    EXPECT_EQ(QDir(QFileInfo(todays12()).absolutePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"12.mdb"});
    w->cancelButton->click();
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(ExitBackup, ABackupFolderThatCannotBeMadeIsReported)
{
    IniFile(folder.Path("config.ini")).WriteString("设置", "备份路径", folder.Path("no/such/folder"));
    ExitBackupWindow *w = open();
    // The configured path's parents do not exist, so backupClicked returns false and the
    // connection stays open.
    EXPECT_FALSE(w->backupClicked());
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    EXPECT_TRUE(g_dataModule->connection.Connected());
    w->cancelButton->click();
}

} // namespace
