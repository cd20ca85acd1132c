/*
 * Runs the daily expenses window: a date, an amount, a payment method and a description above a
 * list with a summed footer. A grid click loads the current row into the fields and m_loaded. Add,
 * change and delete all pass through write(), which asks for confirmation, runs the work, reloads
 * on refusal, refreshes statistics, clears or keeps the fields, and queries the list again. Unlike
 * the debts window, it does not disable the main window.
 */
#include "finance/expenseswindow.h"

#include "datalayer/changelog.h"
#include "datalayer/schema.h"
#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "widgets/labelededit.h"
#include "widgets/labelfor.h"
#include "datalayer/numbertext.h"
#include "widgets/numerickeyfilter.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/transaction.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/schema.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "finance/expensestatements.h"
#include "finance/statisticsstatements.h"
#include "reporting/exportgrid.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

// Cleared by the destructor only while it still points at this window.
ExpensesWindow *g_expensesWindow = nullptr;

ExpensesWindow::ExpensesWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, "Form_zc", QStringLiteral("日常支出"), {507, 463}, {.designPosition = QPoint(460, 226)});
    // Uses g_dataModule directly, so the data module must exist before this window is built.
    m_list = new Query(&g_dataModule->connection, QStringLiteral("ExpenseList"), this);

    clientBox = FillWithGroupBox(this);
    auto *label1 = new QLabel(QStringLiteral("日期："), clientBox);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(8, 16, 40, 26);
    dayPicker = MakeDatePicker(clientBox, "DateTimePicker1");
    dayPicker->setGeometry(50, 16, 120, 26);
    LabelFor(label1, dayPicker);
    findDayButton = MakeToolButton(clientBox, "SpeedButton1", QStringLiteral("查"), {174, 16, 28, 26});
    findDayButton->setAutoRaise(true);
    amountEdit = MakeField(clientBox, "LabeledEdit1", QStringLiteral("金额："), 50, true, {}, 194);
    amountEdit->EditLabel()->setMinimumWidth(40);
    InstallNumericFilter(amountEdit->Edit());
    auto *payLabel = new QLabel(QStringLiteral("付款方式："), clientBox);
    payLabel->setObjectName(QStringLiteral("Label2"));
    payLabel->setGeometry(8, 84, 64, 26);
    ComboBox_pay = new QComboBox(clientBox);
    ComboBox_pay->setObjectName(QStringLiteral("ComboBox_pay"));
    ComboBox_pay->addItems(kPaymentMethods);
    ComboBox_pay->setGeometry(74, 84, 120, 26);
    LabelFor(payLabel, ComboBox_pay);
    // The description starts with kExpenseMemoStart, and clearFields and empty loads put that text
    // back.
    descriptionText = new QPlainTextEdit(kExpenseMemoStart, clientBox);
    TabThroughRemark(descriptionText);
    descriptionText->setObjectName(QStringLiteral("Memo1"));
    descriptionText->setAccessibleName(QStringLiteral("事项"));
    descriptionText->setGeometry(210, 16, 200, 114);
    addButton = MakeButton(clientBox, "Button1", QStringLiteral("添加"), {420, 14, 75, 26});
    changeButton = MakeButton(clientBox, "Button3", QStringLiteral("修改"), {420, 44, 75, 26});
    deleteButton = MakeButton(clientBox, "Button2", QStringLiteral("删除"), {420, 74, 75, 26});
    exportButton = MakeButton(clientBox, "Button4", QStringLiteral("导出"), {420, 104, 75, 26});

    expensesGrid = new DBGrid(clientBox);
    expensesGrid->setObjectName(QStringLiteral("DBGrid1"));
    expensesGrid->setGeometry(8, 136, 491, 318);
    const QString money = QStringLiteral("￥,0.00");
    // The footer shows a total caption under 日期 and the money-formatted sum of 金额 for the rows
    // listed.
    expensesGrid->SetColumns({MakeColumn(QStringLiteral("序号"), {}, 40), WithTotalText(MakeColumn(QStringLiteral("日期"))),
                         WithSum(MakeColumn(QStringLiteral("金额"), money), money), MakeColumn(QStringLiteral("事项")),
                         MakeColumn(kPaymentColumn), MakeColumn(QStringLiteral("用户")),
                         MakeColumn(QStringLiteral("时间"))});
    expensesGrid->SetFooterVisible(true);

    gridMenu = new QMenu(this);
    gridMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // Calls the slot directly, so the menu runs the same row check and confirmation as the button.
    deleteAction = AddMenuItem(gridMenu, "D1", QStringLiteral("删除(&D)"), [this] { deleteClicked(); });
    separatorAction = gridMenu->addSeparator();
    separatorAction->setObjectName(QStringLiteral("N1"));
    reloadAction = AddMenuItem(gridMenu, "N2", QStringLiteral("重新导入"), [this] { reloadClicked(); });
    // Filters by the picker's date, which after a grid click is the clicked row's day.
    filterDayAction = AddMenuItem(gridMenu, "N8", QStringLiteral("筛选此日期"), [this] { findDayClicked(); });
    AttachPopup(expensesGrid, gridMenu);

    connect(expensesGrid, &DBGrid::CellClick, this, &ExpensesWindow::gridCellClicked);
    ForgetWhenGone(expensesGrid, m_selected);
    connect(findDayButton, &QToolButton::clicked, this, &ExpensesWindow::findDayClicked);
    connect(addButton, &QPushButton::clicked, this, &ExpensesWindow::addClicked);
    connect(changeButton, &QPushButton::clicked, this, &ExpensesWindow::changeClicked);
    connect(deleteButton, &QPushButton::clicked, this, &ExpensesWindow::deleteClicked);
    connect(exportButton, &QPushButton::clicked, this, &ExpensesWindow::exportClicked);

    PrepareForm(this);
    // The picker starts on today, before the first show loads the list.
    dayPicker->setDate(QDate::currentDate());
    OnFirstShow(this, [this] { FormShow(); });
}

