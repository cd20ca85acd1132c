/*
 * Builds the two-page sales summary screen and handles its buttons. The statistics page rebuilds
 * and lists the daily statistics and shows the picked day's takings by payment method through
 * m_byMethod. The settlement page lists lots, shows a clicked lot's sales and profit figures, and
 * settles that lot. The one shared statisticsQuery feeds either the statistics grid or the lots
 * grid, and pageChanged rebinds it on each tab switch; dayStatisticsQuery feeds the lot sales
 * grid. A lot must be clicked, which sets m_lotId, before settleClicked will write; reloading the
 * lot list, retyping the number or a settlement that is not refused sets m_lotId back to -1.
 */
#include "finance/salessummaryscreen.h"

#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "widgets/labelededit.h"
#include "widgets/labelfor.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/changelog.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "finance/dayclose.h"
#include "finance/settlementstatements.h"
#include "finance/statisticsstatements.h"
#include "reporting/exportgrid.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

SalesSummaryScreen *g_salesSummaryScreen = nullptr;

namespace {

// Puts a button at the end of a toolbar row; the minimum size keeps the layout from squeezing it
// below its 75 by 30 starting geometry.
QPushButton *rowButton(QWidget *parent, QHBoxLayout *row, const char *name, const QString &caption)
{
    QPushButton *b = MakeButton(parent, name, caption, {0, 0, 75, 30});
    b->setMinimumSize(75, 30);
    row->addWidget(b);
    return b;
}

// Names the grid and sets its columns; footer is true only for the statistics and takings grids,
// whose columns carry sums and a total caption.
DBGrid *makeGrid(QWidget *parent, const char *name, const std::vector<GridColumn> &columns, bool footer)
{
    auto *grid = new DBGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->SetColumns(columns);
    grid->SetFooterVisible(footer);
    return grid;
}

// Puts a 40-wide 序号 column first, so the first given name lands at index 1; the lot grid's
// retitling below counts on that offset.
std::vector<GridColumn> plainColumns(const QStringList &names)
{
    std::vector<GridColumn> columns{MakeColumn(QStringLiteral("序号"), {}, 40)};
    for (const QString &n : names)
        columns.push_back(MakeColumn(n));
    return columns;
}

// The query behind the statistics grid on page one and the lots grid on page two; only one of them
// is bound to it at a time.
Query *statisticsQuery()
{
    return g_dataModule->statisticsQuery;
}

} // namespace

