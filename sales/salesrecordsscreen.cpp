/*
 * Builds the sales-records screen: a left panel of fields for one sale, a filter bar and a grid
 * over the data module's shared sales query, and a popup menu on the grid. Clicking a row copies
 * it into the fields and records it as the loaded sale in m_saleId, m_loaded and m_redeemedMoney.
 * Modify, delete and reprint then act on that loaded sale, so a row must be clicked first.
 * Corrections and deletions are written against the row as it was loaded. A refused write reloads
 * the fields when another counter changed the row; a finished write requeries the row and
 * refreshes the statistics for the days it touched. The debts window is shared through
 * g_debtsWindow, and a hidden one is deleted when this screen closes or is destroyed.
 */
#include "sales/salesrecordsscreen.h"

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
#include "datalayer/query.h"
#include "datalayer/changelog.h"
#include "datalayer/runsql.h"
#include "datalayer/schema.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "finance/debtswindow.h"
#include "finance/statisticsstatements.h"
#include "reporting/exportgrid.h"
#include "datalayer/clientstate.h"
#include "printing/receiptsend.h"
#include "sales/customers.h"
#include "sales/salereceipt.h"
#include "sales/salerecordstatements.h"
#include "sales/salestatements.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

// The destructor clears this only while it still points at the screen being destroyed.
SalesRecordsScreen *g_salesRecordsScreen = nullptr;

namespace {

// A new screen's remark box starts with this prefix. Clicking a row replaces it with the stored
// remark.
const QString kRemarkStart = QStringLiteral("备注：");
// The left edge of the filter controls and the grid, just right of the 201-wide sale panel placed
// at x=5. FormPaint lays out the grid and the export button from it.
constexpr int kListLeft = 215;

// The list, the choice fills and every requery on this screen go through this one query, which the
// grid also shows.
Query *salesQuery()
{
    return g_dataModule->salesQuery;
}

// The debts window made with the screen and never shown goes with it.
void dropHiddenDebtsWindow()
{
    // Only a window that was never shown is deleted; a debts window the user has open stays open.
    if (g_debtsWindow && !g_debtsWindow->isVisible())
        delete g_debtsWindow;
}

} // namespace

