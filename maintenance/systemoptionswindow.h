#pragma once
#include <QWidget>
#include <memory>

class IniFile;
class QCheckBox;
class QLabel;
class QListWidget;
class QSpinBox;
class QTabWidget;
class ScalePage;

// The system options ("系统选项"): the window skin, applied at once, the exit backup, how
// long the automatic copies are kept and how much room they may take.
class SystemOptionsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SystemOptionsWindow(QWidget *parent = nullptr);
    ~SystemOptionsWindow() override;

    QTabWidget *optionTabs;
    QWidget *skinPage; // 皮肤选择
    QWidget *optionsPage; // 选项设置
    QListWidget *skinList;
    QCheckBox *backupOnExitCheck; // 退出时自动备份数据库
    ScalePage *TabSheet_scale; // 电子秤
    QSpinBox *backupDaysSpin;  // days of daily automatic copies kept
    QSpinBox *backupMonthsSpin;  // months whose last automatic copy is kept
    QSpinBox *backupBudgetSpin;  // GB the automatic copies may take
    QLabel *backupSizeLabel;     // what they take now
    QCheckBox *diagnosticLogCheck; // 自动记录日志

public slots:
    void FormShow();
    void skinSelected();
    void backupOnExitClicked();
    void backupDaysChanged();
    void backupMonthsChanged();
    void backupBudgetChanged();
    void diagnosticLogClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<IniFile> m_settings;
};

extern SystemOptionsWindow *g_systemOptionsWindow;
