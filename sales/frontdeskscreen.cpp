#include "sales/frontdeskscreen.h"

#include "widgets/dbgrid.h"
#include "datalayer/dberror.h"
#include "widgets/labelfor.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "widgets/filterbar.h"
#include "widgets/datepicker.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "datalayer/inifile.h"
#include "widgets/labelededit.h"
#include "datalayer/numbertext.h"
#include "widgets/numerickeyfilter.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/programfolder.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "datalayer/clientstate.h"
#include "finance/statisticsstatements.h"
#include "labels/labelsettings.h"
#include "labels/labelstore.h"
#include "labels/scanreader.h"
#include "printing/receiptsend.h"
#include "sales/customers.h"
#include "sales/memberpayment.h"
#include "sales/salereceipt.h"
#include "sales/salestatements.h"
#include "sales/tendered.h"
#include "scale/scalereader.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

FrontDeskScreen *g_frontDeskScreen = nullptr;

namespace {

const QString kRemarkStart = QStringLiteral("备注：");
const QString kRetail = QStringLiteral("零售客户");

} // namespace

FrontDeskScreen::FrontDeskScreen(QWidget *parent) : ListScreen(parent)
{
    setObjectName(QStringLiteral("Form_qtxs"));
    setWindowTitle(QStringLiteral("前台销售"));
    resize(1000, 640);

    clientBox = FillWithGroupBox(this, "GroupBox1");

    saleBox = MakeGroupBox(clientBox, "GroupBox2", {5, 10, 201, 600});

    int top = 20;
    // 30, not 31: with 储值支付 and 积分抵扣 the panel still ends above 768 pixels' bottom.
    const int step = 30;
    lotNumberEdit = MakeField(saleBox, "LabeledEdit1", QStringLiteral("编号："), top, true, {}, 155);
    lookUpButton = MakeToolButton(saleBox, "SpeedButton2", QStringLiteral("查"), {165, top, 28, 26});
    varietyEdit = MakeField(saleBox, "LabeledEdit3", QStringLiteral("品种："), top += step, false);
    originEdit = MakeField(saleBox, "LabeledEdit5", QStringLiteral("产地："), top += step, false);
    teaKindCombo = MakeChoice(saleBox, "ComboBox1", QStringLiteral("毛/净茶："), top += step,
                       {QStringLiteral("毛茶"), QStringLiteral("净茶")}, QStringLiteral("净茶"));
    customerCombo = MakeChoice(saleBox, "ComboBox5", QStringLiteral("客户："), top += step, {}, QString());
    customerTypeCombo = MakeChoice(saleBox, "ComboBox6", QStringLiteral("类型："), top += step,
                       {QStringLiteral("批发客户"), kRetail}, kRetail);
    // A sale is to one of the two kinds of customer and nothing else.
    customerTypeCombo->setEditable(false);
    customerTypeCombo->setCurrentText(kRetail);
    // The member found by a card or phone in 客户: who, level, balance, points, and the two prices;
    // beside the list's buttons, where it takes no row of the panel.
    Label_member = new QLabel(clientBox);
    Label_member->setObjectName(QStringLiteral("Label_member"));
    Label_member->setGeometry(660, 8, 320, 40);
    Label_member->setWordWrap(true);
    Label_member->setVisible(false);
    auto *dateLabel = new QLabel(QStringLiteral("日期："), saleBox);
    dateLabel->setGeometry(8, top += step, 70, 26);
    saleDatePicker = MakeDatePicker(saleBox, "DateTimePicker1");
    saleDatePicker->setGeometry(82, top, 111, 26);
    LabelFor(dateLabel, saleDatePicker);
    priceEdit = MakeField(saleBox, "LabeledEdit2", QStringLiteral("单价："), top += step, true);
    remainingEdit = MakeField(saleBox, "LabeledEdit4", QStringLiteral("剩余重量："), top += step, false);
    weightEdit = MakeField(saleBox, "LabeledEdit7", QStringLiteral("重量："), top += step, true, {}, 155);
    computeTotalButton = MakeToolButton(saleBox, "SpeedButton1", QStringLiteral("="), {165, top, 28, 26});
    Label_scale = new QLabel(saleBox);
    Label_scale->setObjectName(QStringLiteral("Label_scale"));
    Label_scale->setGeometry(8, top += step, 120, 26);
    Label_scale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Button_weigh = MakeToolButton(saleBox, "Button_weigh", QStringLiteral("称重"), {133, top, 60, 26});
    totalEdit = MakeField(saleBox, "LabeledEdit8", QStringLiteral("总金额："), top += step, false);
    receivedEdit = MakeField(saleBox, "LabeledEdit10", QStringLiteral("实收款："), top += step, true);
    ComboBox_pay =
        MakeChoice(saleBox, "ComboBox_pay", QStringLiteral("付款方式："), top += step, kCounterMethods, kCash);
    ComboBox_pay->setEditable(false);
    ComboBox_pay->setToolTip(QStringLiteral("这笔销售的付款方式，每笔销售从现金开始（F12 切换）"));
    // One key steps through the methods wherever the focus is on the counter.
    auto *nextMethod = new QAction(this);
    nextMethod->setObjectName(QStringLiteral("Action_pay"));
    nextMethod->setShortcut(Qt::Key_F12);
    nextMethod->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(nextMethod);
    connect(nextMethod, &QAction::triggered, this, &FrontDeskScreen::NextPaymentClick);
    Edit_tendered = MakeField(saleBox, "Edit_tendered", QStringLiteral("付款："), top += step, true);
    Edit_change = MakeField(saleBox, "Edit_change", QStringLiteral("找零："), top += step, false);
    Edit_balance = MakeField(saleBox, "Edit_balance", QStringLiteral("储值支付："), top += step, true);
    Edit_points = MakeField(saleBox, "Edit_points", QStringLiteral("积分抵扣："), top += step, true);
    SetTextColour(priceEdit, Qt::red);
    SetTextColour(weightEdit, Qt::red);
    SetTextColour(totalEdit, Qt::red);
    SetTextColour(receivedEdit, Qt::darkGreen);
    SetTextColour(Edit_change, Qt::red);
    // The whole sale from the keyboard: the keys are in the tooltips.
    lotNumberEdit->Edit()->setToolTip(QStringLiteral("输入或扫描编号后按 Enter 查找（同“查”）"));
    lookUpButton->setToolTip(QStringLiteral("查找此编号的茶叶（编号框中按 Enter）"));
    weightEdit->Edit()->setToolTip(QStringLiteral("输入重量（千克）后按 Enter 计算总金额（同“=”）"));
    computeTotalButton->setToolTip(QStringLiteral("计算总金额（重量框中按 Enter）"));
    Button_weigh->setToolTip(QStringLiteral("把电子秤的稳定重量填入重量并计算总金额（F2）"));
    Edit_tendered->Edit()->setToolTip(QStringLiteral("顾客付款，可不填；按 Enter 核对找零"));
    customerCombo->setToolTip(QStringLiteral("客户名称；刷会员卡或输入会员手机号后按 Enter 查找会员"));
    Edit_balance->Edit()->setToolTip(
        QStringLiteral("从会员储值中支付的金额，其余按付款方式收取；全部用储值时可选付款方式“储值”。按 Enter 去付款"));
    Edit_points->Edit()->setToolTip(QStringLiteral("用会员积分抵扣的积分数，按规则从实收款中扣减"));
    sellButton = MakeButton(saleBox, "Button2", QStringLiteral("出售(&C)"), {50, top += step + 2, 100, 30});
    sellButton->setToolTip(QStringLiteral("记录这笔销售（Alt+C，或在此按 Enter）"));
    // 付款 + Enter brings the focus here: Enter sells, outside a dialog too.
    sellButton->setAutoDefault(true);
    // Under the list, not the panel: the panel's rows reach its bottom on a 768-pixel screen.
    remarkText = new QPlainTextEdit(kRemarkStart, clientBox);
    TabThroughRemark(remarkText);
    remarkText->setObjectName(QStringLiteral("Memo1"));
    remarkText->setGeometry(215, 560, 770, 48);
    NameFor(remarkText, QStringLiteral("备注"));

    InstallNumericFilter(priceEdit->Edit());
    InstallNumericFilter(remainingEdit->Edit());
    InstallNumericFilter(totalEdit->Edit());
    InstallNumericFilter(receivedEdit->Edit());
    InstallNumericFilter(Edit_tendered->Edit());
    InstallNumericFilter(Edit_balance->Edit());
    InstallNumericFilter(Edit_points->Edit());
    InstallNumericFilter(weightEdit->Edit(), computeTotalButton);

    filterFieldCombo = new QComboBox(clientBox);
    filterFieldCombo->setObjectName(QStringLiteral("ComboBox7"));
    filterFieldCombo->addItems({QStringLiteral("全部"), QStringLiteral("编号"), QStringLiteral("品种"), QStringLiteral("产地"),
                         QStringLiteral("入库日期")});
    filterFieldCombo->setGeometry(215, 15, 100, 26);
    filterEdit = new QLineEdit(clientBox);
    filterEdit->setObjectName(QStringLiteral("Edit2"));
    filterEdit->setGeometry(320, 15, 150, 26);
    filterDatePicker = new DatePicker(clientBox);
    filterDatePicker->setObjectName(QStringLiteral("DateTimePicker3"));
    filterDatePicker->setGeometry(320, 15, 150, 26);
    queryButton = MakeButton(clientBox, "Button3", QStringLiteral("查询"), {475, 13, 75, 30});
    Button_printReceipt = MakeButton(clientBox, "Button_printReceipt", QStringLiteral("打印小票"), {560, 13, 90, 30});
    Filter = new FilterBar(filterFieldCombo, filterEdit, filterDatePicker, queryButton, this);
    Filter->SetDateItems({4});

    lotsGrid = new DBGrid(clientBox);
    lotsGrid->setObjectName(QStringLiteral("DBGrid1"));
    lotsGrid->setGeometry(215, 48, 770, 560);
    std::vector<GridColumn> columns;
    const QString kg = QString::fromLatin1(kWeightPattern), money = QStringLiteral("￥,0.00");
    for (const auto &[name, format] : std::vector<std::pair<QString, QString>>{
             {QStringLiteral("序号"), {}},     {QStringLiteral("编号"), {}},     {QStringLiteral("品种"), {}},
             {QStringLiteral("产地"), {}},     {QStringLiteral("毛净茶"), {}},   {QStringLiteral("剩余重量"), kg},
             {QStringLiteral("销售单价"), money}, {QStringLiteral("包装"), {}},  {QStringLiteral("入库日期"), {}},
             {QStringLiteral("经办人"), {}}}) {
        GridColumn c;
        c.fieldName = name;
        c.displayFormat = format;
        columns.push_back(c);
    }
    lotsGrid->SetColumns(columns);
    lotsGrid->SetRowColours(true);
    lotsGrid->SetFooterVisible(false);

    gridMenu = new QMenu(this);
    gridMenu->setObjectName(QStringLiteral("PopupMenu1"));
    gridMenu->addSeparator();
    reloadAction = Filter->AddReloadItem(gridMenu, QStringLiteral("N7"));
    filterByLotNumberAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N1"), QStringLiteral("筛选此编号"), 1,
                               [this] { return lotNumberEdit->text(); });
    filterByVarietyAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N2"), QStringLiteral("筛选此品种"), 2,
                               [this] { return varietyEdit->text(); });
    filterByOriginAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N3"), QStringLiteral("筛选此产地"), 3,
                               [this] { return originEdit->text(); });
    // The date last loaded by a row click stays in the filter's own picker.
    filterByIntakeDateAction = Filter->AddFilterItem(gridMenu, QStringLiteral("N4"), QStringLiteral("筛选此入库日期"), 4,
                               [this] { return DateToStr(filterDatePicker->date()); });
    AttachPopup(lotsGrid, gridMenu);

    connect(lookUpButton, &QToolButton::clicked, this, &FrontDeskScreen::lookUpClicked);
    connect(computeTotalButton, &QToolButton::clicked, this, &FrontDeskScreen::computeTotalClicked);
    connect(sellButton, &QPushButton::clicked, this, &FrontDeskScreen::sellClicked);
    connect(queryButton, &QPushButton::clicked, this, &FrontDeskScreen::queryClicked);
    connect(Button_printReceipt, &QPushButton::clicked, this, &FrontDeskScreen::PrintReceiptClick);
    connect(customerCombo, &QComboBox::activated, this, &FrontDeskScreen::customerChanged);
    // Enter on a name of the list chooses it; on a walk-in name it leaves the type shown.
    connect(customerCombo->lineEdit(), &QLineEdit::returnPressed, this, &FrontDeskScreen::customerEntered);
    // Another name typed over the member's is another customer: the member's price goes with it.
    connect(customerCombo->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_member && text != m_member->customer)
            setMember(std::nullopt);
    });
    connect(filterFieldCombo, &QComboBox::currentIndexChanged, this, &FrontDeskScreen::filterFieldChanged);
    connect(lotsGrid, &DBGrid::CellClick, this, &FrontDeskScreen::gridCellClicked);
    ForgetWhenGone(lotsGrid, m_lotId);
    // A number changed in the box (typed, pasted, put in by an input method or an assistive tool)
    // no longer names the lot the panel was filled from: the sale needs the next lookup.
    connect(lotNumberEdit->Edit(), &QLineEdit::textChanged, this, [this] { m_lotId = -1; });
    // A scanner types the number and Enter: the same as "查".
    connect(lotNumberEdit->Edit(), &QLineEdit::returnPressed, this, &FrontDeskScreen::lookUpClicked);
    connect(Button_weigh, &QToolButton::clicked, this, &FrontDeskScreen::WeighClick);
    connect(priceEdit->Edit(), &QLineEdit::returnPressed, this, [this] { weightEdit->setFocus(); });
    // A weight typed over the scale's is the clerk's own.
    connect(weightEdit->Edit(), &QLineEdit::textEdited, this, [this] { m_weighed = false; });
    connect(receivedEdit->Edit(), &QLineEdit::textChanged, this, &FrontDeskScreen::showChange);
    connect(Edit_tendered->Edit(), &QLineEdit::textChanged, this, &FrontDeskScreen::showChange);
    connect(Edit_balance->Edit(), &QLineEdit::textChanged, this, &FrontDeskScreen::showChange);
    connect(Edit_points->Edit(), &QLineEdit::textEdited, this, &FrontDeskScreen::applyRedemption);
    connect(Edit_balance->Edit(), &QLineEdit::returnPressed, this, [this] {
        const QString problem =
            BalancePartProblem(Edit_balance->text(), receivedEdit->text(), ComboBox_pay->currentText(), Member());
        if (!problem.isEmpty())
            Dialogs::Notice(this, problem);
        else
            Edit_tendered->setFocus();
    });
    connect(Edit_points->Edit(), &QLineEdit::returnPressed, this, [this] { Edit_balance->setFocus(); });
    connect(Edit_tendered->Edit(), &QLineEdit::returnPressed, this, [this] {
        if (const QString problem = tenderedProblem(); !problem.isEmpty())
            Dialogs::Notice(this, problem);
        else
            sellButton->setFocus();
    });
    connect(&SharedScale(), &ScaleReader::Changed, this, &FrontDeskScreen::showScale);
    // Nothing changes hands on credit: the whole amount becomes the customer's debt.
    connect(ComboBox_pay, &QComboBox::currentTextChanged, this, [this](const QString &method) {
        if (method == kCredit)
            receivedEdit->setText(QStringLiteral("0"));
        // 储值 pays all of 实收款 from the stored value
        if (method == kStoredValue)
            Edit_balance->setText(receivedEdit->text());
    });

    SetUsedQueries({g_dataModule->mainQuery});
    AddGrid(lotsGrid);
    PrepareForm(this);
}

