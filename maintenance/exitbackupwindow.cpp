/*
 * The window shown when the user leaves: a fixed window without title-bar buttons that offers a
 * copy of the open database into today's day folder, and stores the "退出系统时自动备份" choice in
 * config.ini. It works with ClientState: closeFlag says whether this close ends the program, and
 * mainWindow is re-enabled whenever work goes on. While m_copying is set, the buttons are
 * disabled, exitClicked and cancelClicked return at once, backupClicked returns false, and
 * closeEvent refuses to close. m_settings is created in the constructor and released on close.
 */
#include "maintenance/exitbackupwindow.h"

#include "datalayer/clientstate.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "datalayer/inifile.h"
#include "datalayer/programfolder.h"
#include "datalayer/settings.h"
#include "datalayer/datamodule.h"
#include "maintenance/backupfolders.h"
#include "datalayer/databasecopy.h"
#include "maintenance/unsaved.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ExitBackupWindow *g_exitBackupWindow = nullptr;

ExitBackupWindow::ExitBackupWindow(QWidget *parent) : QWidget(parent)
{
    // Its own window above all others, without title-bar buttons: it must be answered.
    MakeToolWindow(this, "Form_data_bak", QStringLiteral("备份数据"), {424, 170},
                   {.titleBar = ToolWindowLook::TitleBar::NoButtons, .fixedSize = true, .closedByEscape = false});
    setAutoFillBackground(true);
    QPalette pal = palette();
    // A dark red window background frames the two grey group boxes.
    pal.setColor(QPalette::Window, QColor(128, 0, 0));
    setPalette(pal);

    auto *group = new QGroupBox(this);
    group->setStyleSheet(QStringLiteral("QGroupBox { background: #c0c0c0; }"));
    adviceLabel = new QLabel(QStringLiteral("为确保数据安全，请在退出时备份数据！"), group);
    adviceLabel->setObjectName(QStringLiteral("Label1"));
    QFont f = adviceLabel->font();
    f.setFamilies({QStringLiteral("黑体"), QStringLiteral("WenQuanYi Micro Hei")});
    f.setPixelSize(16);
    adviceLabel->setFont(f);
    SetTextColour(adviceLabel, Qt::red);
    backupProgress = new QProgressBar(group);
    backupProgress->setObjectName(QStringLiteral("ProgressBar1"));
    backupProgress->setRange(0, 100);
    backupProgress->setValue(0);
    backupOnExitCheck = new QCheckBox(QStringLiteral("退出系统时自动备份"), group);
    backupOnExitCheck->setObjectName(QStringLiteral("CheckBox1"));
    auto *inner = new QVBoxLayout(group);
    inner->addWidget(adviceLabel);
    inner->addWidget(backupProgress);
    inner->addWidget(backupOnExitCheck);

    auto *buttons = new QGroupBox(this);
    buttons->setStyleSheet(QStringLiteral("QGroupBox { background: #c0c0c0; }"));
    auto *row = new QHBoxLayout(buttons);
    backupButton = new QPushButton(QStringLiteral("备份数据"), buttons);
    exitButton = new QPushButton(QStringLiteral("退出系统"), buttons);
    cancelButton = new QPushButton(QStringLiteral("取消"), buttons);
    // The buttons get the object names Button1, Button2 and Button3, in the order backup, exit,
    // cancel.
    int n = 1;
    for (QPushButton *b : {backupButton, exitButton, cancelButton}) {
        b->setObjectName(QStringLiteral("Button%1").arg(n++));
        b->setAccessibleName(b->text());
        b->setAutoDefault(true); // Enter on the focused button presses it
        row->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    // The design size is smaller than its parts need under a CJK font: it squeezed the warning
    // into an 11-pixel strip. The window grows to what its layout needs, and stays fixed.
    adviceLabel->setMinimumHeight(adviceLabel->sizeHint().height());
    // The fixed size is the larger of the design size and the layout's minimum in each direction.
    setFixedSize(size().expandedTo(layout->minimumSize()));

    // Creation: the box shows the stored choice.
    m_settings = std::make_unique<IniFile>(DataPath(QStringLiteral("config.ini")));
    // The box shows the stored choice; later clicks write it back through backupOnExitClicked.
    backupOnExitCheck->setChecked(BackupOnExit(*m_settings));
    connect(backupOnExitCheck, &QCheckBox::clicked, this, &ExitBackupWindow::backupOnExitClicked);
    connect(backupButton, &QPushButton::clicked, this, &ExitBackupWindow::backupClicked);
    connect(exitButton, &QPushButton::clicked, this, &ExitBackupWindow::exitClicked);
    connect(cancelButton, &QPushButton::clicked, this, &ExitBackupWindow::cancelClicked);
}

ExitBackupWindow::~ExitBackupWindow()
{
    if (g_exitBackupWindow == this)
        g_exitBackupWindow = nullptr;
}

QString ExitBackupWindow::ExitBackupPath(IniFile &settings)
{
    // The name is fixed per day, so each exit backup made on the same day targets the same 12.mdb
    // in that day's folder.
    return QDir(BackupFolder(settings)).filePath(DayFolderName(QDate::currentDate()) + QStringLiteral("/12.mdb"));
}

void ExitBackupWindow::backupOnExitClicked()
{
    // The choice is written as soon as the box is clicked; the outcome of the write goes to
    // ReportUnsaved.
    ReportUnsaved(this, *m_settings, SetBackupOnExit(*m_settings, backupOnExitCheck->isChecked()));
}

bool ExitBackupWindow::backupClicked()
{
    // Guards against a second copy while one is running.
    if (m_copying)
        return false;
    m_copying = true;
    setButtonsEnabled(false);
    QString problem;
    // MakeDayFolder returns an empty path and sets problem when the day folder cannot be made; the
    // copy is then skipped and that problem is shown.
    if (!MakeDayFolder(BackupFolder(*m_settings), QDate::currentDate(), problem).isEmpty()) {
        // The engine copies from the open connection; no input is handled until it is done.
        problem = g_dataModule ? BackupDatabase(g_dataModule->connection, ExitBackupPath(*m_settings),
                                            [this](int value) {
                                                // The progress runs from 0 to 100. repaint() draws
                                                // it at once, because no events are handled during
                                                // the copy.
                                                backupProgress->setValue(value);
                                                backupProgress->repaint();
                                            })
                           : QStringLiteral("数据库未打开");
    }
    // The buttons and the guard are restored before any error dialog, so the user can try again
    // from it.
    setButtonsEnabled(true);
    m_copying = false;
    if (!problem.isEmpty())
        Dialogs::ShowError(this, QStringLiteral("数据库备份失败：") + problem);
    return problem.isEmpty();
}

void ExitBackupWindow::exitClicked()
{
    if (m_copying)
        return;
    // With the box checked, leaving first makes the backup; only a successful copy lets the
    // program end.
    if (backupOnExitCheck->isChecked() && !backupClicked())
        return; // a failed backup keeps both windows for another try
    ClientState &state = Client();
    // closeFlag is set before close(), so closeEvent leaves the main window disabled, and the main
    // window is then closed after this one.
    state.closeFlag = true;
    QWidget *main = state.mainWindow;
    close();
    if (main)
        main->close();
}

void ExitBackupWindow::cancelClicked()
{
    if (m_copying)
        return;
    // Going back to work: the main window is enabled again and closeFlag is cleared before this
    // window closes.
    ClientState &state = Client();
    if (state.mainWindow)
        state.mainWindow->setEnabled(true);
    state.closeFlag = false;
    close();
}

void ExitBackupWindow::closeEvent(QCloseEvent *event)
{
    if (m_copying) {
        event->ignore(); // never destroyed mid-copy
        return;
    }
    // Closed any other way than by its buttons: work goes on, as with "取消".
    ClientState &state = Client();
    // A close while closeFlag is false (any close other than "退出系统") re-enables the main window,
    // so work goes on.
    if (!state.closeFlag && state.mainWindow)
        state.mainWindow->setEnabled(true);
    // The settings are released when the window closes.
    m_settings.reset();
    QWidget::closeEvent(event);
}

void ExitBackupWindow::setButtonsEnabled(bool enabled)
{
    for (QPushButton *b : {backupButton, exitButton, cancelButton})
        b->setEnabled(enabled);
}
