/*
 * Screen for taking in tea lots: a panel of one lot's fields on the left, and a list of stock rows
 * on the right read through g_dataModule->sharedQuery. Clicking a row copies it into the panel and
 * remembers it in m_loaded and m_lotId; m_lotId below 0 means no row is loaded. 进货 records a new
 * lot from the panel. 修改 and 删除 act on the remembered row, and their outcome goes through written.
 * Written then clears the panel or reloads the row, and requeries the list. The filter bar builds
 * list statements from the chosen field with its text or date. The screen also sets SupplierBook's
 * names-changed callback and clears it on close and destruction.
 */
#include "purchasing/intakescreen.h"

#include "contacts/supplierbook.h"
#include "datalayer/clientstate.h"
#include "widgets/labelfor.h"
#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/filterbar.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "datalayer/inifile.h"
#include "widgets/labelededit.h"
#include "datalayer/numbertext.h"
#include "widgets/numerickeyfilter.h"
#include "datalayer/programfolder.h"
#include "datalayer/query.h"
#include "datalayer/changelog.h"
#include "datalayer/transaction.h"
#include "datalayer/settings.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "purchasing/intakestatements.h"
#include "reporting/exportgrid.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

// Cleared by the destructor only while it still points at this screen.
IntakeScreen *g_intakeScreen = nullptr;

namespace {

// The remark box starts with this text and gets it back after each successful write.
const QString kRemarkStart = QStringLiteral("备注：");
const QString kRaw = QStringLiteral("毛茶");
const QString kNet = QStringLiteral("净茶");
// Left edge of the list area; the filter combo, the grid and FormPaint's layout all start from it.
constexpr int kListLeft = 215;

} // namespace

