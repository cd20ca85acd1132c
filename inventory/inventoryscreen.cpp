/*
 * The inventory screen, with a stock tab and a blend tab. Clicking a stock row loads the lot into
 * the side panel: its fields, remark, raw or net radio and, for raw tea, the average yield of
 * earlier cleanings offered at the top of the yield box. Correct and delete go through writeStock,
 * which writes against the row as it was loaded and then requeries the stock and blend lists. The
 * cleaning, stocktaking, packing and stock history windows are each made once, kept in globals and
 * reused. FormShow opens the config file and the shared queries, and after each reset or row
 * change of the stock query markLowStock tints the rows of varieties below their minimum stock.
 */
#include "inventory/inventoryscreen.h"
#include "stocktaking/stocktakingwindow.h"

#include "audit/stockhistorywindow.h"
#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/filterbar.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "datalayer/inifile.h"
#include "widgets/labelededit.h"
#include "widgets/labelfor.h"
#include "datalayer/numbertext.h"
#include "widgets/numerickeyfilter.h"
#include "datalayer/programfolder.h"
#include "datalayer/query.h"
#include "datalayer/changelog.h"
#include "datalayer/settings.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "inventory/blendstatements.h"
#include "inventory/blendstock.h"
#include "inventory/blendportiondialog.h"
#include "inventory/cleaningwindow.h"
#include "inventory/cleaning.h"
#include "labels/packingwindow.h"
#include "inventory/lowstock.h"
#include "inventory/stockstatements.h"
#include "reporting/exportgrid.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

InventoryScreen *g_inventoryScreen = nullptr;

namespace {

// The remark box starts with this text and returns to it whenever the stock fields are reset.
const QString kRemarkStart = QStringLiteral("备注：");
const QColor kMaroon(128, 0, 0);
// Fill of grid rows whose variety is in m_lowVarieties.
const QColor kRunningLow(255, 205, 180); // lots of a variety below its minimum stock
// The yield box's item that holds the average of earlier cleanings.
constexpr int kAverageRole = Qt::UserRole + 1;

} // namespace

InventoryScreen::InventoryScreen(QWidget *parent) : ListScreen(parent)
{
    setObjectName(QStringLiteral("Form_kc"));
    setWindowTitle(QStringLiteral("库存管理"));
    resize(1140, 769);

    // Page 0 is the stock tab and page 1 the blend tab; the two lines below rely on that order.
    screenTabs = FillWithPages(this, {QStringLiteral("库存管理"), QStringLiteral("配茶管理")});
    stockPage = screenTabs->widget(0);
    blendPage = screenTabs->widget(1);

    buildStockTab();
    buildBlendTab();

    SetUsedQueries({g_dataModule->sharedQuery, g_dataModule->salesQuery});
    AddGrid(stockGrid);
    AddGrid(blendsGrid);
    AddGrid(allStockGrid);
    PrepareForm(this);
    // After PrepareForm the divider is put back at y 5 and sized to the panel's height less 10,
    // the same rule FormPaint keeps on resize.
    stockDivider->setGeometry(stockDivider->x(), 5, stockDivider->width(), stockBox->height() - 10);
    // Three equal columns and a slightly narrower last one, so no scroll bar appears.
    const int quarter = portionList->width() / 4;
    for (int c = 0; c < 3; ++c)
        portionList->setColumnWidth(c, quarter);
    // With a list 400 px wide the columns are 100, 100, 100 and 95.
    portionList->setColumnWidth(3, quarter - 5);
    blendDatePicker->setDate(QDate::currentDate());
}

InventoryScreen::~InventoryScreen()
{
    // The component dialog was made for this screen and goes with it, and so do the cleaning and packing windows.
    delete g_blendPortionDialog;
    delete g_cleaningWindow;
    delete g_packingWindow;
    // Cleared only while the global still points to this screen.
    if (g_inventoryScreen == this)
        g_inventoryScreen = nullptr;
}

