/*
 * Shows what the shop owes each supplier and lets a user pay, adjust or reverse entries. Four
 * queries on the data module's connection feed four grids: balances with ageing as of a picked
 * day, then the rows, unpaid lots and period statement of the supplier in view (m_supplier).
 * Clicking a supplier runs showSupplier, which reloads its rows and lots. Payments and adjustments
 * go to the supplier typed or chosen in the combo and are written through RunTogetherOrReport.
 * Each successful write calls afterWrite, which reloads the balances and then shows the supplier
 * that was written to. Queries are attached to their grids only on first show.
 */
#include "payables/supplierledgerwindow.h"

#include "datalayer/datamodule.h"
#include "datalayer/numbertext.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/query.h"
#include "datalayer/transaction.h"
#include "payables/ledgerstatements.h"
#include "payables/supplierledger.h"
#include "printing/listprint.h"
#include "reporting/exportgrid.h"
#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/formpreparation.h"
#include "widgets/guards.h"
#include "widgets/labelededit.h"
#include "widgets/labelfor.h"
#include "widgets/numerickeyfilter.h"
#include "widgets/reportedwrites.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

// The window in use, if any; the destructor resets it to null only while it still points at that
// window.
SupplierLedgerWindow *g_supplierLedgerWindow = nullptr;

namespace {

// Money format for the grids' columns and footer sums; kNoRights is the refusal that SeniorMay
// shows to users who may not adjust or reverse.
const QString kMoney = QStringLiteral("￥,0.00");
const QString kNoRights = QStringLiteral("普通用户不能调整或冲销供应商往来!");

// Amount text for confirmations, the summary line and the picked-lot list, from FormatFloat with
// the pattern 0.00.
QString money(double v)
{
    return FormatFloat(QStringLiteral("0.00"), v);
}

// A money column with a footer sum in the same format; the optional title is stored on the column,
// as used for the four ageing buckets.
GridColumn summed(const QString &field, const QString &title = QString())
{
    GridColumn c = WithSum(MakeColumn(field, kMoney), kMoney);
    c.title = title;
    return c;
}

} // namespace