IntakeScreen::IntakeScreen(QWidget *parent) : ListScreen(parent)
{
    setObjectName(QStringLiteral("Form_jh"));
    setWindowTitle(QStringLiteral("进货管理"));
    resize(1140, 769);

    clientBox = FillWithGroupBox(this, "GroupBox1");

    intakeBox = MakeGroupBox(clientBox, "GroupBox2", {5, 5, 201, 760});

    // Each field row moves down by step. 编号 is at 49, 品种 at 80, 产地 at 111, 供应商 at 142, and 毛茶价 at
    // 173.
    int top = 18;
    const int step = 31;
    rawTeaRadio = new QRadioButton(kRaw, intakeBox);
    rawTeaRadio->setObjectName(QStringLiteral("RadioButton1"));
    rawTeaRadio->setGeometry(40, top, 60, 24);
    rawTeaRadio->setChecked(true);
    netTeaRadio = new QRadioButton(kNet, intakeBox);
    netTeaRadio->setObjectName(QStringLiteral("RadioButton2"));
    netTeaRadio->setGeometry(110, top, 60, 24);
    lotNumberEdit = MakeField(intakeBox, "LabeledEdit3", QStringLiteral("编号："), top += step, true);
    varietyCombo = MakeChoice(intakeBox, "ComboBox1", QStringLiteral("品种："), top += step, {}, {});
    originCombo = MakeChoice(intakeBox, "ComboBox3", QStringLiteral("产地："), top += step, {}, {});
    supplierCombo = MakeChoice(intakeBox, "ComboBox5", QStringLiteral("供应商："), top += step, {}, {});
    // Narrowed so the "+" button at x 165 fits beside it on the same row.
    supplierCombo->resize(79, 26);
    supplierBookButton = MakeToolButton(intakeBox, "SpeedButton2", QStringLiteral("+"), {165, top, 28, 26});
    rawPriceEdit = MakeField(intakeBox, "LabeledEdit1", QStringLiteral("毛茶价："), top += step, true, QStringLiteral("0"));
    totalWeightEdit = MakeField(intakeBox, "LabeledEdit7", QStringLiteral("总重量："), top += step, true, QStringLiteral("0"), 155);
    // Placed on the 总重量 row, which MakeField made 155 wide to leave room for it.
    computeTotalButton = MakeToolButton(intakeBox, "SpeedButton3", QStringLiteral("="), {165, top, 28, 26});
    remainingEdit = MakeField(intakeBox, "LabeledEdit14", QStringLiteral("剩余重量："), top += step, true);
    totalEdit = MakeField(intakeBox, "LabeledEdit9", QStringLiteral("总金额："), top += step, true, QStringLiteral("0"));
    for (LabeledEdit *e : {rawPriceEdit, totalWeightEdit, totalEdit})
        SetTextColour(e, Qt::red);
    packagingCombo = MakeChoice(intakeBox, "ComboBox6", QStringLiteral("包装："), top += step,
                           {QStringLiteral("贷装"), QStringLiteral("散装")}, QStringLiteral("贷装"));
    auto *dateLabel = new QLabel(QStringLiteral("入库日期："), intakeBox);
    dateLabel->setGeometry(8, top += step, 70, 26);
    intakeDatePicker = MakeDatePicker(intakeBox, "DateTimePicker1");
    intakeDatePicker->setGeometry(82, top, 111, 26);
    LabelFor(dateLabel, intakeDatePicker);
    handlerEdit = MakeField(intakeBox, "LabeledEdit13", QStringLiteral("经办人："), top += step, true);
    paidEdit = MakeField(intakeBox, "LabeledEdit5", QStringLiteral("实付款："), top += step, true, QStringLiteral("0"));
    salePriceEdit = MakeField(intakeBox, "LabeledEdit_salePrice", QStringLiteral("销售单价："), top += step, true);
    autoNumberCheck = new QCheckBox(ConfigKey::AutoNumber, intakeBox);
    autoNumberCheck->setObjectName(QStringLiteral("CheckBox2"));
    autoNumberCheck->setGeometry(82, top += step, 111, 24);
    // The buttons take the row after the check box.
    top += step;
    purchaseButton = MakeButton(intakeBox, "Button2", QStringLiteral("进货(&A)"), {5, top, 63, 30});
    modifyButton = MakeButton(intakeBox, "Button3", QStringLiteral("修改(&E)"), {69, top, 63, 30});
    deleteButton = MakeButton(intakeBox, "Button4", QStringLiteral("删除(&D)"), {133, top, 63, 30});
    remarkText = new QPlainTextEdit(kRemarkStart, intakeBox);
    TabThroughRemark(remarkText);
    remarkText->setObjectName(QStringLiteral("Memo1"));
    // Placed 38 below the buttons' top: their 30 height plus a gap.
    remarkText->setGeometry(8, top += 38, 185, 100);
    NameFor(remarkText, QStringLiteral("备注"));

    // Only the numeric fields get the filter; the lot number, handler and remark stay free text.
    for (LabeledEdit *e : {rawPriceEdit, paidEdit, totalEdit, remainingEdit, salePriceEdit})
        InstallNumericFilter(e->Edit());
    InstallNumericFilter(totalWeightEdit->Edit(), computeTotalButton);

    filterFieldCombo = new QComboBox(clientBox);
    filterFieldCombo->setObjectName(QStringLiteral("ComboBox2"));
    // Item order matters. The filter items below use indices 1 to 6, and SetDateItems marks index
    // 6, 入库日期, as the date field.
    filterFieldCombo->addItems({QStringLiteral("全部"), QStringLiteral("编号"), QStringLiteral("品种"), QStringLiteral("产地"),
                         QStringLiteral("供应商"), QStringLiteral("经办人"), QStringLiteral("入库日期")});
    filterFieldCombo->setGeometry(kListLeft, 12, 83, 26);
    filterEdit = new QLineEdit(clientBox);
    filterEdit->setObjectName(QStringLiteral("Edit1"));
    filterEdit->setGeometry(302, 12, 150, 26);
    filterDatePicker = MakeDatePicker(clientBox, "DateTimePicker3");
    // Shares the text edit's place; the filter bar is handed both, and SetDatePosition gives the
    // same spot.
    filterDatePicker->setGeometry(302, 12, 150, 26);
    queryButton = MakeButton(clientBox, "Button1", QStringLiteral("查询"), {457, 10, 75, 30});
    exportButton = MakeButton(clientBox, "Button6", QStringLiteral("导出"), {1050, 10, 75, 30});
    Filter = new FilterBar(filterFieldCombo, filterEdit, filterDatePicker, queryButton, this);
    Filter->SetDateItems({6});
    Filter->SetDatePosition({302, 12});

    lotsGrid = new DBGrid(clientBox);
    lotsGrid->setObjectName(QStringLiteral("DBGrid1"));
    lotsGrid->setGeometry(kListLeft, 45, 910, 700);
    const QString kg = QString::fromLatin1(kWeightPattern), money = QStringLiteral("￥,0.00");
    lotsGrid->SetColumns({MakeColumn(QStringLiteral("序号"), {}, 40), MakeColumn(QStringLiteral("编号")),
                         MakeColumn(QStringLiteral("毛净茶")), MakeColumn(QStringLiteral("品种")),
                         MakeColumn(QStringLiteral("产地")), MakeColumn(QStringLiteral("供应商")),
                         WithTotalText(MakeColumn(QStringLiteral("毛茶价"), money)),
                         WithSum(MakeColumn(QStringLiteral("总重量"), kg), kg),
                         WithSum(MakeColumn(QStringLiteral("剩余重量"), kg), kg),
                         WithSum(MakeColumn(QStringLiteral("总金额"), money), money), MakeColumn(QStringLiteral("包装")),
                         MakeColumn(QStringLiteral("入库日期")), MakeColumn(QStringLiteral("经办人")),
                         MakeColumn(QStringLiteral("实付款"), money)});
    // The footer shows the sums and the total text set on the price, weight and amount columns.
    lotsGrid->SetFooterVisible(true);
    lotsGrid->KeepWhole({QStringLiteral("编号")});
    // On a narrow screen these step aside first; the loaded row shows them in the fields.
    lotsGrid->SetNarrowOrder({QStringLiteral("包装"), QStringLiteral("经办人"), QStringLiteral("产地"), QStringLiteral("毛净茶"),
                              QStringLiteral("供应商")});

    gridMenu = new QMenu(this);
    gridMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // Clicks the button, so the menu item goes through the same checks and confirmation as the
    // button.
    deleteAction = AddMenuItem(gridMenu, "D1", QStringLiteral("删除(&D)"), [b = deleteButton] { b->click(); });
    gridMenu->addSeparator();
    reloadAction = Filter->AddReloadItem(gridMenu, QStringLiteral("N1"));
    // Each filter item passes its combo index and a getter for the panel's value of that field, so
    // filtering takes what the loaded row shows.
    filterByLotNumberAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N7"), QStringLiteral("筛选此编号"), 1,
                               [this] { return lotNumberEdit->text(); });
    filterByVarietyAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N5"), QStringLiteral("筛选此品种"), 2,
                               [this] { return varietyCombo->currentText(); });
    filterByOriginAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N6"), QStringLiteral("筛选此产地"), 3,
                               [this] { return originCombo->currentText(); });
    filterBySupplierAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N2"), QStringLiteral("筛选此供应商"), 4,
                               [this] { return supplierCombo->currentText(); });
    filterByHandlerAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N4"), QStringLiteral("筛选此经办人"), 5,
                               [this] { return handlerEdit->text(); });
    filterByIntakeDateAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N3"), QStringLiteral("筛选此入库日期"), 6,
                               [this] { return DateToStr(intakeDatePicker->date()); });
    AttachPopup(lotsGrid, gridMenu);

    connect(lotsGrid, &DBGrid::CellClick, this, &IntakeScreen::gridCellClicked);
    ForgetWhenGone(lotsGrid, m_lotId);
    connect(computeTotalButton, &QToolButton::clicked, this, &IntakeScreen::computeTotalClicked);
    connect(supplierBookButton, &QToolButton::clicked, this, &IntakeScreen::supplierBookClicked);
    connect(purchaseButton, &QPushButton::clicked, this, &IntakeScreen::purchaseClicked);
    connect(modifyButton, &QPushButton::clicked, this, &IntakeScreen::modifyClicked);
    connect(deleteButton, &QPushButton::clicked, this, &IntakeScreen::deleteClicked);
    connect(queryButton, &QPushButton::clicked, this, &IntakeScreen::queryClicked);
    connect(exportButton, &QPushButton::clicked, this, &IntakeScreen::exportClicked);
    connect(autoNumberCheck, &QCheckBox::clicked, this, &IntakeScreen::autoNumberClicked);
    connect(filterFieldCombo, &QComboBox::currentIndexChanged, this, &IntakeScreen::filterFieldChanged);

    // The supplier book, when it closes, hands its names to this screen's supplier box.
    SupplierBook::SupplierNamesChanged = [this](const QStringList &names) { fillSuppliers(names); };

    SetUsedQueries({g_dataModule->sharedQuery, g_dataModule->salesQuery});
    AddGrid(lotsGrid);
    PrepareForm(this);
    // Kept for the screen's life. FormShow reads the auto-number flag through it, and
    // autoNumberClicked writes it.
    m_settings = std::make_unique<IniFile>(DataPath(QStringLiteral("config.ini")));
}