void InventoryScreen::buildStockTab()
{
    auto *row = new QHBoxLayout(stockPage);
    row->setContentsMargins(2, 2, 2, 2);
    stockBox = new QGroupBox;
    stockBox->setObjectName(QStringLiteral("GroupBox1"));
    // The panel is fixed at 240 px and placed in a scroll area, so a short window scrolls the
    // panel instead of squeezing its fields.
    stockBox->setFixedWidth(240);
    row->addWidget(ScrollablePanel(stockPage, stockBox));
    // Resizing the panel calls FormPaint through eventFilter, which stretches the note box and the
    // divider.
    stockBox->installEventFilter(this); // the note box follows the panel's height
    stockDivider = new QFrame(stockBox);
    stockDivider->setObjectName(QStringLiteral("Bevel2"));
    stockDivider->setFrameShape(QFrame::VLine);
    stockDivider->setFrameShadow(QFrame::Sunken);
    stockDivider->setGeometry(233, 5, 4, 690);

    int top = 18;
    const int step = 31;
    rawTeaRadio = new QRadioButton(QStringLiteral("毛茶"), stockBox);
    rawTeaRadio->setObjectName(QStringLiteral("RadioButton1"));
    rawTeaRadio->setGeometry(30, top, 70, 24);
    // Raw tea is checked by default; a loaded row sets the radios from its 毛净茶, and cleanClicked
    // only proceeds when raw is checked.
    rawTeaRadio->setChecked(true);
    netTeaRadio = new QRadioButton(QStringLiteral("净茶"), stockBox);
    netTeaRadio->setObjectName(QStringLiteral("RadioButton2"));
    netTeaRadio->setGeometry(110, top, 70, 24);
    lotNumberEdit = MakeField(stockBox, "LabeledEdit3", QStringLiteral("编号："), top += step, false);
    varietyEdit = MakeField(stockBox, "LabeledEdit18", QStringLiteral("品种："), top += step, false);
    originEdit = MakeField(stockBox, "LabeledEdit19", QStringLiteral("产地："), top += step, false);
    supplierEdit = MakeField(stockBox, "LabeledEdit20", QStringLiteral("供应商："), top += step, false);
    rawPriceEdit = MakeField(stockBox, "LabeledEdit1", QStringLiteral("毛茶价："), top += step, false, QStringLiteral("0"));
    totalWeightEdit = MakeField(stockBox, "LabeledEdit7", QStringLiteral("总重量："), top += step, false, QStringLiteral("0"));
    totalEdit = MakeField(stockBox, "LabeledEdit8", QStringLiteral("总金额："), top += step, false);
    packagingEdit = MakeField(stockBox, "LabeledEdit21", QStringLiteral("包装："), top += step, false);
    intakeDateEdit = MakeField(stockBox, "LabeledEdit22", QStringLiteral("入库日期："), top += step, false);
    paidEdit = MakeField(stockBox, "LabeledEdit15", QStringLiteral("实付款："), top += step, false, QStringLiteral("0"));
    handlerEdit = MakeField(stockBox, "LabeledEdit14", QStringLiteral("经办人："), top += step, false);
    netPriceEdit = MakeField(stockBox, "LabeledEdit16", QStringLiteral("净茶价："), top += step, true, {}, 150);
    yieldCombo = new QComboBox(stockBox);
    yieldCombo->setObjectName(QStringLiteral("ComboBox4"));
    // Yields as discounts from 10.0折 down to 5.0折 in half steps, with 8.0折 preselected;
    // yieldChosen turns the chosen one into a net price.
    yieldCombo->addItems({QStringLiteral("10.0折"), QStringLiteral("9.5折"), QStringLiteral("9.0折"), QStringLiteral("8.5折"),
                         QStringLiteral("8.0折"), QStringLiteral("7.5折"), QStringLiteral("7.0折"), QStringLiteral("6.5折"),
                         QStringLiteral("6.0折"), QStringLiteral("5.5折"), QStringLiteral("5.0折")});
    yieldCombo->setCurrentText(QStringLiteral("8.0折"));
    // Sits on the same row as the net price field, which is narrowed to 150 px to leave room for
    // it.
    yieldCombo->setGeometry(162, top, 66, 26);
    NameFor(yieldCombo, QStringLiteral("净茶率"));
    averageYieldLabel = new QLabel(stockBox);
    averageYieldLabel->setObjectName(QStringLiteral("Label3"));
    // The average note sits 27 px below the yield row; the extra 18 px added to top next keeps the
    // sale price field from covering it.
    averageYieldLabel->setGeometry(8, top + 27, 220, 18);
    top += 18;
    salePriceEdit = MakeField(stockBox, "LabeledEdit13", QStringLiteral("销售单价："), top += step, true);
    // Narrowed to 185 px so the clear button fits beside it at x 198.
    remainingEdit = MakeField(stockBox, "LabeledEdit2", QStringLiteral("剩余重量："), top += step, true, QStringLiteral("0"), 185);
    clearRemainingButton = MakeButton(stockBox, "Button4", QStringLiteral("X"), {198, top, 30, 26});
    for (LabeledEdit *e : {lotNumberEdit, varietyEdit, originEdit, supplierEdit, rawPriceEdit, totalWeightEdit,
                           totalEdit, packagingEdit, intakeDateEdit, paidEdit, handlerEdit})
        SetTextColour(e, kMaroon);
    for (LabeledEdit *e : {netPriceEdit, salePriceEdit, remainingEdit})
        SetTextColour(e, Qt::red);
    // Only money and weight fields get the numeric filter; names, dates and the lot number take
    // any text.
    for (LabeledEdit *e : {rawPriceEdit, totalWeightEdit, totalEdit, paidEdit, netPriceEdit, salePriceEdit, remainingEdit})
        InstallNumericFilter(e->Edit());
    correctButton = MakeButton(stockBox, "Button3", QStringLiteral("修改(&E)"), {8, top += step + 4, 106, 30});
    deleteButton = MakeButton(stockBox, "Button1", QStringLiteral("删除(&D)"), {122, top, 106, 30});
    cleanButton = MakeButton(stockBox, "Button13", QStringLiteral("毛茶加工"), {8, top += 36, 106, 30});
    countButton = MakeButton(stockBox, "Button_pd", QStringLiteral("盘点"), {122, top, 106, 30});
    countButton->setToolTip(QStringLiteral("打开盘点窗口；已选的批次放入“选定批次”"));
    packButton = MakeButton(stockBox, "Button_labels", QStringLiteral("分装标签"), {8, top += 36, 106, 30});
    packButton->setToolTip(QStringLiteral("把选中的一批茶分装成袋，称重并打印每袋的标签"));
    remarkText = new QPlainTextEdit(kRemarkStart, stockBox);
    TabThroughRemark(remarkText);
    remarkText->setObjectName(QStringLiteral("Memo1"));
    remarkText->setGeometry(8, top += 40, 220, 100);
    NameFor(remarkText, QStringLiteral("备注"));
    // The note box is sized to the panel's height less its top less 10, so top + 70 guarantees it
    // at least 60 px.
    stockBox->setMinimumHeight(top + 70); // a note box of a few lines at least

    auto *right = new QVBoxLayout;
    row->addLayout(right, 1);
    auto *bar = new QHBoxLayout;
    right->addLayout(bar);
    stockFilterCombo = new QComboBox(stockPage);
    stockFilterCombo->setObjectName(QStringLiteral("ComboBox7"));
    stockFilterCombo->addItems({QStringLiteral("全部"), QStringLiteral("售完"), QStringLiteral("未完"), QStringLiteral("编号"),
                         QStringLiteral("品种"), QStringLiteral("产地"), QStringLiteral("供应商"), QStringLiteral("经办人"),
                         QStringLiteral("入库日期")});
    stockFilterEdit = new QLineEdit(stockPage);
    stockFilterEdit->setObjectName(QStringLiteral("Edit2"));
    stockFilterPicker = MakeDatePicker(stockPage, "DateTimePicker4");
    stockQueryButton = new QPushButton(QStringLiteral("查询"), stockPage);
    stockQueryButton->setObjectName(QStringLiteral("Button5"));
    exportButton = new QPushButton(QStringLiteral("导出"), stockPage);
    exportButton->setObjectName(QStringLiteral("Button10"));
    bar->addWidget(stockFilterCombo);
    bar->addWidget(stockFilterEdit);
    bar->addWidget(stockFilterPicker);
    bar->addWidget(stockQueryButton);
    lowStockLabel = new QLabel(stockPage);
    lowStockLabel->setObjectName(QStringLiteral("Label4"));
    SetTextColour(lowStockLabel, Qt::red);
    bar->addWidget(lowStockLabel);
    bar->addStretch(1);
    bar->addWidget(exportButton);
    // The filter entry for intake date takes its value from the date picker instead of the text
    // box.
    StockFilter = new FilterBar(stockFilterCombo, stockFilterEdit, stockFilterPicker, stockQueryButton, this);
    StockFilter->SetDateItems({int(InventoryFilterEntry::IntakeDate)});

    stockGrid = new DBGrid(stockPage);
    stockGrid->setObjectName(QStringLiteral("DBGrid1"));
    right->addWidget(stockGrid, 1);
    const QString kg = QString::fromLatin1(kWeightPattern), money = QStringLiteral("￥,0.00");
    stockGrid->SetColumns({MakeColumn(QStringLiteral("序号"), {}, 40), MakeColumn(QStringLiteral("编号")),
                         MakeColumn(QStringLiteral("毛净茶")), MakeColumn(QStringLiteral("品种")),
                         MakeColumn(QStringLiteral("产地")), MakeColumn(QStringLiteral("供应商")),
                         WithTotalText(MakeColumn(QStringLiteral("毛茶价"), money)),
                         WithSum(MakeColumn(QStringLiteral("总重量")), kg),
                         WithSumOf(MakeColumn(QStringLiteral("总金额"), money), QStringLiteral("计入金额"), money),
                         MakeColumn(QStringLiteral("净茶价"), money), WithSum(MakeColumn(QStringLiteral("剩余重量")), kg),
                         MakeColumn(QStringLiteral("销售单价"), money), MakeColumn(QStringLiteral("包装")),
                         MakeColumn(QStringLiteral("入库日期")), MakeColumn(QStringLiteral("经办人")),
                         WithSum(MakeColumn(QStringLiteral("实付款"), money), money)});
    stockGrid->SetRowColours(true);
    stockGrid->SetFooterVisible(true);
    stockGrid->KeepWhole({QStringLiteral("编号")});
    // On a narrow screen these step aside first; the loaded row shows them in the fields.
    stockGrid->SetNarrowOrder({QStringLiteral("包装"), QStringLiteral("经办人"), QStringLiteral("产地"),
                             QStringLiteral("毛净茶"), QStringLiteral("供应商"), QStringLiteral("净茶价"),
                             QStringLiteral("销售单价"), QStringLiteral("入库日期")});

    stockMenu = new QMenu(this);
    stockMenu->setObjectName(QStringLiteral("PopupMenu2"));
    // The menu item clicks the button, so a delete from the menu goes through the same checks and
    // confirmation.
    deleteLotAction = AddMenuItem(stockMenu, "D1", QStringLiteral("删除(&D)"), [b = deleteButton] { b->click(); });
    stockMenu->addSeparator();
    reloadStockAction = StockFilter->AddReloadItem(stockMenu, QStringLiteral("N2"));
    // Each filter item filters by the value currently shown in the matching panel field, that is,
    // the loaded lot's.
    filterByLotNumberAction = StockFilter->AddFilterItem(stockMenu, QStringLiteral("N3"), QStringLiteral("筛选此编号"),
                                    int(InventoryFilterEntry::Number), [this] { return lotNumberEdit->text(); });
    filterByVarietyAction = StockFilter->AddFilterItem(stockMenu, QStringLiteral("N4"), QStringLiteral("筛选此品种"),
                                    int(InventoryFilterEntry::Variety), [this] { return varietyEdit->text(); });
    filterByOriginAction = StockFilter->AddFilterItem(stockMenu, QStringLiteral("N5"), QStringLiteral("筛选此产地"),
                                    int(InventoryFilterEntry::Origin), [this] { return originEdit->text(); });
    filterBySupplierAction = StockFilter->AddFilterItem(stockMenu, QStringLiteral("N6"), QStringLiteral("筛选此供应商"),
                                    int(InventoryFilterEntry::Supplier), [this] { return supplierEdit->text(); });
    filterByHandlerAction = StockFilter->AddFilterItem(stockMenu, QStringLiteral("N7"), QStringLiteral("筛选此经办人"),
                                    int(InventoryFilterEntry::Handler), [this] { return handlerEdit->text(); });
    filterByIntakeDateAction = StockFilter->AddFilterItem(stockMenu, QStringLiteral("N8"), QStringLiteral("筛选此入库日期"),
                                    int(InventoryFilterEntry::IntakeDate), [this] { return intakeDateEdit->text(); });
    lotJournalAction = AddMenuItem(stockMenu, "N9", QStringLiteral("库存变动"), [this] { lotJournalTriggered(); });
    AttachPopup(stockGrid, stockMenu);

    connect(stockGrid, &DBGrid::CellClick, this, &InventoryScreen::stockGridCellClicked);
    ForgetWhenGone(stockGrid, m_lotId);
    connect(clearRemainingButton, &QPushButton::clicked, this, &InventoryScreen::clearRemainingClicked);
    // activated fires only on a user's choice, so re-choosing the same yield recalculates while
    // offerAverageYield selecting its item does not change the net price.
    connect(yieldCombo, &QComboBox::activated, this, &InventoryScreen::yieldChosen);
    connect(correctButton, &QPushButton::clicked, this, &InventoryScreen::correctClicked);
    connect(deleteButton, &QPushButton::clicked, this, &InventoryScreen::deleteClicked);
    connect(stockFilterCombo, &QComboBox::currentIndexChanged, this, &InventoryScreen::stockFilterChanged);
    connect(stockQueryButton, &QPushButton::clicked, this, &InventoryScreen::stockQueryClicked);
    connect(exportButton, &QPushButton::clicked, this, &InventoryScreen::exportClicked);
    connect(cleanButton, &QPushButton::clicked, this, &InventoryScreen::cleanClicked);
    connect(countButton, &QPushButton::clicked, this, &InventoryScreen::countClicked);
    connect(packButton, &QPushButton::clicked, this, &InventoryScreen::packClicked);
    // A row is marked when its 品种 matches a low variety, ignoring case; a query without a 品种
    // column or an empty low list marks nothing.
    stockGrid->SetRowMark(
        [this](int row) {
            const Query *q = stockGrid->query();
            const int variety = q ? q->FieldIndex(QStringLiteral("品种")) : -1;
            return variety >= 0 && !m_lowVarieties.isEmpty() && m_lowVarieties.contains(q->Text(row, variety), Qt::CaseInsensitive);
        },
        kRunningLow);
}

