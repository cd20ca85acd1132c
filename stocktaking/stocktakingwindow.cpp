/*
 * Lets a senior user open, post and cancel counts, and lets clerks weigh lots into the open count,
 * using the shared scale and the data module's one connection. The count list drives everything:
 * loadCounts picks a count into m_count and leaves m_counts on it, and loadCount refills the lines
 * and report and enables the write buttons through countOpen. countsState's fingerprint in m_seen
 * lets the timer and window activation reload only when another counter changed something. A
 * weighing runs from Enter in Edit_lot (lotEntered), then F2 or the weigh button, then saveLine,
 * which asks before replacing and hands the line to SaveCountLine in a transaction. Readings taken
 * in parts collect in m_parts and m_frames until saved or cleared.
 */
#include "stocktaking/stocktakingwindow.h"

#include "datalayer/datamodule.h"
#include "datalayer/dialect.h"
#include "datalayer/inifile.h"
#include "datalayer/numbertext.h"
#include "datalayer/programfolder.h"
#include "datalayer/query.h"
#include "datalayer/stockjournal.h"
#include "datalayer/transaction.h"
#include "printing/listprint.h"
#include "reporting/exportgrid.h"
#include "scale/scalereader.h"
#include "scale/scalesettings.h"
#include "stocktaking/stocktake.h"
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
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

// Cleared in the destructor, but only when it still points at this window.
StocktakingWindow *g_stocktakingWindow = nullptr;

namespace {

// Display formats for the grids' weight and money columns and their footer sums.
const QString kWeight = QStringLiteral("0.000, Kg");
const QString kMoney = QStringLiteral("￥,0.00");
void captioned(QWidget *parent, QVBoxLayout *column, const QString &caption, QWidget *control)
{
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(caption, parent);
    // This width matches the one field() gives its labels, so captions of combos and edits line
    // up.
    label->setMinimumWidth(60);
    LabelFor(label, control);
    row->addWidget(label);
    row->addWidget(control, 1);
    column->addLayout(row);
}

LabeledEdit *field(QWidget *parent, QVBoxLayout *column, const char *name, const QString &caption, bool editable = true)
{
    LabeledEdit *e = MakeField(parent, name, caption, 0, editable, {}, 200);
    e->setLabelPosition(LabeledEdit::Left);
    e->EditLabel()->setMinimumWidth(60);
    column->addWidget(e);
    return e;
}

QPushButton *button(QWidget *parent, QHBoxLayout *row, const char *name, const QString &caption)
{
    QPushButton *b = MakeButton(parent, name, caption, {0, 0, 75, 30});
    b->setMinimumSize(75, 30);
    row->addWidget(b);
    return b;
}

} // namespace

