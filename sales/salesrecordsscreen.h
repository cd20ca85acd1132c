#pragma once
#include "datalayer/rowasloaded.h"
#include "widgets/listscreen.h"

class DBGrid;
class FilterBar;
class LabeledEdit;
class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
struct SaleRecordFields;

// Sales records ("销售记录"): lists the sales, corrects or deletes one, and hands a sale's
// customer to the debts window. Stock never moves here: a lot keeps what the sale left it.
class SalesRecordsScreen : public ListScreen {
    Q_OBJECT
public:
    explicit SalesRecordsScreen(QWidget *parent = nullptr);
    ~SalesRecordsScreen() override;

    QGroupBox *clientBox;
    QGroupBox *saleBox;       // the left panel
    LabeledEdit *lotNumberEdit;  // 编号, read-only
    QComboBox *teaKindCombo;       // 毛/净茶
    QComboBox *varietyCombo;       // 品种
    QComboBox *originCombo;       // 产地
    QComboBox *customerCombo;       // 客户
    QComboBox *customerTypeCombo;       // 客户类型
    QDateEdit *saleDatePicker; // 销售日期
    LabeledEdit *priceEdit;  // 出售单价
    LabeledEdit *weightEdit;  // 销售重量
    QToolButton *computeTotalButton;  // "="
    LabeledEdit *totalEdit;  // 总金额, read-only
    LabeledEdit *receivedEdit;  // 实收款
    QComboBox *ComboBox_pay;    // 付款方式
    QPushButton *modifyButton;       // "修改(&E)"
    QPushButton *deleteButton;       // "删除(&D)"
    QPlainTextEdit *remarkText;
    QComboBox *filterFieldCombo;
    QLineEdit *filterEdit;
    QDateEdit *filterDatePicker;
    QPushButton *queryButton;       // "查询"
    QPushButton *exportButton;       // "导出"
    DBGrid *salesGrid;
    QMenu *gridMenu;
    QAction *deleteAction, *debtAction, *filterSeparatorAction, *reloadAction, *filterByLotNumberAction, *filterByVarietyAction, *filterByOriginAction, *filterByDateAction, *filterByCustomerAction;
    QAction *reprintAction; // "重印": the loaded sale's receipt again
    QAction *filterByPaymentMethodAction; // "筛选此付款方式"
    FilterBar *Filter;

    // The key of the sale last loaded into the fields; -1 when none.
    qint64 SaleId() const { return m_saleId; }

public slots:
    void FormShow() override;
    void gridCellClicked();
    void computeTotalClicked();
    void modifyClicked();
    void deleteClicked();
    void filterFieldChanged();
    void queryClicked();
    void debtTriggered();
    void reprintTriggered();
    void exportClicked();
    void FormPaint() override;

protected:
    void FormClose() override;

private:
    SaleRecordFields fields() const;
    // After a refused write: the sale read again, and loaded again when another counter changed it.
    void reloadIfChanged(const RowAsLoaded &loaded);

    qint64 m_saleId = -1;
    double m_redeemedMoney = 0; // what the loaded sale's points took off: "=" leaves it off 实收款
    RowAsLoaded m_loaded; // the sale as the fields were filled: a write goes by it
};

extern SalesRecordsScreen *g_salesRecordsScreen;
