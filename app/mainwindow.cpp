#include "app/mainwindow.h"

#include "app/aboutwindow.h"
#include "app/bookmovemenu.h"
#include "widgets/dropdownwidth.h"
#include "datalayer/inifile.h"
#include "datalayer/settings.h"
#include "app/screenregistry.h"
#include "datalayer/clientstate.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "datalayer/jpegimage.h"
#include "datalayer/programfolder.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "importing/importwindow.h"
#include "maintenance/backupwindow.h"
#include "maintenance/exitbackupwindow.h"
#include "tools/reminderwatch.h"
#include "app/serverwatch.h"
#include "maintenance/skin.h"
#include "users/accounts.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QShortcutEvent>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

MainWindow *g_mainWindow = nullptr;

namespace {

// The menu items only a senior user may use, with what an ordinary one is told at the press.
QString seniorOnlyRefusal(const QString &trigger)
{
    if (trigger == QLatin1String("N4"))
        return kNoManagingRights;
    if (trigger == QLatin1String("N10"))
        return BackupWindow::kNoBackupRights;
    if (trigger == QLatin1String("N_dataimport"))
        return ImportWindow::kNoRights;
    return {};
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form_Client"));
    setWindowTitle(QStringLiteral("Tessaly 2.10 beta"));
    resize(1063, 754);

    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName(QStringLiteral("MdiArea"));
    MdiArea->installEventFilter(this);
    qApp->installEventFilter(this); // for the letters a list screen's buttons share with the menus
    WidenDropDownLists();
    setCentralWidget(MdiArea);
    m_background = LoadJpeg(ProgramPath(QStringLiteral("img/client.jpg")));

    buildToolbar();
    buildMenus();

    mainStatusBar = new QStatusBar(this);
    mainStatusBar->setObjectName(QStringLiteral("StatusBar1"));
    for (int width : {150, 100, 200, 50, 50}) {
        auto *panel = new QLabel(mainStatusBar);
        // The user panel grows with a long name: a fixed 150 cut "普通用户" after a switch.
        if (m_panels.isEmpty())
            panel->setMinimumWidth(width);
        else
            panel->setFixedWidth(width);
        mainStatusBar->addWidget(panel);
        m_panels << panel;
    }
    setStatusBar(mainStatusBar);
    FormCreate();
    OnFirstShow(this, [this] { FormShow(); });
}

MainWindow::~MainWindow()
{
    Client().mainWindow = nullptr;
    Client().enableToolbar = nullptr;
    Client().setUserPanel = nullptr;
    Client().applyPermission = nullptr;
    if (g_mainWindow == this)
        g_mainWindow = nullptr;
}

void MainWindow::buildToolbar()
{
    screensToolBar = new QToolBar(this);
    screensToolBar->setObjectName(QStringLiteral("ToolBar1"));
    screensToolBar->setMovable(false);
    addToolBar(screensToolBar);
    const struct {
        QToolButton **button;
        const char *name;
        const char *caption;
        QStyle::StandardPixmap icon;
        Qt::Key key; // its function key; Qt::Key_unknown: none
    } buttons[] = {
        {&frontDeskButton, "ToolButton7", "前台销售", QStyle::SP_DialogApplyButton, Qt::Key_F2},
        {&intakeButton, "ToolButton2", "进贷管理", QStyle::SP_ArrowDown, Qt::Key_F3},
        {&stockButton, "ToolButton6", "库存管理", QStyle::SP_DriveHDIcon, Qt::Key_F4},
        {&salesRecordsButton, "ToolButton1", "销售记录", QStyle::SP_FileDialogDetailedView, Qt::Key_F5},
        {&returnsButton, "ToolButton5", "退货管理", QStyle::SP_ArrowBack, Qt::Key_F6},
        {&debtsButton, "ToolButton3", "欠款管理", QStyle::SP_MessageBoxWarning, Qt::Key_F7},
        {&expensesButton, "ToolButton8", "支出管理", QStyle::SP_DialogDiscardButton, Qt::Key_F8},
        {&statisticsButton, "ToolButton4", "系统统计", QStyle::SP_FileDialogInfoView, Qt::Key_F9},
        {&dealerDirectoryButton, "ToolButton17", "经销商查询", QStyle::SP_DirHomeIcon, Qt::Key_unknown},
    };
    bool first = true;
    for (const auto &b : buttons) {
        if (!first)
            screensToolBar->addSeparator();
        first = false;
        auto *button = new QToolButton(screensToolBar);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromUtf8(b.caption));
        button->setAccessibleName(button->text());
        button->setIcon(style()->standardIcon(b.icon));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setMinimumSize(67, 36 + 16); // wide enough for the longest caption
        screensToolBar->addWidget(button);
        *b.button = button;
        const QString trigger = button->objectName();
        connect(button, &QToolButton::clicked, this, [this, trigger, button] { OpenScreen(trigger, button); });
        if (b.key != Qt::Key_unknown) {
            const QKeySequence key(b.key);
            button->setToolTip(button->text() + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + u')');
            m_screenKeys.append({button, key});
        }
    }
}