bool FrontDeskScreen::event(QEvent *event)
{
    // F2 is 称重 here while the main window's F2 opens and closes this screen: two shortcuts on
    // one key in one window cancel each other out, so the screen claims the key before any
    // shortcut is looked at, and weighs when the key reaches it.
    const auto weighKey = [this](QEvent *e) {
        const auto *key = static_cast<QKeyEvent *>(e);
        return key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier && !Button_weigh->isHidden();
    };
    if (event->type() == QEvent::ShortcutOverride && weighKey(event)) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && weighKey(event)) {
        WeighClick();
        return true;
    }
    return ListScreen::event(event);
}

FrontDeskScreen::~FrontDeskScreen()
{
    if (g_frontDeskScreen == this)
        g_frontDeskScreen = nullptr;
}

void FrontDeskScreen::FormPaint()
{
    const int h = clientBox->height();
    saleBox->setGeometry(5, 10, 201, qMax(100, h - 15));
    const int remarkHeight = 48;
    lotsGrid->setGeometry(215, 48, qMax(100, clientBox->width() - 220), qMax(100, h - 53 - remarkHeight - 6));
    remarkText->setGeometry(215, lotsGrid->geometry().bottom() + 7, lotsGrid->width(), remarkHeight);
    Label_member->resize(qMax(100, clientBox->width() - 670), Label_member->height());
}