SupplierLedgerWindow::SupplierLedgerWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, QStringLiteral("Form_gyswl"), QStringLiteral("供应商往来"), {1000, 700});
    Connection *conn = &g_dataModule->connection;
    // All four queries are children of the window and share one connection; grids get them only in
    // the first-show step below.
    m_suppliers = new Query(conn, QStringLiteral("SupplierBalances"), this);
    m_rows = new Query(conn, QStringLiteral("SupplierRows"), this);
    m_lots = new Query(conn, QStringLiteral("SupplierLots"), this);
    m_statement = new Query(conn, QStringLiteral("SupplierStatement"), this);

    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    outer->addLayout(left, 1);

    auto *top = new QHBoxLayout;
    asOfPicker = AddDatePicker(this, "DateTimePicker1", QStringLiteral("账龄截至："), top);
    auto *refreshButton = MakeButton(this, "Button_refresh", QStringLiteral("刷新"), {0, 0, 75, 28});
    top->addWidget(refreshButton);
    top->addStretch();
    left->addLayout(top);

    suppliersGrid = new DBGrid(this);
    suppliersGrid->setObjectName(QStringLiteral("DBGrid1"));
    // The balance, the four ageing buckets and 待抵 all get footer sums, and the supplier column
    // carries the total's text.
    suppliersGrid->SetColumns({MakeColumn(QStringLiteral("序号"), {}, 40), WithTotalText(MakeColumn(QStringLiteral("供应商"))),
                               summed(QStringLiteral("应付余额")), summed(QStringLiteral("账龄1"), QStringLiteral("0-30天")),
                               summed(QStringLiteral("账龄2"), QStringLiteral("31-60天")),
                               summed(QStringLiteral("账龄3"), QStringLiteral("61-90天")),
                               summed(QStringLiteral("账龄4"), QStringLiteral("90天以上")), summed(QStringLiteral("待抵"))});
    suppliersGrid->SetFooterVisible(true);
    suppliersGrid->setToolTip(QStringLiteral("应付余额 = 各账龄之和 − 待抵（已付未抵的预付款）；账龄按库存的入库日期计"));
    left->addWidget(suppliersGrid, 2);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    left->addWidget(pages, 3);

    rowsGrid = new DBGrid(pages);
    rowsGrid->setObjectName(QStringLiteral("DBGrid2"));
    rowsGrid->SetColumns({MakeColumn(QStringLiteral("日期")), MakeColumn(QStringLiteral("类型")), MakeColumn(QStringLiteral("编号")),
                          summed(QStringLiteral("金额")), MakeColumn(QStringLiteral("付款方式")), MakeColumn(QStringLiteral("从钱箱")),
                          MakeColumn(QStringLiteral("冲销ID")), MakeColumn(QStringLiteral("用户")), MakeColumn(QStringLiteral("时间")),
                          MakeColumn(QStringLiteral("备注"))});
    rowsGrid->SetFooterVisible(true);
    rowsGrid->KeepWhole({QStringLiteral("编号")});
    pages->addTab(rowsGrid, QStringLiteral("往来明细"));

    lotsGrid = new DBGrid(pages);
    lotsGrid->setObjectName(QStringLiteral("DBGrid3"));
    lotsGrid->SetColumns({MakeColumn(QStringLiteral("编号")), MakeColumn(QStringLiteral("日期"), {}, 0),
                          summed(QStringLiteral("总金额")), summed(QStringLiteral("尚欠"))});
    lotsGrid->SetFooterVisible(true);
    lotsGrid->KeepWhole({QStringLiteral("编号")});
    pages->addTab(lotsGrid, QStringLiteral("未付库存"));

    auto *statementPage = new QWidget(pages);
    auto *statementLayout = new QVBoxLayout(statementPage);
    // AddStatementBar builds the period pickers and the four buttons; they are kept as members so
    // the slots can read and connect them.
    const StatementBar bar = AddStatementBar(statementPage, statementLayout, "DateTimePicker3", "DateTimePicker4");
    fromPicker = bar.from;
    toPicker = bar.to;
    statementButton = bar.make;
    printButton = bar.print;
    pdfButton = bar.pdf;
    exportButton = bar.save;
    statementGrid = new DBGrid(statementPage);
    statementGrid->setObjectName(QStringLiteral("DBGrid4"));
    // 余额 uses the money format but has no footer sum, unlike the movement columns beside it.
    statementGrid->SetColumns({MakeColumn(QStringLiteral("日期")), WithTotalText(MakeColumn(QStringLiteral("类型"))),
                               MakeColumn(QStringLiteral("编号")), summed(QStringLiteral("进货")), summed(QStringLiteral("退货")),
                               summed(QStringLiteral("付款")), summed(QStringLiteral("调整")), MakeColumn(QStringLiteral("余额"), kMoney),
                               MakeColumn(QStringLiteral("付款方式")), MakeColumn(QStringLiteral("备注"))});
    statementGrid->SetFooterVisible(true);
    statementGrid->SetTitleSort(false); // a statement reads in its own order
    statementLayout->addWidget(statementGrid, 1);
    statementSummary = new QLabel(statementPage);
    statementSummary->setObjectName(QStringLiteral("Label_summary"));
    statementSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statementLayout->addWidget(statementSummary);
    pages->addTab(statementPage, QStringLiteral("对账单"));

    // The payment and adjustment panel scrolls on a screen too low for it, the lists keep their room.
    auto *panelWidget = new QWidget(this);
    panelWidget->setObjectName(QStringLiteral("Panel1"));
    panelWidget->setMinimumWidth(300);
    auto *panel = new QVBoxLayout(panelWidget);
    panel->setContentsMargins(0, 0, 0, 0);
    auto *payBox = new QGroupBox(QStringLiteral("付款"), panelWidget);
    payBox->setObjectName(QStringLiteral("GroupBox2"));
    auto *pay = new QVBoxLayout(payBox);
    auto *supplierRow = new QHBoxLayout;
    auto *supplierLabel = new QLabel(QStringLiteral("供应商："), payBox);
    supplierLabel->setMinimumWidth(70);
    supplierCombo = new QComboBox(payBox);
    supplierCombo->setObjectName(QStringLiteral("ComboBox1"));
    supplierCombo->setEditable(true);
    // The combo is editable so a supplier not yet listed can be typed; NoInsert keeps typed names
    // out of the list, and the slots read the trimmed edit text.
    supplierCombo->setInsertPolicy(QComboBox::NoInsert);
    LabelFor(supplierLabel, supplierCombo);
    supplierRow->addWidget(supplierLabel);
    supplierRow->addWidget(supplierCombo, 1);
    pay->addLayout(supplierRow);
    auto *dayRow = new QHBoxLayout;
    payDayPicker = AddDatePicker(payBox, "DateTimePicker2", QStringLiteral("日期："), dayRow);
    pay->addLayout(dayRow);
    Edit_amount = AddLeftField(payBox, "Edit_amount", QStringLiteral("金额："), pay, true, 230);
    auto *methodRow = new QHBoxLayout;
    auto *methodLabel = new QLabel(QStringLiteral("付款方式："), payBox);
    ComboBox_pay = new QComboBox(payBox);
    ComboBox_pay->setObjectName(QStringLiteral("ComboBox_pay"));
    // The payment methods come from kPaymentMethods; the one that equals kCash enables the drawer
    // box through the connection further down.
    ComboBox_pay->addItems(kPaymentMethods);
    LabelFor(methodLabel, ComboBox_pay);
    methodRow->addWidget(methodLabel);
    methodRow->addWidget(ComboBox_pay, 1);
    pay->addLayout(methodRow);
    CheckBox_drawer = new QCheckBox(QStringLiteral("从钱箱支出（计入日结）"), payBox);
    CheckBox_drawer->setObjectName(QStringLiteral("CheckBox_drawer"));
    // Checked by default, but payClicked counts it only while it is enabled, that is while the
    // method is kCash.
    CheckBox_drawer->setChecked(true);
    pay->addWidget(CheckBox_drawer);
    Edit_note = AddLeftField(payBox, "Edit_note", QStringLiteral("备注："), pay, false, 230);
    // The lots a payment goes to, in a box of their own (no lot picked: the oldest first).
    auto *pickedBox = new QGroupBox(QStringLiteral("分摊到所选库存（不选则先付最早的）"), payBox);
    pickedBox->setObjectName(QStringLiteral("GroupBox4"));
    auto *picked = new QVBoxLayout(pickedBox);
    pickedList = new QListWidget(pickedBox);
    pickedList->setObjectName(QStringLiteral("ListBox1"));
    pickedList->setMaximumHeight(90);
    NameFor(pickedList, QStringLiteral("分摊到所选库存"));
    picked->addWidget(pickedList);
    auto *pickRow = new QHBoxLayout;
    pickLotButton = MakeButton(pickedBox, "Button_pick", QStringLiteral("加入所选库存"), {0, 0, 100, 28});
    clearLotsButton = MakeButton(pickedBox, "Button_clear", QStringLiteral("清除"), {0, 0, 60, 28});
    pickRow->addWidget(pickLotButton);
    pickRow->addWidget(clearLotsButton);
    picked->addLayout(pickRow);
    pay->addWidget(pickedBox);
    payButton = MakeButton(payBox, "Button_pay", QStringLiteral("付款"), {0, 0, 75, 30});
    pay->addWidget(payButton);
    panel->addWidget(payBox);

    auto *adjustBox = new QGroupBox(QStringLiteral("调整与冲销（高级用户）"), panelWidget);
    adjustBox->setObjectName(QStringLiteral("GroupBox3"));
    auto *adjust = new QVBoxLayout(adjustBox);
    Edit_adjust = AddLeftField(adjustBox, "Edit_adjust", QStringLiteral("调整金额："), adjust, true, 230);
    Edit_adjust->Edit()->setToolTip(QStringLiteral("正数：应付增加；负数：应付减少"));
    Edit_reason = AddLeftField(adjustBox, "Edit_reason", QStringLiteral("原因："), adjust, false, 230);
    // When checked, adjustClicked requires a clicked row in 未付库存 and puts that lot's key on the
    // adjustment.
    CheckBox_lot = new QCheckBox(QStringLiteral("调整“未付库存”中所选的库存"), adjustBox);
    CheckBox_lot->setObjectName(QStringLiteral("CheckBox_lot"));
    adjust->addWidget(CheckBox_lot);
    auto *adjustRow = new QHBoxLayout;
    adjustButton = MakeButton(adjustBox, "Button_adjust", QStringLiteral("调整"), {0, 0, 75, 30});
    reverseButton = MakeButton(adjustBox, "Button_reverse", QStringLiteral("冲销所选记录"), {0, 0, 100, 30});
    reverseButton->setToolTip(QStringLiteral("冲销“往来明细”中所选的付款或调整，须填写原因"));
    adjustRow->addWidget(adjustButton);
    adjustRow->addWidget(reverseButton);
    adjust->addLayout(adjustRow);
    panel->addWidget(adjustBox);
    panel->addStretch();
    // Never squeezed below what its fields need: the area scrolls instead.
    panelWidget->setMinimumHeight(panelWidget->sizeHint().height());
    outer->addWidget(ScrollablePanel(this, panelWidget));

    connect(refreshButton, &QPushButton::clicked, this, &SupplierLedgerWindow::refreshClicked);
    // Changing the as-of date reloads balances exactly as the refresh button does.
    connect(asOfPicker, &QDateEdit::dateChanged, this, &SupplierLedgerWindow::refreshClicked);
    connect(suppliersGrid, &DBGrid::CellClick, this, &SupplierLedgerWindow::supplierClicked);
    // Clicking a row stores its key; reverseClicked needs this key, and it stays -1 until a row
    // has been clicked.
    connect(rowsGrid, &DBGrid::CellClick, this, [this] { Silently([this] { m_row = m_rows->CurrentKey(); }); });
    // The stored lot key is used by pickLotClicked and by a lot-bound adjustment.
    connect(lotsGrid, &DBGrid::CellClick, this, [this] { Silently([this] { m_lot = m_lots->CurrentKey(); }); });
    ForgetWhenGone(rowsGrid, m_row);
    ForgetWhenGone(lotsGrid, m_lot);
    // A non-cash method disables the drawer box, so such a payment is never counted as drawn from
    // the drawer.
    connect(ComboBox_pay, &QComboBox::currentTextChanged, this,
            [this](const QString &method) { CheckBox_drawer->setEnabled(method == kCash); });
    connect(pickLotButton, &QPushButton::clicked, this, &SupplierLedgerWindow::pickLotClicked);
    connect(clearLotsButton, &QPushButton::clicked, this, &SupplierLedgerWindow::clearLotsClicked);
    connect(payButton, &QPushButton::clicked, this, &SupplierLedgerWindow::payClicked);
    connect(adjustButton, &QPushButton::clicked, this, &SupplierLedgerWindow::adjustClicked);
    connect(reverseButton, &QPushButton::clicked, this, &SupplierLedgerWindow::reverseClicked);
    connect(statementButton, &QPushButton::clicked, this, &SupplierLedgerWindow::statementClicked);
    connect(printButton, &QPushButton::clicked, this, &SupplierLedgerWindow::printClicked);
    connect(pdfButton, &QPushButton::clicked, this, &SupplierLedgerWindow::pdfClicked);
    connect(exportButton, &QPushButton::clicked, this, &SupplierLedgerWindow::exportClicked);

    PrepareForm(this);
    // Dates are set and queries attached only on first show; the balance load inside depends on
    // the as-of date set here.
    OnFirstShow(this, [this] {
        Guarded(this, [this] {
            const QDate today = QDate::currentDate();
            payDayPicker->setDate(today);
            // The statement period defaults to the current month so far: on the 17th it runs from
            // the 1st to the 17th.
            fromPicker->setDate(QDate(today.year(), today.month(), 1));
            toPicker->setDate(today);
            suppliersGrid->SetQuery(m_suppliers);
            rowsGrid->SetQuery(m_rows);
            lotsGrid->SetQuery(m_lots);
            statementGrid->SetQuery(m_statement);
            // The blocker keeps setDate from triggering refreshClicked through dateChanged, so the
            // balances load once, by the explicit call that follows.
            QSignalBlocker quiet(asOfPicker);
            asOfPicker->setDate(today);
            refreshClicked();
            // The supplier book's names and whoever the ledger names besides.
            Query names(&g_dataModule->connection, QStringLiteral("SupplierNames"));
            // The choices are the contact book's suppliers plus any name already in the ledger,
            // merged by UNION and sorted by name.
            FillChoice(supplierCombo, &names,
                       QStringLiteral("Select 名称 AS 名称 From 通讯管理 where 类型 = '供应商' UNION Select 供应商 From 供应商往来 "
                                      "Order By 名称"));
            // The edit text is cleared, then showSupplier writes the first listed supplier into
            // the combo, or leaves it empty when there is none.
            supplierCombo->clearEditText();
            m_suppliers->First();
            supplierClicked();
        });
    });
}