namespace {
// Keeps an action enabled exactly while its button is, so that the key of a screen that cannot
// be opened now never shadows the same key of the screen that is open (F2 is 称重 there).
class FollowEnabled : public QObject {
public:
    FollowEnabled(QWidget *button, QAction *action) : QObject(action), m_action(action)
    {
        action->setEnabled(button->isEnabled());
        button->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            m_action->setEnabled(static_cast<QWidget *>(watched)->isEnabled());
        return false;
    }

private:
    QAction *m_action;
};
} // namespace

void MainWindow::buildScreenMenu()
{
    // The toolbar's screens by their function keys. A key does what a press of its button does,
    // and only while that button can be pressed (one list screen at a time).
    QMenu *screens = menuBar()->addMenu(QStringLiteral("窗口(&C)"));
    screens->setObjectName(QStringLiteral("ScreenMenu"));
    for (const auto &[button, key] : m_screenKeys) {
        QAction *open = screens->addAction(button->text());
        open->setObjectName(QStringLiteral("Key") + button->objectName());
        open->setShortcut(key);
        connect(open, &QAction::triggered, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        new FollowEnabled(button, open);
    }
}

void MainWindow::buildMenus()
{
    auto item = [this](QMenu *menu, QAction **action, const char *name, const char *caption) {
        *action = menu->addAction(QString::fromUtf8(caption));
        (*action)->setObjectName(QString::fromLatin1(name));
        const QString trigger = (*action)->objectName();
        connect(*action, &QAction::triggered, this, [this, trigger] { OpenScreen(trigger); });
    };
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu *system = bar->addMenu(QStringLiteral("系统(&S)"));
    item(system, &manageUsersAction, "N4", "用户管理(&U)");
    item(system, &changePasswordAction, "N5", "密码修改(&E)");
    item(system, &switchUserAction, "N6", "用户切换(&H)");
    system->addSeparator();
    exitAction = system->addAction(QStringLiteral("退出(&Q)"));
    exitAction->setObjectName(QStringLiteral("N7"));
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    buildScreenMenu();
    QMenu *upkeep = bar->addMenu(QStringLiteral("维护选项(&W)"));
    item(upkeep, &customersAction, "N15", "客户管理");
    item(upkeep, &membersAction, "N_hygl", "会员管理");
    item(upkeep, &suppliersAction, "N19", "进货渠道");
    item(upkeep, &teaParametersAction, "N16", "茶叶参数");
    item(upkeep, &optionsAction, "N18", "系统选项");
    QMenu *database = bar->addMenu(QStringLiteral("数据库(&D)"));
    item(database, &compactDatabaseAction, "N9", "数据库整理");
    item(database, &backupRestoreAction, "N10", "备份与还原");
    const auto move = [this, database](QAction **action, const char *name, const char *caption,
                                       void (*run)(QWidget *, Connection &, const IniFile &)) {
        *action = database->addAction(QString::fromUtf8(caption));
        (*action)->setObjectName(QString::fromLatin1(name));
        connect(*action, &QAction::triggered, this, [this, run] {
            if (g_dataModule && m_settings)
                run(this, g_dataModule->connection, *m_settings);
        });
    };
    move(&importToServerAction, "N_import", "导入到服务器", ImportBookToServer);
    move(&exportToFileAction, "N_export", "导出到文件", ExportBookToFile);
    item(database, &dataImportAction, "N_dataimport", "数据导入");
    QMenu *tools = bar->addMenu(QStringLiteral("工具(&T)"));
    item(tools, &netRateCalculatorAction, "N24", "净茶率计算工具");
    item(tools, &notepadAction, "N25", "记事本");
    QMenu *statistics = bar->addMenu(QStringLiteral("系统统计(&J)"));
    item(statistics, &stockMovesAction, "N27", "库存变动与修改记录");
    item(statistics, &dayCloseAction, "N_rj", "日结");
    item(statistics, &stocktakingAction, "N_pd", "盘点");
    item(statistics, &supplierLedgerAction, "N_gyswl", "供应商往来");
    item(statistics, &businessChartsAction, "N29", "经营图表");
    QMenu *help = bar->addMenu(QStringLiteral("帮助(&H)"));
    item(help, &suggestionAction, "N26", "建意");
    item(help, &helpAction, "N13", "帮助");
    item(help, &aboutAction, "N14", "关于");
}

QList<QToolButton *> MainWindow::ToolButtons() const
{
    return {frontDeskButton, intakeButton, stockButton, salesRecordsButton, returnsButton,
            debtsButton, expensesButton, statisticsButton, dealerDirectoryButton};
}

QString MainWindow::StatusPanel(int index) const
{
    return index >= 0 && index < m_panels.size() ? m_panels[index]->text() : QString();
}

void MainWindow::FormCreate()
{
    ClientState &state = Client();
    state.closeFlag = false;
    state.childOpen = false;
    state.mainWindow = this;
    state.enableToolbar = [this] {
        for (QToolButton *b : ToolButtons())
            b->setEnabled(true);
    };
    state.setUserPanel = [this](const QString &text) { m_panels[0]->setText(text); };
    state.applyPermission = [this] { ApplyPermission(); };
    PrepareLabels(this);
    m_settings = std::make_unique<IniFile>(DataPath(QStringLiteral("config.ini")));
    applySkin();
}

void MainWindow::applySkin()
{
    // A missing or unreadable skin leaves the plain look.
    m_skinFile = SkinPath(SkinFileName(*m_settings));
    ApplySkin(m_skinFile);
}

void MainWindow::FormShow()
{
    ClientState &state = Client();
    state.currentUser = LoginUserName(*m_settings);
    state.currentPermission = LoginPermission(*m_settings);
    m_panels[0]->setText(UserPanelText(state.currentUser, state.currentPermission));
    // Reminders missed while the program was closed come now, the others when due.
    (new ReminderWatch(this))->Start();
    // A server that restarts or a link that was cut: connected again before the clerk's next step.
    if (g_dataModule && g_dataModule->connection.OnServer()) {
        auto *watch = new ServerWatch(g_dataModule->connection, this);
        connect(watch, &ServerWatch::Reconnected, this,
                [this] { mainStatusBar->showMessage(QStringLiteral("已重新连接数据库服务器。"), 10000); });
        watch->Start();
    }
    // A server compacts its books itself: 数据库整理 is the file's.
    compactDatabaseAction->setVisible(!(g_dataModule && g_dataModule->connection.OnServer()));
    ApplyPermission();
}

void MainWindow::ApplyPermission()
{
    // An ordinary user may neither manage accounts nor restore or move the database.
    const bool ordinary = IsOrdinaryUser(Client().currentPermission);
    for (QAction *item : {manageUsersAction, backupRestoreAction, importToServerAction, exportToFileAction})
        item->setEnabled(!ordinary);
}

void MainWindow::MDIclose()
{
    const QList<QMdiSubWindow *> children = MdiArea->subWindowList(QMdiArea::CreationOrder);
    if (children.isEmpty())
        return;
    Client().childOpen = false;
    children.last()->close();
}

void MainWindow::Toolbuttonclose(QToolButton *pressed)
{
    for (QToolButton *b : ToolButtons())
        b->setEnabled(b == pressed);
}

void MainWindow::OpenScreen(const QString &trigger, QToolButton *pressed)
{
    if (const QString refusal = seniorOnlyRefusal(trigger); !refusal.isEmpty() && !SeniorMay(this, refusal))
        return;
    const ScreenEntry *entry = FindScreen(trigger);
    ClientState &state = Client();
    if (entry && entry->way == OpenWay::ListScreen && state.childOpen) {
        MDIclose(); // a second press of the open screen's button closes it
        return;
    }
    if (!entry)
        return; // a screen that is not there yet
    if (pressed && entry->way != OpenWay::ListScreen)
        state.childOpen = false; // "欠款管理" and "支出管理"
    if (entry->way == OpenWay::ListScreen)
        state.childOpen = true;
    QWidget *screen = nullptr;
    Guarded(this, [&] { screen = entry->create(); });
    if (!screen) {
        // A screen that failed to come up must not keep the toolbar locked.
        if (entry->way == OpenWay::ListScreen)
            state.ListScreenClosed();
        return;
    }
    screen->setAttribute(Qt::WA_DeleteOnClose);
    switch (entry->way) {
    case OpenWay::ListScreen: {
        QMdiSubWindow *sub = MdiArea->addSubWindow(screen);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        connect(sub, &QObject::destroyed, this, [] { Client().ListScreenClosed(); });
        sub->showMaximized();
        Toolbuttonclose(pressed);
        break;
    }
    case OpenWay::DisablingTool:
        screen->show();
        setEnabled(false);
        connect(screen, &QObject::destroyed, this, [this] { setEnabled(true); });
        break;
    case OpenWay::Tool:
        screen->show();
        break;
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (Client().closeFlag) {
        FormClose();
        event->accept();
        endProgram();
        return;
    }
    event->ignore();
    // A window that disabled the main window is answered first: the close box of a disabled
    // window does nothing.
    if (!isEnabled())
        return;
    setEnabled(false);
    g_exitBackupWindow = new ExitBackupWindow();
    g_exitBackupWindow->show();
}

void MainWindow::FormClose()
{
    m_settings.reset();
}

void MainWindow::endProgram()
{
    // The program ends with its main window: no other window keeps it, and the database it
    // holds, alive.
    QList<QPointer<QWidget>> others;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            others << w;
    for (const QPointer<QWidget> &w : others)
        if (w)
            w->close();
    QCoreApplication::quit();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MdiArea && event->type() == QEvent::Resize)
        paintBackground();
    // "删除(&D)" of a list screen and the menu "数据库(&D)" share a letter; Qt then only moves the
    // focus. The open screen's button is what the letter is pressed for.
    if (event->type() == QEvent::Shortcut) {
        const auto *shortcut = static_cast<QShortcutEvent *>(event);
        if (shortcut->isAmbiguous() && isActiveWindow() && pressScreenButton(shortcut->key()))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::pressScreenButton(const QKeySequence &mnemonic)
{
    const QMdiSubWindow *active = MdiArea->activeSubWindow();
    if (!active || !active->widget())
        return false;
    for (QAbstractButton *b : active->widget()->findChildren<QAbstractButton *>())
        if (b->isVisible() && b->isEnabled() && QKeySequence::mnemonic(b->text()) == mnemonic) {
            b->animateClick();
            return true;
        }
    return false;
}

void MainWindow::paintBackground()
{
    // The picture sits centred in the client area; the children cover it.
    QImage canvas(MdiArea->size(), QImage::Format_RGB32);
    canvas.fill(QColor(0xC8, 0xD5, 0xB9));
    if (!m_background.isNull()) {
        QPainter p(&canvas);
        p.drawImage((canvas.width() - m_background.width()) / 2, (canvas.height() - m_background.height()) / 2,
                    m_background);
    }
    MdiArea->setBackground(QBrush(canvas));
}