void FrontDeskScreen::FormShow()
{
    // The scale as config.ini sets it now; the options window applies later changes itself.
    IniFile ini(DataPath(QStringLiteral("config.ini")));
    SharedScale().Configure(ReadScaleSettings(ini));
    m_counterMark = CounterMark(ini);
    m_scanRules = ReadScanRules(ini);
    showScale();
    // A counter that ended while its last sale was on the way says what became of it.
    try {
        if (const QString notice = UnfinishedSaleNotice(g_dataModule->connection); !notice.isEmpty())
            Dialogs::Notice(this, notice);
    } catch (const DbError &) {
        // The books cannot be read now: the key stays, and the next start says it.
    }
    Query *q = g_dataModule->mainQuery;
    customerCombo->clear();
    q->Reopen(CustomerListStatement());
    for (int r = 0; r < q->RecordCount(); ++r)
        customerCombo->addItem(q->Text(r, 0));
    customerCombo->setCurrentText(QString());
    saleDatePicker->setDate(QDate::currentDate());
    q->Close();
    lotsGrid->SetQuery(q);
    q->SetSQL(QStringLiteral("select ") + SaleColumnList() + QStringLiteral(" from 库存管理"));
    q->Open();
}

void FrontDeskScreen::lookUpClicked()
{
    // Enter on the number a scan left: the bags are in, on to 付款
    if (!m_bags.empty() && m_lotId >= 0 && m_lotId == m_bagsLot) {
        Edit_tendered->setFocus();
        return;
    }
    Query *q = g_dataModule->mainQuery;
    const QString typed = lotNumberEdit->text().trimmed();
    if (readScan(typed))
        return;
    try {
        q->Reopen(LotLookupStatement(lotNumberEdit->text()));
    } catch (const std::exception &e) {
        clearLot();
        Dialogs::ShowError(this, Dialogs::LookUpFailed(typed, QString::fromUtf8(e.what())));
        return;
    }
    Guarded(this, [&] {
        if (q->IsEmpty()) {
            // A member's card scanned into 编号 (labels and lot numbers came first and named none):
            // the member of the sale, and the panel stays as it was.
            if (std::optional<MemberInfo> found = FindMember(g_dataModule->connection, typed)) {
                restorePanel();
                setMember(std::move(found));
                customerCombo->setCurrentText(m_member->customer);
                customerChanged();
                ShowStatusNotice(this, QStringLiteral("会员：") + m_member->customer);
                return;
            }
            clearLot();
            // No box in the way of the next scan, but the counter learns why the panel emptied.
            ShowStatusNotice(this, QStringLiteral("没有编号为“") + typed + QStringLiteral("”的茶叶，请确认编号是否正确"));
            return;
        }
        q->First();
        m_bags.clear();
        loadLot(*q);
        // A lot without a sale price stops at 单价, so Enter never passes an empty price.
        (IsNumberText(priceEdit->text()) ? weightEdit : priceEdit)->setFocus();
    });
}

