/*
 * A tool window where staff weigh tea into bags and print each bag's label. A lot is chosen by
 * typing its number, by clicking the grid or through Offer. Each of these goes through load, which
 * sets m_lotId; a value below 0 means no lot is chosen. The net weight is typed or taken from the
 * scale less the bag's tare. Printing checks the input, saves the variety's shelf life, makes sure
 * the lot has a label code and stores the bag with PackLabel. It then sends the label and keeps it
 * for reprinting. The price list button writes the CSV export through a save file.
 */
#include "labels/packingwindow.h"

#include "datalayer/clientstate.h"
#include "datalayer/datamodule.h"
#include "datalayer/dialect.h"
#include "datalayer/inifile.h"
#include "datalayer/numbertext.h"
#include "datalayer/programfolder.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "labels/labelsend.h"
#include "labels/labelsettings.h"
#include "labels/labelstore.h"
#include "printing/receiptsettings.h"
#include "scale/scalereader.h"
#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/formpreparation.h"
#include "widgets/guards.h"
#include "widgets/labelededit.h"
#include "widgets/numerickeyfilter.h"
#include "widgets/reportedwrites.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>

// The destructor clears this pointer only when it points at the instance being destroyed.
PackingWindow *g_packingWindow = nullptr;

namespace {

// ID comes first, ahead of the columns the grid shows.
const QString kLotColumns = QStringLiteral("ID,编号,品种,产地,毛净茶,剩余重量,销售单价,") + columns::LotLabelCode;

QString inStockStatement()
{
    // Only lots with weight left are listed, newest first.
    return QStringLiteral("Select ") + kLotColumns + QStringLiteral(" From 库存管理 where 剩余重量 > 0 Order By ID DESC");
}

} // namespace