SupplierLedgerWindow::~SupplierLedgerWindow()
{
    // The grids are released from their queries before the window's children are destroyed.
    for (DBGrid *g : {suppliersGrid, rowsGrid, lotsGrid, statementGrid})
        g->SetQuery(nullptr);
    if (g_supplierLedgerWindow == this)
        g_supplierLedgerWindow = nullptr;
}

// Reloads balances and ageing as of asOfPicker's date; the supplier rows and lots are left as they
// are.
void SupplierLedgerWindow::refreshClicked()
{
    Guarded(this, [this] {
        m_suppliers->Reopen(SupplierBalancesStatement(asOfPicker->date()));
        // The supplier shown stays current where it is still listed.
        for (int r = 1; r <= m_suppliers->RecordCount(); ++r) {
            m_suppliers->SetRecNo(r);
            if (m_suppliers->FieldByName(QStringLiteral("供应商")).AsString().compare(m_supplier, Qt::CaseInsensitive) == 0)
                return;
        }
        // If the shown supplier is no longer listed, the cursor falls back to the first row.
        m_suppliers->First();
    });
}

void SupplierLedgerWindow::supplierClicked()
{
    Guarded(this, [this] {
        // With no suppliers listed, an empty name is shown.
        showSupplier(m_suppliers->IsEmpty() ? QString() : m_suppliers->FieldByName(QStringLiteral("供应商")).AsString());
    });
}