void FrontDeskScreen::gridCellClicked()
{
    Silently([this] {
        Query *q = g_dataModule->mainQuery;
        remarkText->setPlainText(q->FieldByName(QStringLiteral("备注")).AsString());
        const QDate d = q->FieldByName(QStringLiteral("入库日期")).AsDateTime().date();
        if (d.isValid())
            filterDatePicker->setDate(d);
        m_bags.clear();
        loadLot(*q);
    });
}

void FrontDeskScreen::loadLot(const Query &q)
{
    lotNumberEdit->setText(q.FieldByName(QStringLiteral("编号")).AsString());
    varietyEdit->setText(q.FieldByName(QStringLiteral("品种")).AsString());
    originEdit->setText(q.FieldByName(QStringLiteral("产地")).AsString());
    teaKindCombo->setCurrentText(q.FieldByName(QStringLiteral("毛净茶")).AsString());
    m_listPrice = q.FieldByName(QStringLiteral("销售单价")).AsString();
    priceEdit->setText(MemberPriceText(varietyEdit->text(), m_listPrice, Member()));
    remainingEdit->setText(q.FieldByName(QStringLiteral("剩余重量")).AsString());
    // after the number: its change forgets whatever lot was loaded before
    m_lotId = m_panelLot = q.CurrentKey();
    m_panelNumber = lotNumberEdit->text();
    // Another lot is another sale; the same lot loaded again keeps the sale the panel holds. A key
    // whose sale may be stored stays until 出售 settles it: a sale of another lot pressed under it
    // then tells the clerk of the sale stored, instead of its fate going unsaid.
    if (m_lotId != m_keyLot && !m_outcomeUnknown)
        newSaleKey();
    showMember();
}

