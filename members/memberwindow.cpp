/*
 * Builds the 会员管理 window. On the left a searchable member list sits above tabs for the chosen
 * member's stored value and points ledgers, a period statement, a day-end liability list and the
 * levels. A panel on the right holds the member's details, top-ups and refunds, and a senior
 * user's adjustments. Six queries on the shared connection feed the six grids, and m_member, the
 * chosen member's key, decides which ledger rows they load. Each write goes through
 * RunTogetherOrReport with a function of the member book or ledger. On success afterWrite sets
 * m_member and findClicked reloads the list, selecting that member again when the filter still
 * shows it.
 */
#include "members/memberwindow.h"

#include "datalayer/datamodule.h"
#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/transaction.h"
#include "members/memberbook.h"
#include "members/memberledger.h"
#include "members/memberstatements.h"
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
#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

// The window in use, if any. The destructor clears it only while it still points at that window.
MemberWindow *g_memberWindow = nullptr;

namespace {

const QString kMoney = QStringLiteral("￥,0.00");
const QString kNoRights = QStringLiteral("普通用户不能调整会员的储值或积分!");
const QString kNoLevelRights = QStringLiteral("普通用户不能修改会员等级!");
const QString kChooseMember = QStringLiteral("请先在列表中选择会员!");

// A column that also totals in the footer, in money format unless another format is given; the
// points columns pass "0".
GridColumn summed(const QString &field, const QString &format = kMoney)
{
    return WithSum(MakeColumn(field, format), format);
}

// Adds one row of a minimum-width label and a combo box to column. The label is tied to the box,
// and the box takes the row's spare width.
QComboBox *choice(QWidget *parent, const char *name, const QString &caption, QBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(caption, parent);
    label->setMinimumWidth(70);
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    LabelFor(label, box);
    row->addWidget(label);
    row->addWidget(box, 1);
    column->addLayout(row);
    return box;
}

// Yuan typed as fen; false when the text is no amount of at most two decimals.
bool fenOfText(const QString &text, qint64 &fen)
{
    double v = 0;
    if (!TryStrToFloat(text.trimmed(), v))
        return false;
    // fen is written before the check, so it holds the rounded value even when false is returned.
    // Negative amounts pass: "-12.5" gives −1250, which adjustClicked uses to take value off.
    fen = std::llround(v * 100);
    // True only when v × 100 lies within 1e-6 of a whole fen: "12.3" gives 1230 and true, while
    // "12.345" is about half a fen away and gives false.
    return std::abs(v * 100 - double(fen)) < 1e-6;
}

// "品种=价格" lines as member prices; the notice of the first line that is none, or empty.
QString parsePrices(const QString &text, QMap<QString, double> &prices)
{
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        // A full-width ＝ counts the same as '=', so a line may use either sign.
        line.replace(QChar(0xFF1D), u'=');
        const qsizetype at = line.indexOf(u'=');
        double price = 0;
        // at is −1 when there is no '=' and 0 when nothing comes before it, and both are refused,
        // as is a price that is not a number or is negative. The line number counts blank lines
        // too, starting at 1. Prices read from earlier lines stay in the map.
        if (at <= 0 || !TryStrToFloat(line.mid(at + 1).trimmed(), price) || price < 0)
            return QStringLiteral("会员价第 ") + QString::number(i + 1) + QStringLiteral(" 行应为“品种=每公斤价格”!");
        // A variety given twice keeps its later price, because insert replaces it.
        prices.insert(line.left(at).trimmed(), price);
    }
    return {};
}

} // namespace