// The left panel is laid out top to bottom in rows 31 pixels apart, starting at 20; each `top +=
// step` moves down one row. For example, the date row, six steps down, sits at 20 + 6 × 31 = 206.
SalesRecordsScreen::SalesRecordsScreen(QWidget *parent) : ListScreen(parent)
{
    setObjectName(QStringLiteral("Form_xs"));
    setWindowTitle(QStringLiteral("销售记录"));
    resize(1140, 769);

    clientBox = FillWithGroupBox(this, "GroupBox1");
    saleBox = MakeGroupBox(clientBox, "GroupBox2", {5, 10, 201, 750});

    int top = 20;
    const int step = 31;
    lotNumberEdit = MakeField(saleBox, "LabeledEdit1", QStringLiteral("编号："), top, false);
    teaKindCombo = MakeChoice(saleBox, "ComboBox9", QStringLiteral("毛/净茶："), top += step, kRawNetKinds,
                           QStringLiteral("净茶"));
    varietyCombo = MakeChoice(saleBox, "ComboBox1", QStringLiteral("品种："), top += step, {}, {});
    originCombo = MakeChoice(saleBox, "ComboBox3", QStringLiteral("产地："), top += step, {}, {});
    customerCombo = MakeChoice(saleBox, "ComboBox5", QStringLiteral("客户："), top += step, {}, {});
    customerTypeCombo = MakeChoice(saleBox, "ComboBox6", QStringLiteral("客户类型："), top += step,
                           {QStringLiteral("批发客户"), QStringLiteral("零售客户")}, QStringLiteral("批发客户"));
    auto *dateLabel = new QLabel(QStringLiteral("销售日期："), saleBox);
    dateLabel->setGeometry(8, top += step, 70, 26);
    saleDatePicker = MakeDatePicker(saleBox, "DateTimePicker1");
    saleDatePicker->setGeometry(82, top, 111, 26);
    LabelFor(dateLabel, saleDatePicker);
    priceEdit = MakeField(saleBox, "LabeledEdit2", QStringLiteral("出售单价："), top += step, true);
    weightEdit = MakeField(saleBox, "LabeledEdit7", QStringLiteral("销售重量："), top += step, true, {}, 155);
    computeTotalButton = MakeToolButton(saleBox, "SpeedButton1", QStringLiteral("="), {165, top, 28, 26});
    totalEdit = MakeField(saleBox, "LabeledEdit8", QStringLiteral("总金额："), top += step, false);
    receivedEdit = MakeField(saleBox, "LabeledEdit3", QStringLiteral("实收款："), top += step, true);
    ComboBox_pay =
        MakeChoice(saleBox, "ComboBox_pay", QStringLiteral("付款方式："), top += step, kCounterMethods, kCash);
    ComboBox_pay->setEditable(false);
    // Price, weight, total and received accept only number keys. The lot number and the choice
    // boxes get no such filter.
    for (LabeledEdit *e : {priceEdit, weightEdit, totalEdit, receivedEdit})
        InstallNumericFilter(e->Edit());
    // Four extra pixels separate the buttons from the last field.
    top += step + 4;
    modifyButton = MakeButton(saleBox, "Button2", QStringLiteral("修改(&E)"), {8, top, 88, 30});
    deleteButton = MakeButton(saleBox, "Button5", QStringLiteral("删除(&D)"), {105, top, 88, 30});
    remarkText = new QPlainTextEdit(kRemarkStart, saleBox);
    TabThroughRemark(remarkText);
    remarkText->setObjectName(QStringLiteral("Memo2"));
    remarkText->setGeometry(8, top += 40, 185, 100);
    NameFor(remarkText, QStringLiteral("备注"));

    // The order of these items gives the indexes that the filter menu items pass: 0 全部, 1 编号, 2
    // 品种, 3 产地, 4 日期, 5 客户 and 6 the payment method.
    filterFieldCombo = new QComboBox(clientBox);
    filterFieldCombo->setObjectName(QStringLiteral("ComboBox7"));
    filterFieldCombo->addItems({QStringLiteral("全部"), QStringLiteral("编号"), QStringLiteral("品种"), QStringLiteral("产地"),
                         QStringLiteral("日期"), QStringLiteral("客户"), kPaymentColumn});
    filterFieldCombo->setGeometry(kListLeft, 12, 83, 26);
    filterEdit = new QLineEdit(clientBox);
    filterEdit->setObjectName(QStringLiteral("Edit2"));
    filterEdit->setGeometry(kListLeft + 87, 12, 150, 26);
    // The date picker sits exactly over the text edit. SetDateItems({4}) marks 日期 as the choice
    // that works by date, and filterFieldChanged resets the picker for that choice.
    filterDatePicker = MakeDatePicker(clientBox, "DateTimePicker2");
    filterDatePicker->setGeometry(kListLeft + 87, 12, 150, 26);
    queryButton = MakeButton(clientBox, "Button3", QStringLiteral("查询"), {kListLeft + 242, 10, 75, 30});
    // The export button starts at a fixed x. FormPaint moves it to the grid's right edge whenever
    // the screen is laid out.
    exportButton = MakeButton(clientBox, "Button1", QStringLiteral("导出"), {1050, 10, 75, 30});
    Filter = new FilterBar(filterFieldCombo, filterEdit, filterDatePicker, queryButton, this);
    Filter->SetDateItems({4});

    salesGrid = new DBGrid(clientBox);
    salesGrid->setObjectName(QStringLiteral("DBGrid1"));
    salesGrid->setGeometry(kListLeft, 45, 910, 700);
    const QString kg = QString::fromLatin1(kWeightPattern), money = QStringLiteral("￥,0.00");
    // The footer sums weight, total and received, and the price column carries the total text. The
    // last two columns show money taken from the balance and points earned.
    salesGrid->SetColumns(
        {MakeColumn(QStringLiteral("序号"), {}, 40), MakeColumn(QStringLiteral("编号")),
         MakeColumn(QStringLiteral("毛净茶")), MakeColumn(QStringLiteral("品种")), MakeColumn(QStringLiteral("产地")),
         MakeColumn(QStringLiteral("客户")), MakeColumn(QStringLiteral("客户类型")),
         WithTotalText(MakeColumn(QStringLiteral("单价"), money)), WithSum(MakeColumn(QStringLiteral("重量"), kg), kg),
         WithSum(MakeColumn(QStringLiteral("总金额"), money), money),
         WithSum(MakeColumn(QStringLiteral("实收款"), money), money), MakeColumn(QStringLiteral("日期")),
         MakeColumn(QStringLiteral("备注")), MakeColumn(QStringLiteral("称重")), MakeColumn(kPaymentColumn),
         MakeColumn(columns::SaleFromBalance, money), MakeColumn(columns::SalePointsEarned)});
    salesGrid->SetFooterVisible(true);

    gridMenu = new QMenu(this);
    gridMenu->setObjectName(QStringLiteral("PopupMenu2"));
    // The menu item clicks the button, so both paths run deleteClicked with the same checks.
    deleteAction = AddMenuItem(gridMenu, "D2", QStringLiteral("删除(&D)"), [b = deleteButton] { b->click(); });
    debtAction = AddMenuItem(gridMenu, "N10", QStringLiteral("欠款"), [this] { debtTriggered(); });
    reprintAction = AddMenuItem(gridMenu, "N11", QStringLiteral("重印"), [this] { reprintTriggered(); });
    filterSeparatorAction = gridMenu->addSeparator();
    filterSeparatorAction->setObjectName(QStringLiteral("N2"));
    reloadAction = Filter->AddReloadItem(gridMenu, QStringLiteral("N3"));
    // Each filter item passes its choice index and reads the loaded sale's current field. For
    // example, 筛选此日期 filters on the sale date picker's date turned into text.
    filterByLotNumberAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N4"), QStringLiteral("筛选此编号"), 1,
                               [this] { return lotNumberEdit->text(); });
    filterByVarietyAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N5"), QStringLiteral("筛选此品种"), 2,
                               [this] { return varietyCombo->currentText(); });
    filterByOriginAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N6"), QStringLiteral("筛选此产地"), 3,
                               [this] { return originCombo->currentText(); });
    filterByDateAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N9"), QStringLiteral("筛选此日期"), 4,
                               [this] { return DateToStr(saleDatePicker->date()); });
    filterByCustomerAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N1"), QStringLiteral("筛选此客户"), 5,
                               [this] { return customerCombo->currentText(); });
    filterByPaymentMethodAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N12"), QStringLiteral("筛选此付款方式"), 6,
                                [this] { return ComboBox_pay->currentText(); });
    AttachPopup(salesGrid, gridMenu);

    connect(salesGrid, &DBGrid::CellClick, this, &SalesRecordsScreen::gridCellClicked);
    ForgetWhenGone(salesGrid, m_saleId);
    connect(computeTotalButton, &QToolButton::clicked, this, &SalesRecordsScreen::computeTotalClicked);
    connect(modifyButton, &QPushButton::clicked, this, &SalesRecordsScreen::modifyClicked);
    connect(deleteButton, &QPushButton::clicked, this, &SalesRecordsScreen::deleteClicked);
    connect(queryButton, &QPushButton::clicked, this, &SalesRecordsScreen::queryClicked);
    connect(exportButton, &QPushButton::clicked, this, &SalesRecordsScreen::exportClicked);
    connect(filterFieldCombo, &QComboBox::currentIndexChanged, this, &SalesRecordsScreen::filterFieldChanged);

    SetUsedQueries({g_dataModule->salesQuery});
    AddGrid(salesGrid);
    PrepareForm(this);
}