bool FrontDeskScreen::stockHolds(double weight)
{
    if (m_lotId < 0) {
        Dialogs::Notice(this, Dialogs::kChooseRow);
        return false;
    }
    // The shown figure may be behind another counter's sale or return.
    const double left = RemainingWeight(g_dataModule->connection, m_lotId);
    remainingEdit->setText(FormatGeneral(left));
    g_dataModule->mainQuery->RequeryRow(m_lotId);
    if (weight <= left)
        return true;
    Dialogs::Notice(this, NoStockText(left));
    return false;
}

void FrontDeskScreen::newSaleKey()
{
    m_saleKey = NewCounterKey(m_counterMark);
    m_keyLot = m_lotId;
}

void FrontDeskScreen::clearLot()
{
    for (LabeledEdit *e : {lotNumberEdit, varietyEdit, originEdit, priceEdit, remainingEdit})
        e->setText(QString());
    teaKindCombo->setCurrentText(QString());
    m_lotId = m_panelLot = -1;
    m_keyLot = -1;
    m_panelNumber.clear();
    m_bags.clear();
    m_bagsLot = -1;
}

bool FrontDeskScreen::readScan(const QString &typed)
{
    const auto same = std::find_if(m_bags.begin(), m_bags.end(), [&](const ScannedBag &b) { return b.code == typed; });
    if (same != m_bags.end() && !same->shared) {
        restorePanel();
        Dialogs::Notice(this, kLabelInSale);
        return true;
    }
    std::vector<qint64> taken;
    for (const ScannedBag &b : m_bags)
        if (b.serial >= 0)
            taken.push_back(b.serial);
    Query *q = g_dataModule->mainQuery;
    ScanResult scan;
    try {
        scan = ReadScan(g_dataModule->connection, typed, m_scanRules, taken);
        if (scan.kind == ScanResult::Kind::Bag) {
            q->Reopen(LotByKeyStatement(scan.lotId));
            if (q->IsEmpty()) {
                scan.kind = ScanResult::Kind::Refused;
                scan.reason = Dialogs::kRowGone;
            }
        }
    } catch (const std::exception &e) {
        restorePanel();
        Dialogs::ShowError(this, Dialogs::LookUpFailed(typed, QString::fromUtf8(e.what())));
        return true;
    }
    if (scan.kind == ScanResult::Kind::NotACode)
        return false;
    if (scan.kind == ScanResult::Kind::Refused) {
        restorePanel();
        Dialogs::Notice(this, scan.reason);
        return true;
    }
    // the same EAN-13 on two bags of one weight, or one bag scanned twice: the clerk knows which
    if (same != m_bags.end() &&
        !Dialogs::Confirm(this, QStringLiteral("这个条码已在本笔销售中扫描过。是同样的另一袋吗？\n"
                                               "按“确定”再加一袋，按“取消”不加。"))) {
        restorePanel();
        return true;
    }
    q->First();
    qint64 grams = scan.grams;
    if (scan.lotId == m_bagsLot)
        for (const ScannedBag &b : m_bags)
            grams += b.grams;
    if (grams > GramsOf(q->FieldByName(QStringLiteral("剩余重量")).AsFloat())) {
        restorePanel();
        Dialogs::Notice(this, kNoStock);
        return true;
    }
    if (scan.lotId != m_bagsLot)
        m_bags.clear();
    loadLot(*q);
    m_bagsLot = scan.lotId;
    m_bags.push_back({typed, scan.serial, scan.grams, scan.sharedCode});
    weightEdit->setText(FormatGeneral(double(grams) / 1000));
    m_weighed = false;
    const QString total = SaleAmount(priceEdit->text(), weightEdit->text());
    totalEdit->setText(total);
    receivedEdit->setText(total);
    applyRedemption();
    ShowStatusNotice(this, QStringLiteral("已扫描 %1 袋（%2），共 %3 Kg；再扫下一袋，或按 Enter 去付款")
                               .arg(m_bags.size())
                               .arg(scan.rule, FormatGeneral(double(grams) / 1000)));
    // the next scan replaces the number
    lotNumberEdit->setFocus();
    lotNumberEdit->Edit()->selectAll();
    return true;
}

void FrontDeskScreen::restorePanel()
{
    lotNumberEdit->setText(m_panelNumber);
    m_lotId = m_panelLot;
    lotNumberEdit->setFocus();
    lotNumberEdit->Edit()->selectAll();
}