void InventoryScreen::FormShow()
{
    // The config file is opened each time the screen shows and released again in FormClose.
    m_ini = std::make_unique<IniFile>(DataPath(QStringLiteral("config.ini")));
    autoNumberCheck->setChecked(BlendAutoNumber(*m_ini));
    Query *stock = g_dataModule->sharedQuery;
    stockGrid->SetQuery(stock);
    allStockGrid->SetQuery(stock);
    // UniqueConnection keeps repeated shows from connecting the low-stock refresh more than once.
    connect(stock, &Query::rowsReset, this, &InventoryScreen::markLowStock, Qt::UniqueConnection);
    connect(stock, &Query::rowChanged, this, &InventoryScreen::markLowStock, Qt::UniqueConnection);
    // The stock grid and the all-stock grid share this one query, so both show the same rows.
    stock->Reopen(InventoryOpeningStatement());
    Query *blends = g_dataModule->salesQuery;
    blendsGrid->SetQuery(blends);
    blends->Reopen(BlendOpeningStatement());
}

bool InventoryScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == stockBox && event->type() == QEvent::Resize)
        FormPaint();
    return ListScreen::eventFilter(watched, event);
}

void InventoryScreen::FormPaint()
{
    // The note box fills the panel down to 10 px above its bottom, at least 30 px: a 700 px panel
    // with the box at y 600 gives 90 px.
    remarkText->resize(remarkText->width(), qMax(30, stockBox->height() - remarkText->y() - 10));
    stockDivider->resize(stockDivider->width(), qMax(10, stockBox->height() - 10));
}

