#pragma once
#include "datalayer/rowasloaded.h"
#include "datalayer/runsql.h"
#include "widgets/listscreen.h"

#include <memory>

class DBGrid;
class FilterBar;
class IniFile;
class LabeledEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
struct IntakeFields;

// Stock intake ("进货管理"): every purchase becomes a lot of 库存管理; the list shows every
// lot, purchased and blended, and lets the user correct and delete them.
class IntakeScreen : public ListScreen {
    Q_OBJECT
public:
    explicit IntakeScreen(QWidget *parent = nullptr);
    ~IntakeScreen() override;

    QGroupBox *clientBox;        // the whole client area
    QGroupBox *intakeBox;        // the input panel
    QRadioButton *rawTeaRadio;  // "毛茶"
    QRadioButton *netTeaRadio;  // "净茶"
    LabeledEdit *lotNumberEdit;   // 编号
    QComboBox *varietyCombo;        // 品种
    QComboBox *originCombo;        // 产地
    QComboBox *supplierCombo;        // 供应商
    QToolButton *supplierBookButton;   // "+"
    LabeledEdit *rawPriceEdit;   // 毛茶价
    LabeledEdit *totalWeightEdit;   // 总重量
    QToolButton *computeTotalButton;   // "="
    LabeledEdit *remainingEdit;  // 剩余重量
    LabeledEdit *totalEdit;   // 总金额
    QComboBox *packagingCombo;        // 包装
    QDateEdit *intakeDatePicker;  // 入库日期
    LabeledEdit *handlerEdit;  // 经办人
    LabeledEdit *paidEdit;   // 实付款
    LabeledEdit *salePriceEdit; // 销售单价, what the front desk sells the lot at
    QCheckBox *autoNumberCheck;        // "自动编号"
    QPushButton *purchaseButton;        // "进货(&A)"
    QPushButton *modifyButton;        // "修改(&E)"
    QPushButton *deleteButton;        // "删除(&D)"
    QPlainTextEdit *remarkText;       // 备注
    QComboBox *filterFieldCombo;
    QLineEdit *filterEdit;
    QDateEdit *filterDatePicker;
    QPushButton *queryButton;        // "查询"
    QPushButton *exportButton;        // "导出"
    DBGrid *lotsGrid;
    QMenu *gridMenu;
    QAction *deleteAction, *reloadAction, *filterByLotNumberAction, *filterByVarietyAction, *filterByOriginAction, *filterBySupplierAction, *filterByHandlerAction, *filterByIntakeDateAction;
    FilterBar *Filter;

    // The key of the lot last loaded from the list; -1 when none.
    qint64 LotId() const { return m_lotId; }

public slots:
    void FormShow() override;
    void FormPaint() override;
    void gridCellClicked();
    void computeTotalClicked();
    void purchaseClicked();
    void modifyClicked();
    void deleteClicked();
    void autoNumberClicked();
    void supplierBookClicked();
    void filterFieldChanged();
    void queryClicked();
    void exportClicked();

protected:
    void FormClose() override;

private:
    IntakeFields fields() const;
    // After a write the user confirmed: a refusal is shown and every field stays, unless the
    // lot changed since it was loaded (then it is loaded again); Done clears the panel, a lot
    // gone meanwhile is forgotten with the text kept.
    void written(RowWrite done, const RowAsLoaded &loaded = {});
    void clearAfterWrite();
    void fillSuppliers(const QStringList &names);

    std::unique_ptr<IniFile> m_settings;
    qint64 m_lotId = -1;
    RowAsLoaded m_loaded; // the lot as the fields were filled: a write goes by it
};

extern IntakeScreen *g_intakeScreen;