SalesRecordsScreen::~SalesRecordsScreen()
{
    dropHiddenDebtsWindow(); // also when the main window goes first
    if (g_salesRecordsScreen == this)
        g_salesRecordsScreen = nullptr;
}

void SalesRecordsScreen::FormClose()
{
    dropHiddenDebtsWindow();
}

// The layout follows the client box's size, with floors: the panel is at least 200 high, the
// remark box at least 30, and the grid at least 300 wide and 100 high. For example, a client box
// 1000 wide and 700 high gives a grid 775 by 645 at x=215. The export button's right edge then
// lands at 990.
void SalesRecordsScreen::FormPaint()
{
    const int h = clientBox->height();
    saleBox->setGeometry(5, 10, 201, qMax(200, h - 15));
    remarkText->resize(remarkText->width(), qMax(30, saleBox->height() - remarkText->y() - 10));
    const int width = qMax(300, clientBox->width() - kListLeft - 10);
    salesGrid->setGeometry(kListLeft, 45, width, qMax(100, h - 55));
    exportButton->move(kListLeft + width - exportButton->width(), 10);
}

// Each showing resets the sale date to today, clears and refills the three choice lists from the
// shared query, and only then reopens that query on the sales for the grid.
void SalesRecordsScreen::FormShow()
{
    saleDatePicker->setDate(QDate::currentDate());
    Query *q = salesQuery();
    for (QComboBox *box : {varietyCombo, originCombo, customerCombo})
        box->clear();
    FillChoice(varietyCombo, q, QStringLiteral("select 品种 from 品种管理"));
    FillChoice(originCombo, q, QStringLiteral("select 产地 from 产地管理"));
    // The customers, as the front desk offers them: a supplier is not a buyer.
    FillChoice(customerCombo, q, CustomerListStatement());
    salesGrid->SetQuery(q);
    q->Reopen(SaleRecordFirstStatement());
}