StocktakingWindow::StocktakingWindow(QWidget *parent) : QWidget(parent)
{
    // 1000 wide: with its frame it fits a 1024 × 768 counter screen.
    MakeToolWindow(this, QStringLiteral("Form_pd"), QStringLiteral("盘点"), {1000, 700});
    // All four queries share the data module's connection, the same one the write functions are
    // given.
    Connection *conn = &g_dataModule->connection;
    m_counts = new Query(conn, QStringLiteral("CountList"), this);
    m_lines = new Query(conn, QStringLiteral("CountLines"), this);
    m_report = new Query(conn, QStringLiteral("CountReport"), this);
    m_lookups = new Query(conn, QStringLiteral("CountLookups"), this);

    auto *outer = new QHBoxLayout(this);
    // The four boxes are taller than a 1024 × 768 screen leaves: they scroll beside the lists.
    auto *panel = new QWidget(this);
    auto *left = new QVBoxLayout(panel);

    auto *opening = new QGroupBox(QStringLiteral("开单"), panel);
    opening->setObjectName(QStringLiteral("GroupBox1"));
    auto *openColumn = new QVBoxLayout(opening);
    scopeCombo = new QComboBox(opening);
    scopeCombo->setObjectName(QStringLiteral("ComboBox1"));
    // The item order must match CountScopeKind, because openClicked and ProposeLot turn the index
    // straight into the enum.
    scopeCombo->addItems({QStringLiteral("全部有库存"), QStringLiteral("按品种"), QStringLiteral("选定批次")});
    captioned(opening, openColumn, QStringLiteral("范围："), scopeCombo);
    varietyCombo = new QComboBox(opening);
    varietyCombo->setObjectName(QStringLiteral("ComboBox2"));
    captioned(opening, openColumn, QStringLiteral("品种："), varietyCombo);
    Edit_lots = field(opening, openColumn, "Edit_lots", QStringLiteral("批次："));
    Edit_lots->Edit()->setToolTip(QStringLiteral("要盘点的批次编号，用空格或逗号分开"));
    auto *openRow = new QHBoxLayout;
    openButton = button(opening, openRow, "Button1", QStringLiteral("开单"));
    openRow->addStretch();
    openColumn->addLayout(openRow);
    left->addWidget(opening);

    auto *weighing = new QGroupBox(QStringLiteral("称重"), panel);
    weighing->setObjectName(QStringLiteral("GroupBox2"));
    auto *weighColumn = new QVBoxLayout(weighing);
    Edit_lot = field(weighing, weighColumn, "Edit_lot", QStringLiteral("编号："));
    Edit_lot->Edit()->setToolTip(QStringLiteral("扫描或输入批次编号后按回车"));
    Label_lot = new QLabel(weighing);
    Label_lot->setObjectName(QStringLiteral("Label_lot"));
    Label_lot->setWordWrap(true);
    weighColumn->addWidget(Label_lot);
    containerCombo = new QComboBox(weighing);
    containerCombo->setObjectName(QStringLiteral("ComboBox3"));
    captioned(weighing, weighColumn, QStringLiteral("容器："), containerCombo);
    Label_scale = new QLabel(weighing);
    Label_scale->setObjectName(QStringLiteral("Label_scale"));
    weighColumn->addWidget(Label_scale);
    partsCheck = new QCheckBox(QStringLiteral("分次称重（超出量程的大袋）"), weighing);
    partsCheck->setObjectName(QStringLiteral("CheckBox1"));
    weighColumn->addWidget(partsCheck);
    Label_parts = new QLabel(weighing);
    Label_parts->setObjectName(QStringLiteral("Label_parts"));
    weighColumn->addWidget(Label_parts);
    Edit_weight = field(weighing, weighColumn, "Edit_weight", QStringLiteral("手输重量："));
    Edit_weight->Edit()->setToolTip(QStringLiteral("不用电子秤时输入容器连同茶叶的重量（千克），按回车保存"));
    InstallNumericFilter(Edit_weight->Edit());
    auto *weighRow = new QHBoxLayout;
    weighButton = button(weighing, weighRow, "Button_weigh", QStringLiteral("称重"));
    weighButton->setToolTip(QStringLiteral("取电子秤的稳定读数（F2）"));
    saveButton = button(weighing, weighRow, "Button_save", QStringLiteral("保存"));
    clearButton = button(weighing, weighRow, "Button_clear", QStringLiteral("重称"));
    weighColumn->addLayout(weighRow);
    left->addWidget(weighing);

    auto *containers = new QGroupBox(QStringLiteral("容器"), panel);
    containers->setObjectName(QStringLiteral("GroupBox3"));
    auto *containerColumn = new QVBoxLayout(containers);
    Edit_container = field(containers, containerColumn, "Edit_container", QStringLiteral("名称："));
    Edit_containerTare = field(containers, containerColumn, "Edit_containerTare", QStringLiteral("皮重："));
    InstallNumericFilter(Edit_containerTare->Edit());
    auto *containerRow = new QHBoxLayout;
    containerButton = button(containers, containerRow, "Button_container", QStringLiteral("保存容器"));
    containerRow->addStretch();
    containerColumn->addLayout(containerRow);
    left->addWidget(containers);

    auto *posting = new QGroupBox(QStringLiteral("过账"), panel);
    posting->setObjectName(QStringLiteral("GroupBox4"));
    auto *postColumn = new QVBoxLayout(posting);
    uncountedCombo = new QComboBox(posting);
    uncountedCombo->setObjectName(QStringLiteral("ComboBox4"));
    // postClicked reads index 1 as Uncounted::Zero, so this order must stay.
    uncountedCombo->addItems({QStringLiteral("保留账面重量"), QStringLiteral("清零")});
    captioned(posting, postColumn, QStringLiteral("未盘批次："), uncountedCombo);
    auto *postRow = new QHBoxLayout;
    postButton = button(posting, postRow, "Button_post", QStringLiteral("过账"));
    cancelButton = button(posting, postRow, "Button_cancel", QStringLiteral("作废"));
    postColumn->addLayout(postRow);
    left->addWidget(posting);
    left->addStretch();
    // A label's own hint can be a pixel short of its font's line.
    for (QLabel *label : {Label_lot, Label_scale, Label_parts})
        label->setMinimumHeight(label->fontMetrics().height() + 2);
    panel->setObjectName(QStringLiteral("Panel1"));
    // Fixing the panel's minimum size to its hint makes the scroll area scroll it instead of
    // squeezing the boxes.
    panel->setMinimumSize(panel->sizeHint());
    outer->addWidget(ScrollablePanel(this, panel));

    auto *right = new QVBoxLayout;
    outer->addLayout(right, 1);
    countsGrid = new DBGrid(this);
    countsGrid->setObjectName(QStringLiteral("DBGrid1"));
    countsGrid->SetColumns({MakeColumn(QStringLiteral("单号")), MakeColumn(QStringLiteral("开单时间")),
                            MakeColumn(QStringLiteral("开单人")), MakeColumn(QStringLiteral("范围")),
                            MakeColumn(QStringLiteral("品种")), MakeColumn(QStringLiteral("状态")),
                            MakeColumn(QStringLiteral("批次数")), MakeColumn(QStringLiteral("已盘数")),
                            MakeColumn(QStringLiteral("过账时间")), MakeColumn(QStringLiteral("过账人")),
                            MakeColumn(QStringLiteral("未盘处理"))});
    countsGrid->setMaximumHeight(180);
    right->addWidget(countsGrid);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    right->addWidget(pages, 1);
    auto *linesPage = new QWidget(pages);
    auto *linesColumn = new QVBoxLayout(linesPage);
    linesGrid = new DBGrid(linesPage);
    linesGrid->setObjectName(QStringLiteral("DBGrid2"));
    linesGrid->SetColumns({WithTotalText(MakeColumn(QStringLiteral("编号"))), MakeColumn(QStringLiteral("品种")),
                           WithSum(MakeColumn(QStringLiteral("盘点重量"), kWeight), kWeight),
                           WithSum(MakeColumn(QStringLiteral("账面重量"), kWeight), kWeight),
                           WithSum(MakeColumn(QStringLiteral("差异"), kWeight), kWeight),
                           WithSum(MakeColumn(QStringLiteral("差异金额"), kMoney), kMoney),
                           MakeColumn(QStringLiteral("方式")), MakeColumn(QStringLiteral("用户")),
                           MakeColumn(QStringLiteral("时间")), MakeColumn(QStringLiteral("容器")),
                           MakeColumn(QStringLiteral("皮重"), kWeight), MakeColumn(QStringLiteral("毛重"), kWeight),
                           MakeColumn(QStringLiteral("称重次数")), MakeColumn(QStringLiteral("原始帧"))});
    linesGrid->SetNarrowOrder({QStringLiteral("原始帧"), QStringLiteral("称重次数"), QStringLiteral("毛重"),
                               QStringLiteral("皮重"), QStringLiteral("容器")});
    linesGrid->SetFooterVisible(true);
    linesColumn->addWidget(linesGrid);
    pages->addTab(linesPage, QStringLiteral("盘点明细"));

    auto *reportPage = new QWidget(pages);
    auto *reportColumn = new QVBoxLayout(reportPage);
    auto *reportRow = new QHBoxLayout;
    reportCombo = new QComboBox(reportPage);
    reportCombo->setObjectName(QStringLiteral("ComboBox5"));
    // loadCount reads index 1 as the per-variety report.
    reportCombo->addItems({QStringLiteral("按批次"), QStringLiteral("按品种")});
    auto *reportLabel = new QLabel(QStringLiteral("汇总："), reportPage);
    LabelFor(reportLabel, reportCombo);
    reportRow->addWidget(reportLabel);
    reportRow->addWidget(reportCombo);
    reportRow->addStretch();
    printButton = button(reportPage, reportRow, "Button_print", QStringLiteral("打印"));
    pdfButton = button(reportPage, reportRow, "Button_pdf", QStringLiteral("导出PDF"));
    exportButton = button(reportPage, reportRow, "Button_export", QStringLiteral("导出"));
    reportColumn->addLayout(reportRow);
    reportGrid = new DBGrid(reportPage);
    reportGrid->setObjectName(QStringLiteral("DBGrid3"));
    reportGrid->SetFooterVisible(true);
    reportColumn->addWidget(reportGrid, 1);
    pages->addTab(reportPage, QStringLiteral("差异报表"));

    // Fires every kRereadMs; Reread itself decides whether anything needs reloading.
    m_reread = new QTimer(this);
    m_reread->setInterval(kRereadMs);
    connect(m_reread, &QTimer::timeout, this, &StocktakingWindow::Reread);
    connect(openButton, &QPushButton::clicked, this, &StocktakingWindow::openClicked);
    connect(Edit_lot->Edit(), &QLineEdit::returnPressed, this, &StocktakingWindow::lotEntered);
    // A changed number is another lot: whatever was weighed for the one before is dropped.
    connect(Edit_lot->Edit(), &QLineEdit::textEdited, this, [this] {
        Label_lot->clear();
        clearWeighing();
    });
    // Enter in the typed weight saves directly, along the same path as the save button.
    connect(Edit_weight->Edit(), &QLineEdit::returnPressed, this, &StocktakingWindow::saveClicked);
    connect(weighButton, &QPushButton::clicked, this, &StocktakingWindow::weighClicked);
    connect(saveButton, &QPushButton::clicked, this, &StocktakingWindow::saveClicked);
    connect(clearButton, &QPushButton::clicked, this, &StocktakingWindow::clearClicked);
    connect(containerButton, &QPushButton::clicked, this, &StocktakingWindow::containerClicked);
    connect(postButton, &QPushButton::clicked, this, &StocktakingWindow::postClicked);
    connect(cancelButton, &QPushButton::clicked, this, &StocktakingWindow::cancelClicked);
    connect(printButton, &QPushButton::clicked, this, &StocktakingWindow::printClicked);
    connect(pdfButton, &QPushButton::clicked, this, &StocktakingWindow::pdfClicked);
    connect(exportButton, &QPushButton::clicked, this, &StocktakingWindow::exportClicked);
    connect(countsGrid, &DBGrid::CellClick, this, &StocktakingWindow::countClicked);
    // Switching the summary mode rebuilds the report's columns and statement through loadCount.
    connect(reportCombo, &QComboBox::currentIndexChanged, this, [this] { Guarded(this, [this] { loadCount(); }); });
    // Each change in the shared reader refreshes the scale line.
    connect(&SharedScale(), &ScaleReader::Changed, this, &StocktakingWindow::showScale);

    PrepareForm(this);
    // Deferred to the first show, so grids, choices, counts and scale load only when the window
    // appears.
    OnFirstShow(this, [this] {
        Guarded(this, [this] {
            // The scale as config.ini sets it now, as the front desk takes it.
            SharedScale().Configure(ReadScaleSettings(IniFile(DataPath(QStringLiteral("config.ini")))));
            countsGrid->SetQuery(m_counts);
            linesGrid->SetQuery(m_lines);
            reportGrid->SetQuery(m_report);
            FillChoice(varietyCombo, m_lookups, QStringLiteral("Select 品种 From 品种管理 Order By ID"));
            loadContainers(QString());
            loadCounts(-1);
            showScale();
        });
        // Started outside the guarded block, so polling begins even if the first load failed.
        m_reread->start();
    });
}