// The callback captures this, so it is cleared before the screen goes; otherwise the supplier book
// would call into a deleted object.
IntakeScreen::~IntakeScreen()
{
    SupplierBook::SupplierNamesChanged = nullptr;
    if (g_intakeScreen == this)
        g_intakeScreen = nullptr;
}

// Clears the callback at close as well, so a supplier book still open cannot refill a closed
// screen's box.
void IntakeScreen::FormClose()
{
    SupplierBook::SupplierNamesChanged = nullptr;
    // The supplier book made for this screen and never shown goes with it.
    if (g_supplierBook && !g_supplierBook->isVisible())
        delete g_supplierBook;
}

// Sizes follow the client area. A client height of 769 gives a 759 panel. With the remark at y 521
// inside it, the remark box gets 759 - 521 - 30 = 208. The grid gets 699 high, and a client width
// of 1140 gives it 915 wide. The export button is kept at the grid's right edge.
void IntakeScreen::FormPaint()
{
    const int h = clientBox->height();
    intakeBox->setGeometry(5, 5, 201, qMax(200, h - 10));
    const int group = intakeBox->height();
    remarkText->resize(remarkText->width(), qMax(30, group - remarkText->y() - 30));
    const int width = qMax(300, clientBox->width() - kListLeft - 10);
    lotsGrid->setGeometry(kListLeft, 45, width, qMax(100, group - 60));
    exportButton->move(kListLeft + width - exportButton->width(), 10);
}