void SupplierLedgerWindow::showSupplier(const QString &supplier)
{
    // Picked lots and a built statement belong to the previous supplier, so they are dropped on a
    // change of supplier. The comparison ignores case, so a change of case alone keeps them.
    if (supplier.compare(m_supplier, Qt::CaseInsensitive) != 0) {
        clearLotsClicked();
        m_statement->Close();
        statementSummary->clear();
    }
    m_supplier = supplier;
    // The combo follows the shown supplier, so the next payment goes to it unless the user types
    // another.
    supplierCombo->setCurrentText(supplier);
    // Rows and lots reload even for the same supplier, which is how afterWrite shows the new
    // entries.
    m_rows->Reopen(SupplierRowsStatement(supplier));
    m_lots->Reopen(SupplierLotsStatement(supplier));
}

void SupplierLedgerWindow::pickLotClicked()
{
    // m_lot is -1 until a lot row has been clicked; RowLoaded gets that test and makes the slot
    // return when it fails.
    if (!Dialogs::RowLoaded(this, m_lot >= 0))
        return;
    // A lot already picked is ignored, so each lot appears once in m_picked and in the list.
    if (m_picked.contains(m_lot))
        return;
    Guarded(this, [this] {
        m_picked << m_lot;
        // The list item shows the lot's number and what it owed at the moment it was picked; it is
        // not updated afterwards.
        pickedList->addItem(m_lots->FieldByName(QStringLiteral("编号")).AsString() + QStringLiteral("（尚欠 ") +
                            money(m_lots->FieldByName(QStringLiteral("尚欠")).AsFloat()) + QStringLiteral("）"));
    });
}

