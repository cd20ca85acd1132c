#pragma once
#include "importing/importplan.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// 数据导入 (a senior user's): lots, customers or suppliers from a spreadsheet (.xlsx, .xls, .csv).
// Choosing the file previews every row with the reason it would be refused; 导入 writes them
// all in one transaction, only while no row is refused, and warns of a file imported before.
class ImportWindow : public QWidget {
    Q_OBJECT
public:
    explicit ImportWindow(QWidget *parent = nullptr);
    ~ImportWindow() override;

    QComboBox *kindCombo;        // 导入内容: 库存, 客户, 供应商
    QLineEdit *fileEdit;         // the file chosen
    QPushButton *chooseButton;   // "选择文件…"
    QTableWidget *previewTable;  // 行号, 问题, then the columns as they would be stored
    QLabel *summaryLabel;
    QCheckBox *addVarietiesCheck; // add the varieties the books do not have yet
    QPushButton *importButton;

    const ImportPlan &Plan() const { return m_plan; }

    static inline const QString kNoRights = QStringLiteral("普通用户不能导入数据!");

public slots:
    void chooseClicked();
    void importClicked();
    // Reads the chosen file again for the chosen kind and shows the preview.
    void LoadFile(const QString &path);

private:
    void showPlan();

    ImportPlan m_plan;
    QString m_path, m_hash;
};

extern ImportWindow *g_importWindow;
