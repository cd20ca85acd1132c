#pragma once
#include <QWidget>
#include <memory>

class IniFile;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The page "小票打印" of the system options: where receipts go, what stands on them, and
// "打印测试页". Every change is written to config.ini at once.
class ReceiptOptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit ReceiptOptionsPage(QWidget *parent = nullptr);
    ~ReceiptOptionsPage() override;

    QComboBox *ComboBox_mode;  // 方式
    QLineEdit *Edit_host;      // 地址
    QSpinBox *SpinBox_port;    // 端口
    QLineEdit *Edit_device;    // 设备 (a device file, or a system printer's name)
    QComboBox *ComboBox_paper; // 纸宽
    QCheckBox *CheckBox_afterSale;
    QCheckBox *CheckBox_drawer;
    QLineEdit *Edit_shopName, *Edit_address, *Edit_phone, *Edit_footer;
    QPushButton *Button_testPage;

public slots:
    void TestPageClick();

private:
    void load();
    void save(const QString &key, const QString &value);
    void showMode();

    std::unique_ptr<IniFile> m_settings;
};
