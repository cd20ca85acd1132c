#pragma once
#include <QList>
#include <QString>
#include <QWidget>

class DBGrid;
class LabeledEdit;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QTabWidget;
class Query;

// 供应商往来: every supplier with what the shop owes and how old it is, a supplier's rows, the
// lots still owed, the statement of a period (printed, as PDF, exported), payments (oldest lots
// first or the lots picked), and a senior user's adjustments and reversals. A tool window with
// queries of its own.
class SupplierLedgerWindow : public QWidget {
    Q_OBJECT
public:
    explicit SupplierLedgerWindow(QWidget *parent = nullptr);
    ~SupplierLedgerWindow() override;

    QDateEdit *asOfPicker;       // ageing counted on this day
    DBGrid *suppliersGrid;       // suppliers, balance, ageing
    QTabWidget *pages;
    DBGrid *rowsGrid;            // 往来明细 of the supplier
    DBGrid *lotsGrid;            // 未付库存 of the supplier
    QDateEdit *fromPicker, *toPicker;
    QPushButton *statementButton; // "生成对账单"
    DBGrid *statementGrid;
    QLabel *statementSummary;    // the statement's figures in a line
    QPushButton *printButton, *pdfButton, *exportButton;

    QComboBox *supplierCombo;    // the supplier paid or adjusted
    QDateEdit *payDayPicker;
    LabeledEdit *Edit_amount;
    QComboBox *ComboBox_pay;     // 付款方式
    QCheckBox *CheckBox_drawer;  // 从钱箱支出
    LabeledEdit *Edit_note;
    QListWidget *pickedList;     // the lots the payment goes to, in order; empty: oldest first
    QPushButton *pickLotButton, *clearLotsButton, *payButton;

    LabeledEdit *Edit_adjust;    // + owes more, − owes less
    LabeledEdit *Edit_reason;
    QCheckBox *CheckBox_lot;     // the adjustment belongs to the lot loaded in 未付库存
    QPushButton *adjustButton, *reverseButton;

    // The supplier whose rows are shown.
    QString Supplier() const { return m_supplier; }

public slots:
    void refreshClicked();
    void supplierClicked();
    void pickLotClicked();
    void clearLotsClicked();
    void payClicked();
    void adjustClicked();
    void reverseClicked();
    void statementClicked();
    void printClicked();
    void pdfClicked();
    void exportClicked();

private:
    void showSupplier(const QString &supplier);
    void afterWrite();

    Query *m_suppliers, *m_rows, *m_lots, *m_statement;
    QString m_supplier;
    QString m_statementOf; // the supplier and period the statement shows, for its printout
    qint64 m_row = -1, m_lot = -1;
    QList<qint64> m_picked;
};

extern SupplierLedgerWindow *g_supplierLedgerWindow;
