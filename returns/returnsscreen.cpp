/*
 * Builds and drives the tea returns window. The left panel holds the fields of one lot and one
 * return, the upper grid lists stock lots through the shared query, and the lower grid lists
 * returns through the statistics query. Clicking a lot loads its fields and marks it picked.
 * Clicking a return loads that return, keeps its ID and variety in statics, and looks its lot up
 * through a third query without marking it picked. The write buttons rely on m_lotId and
 * m_lotPicked, and after a successful write both lists are requeried and the panel is cleared.
 */
#include "returns/returnsscreen.h"

#include "datalayer/clientstate.h"
#include "widgets/labelfor.h"
#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/filterbar.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "widgets/labelededit.h"
#include "datalayer/numbertext.h"
#include "widgets/numerickeyfilter.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "datalayer/teakinds.h"
#include "reporting/exportgrid.h"
#include "returns/returnstatements.h"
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
#include <QVBoxLayout>

// The destructor resets this only while it still points at the window being destroyed, so a
// pointer to another window is left alone.
ReturnsScreen *g_returnsScreen = nullptr;
// The ID of the return clicked in the lower list, shared by every ReturnsScreen: withdrawClicked
// plans with it, and FormShow and clearAfterWrite empty it through forgetReturn.
QString ReturnsScreen::s_returnId;
// The variety read from the clicked return row itself; the returns menu filters by it because
// varietyEdit then holds the looked-up lot's variety, which is empty when no lot is found.
QString ReturnsScreen::s_returnVariety;

namespace {

// The remark box starts with this prefix and is reset to it after each successful return or
// withdrawal.
const QString kRemarkStart = QStringLiteral("备注：");
// The left edge of both lists and their labels; FormPaint subtracts it and 10 more from the client
// width, so a width of 1140 gives lists 920 wide.
constexpr int kListLeft = 210;

} // namespace