SalesSummaryScreen::SalesSummaryScreen(QWidget *parent) : ListScreen(parent)
{
    setObjectName(QStringLiteral("Form_xszj"));
    setWindowTitle(QStringLiteral("销售总结"));
    resize(1062, 793);

    summaryTabs = FillWithPages(this, {QStringLiteral("销售统计"), QStringLiteral("清货结算")});
    statisticsPage = summaryTabs->widget(0);
    settlementPage = summaryTabs->widget(1);

    // Page one: the statistics.
    statisticsBox = FillWithGroupBox(statisticsPage, "GroupBox2");
    auto *page1 = new QVBoxLayout(statisticsBox);
    auto *bar1 = new QHBoxLayout;
    page1->addLayout(bar1);
    exportStatisticsButton = rowButton(statisticsBox, bar1, "Button11", QStringLiteral("导出"));
    loadStatisticsButton = rowButton(statisticsBox, bar1, "Button3", QStringLiteral("导入"));
    auto *label1 = new QLabel(QStringLiteral("日期："), statisticsBox);
    label1->setObjectName(QStringLiteral("Label1"));
    bar1->addWidget(label1);
    dayPicker = MakeDatePicker(statisticsBox, "DateTimePicker1");
    LabelFor(label1, dayPicker);
    bar1->addWidget(dayPicker);
    queryDayButton = rowButton(statisticsBox, bar1, "Button2", QStringLiteral("查询"));
    bar1->addSpacing(20);
    rebuildAllButton = rowButton(statisticsBox, bar1, "Button1", QStringLiteral("全部统计"));
    rebuildDebtsButton = rowButton(statisticsBox, bar1, "Button10", QStringLiteral("欠款统计"));
    rebuildExpensesButton = rowButton(statisticsBox, bar1, "Button7", QStringLiteral("支出统计"));
    rebuildSalesButton = rowButton(statisticsBox, bar1, "Button8", QStringLiteral("销售统计"));
    clearStatisticsButton = rowButton(statisticsBox, bar1, "Button9", QStringLiteral("清空统计"));
    bar1->addStretch();
    statisticsGridBox = new QGroupBox(QStringLiteral("销售统计"), statisticsBox);
    statisticsGridBox->setObjectName(QStringLiteral("GroupBox1"));
    page1->addWidget(statisticsGridBox, 1);
    const QString kg = QString::fromLatin1(kWeightPattern);
    const QString money = QStringLiteral("￥,0.00");
    statisticsGrid = makeGrid(statisticsGridBox, "DBGrid1",
                       {MakeColumn(QStringLiteral("序号")), MakeColumn(QStringLiteral("日期")),
                        WithTotalText(MakeColumn(QStringLiteral("毛净茶"))),
                        WithSum(MakeColumn(QStringLiteral("总重量"), kg), kg),
                        WithSum(MakeColumn(QStringLiteral("总金额"), money), money),
                        WithSum(MakeColumn(QStringLiteral("实收款"), money), money),
                        WithSum(MakeColumn(QStringLiteral("总支出"), money), money),
                        WithSum(MakeColumn(QStringLiteral("欠款总额"), money), money)},
                       true);
    auto *gridBox = new QVBoxLayout(statisticsGridBox);
    gridBox->addWidget(statisticsGrid);
    // The picked day's takings by how they were paid; 销售统计 itself keeps its columns.
    takingsBox = new QGroupBox(QStringLiteral("当日收款（按付款方式）"), statisticsBox);
    takingsBox->setObjectName(QStringLiteral("GroupBox4"));
    takingsBox->setMaximumHeight(190);
    page1->addWidget(takingsBox);
    // A query of its own, so the takings grid stays filled while page switches rebind and close
    // the shared statistics query.
    m_byMethod = new Query(&g_dataModule->connection, QStringLiteral("TakingsByMethod"), this);
    takingsGrid = makeGrid(takingsBox, "DBGrid4",
                       {MakeColumn(QStringLiteral("序号"), {}, 40), WithTotalText(MakeColumn(QStringLiteral("付款方式"))),
                        WithSum(MakeColumn(QStringLiteral("笔数")), QStringLiteral("0")),
                        WithSum(MakeColumn(QStringLiteral("实收款"), money), money)},
                       true);
    takingsGrid->SetQuery(m_byMethod);
    (new QVBoxLayout(takingsBox))->addWidget(takingsGrid);

    // Page two: the settlement.
    settlementBox = FillWithGroupBox(settlementPage, "GroupBox3");
    auto *page2 = new QVBoxLayout(settlementBox);
    auto *bar2 = new QHBoxLayout;
    page2->addLayout(bar2);
    loadLotsButton = rowButton(settlementBox, bar2, "Button5", QStringLiteral("导入"));
    exportLotsButton = rowButton(settlementBox, bar2, "Button12", QStringLiteral("导出"));
    lotNumberEdit = MakeField(settlementBox, "LabeledEdit1", QStringLiteral("编号："), 0, true);
    lotNumberEdit->setMinimumWidth(185);
    bar2->addWidget(lotNumberEdit);
    findLotButton = rowButton(settlementBox, bar2, "Button6", QStringLiteral("查询"));
    profitEdit = MakeField(settlementBox, "LabeledEdit2", QStringLiteral("利润总额："), 0, true);
    profitEdit->setMinimumWidth(185);
    // A lot sold below its cost settles at a loss: the minus sign is the one character beyond the
    // numeric filter's that the field takes.
    profitEdit->Edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), profitEdit));
    bar2->addWidget(profitEdit);
    settleButton = rowButton(settlementBox, bar2, "Button4", QStringLiteral("售完结算"));
    bar2->addStretch();
    // What the prefilled profit is made of, for the clerk to check before settling.
    auto *bar3 = new QHBoxLayout;
    page2->addLayout(bar3);
    // Each figure field goes into the third row at the same minimum width as the fields above it.
    auto figure = [&](const char *name, const QString &caption) {
        LabeledEdit *e = MakeField(settlementBox, name, caption, 0, false);
        e->setMinimumWidth(185);
        bar3->addWidget(e);
        return e;
    };
    lotTakingsEdit = figure("LabeledEdit3", QStringLiteral("销售收入(含赊账)："));
    lotTakingsEdit->Edit()->setToolTip(QStringLiteral("实收款加上赊账未收的金额：赊账按售出时计入，客户以后的还款不再计入"));
    lotCostEdit = figure("LabeledEdit4", QStringLiteral("成本："));
    returnsBackEdit = figure("LabeledEdit5", QStringLiteral("退货退回："));
    bar3->addStretch();
    // With 序号 at index 0, index 7 of this list is the 入库日期 column.
    std::vector<GridColumn> lotColumns = plainColumns({QStringLiteral("编号"), QStringLiteral("毛净茶"), QStringLiteral("品种"),
                                                       QStringLiteral("产地"), QStringLiteral("总重量"), QStringLiteral("剩余重量"),
                                                       QStringLiteral("入库日期"), QStringLiteral("毛茶价"), QStringLiteral("总金额"),
                                                       QStringLiteral("利润总额"), QStringLiteral("结算")});
    // The intake date, under the title the shop knows it by.
    lotColumns[7].title = QStringLiteral("进货日期");
    lotsGrid = makeGrid(settlementBox, "DBGrid2", lotColumns, false);
    lotSalesGrid = makeGrid(settlementBox, "DBGrid3",
                       plainColumns({QStringLiteral("编号"), QStringLiteral("毛净茶"), QStringLiteral("品种"),
                                     QStringLiteral("产地"), QStringLiteral("客户"), QStringLiteral("客户类型"),
                                     QStringLiteral("单价"), QStringLiteral("重量"), QStringLiteral("总金额"),
                                     QStringLiteral("实收款"), QStringLiteral("日期"), QStringLiteral("备注")}),
                       false);
    page2->addWidget(lotsGrid, 1);
    page2->addWidget(lotSalesGrid, 1);

    connect(summaryTabs, &QTabWidget::currentChanged, this, &SalesSummaryScreen::pageChanged);
    connect(rebuildAllButton, &QPushButton::clicked, this, &SalesSummaryScreen::rebuildAllClicked);
    connect(rebuildExpensesButton, &QPushButton::clicked, this, &SalesSummaryScreen::rebuildExpensesClicked);
    connect(rebuildSalesButton, &QPushButton::clicked, this, &SalesSummaryScreen::rebuildSalesClicked);
    connect(rebuildDebtsButton, &QPushButton::clicked, this, &SalesSummaryScreen::rebuildDebtsClicked);
    connect(clearStatisticsButton, &QPushButton::clicked, this, &SalesSummaryScreen::clearStatisticsClicked);
    connect(loadStatisticsButton, &QPushButton::clicked, this, &SalesSummaryScreen::loadStatisticsClicked);
    connect(queryDayButton, &QPushButton::clicked, this, &SalesSummaryScreen::queryDayClicked);
    connect(exportStatisticsButton, &QPushButton::clicked, this, &SalesSummaryScreen::exportStatisticsClicked);
    connect(loadLotsButton, &QPushButton::clicked, this, &SalesSummaryScreen::loadLotsClicked);
    connect(findLotButton, &QPushButton::clicked, this, &SalesSummaryScreen::findLotClicked);
    connect(exportLotsButton, &QPushButton::clicked, this, &SalesSummaryScreen::exportLotsClicked);
    connect(settleButton, &QPushButton::clicked, this, &SalesSummaryScreen::settleClicked);
    connect(lotsGrid, &DBGrid::CellClick, this, &SalesSummaryScreen::lotsGridCellClicked);
    ForgetWhenGone(lotsGrid, m_lotId);
    // A retyped number no longer names the loaded lot.
    connect(lotNumberEdit->Edit(), &QLineEdit::textEdited, this, [this] { m_lotId = -1; });

    SetUsedQueries({g_dataModule->statisticsQuery, g_dataModule->dayStatisticsQuery});
    AddGrid(statisticsGrid);
    AddGrid(lotsGrid);
    AddGrid(lotSalesGrid);
    AddGrid(takingsGrid);
    PrepareForm(this);
    // The date is set before dateChanged is connected, so setting it runs no query; the explicit
    // call below then fills the takings grid once.
    dayPicker->setDate(QDate::currentDate());
    connect(dayPicker, &QDateEdit::dateChanged, this, &SalesSummaryScreen::ShowTakingsByMethod);
    ShowTakingsByMethod();
    // currentChanged is emitted only when the index changes, so pageChanged is called directly to
    // bind the grids even when page 0 was already current.
    summaryTabs->setCurrentIndex(0);
    pageChanged();
}