StocktakingWindow::~StocktakingWindow()
{
    // The grids are detached from the queries before the child widgets and queries are destroyed.
    for (DBGrid *grid : {countsGrid, linesGrid, reportGrid})
        grid->SetQuery(nullptr);
    if (g_stocktakingWindow == this)
        g_stocktakingWindow = nullptr;
}

bool StocktakingWindow::event(QEvent *event)
{
    // F2 takes the reading here; the main window's F2 must not see it first.
    const auto weighKey = [](QEvent *e) {
        const auto *key = static_cast<QKeyEvent *>(e);
        return key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier;
    };
    if (event->type() == QEvent::ShortcutOverride && weighKey(event)) {
        // Accepting the override makes the key arrive here as an ordinary KeyPress instead of
        // firing another window's shortcut.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress && weighKey(event)) {
        // Returning true keeps the key from QWidget's own handling.
        weighClicked();
        return true;
    }
    // Back from another window: what the other counters saved meanwhile shows at once.
    if (event->type() == QEvent::WindowActivate && m_counts->Active())
        Reread();
    return QWidget::event(event);
}

void StocktakingWindow::ProposeLot(const QString &number)
{
    scopeCombo->setCurrentIndex(int(CountScopeKind::Picked));
    // Splits on the same separators as openClicked: whitespace, ASCII or full-width commas, and 、.
    const QStringList picked = Edit_lots->text().split(QRegularExpression(QStringLiteral("[\\s,，、]+")), Qt::SkipEmptyParts);
    // The number is appended only if it is not already there in any case, and the joined text uses
    // spaces.
    if (!number.isEmpty() && !picked.contains(number, Qt::CaseInsensitive))
        Edit_lots->setText((picked + QStringList{number}).join(u' '));
}

