#pragma once
#include "widgets/listscreen.h"

class DBGrid;
class FilterBar;
class LabeledEdit;
class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Returns to supplier ("退货管理"): tea sent back out of a lot, and withdrawal of such returns;
// each return or withdrawal and its lot's change of 剩余重量 are written together.
class ReturnsScreen : public ListScreen {
    Q_OBJECT
public:
    explicit ReturnsScreen(QWidget *parent = nullptr);
    ~ReturnsScreen() override;

    QGroupBox *clientBox;
    QGroupBox *fieldsBox;
    LabeledEdit *lotNumberEdit;  // 编号
    QToolButton *lookUpButton;  // "查"
    LabeledEdit *varietyEdit;  // 品种
    LabeledEdit *supplierEdit;  // 供应商
    LabeledEdit *totalWeightEdit;  // 总重量
    LabeledEdit *remainingEdit;  // 剩余重量
    LabeledEdit *intakeDateEdit; // 入库日期
    LabeledEdit *rawPriceEdit;  // 毛茶价
    QComboBox *teaKindCombo;       // 毛净茶
    LabeledEdit *handlerEdit;  // 经办人
    LabeledEdit *returnWeightEdit;  // 退回重量
    QToolButton *computeAmountButton;  // "="
    LabeledEdit *returnAmountEdit; // 退回金额
    QDateEdit *returnDatePicker; // 退回日期
    QPushButton *returnButton;       // "退货(&A)"
    QPushButton *withdrawButton;       // "撤回(&D)"
    QPlainTextEdit *remarkText;
    QLabel *lotsLabel;
    DBGrid *lotsGrid;
    QComboBox *lotFilterCombo;
    QLineEdit *lotFilterEdit;
    QDateEdit *lotFilterPicker;
    QPushButton *lotQueryButton;
    QLabel *returnsLabel;
    DBGrid *returnsGrid;
    QComboBox *returnFilterCombo;
    QLineEdit *returnFilterEdit;
    QDateEdit *returnFilterPicker;
    QPushButton *returnQueryButton;
    QPushButton *exportButton; // "导出"
    QMenu *lotsMenu;
    QAction *reloadLotsAction, *filterByLotNumberAction, *filterByVarietyAction, *filterBySupplierAction, *filterByIntakeDateAction;
    QMenu *returnsMenu;
    QAction *withdrawAction, *separatorAction, *reloadReturnsAction, *filterReturnsByLotNumberAction, *filterReturnsByVarietyAction, *filterReturnsBySupplierAction, *filterByHandlerAction, *filterByReturnDateAction;
    FilterBar *LotFilter;
    FilterBar *ReturnFilter;

    // The return last clicked (its ID and variety), until a write or the window's next show.
    static QString SelectedReturn() { return s_returnId; }
    static QString SelectedReturnVariety() { return s_returnVariety; }
    // The key of the lot whose data the panel shows; -1 when none.
    qint64 LotId() const { return m_lotId; }

public slots:
    void FormShow() override;
    void lotsGridCellClicked();
    void returnsGridCellClicked();
    void computeAmountClicked();
    void lookUpClicked();
    void returnClicked();
    void withdrawClicked();
    void lotQueryClicked();
    void returnQueryClicked();
    void exportClicked();
    void FormPaint() override;

protected:

private:
    void clearAfterWrite();
    void forgetReturn();

    static QString s_returnId;
    static QString s_returnVariety;
    qint64 m_lotId = -1;
    bool m_lotPicked = false; // m_lotId was clicked in the lot list, after the last return click
};

extern ReturnsScreen *g_returnsScreen;