void InventoryScreen::FormClose()
{
    m_ini.reset();
    // The portion dialog is only hidden here; the destructor deletes it.
    if (g_blendPortionDialog)
        g_blendPortionDialog->hide();
}

void InventoryScreen::stockGridCellClicked()
{
    // A stock click clears the blend number field.
    blendNumberEdit->setText(QString());
    Query *q = g_dataModule->sharedQuery;
    if (!q->Active() || q->IsEmpty()) {
        // An empty list loads nothing: every field empty, no lot selected.
        m_lotId.clear();
        resetStockFields();
        remarkText->clear();
        // With nothing loaded 净茶 is checked, so cleanClicked cannot pass its raw-only check on a
        // blank panel.
        netTeaRadio->setChecked(true);
        return;
    }
    Silently([this, q] {
        m_lotId = q->FieldByName(QStringLiteral("ID")).AsString();
        // The snapshot writeStock later writes against and compares with the current row to see
        // whether another counter changed it.
        m_loadedLot = RowAsLoaded::FromList(*q, tables::Stock);
        const std::pair<LabeledEdit *, const char *> fields[] = {
            {lotNumberEdit, "编号"},    {varietyEdit, "品种"},    {originEdit, "产地"},  {supplierEdit, "供应商"},
            {rawPriceEdit, "毛茶价"},  {totalWeightEdit, "总重量"},   {remainingEdit, "剩余重量"}, {totalEdit, "总金额"},
            {packagingEdit, "包装"},   {intakeDateEdit, "入库日期"}, {handlerEdit, "经办人"}, {paidEdit, "实付款"},
            {salePriceEdit, "销售单价"}, {netPriceEdit, "净茶价"}};
        for (const auto &[edit, column] : fields)
            edit->setText(q->FieldByName(QString::fromUtf8(column)).AsString());
        remarkText->setPlainText(q->FieldByName(QStringLiteral("备注")).AsString());
        // Only the exact text "毛茶" counts as raw; any other value checks 净茶.
        if (q->FieldByName(QStringLiteral("毛净茶")).AsString() == QStringLiteral("毛茶"))
            rawTeaRadio->setChecked(true);
        else
            netTeaRadio->setChecked(true);
        // Runs after the fields are filled, since it takes the supplier and variety from them.
        offerAverageYield(q->FieldByName(QStringLiteral("毛净茶")).AsString(), supplierEdit->text(), varietyEdit->text());
    });
}

