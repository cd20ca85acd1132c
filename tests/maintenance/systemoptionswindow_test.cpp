/*
 * Tests the system options window's skin list, its options tab and its automatic-backup settings,
 * and checks that the skins shipped with the program parse as Qt style sheets. The fixture opens
 * the window into the global pointer. On teardown it closes the window and clears the application
 * style sheet, so a skin applied in one test does not style the next. Skin files are written into
 * the test folder's skins directory before the window opens, because the list is filled when the
 * window is built. Settings are checked by reading config.ini directly and through the settings
 * readers.
 */
#include "app/mainwindow.h"
#include "datalayer/clientstate.h"
#include "datalayer/inifile.h"
#include "datalayer/settings.h"
#include "maintenance/exitbackupwindow.h"
#include "maintenance/systemoptionswindow.h"
#include "tests/support/screentest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

namespace {

// The ASSERT ends only this helper, not the calling test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Item texts in display order, for comparing a whole list at once.
QStringList listed(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

class SystemOptions : public ScreenTest {
protected:
    ~SystemOptions() override
    {
        // A test may leave the window unopened or already closed, hence the check.
        if (g_systemOptionsWindow)
            g_systemOptionsWindow->close();
        qApp->setStyleSheet(QString());
    }
    SystemOptionsWindow *open()
    {
        g_systemOptionsWindow = new SystemOptionsWindow();
        g_systemOptionsWindow->show();
        return g_systemOptionsWindow;
    }
    IniFile ini() const { return IniFile(folder.Path("config.ini")); }
};

TEST_F(SystemOptions, TheSkinListHoldsTheSkinFilesOnly)
{
    ASSERT_TRUE(QDir().mkpath(folder.Path("skins/old")));
    // Only visible files ending in .skn, in either case, are expected in the list. The
    // subdirectory, the hidden file and the text file must be left out.
    for (const char *name : {"b.skn", "a.skn", "C.SKN", ".hidden.skn", "readme.txt"})
        writeFile(folder.Path("skins/") + name, "QToolBar { background: #123456; }");
    SystemOptionsWindow *w = open();
    EXPECT_EQ(w->windowTitle(), "系统选项");
    EXPECT_EQ(w->optionTabs->currentWidget(), w->skinPage);
    EXPECT_EQ(w->optionTabs->tabText(0), "皮肤选择");
    EXPECT_EQ(w->optionTabs->tabText(1), "选项设置");
    // The expected order is case-sensitive, with upper-case names before lower-case ones.
    EXPECT_EQ(listed(w->skinList), (QStringList{"C.SKN", "a.skn", "b.skn"}));
}

TEST_F(SystemOptions, AChosenSkinIsAppliedAtOnceRememberedAndUsedAtTheNextStart)
{
    ASSERT_TRUE(QDir().mkpath(folder.Path("skins")));
    writeFile(folder.Path("skins/skin0076.skn"), "QToolBar { background: #00aa00; }");
    writeFile(folder.Path("skins/red.skn"), "QToolBar { background: #aa0000; }");
    QWidget other; // a window already open is re-skinned with the rest
    other.show();
    SystemOptionsWindow *w = open();
    EXPECT_EQ(w->skinList->currentItem()->text(), "skin0076.skn"); // the skin in use
    EXPECT_EQ(ini().ReadString("界面选择", "路径"), ""); // standing there is no choice

    // Changing the current item is enough to apply and store the skin; no button is pressed.
    w->skinList->setCurrentItem(w->skinList->findItems("red.skn", Qt::MatchExactly).first());
    EXPECT_EQ(ini().ReadString("界面选择", "路径"), "red.skn");
    EXPECT_EQ(qApp->styleSheet(), "QToolBar { background: #aa0000; }");
    // The already open widget must share the application's style, which shows that the new sheet
    // reached windows opened earlier.
    EXPECT_EQ(other.style(), qApp->style());
    w->close();

    // A new main window reads the stored choice as it would at the next start.
    MainWindow client;
    EXPECT_EQ(client.SkinFile(), folder.Path("skins/red.skn"));
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(SystemOptions, ASkinThatCannotBeReadIsReportedAndNotRemembered)
{
    ASSERT_TRUE(QDir().mkpath(folder.Path("skins")));
    writeFile(folder.Path("skins/gone.skn"), "QToolBar { background: #aa0000; }");
    SystemOptionsWindow *w = open();
    // The file goes after the list is built, so choosing it makes the read fail.
    ASSERT_TRUE(QFile::remove(folder.Path("skins/gone.skn")));
    w->skinList->setCurrentRow(0);
    // Exactly one error dialog. Nothing is remembered, and the application sheet stays empty.
    ASSERT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    EXPECT_EQ(ini().ReadString("界面选择", "路径", "none"), "none");
    EXPECT_EQ(qApp->styleSheet(), "");
}

TEST_F(SystemOptions, WithoutSkinsTheExitBackupOptionStillWorksBothWays)
{
    SystemOptionsWindow *w = open();
    EXPECT_EQ(w->skinList->count(), 0);
    EXPECT_FALSE(w->backupOnExitCheck->isChecked());
    EXPECT_EQ(w->backupOnExitCheck->text(), "退出时自动备份数据库");
    w->optionTabs->setCurrentWidget(w->optionsPage);
    w->backupOnExitCheck->click();
    EXPECT_TRUE(ini().ReadBool("设置", "退出备份数据"));
    // Each ExitBackupWindow reads the setting when it is built, so a fresh one is made after the
    // second click to see the setting cleared.
    auto *exit = new ExitBackupWindow();
    EXPECT_TRUE(exit->backupOnExitCheck->isChecked());
    w->backupOnExitCheck->click();
    delete exit;
    exit = new ExitBackupWindow();
    EXPECT_FALSE(exit->backupOnExitCheck->isChecked());
    delete exit;
}

// The skins the program ships: at least three, each a style sheet Qt reads without a complaint.
TEST(ShippedSkins, EachParses)
{
    // SKINS_DIR is a compile-time macro giving the folder of shipped skins.
    const QStringList skins = QDir(QStringLiteral(SKINS_DIR)).entryList({"*.skn"}, QDir::Files);
    EXPECT_GE(skins.size(), 3);
    EXPECT_TRUE(skins.contains("skin0076.skn")); // the one used while none is chosen
    // Static so that the capture-less lambda, which qInstallMessageHandler needs as a plain
    // function pointer, can reach it.
    static QStringList complaints;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
        complaints << m;
    });
    auto complaintsAbout = [](const QString &sheet) {
        complaints.clear();
        qApp->setStyleSheet(sheet);
        QWidget probe; // style sheets are read when a widget is polished
        probe.ensurePolished();
        // Only messages mentioning style count, so unrelated Qt warnings do not fail a skin.
        return complaints.filter("style", Qt::CaseInsensitive);
    };
    EXPECT_NE(complaintsAbout("QToolBar { background: #123456; "), QStringList()); // a broken one is noticed
    for (const QString &skin : skins) {
        QFile f(QStringLiteral(SKINS_DIR "/") + skin);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(complaintsAbout(QString::fromUtf8(f.readAll())), QStringList()) << skin.toStdString();
    }
    // The earlier handler and an empty sheet are restored so later tests see neither.
    qInstallMessageHandler(previous);
    qApp->setStyleSheet(QString());
}

} // namespace

