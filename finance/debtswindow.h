#pragma once
#include "datalayer/rowasloaded.h"

#include <QWidget>

class DBGrid;
class FilterBar;
class LabeledEdit;
class Query;
class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QToolButton;
struct DebtFields;

// Debts and repayments ("欠款管理"): the customers' ledger, with the totals of the rows listed
// and the contact card of the customer. A tool window; the main window waits while it is open.
class DebtsWindow : public QWidget {
    Q_OBJECT
public:
    explicit DebtsWindow(QWidget *parent = nullptr);
    ~DebtsWindow() override;

    QGroupBox *clientBox;
    QGroupBox *inputBox;       // the input panel
    QLabel *customerLabel;
    QComboBox *customerCombo;       // 客户名称
    QToolButton *findCustomerButton;  // "查" by name
    QLabel *contactLabel;
    QComboBox *contactCombo;       // 联系人
    QToolButton *findContactButton;  // "查" by contact person
    QLabel *kindLabel;
    QComboBox *kindCombo;       // 项目
    LabeledEdit *amountEdit;  // 金额
    QLabel *dateLabel;
    QDateEdit *dayPicker; // 日期
    QLabel *paymentMethodLabel;             // "付款方式："
    QComboBox *ComboBox_pay;    // 付款方式 of the row
    QPlainTextEdit *memo1;
    QPushButton *addButton;       // "确定(&A)"
    QPushButton *changeButton;       // "修改(&E)"
    QPushButton *deleteButton;       // "删除(&D)"
    QLabel *debtorLabel;
    QTableWidget *contactCardTable;  // the contact card
    QComboBox *filterFieldCombo;
    QLineEdit *filterTextEdit;
    QPushButton *queryButton;       // "查询"
    QPushButton *exportButton;       // "导出"
    DBGrid *debtsGrid;
    LabeledEdit *debtTotalEdit;  // sum of debts
    LabeledEdit *repaidTotalEdit;  // sum of repayments
    LabeledEdit *balanceEdit;  // balance
    QMenu *gridMenu;
    QAction *deleteAction, *separatorAction, *reloadAction, *filterContactAction, *filterCustomerAction;
    QAction *printSlipAction; // "打印单据": the slip of the loaded row
    FilterBar *Filter;

    // The window's own queries: it stays open beside a list screen, so it borrows none.
    Query *ListQuery;   // the ledger list
    Query *LookupQuery; // contact book look-ups

    // The key of the row last loaded into the fields; -1 when none.
    qint64 RowId() const { return m_rowId; }
    // The value of a row of the contact card.
    QString CardValue(int row) const;

    // A debt of a sale, ready to be confirmed: the customer (with its contact from the book),
    // the date and the amount. Call after the window has been shown.
    void PresetDebt(const QString &customer, const QDate &date, const QString &amount);

public slots:
    void FormShow();
    void gridCellClicked();
    void findCustomerClicked();
    void findContactClicked();
    void addClicked();
    void changeClicked();
    void deleteClicked();
    void queryClicked();
    void exportClicked();
    void printSlipClicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    DebtFields fields() const;
    bool checked(const DebtFields &f);
    void showContact(bool found);
    void showTotals();
    void requery();
    // After a refused write: the row read again, and loaded again when another counter changed it.
    void reloadIfChanged(const RowAsLoaded &loaded);

    qint64 m_rowId = -1;
    RowAsLoaded m_loaded; // the row as the fields were filled: a write goes by it
    bool m_shown = false;
};

// The newest debts window; null once it has closed.
extern DebtsWindow *g_debtsWindow;