SalesSummaryScreen::~SalesSummaryScreen()
{
    // Clears the global only while it still names this screen, so destroying any other instance
    // leaves the pointer alone.
    if (g_salesSummaryScreen == this)
        g_salesSummaryScreen = nullptr;
}

// Unbinds the hidden page's grids before rebinding the shared query, and closes it, so the page
// being shown starts empty until one of its load or query buttons reopens the query with that
// page's statement. The lot sales grid is bound only on page two.
void SalesSummaryScreen::pageChanged()
{
    Query *tj = statisticsQuery();
    if (summaryTabs->currentIndex() == 0) {
        lotsGrid->SetQuery(nullptr);
        lotSalesGrid->SetQuery(nullptr);
        tj->Close();
        statisticsGrid->SetQuery(tj);
    } else {
        statisticsGrid->SetQuery(nullptr);
        tj->Close();
        lotsGrid->SetQuery(tj);
        lotSalesGrid->SetQuery(g_dataModule->dayStatisticsQuery);
    }
}

// Every statistics view goes through the one shared query, so whichever statement ran last decides
// what the statistics grid shows.
void SalesSummaryScreen::openStatistics(const QString &sql)
{
    Query *q = statisticsQuery();
    q->Reopen(sql);
}

// pass is a StatisticsPass value cast to int by the four rebuild slots. After the pass the full
// statistics list is reopened, so a single-day view shown before is replaced by all days.
void SalesSummaryScreen::runPass(int pass)
{
    Guarded(this, [this, pass] {
        RunStatisticsPass(g_dataModule->connection, StatisticsPass(pass));
        openStatistics(StatisticsListStatement());
    });
}