void SupplierLedgerWindow::clearLotsClicked()
{
    m_picked.clear();
    pickedList->clear();
}

// After a write, balances reload first, then the supplier written to (the combo's text) becomes
// the one shown.
void SupplierLedgerWindow::afterWrite()
{
    Guarded(this, [this] {
        refreshClicked();
        showSupplier(supplierCombo->currentText().trimmed());
    });
}

void SupplierLedgerWindow::payClicked()
{
    const QString supplier = supplierCombo->currentText().trimmed();
    // The checkbox counts only while enabled, so a non-cash method always gives false here.
    const bool fromDrawer = CheckBox_drawer->isEnabled() && CheckBox_drawer->isChecked();
    // PaymentProblem checks the supplier, amount text, method and drawer choice before anything
    // else; a non-empty text is shown and nothing is written.
    if (const QString problem = PaymentProblem(supplier, Edit_amount->text(), ComboBox_pay->currentText(), fromDrawer);
        !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    Guarded(this, [&] {
        Connection &conn = g_dataModule->connection;
        SupplierPayment p;
        p.supplier = supplier;
        p.date = payDayPicker->date();
        p.amount = StrToFloat(Edit_amount->text());
        p.method = ComboBox_pay->currentText();
        p.fromDrawer = fromDrawer;
        p.note = Edit_note->text().trimmed();
        // The picked lots are the supplier's shown; another supplier's payment goes oldest first.
        if (supplier.compare(m_supplier, Qt::CaseInsensitive) == 0)
            p.lots = m_picked;
        // The balance is read now from the connection, not from the grid, so writes made since the
        // last refresh are counted.
        const double balance = SupplierBalance(conn, supplier);
        // Amount and balance are compared through Fen; only an amount above the balance asks for
        // extra consent.
        if (Fen(p.amount) > Fen(balance)) {
            if (!Dialogs::Confirm(this, kAboveBalanceQuestion + QStringLiteral("（应付余额 ") + money(balance) + QStringLiteral("）")))
                return;
            // The consented balance goes with the payment, so PaySupplier knows the overpayment
            // was agreed against this figure.
            p.agreedAboveBalance = balance;
        }
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定付给 ") + supplier + QStringLiteral(" ") + money(p.amount) +
                                        QStringLiteral(" 元（") + p.method + (fromDrawer ? QStringLiteral("，从钱箱") : QString()) +
                                        QStringLiteral("）?")))
            return;
        // If RunTogetherOrReport returns false, the slot returns with the fields still filled so
        // the user can retry.
        if (!RunTogetherOrReport(conn, this, [&] { PaySupplier(conn, p); }))
            return;
        // The fields and picked lots are cleared only after a successful write.
        Edit_amount->setText(QString());
        Edit_note->setText(QString());
        clearLotsClicked();
        afterWrite();
    });
}

