/*
 * The backup-and-restore tool window. The user picks a backup folder (kept in config.ini), names a
 * copy and writes it into today's day folder. Two combo boxes list the day folders and the copies
 * in the chosen one to restore from. Every action first passes SeniorMay. A restore is refused
 * while other windows are open, can make a copy first, and afterwards closes the data module's
 * shared queries. Failures go to the status line and to the diagnostic log.
 */
#include "maintenance/backupwindow.h"

#include "datalayer/diaglog.h"
#include "datalayer/clientstate.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "datalayer/inifile.h"
#include "widgets/labelededit.h"
#include "widgets/labelfor.h"
#include "datalayer/programfolder.h"
#include "datalayer/query.h"
#include "datalayer/settings.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "maintenance/backupfolders.h"
#include "datalayer/databasecopy.h"
#include "maintenance/unsaved.h"
#include "maintenance/windowparts.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

// Cleared by the destructor only while it still points at that window.
BackupWindow *g_backupWindow = nullptr;

// True when the client state flags an open child, when any MDI sub-window of the main window is
// visible, or when any visible top-level window or dialog other than except and the main window
// exists. restoreClicked refuses to replace the file while this is true.
bool OtherWindowsOpen(const QWidget *except)
{
    const ClientState &state = Client();
    if (state.childOpen)
        return true;
    if (state.mainWindow)
        for (const QMdiSubWindow *sub : state.mainWindow->findChildren<QMdiSubWindow *>())
            if (sub->isVisible())
                return true;
    for (const QWidget *w : QApplication::topLevelWidgets()) {
        if (w == except || w == state.mainWindow || !w->isVisible())
            continue;
        if (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)
            return true;
    }
    return false;
}

// Fills the form in FormCreate at once; the copies list waits for the first show (FormShow).
BackupWindow::BackupWindow(QWidget *parent) : QWidget(parent)
{
    // Kept above the main window it disables, which would otherwise cover it on a click.
    MakeToolWindow(this, "Form_access_bak", QStringLiteral("数据库备份与还原"), {388, 277});

    auto *backup = new QGroupBox(QStringLiteral("备份数据库"), this);
    backup->setObjectName(QStringLiteral("GroupBox1"));
    backupFolderEdit = new LabeledEdit(QStringLiteral("备份至目录："), backup);
    backupFolderEdit->setObjectName(QStringLiteral("LabeledEdit1"));
    backupFolderEdit->setLabelPosition(LabeledEdit::Left);
    // The folder is chosen with "..." or "默认", which also remember it.
    backupFolderEdit->Edit()->setReadOnly(true);
    browseFolderButton = MakeToolButton(backup, "SpeedButton1", QStringLiteral("..."), QRect());
    browseFolderButton->setAccessibleName(QStringLiteral("选择备份目录"));
    defaultFolderButton = MakeToolButton(backup, "SpeedButton2", QStringLiteral("默认"), QRect());
    defaultFolderButton->setAccessibleName(QStringLiteral("默认备份目录"));
    backupFileNameEdit = new LabeledEdit(QStringLiteral("备份文件名："), backup);
    backupFileNameEdit->setObjectName(QStringLiteral("LabeledEdit2"));
    backupFileNameEdit->setLabelPosition(LabeledEdit::Left);
    backupButton = MakeButton(backup, "Button1", QStringLiteral("备份"), QRect());
    backupButton->setAccessibleName(backupButton->text());
    backupButton->setAutoDefault(true); // Enter on the focused button presses it
    auto *backupGrid = new QGridLayout(backup);
    backupGrid->addWidget(backupFolderEdit, 0, 0);
    backupGrid->addWidget(browseFolderButton, 0, 1);
    backupGrid->addWidget(defaultFolderButton, 0, 2);
    backupGrid->addWidget(backupFileNameEdit, 1, 0);
    backupGrid->addWidget(backupButton, 1, 1, 1, 2);

    auto *restore = new QGroupBox(QStringLiteral("还原数据库"), this);
    restore->setObjectName(QStringLiteral("GroupBox2"));
    backedUpLabel = new QLabel(QStringLiteral("已备份数据库：    "), restore);
    backedUpLabel->setObjectName(QStringLiteral("Label1"));
    dayFolderCombo = new QComboBox(restore);
    dayFolderCombo->setObjectName(QStringLiteral("ComboBox1"));
    // Shown while no day folder is selected (index -1), such as for a backup folder with no day
    // folders.
    dayFolderCombo->setPlaceholderText(kNone);
    dayFolderCombo->setMinimumContentsLength(10);
    LabelFor(backedUpLabel, dayFolderCombo);
    copyCombo = new QComboBox(restore);
    copyCombo->setObjectName(QStringLiteral("ComboBox2"));
    copyCombo->setPlaceholderText(kNone);
    copyCombo->setMinimumContentsLength(10);
    copyCombo->setAccessibleName(QStringLiteral("备份文件"));
    backupBeforeRestoreCheck = new QCheckBox(QStringLiteral("还原前先备份"), restore);
    backupBeforeRestoreCheck->setObjectName(QStringLiteral("CheckBox1"));
    backupBeforeRestoreCheck->setAccessibleName(backupBeforeRestoreCheck->text());
    restoreButton = MakeButton(restore, "Button2", QStringLiteral("还原"), QRect());
    restoreButton->setAccessibleName(restoreButton->text());
    restoreButton->setAutoDefault(true);
    auto *restoreGrid = new QGridLayout(restore);
    restoreGrid->addWidget(backedUpLabel, 0, 0);
    restoreGrid->addWidget(dayFolderCombo, 0, 1);
    restoreGrid->addWidget(copyCombo, 0, 2);
    restoreGrid->addWidget(backupBeforeRestoreCheck, 1, 0, 1, 2);
    restoreGrid->addWidget(restoreButton, 1, 2);
    restoreGrid->setColumnStretch(1, 1);
    restoreGrid->setColumnStretch(2, 1);

    statusLine = MakeStatusBar(this, m_status);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(backup);
    layout->addWidget(restore);
    layout->addStretch(1);
    layout->addWidget(statusLine);
    layout->setContentsMargins(6, 6, 6, 0);
    backupFileNameEdit->setFocus(); // the folder box is chosen with its buttons, the name is typed

    // activated fires only on the user's choice, so the refills made in code do not reset the
    // status line or refill the copies a second time.
    connect(dayFolderCombo, &QComboBox::activated, this, &BackupWindow::dayFolderActivated);
    connect(browseFolderButton, &QToolButton::clicked, this, &BackupWindow::browseFolderClicked);
    connect(defaultFolderButton, &QToolButton::clicked, this, &BackupWindow::defaultFolderClicked);
    connect(backupButton, &QPushButton::clicked, this, &BackupWindow::backupClicked);
    connect(restoreButton, &QPushButton::clicked, this, &BackupWindow::restoreClicked);
    connect(backupBeforeRestoreCheck, &QCheckBox::clicked, this, &BackupWindow::backupBeforeRestoreClicked);
    FormCreate();
    OnFirstShow(this, [this] { FormShow(); });
}