// Each showing resets the date to today, refills the four choices from their tables and presets
// the handler to the current user. It then reopens the list with every lot.
void IntakeScreen::FormShow()
{
    intakeDatePicker->setDate(QDate::currentDate());
    // Clears both items and edit text, so nothing from an earlier showing stays in the boxes.
    for (QComboBox *box : {varietyCombo, originCombo, supplierCombo, packagingCombo}) {
        box->clear();
        box->clearEditText();
    }
    FillChoice(packagingCombo, g_dataModule->salesQuery, QStringLiteral("select 包装 from 包装管理"));
    FillChoice(varietyCombo, g_dataModule->salesQuery, QStringLiteral("select 品种 from 品种管理"));
    FillChoice(originCombo, g_dataModule->salesQuery, QStringLiteral("select 产地 from 产地管理"));
    FillChoice(supplierCombo, g_dataModule->salesQuery, QStringLiteral("select 名称 from 通讯管理 where 类型='供应商'"));
    handlerEdit->setText(Client().currentUser);
    Query *q = g_dataModule->sharedQuery;
    lotsGrid->SetQuery(q);
    q->Reopen(IntakeAllStatement());
    autoNumberCheck->setChecked(AutoNumber(*m_settings));
}

// Keeps whatever the user had typed or chosen, even if the new names no longer hold it.
void IntakeScreen::fillSuppliers(const QStringList &names)
{
    const QString typed = supplierCombo->currentText();
    supplierCombo->clear();
    supplierCombo->addItems(names);
    supplierCombo->setCurrentText(typed);
}