void SalesRecordsScreen::gridCellClicked()
{
    // The loaded key is cleared first. An empty list, or a load that stops part way, therefore
    // leaves no sale loaded, and modify, delete and reprint refuse.
    Silently([this] {
        m_saleId = -1;
        const Query *q = salesQuery();
        if (q->IsEmpty())
            return;
        auto text = [q](const char *name) { return q->FieldByName(QString::fromUtf8(name)).AsString(); };
        lotNumberEdit->setText(text("编号"));
        varietyCombo->setCurrentText(text("品种"));
        originCombo->setCurrentText(text("产地"));
        customerCombo->setCurrentText(text("客户"));
        customerTypeCombo->setCurrentText(text("客户类型"));
        priceEdit->setText(text("单价"));
        weightEdit->setText(text("重量"));
        totalEdit->setText(text("总金额"));
        remarkText->setPlainText(text("备注"));
        receivedEdit->setText(text("实收款"));
        teaKindCombo->setCurrentText(text("毛净茶"));
        ComboBox_pay->setCurrentText(PaymentMethodOf(text("付款方式")));
        // Only the first ten characters of 日期 are read as the date, so any time stored after them
        // is dropped. An unreadable date leaves the picker as it was.
        if (const QDate d = StrToDate(text("日期").left(10)); d.isValid())
            saleDatePicker->setDate(d);
        // A list without the redeemed-money column gives 0, so "=" then takes nothing off 实收款.
        const int redeemed = q->FieldIndex(columns::SaleRedeemedMoney);
        m_redeemedMoney = redeemed < 0 ? 0 : q->Fields(redeemed).AsFloat();
        // This snapshot of the row is what a later correction or delete is checked against.
        m_loaded = RowAsLoaded::FromList(*q, tables::Sales);
        m_saleId = m_loaded.Id();
    });
}