void SupplierLedgerWindow::adjustClicked()
{
    // Adjustments are refused up front, with kNoRights, for users SeniorMay does not allow.
    if (!SeniorMay(this, kNoRights))
        return;
    const QString supplier = supplierCombo->currentText().trimmed();
    if (const QString problem = AdjustmentProblem(supplier, Edit_adjust->text(), Edit_reason->text()); !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    // A lot-bound adjustment needs a lot row clicked first; otherwise nothing happens past
    // RowLoaded's test.
    if (CheckBox_lot->isChecked() && !Dialogs::RowLoaded(this, m_lot >= 0))
        return;
    Guarded(this, [&] {
        SupplierAdjustment a;
        a.supplier = supplier;
        a.date = payDayPicker->date();
        a.amount = StrToFloat(Edit_adjust->text());
        // -1 marks an adjustment that belongs to no lot.
        a.lotId = CheckBox_lot->isChecked() ? m_lot : -1;
        a.reason = Edit_reason->text();
        // The amount's sign is used as entered: a positive amount raises what is owed, a negative
        // one lowers it.
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定将 ") + supplier + QStringLiteral(" 的应付款调整 ") + money(a.amount) +
                                        QStringLiteral(" 元（原因：") + a.reason.trimmed() + QStringLiteral("）?")))
            return;
        Connection &conn = g_dataModule->connection;
        if (!RunTogetherOrReport(conn, this, [&] { AdjustSupplier(conn, a); }))
            return;
        Edit_adjust->setText(QString());
        Edit_reason->setText(QString());
        afterWrite();
    });
}