ReturnsScreen::ReturnsScreen(QWidget *parent) : ListScreen(parent)
{
    setObjectName(QStringLiteral("Form_th"));
    setWindowTitle(QStringLiteral("退货管理"));
    resize(1140, 769);

    clientBox = FillWithGroupBox(this, "GroupBox1");

    fieldsBox = MakeGroupBox(clientBox, "GroupBox2", {0, 0, 201, 769});

    // Fields stack 31 px apart from y 20: each top += step moves to the next row, so the rows fall
    // at 20, 51, 82 and so on up to 206 for the raw price.
    int top = 20;
    const int step = 31;
    lotNumberEdit = MakeField(fieldsBox, "LabeledEdit3", QStringLiteral("编号："), top, false, {}, 155);
    // This uses top before it steps, so the look-up button sits on the same row as the number
    // field.
    lookUpButton = MakeToolButton(fieldsBox, "SpeedButton2", QStringLiteral("查"), {165, top, 28, 26});
    varietyEdit = MakeField(fieldsBox, "LabeledEdit5", QStringLiteral("品种："), top += step, false);
    supplierEdit = MakeField(fieldsBox, "LabeledEdit9", QStringLiteral("供应商："), top += step, false);
    totalWeightEdit = MakeField(fieldsBox, "LabeledEdit7", QStringLiteral("总重量："), top += step, false, QStringLiteral("0"));
    remainingEdit = MakeField(fieldsBox, "LabeledEdit4", QStringLiteral("剩余重量："), top += step, false);
    intakeDateEdit = MakeField(fieldsBox, "LabeledEdit13", QStringLiteral("入库日期："), top += step, false);
    rawPriceEdit = MakeField(fieldsBox, "LabeledEdit1", QStringLiteral("毛茶价："), top += step, false, QStringLiteral("0"));
    auto *bevel = new QFrame(fieldsBox);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    // The bevel takes a full step (237), but the tea-kind row after it moves only 12 more (249).
    bevel->setGeometry(8, top += step, 185, 6);
    auto *label6 = new QLabel(QStringLiteral("毛净茶："), fieldsBox);
    label6->setObjectName(QStringLiteral("Label6"));
    label6->setGeometry(8, top += 12, 70, 26);
    teaKindCombo = new QComboBox(fieldsBox);
    teaKindCombo->setObjectName(QStringLiteral("ComboBox6"));
    teaKindCombo->setEditable(true);
    teaKindCombo->addItems({QStringLiteral("毛茶"), QStringLiteral("净茶")});
    teaKindCombo->setCurrentText(QStringLiteral("毛茶"));
    teaKindCombo->setGeometry(82, top, 111, 26);
    LabelFor(label6, teaKindCombo);
    handlerEdit = MakeField(fieldsBox, "LabeledEdit6", QStringLiteral("经办人："), top += step, true);
    returnWeightEdit = MakeField(fieldsBox, "LabeledEdit2", QStringLiteral("退回重量："), top += step, true, QStringLiteral("0"), 155);
    SetTextColour(returnWeightEdit->EditLabel(), Qt::red);
    // top was already stepped by the return weight field, so the = button sits beside that field.
    computeAmountButton = MakeToolButton(fieldsBox, "SpeedButton1", QStringLiteral("="), {165, top, 28, 26});
    returnAmountEdit = MakeField(fieldsBox, "LabeledEdit10", QStringLiteral("退回金额："), top += step, true);
    auto *label2 = new QLabel(QStringLiteral("退回日期："), fieldsBox);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(8, top += step, 70, 26);
    returnDatePicker = MakeDatePicker(fieldsBox, "DateTimePicker2");
    returnDatePicker->setGeometry(82, top, 111, 26);
    SetTextColour(returnDatePicker, Qt::red);
    LabelFor(label2, returnDatePicker);
    // The buttons drop a further 4 px below the date row (373 + 35 = 408), and the remark box
    // follows 40 px below them.
    returnButton = MakeButton(fieldsBox, "Button2", QStringLiteral("退货(&A)"), {8, top += step + 4, 88, 30});
    withdrawButton = MakeButton(fieldsBox, "Button3", QStringLiteral("撤回(&D)"), {105, top, 88, 30});
    remarkText = new QPlainTextEdit(kRemarkStart, fieldsBox);
    TabThroughRemark(remarkText);
    remarkText->setObjectName(QStringLiteral("Memo1"));
    remarkText->setGeometry(8, top += 40, 185, 100);
    NameFor(remarkText, QStringLiteral("备注"));
    // Only the two fields the user types amounts into get the numeric key filter.
    InstallNumericFilter(returnWeightEdit->Edit());
    InstallNumericFilter(returnAmountEdit->Edit());

    // Upper list: every lot.
    lotFilterCombo = new QComboBox(clientBox);
    lotFilterCombo->setObjectName(QStringLiteral("ComboBox7"));
    lotFilterCombo->addItems({QStringLiteral("全部"), QStringLiteral("编号"), QStringLiteral("品种"), QStringLiteral("供应商"),
                         QStringLiteral("入库日期")});
    lotFilterCombo->setGeometry(300, 20, 110, 26);
    lotFilterEdit = new QLineEdit(clientBox);
    lotFilterEdit->setObjectName(QStringLiteral("Edit2"));
    lotFilterEdit->setGeometry(414, 20, 150, 26);
    lotFilterPicker = MakeDatePicker(clientBox, "DateTimePicker1");
    lotFilterPicker->setGeometry(414, 20, 150, 26);
    lotQueryButton = MakeButton(clientBox, "Button4", QStringLiteral("查询"), {570, 18, 75, 30});
    LotFilter = new FilterBar(lotFilterCombo, lotFilterEdit, lotFilterPicker, lotQueryButton, this);
    // The edit and the picker share one rectangle; the filter bar is told that combo item 4, the
    // intake date, is a date item and where the date control goes.
    LotFilter->SetDateItems({4});
    LotFilter->SetDatePosition({414, 20});
    lotsLabel = new QLabel(QStringLiteral("库存中所有商品：↓"), clientBox);
    lotsLabel->setObjectName(QStringLiteral("Label3"));
    lotsLabel->setGeometry(kListLeft, 50, 200, 18);
    lotsGrid = new DBGrid(clientBox);
    lotsGrid->setObjectName(QStringLiteral("DBGrid1"));
    lotsGrid->setGeometry(kListLeft, 68, 920, 350);
    // Both grids' weight columns share this display pattern, and so does the returned-weight sum.
    const QString kg = QString::fromLatin1(kWeightPattern);
    lotsGrid->SetColumns({MakeColumn(QStringLiteral("序号"), {}, 40), MakeColumn(QStringLiteral("编号")),
                         MakeColumn(QStringLiteral("毛净茶")), MakeColumn(QStringLiteral("品种")), MakeColumn(QStringLiteral("供应商")),
                         MakeColumn(QStringLiteral("毛茶价")), MakeColumn(QStringLiteral("总重量"), kg),
                         MakeColumn(QStringLiteral("总金额")), MakeColumn(QStringLiteral("剩余重量"), kg),
                         MakeColumn(QStringLiteral("入库日期")), MakeColumn(QStringLiteral("经办人")), MakeColumn(QStringLiteral("配茶"))});
    lotsGrid->SetFooterVisible(false);

    // Lower list: every return, with its totals.
    returnFilterCombo = new QComboBox(clientBox);
    returnFilterCombo->setObjectName(QStringLiteral("ComboBox1"));
    returnFilterCombo->addItems({QStringLiteral("全部"), QStringLiteral("编号"), QStringLiteral("品种"), QStringLiteral("供应商"),
                         QStringLiteral("经办人"), QStringLiteral("退回日期")});
    returnFilterCombo->setGeometry(300, 428, 110, 26);
    returnFilterEdit = new QLineEdit(clientBox);
    returnFilterEdit->setObjectName(QStringLiteral("Edit1"));
    returnFilterEdit->setGeometry(414, 428, 150, 26);
    returnFilterPicker = MakeDatePicker(clientBox, "DateTimePicker3");
    returnFilterPicker->setGeometry(414, 428, 150, 26);
    returnQueryButton = MakeButton(clientBox, "Button5", QStringLiteral("查询"), {570, 426, 75, 30});
    exportButton = MakeButton(clientBox, "Button1", QStringLiteral("导出"), {650, 426, 75, 30});
    ReturnFilter = new FilterBar(returnFilterCombo, returnFilterEdit, returnFilterPicker, returnQueryButton, this);
    // Item 5 of this combo is the return date.
    ReturnFilter->SetDateItems({5});
    ReturnFilter->SetDatePosition({414, 428});
    returnsLabel = new QLabel(QStringLiteral("已经退回的商品：↓"), clientBox);
    returnsLabel->setObjectName(QStringLiteral("Label1"));
    returnsLabel->setGeometry(kListLeft, 458, 200, 18);
    returnsGrid = new DBGrid(clientBox);
    returnsGrid->setObjectName(QStringLiteral("DBGrid2"));
    returnsGrid->setGeometry(kListLeft, 476, 920, 280);
    returnsGrid->SetColumns({MakeColumn(QStringLiteral("序号"), {}, 40), MakeColumn(QStringLiteral("编号")), MakeColumn(QStringLiteral("品种")),
                         MakeColumn(QStringLiteral("供应商")), WithTotalText(MakeColumn(QStringLiteral("毛净茶"))),
                         WithSum(MakeColumn(QStringLiteral("退回重量"), kg), kg),
                         WithSum(MakeColumn(QStringLiteral("退回金额")), QStringLiteral("￥,0.00")), MakeColumn(QStringLiteral("退回日期")),
                         MakeColumn(QStringLiteral("经办人"))});
    // The footer is shown only for the returns list, whose weight and amount columns carry sums
    // and whose tea-kind column carries the total label.
    returnsGrid->SetFooterVisible(true);

    lotsMenu = new QMenu(this);
    lotsMenu->setObjectName(QStringLiteral("PopupMenu1"));
    reloadLotsAction = LotFilter->AddReloadItem(lotsMenu, QStringLiteral("N2"));
    filterByLotNumberAction = LotFilter->AddFilterItem(lotsMenu, QStringLiteral("N3"), QStringLiteral("筛选此编号"), 1,
                                  [this] { return lotNumberEdit->text(); });
    filterByVarietyAction = LotFilter->AddFilterItem(lotsMenu, QStringLiteral("N4"), QStringLiteral("筛选此品种"), 2,
                                  [this] { return varietyEdit->text(); });
    filterBySupplierAction = LotFilter->AddFilterItem(lotsMenu, QStringLiteral("N6"), QStringLiteral("筛选此供应商"), 3,
                                  [this] { return supplierEdit->text(); });
    filterByIntakeDateAction = LotFilter->AddFilterItem(lotsMenu, QStringLiteral("N8"), QStringLiteral("筛选此入库日期"), 4,
                                  [this] { return intakeDateEdit->text(); });

    returnsMenu = new QMenu(this);
    returnsMenu->setObjectName(QStringLiteral("PopupMenu2"));
    // The menu item clicks the button, so both take the same path through withdrawClicked.
    withdrawAction = AddMenuItem(returnsMenu, "D1", QStringLiteral("撤回(&D)"), [b = withdrawButton] { b->click(); });
    separatorAction = returnsMenu->addSeparator();
    separatorAction->setObjectName(QStringLiteral("N1"));
    reloadReturnsAction = ReturnFilter->AddReloadItem(returnsMenu, QStringLiteral("N5"));
    filterReturnsByLotNumberAction = ReturnFilter->AddFilterItem(returnsMenu, QStringLiteral("N7"), QStringLiteral("筛选此编号"), 1,
                                     [this] { return lotNumberEdit->text(); });
    filterReturnsByVarietyAction = ReturnFilter->AddFilterItem(returnsMenu, QStringLiteral("N9"), QStringLiteral("筛选此品种"), 2,
                                     [] { return s_returnVariety; });
    filterReturnsBySupplierAction = ReturnFilter->AddFilterItem(returnsMenu, QStringLiteral("N11"), QStringLiteral("筛选此供应商"), 3,
                                      [this] { return supplierEdit->text(); });
    filterByHandlerAction = ReturnFilter->AddFilterItem(returnsMenu, QStringLiteral("N12"), QStringLiteral("筛选此经办人"), 4,
                                      [this] { return handlerEdit->text(); });
    // The return date reaches the filter as text through DateToStr.
    filterByReturnDateAction = ReturnFilter->AddFilterItem(returnsMenu, QStringLiteral("N13"), QStringLiteral("筛选此退回日期"), 5,
                                      [this] { return DateToStr(returnDatePicker->date()); });
    AttachPopup(lotsGrid, lotsMenu);
    AttachPopup(returnsGrid, returnsMenu);

    connect(lotsGrid, &DBGrid::CellClick, this, &ReturnsScreen::lotsGridCellClicked);
    connect(returnsGrid, &DBGrid::CellClick, this, &ReturnsScreen::returnsGridCellClicked);
    ForgetWhenGone(lotsGrid, m_lotId);
    ForgetWhenGone(returnsGrid, s_returnId);
    // A number changed in the box no longer names the lot loaded: the return needs a lot clicked.
    connect(lotNumberEdit->Edit(), &QLineEdit::textChanged, this, [this] {
        m_lotId = -1;
        m_lotPicked = false;
    });
    connect(computeAmountButton, &QToolButton::clicked, this, &ReturnsScreen::computeAmountClicked);
    connect(lookUpButton, &QToolButton::clicked, this, &ReturnsScreen::lookUpClicked);
    connect(returnButton, &QPushButton::clicked, this, &ReturnsScreen::returnClicked);
    connect(withdrawButton, &QPushButton::clicked, this, &ReturnsScreen::withdrawClicked);
    connect(lotQueryButton, &QPushButton::clicked, this, &ReturnsScreen::lotQueryClicked);
    connect(returnQueryButton, &QPushButton::clicked, this, &ReturnsScreen::returnQueryClicked);
    connect(exportButton, &QPushButton::clicked, this, &ReturnsScreen::exportClicked);

    SetUsedQueries({g_dataModule->statisticsQuery, g_dataModule->sharedQuery});
    AddGrid(lotsGrid);
    AddGrid(returnsGrid);
    PrepareForm(this);
    // Runs after PrepareForm, so the return date starts at today.
    returnDatePicker->setDate(QDate::currentDate());
}