BackupWindow::~BackupWindow()
{
    if (g_backupWindow == this)
        g_backupWindow = nullptr;
}

void BackupWindow::FormCreate()
{
    PrepareLabels(this);
    // Created here and released in closeEvent; setBackupFolder and backupBeforeRestoreClicked use
    // *m_settings, so they need it to still be there.
    m_settings = std::make_unique<IniFile>(DataPath(QStringLiteral("config.ini")));
    backupBeforeRestoreCheck->setChecked(BackupBeforeRestore(*m_settings));
    // The box, the copies and the restore list all follow the backup folder set, the one the
    // exit backup writes to.
    backupFolderEdit->setText(BackupFolder(*m_settings));
    fillDayFolders();
    // Offers a fresh time-based name; a name that is taken is replaced at backup time, not here.
    backupFileNameEdit->setText(TimeFileName(QTime::currentTime()));
}

void BackupWindow::FormShow()
{
    fillCopies();
}

void BackupWindow::closeEvent(QCloseEvent *event)
{
    m_settings.reset();
    QWidget::closeEvent(event);
}

QString BackupWindow::StatusText() const
{
    return m_status->text();
}

// With failed set, the text also goes to the diagnostic log, so only failures are logged.
void BackupWindow::setStatus(const QString &text, bool failed)
{
    m_status->setText(text);
    if (failed)
        LogProblem(text);
}

// Keeps the chosen day when the new list still has it. Otherwise it selects index 0, the newest,
// since DayFolders sorts newest first. With an empty list it selects -1. Example: after switching
// to a folder without the old day, the newest day of the new folder is chosen.
void BackupWindow::fillDayFolders()
{
    const QString current = dayFolderCombo->currentText();
    dayFolderCombo->clear();
    dayFolderCombo->addItems(DayFolders(backupFolderEdit->text()));
    const int keep = dayFolderCombo->findText(current);
    dayFolderCombo->setCurrentIndex(keep >= 0 ? keep : (dayFolderCombo->count() ? 0 : -1));
}

// Empty when no day is selected; otherwise the day's name joined to the folder in the box.
QString BackupWindow::dayFolder() const
{
    return dayFolderCombo->currentIndex() < 0 ? QString() : QDir(backupFolderEdit->text()).filePath(dayFolderCombo->currentText());
}

// Selects the first entry, the most recently written copy, or nothing when the day holds none.
void BackupWindow::fillCopies()
{
    copyCombo->clear();
    if (!dayFolder().isEmpty())
        copyCombo->addItems(Copies(dayFolder()));
    copyCombo->setCurrentIndex(copyCombo->count() ? 0 : -1);
}

void BackupWindow::dayFolderActivated()
{
    setStatus(QDir::toNativeSeparators(dayFolder() + '/'));
    fillCopies();
}

// Stores the setting first and hands its result to ReportUnsaved. fillDayFolders must run before
// fillCopies, because fillCopies reads the day from the refilled combo box.
void BackupWindow::setBackupFolder(const QString &folder)
{
    ReportUnsaved(this, *m_settings, SetBackupFolder(*m_settings, folder));
    backupFolderEdit->setText(folder);
    fillDayFolders();
    fillCopies();
}