void SupplierLedgerWindow::reverseClicked()
{
    if (!SeniorMay(this, kNoRights))
        return;
    // A row from 往来明细 must have been clicked; its stored key names the entry to reverse.
    if (!Dialogs::RowLoaded(this, m_row >= 0))
        return;
    // The reason field is shared with adjustments; it is required here and cleared after a
    // successful reversal.
    const QString reason = Edit_reason->text().trimmed();
    if (reason.isEmpty()) {
        Dialogs::Notice(this, QStringLiteral("请输入冲销原因!"));
        return;
    }
    if (!Dialogs::Confirm(this, QStringLiteral("是否确定冲销所选记录（原因：") + reason + QStringLiteral("）?")))
        return;
    Guarded(this, [&] {
        Connection &conn = g_dataModule->connection;
        // The key is copied once, so the write uses the row that was confirmed.
        const qint64 row = m_row;
        if (!RunTogetherOrReport(conn, this, [&] { ReverseSupplierRow(conn, row, reason); }))
            return;
        Edit_reason->setText(QString());
        afterWrite();
    });
}

void SupplierLedgerWindow::statementClicked()
{
    // The statement is for the supplier shown in the grids (m_supplier), not for the one typed in
    // the combo.
    if (m_supplier.isEmpty()) {
        Dialogs::Notice(this, QStringLiteral("请先在列表中选择供应商!"));
        return;
    }
    const QDate from = fromPicker->date(), to = toPicker->date();
    // A period whose start is later than its end is refused before any query runs.
    if (from > to) {
        Dialogs::Notice(this, QStringLiteral("对账单的开始日期不能晚于结束日期!"));
        return;
    }
    Guarded(this, [&] {
        m_statement->Reopen(SupplierStatementStatement(m_supplier, from, to));
        // The summary figures come from their own read over the same supplier and period as the
        // grid.
        const StatementFigures f = ReadStatementFigures(g_dataModule->connection, m_supplier, from, to);
        // This heading names the supplier and period; the print and PDF slots reuse it, and
        // showSupplier closes the statement when the supplier changes.
        m_statementOf = m_supplier + QStringLiteral("  ") + DateToStr(from) + QStringLiteral(" 至 ") + DateToStr(to);
        statementSummary->setText(QStringLiteral("期初余额 ") + money(f.opening) + QStringLiteral("　进货 ") + money(f.purchases) +
                                  QStringLiteral("　退货 ") + money(f.returns) + QStringLiteral("　付款 ") + money(f.payments) +
                                  QStringLiteral("　调整 ") + money(f.adjustments) + QStringLiteral("　期末余额 ") +
                                  money(f.closing));
    });
}

namespace {
// The statement on paper, headed by whose and which period; its rows carry the opening and
// closing balances and its footer the period's totals.
ListPrintout statementPrintout(const DBGrid *grid, const QString &of)
{
    // The printout is built from the grid's content, with the heading text and the current time.
    return MakeListPrintout(*grid->Content(), QStringLiteral("供应商对账单"), of, QDateTime::currentDateTime());
}
} // namespace

void SupplierLedgerWindow::printClicked()
{
    // A closed statement query means none has been built for the shown supplier, so there is
    // nothing to print.
    if (!m_statement->Active()) {
        Dialogs::Notice(this, QStringLiteral("请先生成对账单!"));
        return;
    }
    PreviewPrintout(this, statementPrintout(statementGrid, m_statementOf));
}

void SupplierLedgerWindow::pdfClicked()
{
    if (!m_statement->Active()) {
        Dialogs::Notice(this, QStringLiteral("请先生成对账单!"));
        return;
    }
    // PDF export has the same precondition as printing, and runs inside Guarded.
    Guarded(this, [this] { ExportPrintoutPdf(this, statementPrintout(statementGrid, m_statementOf)); });
}

void SupplierLedgerWindow::exportClicked()
{
    Guarded(this, [this] {
        // The success notice appears only when ExportGrid returns true.
        if (ExportGrid(statementGrid, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}