ReturnsScreen::~ReturnsScreen()
{
    if (g_returnsScreen == this)
        g_returnsScreen = nullptr;
}

// Lays the window out again from the client box size. The field panel takes the full height. The
// remark box runs to 30 px above the bottom and is at least 30 tall. Both lists widen to the space
// right of kListLeft, at least 200. The lower list runs to 10 px above the bottom, at least 60, so
// a 769-high box gives it 769 − 476 − 10 = 283.
void ReturnsScreen::FormPaint()
{
    const int h = clientBox->height();
    const int w = qMax(200, clientBox->width() - kListLeft - 10);
    fieldsBox->setGeometry(0, 0, 201, h);
    remarkText->resize(remarkText->width(), qMax(30, h - remarkText->y() - 30));
    lotsGrid->resize(w, lotsGrid->height());
    returnsGrid->resize(w, qMax(60, h - returnsGrid->y() - 10));
}

// Each time the window is shown, this rebinds both grids to their queries and reloads both lists:
// lots newest first, and returns with choice 0, the unfiltered item of the combo.
void ReturnsScreen::FormShow()
{
    forgetReturn(); // a return clicked in a window closed since is not on screen
    handlerEdit->setText(Client().currentUser);
    lotsGrid->SetQuery(g_dataModule->sharedQuery);
    returnsGrid->SetQuery(g_dataModule->statisticsQuery);
    Query *lots = g_dataModule->sharedQuery;
    lots->Reopen(QStringLiteral("Select ") + ReturnLotColumnList() + QStringLiteral(" From 库存管理 Order By ID DESC"));
    Query *returns = g_dataModule->statisticsQuery;
    returns->Reopen(ReturnsListStatement(0, {}, {}));
}