QString FrontDeskScreen::bagsProblem() const
{
    if (m_bags.empty())
        return {};
    qint64 grams = 0;
    for (const ScannedBag &b : m_bags)
        grams += b.grams;
    double typed = 0;
    if (TryStrToFloat(weightEdit->text(), typed) && std::llround(typed * 1000) == grams)
        return {};
    return QStringLiteral("重量与扫描的 %1 袋（共 %2 Kg）不符：请重新扫描，或输入编号按 Enter 后按重量出售!")
        .arg(m_bags.size())
        .arg(FormatGeneral(double(grams) / 1000));
}

void FrontDeskScreen::computeTotalClicked()
{
    Guarded(this, [this] {
        const QString problem = PricingInputProblem(priceEdit->text(), remainingEdit->text(), weightEdit->text());
        if (!problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        const double r = StrToFloat(remainingEdit->text());
        const double w = StrToFloat(weightEdit->text());
        if (w > r && !stockHolds(w))
            return;
        const QString total = SaleAmount(priceEdit->text(), weightEdit->text());
        totalEdit->setText(total);
        receivedEdit->setText(total);
        applyRedemption();
        // a member may pay from the stored value first; Enter there goes on to 付款
        (m_member ? Edit_balance : Edit_tendered)->setFocus();
    });
}

void FrontDeskScreen::WeighClick()
{
    const ScaleReader &scale = SharedScale();
    if (const QString problem = scale.WeighProblem(); !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    weightEdit->setText(scale.WeightText());
    m_weighed = true;
    computeTotalClicked();
}

void FrontDeskScreen::showScale()
{
    const ScaleReader &scale = SharedScale();
    const bool present = scale.state() != ScaleReader::State::Off;
    Label_scale->setVisible(present);
    Button_weigh->setVisible(present);
    Label_scale->setText(scale.StatusText());
    const bool ready = scale.WeighProblem().isEmpty();
    // fixed shades readable (4.5 : 1 and more) on the light panel the label stands on
    QPalette shade = Label_scale->palette();
    shade.setColor(QPalette::WindowText, ready ? QColor(0, 100, 0) : QColor(192, 0, 0));
    Label_scale->setPalette(shade);
}

QString FrontDeskScreen::Tendered() const
{
    return Edit_tendered->text().trimmed();
}

QString FrontDeskScreen::Change() const
{
    return Edit_change->text();
}

QString FrontDeskScreen::tenderedProblem() const
{
    return TenderedProblem(Tendered(), moneyPart());
}

void FrontDeskScreen::showChange()
{
    Edit_change->setText(ChangeDue(Tendered(), moneyPart()));
}

QString FrontDeskScreen::moneyPart() const
{
    double received = 0;
    if (!TryStrToFloat(receivedEdit->text(), received))
        return receivedEdit->text();
    return FormatFloat(QStringLiteral("0.00"), MoneyPart(received, BalancePart(Edit_balance->text())));
}

void FrontDeskScreen::applyRedemption()
{
    double total = 0;
    bool ok = false;
    const qint64 points = Edit_points->text().trimmed().toLongLong(&ok);
    if (!m_member || !TryStrToFloat(totalEdit->text(), total) || ComboBox_pay->currentText() == kCredit)
        return;
    const qint64 off = ok && points > 0 && !m_member->disabled ? RedemptionFen(points, CurrentMemberSettings()) : 0;
    receivedEdit->setText(FormatFloat(QStringLiteral("0.00"), double(MoneyFen(total) - off) / 100));
}

void FrontDeskScreen::customerEntered()
{
    const QString typed = customerCombo->currentText().trimmed();
    if (customerCombo->findText(typed, Qt::MatchFixedString) >= 0) {
        customerChanged();
        return;
    }
    // A card or phone is digits; a walk-in's name stays as typed.
    if (typed.isEmpty() || std::any_of(typed.begin(), typed.end(), [](QChar c) { return !c.isDigit(); }))
        return;
    std::optional<MemberInfo> found;
    try {
        found = FindMember(g_dataModule->connection, typed);
    } catch (const std::exception &e) {
        Dialogs::ShowError(this, Dialogs::LookUpFailed(typed, QString::fromUtf8(e.what())));
        return;
    }
    if (!found) {
        setMember(std::nullopt);
        ShowStatusNotice(this, QStringLiteral("没有卡号或手机号为“") + typed + QStringLiteral("”的会员"));
        customerCombo->lineEdit()->selectAll();
        return;
    }
    setMember(found);
    customerCombo->setCurrentText(found->customer);
    customerChanged();
    (m_lotId < 0                    ? static_cast<QWidget *>(lotNumberEdit)
     : weightEdit->text().isEmpty() ? weightEdit
                                    : Edit_balance)
        ->setFocus();
}

void FrontDeskScreen::setMember(std::optional<MemberInfo> member)
{
    m_member = std::move(member);
    showMember();
    applyPrice();
}

void FrontDeskScreen::showMember()
{
    Label_member->setVisible(bool(m_member));
    if (!m_member) {
        Label_member->clear();
        return;
    }
    const MemberInfo &m = *m_member;
    QString text = QStringLiteral("会员 %1 %2 余额￥%3 积分%4")
                       .arg(m.level.name, m.cardCode, FenText(m.balanceFen), QString::number(m.points));
    if (m.disabled)
        text += QStringLiteral("（已停用，按原价，不积分）");
    if (!m_listPrice.isEmpty() && m_lotId >= 0)
        text += QStringLiteral("\n原价￥%1 会员价￥%2").arg(m_listPrice, priceEdit->text());
    Label_member->setText(text);
}

void FrontDeskScreen::applyPrice()
{
    if (m_panelLot < 0 || m_listPrice.isEmpty()) {
        showMember();
        return;
    }
    priceEdit->setText(MemberPriceText(varietyEdit->text(), m_listPrice, Member()));
    // a total worked out for the other price follows the price now shown
    if (IsNumberText(weightEdit->text()) && !totalEdit->text().isEmpty()) {
        const QString total = SaleAmount(priceEdit->text(), weightEdit->text());
        totalEdit->setText(total);
        receivedEdit->setText(total);
        applyRedemption();
    }
    showMember();
}

void FrontDeskScreen::customerChanged()
{
    Guarded(this, [this] {
        Query *q = g_dataModule->userQuery;
        q->Reopen(CustomerKindStatement(customerCombo->currentText()));
        // A customer without a kind (stored before kinds existed) leaves the clerk's choice.
        const QString kind = q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("客户类型")).AsString();
        if (customerTypeCombo->findText(kind) >= 0)
            customerTypeCombo->setCurrentText(kind);
        q->Close();
    });
}

void FrontDeskScreen::sellClicked()
{
    Guarded(this, [this] {
        if (lotNumberEdit->text().isEmpty() || weightEdit->text().isEmpty() || totalEdit->text().isEmpty()) {
            Dialogs::Notice(nullptr, QStringLiteral("请确认输入完整出售重量与总价等!"), QStringLiteral("提示"));
            return;
        }
        SaleFields sale;
        sale.lotNumber = lotNumberEdit->text();
        sale.variety = varietyEdit->text();
        sale.origin = originEdit->text();
        sale.customer = customerCombo->currentText();
        sale.customerType = customerTypeCombo->currentText();
        sale.date = saleDatePicker->date();
        sale.unitPrice = priceEdit->text();
        sale.weight = weightEdit->text();
        sale.amount = totalEdit->text();
        sale.remark = remarkText->toPlainText();
        sale.rawNet = teaKindCombo->currentText();
        sale.received = receivedEdit->text();
        sale.weighed = m_weighed;
        sale.paymentMethod = ComboBox_pay->currentText();
        // a disabled member's sale is no member's: the ledger would refuse its points
        if (m_member && !m_member->disabled) {
            sale.memberId = m_member->id;
            sale.pointsPerYuan = m_member->level.pointsPerYuan;
            sale.fromBalance = BalancePart(Edit_balance->text());
            sale.pointsRedeemed = Edit_points->text().trimmed().toLongLong();
            sale.redeemedMoney =
                sale.pointsRedeemed > 0 ? double(RedemptionFen(sale.pointsRedeemed, CurrentMemberSettings())) / 100 : 0;
        }
        // Typed over after "=" or 称重: the total is worked out for the weight sold first, so that
        // the checks and the question are about the figures the panel then shows.
        Repriced repriced = Repriced::Current;
        if (IsNumberText(sale.unitPrice) && IsNumberText(sale.weight) && IsNumberText(sale.amount) &&
            IsNumberText(sale.received))
            repriced = RepriceStaleTotal(sale);
        if (repriced != Repriced::Current) {
            totalEdit->setText(sale.amount);
            receivedEdit->setText(sale.received);
            // the points given come off the new total as they came off the old one
            applyRedemption();
            sale.received = receivedEdit->text();
        }
        QString problem = repriced == Repriced::ReceivedToCheck ? kReceivedToCheck
                                                                 : SaleInputProblem(sale, remainingEdit->text());
        if (problem.isEmpty())
            problem = RedeemProblem(Edit_points->text(), sale.amount, Member(), CurrentMemberSettings());
        if (problem.isEmpty())
            problem = BalancePartProblem(Edit_balance->text(), sale.received, sale.paymentMethod, Member());
        if (problem.isEmpty() && m_lotId < 0)
            problem = Dialogs::kChooseRow;
        if (problem.isEmpty())
            problem = bagsProblem();
        if (problem.isEmpty())
            problem = tenderedProblem();
        if (!problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        const double r = StrToFloat(remainingEdit->text());
        const double w = StrToFloat(sale.weight);
        if (w > r && !stockHolds(w))
            return;
        QString question = QStringLiteral("是否确定出售此商品!");
        if (sale.memberId >= 0 && sale.fromBalance > 0)
            question = QStringLiteral("从会员“") + m_member->customer + QStringLiteral("”的储值中支付 ") +
                       ReceiptMoney(sale.fromBalance) + QStringLiteral("，支付后余额 ") +
                       ReceiptMoney(double(m_member->balanceFen - MoneyFen(sale.fromBalance)) / 100) +
                       QStringLiteral("。\n") + question;
        sale.paymentMethod = StoredMethod(sale.paymentMethod, StrToFloat(sale.received), sale.fromBalance);
        if (const double owed = SaleOwed(sale); owed > 0)
            question = QStringLiteral("这笔销售少收 ") + ReceiptMoney(owed) + QStringLiteral("，将记为客户“") +
                       sale.customer.trimmed() + QStringLiteral("”的欠款。\n") + question;
        if (!Dialogs::Confirm(this, question))
            return;
        Connection &conn = g_dataModule->connection;
        for (const ScannedBag &b : m_bags)
            if (b.serial >= 0)
                sale.labels.push_back(b.serial);
        sale.counterKey = m_saleKey;
        const SaleResult result = RecordRememberedSale(sale, m_lotId, conn);
        m_outcomeUnknown = result.unsure;
        if (result.keyTaken) {
            // The key's first contents are stored: the changed sale is one of its own, if sold.
            newSaleKey();
            Dialogs::Notice(this, conn.LastError());
            remainingEdit->setText(FormatGeneral(RemainingWeight(conn, m_lotId)));
            g_dataModule->mainQuery->RequeryRow(m_lotId);
            return;
        }
        if (result.outcome == Together::Refused && IsNoStock(conn.LastError())) {
            const QString refusal = conn.LastError();
            if (stockHolds(w)) // stock came back since: the refusal stands as it was said
                Dialogs::Notice(this, refusal);
            return;
        }
        if (result.unsure) {
            Dialogs::ShowError(this, kSaleMayBeStored + u'\n' + conn.LastError());
            return;
        }
        if (!ReportTogether(result.outcome, conn, this)) {
            // a refusal may be the stored value or points another counter used: show them as stored
            if (m_member)
                Silently([this] { setMember(ReadMember(g_dataModule->connection, m_member->id)); });
            return;
        }
        // The sale's own write read the lot back where it could; a sale found stored did not.
        const double left = result.left ? *result.left : RemainingWeight(conn, m_lotId);
        remainingEdit->setText(FormatGeneral(left));
        // Stored first; the receipt goes out on its own thread and never holds the counter.
        m_lastSale = ReceiptForSale(sale, Client().currentUser, QDateTime::currentDateTime());
        if (const QString change = Change(); !change.isEmpty()) {
            m_lastSale->tendered = StrToFloat(Tendered());
            m_lastSale->change = StrToFloat(change);
        }
        if (sale.memberId >= 0) {
            // The desk or another counter may have moved the balance since the scan: the receipt
            // says what is stored, this sale's part added back for "before".
            MemberInfo before = *m_member;
            const MemberSalePart part = MemberPartOf(sale);
            Silently([&] {
                if (const std::optional<MemberInfo> now = ReadMember(conn, sale.memberId)) {
                    before.balanceFen = now->balanceFen + part.balanceFen;
                    before.points = now->points + part.pointsRedeemed - part.PointsEarned();
                }
            });
            m_lastSale->member = ReceiptMemberOf(before, part, sale.redeemedMoney);
        }
        PrintAfterSale(this, *m_lastSale);
        g_dataModule->mainQuery->RequeryRow(m_lotId);
        startNextSale(left > 0);
    });
}

void FrontDeskScreen::startNextSale(bool keepLot)
{
    const bool scanned = !m_bags.empty();
    m_bags.clear();
    m_bagsLot = -1;
    for (LabeledEdit *e : {weightEdit, totalEdit, receivedEdit, Edit_tendered, Edit_balance, Edit_points})
        e->setText(QString());
    // the next sale is to the next customer: anonymous, at the list price
    m_member.reset();
    if (!keepLot) {
        for (LabeledEdit *e : {lotNumberEdit, priceEdit, varietyEdit, remainingEdit, originEdit})
            e->setText(QString());
        m_lotId = m_panelLot = -1;
        m_panelNumber.clear();
    }
    remarkText->clear();
    customerCombo->setCurrentText(QString());
    customerTypeCombo->setCurrentText(kRetail);
    ComboBox_pay->setCurrentText(kCash);
    m_weighed = false;
    if (keepLot)
        priceEdit->setText(m_listPrice);
    showMember();
    // The sale is stored: what comes next is a sale of its own, of this lot or the next one.
    if (keepLot)
        newSaleKey();
    else
        m_keyLot = -1;
    // after bags sold by scan the counter waits for the next scan
    (keepLot && !scanned ? weightEdit : lotNumberEdit)->setFocus();
    lotNumberEdit->Edit()->selectAll();
}

void FrontDeskScreen::NextPaymentClick()
{
    ComboBox_pay->setCurrentText(NextPaymentMethod(ComboBox_pay->currentText()));
}

void FrontDeskScreen::filterFieldChanged()
{
    filterEdit->clear();
}

void FrontDeskScreen::queryClicked()
{
    Guarded(this, [this] {
        Filter->Run(g_dataModule->mainQuery, [this](TextMatch match) {
            return SaleListStatement(Filter->Choice(), filterEdit->text(), filterDatePicker->date(), match);
        });
    });
}

void FrontDeskScreen::PrintReceiptClick()
{
    if (!m_lastSale) {
        // reopened since: the books know this counter's last sale
        Guarded(this, [this] {
            Query q(&g_dataModule->connection, QStringLiteral("last sale of this counter"));
            q.Reopen(LastCounterSaleStatement(m_counterMark));
            if (!q.IsEmpty())
                m_lastSale = ReceiptForRecord(q, Client().currentUser, QDateTime::currentDateTime());
        });
    }
    if (!m_lastSale) {
        Dialogs::Notice(this, QStringLiteral("还没有出售，没有可打印的小票!"));
        return;
    }
    m_lastSale->printed = QDateTime::currentDateTime();
    PrintOnDemand(this, [sale = *m_lastSale](const ReceiptSettings &s) { return SaleReceiptDoc(sale, s); },
                  ReceiptKind::Sale);
}
