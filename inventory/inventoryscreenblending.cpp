// The blending tab of the inventory screen.
#include "inventory/inventoryscreen.h"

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
#include "datalayer/settings.h"
#include "datalayer/datamodule.h"
#include "datalayer/teakinds.h"
#include "inventory/blendstatements.h"
#include "inventory/blendstock.h"
#include "inventory/blendportiondialog.h"
#include "inventory/stockstatements.h"
#include "widgets/reportedwrites.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Builds the blending tab. On the left is a fixed-width panel of blend fields inside a scroll
// area. On the right, two grids are stacked, each with its own filter bar: the blends above and
// all stock lots below. The slots that the widgets trigger are connected at the end, after every
// widget they reach has been created.
void InventoryScreen::buildBlendTab()
{
    auto *row = new QHBoxLayout(blendPage);
    row->setContentsMargins(2, 2, 2, 2);
    blendBox = new QGroupBox;
    blendBox->setObjectName(QStringLiteral("GroupBox2"));
    blendBox->setFixedWidth(330);
    row->addWidget(ScrollablePanel(blendPage, blendBox));

    // Each call's top += step runs before the call reads it, so fields stack 31 pixels apart:
    // number at 20, kind at 51, weight at 82, total at 113, cost price at 144, blender at 175, and
    // so on.
    int top = 20;
    const int step = 31;
    blendNumberEdit = MakeField(blendBox, "LabeledEdit5", QStringLiteral("配茶编号："), top, true, {}, 222);
    // The tea-kind choice starts on 净茶; RawNetProblem checks this text before a blend is added or
    // changed.
    blendTeaKindCombo = MakeChoice(blendBox, "ComboBox8", QStringLiteral("毛/净茶："), top += step,
                           {QStringLiteral("毛茶"), QStringLiteral("净茶")}, QStringLiteral("净茶"));
    // Weight, total and cost price start at "0". resetBlend and removePortionClicked rewrite
    // exactly these fields.
    blendWeightEdit = MakeField(blendBox, "LabeledEdit6", QStringLiteral("配茶总重："), top += step, false, QStringLiteral("0"), 312);
    blendTotalEdit = MakeField(blendBox, "LabeledEdit9", QStringLiteral("总金额："), top += step, false, QStringLiteral("0"), 312);
    costPriceEdit = MakeField(blendBox, "LabeledEdit4", QStringLiteral("成本单价："), top += step, false, QStringLiteral("0"), 312);
    blenderEdit = MakeField(blendBox, "LabeledEdit17", QStringLiteral("配茶师："), top += step, true, {}, 312);
    // The date row is laid out by hand, so it reuses the advanced top for both the label and the
    // picker (top 206).
    auto *dateLabel = new QLabel(QStringLiteral("配茶日期："), blendBox);
    dateLabel->setGeometry(8, top += step, 70, 26);
    blendDatePicker = MakeDatePicker(blendBox, "DateTimePicker2");
    blendDatePicker->setGeometry(82, top, 111, 26);
    LabelFor(dateLabel, blendDatePicker);
    // No default: the portions' variety is offered once they are known (portionsChanged).
    blendVarietyCombo = MakeChoice(blendBox, "ComboBox2", QStringLiteral("品种："), top += step, {}, {});
    blendOriginCombo = MakeChoice(blendBox, "blendOriginCombo", QStringLiteral("产地："), top += step, {}, {});
    // A single Query is reopened for each lookup statement, filling the variety box from 品种管理 and
    // the origin box from 产地管理 in turn.
    Silently([this] {
        Query q(&g_dataModule->connection, QStringLiteral("blend names"));
        for (const auto &[box, sql] : {std::pair{blendVarietyCombo, QStringLiteral("select 品种 from 品种管理")},
                                       std::pair{blendOriginCombo, QStringLiteral("select 产地 from 产地管理")}}) {
            q.Reopen(sql);
            for (int r = 0; r < q.RecordCount(); ++r)
                box->addItem(q.Text(r, 0));
            // Asks for an empty current text after each fill, so the first name loaded is not left
            // as a default.
            box->setCurrentText(QString());
        }
    });
    // The sale price sits at top 299; it is the last field before the buttons.
    blendSalePriceEdit = MakeField(blendBox, "LabeledEdit11", QStringLiteral("销售单价："), top += step, true, QStringLiteral("0"), 312);
    SetTextColour(blendSalePriceEdit, Qt::red);
    autoNumberCheck = new QCheckBox(QStringLiteral("自动编号"), blendBox);
    autoNumberCheck->setObjectName(QStringLiteral("CheckBox2"));
    // The check box shares row 20 with the number edit, and the tab order goes straight from that
    // edit to the box.
    autoNumberCheck->setGeometry(238, 20, 84, 26); // beside the number it generates
    QWidget::setTabOrder(blendNumberEdit->Edit(), autoNumberCheck);
    // These four fields hold weights and money, so they take the numeric key filter.
    for (LabeledEdit *e : {blendWeightEdit, blendTotalEdit, costPriceEdit, blendSalePriceEdit})
        InstallNumericFilter(e->Edit());
    // The button row gets 4 extra pixels: 299 + 31 + 4 puts it at 334.
    addBlendButton = MakeButton(blendBox, "Button2", QStringLiteral("添加"), {8, top += step + 4, 96, 30});
    changeBlendButton = MakeButton(blendBox, "Button6", QStringLiteral("修改"), {112, top, 96, 30});
    deleteBlendButton = MakeButton(blendBox, "Button7", QStringLiteral("删除"), {216, top, 96, 30});
    portionList = new QTreeWidget(blendBox);
    portionList->setObjectName(QStringLiteral("ListView1"));
    // Column order matters: blendFields, removePortionClicked and blendsGridCellClicked all
    // address the columns by index as 0 lot, 1 weight, 2 unit price, 3 amount.
    portionList->setGeometry(8, top += 40, 314, 240);
    portionList->setColumnCount(4);
    portionList->setHeaderLabels({QStringLiteral("库存编号"), QStringLiteral("加入重量"), QStringLiteral("成本单价"),
                                QStringLiteral("总金额")});
    portionList->setRootIsDecorated(false);
    portionList->setSelectionBehavior(QAbstractItemView::SelectRows);
    portionList->setSelectionMode(QAbstractItemView::SingleSelection);
    // 246 is the list's 240-pixel height plus a 6-pixel gap, so the list at 374 puts these buttons
    // at 620.
    clearPortionsButton = MakeButton(blendBox, "Button11", QStringLiteral("清空"), {8, top += 246, 96, 30});
    removePortionButton = MakeToolButton(blendBox, "SpeedButton2", QStringLiteral("移出"), {226, top, 96, 30});
    // 620 + 40 gives a minimum height of 660. This lets the scroll area reach the bottom buttons
    // when the window is short.
    blendBox->setMinimumHeight(top + 40);

    auto *right = new QVBoxLayout;
    // The stretch factor 1 gives the grid column all the width that the fixed 330-pixel panel
    // leaves.
    row->addLayout(right, 1);
    blendsLabel = new QLabel(QStringLiteral("配茶库存↓↓：        "), blendPage);
    blendsLabel->setObjectName(QStringLiteral("Label1"));
    auto *blendBar = new QHBoxLayout;
    blendBar->addWidget(blendsLabel);
    blendFilterCombo = new QComboBox(blendPage);
    blendFilterCombo->setObjectName(QStringLiteral("ComboBox1"));
    blendFilterCombo->addItems({QStringLiteral("全部"), QStringLiteral("编号"), QStringLiteral("品种"), QStringLiteral("配茶师"),
                         QStringLiteral("入库日期")});
    blendFilterEdit = new QLineEdit(blendPage);
    blendFilterEdit->setObjectName(QStringLiteral("Edit1"));
    blendFilterPicker = MakeDatePicker(blendPage, "DateTimePicker1");
    blendQueryButton = new QPushButton(QStringLiteral("查询"), blendPage);
    blendQueryButton->setObjectName(QStringLiteral("Button8"));
    for (QWidget *w : std::initializer_list<QWidget *>{blendFilterCombo, blendFilterEdit, blendFilterPicker, blendQueryButton})
        blendBar->addWidget(w);
    blendBar->addStretch(1);
    right->addLayout(blendBar);
    // The FilterBar binds the combo, edit, picker and query button together. SetDateItems marks
    // the intake-date entry, the one filtered by the picker instead of the text.
    BlendFilter = new FilterBar(blendFilterCombo, blendFilterEdit, blendFilterPicker, blendQueryButton, this);
    BlendFilter->SetDateItems({int(BlendEntry::IntakeDate)});

    blendsGrid = new DBGrid(blendPage);
    blendsGrid->setObjectName(QStringLiteral("DBGrid2"));
    right->addWidget(blendsGrid, 1);
    // One weight pattern and one money format are shared by all columns of both grids. WithSum
    // puts footer totals under weight, amount and remaining, and the footer is shown below.
    const QString kg = QString::fromLatin1(kWeightPattern), money = QStringLiteral("￥,0.00");
    blendsGrid->SetColumns({MakeColumn(QStringLiteral("序号"), {}, 40), MakeColumn(QStringLiteral("编号")),
                         MakeColumn(QStringLiteral("毛净茶")), MakeColumn(QStringLiteral("品种")),
                         WithTotalText(MakeColumn(QStringLiteral("净茶价"), money)),
                         WithSum(MakeColumn(QStringLiteral("总重量"), kg), kg),
                         WithSum(MakeColumn(QStringLiteral("总金额"), money), money),
                         WithSum(MakeColumn(QStringLiteral("剩余重量"), kg), kg),
                         MakeColumn(QStringLiteral("销售单价"), money), MakeColumn(QStringLiteral("入库日期")),
                         MakeColumn(QStringLiteral("配茶师")), MakeColumn(QStringLiteral("经办人"))});
    blendsGrid->SetRowColours(true);
    blendsGrid->SetFooterVisible(true);

    allStockLabel = new QLabel(QStringLiteral("全部库存↓↓： "), blendPage);
    allStockLabel->setObjectName(QStringLiteral("Label2"));
    auto *stockBar = new QHBoxLayout;
    stockBar->addWidget(allStockLabel);
    allStockFilterCombo = new QComboBox(blendPage);
    allStockFilterCombo->setObjectName(QStringLiteral("ComboBox3"));
    allStockFilterCombo->addItems({QStringLiteral("全部"), QStringLiteral("编号"), QStringLiteral("供应商"), QStringLiteral("入库日期")});
    allStockFilterEdit = new QLineEdit(blendPage);
    allStockFilterEdit->setObjectName(QStringLiteral("Edit3"));
    allStockFilterPicker = MakeDatePicker(blendPage, "DateTimePicker3");
    allStockQueryButton = new QPushButton(QStringLiteral("查询"), blendPage);
    allStockQueryButton->setObjectName(QStringLiteral("Button9"));
    for (QWidget *w : std::initializer_list<QWidget *>{allStockFilterCombo, allStockFilterEdit, allStockFilterPicker, allStockQueryButton})
        stockBar->addWidget(w);
    stockBar->addStretch(1);
    addToBlendButton = new QPushButton(QStringLiteral("加入配茶"), blendPage);
    addToBlendButton->setObjectName(QStringLiteral("Button12"));
    addToBlendButton->setToolTip(QStringLiteral("把列表中选中的库存加入配茶（也可在列表上点右键）"));
    stockBar->addWidget(addToBlendButton);
    right->addLayout(stockBar);
    AllStockFilter = new FilterBar(allStockFilterCombo, allStockFilterEdit, allStockFilterPicker, allStockQueryButton, this);
    // The all-stock filter also treats its intake-date entry as a date entry;
    // allStockFilterChanged sets its picker to today.
    AllStockFilter->SetDateItems({int(AllStockEntry::IntakeDate)});

    allStockGrid = new DBGrid(blendPage);
    allStockGrid->setObjectName(QStringLiteral("DBGrid3"));
    right->addWidget(allStockGrid, 1);
    allStockGrid->SetColumns({MakeColumn(QStringLiteral("序号"), {}, 40), MakeColumn(QStringLiteral("编号")),
                         MakeColumn(QStringLiteral("毛净茶")), MakeColumn(QStringLiteral("品种")),
                         MakeColumn(QStringLiteral("毛茶价"), money), MakeColumn(QStringLiteral("净茶价"), money),
                         MakeColumn(QStringLiteral("总重量"), kg), MakeColumn(QStringLiteral("剩余重量"), kg),
                         MakeColumn(QStringLiteral("销售单价"), money), MakeColumn(QStringLiteral("包装")),
                         MakeColumn(QStringLiteral("入库日期")), MakeColumn(QStringLiteral("供应商")),
                         MakeColumn(QStringLiteral("经办人"))});
    allStockGrid->SetRowColours(true);
    // The all-stock grid defines no sums, so it shows no footer.
    allStockGrid->SetFooterVisible(false);

    allStockMenu = new QMenu(this);
    allStockMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // The menu item and the button beside the list both reach addToBlendClicked, so a portion can
    // be added either way.
    addToBlendAction = allStockMenu->addAction(QStringLiteral("加入配茶"));
    addToBlendAction->setObjectName(QStringLiteral("N1"));
    connect(addToBlendAction, &QAction::triggered, this, &InventoryScreen::addToBlendClicked);
    connect(addToBlendButton, &QPushButton::clicked, this, &InventoryScreen::addToBlendClicked);
    AttachPopup(allStockGrid, allStockMenu);

    blendsMenu = new QMenu(this);
    blendsMenu->setObjectName(QStringLiteral("PopupMenu3"));
    // The menu item clicks the button instead of calling the slot, so the same checks and
    // confirmation apply.
    deleteBlendAction = AddMenuItem(blendsMenu, "D2", QStringLiteral("删除(&D)"), [b = deleteBlendButton] { b->click(); });
    blendsMenu->addSeparator();
    reloadBlendsAction = BlendFilter->AddReloadItem(blendsMenu, QStringLiteral("N11"));
    // Each filter item reads its value when triggered, from the field that the last blend click
    // filled.
    filterBlendByNumberAction = BlendFilter->AddFilterItem(blendsMenu, QStringLiteral("N12"), QStringLiteral("筛选此编号"),
                                     int(BlendEntry::Number), [this] { return blendNumberEdit->text(); });
    filterBlendByVarietyAction = BlendFilter->AddFilterItem(blendsMenu, QStringLiteral("N13"), QStringLiteral("筛选此品种"),
                                     int(BlendEntry::Variety), [this] { return blendVarietyCombo->currentText(); });
    filterByBlenderAction = BlendFilter->AddFilterItem(blendsMenu, QStringLiteral("N16"), QStringLiteral("筛选此配茶师"),
                                     int(BlendEntry::Blender), [this] { return blenderEdit->text(); });
    // The date last loaded by a blend click stays in the filter's own picker.
    filterBlendByDateAction = BlendFilter->AddFilterItem(blendsMenu, QStringLiteral("N17"), QStringLiteral("筛选此入库日期"),
                                     int(BlendEntry::IntakeDate), [this] { return DateToStr(blendFilterPicker->date()); });
    AttachPopup(blendsGrid, blendsMenu);

    connect(removePortionButton, &QToolButton::clicked, this, &InventoryScreen::removePortionClicked);
    connect(clearPortionsButton, &QPushButton::clicked, this, &InventoryScreen::clearPortionsClicked);
    connect(autoNumberCheck, &QCheckBox::clicked, this, &InventoryScreen::autoNumberClicked);
    connect(addBlendButton, &QPushButton::clicked, this, &InventoryScreen::addBlendClicked);
    connect(changeBlendButton, &QPushButton::clicked, this, &InventoryScreen::changeBlendClicked);
    connect(deleteBlendButton, &QPushButton::clicked, this, &InventoryScreen::deleteBlendClicked);
    connect(blendsGrid, &DBGrid::CellClick, this, &InventoryScreen::blendsGridCellClicked);
    ForgetWhenGone(blendsGrid, m_blendId);
    // Changing what to filter by empties the typed text, so a value meant for one column is not
    // applied to another.
    connect(blendFilterCombo, &QComboBox::currentIndexChanged, this, &InventoryScreen::blendFilterChanged);
    connect(blendQueryButton, &QPushButton::clicked, this, &InventoryScreen::blendQueryClicked);
    connect(allStockFilterCombo, &QComboBox::currentIndexChanged, this, &InventoryScreen::allStockFilterChanged);
    connect(allStockQueryButton, &QPushButton::clicked, this, &InventoryScreen::allStockQueryClicked);
}