// Copies the current row of sharedQuery into the panel and remembers it as the loaded lot for 修改
// and 删除.
void IntakeScreen::gridCellClicked()
{
    Silently([this] {
        paidEdit->setText(QString());
        totalWeightEdit->setText(QString());
        Query *q = g_dataModule->sharedQuery;
        m_loaded = RowAsLoaded::FromList(*q, tables::Stock);
        m_lotId = m_loaded.Id();
        auto text = [q](const char *name) { return q->FieldByName(QString::fromUtf8(name)).AsString(); };
        lotNumberEdit->setText(text("编号"));
        varietyCombo->setCurrentText(text("品种"));
        originCombo->setCurrentText(text("产地"));
        supplierCombo->setCurrentText(text("供应商"));
        rawPriceEdit->setText(text("毛茶价"));
        totalWeightEdit->setText(text("总重量"));
        remainingEdit->setText(text("剩余重量"));
        totalEdit->setText(text("总金额"));
        packagingCombo->setCurrentText(text("包装"));
        // Only the first 10 characters, the date part, are parsed; an unreadable date leaves the
        // picker as it was.
        const QDate d = StrToDate(text("入库日期").left(10));
        if (d.isValid())
            intakeDatePicker->setDate(d);
        handlerEdit->setText(text("经办人"));
        paidEdit->setText(text("实付款"));
        salePriceEdit->setText(text("销售单价"));
        remarkText->setPlainText(text("备注"));
        (text("毛净茶") == kRaw ? rawTeaRadio : netTeaRadio)->setChecked(true);
    });
}

// Sets the amount and payment from price and total weight. The remaining weight is set last, so a
// refused confirmation still keeps the new amounts.
void IntakeScreen::computeTotalClicked()
{
    Guarded(this, [this] {
        const IntakeAmounts a = ComputeIntakeAmounts(rawPriceEdit->text(), totalWeightEdit->text());
        totalEdit->setText(a.amount);
        paidEdit->setText(a.paid);
        // A loaded lot that was sold from or returned keeps its remaining weight unless the
        // user says otherwise: "修改" would otherwise undo every sale and return of it.
        if (m_lotId >= 0 && LotStockMoved(g_dataModule->connection, m_lotId) &&
            !Dialogs::Confirm(this, kResetRemaining))
            return;
        remainingEdit->setText(a.remaining);
    });
}

// Collects the panel as it stands; the radio buttons give 毛茶 or 净茶 as text.
IntakeFields IntakeScreen::fields() const
{
    IntakeFields f;
    f.lotNumber = lotNumberEdit->text();
    f.variety = varietyCombo->currentText();
    f.origin = originCombo->currentText();
    f.supplier = supplierCombo->currentText();
    f.rawPrice = rawPriceEdit->text();
    f.totalWeight = totalWeightEdit->text();
    f.remaining = remainingEdit->text();
    f.amount = totalEdit->text();
    f.packaging = packagingCombo->currentText();
    f.date = intakeDatePicker->date();
    f.handler = handlerEdit->text();
    f.paid = paidEdit->text();
    f.salePrice = salePriceEdit->text();
    f.remark = remarkText->toPlainText();
    f.rawNet = rawTeaRadio->isChecked() ? kRaw : kNet;
    return f;
}

// When the write is refused and the row changed since it was loaded, the panel is reloaded from
// the current row so the user sees what changed. Done clears the panel. Any other outcome keeps
// the fields but forgets the row. Except for a refusal, the list is requeried.
void IntakeScreen::written(RowWrite done, const RowAsLoaded &loaded)
{
    if (done == RowWrite::Refused) {
        if (ChangedSinceLoaded(*g_dataModule->sharedQuery, loaded))
            gridCellClicked();
        return;
    }
    if (done == RowWrite::Done)
        clearAfterWrite();
    else
        m_lotId = -1;
    g_dataModule->sharedQuery->Requery();
}