void InventoryScreen::offerAverageYield(const QString &rawNet, const QString &supplier, const QString &variety)
{
    // Removes earlier average items from the end backwards, so removing one does not shift the
    // indexes still to be checked.
    for (int i = yieldCombo->count() - 1; i >= 0; --i)
        if (yieldCombo->itemData(i, kAverageRole).toBool())
            yieldCombo->removeItem(i);
    averageYieldLabel->clear();
    // A net lot gets no average: the box keeps only its fixed yields and the note stays blank.
    if (rawNet != QStringLiteral("毛茶"))
        return;
    const AverageYield average = AverageYieldOf(g_dataModule->connection, supplier, variety);
    averageYieldLabel->setText(AverageYieldNote(average));
    // With no cleanings the note says so, but no item is added to the box.
    if (average.cleanings == 0)
        return;
    // The average goes first in the box, flagged by kAverageRole so the next load removes it, with
    // the note as its tooltip; a yield of 0.825 reads "8.25折".
    yieldCombo->insertItem(0, YieldAsDiscount(average.yield));
    yieldCombo->setItemData(0, true, kAverageRole);
    yieldCombo->setItemData(0, averageYieldLabel->text(), Qt::ToolTipRole);
    yieldCombo->setCurrentIndex(0);
}

void InventoryScreen::markLowStock()
{
    Silently([this] {
        // Rebuilt from scratch on each call, so a variety that is no longer low drops out.
        m_lowVarieties.clear();
        for (const LowStock &l : LowStockNow(g_dataModule->connection))
            m_lowVarieties << l.variety;
        // Lists the low varieties joined by "、", or clears the label when none is low.
        lowStockLabel->setText(m_lowVarieties.isEmpty() ? QString()
                                                 : QStringLiteral("低于最低库存：") + m_lowVarieties.join(QStringLiteral("、")));
        // Repaints the grid so the row marks follow the new list without a requery.
        stockGrid->viewport()->update();
    });
}

