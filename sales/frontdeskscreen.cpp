#include "sales/frontdeskscreen.h"

#include "datalayer/dbgrid.h"
#include "datalayer/labelfor.h"
#include "datalayer/dialect.h"
#include "datalayer/dialogs.h"
#include "datalayer/filterbar.h"
#include "datalayer/datepicker.h"
#include "datalayer/formparts.h"
#include "datalayer/guards.h"
#include "datalayer/inifile.h"
#include "datalayer/labelededit.h"
#include "datalayer/numbertext.h"
#include "datalayer/numerickeyfilter.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/programfolder.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "datalayer/clientstate.h"
#include "finance/statisticsstatements.h"
#include "printing/receiptsend.h"
#include "sales/customers.h"
#include "sales/salereceipt.h"
#include "sales/salestatements.h"
#include "sales/tendered.h"
#include "scale/scalereader.h"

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

    GroupBox1 = FillWithGroupBox(this, "GroupBox1");

    GroupBox2 = MakeGroupBox(GroupBox1, "GroupBox2", {5, 10, 201, 600});

    int top = 20;
    const int step = 31;
    LabeledEdit1 = MakeField(GroupBox2, "LabeledEdit1", QStringLiteral("编号："), top, true, {}, 155);
    SpeedButton2 = MakeToolButton(GroupBox2, "SpeedButton2", QStringLiteral("查"), {165, top, 28, 26});
    LabeledEdit3 = MakeField(GroupBox2, "LabeledEdit3", QStringLiteral("品种："), top += step, false);
    LabeledEdit5 = MakeField(GroupBox2, "LabeledEdit5", QStringLiteral("产地："), top += step, false);
    ComboBox1 = MakeChoice(GroupBox2, "ComboBox1", QStringLiteral("毛/净茶："), top += step,
                       {QStringLiteral("毛茶"), QStringLiteral("净茶")}, QStringLiteral("净茶"));
    ComboBox5 = MakeChoice(GroupBox2, "ComboBox5", QStringLiteral("客户："), top += step, {}, QString());
    ComboBox6 = MakeChoice(GroupBox2, "ComboBox6", QStringLiteral("类型："), top += step,
                       {QStringLiteral("批发客户"), kRetail}, kRetail);
    // A sale is to one of the two kinds of customer and nothing else.
    ComboBox6->setEditable(false);
    ComboBox6->setCurrentText(kRetail);
    auto *dateLabel = new QLabel(QStringLiteral("日期："), GroupBox2);
    dateLabel->setGeometry(8, top += step, 70, 26);
    DateTimePicker1 = MakeDatePicker(GroupBox2, "DateTimePicker1");
    DateTimePicker1->setGeometry(82, top, 111, 26);
    LabelFor(dateLabel, DateTimePicker1);
    LabeledEdit2 = MakeField(GroupBox2, "LabeledEdit2", QStringLiteral("单价："), top += step, true);
    LabeledEdit4 = MakeField(GroupBox2, "LabeledEdit4", QStringLiteral("剩余重量："), top += step, false);
    LabeledEdit7 = MakeField(GroupBox2, "LabeledEdit7", QStringLiteral("重量："), top += step, true, {}, 155);
    SpeedButton1 = MakeToolButton(GroupBox2, "SpeedButton1", QStringLiteral("="), {165, top, 28, 26});
    Label_scale = new QLabel(GroupBox2);
    Label_scale->setObjectName(QStringLiteral("Label_scale"));
    Label_scale->setGeometry(8, top += step, 120, 26);
    Label_scale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Button_weigh = MakeToolButton(GroupBox2, "Button_weigh", QStringLiteral("称重"), {133, top, 60, 26});
    Button_weigh->setShortcut(Qt::Key_F2);
    LabeledEdit8 = MakeField(GroupBox2, "LabeledEdit8", QStringLiteral("总金额："), top += step, false);
    LabeledEdit10 = MakeField(GroupBox2, "LabeledEdit10", QStringLiteral("实收款："), top += step, true);
    ComboBox_pay = MakeChoice(GroupBox2, "ComboBox_pay", QStringLiteral("付款方式："), top += step, kPaymentMethods, kCash);
    ComboBox_pay->setEditable(false);
    ComboBox_pay->setToolTip(QStringLiteral("这笔销售的付款方式，每笔销售从现金开始（F12 切换）"));
    // One key steps through the methods wherever the focus is on the counter.
    auto *nextMethod = new QAction(this);
    nextMethod->setObjectName(QStringLiteral("Action_pay"));
    nextMethod->setShortcut(Qt::Key_F12);
    nextMethod->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(nextMethod);
    connect(nextMethod, &QAction::triggered, this, &FrontDeskScreen::NextPaymentClick);
    Edit_tendered = MakeField(GroupBox2, "Edit_tendered", QStringLiteral("付款："), top += step, true);
    Edit_change = MakeField(GroupBox2, "Edit_change", QStringLiteral("找零："), top += step, false);
    SetTextColour(LabeledEdit2, Qt::red);
    SetTextColour(LabeledEdit7, Qt::red);
    SetTextColour(LabeledEdit8, Qt::red);
    SetTextColour(LabeledEdit10, Qt::darkGreen);
    SetTextColour(Edit_change, Qt::red);
    // The whole sale from the keyboard: the keys are in the tooltips.
    LabeledEdit1->Edit()->setToolTip(QStringLiteral("输入或扫描编号后按 Enter 查找（同“查”）"));
    SpeedButton2->setToolTip(QStringLiteral("查找此编号的茶叶（编号框中按 Enter）"));
    LabeledEdit7->Edit()->setToolTip(QStringLiteral("输入重量（千克）后按 Enter 计算总金额（同“=”）"));
    SpeedButton1->setToolTip(QStringLiteral("计算总金额（重量框中按 Enter）"));
    Button_weigh->setToolTip(QStringLiteral("把电子秤的稳定重量填入重量并计算总金额（F2）"));
    Edit_tendered->Edit()->setToolTip(QStringLiteral("顾客付款，可不填；按 Enter 核对找零"));
    Button2 = MakeButton(GroupBox2, "Button2", QStringLiteral("出售(&C)"), {50, top += step + 4, 100, 30});
    Button2->setToolTip(QStringLiteral("记录这笔销售（Alt+C）"));
    Memo1 = new QPlainTextEdit(kRemarkStart, GroupBox2);
    TabThroughRemark(Memo1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, top += 40, 185, 100);
    NameFor(Memo1, QStringLiteral("备注"));

    InstallNumericFilter(LabeledEdit2->Edit());
    InstallNumericFilter(LabeledEdit4->Edit());
    InstallNumericFilter(LabeledEdit8->Edit());
    InstallNumericFilter(LabeledEdit10->Edit());
    InstallNumericFilter(Edit_tendered->Edit());
    InstallNumericFilter(LabeledEdit7->Edit(), SpeedButton1);

    ComboBox7 = new QComboBox(GroupBox1);
    ComboBox7->setObjectName(QStringLiteral("ComboBox7"));
    ComboBox7->addItems({QStringLiteral("全部"), QStringLiteral("编号"), QStringLiteral("品种"), QStringLiteral("产地"),
                         QStringLiteral("入库日期")});
    ComboBox7->setGeometry(215, 15, 100, 26);
    Edit2 = new QLineEdit(GroupBox1);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setGeometry(320, 15, 150, 26);
    DateTimePicker3 = new DatePicker(GroupBox1);
    DateTimePicker3->setObjectName(QStringLiteral("DateTimePicker3"));
    DateTimePicker3->setGeometry(320, 15, 150, 26);
    Button3 = MakeButton(GroupBox1, "Button3", QStringLiteral("查询"), {475, 13, 75, 30});
    Button_printReceipt = MakeButton(GroupBox1, "Button_printReceipt", QStringLiteral("打印小票"), {560, 13, 90, 30});
    Filter = new FilterBar(ComboBox7, Edit2, DateTimePicker3, Button3, this);
    Filter->SetDateItems({4});

    DBGrid1 = new DBGrid(GroupBox1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setGeometry(215, 48, 770, 560);
    std::vector<GridColumn> columns;
    const QString kg = QStringLiteral("0.00, Kg"), money = QStringLiteral("￥,0.00");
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
    DBGrid1->SetColumns(columns);
    DBGrid1->SetRowColours(true);
    DBGrid1->SetFooterVisible(false);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addSeparator();
    N7 = Filter->AddReloadItem(PopupMenu1, QStringLiteral("N7"));
    N1 = Filter->AddFilterItem(PopupMenu1, QStringLiteral("N1"), QStringLiteral("筛选此编号"), 1,
                               [this] { return LabeledEdit1->text(); });
    N2 = Filter->AddFilterItem(PopupMenu1, QStringLiteral("N2"), QStringLiteral("筛选此品种"), 2,
                               [this] { return LabeledEdit3->text(); });
    N3 = Filter->AddFilterItem(PopupMenu1, QStringLiteral("N3"), QStringLiteral("筛选此产地"), 3,
                               [this] { return LabeledEdit5->text(); });
    // The date last loaded by a row click stays in the filter's own picker.
    N4 = Filter->AddFilterItem(PopupMenu1, QStringLiteral("N4"), QStringLiteral("筛选此入库日期"), 4,
                               [this] { return DateToStr(DateTimePicker3->date()); });
    AttachPopup(DBGrid1, PopupMenu1);

    connect(SpeedButton2, &QToolButton::clicked, this, &FrontDeskScreen::SpeedButton2Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &FrontDeskScreen::SpeedButton1Click);
    connect(Button2, &QPushButton::clicked, this, &FrontDeskScreen::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &FrontDeskScreen::Button3Click);
    connect(Button_printReceipt, &QPushButton::clicked, this, &FrontDeskScreen::PrintReceiptClick);
    connect(ComboBox5, &QComboBox::activated, this, &FrontDeskScreen::ComboBox5Click);
    // Enter on a name of the list chooses it; on a walk-in name it leaves the type shown.
    connect(ComboBox5->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (ComboBox5->findText(ComboBox5->currentText(), Qt::MatchFixedString) >= 0)
            ComboBox5Click();
    });
    connect(ComboBox7, &QComboBox::currentIndexChanged, this, &FrontDeskScreen::ComboBox7Click);
    connect(DBGrid1, &DBGrid::CellClick, this, &FrontDeskScreen::DBGrid1CellClick);
    ForgetWhenGone(DBGrid1, m_lotId);
    // A number typed by hand no longer names the lot the panel was filled from.
    connect(LabeledEdit1->Edit(), &QLineEdit::textEdited, this, [this] { m_lotId = -1; });
    // A scanner types the number and Enter: the same as "查".
    connect(LabeledEdit1->Edit(), &QLineEdit::returnPressed, this, &FrontDeskScreen::SpeedButton2Click);
    connect(Button_weigh, &QToolButton::clicked, this, &FrontDeskScreen::WeighClick);
    // A weight typed over the scale's is the clerk's own.
    connect(LabeledEdit7->Edit(), &QLineEdit::textEdited, this, [this] { m_weighed = false; });
    connect(LabeledEdit10->Edit(), &QLineEdit::textChanged, this, &FrontDeskScreen::showChange);
    connect(Edit_tendered->Edit(), &QLineEdit::textChanged, this, &FrontDeskScreen::showChange);
    connect(Edit_tendered->Edit(), &QLineEdit::returnPressed, this, [this] {
        if (const QString problem = tenderedProblem(); !problem.isEmpty())
            Dialogs::Notice(this, problem);
        else
            Button2->setFocus();
    });
    connect(&SharedScale(), &ScaleReader::Changed, this, &FrontDeskScreen::showScale);

    SetUsedQueries({g_dataModule->mainQuery});
    AddGrid(DBGrid1);
    PrepareForm(this);
}

