/*
 * Runs the debts ledger window: an input panel on the left, a filtered list on the right, and
 * three totals under the list that are recomputed whenever the list query resets. The first show
 * disables the main window and runs FormShow, which fills the name boxes from the contact book and
 * opens the full ledger. Closing detaches the grid and enables the main window again. A grid click
 * copies the current row into the fields and into m_loaded, and change and delete act on that
 * captured row. After any write the statistics of the affected days are kept current and the list
 * is queried again; a refused write instead reloads the row if another counter changed it.
 */
#include "finance/debtswindow.h"

#include "datalayer/changelog.h"
#include "datalayer/schema.h"
#include "datalayer/clientstate.h"
#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/filterbar.h"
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
#include "finance/debtslip.h"
#include "finance/debtstatements.h"
#include "finance/statisticsstatements.h"
#include "printing/receiptsend.h"
#include "reporting/exportgrid.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

// Cleared by this window's closeEvent or destructor only while it still points at this window, so
// a newer window's pointer stays.
DebtsWindow *g_debtsWindow = nullptr;

namespace {

// First text of the remark box; a grid click replaces it with the stored 备注.
const QString kRemarkStart = QStringLiteral("备注：");
// X where the filter bar, the list and the totals start: just right of the input panel, which sits
// at x 5 and is 215 wide (5 + 215 + 5 = 225).
constexpr int kListLeft = 225;
// Sizes the card table, its height (8 × 18 + 4 = 148 px) and both loops over kCard, so it must
// match kCard's row count.
constexpr int kCardRows = 8;
// The value column takes the rest of the 200 px card: 200 − 70 − 5 = 125.
constexpr int kCardLabelWidth = 70;

// The contact card's rows: the caption and the contact book's column it shows.
const char *const kCard[kCardRows][2] = {
    {"客户名称：", "名称"}, {"联系人：", "联系人"},     {"电话：", "电话"},         {"手机：", "手机"},
    {"传真：", "传真"},     {"开户银行：", "开户银行"}, {"银行账号：", "银行账号"}, {"地址：", "地址"},
};

// A label placed at fixed coordinates, with the object name the form's other helpers look for.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(geometry);
    return l;
}

// Editable, so a customer or contact not in the book can still be typed; the label is bound to the
// box through LabelFor.
QComboBox *makeBox(QWidget *parent, const char *name, QLabel *label, const QRect &geometry)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert); // Enter adds no typed name to the list
    c->setGeometry(geometry);
    LabelFor(label, c);
    return c;
}

// Right-aligned cell, used for both the captions and the values of the card.
QTableWidgetItem *cardItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