void InventoryScreen::cleanClicked()
{
    Guarded(this, [this] {
        // Nothing is opened until a lot has been loaded from the grid.
        if (!Dialogs::RowLoaded(this, !m_lotId.isEmpty()))
            return;
        if (!rawTeaRadio->isChecked()) {
            Dialogs::Notice(this, QStringLiteral("只有毛茶可以加工，请选择一批毛茶!"));
            return;
        }
        // The window and its Cleaned connection are made once; later clicks reuse both, and after
        // each cleaning the panel is emptied and the stock list requeried to show the new lot.
        if (!g_cleaningWindow) {
            g_cleaningWindow = new CleaningWindow();
            connect(g_cleaningWindow, &CleaningWindow::Cleaned, this, [this](qint64) {
                m_lotId.clear();
                resetStockFields();
                g_dataModule->sharedQuery->Requery();
            });
        }
        g_cleaningWindow->show();
        g_cleaningWindow->raise();
        g_cleaningWindow->activateWindow();
        // Offered after showing, and Offer reloads the lot from the database by key instead of
        // using the panel's texts.
        g_cleaningWindow->Offer(m_lotId.toLongLong());
    });
}

void InventoryScreen::countClicked()
{
    Guarded(this, [this] {
        if (!g_stocktakingWindow) {
            g_stocktakingWindow = new StocktakingWindow();
            // The posted count moved the stock this list shows.
            connect(g_stocktakingWindow, &StocktakingWindow::Posted, this, [this](qint64) {
                m_lotId.clear();
                resetStockFields();
                g_dataModule->sharedQuery->Requery();
            });
        }
        g_stocktakingWindow->show();
        g_stocktakingWindow->raise();
        g_stocktakingWindow->activateWindow();
        // The stocktaking window is given only the loaded lot's number, trimmed, and only when a
        // lot is loaded.
        if (!m_lotId.isEmpty())
            g_stocktakingWindow->ProposeLot(lotNumberEdit->text().trimmed());
    });
}