// Reads lot, net price and remaining weight from the current row of sharedQuery, the query the
// all-stock grid lists. It refuses a lot that is already among the portions, then hands the row to
// the portion dialog, which is created on first use.
void InventoryScreen::addToBlendClicked()
{
    Query *q = g_dataModule->sharedQuery;
    // read stays false when the query is closed or empty; then nothing is offered, but the
    // empty-list reset below still runs.
    bool read = false;
    QString lot, price, remaining;
    Silently([&] {
        if (!q->Active() || q->IsEmpty())
            return;
        lot = q->FieldByName(QStringLiteral("编号")).AsString();
        price = q->FieldByName(QStringLiteral("净茶价")).AsString();
        remaining = q->FieldByName(QStringLiteral("剩余重量")).AsString();
        read = true;
    });
    if (read) {
        // Duplicates are found by exact text match on column 0, the lot number.
        for (int r = 0; r < portionList->topLevelItemCount(); ++r)
            if (portionList->topLevelItem(r)->text(0) == lot) {
                Dialogs::Notice(this, QStringLiteral("已经添加了这个编号的商品!"));
                return;
            }
        if (!g_blendPortionDialog)
            g_blendPortionDialog = new BlendPortionDialog();
        g_blendPortionDialog->Offer(lot, price, remaining);
    }
    // The first portion starts a new blend.
    if (portionList->topLevelItemCount() == 0)
        resetBlend();
}