void SalesSummaryScreen::rebuildAllClicked()
{
    runPass(int(StatisticsPass::All));
}

void SalesSummaryScreen::rebuildExpensesClicked()
{
    runPass(int(StatisticsPass::Expenses));
}

void SalesSummaryScreen::rebuildSalesClicked()
{
    runPass(int(StatisticsPass::Sales));
}

void SalesSummaryScreen::rebuildDebtsClicked()
{
    runPass(int(StatisticsPass::Debts));
}

// Empties the statistics table, then reopens the list so the grid shows the table as it now is.
void SalesSummaryScreen::clearStatisticsClicked()
{
    Guarded(this, [this] {
        ClearStatistics(g_dataModule->connection);
        openStatistics(StatisticsListStatement());
    });
}

void SalesSummaryScreen::loadStatisticsClicked()
{
    Guarded(this, [this] { openStatistics(StatisticsListStatement()); });
}

// The takings refresh runs after, and outside, the statistics query's Guarded call as a step of
// its own; the picked date feeds both statements.
void SalesSummaryScreen::queryDayClicked()
{
    Guarded(this, [this] { openStatistics(StatisticsDayStatement(dayPicker->date())); });
    ShowTakingsByMethod();
}

// Also runs on every dateChanged of dayPicker, so the takings grid follows the picked day even
// without pressing 查询.
void SalesSummaryScreen::ShowTakingsByMethod()
{
    Guarded(this, [this] { m_byMethod->Reopen(TakingsByMethodStatement(dayPicker->date())); });
}