// Loads the lot under the cursor into the panel and marks it picked, clearing the return weight
// and amount so values from another row are not carried over.
void ReturnsScreen::lotsGridCellClicked()
{
    Silently([this] {
        returnWeightEdit->setText(QString());
        returnAmountEdit->setText(QString());
        Query *q = g_dataModule->sharedQuery;
        lotNumberEdit->setText(q->FieldByName(QStringLiteral("编号")).AsString());
        // after the number: its change forgets whatever lot was loaded before
        m_lotId = q->CurrentKey();
        // A CurrentKey below 0 leaves the lot unpicked, so returnClicked will ask for a row.
        m_lotPicked = m_lotId >= 0;
        teaKindCombo->setCurrentText(q->FieldByName(QStringLiteral("毛净茶")).AsString());
        varietyEdit->setText(q->FieldByName(QStringLiteral("品种")).AsString());
        supplierEdit->setText(q->FieldByName(QStringLiteral("供应商")).AsString());
        rawPriceEdit->setText(q->FieldByName(QStringLiteral("毛茶价")).AsString());
        totalWeightEdit->setText(q->FieldByName(QStringLiteral("总重量")).AsString());
        remainingEdit->setText(q->FieldByName(QStringLiteral("剩余重量")).AsString());
        intakeDateEdit->setText(q->FieldByName(QStringLiteral("入库日期")).AsString());
    });
}