// Only the number and the four figures are reset. Kind, variety, origin, blender, date and the
// portion list keep their values.
void InventoryScreen::resetBlend()
{
    blendNumberEdit->setText(QString());
    for (LabeledEdit *e : {blendWeightEdit, blendTotalEdit, costPriceEdit, blendSalePriceEdit})
        e->setText(QStringLiteral("0"));
}

void InventoryScreen::removePortionClicked()
{
    // A current item that is not also selected is ignored, so removal needs a visible selection.
    QTreeWidgetItem *item = portionList->currentItem();
    if (!item || !item->isSelected())
        return;
    Guarded(this, [&] {
        // RemovePortion takes the tab's weight, total and cost price plus the row's weight (column
        // 1) and amount (column 3), and returns the new three figures.
        const BlendTotals t = RemovePortion({blendWeightEdit->text(), blendTotalEdit->text(), costPriceEdit->text()},
                                            item->text(1), item->text(3));
        blendWeightEdit->setText(t.weight);
        blendTotalEdit->setText(t.amount);
        costPriceEdit->setText(t.unitPrice);
        // The row's texts are all read above, because deleting the item takes it out of the tree.
        delete item;
        portionsChanged();
    });
}

void InventoryScreen::clearPortionsClicked()
{
    portionList->clear();
}