MemberWindow::MemberWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, QStringLiteral("Form_hygl"), QStringLiteral("会员管理"), {1000, 700}); // fits 1024 × 768 with its frame
    Connection *conn = &g_dataModule->connection;
    // Each grid has its own query, named for it. The grids are bound to them only on first show,
    // below.
    m_members = new Query(conn, QStringLiteral("Members"), this);
    m_stored = new Query(conn, QStringLiteral("MemberStoredValue"), this);
    m_points = new Query(conn, QStringLiteral("MemberPoints"), this);
    m_statement = new Query(conn, QStringLiteral("MemberStatement"), this);
    m_liability = new Query(conn, QStringLiteral("MemberLiability"), this);
    m_levels = new Query(conn, QStringLiteral("MemberLevels"), this);

    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    outer->addLayout(left, 1);

    auto *top = new QHBoxLayout;
    Edit_find = MakeField(this, "Edit_find", QStringLiteral("卡号/手机/姓名："), 0, true, {}, 220);
    Edit_find->setLabelPosition(LabeledEdit::Left);
    findButton = MakeButton(this, "Button_find", QStringLiteral("查询"), {0, 0, 75, 28});
    top->addWidget(Edit_find);
    top->addWidget(findButton);
    top->addStretch();
    left->addLayout(top);

    membersGrid = new DBGrid(this);
    membersGrid->setObjectName(QStringLiteral("DBGrid1"));
    membersGrid->SetColumns({WithTotalText(MakeColumn(QStringLiteral("卡号"))), MakeColumn(QStringLiteral("姓名")),
                             MakeColumn(QStringLiteral("手机")), MakeColumn(QStringLiteral("等级")),
                             summed(QStringLiteral("储值余额")), summed(QStringLiteral("积分"), QStringLiteral("0")),
                             MakeColumn(QStringLiteral("实名")), MakeColumn(QStringLiteral("停用")),
                             MakeColumn(QStringLiteral("生日")), MakeColumn(QStringLiteral("开卡日期")),
                             MakeColumn(QStringLiteral("备注"))});
    membersGrid->SetFooterVisible(true);
    membersGrid->KeepWhole({QStringLiteral("卡号"), QStringLiteral("手机")});
    left->addWidget(membersGrid, 2);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    left->addWidget(pages, 3);

    storedGrid = new DBGrid(pages);
    storedGrid->setObjectName(QStringLiteral("DBGrid2"));
    storedGrid->SetColumns({MakeColumn(QStringLiteral("时间")), MakeColumn(QStringLiteral("类型")),
                            summed(QStringLiteral("金额")), MakeColumn(QStringLiteral("付款方式")),
                            MakeColumn(QStringLiteral("销售ID")), MakeColumn(QStringLiteral("关联ID")),
                            MakeColumn(QStringLiteral("用户")), MakeColumn(QStringLiteral("备注"))});
    storedGrid->SetFooterVisible(true);
    pages->addTab(storedGrid, QStringLiteral("储值流水"));

    pointsGrid = new DBGrid(pages);
    pointsGrid->setObjectName(QStringLiteral("DBGrid3"));
    pointsGrid->SetColumns({MakeColumn(QStringLiteral("时间")), MakeColumn(QStringLiteral("类型")),
                            summed(QStringLiteral("积分"), QStringLiteral("0")), MakeColumn(QStringLiteral("销售ID")),
                            MakeColumn(QStringLiteral("关联ID")), MakeColumn(QStringLiteral("用户")),
                            MakeColumn(QStringLiteral("备注"))});
    pointsGrid->SetFooterVisible(true);
    pages->addTab(pointsGrid, QStringLiteral("积分流水"));

    auto *statementPage = new QWidget(pages);
    auto *statementLayout = new QVBoxLayout(statementPage);
    // AddStatementBar supplies the period pickers and the make, print, PDF and save buttons. They
    // are kept as fields so they can be connected further down.
    const StatementBar bar = AddStatementBar(statementPage, statementLayout, "DateTimePicker1", "DateTimePicker2");
    fromPicker = bar.from;
    toPicker = bar.to;
    statementButton = bar.make;
    printButton = bar.print;
    pdfButton = bar.pdf;
    exportButton = bar.save;
    statementGrid = new DBGrid(statementPage);
    statementGrid->setObjectName(QStringLiteral("DBGrid4"));
    statementGrid->SetColumns({MakeColumn(QStringLiteral("时间")), WithTotalText(MakeColumn(QStringLiteral("类型"))),
                               summed(QStringLiteral("收入")), summed(QStringLiteral("支出")),
                               MakeColumn(QStringLiteral("余额"), kMoney), MakeColumn(QStringLiteral("付款方式")),
                               MakeColumn(QStringLiteral("销售ID")), MakeColumn(QStringLiteral("用户")),
                               MakeColumn(QStringLiteral("备注"))});
    statementGrid->SetFooterVisible(true);
    statementGrid->SetTitleSort(false); // a statement reads in its own order
    statementLayout->addWidget(statementGrid, 1);
    statementSummary = new QLabel(statementPage);
    statementSummary->setObjectName(QStringLiteral("Label_summary"));
    statementSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    statementLayout->addWidget(statementSummary);
    pages->addTab(statementPage, QStringLiteral("会员对账单"));

    auto *liabilityPage = new QWidget(pages);
    auto *liabilityLayout = new QVBoxLayout(liabilityPage);
    auto *asOf = new QHBoxLayout;
    liabilityPicker = AddDatePicker(liabilityPage, "DateTimePicker3", QStringLiteral("截至日终："), asOf);
    liabilityButton = MakeButton(liabilityPage, "Button_liability", QStringLiteral("查询"), {0, 0, 75, 28});
    liabilityPrintButton = MakeButton(liabilityPage, "Button_liabilityprint", QStringLiteral("打印"), {0, 0, 75, 28});
    liabilityExportButton = MakeButton(liabilityPage, "Button_liabilityexport", QStringLiteral("导出"), {0, 0, 75, 28});
    for (QPushButton *b : {liabilityButton, liabilityPrintButton, liabilityExportButton})
        asOf->addWidget(b);
    asOf->addStretch();
    liabilityLayout->addLayout(asOf);
    liabilityGrid = new DBGrid(liabilityPage);
    liabilityGrid->setObjectName(QStringLiteral("DBGrid5"));
    liabilityGrid->SetColumns({WithTotalText(MakeColumn(QStringLiteral("卡号"))), MakeColumn(QStringLiteral("姓名")),
                               MakeColumn(QStringLiteral("手机")), MakeColumn(QStringLiteral("等级")),
                               MakeColumn(QStringLiteral("实名")), MakeColumn(QStringLiteral("停用")),
                               summed(QStringLiteral("储值余额")),
                               summed(QStringLiteral("积分"), QStringLiteral("0"))});
    liabilityGrid->SetFooterVisible(true);
    liabilityGrid->KeepWhole({QStringLiteral("卡号"), QStringLiteral("手机")});
    liabilityLayout->addWidget(liabilityGrid, 1);
    liabilitySummary = new QLabel(liabilityPage);
    liabilitySummary->setObjectName(QStringLiteral("Label_liability"));
    liabilitySummary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    liabilityLayout->addWidget(liabilitySummary);
    pages->addTab(liabilityPage, QStringLiteral("储值负债"));

    auto *levelsPage = new QWidget(pages);
    auto *levelsLayout = new QHBoxLayout(levelsPage);
    levelsGrid = new DBGrid(levelsPage);
    levelsGrid->setObjectName(QStringLiteral("DBGrid6"));
    levelsGrid->SetColumns({MakeColumn(QStringLiteral("名称")), MakeColumn(QStringLiteral("折扣")),
                            MakeColumn(QStringLiteral("积分比例")), MakeColumn(QStringLiteral("会员价"))});
    levelsLayout->addWidget(levelsGrid, 1);
    auto *levelFields = new QVBoxLayout;
    Edit_levelName = AddLeftField(levelsPage, "Edit_levelname", QStringLiteral("等级名称："), levelFields, false, 200);
    Edit_discount = AddLeftField(levelsPage, "Edit_discount", QStringLiteral("折扣(%)："), levelFields, true, 200);
    Edit_discount->Edit()->setToolTip(QStringLiteral("会员付款占原价的百分比：95 即九五折，100 不打折"));
    Edit_rate = AddLeftField(levelsPage, "Edit_rate", QStringLiteral("积分比例："), levelFields, true, 200);
    Edit_rate->Edit()->setToolTip(QStringLiteral("每实付 1 元获得的积分（储值和积分支付的部分不计），按整分向下取整"));
    auto *pricesLabel = new QLabel(QStringLiteral("会员价（每行“品种=每公斤价格”，优先于折扣）："), levelsPage);
    memberPricesEdit = new QPlainTextEdit(levelsPage);
    memberPricesEdit->setObjectName(QStringLiteral("Memo_prices"));
    LabelFor(pricesLabel, memberPricesEdit);
    levelFields->addWidget(pricesLabel);
    levelFields->addWidget(memberPricesEdit, 1);
    auto *levelButtons = new QHBoxLayout;
    levelNewButton = MakeButton(levelsPage, "Button_levelnew", QStringLiteral("新等级"), {0, 0, 75, 28});
    levelSaveButton = MakeButton(levelsPage, "Button_levelsave", QStringLiteral("保存等级"), {0, 0, 75, 28});
    levelButtons->addWidget(levelNewButton);
    levelButtons->addWidget(levelSaveButton);
    levelFields->addLayout(levelButtons);
    levelsLayout->addLayout(levelFields);
    pages->addTab(levelsPage, QStringLiteral("会员等级"));

    auto *panelWidget = new QWidget(this);
    panelWidget->setObjectName(QStringLiteral("Panel1"));
    panelWidget->setMinimumWidth(300);
    auto *panel = new QVBoxLayout(panelWidget);
    panel->setContentsMargins(0, 0, 0, 0);

    auto *memberBox = new QGroupBox(QStringLiteral("会员资料"), panelWidget);
    memberBox->setObjectName(QStringLiteral("GroupBox1"));
    auto *memberLayout = new QVBoxLayout(memberBox);
    customerCombo = choice(memberBox, "ComboBox_customer", QStringLiteral("客户："), memberLayout);
    Edit_card = AddLeftField(memberBox, "Edit_card", QStringLiteral("卡号："), memberLayout, false, 200);
    Edit_card->Edit()->setToolTip(QStringLiteral("会员卡上的条码，或客户的手机号"));
    levelCombo = choice(memberBox, "ComboBox_level", QStringLiteral("等级："), memberLayout);
    auto *birthdayRow = new QHBoxLayout;
    CheckBox_birthday = new QCheckBox(QStringLiteral("生日："), memberBox);
    CheckBox_birthday->setObjectName(QStringLiteral("CheckBox_birthday"));
    birthdayPicker = MakeDatePicker(memberBox, "DateTimePicker_birthday");
    NameFor(birthdayPicker, QStringLiteral("生日"));
    birthdayRow->addWidget(CheckBox_birthday);
    birthdayRow->addWidget(birthdayPicker, 1);
    memberLayout->addLayout(birthdayRow);
    CheckBox_registered = new QCheckBox(QStringLiteral("实名登记"), memberBox);
    CheckBox_registered->setObjectName(QStringLiteral("CheckBox_registered"));
    memberLayout->addWidget(CheckBox_registered);
    Edit_remark = AddLeftField(memberBox, "Edit_remark", QStringLiteral("备注："), memberLayout, false, 200);
    auto *memberButtons = new QHBoxLayout;
    addButton = MakeButton(memberBox, "Button_add", QStringLiteral("新增"), {0, 0, 60, 28});
    changeButton = MakeButton(memberBox, "Button_change", QStringLiteral("修改"), {0, 0, 60, 28});
    disableButton = MakeButton(memberBox, "Button_disable", QStringLiteral("停用"), {0, 0, 60, 28});
    deleteButton = MakeButton(memberBox, "Button_delete", QStringLiteral("删除"), {0, 0, 60, 28});
    for (QPushButton *b : {addButton, changeButton, disableButton, deleteButton})
        memberButtons->addWidget(b);
    memberLayout->addLayout(memberButtons);
    panel->addWidget(memberBox);

    auto *topUpBox = new QGroupBox(QStringLiteral("充值"), panelWidget);
    topUpBox->setObjectName(QStringLiteral("GroupBox2"));
    auto *topUpLayout = new QVBoxLayout(topUpBox);
    Edit_amount = AddLeftField(topUpBox, "Edit_amount", QStringLiteral("充值金额："), topUpLayout, true, 200);
    Edit_bonus = AddLeftField(topUpBox, "Edit_bonus", QStringLiteral("赠送金额："), topUpLayout, true, 200);
    ComboBox_pay = choice(topUpBox, "ComboBox_pay", QStringLiteral("付款方式："), topUpLayout);
    ComboBox_pay->addItems(kPaymentMethods);
    Edit_topUpNote = AddLeftField(topUpBox, "Edit_topupnote", QStringLiteral("备注："), topUpLayout, false, 200);
    auto *topUpButtons = new QHBoxLayout;
    topUpButton = MakeButton(topUpBox, "Button_topup", QStringLiteral("充值"), {0, 0, 75, 30});
    refundButton = MakeButton(topUpBox, "Button_refund", QStringLiteral("退充值"), {0, 0, 75, 30});
    refundButton->setToolTip(QStringLiteral("退回“储值流水”中所选充值的本金（充值金额栏的数额，空则全部未退本金），"
                                            "赠送按退回本金的比例收回"));
    topUpButtons->addWidget(topUpButton);
    topUpButtons->addWidget(refundButton);
    topUpLayout->addLayout(topUpButtons);
    panel->addWidget(topUpBox);

    auto *adjustBox = new QGroupBox(QStringLiteral("调整（高级用户）"), panelWidget);
    adjustBox->setObjectName(QStringLiteral("GroupBox3"));
    auto *adjustLayout = new QVBoxLayout(adjustBox);
    Edit_adjustValue = AddLeftField(adjustBox, "Edit_adjustvalue", QStringLiteral("储值调整："), adjustLayout, false, 200);
    Edit_adjustValue->Edit()->setToolTip(QStringLiteral("正数增加，负数减少，余额不能低于零"));
    Edit_adjustPoints = AddLeftField(adjustBox, "Edit_adjustpoints", QStringLiteral("积分调整："), adjustLayout, false, 200);
    Edit_reason = AddLeftField(adjustBox, "Edit_reason", QStringLiteral("原因："), adjustLayout, false, 200);
    adjustButton = MakeButton(adjustBox, "Button_adjust", QStringLiteral("调整"), {0, 0, 75, 30});
    adjustLayout->addWidget(adjustButton);
    panel->addWidget(adjustBox);
    panel->addStretch();
    // The panel keeps at least its laid-out height, so the scrolling wrapper below scrolls it
    // instead of squeezing its group boxes.
    panelWidget->setMinimumHeight(panelWidget->sizeHint().height());
    outer->addWidget(ScrollablePanel(this, panelWidget));

    connect(findButton, &QPushButton::clicked, this, &MemberWindow::findClicked);
    connect(Edit_find->Edit(), &QLineEdit::returnPressed, this, &MemberWindow::findClicked);
    connect(membersGrid, &DBGrid::CellClick, this, &MemberWindow::memberClicked);
    // A click on the stored value ledger records that row's key in m_storedRow. refundClicked
    // requires it and hands it to RefundTopUp as the top-up, and showMember resets it to −1 when
    // another member is shown.
    connect(storedGrid, &DBGrid::CellClick, this,
            [this] { Silently([this] { m_storedRow = m_stored->CurrentKey(); }); });
    ForgetWhenGone(storedGrid, m_storedRow);
    connect(levelsGrid, &DBGrid::CellClick, this, &MemberWindow::levelClicked);
    connect(addButton, &QPushButton::clicked, this, &MemberWindow::addClicked);
    connect(changeButton, &QPushButton::clicked, this, &MemberWindow::changeClicked);
    connect(disableButton, &QPushButton::clicked, this, &MemberWindow::disableClicked);
    connect(deleteButton, &QPushButton::clicked, this, &MemberWindow::deleteClicked);
    connect(topUpButton, &QPushButton::clicked, this, &MemberWindow::topUpClicked);
    connect(refundButton, &QPushButton::clicked, this, &MemberWindow::refundClicked);
    connect(adjustButton, &QPushButton::clicked, this, &MemberWindow::adjustClicked);
    connect(statementButton, &QPushButton::clicked, this, &MemberWindow::statementClicked);
    connect(printButton, &QPushButton::clicked, this, &MemberWindow::printClicked);
    connect(pdfButton, &QPushButton::clicked, this, &MemberWindow::pdfClicked);
    connect(exportButton, &QPushButton::clicked, this, &MemberWindow::exportClicked);
    connect(liabilityButton, &QPushButton::clicked, this, &MemberWindow::liabilityClicked);
    connect(liabilityPrintButton, &QPushButton::clicked, this, &MemberWindow::liabilityPrintClicked);
    connect(liabilityExportButton, &QPushButton::clicked, this, &MemberWindow::liabilityExportClicked);
    connect(levelNewButton, &QPushButton::clicked, this, &MemberWindow::levelNewClicked);
    connect(levelSaveButton, &QPushButton::clicked, this, &MemberWindow::levelSaveClicked);

    PrepareForm(this);
    // Dates, grid bindings, the choice lists and the first search wait for the first show. The
    // statement period starts as the current month up to today, the liability day as today, and
    // the birthday picker holds a fixed date until a member with a birthday is shown.
    OnFirstShow(this, [this] {
        Guarded(this, [this] {
            const QDate today = QDate::currentDate();
            fromPicker->setDate(QDate(today.year(), today.month(), 1));
            toPicker->setDate(today);
            liabilityPicker->setDate(today);
            birthdayPicker->setDate(QDate(1980, 1, 1));
            membersGrid->SetQuery(m_members);
            storedGrid->SetQuery(m_stored);
            pointsGrid->SetQuery(m_points);
            statementGrid->SetQuery(m_statement);
            liabilityGrid->SetQuery(m_liability);
            levelsGrid->SetQuery(m_levels);
            // The choices are filled before findClicked, so showMember can find the member's
            // customer and level in them.
            fillChoices();
            findClicked();
        });
    });
}