void InventoryScreen::packClicked()
{
    if (!g_packingWindow)
        g_packingWindow = new PackingWindow();
    g_packingWindow->show();
    g_packingWindow->raise();
    g_packingWindow->activateWindow();
    // the lot loaded here, else the window's own list to choose from
    if (!m_lotId.isEmpty())
        g_packingWindow->Offer(m_lotId.toLongLong());
}

void InventoryScreen::lotJournalTriggered()
{
    // The journal of the lot under the cursor, in a window beside the list.
    Query *q = g_dataModule->sharedQuery;
    // Works from the query's current row, not from the lot loaded in the panel.
    if (!q->Active() || q->IsEmpty())
        return;
    if (!g_stockHistoryWindow)
        g_stockHistoryWindow = new StockHistoryWindow();
    Silently([q] { g_stockHistoryWindow->ShowLot(q->CurrentKey(), q->FieldByName(QStringLiteral("编号")).AsString()); });
    g_stockHistoryWindow->show();
    g_stockHistoryWindow->raise();
    g_stockHistoryWindow->activateWindow();
}

void InventoryScreen::clearRemainingClicked()
{
    // Only the field changes; nothing is saved until 修改 is pressed.
    remainingEdit->setText(QStringLiteral("0"));
}

void InventoryScreen::yieldChosen()
{
    Guarded(this, [this] {
        // An empty result leaves the net price field as it was.
        const QString net = NetPriceFromYield(yieldCombo->currentText(), rawPriceEdit->text());
        if (!net.isEmpty())
            netPriceEdit->setText(net);
    });
}