DebtsWindow::DebtsWindow(QWidget *parent) : QWidget(parent)
{
    // A window of its own with its close box only, kept above the main window it
    // disables: raised over it, it would leave the program looking locked.
    // Wide enough for the list's columns and the filter's notice beside "查询" (1024 × 768 screens).
    MakeToolWindow(this, "Form_qk", QStringLiteral("欠款管理"), {960, 563});

    // With no data module the queries are still built, on a null connection.
    Connection *conn = g_dataModule ? &g_dataModule->connection : nullptr;
    ListQuery = new Query(conn, QStringLiteral("ADOQuery_qk"), this);
    LookupQuery = new Query(conn, QStringLiteral("ADOQuery_qk_contact"), this);

    clientBox = FillWithGroupBox(this, "GroupBox1");
    inputBox = MakeGroupBox(clientBox, "GroupBox2", {5, 5, 215, 553});

    // Each input row sits 31 px below the one before it: customer 20, contact 51, kind 82, amount
    // 113, date 144, payment 175.
    int top = 20;
    const int step = 31;
    customerLabel = makeLabel(inputBox, "Label1", QStringLiteral("客户名称：  "), {8, top, 70, 26});
    customerCombo = makeBox(inputBox, "ComboBox1", customerLabel, {82, top, 95, 26});
    findCustomerButton = MakeToolButton(inputBox, "SpeedButton1", QStringLiteral("查"), {180, top, 28, 26});
    findCustomerButton->setAutoRaise(true);
    contactLabel = makeLabel(inputBox, "Label5", QStringLiteral("联系人："), {8, top += step, 70, 26});
    contactCombo = makeBox(inputBox, "ComboBox3", contactLabel, {82, top, 95, 26});
    findContactButton = MakeToolButton(inputBox, "SpeedButton2", QStringLiteral("查"), {180, top, 28, 26});
    findContactButton->setAutoRaise(true);
    kindLabel = makeLabel(inputBox, "Label3", QStringLiteral("项   目："), {8, top += step, 70, 26});
    kindCombo = makeBox(inputBox, "ComboBox2", kindLabel, {82, top, 126, 26});
    // The box is editable like the others, so its text is not limited to kDebtKinds; it starts on
    // 欠款.
    kindCombo->addItems(kDebtKinds);
    kindCombo->setCurrentText(kDebt);
    amountEdit = MakeField(inputBox, "LabeledEdit4", QStringLiteral("金   额："), top += step, true, {}, 200);
    // Restricts what can be typed in the amount box; DebtInputProblem still judges the text.
    InstallNumericFilter(amountEdit->Edit());
    dateLabel = makeLabel(inputBox, "Label2", QStringLiteral("日    期："), {8, top += step, 70, 26});
    dayPicker = MakeDatePicker(inputBox, "DateTimePicker1");
    dayPicker->setGeometry(82, top, 126, 26);
    LabelFor(dateLabel, dayPicker);
    paymentMethodLabel = makeLabel(inputBox, "Label6", QStringLiteral("付款方式："), {8, top += step, 70, 26});
    ComboBox_pay = new QComboBox(inputBox);
    ComboBox_pay->setObjectName(QStringLiteral("ComboBox_pay"));
    // 赊账 marks the debt a credit sale wrote; a repayment is money and cannot take it.
    ComboBox_pay->addItems(kSaleMethods);
    ComboBox_pay->setGeometry(82, top, 126, 26);
    LabelFor(paymentMethodLabel, ComboBox_pay);
    memo1 = new QPlainTextEdit(kRemarkStart, inputBox);
    TabThroughRemark(memo1);
    memo1->setObjectName(QStringLiteral("memo1"));
    // The remark box has 3 px more gap than a normal step, so it starts at 175 + 34 = 209.
    memo1->setGeometry(8, top += step + 3, 200, 70);
    NameFor(memo1, QStringLiteral("备注"));
    // Skips the 70 px remark box plus an 8 px gap, so the buttons sit at 287, the card caption at
    // 325 and the card at 345.
    top += 78;
    addButton = MakeButton(inputBox, "Button1", QStringLiteral("确定(&A)"), {8, top, 64, 30});
    changeButton = MakeButton(inputBox, "Button2", QStringLiteral("修改(&E)"), {76, top, 64, 30});
    deleteButton = MakeButton(inputBox, "Button3", QStringLiteral("删除(&D)"), {144, top, 64, 30});
    debtorLabel = makeLabel(inputBox, "Label4", QStringLiteral("欠款人信息："), {8, top += 38, 200, 18});
    contactCardTable = new QTableWidget(kCardRows, 2, inputBox);
    contactCardTable->setTabKeyNavigation(false); // Tab leaves the card, which would walk its cells round
    contactCardTable->setObjectName(QStringLiteral("StringGrid1"));
    // Tall enough for kCardRows rows of 18 px plus 4 px of frame.
    contactCardTable->setGeometry(8, top += 20, 200, kCardRows * 18 + 4);
    contactCardTable->horizontalHeader()->hide();
    contactCardTable->verticalHeader()->hide();
    contactCardTable->verticalHeader()->setDefaultSectionSize(18);
    contactCardTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    contactCardTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    contactCardTable->setWordWrap(false);
    contactCardTable->setColumnWidth(0, kCardLabelWidth);
    contactCardTable->setColumnWidth(1, contactCardTable->width() - kCardLabelWidth - 5);
    // Empty value items are created up front, so showContact can call setText on column 1 without
    // a null check.
    for (int r = 0; r < kCardRows; ++r) {
        contactCardTable->setItem(r, 0, cardItem(QString::fromUtf8(kCard[r][0])));
        contactCardTable->setItem(r, 1, cardItem(QString()));
    }
    LabelFor(debtorLabel, contactCardTable);

    filterFieldCombo = new QComboBox(clientBox);
    filterFieldCombo->setObjectName(QStringLiteral("ComboBox7"));
    // The order fixes the choice indexes: 0 全部, 1 联系人, 2 客户名称, matching DebtListStatement and the
    // filter menu items below.
    filterFieldCombo->addItems({QStringLiteral("全部"), QStringLiteral("联系人"), QStringLiteral("客户名称")});
    filterFieldCombo->setGeometry(kListLeft, 12, 100, 26);
    filterTextEdit = new QLineEdit(clientBox);
    filterTextEdit->setObjectName(QStringLiteral("Edit2"));
    filterTextEdit->setGeometry(kListLeft + 105, 12, 150, 26);
    queryButton = MakeButton(clientBox, "Button4", QStringLiteral("查询"), {kListLeft + 260, 10, 75, 30});
    exportButton = MakeButton(clientBox, "Button5", QStringLiteral("导出"), {620, 10, 75, 30});
    Filter = new FilterBar(filterFieldCombo, filterTextEdit, nullptr, queryButton, this);

    debtsGrid = new DBGrid(clientBox);
    debtsGrid->setObjectName(QStringLiteral("DBGrid1"));
    debtsGrid->setGeometry(kListLeft, 45, 470, 440);
    // 序号 gets a fixed 30 px, and 金额 uses the money format.
    debtsGrid->SetColumns({MakeColumn(QStringLiteral("序号"), {}, 30), MakeColumn(QStringLiteral("客户名称")),
                         MakeColumn(QStringLiteral("联系人")), MakeColumn(QStringLiteral("项目")),
                         MakeColumn(QStringLiteral("金额"), QStringLiteral("￥,0.00")), MakeColumn(QStringLiteral("日期")),
                         MakeColumn(QStringLiteral("备注")), MakeColumn(kPaymentColumn),
                         MakeColumn(QStringLiteral("用户")), MakeColumn(QStringLiteral("时间"))});
    // The footer is hidden; the sums appear in the three edits below the list instead.
    debtsGrid->SetFooterVisible(false);

    debtTotalEdit = MakeField(clientBox, "LabeledEdit1", QStringLiteral("欠款总金额￥："), 0, false, QStringLiteral("0"));
    repaidTotalEdit = MakeField(clientBox, "LabeledEdit2", QStringLiteral("还款总金额￥："), 0, false, QStringLiteral("0"));
    balanceEdit = MakeField(clientBox, "LabeledEdit3", QStringLiteral("尚欠款金额￥："), 0, false, QStringLiteral("0"));
    for (LabeledEdit *e : {debtTotalEdit, repaidTotalEdit, balanceEdit})
        e->setLabelPosition(LabeledEdit::Above);

    gridMenu = new QMenu(this);
    gridMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // Clicks the button rather than calling the slot, so the menu takes the same path as the
    // button.
    deleteAction = AddMenuItem(gridMenu, "D2", QStringLiteral("删除(&D)"), [b = deleteButton] { b->click(); });
    printSlipAction = AddMenuItem(gridMenu, "N8", QStringLiteral("打印单据"), [this] { printSlipClicked(); });
    separatorAction = gridMenu->addSeparator();
    separatorAction->setObjectName(QStringLiteral("N1"));
    reloadAction = Filter->AddReloadItem(gridMenu, QStringLiteral("N2"));
    // Choice 1 (联系人), filtered by whatever the contact box holds, which after a grid click is the
    // clicked row's contact.
    filterContactAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N6"), QStringLiteral("筛选此联系人"), 1,
                               [this] { return contactCombo->currentText(); });
    // Choice 2 (客户名称), filtered by the customer box's text.
    filterCustomerAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N7"), QStringLiteral("筛选此客户名称"), 2,
                               [this] { return customerCombo->currentText(); });
    AttachPopup(debtsGrid, gridMenu);

    connect(debtsGrid, &DBGrid::CellClick, this, &DebtsWindow::gridCellClicked);
    ForgetWhenGone(debtsGrid, m_rowId);
    connect(findCustomerButton, &QToolButton::clicked, this, &DebtsWindow::findCustomerClicked);
    connect(findContactButton, &QToolButton::clicked, this, &DebtsWindow::findContactClicked);
    connect(addButton, &QPushButton::clicked, this, &DebtsWindow::addClicked);
    connect(changeButton, &QPushButton::clicked, this, &DebtsWindow::changeClicked);
    connect(deleteButton, &QPushButton::clicked, this, &DebtsWindow::deleteClicked);
    connect(queryButton, &QPushButton::clicked, this, &DebtsWindow::queryClicked);
    connect(exportButton, &QPushButton::clicked, this, &DebtsWindow::exportClicked);
    // The totals follow every new list: opening, filter, requery after a write.
    connect(ListQuery, &Query::rowsReset, this, &DebtsWindow::showTotals);

    PrepareForm(this);
    // m_shown records that the main window was disabled, so closeEvent enables it again only in
    // that case.
    OnFirstShow(this, [this] {
        m_shown = true;
        if (QWidget *main = Client().mainWindow)
            main->setEnabled(false);
        Guarded(this, [this] { FormShow(); });
    });
}

