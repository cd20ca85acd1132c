/*
 * Compacts and checks one database file chosen by path. The path edit starts at the default
 * database in the data folder, and the browse and default buttons only change that text. The
 * compact button resolves the text against the data folder, checks that the file exists and that
 * the data module is open, then passes it to CompactDatabase on the module's connection. The
 * outcome goes to the status bar's single panel, and failures also go to the diagnostic log.
 */
#include "maintenance/compactionwindow.h"

#include "datalayer/diaglog.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/labelededit.h"
#include "datalayer/programfolder.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "datalayer/databasecopy.h"
#include "maintenance/windowparts.h"
#include "widgets/formpreparation.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

// The open compaction window, if any; the destructor clears it only while it still points at that
// window.
CompactionWindow *g_compactionWindow = nullptr;

namespace {
// The database both creation and "默认" put in the edit: data/datas.mdb under the data folder.
QString defaultDatabase()
{
    return DataPath(QStringLiteral("data/datas.mdb"));
}
} // namespace

CompactionWindow::CompactionWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, "Form_Access_Compact", QStringLiteral("数据库压缩"), {338, 231});

    pathEdit = new LabeledEdit(QStringLiteral("路径："), this);
    pathEdit->setObjectName(QStringLiteral("LabeledEdit1"));
    pathEdit->setLabelPosition(LabeledEdit::Left);
    browseButton = MakeToolButton(this, "SpeedButton1", QStringLiteral("..."), QRect());
    browseButton->setAccessibleName(QStringLiteral("选择数据库文件"));
    defaultPathButton = MakeToolButton(this, "SpeedButton2", QStringLiteral("默认"), QRect());
    defaultPathButton->setAccessibleName(QStringLiteral("默认数据库文件"));
    compactButton = MakeButton(this, "Button1", QStringLiteral("压缩数据库"), QRect());
    compactButton->setAccessibleName(compactButton->text());
    compactButton->setAutoDefault(true); // Enter on the focused button presses it
    // MakeStatusBar sets m_status to the bar's one panel label, which StatusText reads and
    // compactClicked writes.
    statusLine = MakeStatusBar(this, m_status);

    auto *frame = new QGroupBox(this);
    auto *grid = new QGridLayout(frame);
    // Rows 0 and 3 stretch equally, so the path row and the button stay vertically centred in the
    // frame.
    grid->setRowStretch(0, 1);
    grid->addWidget(pathEdit, 1, 0);
    grid->addWidget(browseButton, 1, 1);
    grid->addWidget(defaultPathButton, 1, 2);
    // The button spans all three columns and is centred below the edit and its two buttons.
    grid->addWidget(compactButton, 2, 0, 1, 3, Qt::AlignHCenter);
    grid->setRowStretch(3, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->addWidget(frame, 1);
    layout->addWidget(statusLine);

    connect(browseButton, &QToolButton::clicked, this, &CompactionWindow::browseClicked);
    connect(defaultPathButton, &QToolButton::clicked, this, &CompactionWindow::defaultPathClicked);
    connect(compactButton, &QPushButton::clicked, this, &CompactionWindow::compactClicked);

    // Creation.
    PrepareLabels(this);
    pathEdit->setText(defaultDatabase());
}

CompactionWindow::~CompactionWindow()
{
    if (g_compactionWindow == this)
        g_compactionWindow = nullptr;
}

QString CompactionWindow::StatusText() const
{
    return m_status->text();
}

void CompactionWindow::browseClicked()
{
    // The dialog opens in the folder of the path now typed.
    const Dialogs::Answer a =
        Dialogs::OpenFile(this, QStringLiteral("打开"), QFileInfo(pathEdit->text().trimmed()).absolutePath());
    // A cancelled dialog or an empty choice leaves the edit as it was; a chosen file is stored as
    // an absolute path.
    if (a.ok && !a.path.isEmpty())
        pathEdit->setText(QFileInfo(a.path).absoluteFilePath());
}

void CompactionWindow::defaultPathClicked()
{
    pathEdit->setText(defaultDatabase());
}

bool CompactionWindow::compactClicked()
{
    // A typed relative path is taken from the data folder, as every path of the books is.
    const QString path = QDir(DataFolder()).absoluteFilePath(pathEdit->text().trimmed());
    QString problem;
    // The checks run in order and the first one that fails sets the message. An empty problem
    // means success, which is also how CompactDatabase's result is read.
    if (!QFileInfo(path).isFile())
        problem = QStringLiteral("文件不存在");
    else if (!g_dataModule)
        problem = QStringLiteral("数据库未打开");
    else
        problem = CompactDatabase(g_dataModule->connection, path);
    m_status->setText(problem.isEmpty() ? QStringLiteral("数据库压缩修复成功")
                                        : QStringLiteral("数据库压缩修复失败：") + problem);
    if (!problem.isEmpty())
        LogProblem(m_status->text());
    // The return value lets a caller tell success without parsing the status text.
    return problem.isEmpty();
}