bool StocktakingWindow::countOpen() const
{
    // Reads the state from m_counts's current record, which loadCounts leaves on m_count; with no
    // list loaded or an empty one it is false.
    return m_count >= 0 && m_counts->Active() && !m_counts->IsEmpty() &&
           m_counts->FieldByName(QStringLiteral("状态")).AsString() == countstate::Open;
}

void StocktakingWindow::loadCounts(qint64 current)
{
    // The list comes newest first, so the first open count the loop meets is the newest open one.
    m_counts->Reopen(CountListStatement());
    m_count = -1;
    for (int r = 0; r < m_counts->RecordCount(); ++r) {
        m_counts->SetRecNo(r + 1);
        // The count asked for, else the newest still open, else the newest.
        const qint64 key = m_counts->CurrentKey();
        const bool open = m_counts->FieldByName(QStringLiteral("状态")).AsString() == countstate::Open;
        if (key == current || (current < 0 && open)) {
            m_count = key;
            break;
        }
    }
    // Nothing matched: the count asked for is gone, or none is open. With count 9 posted and 8
    // open, asking for 12 lands on 9, while asking for -1 picks 8.
    if (m_count < 0 && !m_counts->IsEmpty()) {
        m_counts->First();
        m_count = m_counts->CurrentKey();
    }
    loadCount();
}