// Clears only the per-lot fields; the choices, date, handler and tea-kind radio keep their values.
void IntakeScreen::clearAfterWrite()
{
    for (LabeledEdit *e : {rawPriceEdit, lotNumberEdit, paidEdit, totalWeightEdit, totalEdit, remainingEdit, salePriceEdit})
        e->setText(QString());
    remarkText->setPlainText(kRemarkStart);
    // The panel no longer shows the lot, so a further change or deletion needs a row again.
    m_lotId = -1;
}

// The automatic lot number is filled in before the fields are read, so the input check and the
// record both see it.
void IntakeScreen::purchaseClicked()
{
    Guarded(this, [this] {
        if (autoNumberCheck->isChecked())
            lotNumberEdit->setText(AutoLotNumber(varietyCombo->currentText(), intakeDatePicker->date(), totalWeightEdit->text()));
        const IntakeFields f = fields();
        if (const QString problem = IntakeInputProblem(f); !problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        Connection &conn = g_dataModule->connection;
        // Nothing is written unless the user confirms; written runs only when RecordIntake went
        // through without a reported error.
        if (Dialogs::Confirm(this, QStringLiteral("是否确定购入此商品!")) &&
            RunTogetherOrReport(conn, this, [&] { RecordIntake(conn, f); }))
            written(RowWrite::Done);
    });
}

// With no row loaded, the user is told to choose one before any input check runs.
void IntakeScreen::modifyClicked()
{
    Guarded(this, [this] {
        const IntakeFields f = fields();
        QString problem = m_lotId < 0 ? Dialogs::kChooseRow : IntakeInputProblem(f);
        if (!problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定修改此商品!")))
            return;
        Connection &conn = g_dataModule->connection;
        // A copy, because written may call gridCellClicked, which replaces m_loaded while the
        // write's outcome is still being judged against the lot as it was loaded.
        const RowAsLoaded lot = m_loaded;
        written(RunRowWriteOrReport(conn, this, [&] { return CorrectIntake(conn, f, lot); }), lot);
    });
}

// With an empty lot number the click does nothing at all. With a number but no loaded row, the
// user is told to choose one.
void IntakeScreen::deleteClicked()
{
    Guarded(this, [this] {
        if (lotNumberEdit->text().isEmpty())
            return;
        if (m_lotId < 0) {
            Dialogs::Notice(this, Dialogs::kChooseRow);
            return;
        }
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定删除此商品!")))
            return;
        Connection &conn = g_dataModule->connection;
        const RowAsLoaded lot = m_loaded;
        written(RunRowWriteOrReport(conn, this, [&] { return DeleteIntake(conn, lot); }), lot);
    });
}

// The check box keeps its new state even when the setting could not be saved; only the error is
// shown.
void IntakeScreen::autoNumberClicked()
{
    if (!SetAutoNumber(*m_settings, autoNumberCheck->isChecked()))
        Dialogs::ShowError(this, SettingsNotSaved(*m_settings));
}

// One supplier book is created on first use and reused after that; FormClose deletes it only when
// it is hidden.
void IntakeScreen::supplierBookClicked()
{
    if (!g_supplierBook)
        g_supplierBook = new SupplierBook();
    g_supplierBook->show();
    g_supplierBook->raise();
    g_supplierBook->activateWindow();
}

// Changing the field always clears the text; a date field also starts from today.
void IntakeScreen::filterFieldChanged()
{
    filterEdit->clear();
    if (Filter->DateChosen())
        filterDatePicker->setDate(QDate::currentDate());
}

// The statement builder receives the match mode from the filter bar, with the current choice, text
// and date.
void IntakeScreen::queryClicked()
{
    // A statement the engine refuses leaves the list empty, without a word.
    Silently([this] {
        Filter->Run(g_dataModule->sharedQuery, [this](TextMatch match) {
            return IntakeListStatement(Filter->Choice(), filterEdit->text(), filterDatePicker->date(), match);
        });
    });
}

// The success notice appears only when ExportGrid reports the export done.
void IntakeScreen::exportClicked()
{
    Guarded(this, [this] {
        if (ExportGrid(lotsGrid, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}
