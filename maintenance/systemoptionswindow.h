#pragma once
#include <QWidget>
#include <memory>

class IniFile;
class QCheckBox;
class QListWidget;
class QSpinBox;
class QTabWidget;
class ScalePage;

// The system options ("系统选项"): the window skin, applied at once, the exit backup and how
// long the automatic copies are kept.
class SystemOptionsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SystemOptionsWindow(QWidget *parent = nullptr);
    ~SystemOptionsWindow() override;

    QTabWidget *PageControl1;
    QWidget *TabSheet1; // 皮肤选择
    QWidget *TabSheet2; // 选项设置
    QListWidget *ListBox1;
    QCheckBox *CheckBox1; // 退出时自动备份数据库
    ScalePage *TabSheet_scale; // 电子秤
    QSpinBox *SpinEdit1;  // days of daily automatic copies kept
    QSpinBox *SpinEdit2;  // months whose last automatic copy is kept
    QCheckBox *CheckBox2; // 自动记录日志

public slots:
    void FormShow();
    void ListBox1Click();
    void CheckBox1Click();
    void SpinEdit1Change();
    void SpinEdit2Change();
    void CheckBox2Click();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<IniFile> m_settings;
};

extern SystemOptionsWindow *g_systemOptionsWindow;