// Looks up each portion's lot with PortionLotNamesStatement, skipping lots that return no row.
// BlendNamesOf then combines the names found into the variety and origin offered.
void InventoryScreen::portionsChanged()
{
    std::vector<BlendNames> lots;
    Silently([&] {
        Query q(&g_dataModule->connection, QStringLiteral("portion names"));
        for (int r = 0; r < portionList->topLevelItemCount(); ++r) {
            q.Reopen(PortionLotNamesStatement(portionList->topLevelItem(r)->text(0)));
            if (!q.IsEmpty())
                lots.push_back({q.Text(0, 0), q.Text(0, 1)});
        }
    });
    // With no lot found, the boxes keep whatever they showed.
    if (lots.empty())
        return;
    const BlendNames names = BlendNamesOf(lots);
    blendVarietyCombo->setCurrentText(names.variety);
    blendOriginCombo->setCurrentText(names.origin);
}

// The IniFile for config.ini in the data folder is created on the first click and kept in m_ini
// for later ones.
void InventoryScreen::autoNumberClicked()
{
    if (!m_ini)
        m_ini = std::make_unique<IniFile>(DataPath(QStringLiteral("config.ini")));
    // A failed save shows SettingsNotSaved's message; the check box keeps the state the user gave
    // it.
    if (!SetBlendAutoNumber(*m_ini, autoNumberCheck->isChecked()))
        Dialogs::ShowError(this, SettingsNotSaved(*m_ini));
}