PackingWindow::PackingWindow(QWidget *parent) : QWidget(parent), m_lots(new Query(&g_dataModule->connection,
                                                                                    QStringLiteral("packing lots"), this))
{
    MakeToolWindow(this, QStringLiteral("Form_fzbq"), QStringLiteral("分装标签"), {860, 500});
    // Each row is 31 pixels below the last. `top += step` runs in statement order, so the fields
    // sit at 10, 41, 72 and so on.
    int top = 10;
    const int step = 31;
    lotNumberEdit = MakeField(this, "Edit_lot", QStringLiteral("编号："), top, true, {}, 284);
    varietyEdit = MakeField(this, "Edit_variety", QStringLiteral("品种："), top += step, false, {}, 284);
    priceEdit = MakeField(this, "Edit_price", QStringLiteral("单价(元/Kg)："), top += step, false, {}, 284);
    remainingEdit = MakeField(this, "Edit_remaining", QStringLiteral("剩余重量："), top += step, false, {}, 284);
    packedLabel = new QLabel(this);
    packedLabel->setObjectName(QStringLiteral("Label_packed"));
    packedLabel->setGeometry(8, top += step, 284, 22);
    shelfLifeEdit = MakeField(this, "Edit_shelfLife", QStringLiteral("保质期(月)："), top += step, true, {}, 284);
    tareEdit = MakeField(this, "Edit_tare", QStringLiteral("袋重(克)："), top += step, true, QStringLiteral("0"), 284);
    Label_scale = new QLabel(this);
    Label_scale->setObjectName(QStringLiteral("Label_scale"));
    Label_scale->setGeometry(8, top += step, 200, 26);
    Label_scale->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The weigh button shares the scale label's row; top does not advance here.
    Button_weigh = MakeToolButton(this, "Button_weigh", QStringLiteral("称重"), {216, top, 76, 26});
    netWeightEdit = MakeField(this, "Edit_net", QStringLiteral("净重(Kg)："), top += step, true, {}, 284);
    amountEdit = MakeField(this, "Edit_amount", QStringLiteral("金额："), top += step, false, {}, 284);
    // The buttons sit 8 pixels further down than a normal row step.
    printButton = MakeButton(this, "Button_print", QStringLiteral("打印(&P)"), {8, top += step + 8, 90, 30});
    reprintButton = MakeButton(this, "Button_reprint", QStringLiteral("重印"), {104, top, 90, 30});
    priceListButton = MakeButton(this, "Button_priceList", QStringLiteral("导出价目表"), {200, top, 92, 30});
    // Only the three typed-number fields get the numeric key filter.
    for (LabeledEdit *e : {shelfLifeEdit, tareEdit, netWeightEdit})
        InstallNumericFilter(e->Edit());
    SetTextColour(netWeightEdit, Qt::red);
    SetTextColour(amountEdit, Qt::red);
    lotNumberEdit->Edit()->setToolTip(QStringLiteral("输入或扫描编号后按 Enter 查找"));
    tareEdit->Edit()->setToolTip(QStringLiteral("空袋的重量，称重时从读数中扣除"));
    Button_weigh->setToolTip(QStringLiteral("电子秤的稳定读数减去袋重，填入净重（F2）"));
    netWeightEdit->Edit()->setToolTip(QStringLiteral("这一袋茶的净重（千克），按 Enter 打印标签"));
    printButton->setToolTip(QStringLiteral("打印这一袋的标签并记录（净重框中按 Enter）"));
    reprintButton->setToolTip(QStringLiteral("再打印上一张标签，不另记一袋"));
    priceListButton->setToolTip(QStringLiteral("导出有库存茶叶的货号、品种和单价（CSV），供条码秤的软件导入"));
    printButton->setAutoDefault(true);

    lotsGrid = new DBGrid(this);
    lotsGrid->setObjectName(QStringLiteral("DBGrid1"));
    lotsGrid->setGeometry(300, 10, 550, 480);
    lotsGrid->SetColumns({MakeColumn(QStringLiteral("编号")), MakeColumn(QStringLiteral("品种")),
                          MakeColumn(QStringLiteral("产地")), MakeColumn(QStringLiteral("毛净茶")),
                          MakeColumn(QStringLiteral("剩余重量"), QString::fromLatin1(kWeightPattern)),
                          MakeColumn(QStringLiteral("销售单价"), QStringLiteral("￥,0.00")),
                          MakeColumn(columns::LotLabelCode)});
    lotsGrid->SetFooterVisible(false);
    lotsGrid->SetQuery(m_lots);

    connect(lotNumberEdit->Edit(), &QLineEdit::returnPressed, this, &PackingWindow::lookUpClicked);
    // a number changed by hand no longer names the lot shown
    connect(lotNumberEdit->Edit(), &QLineEdit::textEdited, this, [this] { m_lotId = -1; });
    connect(netWeightEdit->Edit(), &QLineEdit::returnPressed, this, &PackingWindow::printClicked);
    // textChanged also fires on setText, so a weight filled in by WeighClick shows its amount too.
    connect(netWeightEdit->Edit(), &QLineEdit::textChanged, this, &PackingWindow::showAmount);
    connect(Button_weigh, &QToolButton::clicked, this, &PackingWindow::WeighClick);
    connect(printButton, &QPushButton::clicked, this, &PackingWindow::printClicked);
    connect(reprintButton, &QPushButton::clicked, this, &PackingWindow::reprintClicked);
    connect(priceListButton, &QPushButton::clicked, this, &PackingWindow::priceListClicked);
    connect(lotsGrid, &DBGrid::CellClick, this, &PackingWindow::gridCellClicked);
    connect(&SharedScale(), &ScaleReader::Changed, this, &PackingWindow::showScale);
    // Every time the window is shown, it reads the scale settings from config.ini again and
    // reopens the lot list, so changes made while it was hidden take effect.
    OnShow(this, [this] {
        IniFile ini(DataPath(QStringLiteral("config.ini")));
        SharedScale().Configure(ReadScaleSettings(ini));
        showScale();
        Guarded(this, [this] { m_lots->Reopen(inStockStatement()); });
    });
    PrepareLabels(this);
}

PackingWindow::~PackingWindow()
{
    if (g_packingWindow == this)
        g_packingWindow = nullptr;
}

// Accepting ShortcutOverride keeps any shortcut elsewhere from taking F2. Weighing runs only on
// KeyPress, so one press weighs once.
bool PackingWindow::event(QEvent *event)
{
    // F2 weighs here as at the counter
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A hidden weigh button means the scale is off, and then F2 passes on as usual.
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier && !Button_weigh->isHidden()) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                WeighClick();
            return true;
        }
    }
    return QWidget::event(event);
}

void PackingWindow::Offer(qint64 lotId)
{
    Guarded(this, [&] { load(lotId); });
}