void BackupWindow::browseFolderClicked()
{
    if (!SeniorMay(this, kNoBackupRights))
        return;
    const Dialogs::Answer a = Dialogs::PickFolder(this, QStringLiteral("选择文件夹"), backupFolderEdit->text());
    if (a.ok && !a.path.isEmpty())
        setBackupFolder(a.path);
}

void BackupWindow::defaultFolderClicked()
{
    if (!SeniorMay(this, kNoBackupRights))
        return;
    setBackupFolder(DefaultBackupFolder());
}

// Three steps, any of which can stop with the reason in problem: check the typed name, make
// today's day folder, then find a free name. Example: "monday" becomes "monday.mdb"; if that file
// already exists today, the first free time name from now on is used. Gives the full path, or
// empty.
QString BackupWindow::backupTarget(QString &problem)
{
    const QString name = BackupFileName(backupFileNameEdit->text(), problem);
    if (name.isEmpty())
        return QString();
    const QString day = MakeDayFolder(backupFolderEdit->text(), QDate::currentDate(), problem);
    if (day.isEmpty())
        return QString();
    // A copy never replaces another: a name taken gets the next free time name.
    const QString free = FreeBackupName(day, name, QTime::currentTime());
    if (free.isEmpty())
        problem = QStringLiteral("备份目录中已没有空闲的文件名：") + day;
    return free.isEmpty() ? QString() : QDir(day).filePath(free);
}

// Shows only the day folder and file name, short enough for the status line.
QString BackupWindow::shownName(const QString &copy) const
{
    return QDir::toNativeSeparators(QFileInfo(copy).dir().dirName() + '/' + QFileInfo(copy).fileName());
}

// Returns whether a copy was written. The status line shows the outcome either way.
bool BackupWindow::backupClicked()
{
    if (!SeniorMay(this, kNoBackupRights))
        return false;
    QString problem;
    const QString target = backupTarget(problem);
    // The copy is tried only when a target path was found. Without an open data module the failure
    // text says so instead.
    if (!target.isEmpty())
        problem = g_dataModule ? BackupDatabase(g_dataModule->connection, target) : QStringLiteral("数据库未打开");
    if (!problem.isEmpty()) {
        setStatus(QStringLiteral("数据库备份失败：") + problem, true);
        return false;
    }
    // The box shows the name the copy has; pressing "备份" again makes another copy.
    backupFileNameEdit->setText(QFileInfo(target).fileName());
    fillDayFolders();
    fillCopies();
    setStatus(QStringLiteral("数据库备份成功：") + shownName(target));
    return true;
}

void BackupWindow::restoreClicked()
{
    if (!SeniorMay(this, kNoBackupRights))
        return;
    const QString day = dayFolder();
    // Empty when either combo box has no selection, which the check below reports as nothing
    // chosen.
    const QString source = day.isEmpty() || copyCombo->currentIndex() < 0 ? QString()
                                                                          : QDir(day).filePath(copyCombo->currentText());
    // The file is checked again because the list may be stale.
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        setStatus(QStringLiteral("数据库还原失败：请先选择一个备份"), true);
        return;
    }
    // Both checks come before the confirmation, so the user is never asked about a restore that
    // would be refused.
    if (OtherWindowsOpen(this)) {
        setStatus(QStringLiteral("数据库还原失败：请先关闭其他窗口再还原"), true);
        return;
    }
    if (!Dialogs::Confirm(this, QStringLiteral("是否确定还原此数据库!")))
        return;
    QString problem;
    QString backupFirst;
    // The copy before the restore takes its name from the file name box. If no target can be
    // found, problem is set and the restore below is skipped.
    if (backupBeforeRestoreCheck->isChecked()) {
        backupFirst = backupTarget(problem);
        if (backupFirst.isEmpty())
            problem = QStringLiteral("还原前的备份失败：") + problem;
    }
    // backupFirst is empty when no earlier copy is wanted.
    if (problem.isEmpty())
        problem = g_dataModule ? RestoreDatabase(g_dataModule->connection, source, backupFirst)
                           : QStringLiteral("数据库未打开");
    if (problem.isEmpty() && g_dataModule) {
        // Rows read from the file that was replaced are gone with it.
        for (Query *q : g_dataModule->SharedQueries())
            q->Close();
    }
    // The copy made before the restore joins the lists.
    fillDayFolders();
    fillCopies();
    // The status text names the earlier copy only when one was asked for and the restore
    // succeeded.
    if (!problem.isEmpty())
        setStatus(QStringLiteral("数据库还原失败：") + problem, true);
    else if (backupFirst.isEmpty())
        setStatus(QStringLiteral("数据库还原成功"));
    else
        setStatus(QStringLiteral("数据库还原成功，还原前的数据库备份在：") + shownName(backupFirst));
}

// The box's state is stored at each click, not when the window closes.
void BackupWindow::backupBeforeRestoreClicked()
{
    ReportUnsaved(this, *m_settings, SetBackupBeforeRestore(*m_settings, backupBeforeRestoreCheck->isChecked()));
}
