#pragma once
#include <QMainWindow>
#include <QImage>
#include <QKeySequence>
#include <QPair>
#include <memory>

class IniFile;
class QAction;
class QLabel;
class QMdiArea;
class QToolButton;

// The main window: an MDI frame with the toolbar, the menus and the status bar. It opens
// every other screen and closes only through the exit backup window.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QMdiArea *MdiArea;
    QToolBar *screensToolBar;
    QToolButton *frontDeskButton, *intakeButton, *stockButton, *salesRecordsButton, *returnsButton, *debtsButton,
        *expensesButton, *statisticsButton, *dealerDirectoryButton;
    QAction *manageUsersAction, *changePasswordAction, *switchUserAction, *exitAction, *customersAction, *suppliersAction, *teaParametersAction, *optionsAction, *compactDatabaseAction, *backupRestoreAction, *netRateCalculatorAction, *notepadAction, *suggestionAction, *helpAction, *aboutAction;
    QAction *importToServerAction, *exportToFileAction; // 导入到服务器, 导出到文件
    QAction *stockMovesAction; // "库存变动与修改记录"
    QAction *dayCloseAction; // "日结"
    QAction *stocktakingAction; // "盘点"
    QAction *supplierLedgerAction; // "供应商往来"
    QAction *membersAction; // "会员管理"
    QAction *dataImportAction; // "数据导入"
    QAction *businessChartsAction; // "经营图表"
    QStatusBar *mainStatusBar;
    QList<QToolButton *> ToolButtons() const;
    QString StatusPanel(int index) const;
    QString SkinFile() const { return m_skinFile; }

    // Closes the MDI child with the highest index and clears the child-open flag.
    void MDIclose();
    // Disables every toolbar button but the one given.
    void Toolbuttonclose(QToolButton *pressed);
    // Opens the screen registered for a button or menu item; the way it opens comes with it.
    void OpenScreen(const QString &trigger, QToolButton *pressed = nullptr);
    // The menu rule of the current permission: an ordinary user loses user management and
    // backup and restore, any other permission has them back.
    void ApplyPermission();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    void endProgram();
    void buildToolbar();
    void buildMenus();
    void buildScreenMenu();
    void applySkin();
    void paintBackground();
    bool pressScreenButton(const QKeySequence &mnemonic);

    std::unique_ptr<IniFile> m_settings;
    QList<QLabel *> m_panels;
    QImage m_background;
    QString m_skinFile;
    QList<QPair<QToolButton *, QKeySequence>> m_screenKeys; // the toolbar buttons with function keys
};

extern MainWindow *g_mainWindow;