ExpensesWindow::~ExpensesWindow()
{
    if (g_expensesWindow == this)
        g_expensesWindow = nullptr;
}

// Only the grid is detached here; the global pointer is cleared in the destructor.
void ExpensesWindow::closeEvent(QCloseEvent *event)
{
    expensesGrid->SetQuery(nullptr);
    QWidget::closeEvent(event);
}

void ExpensesWindow::FormShow()
{
    Guarded(this, [this] {
        expensesGrid->SetQuery(m_list);
        m_list->Reopen(ExpenseListStatement());
    });
}

// The amount and description are cleared and the key reset before anything is read, so an empty
// list or an unreadable date leaves a blank, unloaded panel. The snapshot is taken only after the
// date reads.
void ExpensesWindow::gridCellClicked()
{
    // An empty list or a date that does not read stops the loading without a word.
    Silently([this] {
        amountEdit->setText(QString());
        descriptionText->setPlainText(kExpenseMemoStart);
        m_selected = -1;
        if (m_list->IsEmpty())
            return;
        const QDate day = StrToDate(m_list->FieldByName(QStringLiteral("日期")).AsString().left(10));
        if (!day.isValid())
            return;
        m_loaded = RowAsLoaded::FromList(*m_list, tables::Expenses);
        m_selected = m_loaded.Id();
        dayPicker->setDate(day);
        amountEdit->setText(m_list->FieldByName(QStringLiteral("金额")).AsString());
        descriptionText->setPlainText(m_list->FieldByName(QStringLiteral("事项")).AsString());
        ComboBox_pay->setCurrentText(PaymentMethodOf(m_list->FieldByName(kPaymentColumn).AsString()));
    });
}

// The date is kept, so several expenses of one day can be entered in a row.
void ExpensesWindow::clearFields()
{
    amountEdit->setText(QString());
    descriptionText->setPlainText(kExpenseMemoStart);
    ComboBox_pay->setCurrentText(kCash);
    m_selected = -1;
}