MemberWindow::~MemberWindow()
{
    // Each grid is unbound from its query before the window's members are destroyed.
    for (DBGrid *g : {membersGrid, storedGrid, pointsGrid, statementGrid, liabilityGrid, levelsGrid})
        g->SetQuery(nullptr);
    // The check keeps a pointer that already names another window.
    if (g_memberWindow == this)
        g_memberWindow = nullptr;
}

// Refills both combo boxes, keeping the current choice by its key. A customer shows its name with
// （mobile） when it has one and holds its 通讯管理 ID. The levels come from m_levels, and reopening it
// here also refreshes the levels grid bound to it.
void MemberWindow::fillChoices()
{
    Connection &conn = g_dataModule->connection;
    const QVariant customer = customerCombo->currentData();
    customerCombo->clear();
    Query customers(&conn, QStringLiteral("MemberCustomers"));
    customers.Reopen(QStringLiteral("Select ID, 名称, 手机 From 通讯管理 where 类型 = '客户' Order By 名称, ID"));
    for (int i = 0; i < customers.RecordCount(); ++i) {
        const QString mobile = customers.Text(i, 2);
        customerCombo->addItem(customers.Text(i, 1) +
                                   (mobile.isEmpty() ? QString() : QStringLiteral("（") + mobile + u'）'),
                               qint64(customers.Number(i, 0)));
    }
    // A customer no longer listed gives index −1 and no selection, which readMemberFields turns
    // into customerId −1.
    customerCombo->setCurrentIndex(customerCombo->findData(customer));
    const QVariant level = levelCombo->currentData();
    levelCombo->clear();
    m_levels->Reopen(
        QStringLiteral("Select l.ID, l.名称, l.折扣, l.积分比例, (select count(*) from 会员价 p where p.等级ID = l.ID) "
                       "AS 会员价 From 会员等级 l Order By l.ID"));
    for (int i = 0; i < m_levels->RecordCount(); ++i)
        levelCombo->addItem(m_levels->Text(i, 1), qint64(m_levels->Number(i, 0)));
    // On the first fill there is no current level, so the first level is picked. A level that has
    // gone gives −1.
    levelCombo->setCurrentIndex(level.isValid() ? levelCombo->findData(level) : 0);
}