DebtsWindow::~DebtsWindow()
{
    if (g_debtsWindow == this)
        g_debtsWindow = nullptr;
}

// Keeps the input panel fixed and stretches the list and totals, with the list at least 300 wide.
// For example, a 960-wide client box gives w = 960 − 225 − 8 = 727, and each total is (727 − 10) /
// 3 = 239 wide at x 225, 469 and 713.
void DebtsWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = qMax(300, clientBox->width() - kListLeft - 8);
    const int h = clientBox->height();
    inputBox->setGeometry(5, 5, 215, qMax(200, h - 10));
    exportButton->move(kListLeft + w - exportButton->width(), 10);
    // The totals row stays 55 px above the bottom but never above y 120; the grid ends 5 px above
    // it.
    const int totalsTop = qMax(120, h - 55);
    debtsGrid->setGeometry(kListLeft, 45, w, totalsTop - 50);
    const int third = (w - 10) / 3;
    int left = kListLeft;
    for (LabeledEdit *e : {debtTotalEdit, repaidTotalEdit, balanceEdit}) {
        e->setGeometry(left, totalsTop, third, 48);
        left += third + 5;
    }
}

// The contact book is read once to fill both boxes: every name goes to the customer box, and only
// non-empty persons go to the contact box. The edit texts are cleared so neither box starts
// preselected.
void DebtsWindow::FormShow()
{
    debtsGrid->SetQuery(ListQuery);
    m_rowId = -1;
    customerCombo->clear();
    contactCombo->clear();
    LookupQuery->Reopen(ContactNamesStatement());
    for (int r = 0; r < LookupQuery->RecordCount(); ++r) {
        customerCombo->addItem(LookupQuery->Text(r, 0));
        if (const QString person = LookupQuery->Text(r, 1); !person.isEmpty())
            contactCombo->addItem(person);
    }
    customerCombo->clearEditText();
    contactCombo->clearEditText();
    // The lookup query is closed here and reopened by each later look-up.
    LookupQuery->Close();
    // Reopening resets the rows, which triggers showTotals through the rowsReset connection.
    ListQuery->Reopen(DebtFirstStatement());
    // Set again after the reopen, as queryClicked also does.
    debtsGrid->SetColumnWidth(QStringLiteral("序号"), 30);
}