FrontDeskScreen::~FrontDeskScreen()
{
    if (g_frontDeskScreen == this)
        g_frontDeskScreen = nullptr;
}

void FrontDeskScreen::FormPaint()
{
    const int h = GroupBox1->height();
    GroupBox2->setGeometry(5, 10, 201, qMax(100, h - 15));
    Memo1->resize(Memo1->width(), qMax(30, h - Memo1->y() - 30));
    DBGrid1->setGeometry(215, 48, qMax(100, GroupBox1->width() - 220), qMax(100, h - 53));
}

void FrontDeskScreen::FormShow()
{
    // The scale as config.ini sets it now; the options window applies later changes itself.
    SharedScale().Configure(ReadScaleSettings(IniFile(DataPath(QStringLiteral("config.ini")))));
    showScale();
    Query *q = g_dataModule->mainQuery;
    ComboBox5->clear();
    q->Reopen(CustomerListStatement());
    for (int r = 0; r < q->RecordCount(); ++r)
        ComboBox5->addItem(q->Text(r, 0));
    ComboBox5->setCurrentText(QString());
    DateTimePicker1->setDate(QDate::currentDate());
    q->Close();
    DBGrid1->SetQuery(q);
    q->SetSQL(QStringLiteral("select ") + SaleColumnList() + QStringLiteral(" from 库存管理"));
    q->Open();
}