void StocktakingWindow::loadCount()
{
    // With no count selected, key 0 is used so the line and report statements still have a number
    // to filter on.
    const qint64 count = m_count < 0 ? 0 : m_count;
    m_lines->Reopen(CountLinesStatement(count));
    const bool byVariety = reportCombo->currentIndex() == 1;
    std::vector<GridColumn> columns;
    // The column names must match the aliases CountReportStatement gives in the same mode.
    if (byVariety)
        columns = {WithTotalText(MakeColumn(QStringLiteral("品种"))), WithSum(MakeColumn(QStringLiteral("批次数")), QStringLiteral("0"))};
    else
        columns = {WithTotalText(MakeColumn(QStringLiteral("品种"))), MakeColumn(QStringLiteral("编号"))};
    for (const char *c : {"盘点重量", "账面重量", "盘盈重量", "盘亏重量", "差异重量"})
        columns.push_back(WithSum(MakeColumn(QString::fromUtf8(c), kWeight), kWeight));
    for (const char *c : {"盘盈金额", "盘亏金额", "差异金额"})
        columns.push_back(WithSum(MakeColumn(QString::fromUtf8(c), kMoney), kMoney));
    if (!byVariety)
        columns.push_back(MakeColumn(QStringLiteral("方式")));
    reportGrid->SetColumns(columns);
    m_report->Reopen(CountReportStatement(count, byVariety));
    // Taken after reloading, so the next Reread reloads only for changes made after this point.
    m_seen = countsState();
    const bool open = countOpen();
    // The write buttons follow the count's state; a posted or cancelled count can only be viewed
    // and reported.
    for (QWidget *w : std::initializer_list<QWidget *>{saveButton, weighButton, postButton, cancelButton})
        w->setEnabled(open);
    setWindowTitle(m_count < 0 ? QStringLiteral("盘点")
                               : QStringLiteral("盘点 - 单号 ") + QString::number(m_count) + QStringLiteral("（") +
                                     m_counts->FieldByName(QStringLiteral("状态")).AsString() + QStringLiteral("）"));
}

QString StocktakingWindow::countsState()
{
    // A count opened, a line saved (each bumps its count's 保存次数), a count posted or cancelled.
    m_lookups->Reopen(QStringLiteral("Select count(*), coalesce(max(ID), 0), coalesce(sum(保存次数), 0), "
                                     "coalesce(sum(CASE WHEN 状态 = ") +
                      QuotedStr(countstate::Open) + QStringLiteral(" THEN 1 ELSE 0 END), 0) From 盘点单"));
    QStringList seen;
    // Four figures joined with '/', for example "12/15/40/2": the number of counts, the highest
    // key, the total saves and the open counts. Any open, save, post or cancel changes at least
    // one of them.
    for (int c = 0; c < 4; ++c)
        seen << m_lookups->Text(0, c);
    return seen.join(u'/');
}