// Reopens the list for the filter, then walks it by record number from 1 looking for m_member, so
// that member stays chosen when the filter still shows it. Otherwise it moves to the first row, or
// shows −1 when the list is empty.
void MemberWindow::findClicked()
{
    Guarded(this, [this] {
        m_members->Reopen(MemberListStatement(Edit_find->text()));
        if (m_member >= 0 && !m_members->IsEmpty())
            for (int r = 1; r <= m_members->RecordCount(); ++r) {
                m_members->SetRecNo(r);
                if (m_members->CurrentKey() == m_member)
                    return showMember(m_member);
            }
        m_members->First();
        showMember(m_members->IsEmpty() ? -1 : m_members->CurrentKey());
    });
}

void MemberWindow::memberClicked()
{
    // The grid's current row is the one clicked.
    Guarded(this, [this] { showMember(m_members->IsEmpty() ? -1 : m_members->CurrentKey()); });
}

void MemberWindow::showMember(qint64 id)
{
    // Another member drops the statement, its summary and the chosen stored row, all of which
    // belonged to the previous member. The same id keeps them, so the refresh after a write leaves
    // a statement in place.
    if (id != m_member) {
        m_statement->Close();
        statementSummary->clear();
        m_storedRow = -1;
    }
    m_member = id;
    // The ledgers are reopened before the check below, so they follow id even when the fields are
    // not refilled.
    m_stored->Reopen(MemberLedgerRowsStatement(tables::StoredValue, id));
    m_points->Reopen(MemberLedgerRowsStatement(tables::Points, id));
    // The fields are refilled only from the list's current row and only when it is this member;
    // otherwise they keep what they showed.
    if (id < 0 || m_members->IsEmpty() || m_members->CurrentKey() != id)
        return;
    const auto text = [this](const char *name) { return m_members->FieldByName(QString::fromUtf8(name)).AsString(); };
    customerCombo->setCurrentIndex(
        customerCombo->findData(qint64(m_members->FieldByName(QStringLiteral("客户ID")).AsFloat())));
    Edit_card->setText(text("卡号"));
    levelCombo->setCurrentIndex(
        levelCombo->findData(qint64(m_members->FieldByName(QStringLiteral("等级ID")).AsFloat())));
    // Only the first ten characters, yyyy-MM-dd, are read, so any time part is ignored. An empty
    // or unreadable birthday unchecks the box and leaves the picker's date as it was.
    const QDate birthday = QDate::fromString(text("生日").left(10), QStringLiteral("yyyy-MM-dd"));
    CheckBox_birthday->setChecked(birthday.isValid());
    if (birthday.isValid())
        birthdayPicker->setDate(birthday);
    CheckBox_registered->setChecked(m_members->FieldByName(QStringLiteral("实名")).AsBoolean());
    Edit_remark->setText(text("备注"));
    // The one button toggles, and its caption says what disableClicked will do for this member.
    disableButton->setText(m_members->FieldByName(QStringLiteral("停用")).AsBoolean() ? QStringLiteral("启用")
                                                                                      : QStringLiteral("停用"));
}

