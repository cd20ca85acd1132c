#pragma once
#include "labels/labelcodes.h"

#include <QWidget>
#include <memory>
#include <vector>

class IniFile;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// The page "标签" of the system options: where packed bags' labels go, their size and barcode,
// and the rules the counter reads scanned codes by. Every change is written to config.ini at
// once; a prefix or rule that cannot stand is refused with the reason and the old one stays.
class LabelOptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit LabelOptionsPage(QWidget *parent = nullptr);
    ~LabelOptionsPage() override;

    QComboBox *ComboBox_mode;    // 方式
    QLineEdit *Edit_host;        // 地址 of a label printer
    QSpinBox *SpinBox_port;      // 端口
    QLineEdit *Edit_printer;     // a system printer's name
    QLineEdit *Edit_pdfFolder;   // PDF目录
    QComboBox *ComboBox_size;    // 尺寸
    QComboBox *ComboBox_symbology; // 条码: EAN-13 or Code 128
    QComboBox *ComboBox_content; // 条码内容: 重量 or 金额 (EAN-13)
    QLineEdit *Edit_prefix;      // 前缀 of the own labels
    QCheckBox *CheckBox_jinLiang; // 斤两
    QPushButton *Button_testLabel;
    QTableWidget *Table_rules;   // 名称, 前缀, 格式, 重量小数, 金额小数, 启用
    QPushButton *Button_ruleUp, *Button_ruleDown, *Button_presets;

public slots:
    void TestLabelClick();

private:
    void load();
    void save(const QString &key, const QString &value);
    void showMode();
    void showRules();
    // Takes the edited cell's rule when it can stand, else says why and shows the old one.
    void ruleEdited(int row);
    void moveRule(int by);
    void storeRules(const std::vector<ScanRule> &rules);

    std::unique_ptr<IniFile> m_settings;
    std::vector<ScanRule> m_rules;
    bool m_showing = false;
};
