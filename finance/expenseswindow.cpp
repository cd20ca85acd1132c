#include "finance/expenseswindow.h"

#include "datalayer/changelog.h"
#include "datalayer/schema.h"
#include "datalayer/dbgrid.h"
#include "datalayer/dialogs.h"
#include "datalayer/formparts.h"
#include "datalayer/guards.h"
#include "datalayer/labelededit.h"
#include "datalayer/labelfor.h"
#include "datalayer/numbertext.h"
#include "datalayer/numerickeyfilter.h"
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

ExpensesWindow *g_expensesWindow = nullptr;

ExpensesWindow::ExpensesWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, "Form_zc", QStringLiteral("日常支出"), {507, 463}, {.designPosition = QPoint(460, 226)});
    m_list = new Query(&g_dataModule->connection, QStringLiteral("ExpenseList"), this);

    GroupBox1 = FillWithGroupBox(this);
    auto *label1 = new QLabel(QStringLiteral("日期："), GroupBox1);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(8, 16, 40, 26);
    DateTimePicker1 = MakeDatePicker(GroupBox1, "DateTimePicker1");
    DateTimePicker1->setGeometry(50, 16, 120, 26);
    LabelFor(label1, DateTimePicker1);
    SpeedButton1 = MakeToolButton(GroupBox1, "SpeedButton1", QStringLiteral("查"), {174, 16, 28, 26});
    SpeedButton1->setAutoRaise(true);
    LabeledEdit1 = MakeField(GroupBox1, "LabeledEdit1", QStringLiteral("金额："), 50, true, {}, 194);
    LabeledEdit1->EditLabel()->setMinimumWidth(40);
    InstallNumericFilter(LabeledEdit1->Edit());
    auto *payLabel = new QLabel(QStringLiteral("付款方式："), GroupBox1);
    payLabel->setObjectName(QStringLiteral("Label2"));
    payLabel->setGeometry(8, 84, 64, 26);
    ComboBox_pay = new QComboBox(GroupBox1);
    ComboBox_pay->setObjectName(QStringLiteral("ComboBox_pay"));
    ComboBox_pay->addItems(kPaymentMethods);
    ComboBox_pay->setGeometry(74, 84, 120, 26);
    LabelFor(payLabel, ComboBox_pay);
    Memo1 = new QPlainTextEdit(kExpenseMemoStart, GroupBox1);
    TabThroughRemark(Memo1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("事项"));
    Memo1->setGeometry(210, 16, 200, 114);
    Button1 = MakeButton(GroupBox1, "Button1", QStringLiteral("添加"), {420, 14, 75, 26});
    Button3 = MakeButton(GroupBox1, "Button3", QStringLiteral("修改"), {420, 44, 75, 26});
    Button2 = MakeButton(GroupBox1, "Button2", QStringLiteral("删除"), {420, 74, 75, 26});
    Button4 = MakeButton(GroupBox1, "Button4", QStringLiteral("导出"), {420, 104, 75, 26});

    DBGrid1 = new DBGrid(GroupBox1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(8, 136, 491, 318);
    const QString money = QStringLiteral("￥,0.00");
    DBGrid1->SetColumns({MakeColumn(QStringLiteral("序号"), {}, 40), WithTotalText(MakeColumn(QStringLiteral("日期"))),
                         WithSum(MakeColumn(QStringLiteral("金额"), money), money), MakeColumn(QStringLiteral("事项")),
                         MakeColumn(kPaymentColumn)});
    DBGrid1->SetFooterVisible(true);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    D1 = AddMenuItem(PopupMenu1, "D1", QStringLiteral("删除(&D)"), [this] { Button2Click(); });
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    N2 = AddMenuItem(PopupMenu1, "N2", QStringLiteral("重新导入"), [this] { N2Click(); });
    N8 = AddMenuItem(PopupMenu1, "N8", QStringLiteral("筛选此日期"), [this] { SpeedButton1Click(); });
    AttachPopup(DBGrid1, PopupMenu1);

    connect(DBGrid1, &DBGrid::CellClick, this, &ExpensesWindow::DBGrid1CellClick);
    ForgetWhenGone(DBGrid1, m_selected);
    connect(SpeedButton1, &QToolButton::clicked, this, &ExpensesWindow::SpeedButton1Click);
    connect(Button1, &QPushButton::clicked, this, &ExpensesWindow::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &ExpensesWindow::Button3Click);
    connect(Button2, &QPushButton::clicked, this, &ExpensesWindow::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &ExpensesWindow::Button4Click);

    PrepareForm(this);
    DateTimePicker1->setDate(QDate::currentDate());
    OnFirstShow(this, [this] { FormShow(); });
}