void InventoryScreen::correctClicked()
{
    Guarded(this, [this] {
        // An empty raw price field means no lot is loaded, and the click does nothing without a
        // message.
        if (rawPriceEdit->text().isEmpty())
            return;
        if (m_lotId.isEmpty()) {
            Dialogs::Notice(this, Dialogs::kChooseRow);
            return;
        }
        // The typed remaining weight, net price and sale price are checked before any
        // confirmation.
        const QString problem = InventoryCorrectionProblem(remainingEdit->text(), netPriceEdit->text(), salePriceEdit->text());
        if (!problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定是否进行修改!")))
            return;
        // The texts are copied once confirmed, so the write uses exactly what the user agreed to.
        const QString remaining = remainingEdit->text(), net = netPriceEdit->text(), sale = salePriceEdit->text();
        writeStock(
            [&](Connection &conn, const RowAsLoaded &lot) { return CorrectLot(conn, lot, remaining, net, sale); });
    });
}

void InventoryScreen::deleteClicked()
{
    Guarded(this, [this] {
        if (lotNumberEdit->text().isEmpty())
            return;
        if (m_lotId.isEmpty()) {
            Dialogs::Notice(this, Dialogs::kChooseRow);
            return;
        }
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定删除此商品!")))
            return;
        writeStock(DeleteStockLot);
    });
}

void InventoryScreen::writeStock(const std::function<int(Connection &, const RowAsLoaded &)> &work)
{
    // A lot can go meanwhile: the blending tab deletes blends too. Then the typed text stays.
    Connection &conn = g_dataModule->connection;
    // A copy of the row as loaded, the same one the write and the change check below use.
    const RowAsLoaded lot = m_loadedLot;
    const RowWrite done = RunRowWriteOrReport(conn, this, [&] { return work(conn, lot); });
    // A refused write keeps the typed text; only when the row changed elsewhere is it reloaded, so
    // the next write goes by the current values.
    if (done == RowWrite::Refused) {
        // A lot changed at another counter shows as it is now, and a further write goes by that.
        if (ChangedSinceLoaded(*g_dataModule->sharedQuery, lot))
            stockGridCellClicked();
        return;
    }
    // Any outcome other than Refused forgets the loaded lot, but only Done empties the fields.
    m_lotId.clear();
    if (done == RowWrite::Done)
        resetStockFields();
    g_dataModule->sharedQuery->Requery();
    // A corrected or deleted blend shows so in the blend list as well.
    g_dataModule->salesQuery->Requery();
}

void InventoryScreen::resetStockFields()
{
    for (LabeledEdit *e : {lotNumberEdit, varietyEdit, originEdit, supplierEdit, rawPriceEdit, totalWeightEdit,
                           totalEdit, packagingEdit, intakeDateEdit, paidEdit, handlerEdit, netPriceEdit,
                           salePriceEdit, remainingEdit})
        e->setText(QString());
    remarkText->setPlainText(kRemarkStart);
}

void InventoryScreen::stockFilterChanged()
{
    // The old value does not belong to the new entry, so it is cleared.
    stockFilterEdit->clear();
    const InventoryFilterEntry entry = InventoryEntryFor(stockFilterCombo->currentText(), stockFilterCombo->currentIndex());
    // The three fixed lists need no value, so they run at once.
    if (entry == InventoryFilterEntry::All || entry == InventoryFilterEntry::SoldOut || entry == InventoryFilterEntry::InStock)
        stockQueryClicked();
}

void InventoryScreen::stockQueryClicked()
{
    Guarded(this, [this] {
        // The entry is read from the combo again when the query runs, so the statement follows the
        // current choice.
        StockFilter->Run(g_dataModule->sharedQuery, [this](TextMatch match) {
            return InventoryListStatement(InventoryEntryFor(stockFilterCombo->currentText(), stockFilterCombo->currentIndex()),
                                          stockFilterEdit->text(), stockFilterPicker->date(), match);
        });
    });
}

void InventoryScreen::exportClicked()
{
    Guarded(this, [this] {
        // Success is announced only when ExportGrid reports a written file.
        if (ExportGrid(stockGrid, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}