void StocktakingWindow::Reread()
{
    // Silent: a held or busy book skips its turn, the next tick or activation tries again.
    Silently([this] {
        // Passing m_count keeps the current count selected across the reload.
        if (countsState() != m_seen)
            loadCounts(m_count);
    });
}

void StocktakingWindow::countClicked()
{
    Guarded(this, [this] {
        // A different count is selected, so any weighing under way belonged to the old one and is
        // dropped.
        m_count = countsGrid->LoadedKey();
        clearWeighing();
        Label_lot->clear();
        loadCount();
    });
}

void StocktakingWindow::loadContainers(const QString &current)
{
    containerCombo->clear();
    // Item 0 stands for no container with tare 0; each item's data is its tare, which saveLine
    // reads.
    containerCombo->addItem(QStringLiteral("（不用容器）"), 0.0);
    m_lookups->Reopen(ContainerListStatement());
    for (int r = 0; r < m_lookups->RecordCount(); ++r)
        containerCombo->addItem(m_lookups->Text(r, 1) + QStringLiteral("（") + CountKgText(m_lookups->Number(r, 2)) +
                                    QStringLiteral("）"),
                                m_lookups->Number(r, 2));
    // Matched by the visible text's prefix "name（", so 大桶 matches "大桶（0.800 kg）". With no match
    // the selection stays on item 0, where the clear left it.
    for (int i = 1; i < containerCombo->count(); ++i)
        if (!current.isEmpty() && containerCombo->itemText(i).startsWith(current + QStringLiteral("（")))
            containerCombo->setCurrentIndex(i);
}

void StocktakingWindow::showScale()
{
    const ScaleReader &scale = SharedScale();
    // Off is shown as no scale set; any other state shows the reader's own status text.
    const bool present = scale.state() != ScaleReader::State::Off;
    Label_scale->setText(present ? QStringLiteral("电子秤：") + scale.StatusText() : QStringLiteral("未设置电子秤"));
}

void StocktakingWindow::lotEntered()
{
    // Checked before the lookup, so no lot can be entered into a posted, cancelled or missing
    // count.
    if (!countOpen()) {
        Dialogs::Notice(this, QStringLiteral("请先开单，或在列表中选择未过账的盘点单!"));
        return;
    }
    Guarded(this, [this] {
        // Parts weighed for the previous lot are dropped before the new one is looked up.
        clearWeighing();
        QString problem;
        const CountLot lot = FindCountLot(g_dataModule->connection, m_count, Edit_lot->text(), &problem);
        if (lot.lotId < 0) {
            Label_lot->clear();
            Dialogs::Notice(this, problem);
            Edit_lot->Edit()->selectAll();
            return;
        }
        // The lot's own container, as it was last counted in.
        if (!lot.container.isEmpty())
            loadContainers(lot.container);
        // weighClicked takes a non-empty Label_lot as proof that a lot was found. The
        // already-counted weight shows when this count has a live line for the lot.
        Label_lot->setText(lot.number + QStringLiteral("  ") + lot.variety + QStringLiteral("  账面 ") + CountKgText(lot.book) +
                           (lot.liveLine >= 0 ? QStringLiteral("  已盘 ") + CountKgText(lot.counted) : QString()));
    });
}

void StocktakingWindow::clearWeighing()
{
    m_parts.clear();
    m_frames.clear();
    Label_parts->clear();
}

void StocktakingWindow::clearClicked()
{
    clearWeighing();
    Edit_weight->setText(QString());
}