// The grid is detached first, so it no longer reads the list while the window goes away.
void DebtsWindow::closeEvent(QCloseEvent *event)
{
    debtsGrid->SetQuery(nullptr);
    if (g_debtsWindow == this)
        g_debtsWindow = nullptr; // never handed out again, though deletion comes a moment later
    if (m_shown) {
        ClientState &state = Client();
        if (state.mainWindow)
            state.mainWindow->setEnabled(true);
        // While a list screen is open its button alone stays usable: one list screen at a time.
        if (!state.childOpen && state.enableToolbar)
            state.enableToolbar();
    }
    QWidget::closeEvent(event);
}

// The totals cover every row the list currently holds, so a filtered list shows the totals of that
// filter only.
void DebtsWindow::showTotals()
{
    const DebtTotals t = SumDebts(*ListQuery);
    debtTotalEdit->setText(t.debts);
    repaidTotalEdit->setText(t.repayments);
    balanceEdit->setText(t.balance);
}

// The row follows kCard's order, for example 2 is 电话; the result is empty when no item is present.
QString DebtsWindow::CardValue(int row) const
{
    const QTableWidgetItem *item = contactCardTable->item(row, 1);
    return item ? item->text() : QString();
}

// Reads LookupQuery's current row through the contact-book column named in kCard for each card
// row; with found false every value is blanked. Callers must have LookupQuery open on a contact
// row when they pass true.
void DebtsWindow::showContact(bool found)
{
    for (int r = 0; r < kCardRows; ++r)
        contactCardTable->item(r, 1)->setText(
            found ? LookupQuery->FieldByName(QString::fromUtf8(kCard[r][1])).AsString() : QString());
}

