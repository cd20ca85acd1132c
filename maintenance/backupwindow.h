#pragma once
#include <QWidget>
#include <memory>

class IniFile;
class LabeledEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QToolButton;

// The backup and restore window ("数据库备份与还原"): copies the database into a day folder
// of the backup folder on demand, and puts a chosen copy back in its place.
class BackupWindow : public QWidget {
    Q_OBJECT
public:
    explicit BackupWindow(QWidget *parent = nullptr);
    ~BackupWindow() override;

    LabeledEdit *backupFolderEdit; // 备份至目录：
    QToolButton *browseFolderButton; // ...
    QToolButton *defaultFolderButton; // 默认
    LabeledEdit *backupFileNameEdit; // 备份文件名：
    QPushButton *backupButton;      // 备份
    QLabel *backedUpLabel;
    QComboBox *dayFolderCombo;      // day folders
    QComboBox *copyCombo;      // copies in the chosen day folder
    QCheckBox *backupBeforeRestoreCheck;      // 还原前先备份
    QPushButton *restoreButton;      // 还原
    QStatusBar *statusLine;

    // What the status bar's one panel shows.
    QString StatusText() const;

    // The text every combo box shows while there is nothing to choose.
    static inline const QString kNone = QStringLiteral("无备份数据库");
    // The refusal of every action of this window to an ordinary user.
    static inline const QString kNoBackupRights = QStringLiteral("普通用户不能备份与还原数据库!");

public slots:
    void FormShow();
    void dayFolderActivated();
    void browseFolderClicked();
    void defaultFolderClicked();
    bool backupClicked(); // true when the copy was made
    void restoreClicked();
    void backupBeforeRestoreClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void setStatus(const QString &text, bool failed = false); // a failure goes to the diagnostic log too
    void setBackupFolder(const QString &folder);
    void fillDayFolders();
    void fillCopies();
    QString dayFolder() const;
    // Where "备份" writes now, folders made; empty with the reason when it cannot.
    QString backupTarget(QString &problem);
    // A copy as the status bar names it: its day folder and its file name.
    QString shownName(const QString &copy) const;

    std::unique_ptr<IniFile> m_settings;
    QLabel *m_status;
};

extern BackupWindow *g_backupWindow;

// Whether a list screen or a window other than the main window and except is open: a
// restore waits until they are closed.
bool OtherWindowsOpen(const QWidget *except);