void SalesRecordsScreen::computeTotalClicked()
{
    // Only the arithmetic: a correction never looks at the lot's stock.
    const QString problem = SaleRecordPricingProblem(priceEdit->text(), weightEdit->text());
    if (!problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    // 总金额 as the front desk works it out (SaleAmount); "=" puts it in 实收款 too, as there:
    // the day close counts 实收款.
    const QString total = SaleAmount(priceEdit->text(), weightEdit->text());
    totalEdit->setText(total);
    // As at the front desk, 实收款 takes the total less what the sale's points took off (no money
    // received for it); a credit sale still received nothing.
    if (ComboBox_pay->currentText() != kCredit) {
        // The redeemed money belongs to the loaded sale; with no sale loaded, nothing is taken
        // off.
        const double off = m_saleId >= 0 ? m_redeemedMoney : 0;
        // For example, price 12.5 and weight 4 give a total of 50.00; with 8.00 redeemed on the
        // loaded sale, 实收款 becomes 42.00. On credit, 实收款 is left as typed.
        receivedEdit->setText(off > 0 ? FormatFloat(QStringLiteral("0.00"), StrToFloat(total) - off) : total);
    }
}

// The panel's values are gathered as typed and untrimmed. The lot number edit is not read, so a
// correction never names a different lot.
SaleRecordFields SalesRecordsScreen::fields() const
{
    SaleRecordFields f;
    f.rawNet = teaKindCombo->currentText();
    f.variety = varietyCombo->currentText();
    f.origin = originCombo->currentText();
    f.customer = customerCombo->currentText();
    f.customerType = customerTypeCombo->currentText();
    f.date = saleDatePicker->date();
    f.unitPrice = priceEdit->text();
    f.weight = weightEdit->text();
    f.amount = totalEdit->text();
    f.received = receivedEdit->text();
    f.remark = remarkText->toPlainText();
    f.paymentMethod = ComboBox_pay->currentText();
    return f;
}

// Nothing touches the database until three checks pass in order: a sale is loaded, the input is
// valid, and the user confirms. The row's day is read before the write, so a correction that moves
// a sale from one day to another refreshes the statistics for both days.
void SalesRecordsScreen::modifyClicked()
{
    Guarded(this, [this] {
        if (!Dialogs::RowLoaded(this, m_saleId >= 0))
            return;
        const SaleRecordFields f = fields();
        if (const QString problem = SaleRecordInputProblem(f); !problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定修改此销售记录!")))
            return;
        Connection &conn = g_dataModule->connection;
        // Held as a copy because reloadIfChanged can refill m_loaded through gridCellClicked while
        // this row is still being passed by reference.
        const RowAsLoaded loaded = m_loaded;
        const qint64 key = loaded.Id();
        const QDate before = RowDay(conn, tables::Sales, key);
        const RowWrite done = RunRowWriteOrReport(conn, this, [&] { return CorrectSale(conn, f, loaded); });
        if (done == RowWrite::Refused) {
            reloadIfChanged(loaded);
            return;
        }
        // The row is gone, so nothing stays loaded. The list is still requeried for the key below.
        if (done == RowWrite::NoRow)
            m_saleId = -1;
        salesQuery()->RequeryRow(key);
        // Statistics are refreshed only when the correction was actually written.
        if (done == RowWrite::Done)
            KeepStatisticsCurrent(conn, {before, f.date});
    });
}

void SalesRecordsScreen::reloadIfChanged(const RowAsLoaded &loaded)
{
    // Another counter's change shows in the list and the fields, and the next write goes by it.
    if (ChangedSinceLoaded(*salesQuery(), loaded))
        gridCellClicked();
}

// Unlike modify, the loaded sale is forgotten and the old day's statistics are refreshed on every
// outcome except Refused, NoRow included. The fields are cleared only when the delete was done.
void SalesRecordsScreen::deleteClicked()
{
    Guarded(this, [this] {
        if (!Dialogs::RowLoaded(this, m_saleId >= 0))
            return;
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定删除此销售记录!")))
            return;
        Connection &conn = g_dataModule->connection;
        const RowAsLoaded loaded = m_loaded;
        const qint64 key = loaded.Id();
        const QDate before = RowDay(conn, tables::Sales, key);
        const RowWrite done = RunRowWriteOrReport(conn, this, [&] { return DeleteSale(conn, loaded); });
        if (done == RowWrite::Refused) {
            reloadIfChanged(loaded);
            return;
        }
        m_saleId = -1;
        KeepStatisticsCurrent(conn, {before});
        if (done == RowWrite::Done) {
            for (LabeledEdit *e : {lotNumberEdit, priceEdit, weightEdit, totalEdit})
                e->setText(QString());
            remarkText->clear();
        }
        salesQuery()->RequeryRow(key);
    });
}

// Changing the filter choice clears the typed value, and choosing the date item also resets its
// picker to today.
void SalesRecordsScreen::filterFieldChanged()
{
    filterEdit->clear();
    if (Filter->DateChosen())
        filterDatePicker->setDate(QDate::currentDate());
}

void SalesRecordsScreen::queryClicked()
{
    // Each query narrows 序号 to 30, from the 40 the grid was built with.
    salesGrid->SetColumnWidth(QStringLiteral("序号"), 30);
    // The choice, text and date are read before the run. Afterwards, any choice other than 全部 (0)
    // clears the typed value.
    const int choice = Filter->Choice();
    const QString value = filterEdit->text();
    const QDate date = filterDatePicker->date();
    // A statement the engine refuses leaves the list empty, without a word.
    Silently([&] {
        Filter->Run(salesQuery(), [&](TextMatch match) { return SaleRecordListStatement(choice, value, date, match); });
    });
    if (choice != 0)
        filterEdit->clear();
}

void SalesRecordsScreen::debtTriggered()
{
    Guarded(this, [this] {
        // A sale the counter sold on credit has its debt already: a second one would double it.
        if (m_saleId >= 0) {
            // The stored debt is checked only when a sale is loaded. With no sale loaded, the
            // fields as they stand preset the debt.
            if (const double owed = StoredSaleOwed(g_dataModule->connection, m_saleId); owed > 0) {
                Dialogs::Notice(this, QStringLiteral("这笔销售未付的 ") + FormatFloat(QStringLiteral("0.00"), owed) +
                                          QStringLiteral(" 元已在出售时记为欠款，不能再记一次!"));
                return;
            }
        }
        const QString customer = customerCombo->currentText();
        const QDate date = saleDatePicker->date();
        // The owed amount comes from the total and received as they are typed in the fields, not
        // from the stored row.
        const QString owed = SaleDebtAmount(totalEdit->text(), receivedEdit->text());
        // The window made with this screen, or a fresh one once that has been closed.
        if (!g_debtsWindow)
            g_debtsWindow = new DebtsWindow();
        DebtsWindow *debts = g_debtsWindow;
        debts->show();
        debts->raise();
        debts->activateWindow();
        // After its own show handler, which fills the boxes afresh.
        debts->PresetDebt(customer, date, owed);
    });
}

void SalesRecordsScreen::reprintTriggered()
{
    // This check runs before Guarded, so with no sale loaded no query is made.
    if (!Dialogs::RowLoaded(this, m_saleId >= 0))
        return;
    Guarded(this, [this] {
        // The stored sale, read afresh by its key: what was sold, not what the fields now hold.
        Query record(&g_dataModule->connection, QStringLiteral("reprint"));
        record.Reopen(QStringLiteral("Select * From 销售记录 where ID = ") + QString::number(m_saleId));
        if (record.IsEmpty()) {
            Dialogs::Notice(this, Dialogs::kRowGone);
            return;
        }
        // The receipt carries the current user and the present time, around the stored row's
        // contents.
        const SaleReceipt sale = ReceiptForRecord(record, Client().currentUser, QDateTime::currentDateTime());
        PrintOnDemand(this, [sale](const ReceiptSettings &s) { return SaleReceiptDoc(sale, s); }, ReceiptKind::Sale);
    });
}

void SalesRecordsScreen::exportClicked()
{
    Guarded(this, [this] {
        // A notice follows only when ExportGrid returns true; otherwise nothing is said here.
        if (ExportGrid(salesGrid, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}