// Loads the clicked return, then finds its lot by number and 库存ID through dayStatisticsQuery. The
// lot fields come from that lookup, not from the return row, and are emptied when no lot is found.
void ReturnsScreen::returnsGridCellClicked()
{
    Silently([this] {
        Query *q = g_dataModule->statisticsQuery;
        if (q->IsEmpty())
            return;
        s_returnId = q->FieldByName(QStringLiteral("ID")).AsString();
        s_returnVariety = q->FieldByName(QStringLiteral("品种")).AsString();
        lotNumberEdit->setText(q->FieldByName(QStringLiteral("编号")).AsString());
        teaKindCombo->setCurrentText(q->FieldByName(QStringLiteral("毛净茶")).AsString());
        returnWeightEdit->setText(q->FieldByName(QStringLiteral("退回重量")).AsString());
        returnAmountEdit->setText(q->FieldByName(QStringLiteral("退回金额")).AsString());
        const QDate d = q->FieldByName(QStringLiteral("退回日期")).AsDateTime().date();
        // An invalid date leaves the picker on whatever date it held.
        if (d.isValid())
            returnDatePicker->setDate(d);
        remarkText->setPlainText(q->FieldByName(QStringLiteral("备注")).AsString());

        // A lot reached through a return is loaded but not picked, so withdrawClicked passes no
        // lot for it.
        m_lotPicked = false;
        Query *lot = g_dataModule->dayStatisticsQuery;
        lot->Reopen(ReturnLotOfReturnStatement(lotNumberEdit->text(), q->FieldByName(QStringLiteral("库存ID")).AsString()));
        const bool found = !lot->IsEmpty();
        auto value = [&](const char *name) {
            return found ? lot->FieldByName(QString::fromUtf8(name)).AsString() : QString();
        };
        lotNumberEdit->setText(found ? value("编号") : QString());
        // This is set after the number's second setText, whose change handler would otherwise
        // reset it to -1.
        m_lotId = found ? lot->CurrentKey() : -1;
        varietyEdit->setText(value("品种"));
        supplierEdit->setText(value("供应商"));
        rawPriceEdit->setText(value("毛茶价"));
        totalWeightEdit->setText(value("总重量"));
        remainingEdit->setText(value("剩余重量"));
        intakeDateEdit->setText(value("入库日期"));
    });
}