void StocktakingWindow::weighClicked()
{
    // Both must hold: an open count, and a lot found by lotEntered.
    if (!countOpen() || Label_lot->text().isEmpty()) {
        Dialogs::Notice(this, QStringLiteral("请先输入批次编号并按回车!"));
        Edit_lot->Edit()->setFocus();
        return;
    }
    const ScaleReader &scale = SharedScale();
    // Only a stable reading is taken: a moving one is refused, never rounded into the count.
    if (const QString problem = scale.WeighProblem(); !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    // Rounded to the gram as soon as it is read; the frame is kept beside it as a record.
    const double part = RoundToGram(scale.Reading().kg);
    const QString frame = FrameText(scale.Reading().frame);
    // Without parts mode, one stable reading is the whole line and is saved at once.
    if (!partsCheck->isChecked()) {
        saveLine({part}, {frame}, false);
        return;
    }
    // In parts mode, readings collect until the save button: 18.5 then 12.25 show 2 weighings
    // totalling 30.750 kg.
    m_parts << part;
    m_frames << frame;
    double sum = 0;
    for (double p : m_parts)
        sum += p;
    // The typed weight is cleared, so the field shows no figure that the save would ignore.
    Edit_weight->setText(QString());
    Label_parts->setText(QStringLiteral("已称 ") + QString::number(m_parts.size()) + QStringLiteral(" 次，共 ") + CountKgText(sum) +
                         QStringLiteral("，称完按“保存”"));
}

void StocktakingWindow::saveClicked()
{
    // Collected parts win over any typed weight.
    if (!m_parts.isEmpty()) {
        saveLine(m_parts, m_frames, false);
        return;
    }
    double typed = 0;
    // An empty field and an unparsable one get separate notices.
    if (Edit_weight->text().trimmed().isEmpty() || !TryStrToFloat(Edit_weight->text(), typed)) {
        Dialogs::Notice(this, Edit_weight->text().trimmed().isEmpty() ? QStringLiteral("请先称重或输入重量!")
                                                                      : QStringLiteral("请输入正确的重量!"));
        Edit_weight->Edit()->setFocus();
        return;
    }
    saveLine({typed}, {}, true);
}

bool StocktakingWindow::saveLine(const QList<double> &parts, const QStringList &frames, bool typed)
{
    CountLineInput line;
    line.countId = m_count;
    line.lotNumber = Edit_lot->text().trimmed();
    line.parts = parts;
    line.frames = frames;
    line.typed = typed;
    // The tare comes from the chosen item's data, 0 for no container.
    line.tare = containerCombo->currentData().toDouble();
    if (containerCombo->currentIndex() > 0)
        line.container = containerCombo->currentText().section(QStringLiteral("（"), 0, 0);
    // Checked before touching the database; SaveCountLine makes the same check again.
    if (const QString problem = CountLineProblem(line); !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return false;
    }
    bool saved = false;
    Guarded(this, [&] {
        Connection &conn = g_dataModule->connection;
        QString problem;
        // Read outside the transaction only to ask the question; SaveCountLine checks again
        // against line.replaces.
        const CountLot lot = FindCountLot(conn, m_count, line.lotNumber, &problem);
        if (lot.lotId < 0) {
            Dialogs::Notice(this, problem);
            return;
        }
        // Counted before in this count: the clerk says whether this weighing takes its place.
        if (lot.liveLine >= 0 &&
            !Dialogs::Confirm(this, QStringLiteral("批次 ") + lot.number + QStringLiteral(" 在本盘点单中已盘点为 ") +
                                        CountKgText(lot.counted) + QStringLiteral("，是否用本次的 ") + CountKgText(CountedWeight(line)) +
                                        QStringLiteral(" 替换?")))
            return;
        // -1 when the lot is not counted yet; any other value is the line the clerk agreed to
        // replace.
        line.replaces = lot.liveLine;
        // On failure it returns early, leaving the weighing and the number in place for another
        // try.
        if (!RunTogetherOrReport(conn, this, [&] { SaveCountLine(conn, line); }))
            return;
        saved = true;
        // The weighing, typed weight and lot are cleared only after a successful save, ready for
        // the next scan.
        clearClicked();
        Label_lot->clear();
        Edit_lot->setText(QString());
        // Reloaded so the saved line and the count's 已盘数 show at once.
        loadCounts(m_count);
        Edit_lot->Edit()->setFocus();
    });
    return saved;
}

void StocktakingWindow::openClicked()
{
    // SeniorMay spares an ordinary user the questions; OpenCount refuses such a user again inside
    // the write.
    if (!SeniorMay(this, kCountSeniorOnly))
        return;
    CountScope scope;
    scope.kind = CountScopeKind(scopeCombo->currentIndex());
    // Taken whatever the scope; OpenCount uses it only for a variety count.
    scope.variety = varietyCombo->currentText();
    // Picks may be separated by whitespace, ASCII or full-width commas, or 、; OpenCount trims them
    // and removes duplicates.
    scope.lotNumbers = Edit_lots->text().split(QRegularExpression(QStringLiteral("[\\s,，、]+")), Qt::SkipEmptyParts);
    QString what = ScopeName(scope.kind);
    if (scope.kind == CountScopeKind::Variety)
        what += QStringLiteral(" ") + scope.variety;
    if (!Dialogs::Confirm(this, QStringLiteral("是否确定开盘点单（") + what + QStringLiteral("）?")))
        return;
    Guarded(this, [&] {
        Connection &conn = g_dataModule->connection;
        qint64 id = -1;
        if (!RunTogetherOrReport(conn, this, [&] { id = OpenCount(conn, scope); }))
            return;
        Edit_lots->setText(QString());
        // The new count is loaded and selected by its key.
        loadCounts(id);
        Edit_lot->Edit()->setFocus();
    });
}

void StocktakingWindow::postClicked()
{
    if (!SeniorMay(this, kCountSeniorOnly) || !Dialogs::RowLoaded(this, countOpen()))
        return;
    Guarded(this, [this] {
        Connection &conn = g_dataModule->connection;
        // Index 1 of the uncounted choice is 清零.
        const Uncounted uncounted = uncountedCombo->currentIndex() == 1 ? Uncounted::Zero : Uncounted::Leave;
        // Read outside the transaction only for the question; PostCount reads the uncounted lots
        // again when it zeroes them.
        const QList<UncountedLot> left = UncountedLots(conn, m_count);
        QString question = QStringLiteral("是否确定过账盘点单 ") + QString::number(m_count) + QStringLiteral("? 过账后不能再修改。");
        if (!left.isEmpty()) {
            QStringList names;
            for (const UncountedLot &u : left)
                names << u.number + QStringLiteral("（") + CountKgText(u.book) + QStringLiteral("）");
            question += QStringLiteral("\n以下 ") + QString::number(left.size()) + QStringLiteral(" 个批次未盘点，将") +
                        (uncounted == Uncounted::Zero ? QStringLiteral("清零") : QStringLiteral("保留账面重量")) +
                        QStringLiteral("：") + names.join(QStringLiteral("、"));
        }
        if (!Dialogs::Confirm(this, question))
            return;
        PostedCount posted;
        if (!RunTogetherOrReport(conn, this, [&] { posted = PostCount(conn, m_count, uncounted); }))
            return;
        loadCounts(m_count);
        // Page 1 is the variance report.
        pages->setCurrentIndex(1);
        // Posted is emitted only after the post has gone through.
        emit Posted(m_count);
        Dialogs::Notice(this, QStringLiteral("过账成功，") + QString::number(posted.lines) + QStringLiteral(" 个批次的库存已按盘点调整，共 ") +
                                  FormatFloat(QStringLiteral("0.000"), posted.kg) + QStringLiteral(" kg。"));
    });
}

void StocktakingWindow::cancelClicked()
{
    if (!SeniorMay(this, kCountSeniorOnly) || !Dialogs::RowLoaded(this, countOpen()))
        return;
    if (!Dialogs::Confirm(this, QStringLiteral("是否确定作废盘点单 ") + QString::number(m_count) +
                                    QStringLiteral("? 作废后不过账，其批次可以重新开单。")))
        return;
    Guarded(this, [this] {
        Connection &conn = g_dataModule->connection;
        // Reloaded only on success; the same count stays selected, now cancelled.
        if (RunTogetherOrReport(conn, this, [&] { CancelCount(conn, m_count); }))
            loadCounts(m_count);
    });
}

void StocktakingWindow::containerClicked()
{
    // The container is checked from the fields' text before any write.
    if (const QString problem = ContainerProblem(Edit_container->text(), Edit_containerTare->text()); !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    Guarded(this, [this] {
        Connection &conn = g_dataModule->connection;
        const QString name = Edit_container->text().trimmed();
        // StrToFloat is applied to text that ContainerProblem has just parsed.
        if (!RunTogetherOrReport(conn, this, [&] { SaveContainer(conn, name, StrToFloat(Edit_containerTare->text())); }))
            return;
        // The container list is reloaded with the saved one selected, and the fields are emptied.
        loadContainers(name);
        Edit_container->setText(QString());
        Edit_containerTare->setText(QString());
    });
}

void StocktakingWindow::printClicked()
{
    // Previews the report grid as it currently shows.
    Guarded(this, [this] { PreviewList(reportGrid); });
}

void StocktakingWindow::pdfClicked()
{
    Guarded(this, [this] { ExportListPdf(reportGrid); });
}

void StocktakingWindow::exportClicked()
{
    Guarded(this, [this] {
        // The success notice appears only when ExportGrid returns true.
        if (ExportGrid(reportGrid, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}