namespace {

TEST_F(SystemOptions, TheAutomaticCopiesKeepingTimesShowAndStoreTheSettings)
{
    // A stored value of 45 is placed before opening, so the days box must be loaded from
    // config.ini. The months key is absent, so that box shows its default of 12.
    IniFile(folder.Path("config.ini")).WriteString("设置", "自动备份保留天数", "45");
    SystemOptionsWindow *w = open();
    EXPECT_EQ(w->backupDaysSpin->value(), 45);
    EXPECT_EQ(w->backupMonthsSpin->value(), 12);
    EXPECT_EQ(w->backupDaysSpin->accessibleName(), "每日自动备份保留天数：");
    EXPECT_EQ(w->backupMonthsSpin->accessibleName(), "每月自动备份保留月数：");
    EXPECT_EQ(AutoBackupDays(ini()), 45); // showing writes nothing new
    EXPECT_EQ(AutoBackupMonths(ini()), 12);

    w->optionTabs->setCurrentWidget(w->optionsPage);
    w->backupMonthsSpin->setFocus();
    w->backupMonthsSpin->selectAll();
    // Typing and then Return, rather than setValue, stores the value through the box's own
    // parsing, as a user's entry would.
    QTest::keyClicks(w->backupMonthsSpin, "6");
    QTest::keyClick(w->backupMonthsSpin, Qt::Key_Return);
    EXPECT_EQ(AutoBackupMonths(ini()), 6);
    // A number past the range cannot be typed: the box keeps within it.
    w->backupDaysSpin->selectAll();
    QTest::keyClicks(w->backupDaysSpin, "99999");
    QTest::keyClick(w->backupDaysSpin, Qt::Key_Return);
    // The stored days must not exceed the range's upper bound and must equal what the box shows
    // after clamping the typed number.
    EXPECT_LE(AutoBackupDays(ini()), AutoBackupDaysRange.high);
    EXPECT_EQ(AutoBackupDays(ini()), w->backupDaysSpin->value());
    EXPECT_TRUE(dialogs.Requests().empty());
}

} // namespace

namespace {

TEST_F(SystemOptions, TheBackupBudgetIsStoredBesideTheKeepingTimesAndTheCopiesSizeShows)
{
    const QString autoFolder = folder.Path("bakdata/自动备份");
    ASSERT_TRUE(QDir().mkpath(autoFolder));
    for (const char *day : {"2026-12-12", "2026-12-13"}) {
        QFile f(autoFolder + "/" + day + ".mdb");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // resize gives each file 3 MiB without writing data. The two files together make the 6 MB
        // and 2 copies expected on the size label.
        ASSERT_TRUE(f.resize(3 * 1024 * 1024));
    }
    SystemOptionsWindow *w = open();
    // These controls are found by object name rather than through a member, so the names SpinEdit3
    // and Label_backupsize must stay as they are.
    auto *budget = w->findChild<QSpinBox *>("SpinEdit3");
    ASSERT_NE(budget, nullptr);
    EXPECT_EQ(budget->value(), 3); // GB, the default
    EXPECT_EQ(budget->accessibleName(), "自动备份最多占用（GB）：");
    auto *size = w->findChild<QLabel *>("Label_backupsize");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->text(), "自动备份现占用 6 MB（2 份）");

    w->optionTabs->setCurrentWidget(w->optionsPage);
    budget->setFocus();
    budget->selectAll();
    QTest::keyClicks(budget, "20");
    QTest::keyClick(budget, Qt::Key_Return);
    EXPECT_EQ(AutoBackupBudgetGb(ini()), 20);
    EXPECT_EQ(ini().ReadString("设置", "自动备份空间上限"), "20");
    // An older config.ini without the key, or with a value out of range, reads as the default.
    IniFile(folder.Path("config.ini")).WriteString("设置", "自动备份空间上限", "0");
    EXPECT_EQ(AutoBackupBudgetGb(ini()), 3);
    EXPECT_TRUE(dialogs.Requests().empty());
}

} // namespace