// Gathers the panel into f: an empty combo gives −1 and an unchecked birthday gives a null QDate.
// MemberProblem judges the result, and the method returns false after showing its notice.
bool MemberWindow::readMemberFields(MemberFields &f)
{
    f.customerId = customerCombo->currentIndex() < 0 ? -1 : customerCombo->currentData().toLongLong();
    f.cardCode = Edit_card->text().trimmed();
    f.levelId = levelCombo->currentIndex() < 0 ? -1 : levelCombo->currentData().toLongLong();
    f.birthday = CheckBox_birthday->isChecked() ? birthdayPicker->date() : QDate();
    f.registered = CheckBox_registered->isChecked();
    f.remark = Edit_remark->text().trimmed();
    if (const QString problem = MemberProblem(f); !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return false;
    }
    return true;
}

void MemberWindow::afterWrite(qint64 member)
{
    Guarded(this, [&] {
        // m_member is set before findClicked, so the reload selects the member just written; after
        // a delete, −1 makes it show the first row.
        m_member = member;
        findClicked();
    });
}

void MemberWindow::addClicked()
{
    MemberFields f;
    if (!readMemberFields(f))
        return;
    Guarded(this, [&] {
        Connection &conn = g_dataModule->connection;
        qint64 id = -1;
        // RunTogetherOrReport returns false when the write fails, and the window then stays as it
        // was, filter and fields included.
        if (!RunTogetherOrReport(conn, this, [&] { id = AddMember(conn, f); }))
            return;
        // The filter is cleared so the new member is in the list that findClicked searches for it.
        Edit_find->setText(QString());
        afterWrite(id);
    });
}