// Collects the tab into BlendFields. The handler is not taken from the tab but from the client's
// current user.
BlendFields InventoryScreen::blendFields() const
{
    BlendFields b;
    b.number = blendNumberEdit->text();
    b.rawNet = blendTeaKindCombo->currentText();
    b.variety = blendVarietyCombo->currentText();
    b.unitPrice = costPriceEdit->text();
    b.totalWeight = blendWeightEdit->text();
    b.totalAmount = blendTotalEdit->text();
    b.salePrice = blendSalePriceEdit->text();
    b.date = blendDatePicker->date();
    b.handler = Client().currentUser;
    b.blender = blenderEdit->text();
    b.origin = blendOriginCombo->currentText();
    // Portion rows are turned into the detail text in column order; blendsGridCellClicked reads
    // 配茶详细 back with ParseBlendDetail.
    std::vector<BlendPortion> portions;
    for (int r = 0; r < portionList->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *item = portionList->topLevelItem(r);
        portions.push_back({item->text(0), item->text(1), item->text(2), item->text(3)});
    }
    b.detail = WriteBlendDetail(portions);
    return b;
}

void InventoryScreen::addBlendClicked()
{
    Guarded(this, [this] {
        // An empty number ends the add without any notice.
        if (blendNumberEdit->text().isEmpty())
            return;
        // The first failing check wins, in this order: tea kind, then at least one portion, then
        // the number, then the names.
        QString problem = RawNetProblem(blendTeaKindCombo->currentText());
        if (problem.isEmpty())
            problem = portionList->topLevelItemCount() == 0 ? kBlendWithoutPortion : BlendNumberProblem(blendFields());
        if (problem.isEmpty())
            problem = BlendNameProblem(blendFields());
        if (!problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        // Auto-numbering replaces the number after the checks and before confirmation, so the
        // confirmation is asked with the generated number in the field.
        if (autoNumberCheck->isChecked())
            blendNumberEdit->setText(BlendAutoNumberText(blendVarietyCombo->currentText(), blendDatePicker->date(), costPriceEdit->text()));
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定添加此商品!")))
            return;
        // The fields are read once more, after any generated number, and captured for the work.
        const BlendFields b = blendFields();
        writeBlend([&](Connection &conn) {
            MakeBlend(conn, b);
            // MakeBlend returns nothing here, so the work reports 1 itself. No loaded row is
            // passed, as an add has none.
            return 1;
        });
    });
}

void InventoryScreen::writeBlend(const std::function<int(Connection &)> &work, const RowAsLoaded &loaded)
{
    // A blend can go meanwhile (the stock tab deletes blends too): the tab then keeps what was typed.
    Connection &conn = g_dataModule->connection;
    const RowWrite done = RunRowWriteOrReport(conn, this, [&] { return work(conn); });
    // On refusal, the blend is loaded again only if its list row differs from the one loaded.
    // Otherwise the typed fields and portions stay for another try.
    if (done == RowWrite::Refused) {
        if (ChangedSinceLoaded(*g_dataModule->salesQuery, loaded))
            blendsGridCellClicked();
        return;
    }
    // Whatever the write did, the blend it named is no longer the one on the tab.
    m_blendId.clear();
    // Only a completed write clears the figures and portions. Both lists are requeried after any
    // outcome that is not a refusal.
    if (done == RowWrite::Done) {
        resetBlend();
        portionList->clear();
    }
    g_dataModule->salesQuery->Requery();
    g_dataModule->sharedQuery->Requery();
}

// Copies the current row of salesQuery, the blends list, into the tab. It also keeps that row as
// m_loadedBlend, which change and delete compare against.
void InventoryScreen::blendsGridCellClicked()
{
    Query *q = g_dataModule->salesQuery;
    if (!q->Active() || q->IsEmpty())
        return;
    Silently([this, q] {
        auto text = [q](const char *column) { return q->FieldByName(QString::fromUtf8(column)).AsString(); };
        m_blendId = text("ID");
        // The snapshot is taken as a row of tables::Stock, the table the blend writes go to.
        m_loadedBlend = RowAsLoaded::FromList(*q, tables::Stock);
        blendNumberEdit->setText(text("编号"));
        blendTeaKindCombo->setCurrentText(text("毛净茶"));
        costPriceEdit->setText(text("净茶价"));
        blendTotalEdit->setText(text("总金额"));
        blendWeightEdit->setText(text("总重量"));
        blendSalePriceEdit->setText(text("销售单价"));
        const Field date = q->FieldByName(QStringLiteral("入库日期"));
        // A null or invalid date leaves both pickers as they were. A valid one also goes to the
        // filter picker, which the date filter item reads.
        const QDate d = date.IsNull() ? QDate() : date.AsDateTime().date();
        if (d.isValid()) {
            blendDatePicker->setDate(d);
            blendFilterPicker->setDate(d);
        }
        blenderEdit->setText(text("配茶师"));
        // The portion list is rebuilt from the stored detail text; portionsChanged is not called.
        portionList->clear();
        for (const BlendPortion &p : ParseBlendDetail(text("配茶详细")))
            new QTreeWidgetItem(portionList, {p.lot, p.weight, p.price, p.amount});
        // The stored variety and origin are set last and shown as saved, not derived from the
        // portions.
        blendVarietyCombo->setCurrentText(text("品种"));
        blendOriginCombo->setCurrentText(text("产地"));
    });
}

// Needs a blend loaded by a click. Unlike the add, it checks neither an empty number nor an empty
// portion list before the kind, number and name checks.
void InventoryScreen::changeBlendClicked()
{
    Guarded(this, [this] {
        if (m_blendId.isEmpty()) {
            Dialogs::Notice(this, Dialogs::kChooseRow);
            return;
        }
        const BlendFields b = blendFields();
        QString problem = RawNetProblem(b.rawNet);
        if (problem.isEmpty())
            problem = BlendNumberProblem(b);
        if (problem.isEmpty())
            problem = BlendNameProblem(b);
        if (!problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定修改此商品资料!")))
            return;
        // This is a copy, because on refusal writeBlend can call blendsGridCellClicked, which
        // overwrites m_loadedBlend.
        const RowAsLoaded blend = m_loadedBlend;
        writeBlend([&](Connection &conn) { return ChangeBlend(conn, b, blend); }, blend);
    });
}

// Needs a loaded blend and a confirmation, then deletes by the row as loaded; writeBlend handles a
// refusal as it does for a change.
void InventoryScreen::deleteBlendClicked()
{
    Guarded(this, [this] {
        if (m_blendId.isEmpty()) {
            Dialogs::Notice(this, Dialogs::kChooseRow);
            return;
        }
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定删除此商品!")))
            return;
        const RowAsLoaded blend = m_loadedBlend;
        writeBlend([&](Connection &conn) { return DeleteBlend(conn, blend); }, blend);
    });
}

void InventoryScreen::blendFilterChanged()
{
    // The typed value is dropped whenever the filter column changes.
    blendFilterEdit->clear();
}

void InventoryScreen::blendQueryClicked()
{
    // The blends list is refilled in salesQuery. The entry comes from the combo's text and index,
    // and the statement is built with the match mode that FilterBar passes in.
    Guarded(this, [this] {
        BlendFilter->Run(g_dataModule->salesQuery, [this](TextMatch match) {
            return BlendListStatement(BlendEntry(BlendTabEntryFor(blendFilterCombo->currentText(), blendFilterCombo->currentIndex(), 5)),
                                      blendFilterEdit->text(), blendFilterPicker->date(), match);
        });
    });
}

void InventoryScreen::allStockFilterChanged()
{
    allStockFilterEdit->clear();
    // Choosing the intake-date filter starts its picker on today's date.
    if (allStockFilterCombo->currentIndex() == int(AllStockEntry::IntakeDate))
        allStockFilterPicker->setDate(QDate::currentDate());
}

void InventoryScreen::allStockQueryClicked()
{
    Guarded(this, [this] {
        // The all-stock list is refilled in sharedQuery, the same query addToBlendClicked reads
        // its row from.
        AllStockFilter->Run(g_dataModule->sharedQuery, [this](TextMatch match) {
            return AllStockStatement(AllStockEntry(BlendTabEntryFor(allStockFilterCombo->currentText(), allStockFilterCombo->currentIndex(), 4)),
                                     allStockFilterEdit->text(), allStockFilterPicker->date(), match);
        });
    });
}
