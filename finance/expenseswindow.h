#pragma once
#include "datalayer/rowasloaded.h"

#include <functional>
#include <QWidget>

class DBGrid;
class LabeledEdit;
class QAction;
class QComboBox;
class QDateEdit;
class Connection;
class QGroupBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class Query;

// Daily expenses ("日常支出"): add, change and delete the shop's spending over 支出管理, listed
// all or by day with the listed total. A tool window above the others; it reads through a
// query of its own.
class ExpensesWindow : public QWidget {
    Q_OBJECT
public:
    explicit ExpensesWindow(QWidget *parent = nullptr);
    ~ExpensesWindow() override;

    QGroupBox *clientBox;
    QDateEdit *dayPicker;
    QToolButton *findDayButton; // "查"
    LabeledEdit *amountEdit; // 金额
    QComboBox *ComboBox_pay;   // 付款方式 of the expense
    QPlainTextEdit *descriptionText;     // 事项
    QPushButton *addButton;      // "添加"
    QPushButton *changeButton;      // "修改"
    QPushButton *deleteButton;      // "删除"
    QPushButton *exportButton;      // "导出"
    DBGrid *expensesGrid;
    QMenu *gridMenu;
    QAction *deleteAction, *separatorAction, *reloadAction, *filterDayAction;

    Query *List() const { return m_list; }
    // The key of the expense loaded into the fields; -1 when none.
    qint64 SelectedExpense() const { return m_selected; }

public slots:
    void FormShow();
    void gridCellClicked();
    void addClicked();
    void changeClicked();
    void deleteClicked();
    void findDayClicked();
    void reloadClicked();
    void exportClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Asks, then runs work (the rows it changed) as one transaction; addressesRow for a change or
    // deletion of the loaded row, which is loaded again when a refusal finds another counter
    // changed it.
    bool write(const QString &question, const std::function<int(Connection &, const RowAsLoaded &)> &work,
               bool addressesRow);
    void clearFields();

    Query *m_list;
    qint64 m_selected = -1;
    RowAsLoaded m_loaded; // the expense as the fields were filled: a write goes by it
};

extern ExpensesWindow *g_expensesWindow;