void FrontDeskScreen::SpeedButton2Click()
{
    Query *q = g_dataModule->mainQuery;
    try {
        q->Reopen(LotLookupStatement(LabeledEdit1->text()));
    } catch (const std::exception &) {
        Dialogs::Notice(nullptr, QStringLiteral("请确认编号是否正确!"), QStringLiteral("提示"));
        return;
    }
    Guarded(this, [&] {
        if (q->IsEmpty()) {
            const QString typed = LabeledEdit1->text().trimmed();
            m_lotId = -1;
            for (LabeledEdit *e : {LabeledEdit1, LabeledEdit3, LabeledEdit5, LabeledEdit2, LabeledEdit4})
                e->setText(QString());
            ComboBox1->setCurrentText(QString());
            // No box in the way of the next scan, but the counter learns why the panel emptied.
            ShowStatusNotice(this, QStringLiteral("没有编号为“") + typed + QStringLiteral("”的茶叶，请确认编号是否正确"));
            return;
        }
        q->First();
        m_lotId = q->CurrentKey();
        LabeledEdit1->setText(q->FieldByName(QStringLiteral("编号")).AsString());
        LabeledEdit3->setText(q->FieldByName(QStringLiteral("品种")).AsString());
        LabeledEdit5->setText(q->FieldByName(QStringLiteral("产地")).AsString());
        ComboBox1->setCurrentText(q->FieldByName(QStringLiteral("毛净茶")).AsString());
        LabeledEdit2->setText(q->FieldByName(QStringLiteral("销售单价")).AsString());
        LabeledEdit4->setText(q->FieldByName(QStringLiteral("剩余重量")).AsString());
        LabeledEdit7->setFocus();
    });
}