// Failures are swallowed. m_rowId goes to -1 first and gets the key only after every field is
// filled, so a load that stops midway leaves no row for change or delete to act on.
void DebtsWindow::gridCellClicked()
{
    Silently([this] {
        m_rowId = -1;
        const Query *q = ListQuery;
        if (q->IsEmpty())
            return;
        auto text = [q](const char *name) { return q->FieldByName(QString::fromUtf8(name)).AsString(); };
        customerCombo->setCurrentText(text("客户名称"));
        contactCombo->setCurrentText(text("联系人"));
        kindCombo->setCurrentText(text("项目"));
        amountEdit->setText(text("金额"));
        // Only the first 10 characters are read as a date; an unreadable date leaves the picker
        // where it was.
        if (const QDate d = StrToDate(text("日期").left(10)); d.isValid())
            dayPicker->setDate(d);
        memo1->setPlainText(text("备注"));
        ComboBox_pay->setCurrentText(PaymentMethodOf(text("付款方式")));
        // The snapshot that later writes compare against, to detect a change made by another
        // counter.
        m_loaded = RowAsLoaded::FromList(*q, tables::Debts);
        m_rowId = m_loaded.Id();
        // The card follows the customer name of the loaded row, not its contact person.
        LookupQuery->Reopen(ContactByNameStatement(customerCombo->currentText()));
        showContact(!LookupQuery->IsEmpty());
    });
}

// When the name is found, its contact person is copied into the contact box; otherwise the card is
// blanked and the contact box is left as typed.
void DebtsWindow::findCustomerClicked()
{
    Silently([this] {
        LookupQuery->Reopen(ContactByNameStatement(customerCombo->currentText()));
        const bool found = !LookupQuery->IsEmpty();
        if (found)
            contactCombo->setCurrentText(LookupQuery->FieldByName(QStringLiteral("联系人")).AsString());
        showContact(found);
    });
}

void DebtsWindow::findContactClicked()
{
    // Unlike the customer look-up, failures here go through Guarded rather than being swallowed.
    Guarded(this, [this] {
        LookupQuery->Reopen(ContactByPersonStatement(contactCombo->currentText()));
        const bool found = !LookupQuery->IsEmpty();
        if (found)
            customerCombo->setCurrentText(LookupQuery->FieldByName(QStringLiteral("名称")).AsString());
        showContact(found);
    });
}

// Puts the window in new-row mode, reuses the customer look-up to fill the contact and the card,
// and leaves the remark and payment method as they were. An invalid date keeps the picker's date.
void DebtsWindow::PresetDebt(const QString &customer, const QDate &date, const QString &amount)
{
    m_rowId = -1; // a new row, not the one last clicked
    customerCombo->setCurrentText(customer);
    findCustomerClicked();
    kindCombo->setCurrentText(kDebt);
    amountEdit->setText(amount);
    if (date.isValid())
        dayPicker->setDate(date);
}

// A snapshot of the panel's texts exactly as typed; checking happens in checked().
DebtFields DebtsWindow::fields() const
{
    DebtFields f;
    f.customer = customerCombo->currentText();
    f.contact = contactCombo->currentText();
    f.kind = kindCombo->currentText();
    f.amount = amountEdit->text();
    f.date = dayPicker->date();
    f.remark = memo1->toPlainText();
    f.paymentMethod = ComboBox_pay->currentText();
    return f;
}

// Shows only the first problem DebtInputProblem finds, and reports whether the texts can be
// written.
bool DebtsWindow::checked(const DebtFields &f)
{
    const QString problem = DebtInputProblem(f);
    if (problem.isEmpty())
        return true;
    Dialogs::Notice(this, problem);
    return false;
}

// Reruns the current statement, so an active filter survives a write; the reset refreshes the
// totals.
void DebtsWindow::requery()
{
    Guarded(this, [this] { ListQuery->Requery(); });
}

// Whether or not the fields are refilled, the totals are recomputed.
void DebtsWindow::reloadIfChanged(const RowAsLoaded &loaded)
{
    if (ChangedSinceLoaded(*ListQuery, loaded))
        gridCellClicked();
    showTotals();
}

// After a successful add, the customer, contact and kind stay for the next entry. The date returns
// to today, the amount and remark are cleared, and the payment method goes back to cash.
void DebtsWindow::addClicked()
{
    Guarded(this, [this] {
        const DebtFields f = fields();
        if (!checked(f) || !Dialogs::Confirm(this, QStringLiteral("是否确定添加此欠款资料!")))
            return;
        Connection &conn = g_dataModule->connection;
        if (!RunTogetherOrReport(conn, this, [&] { AddDebtRow(conn, f); }))
            return;
        // Only the new row's day needs its statistics refreshed.
        KeepStatisticsCurrent(g_dataModule->connection, {f.date});
        dayPicker->setDate(QDate::currentDate());
        amountEdit->setText(QString());
        memo1->clear();
        ComboBox_pay->setCurrentText(kCash);
        m_rowId = -1;
        requery();
    });
}