void MemberWindow::changeClicked()
{
    if (!Dialogs::RowLoaded(this, m_member >= 0))
        return;
    MemberFields f;
    if (!readMemberFields(f))
        return;
    Guarded(this, [&] {
        Connection &conn = g_dataModule->connection;
        // The member written is m_member as it stood at the click; the fields were already checked
        // by readMemberFields.
        const qint64 id = m_member;
        if (!RunTogetherOrReport(conn, this, [&] { ChangeMember(conn, id, f); }))
            return;
        afterWrite(id);
    });
}

void MemberWindow::disableClicked()
{
    if (!Dialogs::RowLoaded(this, m_member >= 0))
        return;
    Guarded(this, [&] {
        // Reads 停用 from the list's current row, which showMember keeps on m_member. disable is its
        // opposite, so the same button both stops and restarts a member.
        const bool disable = !m_members->FieldByName(QStringLiteral("停用")).AsBoolean();
        if (!Dialogs::Confirm(
                this, disable ? QStringLiteral("停用后此会员不能再使用储值和积分，记录和余额保留。是否确定停用?")
                              : QStringLiteral("是否确定启用此会员?")))
            return;
        Connection &conn = g_dataModule->connection;
        const qint64 id = m_member;
        if (!RunTogetherOrReport(conn, this, [&] { SetMemberDisabled(conn, id, disable); }))
            return;
        afterWrite(id);
    });
}

void MemberWindow::deleteClicked()
{
    if (!Dialogs::RowLoaded(this, m_member >= 0))
        return;
    // The question is asked before anything is written. afterWrite(−1) afterwards shows the list's
    // first member.
    if (!Dialogs::Confirm(this, QStringLiteral("是否确定删除此会员（没有储值和积分记录的会员才能删除）?")))
        return;
    Guarded(this, [&] {
        Connection &conn = g_dataModule->connection;
        const qint64 id = m_member;
        if (!RunTogetherOrReport(conn, this, [&] { DeleteMember(conn, id); }))
            return;
        afterWrite(-1);
    });
}

void MemberWindow::topUpClicked()
{
    if (!Dialogs::RowLoaded(this, m_member >= 0))
        return;
    // The texts are checked before any conversion. The amounts are read only once TopUpProblem has
    // accepted them, and an empty bonus is skipped and stays 0 fen.
    if (const QString problem = TopUpProblem(Edit_amount->text(), Edit_bonus->text(), ComboBox_pay->currentText());
        !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    TopUp t;
    t.memberId = m_member;
    fenOfText(Edit_amount->text(), t.principalFen);
    if (!Edit_bonus->text().trimmed().isEmpty())
        fenOfText(Edit_bonus->text(), t.bonusFen);
    t.method = ComboBox_pay->currentText();
    t.remark = Edit_topUpNote->text().trimmed();
    // The confirmation repeats the card, principal, method and any bonus, all taken from the same
    // values t will write.
    if (!Dialogs::Confirm(
            this,
            QStringLiteral("是否确定为卡号 ") + Edit_card->text().trimmed() + QStringLiteral(" 充值 ") +
                FenText(t.principalFen) + QStringLiteral(" 元（") + t.method + QStringLiteral("）") +
                (t.bonusFen > 0 ? QStringLiteral("，赠送 ") + FenText(t.bonusFen) + QStringLiteral(" 元") : QString()) +
                QStringLiteral("?")))
        return;
    Guarded(this, [&] {
        Connection &conn = g_dataModule->connection;
        // Settings are read from config.ini for each top-up, so a card limit changed on the
        // options page applies at once.
        const MemberSettings settings = CurrentMemberSettings();
        if (!RunTogetherOrReport(conn, this, [&] { RecordTopUp(conn, t, settings); }))
            return;
        // The entries are cleared only after a successful write, so a refusal leaves them in place
        // to correct.
        for (LabeledEdit *e : {Edit_amount, Edit_bonus, Edit_topUpNote})
            e->setText(QString());
        afterWrite(t.memberId);
    });
}

void MemberWindow::refundClicked()
{
    // Needs a row chosen in the stored value ledger, not just a member.
    if (!Dialogs::RowLoaded(this, m_storedRow >= 0))
        return;
    Guarded(this, [&] {
        // The current ledger row must be a 充值本金 row; m_storedRow, its key, is what is refunded.
        if (m_stored->FieldByName(QStringLiteral("类型")).AsString() != storedkind::TopUp) {
            Dialogs::Notice(this, QStringLiteral("请在“储值流水”中选择一条充值本金的记录!"));
            return;
        }
        qint64 fen = 0;
        const QString typed = Edit_amount->text().trimmed();
        // An empty amount takes the row's whole 金额 in fen: 300.00 becomes 30000.
        if (typed.isEmpty())
            fen = std::llround(m_stored->FieldByName(QStringLiteral("金额")).AsFloat() * 100);
        else if (!fenOfText(typed, fen) || fen <= 0) {
            Dialogs::Notice(this, QStringLiteral("请填写大于 0 的退回金额（最多两位小数）!"));
            return;
        }
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定退回此次充值的本金 ") + FenText(fen) +
                                        QStringLiteral(" 元（") + ComboBox_pay->currentText() +
                                        QStringLiteral("），并按比例收回赠送?")))
            return;
        Connection &conn = g_dataModule->connection;
        const qint64 row = m_storedRow, member = m_member;
        // The refund method and note come from the top-up panel, so the money goes back by the
        // method chosen now.
        const QString method = ComboBox_pay->currentText(), note = Edit_topUpNote->text().trimmed();
        if (!RunTogetherOrReport(conn, this, [&] { RefundTopUp(conn, row, fen, method, note); }))
            return;
        Edit_amount->setText(QString());
        afterWrite(member);
    });
}