void PackingWindow::load(qint64 lotId)
{
    const LabelLot lot = ReadLabelLot(g_dataModule->connection, lotId);
    // A missing lot sets m_lotId to -1 and empties the number and variety fields through
    // LabelLot's defaults.
    m_lotId = lot.id;
    lotNumberEdit->setText(lot.number);
    varietyEdit->setText(lot.variety);
    // Price is left blank for a missing lot, so showAmount finds no price and clears the amount.
    priceEdit->setText(lot.id < 0 ? QString() : FormatFloat(QStringLiteral("0.00"), lot.price));
    remainingEdit->setText(lot.id < 0 ? QString() : FormatGeneral(lot.remaining));
    shelfLifeEdit->setText(lot.shelfLifeMonths > 0 ? QString::number(lot.shelfLifeMonths) : QString());
    // showPacked reads m_lotId, so it must run after the assignment above.
    showPacked();
    showAmount();
    if (lot.id >= 0)
        netWeightEdit->setFocus();
}

void PackingWindow::lookUpClicked()
{
    const QString typed = lotNumberEdit->text().trimmed();
    Guarded(this, [&] {
        Query q(&g_dataModule->connection, QStringLiteral("packing lookup"));
        try {
            // When lots share a number, the newest one (highest ID) is taken.
            q.Reopen(QStringLiteral("Select ID From 库存管理 where 编号 = ") + QuotedStr(typed) + QStringLiteral(" Order By ID DESC"));
        } catch (const std::exception &e) {
            // A failed query is reported with the typed text, and the panel keeps what it showed.
            Dialogs::ShowError(this, Dialogs::LookUpFailed(typed, QString::fromUtf8(e.what())));
            return;
        }
        if (q.IsEmpty()) {
            // The panel is cleared before the notice, so the old lot can't be printed under a
            // number that was not found.
            load(-1);
            Dialogs::Notice(this, QStringLiteral("没有编号为“") + typed + QStringLiteral("”的茶叶，请确认编号是否正确!"));
            lotNumberEdit->setFocus();
            return;
        }
        load(qint64(q.Number(0, 0)));
    });
}

void PackingWindow::gridCellClicked()
{
    Silently([this] { load(m_lots->CurrentKey()); });
}

void PackingWindow::showAmount()
{
    double kg = 0, price = 0;
    // An amount is shown only when the weight parses above zero and the price parses; otherwise
    // the field is emptied.
    const bool ok = TryStrToFloat(netWeightEdit->text(), kg) && kg > 0 && TryStrToFloat(priceEdit->text(), price);
    amountEdit->setText(ok ? FormatFloat(QStringLiteral("0.00"), double(AmountFen(price, GramsOf(kg))) / 100) : QString());
}

void PackingWindow::showPacked()
{
    if (m_lotId < 0) {
        packedLabel->clear();
        return;
    }
    const PackedStock packed = UnsoldBags(g_dataModule->connection, m_lotId);
    packedLabel->setText(QStringLiteral("已分装未售：%1 袋，共 %2 Kg").arg(packed.bags).arg(FormatGeneral(double(packed.grams) / 1000)));
}

void PackingWindow::showScale()
{
    const ScaleReader &scale = SharedScale();
    // Hiding the weigh button when the scale is off also turns off F2, which checks isHidden.
    const bool present = scale.state() != ScaleReader::State::Off;
    Label_scale->setVisible(present);
    Button_weigh->setVisible(present);
    Label_scale->setText(scale.StatusText());
}