void DebtsWindow::changeClicked()
{
    Guarded(this, [this] {
        if (!Dialogs::RowLoaded(this, m_rowId >= 0))
            return;
        const DebtFields f = fields();
        if (!checked(f) || !Dialogs::Confirm(this, QStringLiteral("是否确定修改此欠款资料!")))
            return;
        // Read before the write, so that when the date moves, for example from the 3rd to the 5th,
        // the statistics of both days are refreshed.
        const QDate before = RowDay(g_dataModule->connection, tables::Debts, m_rowId);
        Connection &conn = g_dataModule->connection;
        // A copy is used because reloadIfChanged may call gridCellClicked, which overwrites
        // m_loaded while this write is still being handled.
        const RowAsLoaded loaded = m_loaded;
        const RowWrite done = RunRowWriteOrReport(conn, this, [&] { return ChangeDebtRow(conn, f, loaded); });
        // A refused write leaves the list as it is; a vanished row (NoRow) drops the key so the
        // fields become a new entry.
        if (done == RowWrite::Refused)
            reloadIfChanged(loaded);
        if (done == RowWrite::Done)
            KeepStatisticsCurrent(g_dataModule->connection, {before, f.date});
        if (done == RowWrite::NoRow)
            m_rowId = -1;
        if (done != RowWrite::Refused)
            requery();
    });
}

void DebtsWindow::deleteClicked()
{
    Guarded(this, [this] {
        if (!Dialogs::RowLoaded(this, m_rowId >= 0))
            return;
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定删除此欠款资料!")))
            return;
        // The stored day, read before deletion, since only it needs its statistics refreshed.
        const QDate before = RowDay(g_dataModule->connection, tables::Debts, m_rowId);
        Connection &conn = g_dataModule->connection;
        const RowAsLoaded loaded = m_loaded;
        const RowWrite done = RunRowWriteOrReport(conn, this, [&] { return DeleteDebtRow(conn, loaded); });
        if (done == RowWrite::Refused) {
            reloadIfChanged(loaded);
            return;
        }
        // The customer fields stay after a delete, while the amount and remark are cleared only
        // when the row was actually removed.
        if (done == RowWrite::Done) {
            KeepStatisticsCurrent(g_dataModule->connection, {before});
            amountEdit->setText(QString());
            memo1->clear();
        }
        // Both Done and NoRow leave no row loaded.
        m_rowId = -1;
        requery();
    });
}

void DebtsWindow::queryClicked()
{
    // A statement the engine refuses leaves the list empty (and the totals at 0), without a word.
    Silently([this] {
        // Filter->Run supplies the text-match mode; the statement is built from the chosen column
        // index and the filter text.
        Filter->Run(ListQuery, [this](TextMatch match) { return DebtListStatement(Filter->Choice(), filterTextEdit->text(), match); });
    });
    // The width is applied again after the list is replaced, as in FormShow.
    debtsGrid->SetColumnWidth(QStringLiteral("序号"), 30);
}

void DebtsWindow::exportClicked()
{
    Guarded(this, [this] {
        // The notice appears only when ExportGrid reports success.
        if (ExportGrid(debtsGrid, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}

void DebtsWindow::printSlipClicked()
{
    // The check runs outside Guarded, so with no loaded row only the RowLoaded prompt is shown.
    if (!Dialogs::RowLoaded(this, m_rowId >= 0))
        return;
    Guarded(this, [this] {
        // The slip is built from the database by key, with the current user and time, so it shows
        // the stored row rather than the panel's edits. An empty result means the row is gone.
        const std::optional<DebtSlip> slip =
            DebtSlipFor(m_rowId, g_dataModule->connection, Client().currentUser, QDateTime::currentDateTime());
        if (!slip) {
            Dialogs::Notice(this, Dialogs::kRowGone);
            return;
        }
        // The slip is copied into the callback, so it stays valid whenever printing asks for the
        // document.
        PrintOnDemand(this, [slip = *slip](const ReceiptSettings &s) { return DebtSlipDoc(slip, s); },
                      ReceiptKind::Slip);
    });
}