void MemberWindow::adjustClicked()
{
    // Rights are checked before the member and the inputs.
    if (!SeniorMay(this, kNoRights))
        return;
    if (!Dialogs::RowLoaded(this, m_member >= 0))
        return;
    qint64 fen = 0, points = 0;
    const QString value = Edit_adjustValue->text().trimmed(), pointsText = Edit_adjustPoints->text().trimmed();
    bool ok = true;
    // An empty field means no change to that ledger. A negative amount takes value off: "-12.5"
    // becomes −1250 fen.
    if (!value.isEmpty() && !fenOfText(value, fen)) {
        Dialogs::Notice(this, QStringLiteral("储值调整须为金额（最多两位小数）!"));
        return;
    }
    // toLongLong accepts a sign, so "-20" removes 20 points, while "1.5" clears ok.
    if (!pointsText.isEmpty())
        points = pointsText.toLongLong(&ok);
    if (!ok) {
        Dialogs::Notice(this, QStringLiteral("积分调整须为整数!"));
        return;
    }
    // At least one of the two must be non-zero, and each non-zero one writes its own row below.
    if (fen == 0 && points == 0) {
        Dialogs::Notice(this, QStringLiteral("请填写储值调整或积分调整!"));
        return;
    }
    const QString reason = Edit_reason->text().trimmed();
    if (reason.isEmpty()) {
        Dialogs::Notice(this, QStringLiteral("请填写调整原因!"));
        return;
    }
    if (!Dialogs::Confirm(this,
                          QStringLiteral("是否确定调整卡号 ") + Edit_card->text().trimmed() + QStringLiteral(" 的") +
                              (fen != 0 ? QStringLiteral(" 储值 ") + FenText(fen) + QStringLiteral(" 元") : QString()) +
                              (points != 0 ? QStringLiteral(" 积分 ") + QString::number(points) : QString()) +
                              QStringLiteral("（原因：") + reason + QStringLiteral("）?")))
        return;
    Guarded(this, [&] {
        Connection &conn = g_dataModule->connection;
        const qint64 member = m_member;
        // Both adjustments go through the one RunTogetherOrReport call, stored value first. A
        // refusal of either returns false and keeps the fields filled.
        if (!RunTogetherOrReport(conn, this, [&] {
                if (fen != 0)
                    AdjustStoredValue(conn, member, fen, reason);
                if (points != 0)
                    AdjustPoints(conn, member, points, reason);
            }))
            return;
        for (LabeledEdit *e : {Edit_adjustValue, Edit_adjustPoints, Edit_reason})
            e->setText(QString());
        afterWrite(member);
    });
}

void MemberWindow::statementClicked()
{
    if (!Dialogs::RowLoaded(this, m_member >= 0))
        return;
    const QDate from = fromPicker->date(), to = toPicker->date();
    // from equal to to is a one-day statement.
    if (from > to) {
        Dialogs::Notice(this, QStringLiteral("对账单的开始日期不能晚于结束日期!"));
        return;
    }
    Guarded(this, [&] {
        // onServer picks the running-sum form. The summary figures are read on their own from the
        // ledger, not added up from the grid's rows.
        m_statement->Reopen(MemberStatementStatement(m_member, from, to, g_dataModule->connection.OnServer()));
        const MemberStatementFigures f = ReadMemberStatementFigures(g_dataModule->connection, m_member, from, to);
        // The caption is fixed from the card and customer shown at this moment, and printing and
        // the PDF reuse it.
        m_statementOf = QStringLiteral("卡号 ") + Edit_card->text().trimmed() + QStringLiteral("  ") +
                        customerCombo->currentText() + QStringLiteral("  ") + DateToStr(from) + QStringLiteral(" 至 ") +
                        DateToStr(to);
        statementSummary->setText(QStringLiteral("期初余额 ") + FenText(f.openingFen) + QStringLiteral("　收入 ") +
                                  FenText(f.inFen) + QStringLiteral("　支出 ") + FenText(f.outFen) +
                                  QStringLiteral("　期末余额 ") + FenText(f.closingFen));
    });
}