// The notice appears only when ExportGrid returns true; otherwise nothing is shown from here.
void SalesSummaryScreen::exportList(DBGrid *grid)
{
    Guarded(this, [this, grid] {
        if (ExportGrid(grid, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}

void SalesSummaryScreen::exportStatisticsClicked()
{
    exportList(statisticsGrid);
}

void SalesSummaryScreen::exportLotsClicked()
{
    exportList(lotsGrid);
}

// m_lotId is reset before the query runs, so the loaded lot is dropped even if reopening fails;
// closing the sales query empties the lot sales grid so it shows no sales of a lot from the old
// list.
void SalesSummaryScreen::openLots(const QString &sql)
{
    m_lotId = -1;
    Guarded(this, [this, &sql] {
        g_dataModule->dayStatisticsQuery->Close();
        Query *q = statisticsQuery();
        q->Reopen(sql);
    });
}

void SalesSummaryScreen::loadLotsClicked()
{
    openLots(SettlementLotListStatement());
}

void SalesSummaryScreen::findLotClicked()
{
    openLots(SettlementLotLookupStatement(lotNumberEdit->text()));
}

// Does nothing on an empty list. The key is stored and the number copied before the number check,
// so a lot with an empty 编号 is loaded by key but stops there: its sales and figures are not read,
// and settleClicked refuses it. Example: takings 1200.5, cost 1000 and 30 back show as 1200.50,
// 1000.00 and 30.00, and Profit gives 230.5 for the profit field.
void SalesSummaryScreen::lotsGridCellClicked()
{
    Guarded(this, [this] {
        const Query *lots = statisticsQuery();
        if (lots->IsEmpty())
            return;
        m_lotId = lots->CurrentKey();
        const QString number = lots->FieldByName(QStringLiteral("编号")).AsString();
        lotNumberEdit->setText(number);
        if (number.isEmpty())
            return;
        Query *sales = g_dataModule->dayStatisticsQuery;
        sales->Reopen(LotSalesStatement(m_lotId, number));
        const LotProfitFigures figures = LotProfit(g_dataModule->connection, m_lotId);
        const QString money = QStringLiteral("0.00");
        lotTakingsEdit->setText(FormatFloat(money, figures.takings));
        lotCostEdit->setText(FormatFloat(money, figures.cost));
        returnsBackEdit->setText(FormatFloat(money, figures.moneyBack));
        profitEdit->setText(FormatGeneral(figures.Profit()));
    });
}

// Checks in order that a lot is loaded with a number, that the profit text is a valid number and
// that the clerk confirms; only then is the text read as a number. The key is copied, so the write
// and a refusal's row requery both use the lot that was confirmed.
void SalesSummaryScreen::settleClicked()
{
    if (!Dialogs::RowLoaded(this, m_lotId >= 0 && !lotNumberEdit->text().isEmpty()))
        return;
    if (const QString problem = ProfitProblem(profitEdit->text()); !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    if (!Dialogs::Confirm(this, kSettleQuestion))
        return;
    const double profit = StrToFloat(profitEdit->text());
    const qint64 lot = m_lotId;
    Connection &conn = g_dataModule->connection;
    const RowWrite done = RunRowWriteOrReport(conn, this, [&] { return SettleLot(conn, lot, profit); });
    if (done == RowWrite::Refused) {
        // Settled at another counter meanwhile: the lot's row shows it.
        Guarded(this, [lot] { g_dataModule->statisticsQuery->RequeryRow(lot); });
        return;
    }
    // Any outcome other than a refusal unloads the lot; only Done clears the profit. The whole
    // list is then requeried so settled or vanished rows show as they now are.
    m_lotId = -1;
    if (done == RowWrite::Done)
        profitEdit->setText(QString()); // a lot deleted meanwhile keeps the typed profit
    Guarded(this, [] { g_dataModule->statisticsQuery->Requery(); });
}