// Checks the price and weight first. The amount is their product to two places, for example a
// price of 12.5 and a weight of 3 give 37.50.
void ReturnsScreen::computeAmountClicked()
{
    Guarded(this, [this] {
        const QString problem = ReturnPricingProblem(rawPriceEdit->text(), returnWeightEdit->text());
        if (!problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        returnAmountEdit->setText(
            FormatFloat(QStringLiteral("0.00"), StrToFloat(rawPriceEdit->text()) * StrToFloat(returnWeightEdit->text())));
    });
}

// Shows the lot with the typed number in the upper list. This method is not wrapped in Guarded, so
// a query failure is caught here and reported with the trimmed number.
void ReturnsScreen::lookUpClicked()
{
    try {
        Query *q = g_dataModule->sharedQuery;
        q->Reopen(ReturnSingleLotStatement(lotNumberEdit->text()));
    } catch (const std::exception &e) {
        // whatever the list shows now, no lot of it is loaded
        m_lotId = -1;
        m_lotPicked = false;
        Dialogs::ShowError(this, Dialogs::LookUpFailed(lotNumberEdit->text().trimmed(), QString::fromUtf8(e.what())));
    }
}

// The checks run in order and only the first problem found is shown: the tea kind, then the
// remaining weight against the return weight and amount, then that a lot is loaded.
void ReturnsScreen::returnClicked()
{
    Guarded(this, [this] {
        QString problem = RawNetProblem(teaKindCombo->currentText());
        if (problem.isEmpty())
            problem = ReturnInputProblem(remainingEdit->text(), returnWeightEdit->text(), returnAmountEdit->text());
        if (problem.isEmpty() && m_lotId < 0)
            problem = Dialogs::kChooseRow;
        if (!problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定退回此商品!")))
            return;
        ReturnFields r;
        r.lotNumber = lotNumberEdit->text();
        r.variety = varietyEdit->text();
        r.supplier = supplierEdit->text();
        r.rawNet = teaKindCombo->currentText();
        r.weight = returnWeightEdit->text();
        r.date = returnDatePicker->date();
        r.amount = returnAmountEdit->text();
        r.handler = handlerEdit->text();
        r.remark = remarkText->toPlainText();
        Connection &conn = g_dataModule->connection;
        // When ReportTogether returns false, the panel keeps its input for another try.
        if (!ReportTogether(RecordReturn(r, m_lotId, conn), conn, this))
            return;
        // Lots are requeried to show the new remaining weight, then the panel is cleared, then the
        // returns list is requeried to show the new return.
        g_dataModule->sharedQuery->Requery();
        clearAfterWrite();
        g_dataModule->statisticsQuery->Requery();
    });
}

void ReturnsScreen::withdrawClicked()
{
    Guarded(this, [this] {
        Connection &conn = g_dataModule->connection;
        // The lot is passed only when it was clicked in the upper list; otherwise -1 is passed.
        const Withdrawal w = PlanWithdrawal(s_returnId, m_lotPicked ? m_lotId : -1, conn);
        if (!w.problem.isEmpty()) {
            Dialogs::Notice(this, w.problem);
            // A lot number in the plan is reopened in the upper list so one of its lots can be
            // clicked, which sets m_lotPicked for the next try.
            if (!w.lotNumber.isEmpty()) {
                // The lots to pick from, in the list above.
                Query *lots = g_dataModule->sharedQuery;
                lots->Reopen(ReturnSingleLotStatement(w.lotNumber));
            }
            return;
        }
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定删除此退回商品!")))
            return;
        if (!ReportTogether(Withdraw(w, conn), conn, this)) {
            // Withdrawn at another counter meanwhile: the return leaves the list and the lot
            // shows the weight that came back.
            g_dataModule->statisticsQuery->RequeryRow(w.returnId);
            g_dataModule->sharedQuery->RequeryRow(w.lotId);
            return;
        }
        clearAfterWrite();
        g_dataModule->sharedQuery->Requery();
        g_dataModule->statisticsQuery->Requery();
    });
}

// Empties every panel field, the handler included (FormShow fills it again), restores the remark
// prefix, and drops both the lot and the return, so a later write cannot reuse them.
void ReturnsScreen::clearAfterWrite()
{
    for (LabeledEdit *e : {lotNumberEdit, varietyEdit, supplierEdit, totalWeightEdit, remainingEdit, intakeDateEdit,
                           rawPriceEdit, handlerEdit, returnWeightEdit, returnAmountEdit})
        e->setText(QString());
    remarkText->setPlainText(kRemarkStart);
    m_lotId = -1;
    m_lotPicked = false;
    forgetReturn();
}

void ReturnsScreen::forgetReturn()
{
    s_returnId.clear();
    s_returnVariety.clear();
}

// Reads the filter choice, text and date, then lets the filter bar run the lot list with a
// statement built for each text match it asks for, then clears the text box.
void ReturnsScreen::lotQueryClicked()
{
    Guarded(this, [this] {
        const int choice = LotFilter->Choice();
        const QString value = lotFilterEdit->text();
        const QDate date = lotFilterPicker->date();
        LotFilter->Run(g_dataModule->sharedQuery,
                       [&](TextMatch match) { return ReturnLotListStatement(choice, value, date, match); });
        lotFilterEdit->clear();
    });
}

// Works like lotQueryClicked, but for the returns list and its own filter bar.
void ReturnsScreen::returnQueryClicked()
{
    Guarded(this, [this] {
        const int choice = ReturnFilter->Choice();
        const QString value = returnFilterEdit->text();
        const QDate date = returnFilterPicker->date();
        ReturnFilter->Run(g_dataModule->statisticsQuery,
                          [&](TextMatch match) { return ReturnsListStatement(choice, value, date, match); });
        returnFilterEdit->clear();
    });
}

// The success notice appears only when ExportGrid returns true.
void ReturnsScreen::exportClicked()
{
    Guarded(this, [this] {
        if (ExportGrid(returnsGrid, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}