ExpensesWindow::~ExpensesWindow()
{
    if (g_expensesWindow == this)
        g_expensesWindow = nullptr;
}

void ExpensesWindow::closeEvent(QCloseEvent *event)
{
    DBGrid1->SetQuery(nullptr);
    QWidget::closeEvent(event);
}

void ExpensesWindow::FormShow()
{
    Guarded(this, [this] {
        DBGrid1->SetQuery(m_list);
        m_list->Reopen(ExpenseListStatement());
    });
}

void ExpensesWindow::DBGrid1CellClick()
{
    // An empty list or a date that does not read stops the loading without a word.
    Silently([this] {
        LabeledEdit1->setText(QString());
        Memo1->setPlainText(kExpenseMemoStart);
        m_selected = -1;
        if (m_list->IsEmpty())
            return;
        const QDate day = StrToDate(m_list->FieldByName(QStringLiteral("日期")).AsString().left(10));
        if (!day.isValid())
            return;
        m_selected = m_list->CurrentKey();
        DateTimePicker1->setDate(day);
        LabeledEdit1->setText(m_list->FieldByName(QStringLiteral("金额")).AsString());
        Memo1->setPlainText(m_list->FieldByName(QStringLiteral("事项")).AsString());
        ComboBox_pay->setCurrentText(PaymentMethodOf(m_list->FieldByName(kPaymentColumn).AsString()));
    });
}

void ExpensesWindow::clearFields()
{
    LabeledEdit1->setText(QString());
    Memo1->setPlainText(kExpenseMemoStart);
    ComboBox_pay->setCurrentText(kCash);
    m_selected = -1;
}

bool ExpensesWindow::write(const QString &question, const std::function<int(Connection &)> &work, bool addressesRow)
{
    if (!Dialogs::Confirm(this, question))
        return false;
    Connection &conn = g_dataModule->connection;
    const qint64 key = addressesRow ? m_selected : -1;
    const QDate before = addressesRow ? RowDay(conn, tables::Expenses, key) : QDate();
    RowWrite done = RowWrite::Refused;
    if (addressesRow)
        done = RunRowWriteOrReport(conn, this, [&] { return work(conn); });
    else if (RunTogetherOrReport(conn, this, [&] { work(conn); }))
        done = RowWrite::Done;
    if (done == RowWrite::Refused)
        return false;
    KeepStatisticsCurrent(conn, {before, DateTimePicker1->date()});
    if (done == RowWrite::Done)
        clearFields();
    else
        m_selected = -1; // deleted meanwhile: the typed text stays for another row
    Guarded(this, [&] {
        if (key >= 0)
            m_list->RequeryRow(key);
        else
            m_list->Requery();
    });
    return done == RowWrite::Done;
}

void ExpensesWindow::Button1Click()
{
    if (const QString problem = ExpenseAmountProblem(LabeledEdit1->text()); !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    const QDate day = DateTimePicker1->date();
    const double amount = StrToFloat(LabeledEdit1->text());
    const QString description = Memo1->toPlainText(), method = ComboBox_pay->currentText();
    write(QStringLiteral("是否确定加入此事项!"),
          [&](Connection &conn) {
              AddExpense(conn, day, amount, description, method);
              return 1;
          },
          false);
}

void ExpensesWindow::Button3Click()
{
    if (!Dialogs::RowLoaded(this, m_selected >= 0))
        return;
    if (const QString problem = ExpenseAmountProblem(LabeledEdit1->text()); !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    const qint64 key = m_selected;
    const QDate day = DateTimePicker1->date();
    const double amount = StrToFloat(LabeledEdit1->text());
    const QString description = Memo1->toPlainText(), method = ComboBox_pay->currentText();
    write(QStringLiteral("是否确定修改此事项!"),
          [&](Connection &conn) { return ChangeExpense(conn, key, day, amount, description, method); }, true);
}

void ExpensesWindow::Button2Click()
{
    if (!Dialogs::RowLoaded(this, m_selected >= 0))
        return;
    const qint64 key = m_selected;
    write(QStringLiteral("是否确定删除此事项!"), [key](Connection &conn) { return DeleteExpense(conn, key); }, true);
}

void ExpensesWindow::SpeedButton1Click()
{
    Guarded(this, [this] {
        m_list->Reopen(ExpenseDayStatement(DateTimePicker1->date()));
    });
}

void ExpensesWindow::N2Click()
{
    Guarded(this, [this] {
        m_list->Reopen(ExpenseListStatement());
    });
}

void ExpensesWindow::Button4Click()
{
    Guarded(this, [this] {
        if (ExportGrid(DBGrid1, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}