void PackingWindow::WeighClick()
{
    const ScaleReader &scale = SharedScale();
    if (const QString problem = scale.WeighProblem(); !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    double tare = 0;
    // An empty tare counts as 0; unparseable or negative text stops weighing.
    if (!tareEdit->text().trimmed().isEmpty() && (!TryStrToFloat(tareEdit->text(), tare) || tare < 0)) {
        Dialogs::Notice(this, QStringLiteral("请输入正确的袋重（克）!"));
        return;
    }
    // Tare is in grams and is rounded. A 0.512 kg reading with a tare of 12 leaves 500 g, shown as
    // 0.5 kg.
    const qint64 net = GramsOf(StrToFloat(scale.WeightText())) - std::llround(tare);
    if (net <= 0) {
        Dialogs::Notice(this, QStringLiteral("电子秤上的重量不超过袋重，请放上茶叶后再称重!"));
        return;
    }
    netWeightEdit->setText(FormatGeneral(double(net) / 1000));
    netWeightEdit->setFocus();
}

void PackingWindow::printClicked()
{
    Guarded(this, [this] {
        // Nothing is written until every check below has passed.
        if (!Dialogs::RowLoaded(this, m_lotId >= 0))
            return;
        if (!IsWeightText(netWeightEdit->text())) {
            Dialogs::Notice(this, QStringLiteral("请输入正确的净重!"));
            return;
        }
        const QString shelfText = shelfLifeEdit->text().trimmed();
        // An empty field counts as 0 months, which clears the variety's shelf life. Any value
        // outside 0 to 240 is refused.
        bool shelfOk = shelfText.isEmpty();
        const int months = shelfOk ? 0 : shelfText.toInt(&shelfOk);
        if (!shelfOk || months < 0 || months > 240) {
            Dialogs::Notice(this, QStringLiteral("请输入正确的保质期（月，0 到 240）!"));
            return;
        }
        const LabelSettings settings = CurrentLabelSettings();
        // The check on whether label printing is on comes before any write, so a bag is never
        // recorded without being printable.
        if (settings.mode == LabelMode::Off) {
            Dialogs::Notice(this, QStringLiteral("标签打印未开启，请在“系统选项”的“标签”页选择打印方式!"));
            return;
        }
        Connection &conn = g_dataModule->connection;
        const qint64 grams = GramsOf(StrToFloat(netWeightEdit->text()));
        LabelLot lot = ReadLabelLot(conn, m_lotId);
        // Checked here for a plain notice; PackLabel checks again inside its transaction.
        if (const QString problem = PackingProblem(lot, grams, UnsoldBags(conn, m_lotId)); !problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        // the variety's shelf life follows what is printed
        if (months != lot.shelfLifeMonths &&
            !RunTogetherOrReport(conn, this, [&] { SetShelfLife(conn, lot.variety, months); }))
            return;
        // PackLabel builds the code from the lot's label code, so the lot must have one first. A
        // throw here reaches Guarded.
        lot.labelCode = EnsureLabelCode(conn, m_lotId);
        PackedLabel packed;
        // A refused or failed store returns before any label is sent or remembered.
        if (!ReportTogether(PackLabel(conn, m_lotId, grams, settings.OwnRule(), Client().currentUser, packed), conn, this))
            return;
        LabelContent label;
        label.shopName = CurrentReceiptSettings().shopName;
        label.variety = lot.variety;
        label.lotNumber = lot.number;
        label.grams = grams;
        label.pricePerKg = lot.price;
        label.fen = packed.fen;
        label.packed = QDate::currentDate();
        label.shelfLifeMonths = months;
        label.jinLiang = settings.jinLiang;
        label.code = packed.code;
        label.symbology = settings.symbology;
        label.serial = packed.serial;
        // The label is kept before it is sent, so 重印 can send it again without recording another
        // bag.
        m_last = label;
        SendLabel(this, label, settings);
        showPacked();
        // The row is re-read because the remaining weight and the label code may have changed.
        m_lots->RequeryRow(m_lotId);
        // the next bag of the same weight is one more Enter
        netWeightEdit->setFocus();
        netWeightEdit->Edit()->selectAll();
    });
}

void PackingWindow::reprintClicked()
{
    // Reprinting records nothing; it only sends the remembered label again.
    if (!m_last) {
        Dialogs::Notice(this, QStringLiteral("还没有打印过标签!"));
        return;
    }
    const LabelSettings settings = CurrentLabelSettings();
    if (settings.mode == LabelMode::Off) {
        Dialogs::Notice(this, QStringLiteral("标签打印未开启，请在“系统选项”的“标签”页选择打印方式!"));
        return;
    }
    SendLabel(this, *m_last, settings);
}

void PackingWindow::priceListClicked()
{
    Guarded(this, [this] {
        Dialogs::Request request{Dialogs::Kind::SaveFile, QStringLiteral("导出价目表"), QStringLiteral("导出价目表"),
                                 DataPath(QStringLiteral("价目表.csv")), {QStringLiteral("CSV 文件 (*.csv)")}};
        const Dialogs::Answer answer = Dialogs::SaveFile(this, request);
        if (!answer.ok)
            return;
        // QSaveFile replaces the chosen file only on commit, so an error leaves any existing file
        // as it was.
        QSaveFile file(answer.path);
        QString problem;
        if (!file.open(QIODevice::WriteOnly))
            problem = file.errorString();
        else if (problem = WritePriceList(g_dataModule->connection, file); problem.isEmpty() && !file.commit())
            problem = file.errorString();
        if (!problem.isEmpty()) {
            Dialogs::ShowError(this, QStringLiteral("价目表没有导出（") + problem + QStringLiteral("）: ") + answer.path);
            return;
        }
        // The export may have given lots new label codes, so the grid is re-read.
        m_lots->Requery();
        Dialogs::Notice(this, QStringLiteral("价目表已导出: ") + answer.path);
    });
}