void MemberWindow::printClicked()
{
    // Only an open statement prints, and showMember closes it when another member is chosen.
    if (!m_statement->Active()) {
        Dialogs::Notice(this, QStringLiteral("请先生成对账单!"));
        return;
    }
    PreviewPrintout(this, MakeListPrintout(*statementGrid->Content(), QStringLiteral("会员对账单"), m_statementOf,
                                           QDateTime::currentDateTime()));
}

void MemberWindow::pdfClicked()
{
    if (!m_statement->Active()) {
        Dialogs::Notice(this, QStringLiteral("请先生成对账单!"));
        return;
    }
    Guarded(this, [this] {
        ExportPrintoutPdf(this, MakeListPrintout(*statementGrid->Content(), QStringLiteral("会员对账单"), m_statementOf,
                                                 QDateTime::currentDateTime()));
    });
}

void MemberWindow::exportClicked()
{
    // Exports the statement grid as it stands.
    Guarded(this, [this] {
        if (ExportGrid(statementGrid, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}

void MemberWindow::liabilityClicked()
{
    Guarded(this, [this] {
        const QDate day = liabilityPicker->date();
        m_liability->Reopen(LiabilityStatement(day));
        // end is midnight after the chosen day. The totals are read at one second before it, the
        // last second of that day, while the list's sums take rows before midnight.
        const QDateTime end(day.addDays(1), QTime(0, 0));
        Connection &conn = g_dataModule->connection;
        m_liabilityOf = QStringLiteral("截至 ") + DateToStr(day) + QStringLiteral(" 日终");
        liabilitySummary->setText(
            m_liabilityOf + QStringLiteral("：储值负债 ") + FenText(StoredValueLiabilityAt(conn, end.addSecs(-1))) +
            QStringLiteral(" 元，积分 ") + QString::number(PointsOutstandingAt(conn, end.addSecs(-1))));
    });
}

void MemberWindow::liabilityPrintClicked()
{
    if (!m_liability->Active()) {
        Dialogs::Notice(this, QStringLiteral("请先查询储值负债!"));
        return;
    }
    PreviewPrintout(this, MakeListPrintout(*liabilityGrid->Content(), QStringLiteral("会员储值负债表"), m_liabilityOf,
                                           QDateTime::currentDateTime()));
}

void MemberWindow::liabilityExportClicked()
{
    Guarded(this, [this] {
        if (ExportGrid(liabilityGrid, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}

void MemberWindow::levelClicked()
{
    Guarded(this, [this] {
        // With no levels there is nothing to load, and m_level keeps its value.
        if (m_levels->IsEmpty())
            return;
        m_level = m_levels->CurrentKey();
        Edit_levelName->setText(m_levels->FieldByName(QStringLiteral("名称")).AsString());
        Edit_discount->setText(FormatGeneral(m_levels->FieldByName(QStringLiteral("折扣")).AsFloat()));
        Edit_rate->setText(FormatGeneral(m_levels->FieldByName(QStringLiteral("积分比例")).AsFloat()));
        Query prices(&g_dataModule->connection, QStringLiteral("LevelPrices"));
        // Member prices become one 品种=价格 line each, in variety order, the form parsePrices reads
        // back when the level is saved.
        prices.Reopen(QStringLiteral("Select 品种, 会员价 From 会员价 where 等级ID = ") + QString::number(m_level) +
                      QStringLiteral(" Order By 品种"));
        QStringList lines;
        for (int i = 0; i < prices.RecordCount(); ++i)
            lines << prices.Text(i, 0) + u'=' + FormatGeneral(prices.Number(i, 1));
        memberPricesEdit->setPlainText(lines.join(u'\n'));
    });
}

void MemberWindow::levelNewClicked()
{
    // −1 means no level is loaded; the next save then hands SaveLevel −1 as the id and keeps the
    // key it returns.
    m_level = -1;
    Edit_levelName->setText(QString());
    Edit_discount->setText(QStringLiteral("100"));
    Edit_rate->setText(QStringLiteral("1"));
    memberPricesEdit->clear();
    Edit_levelName->Edit()->setFocus();
}

void MemberWindow::levelSaveClicked()
{
    // Rights are checked before any input.
    if (!SeniorMay(this, kNoLevelRights))
        return;
    // The name, discount and rate texts are checked here, before StrToFloat reads them below.
    if (const QString problem = LevelProblem(Edit_levelName->text(), Edit_discount->text(), Edit_rate->text());
        !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    LevelFields f;
    // A bad price line stops the save with its line number, before anything is written.
    if (const QString problem = parsePrices(memberPricesEdit->toPlainText(), f.memberPrices); !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    f.name = Edit_levelName->text().trimmed();
    f.discountPercent = StrToFloat(Edit_discount->text().trimmed());
    f.pointsPerYuan = StrToFloat(Edit_rate->text().trimmed());
    Guarded(this, [&] {
        Connection &conn = g_dataModule->connection;
        const qint64 id = m_level;
        // m_level takes SaveLevel's key, so saving again changes the same level.
        if (!RunTogetherOrReport(conn, this, [&] { m_level = SaveLevel(conn, id, f); }))
            return;
        // The combo and the levels grid reload the levels, and findClicked reloads the members,
        // whose 等级 column shows the level names.
        fillChoices();
        findClicked();
    });
}