// For an add (addressesRow false) the snapshot is a default RowAsLoaded with no stored day. When
// its key is negative, the whole list is queried again rather than a single row.
bool ExpensesWindow::write(const QString &question, const std::function<int(Connection &, const RowAsLoaded &)> &work,
                           bool addressesRow)
{
    if (!Dialogs::Confirm(this, question))
        return false;
    Connection &conn = g_dataModule->connection;
    // A copy is used because gridCellClicked, called on refusal, overwrites m_loaded.
    const RowAsLoaded loaded = addressesRow ? m_loaded : RowAsLoaded();
    const qint64 key = loaded.Id();
    const QDate before = addressesRow ? RowDay(conn, tables::Expenses, key) : QDate();
    RowWrite done = RowWrite::Refused;
    // Row writes map their count to a RowWrite. An add's own count is discarded, and a true
    // transaction result counts as Done, anything else as Refused.
    if (addressesRow)
        done = RunRowWriteOrReport(conn, this, [&] { return work(conn, loaded); });
    else if (RunTogetherOrReport(conn, this, [&] { work(conn, loaded); }))
        done = RowWrite::Done;
    // On refusal nothing is refreshed and the typed text stays; the fields are reloaded only when
    // the list's row differs from the snapshot.
    if (done == RowWrite::Refused) {
        Guarded(this, [&] {
            if (ChangedSinceLoaded(*m_list, loaded))
                gridCellClicked();
        });
        return false;
    }
    // Covers both the stored day and the picker's day; for an add the first of these is a null
    // date.
    KeepStatisticsCurrent(conn, {before, dayPicker->date()});
    if (done == RowWrite::Done)
        clearFields();
    else
        m_selected = -1; // deleted meanwhile: the typed text stays for another row
    // A change or delete requeries just its own row by key; an add needs a full requery to show
    // the new row.
    Guarded(this, [&] {
        if (key >= 0)
            m_list->RequeryRow(key);
        else
            m_list->Requery();
    });
    // Callers ignore the result.
    return done == RowWrite::Done;
}

void ExpensesWindow::addClicked()
{
    // The amount is checked before confirmation, so StrToFloat below only ever sees accepted text.
    if (const QString problem = ExpenseAmountProblem(amountEdit->text()); !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    const QDate day = dayPicker->date();
    const double amount = StrToFloat(amountEdit->text());
    const QString description = descriptionText->toPlainText(), method = ComboBox_pay->currentText();
    // The lambda captures locals by reference, which holds only because write runs the work before
    // returning. It returns 1 because AddExpense gives no count.
    write(
        QStringLiteral("是否确定加入此事项!"),
        [&](Connection &conn, const RowAsLoaded &) {
            AddExpense(conn, day, amount, description, method);
            return 1;
        },
        false);
}

void ExpensesWindow::changeClicked()
{
    if (!Dialogs::RowLoaded(this, m_selected >= 0))
        return;
    if (const QString problem = ExpenseAmountProblem(amountEdit->text()); !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    const QDate day = dayPicker->date();
    const double amount = StrToFloat(amountEdit->text());
    const QString description = descriptionText->toPlainText(), method = ComboBox_pay->currentText();
    write(
        QStringLiteral("是否确定修改此事项!"),
        [&](Connection &conn, const RowAsLoaded &row) {
            return ChangeExpense(conn, row, day, amount, description, method);
        },
        true);
}

void ExpensesWindow::deleteClicked()
{
    if (!Dialogs::RowLoaded(this, m_selected >= 0))
        return;
    // DeleteExpense already matches the work signature, so it is passed as is.
    write(QStringLiteral("是否确定删除此事项!"), DeleteExpense, true);
}

// Replaces the list with one day's expenses; reloadClicked restores the full list.
void ExpensesWindow::findDayClicked()
{
    Guarded(this, [this] {
        m_list->Reopen(ExpenseDayStatement(dayPicker->date()));
    });
}

void ExpensesWindow::reloadClicked()
{
    Guarded(this, [this] {
        m_list->Reopen(ExpenseListStatement());
    });
}

void ExpensesWindow::exportClicked()
{
    Guarded(this, [this] {
        if (ExportGrid(expensesGrid, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}