void FrontDeskScreen::DBGrid1CellClick()
{
    Silently([this] {
        Query *q = g_dataModule->mainQuery;
        m_lotId = q->CurrentKey();
        LabeledEdit1->setText(q->FieldByName(QStringLiteral("编号")).AsString());
        LabeledEdit3->setText(q->FieldByName(QStringLiteral("品种")).AsString());
        LabeledEdit5->setText(q->FieldByName(QStringLiteral("产地")).AsString());
        ComboBox1->setCurrentText(q->FieldByName(QStringLiteral("毛净茶")).AsString());
        LabeledEdit2->setText(q->FieldByName(QStringLiteral("销售单价")).AsString());
        Memo1->setPlainText(q->FieldByName(QStringLiteral("备注")).AsString());
        LabeledEdit4->setText(q->FieldByName(QStringLiteral("剩余重量")).AsString());
        const QDate d = q->FieldByName(QStringLiteral("入库日期")).AsDateTime().date();
        if (d.isValid())
            DateTimePicker3->setDate(d);
    });
}

void FrontDeskScreen::SpeedButton1Click()
{
    Guarded(this, [this] {
        const QString problem = PricingInputProblem(LabeledEdit2->text(), LabeledEdit4->text(), LabeledEdit7->text());
        if (!problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        const double r = StrToFloat(LabeledEdit4->text());
        const double w = StrToFloat(LabeledEdit7->text());
        if (w > r) {
            Dialogs::Notice(this, kNoStock);
            return;
        }
        const QString total = FormatFloat(QStringLiteral("0.00"), StrToFloat(LabeledEdit2->text()) * w);
        LabeledEdit8->setText(total);
        LabeledEdit10->setText(total);
        Edit_tendered->setFocus();
    });
}

void FrontDeskScreen::WeighClick()
{
    const ScaleReader &scale = SharedScale();
    if (const QString problem = scale.WeighProblem(); !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    LabeledEdit7->setText(scale.WeightText());
    m_weighed = true;
    SpeedButton1Click();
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
    return TenderedProblem(Tendered(), LabeledEdit10->text());
}

void FrontDeskScreen::showChange()
{
    Edit_change->setText(ChangeDue(Tendered(), LabeledEdit10->text()));
}

void FrontDeskScreen::ComboBox5Click()
{
    Guarded(this, [this] {
        Query *q = g_dataModule->userQuery;
        q->Reopen(CustomerKindStatement(ComboBox5->currentText()));
        // A customer without a kind (stored before kinds existed) leaves the clerk's choice.
        const QString kind = q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("客户类型")).AsString();
        if (ComboBox6->findText(kind) >= 0)
            ComboBox6->setCurrentText(kind);
        q->Close();
    });
}

void FrontDeskScreen::Button2Click()
{
    Guarded(this, [this] {
        if (LabeledEdit1->text().isEmpty() || LabeledEdit7->text().isEmpty() || LabeledEdit8->text().isEmpty()) {
            Dialogs::Notice(nullptr, QStringLiteral("请确认输入完整出售重量与总价等!"), QStringLiteral("提示"));
            return;
        }
        SaleFields sale;
        sale.lotNumber = LabeledEdit1->text();
        sale.variety = LabeledEdit3->text();
        sale.origin = LabeledEdit5->text();
        sale.customer = ComboBox5->currentText();
        sale.customerType = ComboBox6->currentText();
        sale.date = DateTimePicker1->date();
        sale.unitPrice = LabeledEdit2->text();
        sale.weight = LabeledEdit7->text();
        sale.amount = LabeledEdit8->text();
        sale.remark = Memo1->toPlainText();
        sale.rawNet = ComboBox1->currentText();
        sale.received = LabeledEdit10->text();
        sale.weighed = m_weighed;
        sale.paymentMethod = ComboBox_pay->currentText();
        QString problem = SaleInputProblem(sale, LabeledEdit4->text());
        if (problem.isEmpty() && m_lotId < 0)
            problem = Dialogs::kChooseRow;
        if (problem.isEmpty())
            problem = tenderedProblem();
        if (!problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        const double r = StrToFloat(LabeledEdit4->text());
        const double w = StrToFloat(sale.weight);
        if (w > r) {
            Dialogs::Notice(this, kNoStock);
            return;
        }
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定出售此商品!")))
            return;
        Connection &conn = g_dataModule->connection;
        const QString attempt = SaleInsertStatement(sale, m_lotId);
        if (attempt != m_failedSale)
            m_saleKey = NewCounterKey();
        sale.counterKey = m_saleKey;
        const Together outcome = RecordSale(sale, m_lotId, conn);
        m_failedSale = outcome == Together::Failed ? attempt : QString();
        if (!ReportTogether(outcome, conn, this))
            return;
        const double left = RemainingWeight(conn, m_lotId);
        LabeledEdit4->setText(FormatGeneral(left));
        // Stored first; the receipt goes out on its own thread and never holds the counter.
        m_lastSale = ReceiptForSale(sale, Client().currentUser, QDateTime::currentDateTime());
        if (const QString change = Change(); !change.isEmpty()) {
            m_lastSale->tendered = StrToFloat(Tendered());
            m_lastSale->change = StrToFloat(change);
        }
        PrintAfterSale(this, *m_lastSale);
        g_dataModule->mainQuery->RequeryRow(m_lotId);
        KeepStatisticsCurrent(conn, {sale.date});
        startNextSale(left > 0);
    });
}

void FrontDeskScreen::startNextSale(bool keepLot)
{
    for (LabeledEdit *e : {LabeledEdit7, LabeledEdit8, LabeledEdit10, Edit_tendered})
        e->setText(QString());
    if (!keepLot) {
        for (LabeledEdit *e : {LabeledEdit1, LabeledEdit2, LabeledEdit3, LabeledEdit4, LabeledEdit5})
            e->setText(QString());
        m_lotId = -1;
    }
    Memo1->clear();
    ComboBox5->setCurrentText(QString());
    ComboBox6->setCurrentText(kRetail);
    ComboBox_pay->setCurrentText(kCash);
    m_weighed = false;
    (keepLot ? LabeledEdit7 : LabeledEdit1)->setFocus();
}

void FrontDeskScreen::NextPaymentClick()
{
    ComboBox_pay->setCurrentText(NextPaymentMethod(ComboBox_pay->currentText()));
}

void FrontDeskScreen::ComboBox7Click()
{
    Edit2->clear();
}

void FrontDeskScreen::Button3Click()
{
    Guarded(this, [this] {
        Filter->Run(g_dataModule->mainQuery, [this](TextMatch match) {
            return SaleListStatement(Filter->Choice(), Edit2->text(), DateTimePicker3->date(), match);
        });
    });
}

void FrontDeskScreen::PrintReceiptClick()
{
    if (!m_lastSale) {
        Dialogs::Notice(this, QStringLiteral("还没有出售，没有可打印的小票!"));
        return;
    }
    m_lastSale->printed = QDateTime::currentDateTime();
    PrintOnDemand(this, [sale = *m_lastSale](const ReceiptSettings &s) { return SaleReceiptDoc(sale, s); },
                  ReceiptKind::Sale);
}
