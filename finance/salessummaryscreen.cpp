#include "finance/salessummaryscreen.h"

#include "datalayer/dbgrid.h"
#include "datalayer/dialogs.h"
#include "datalayer/formparts.h"
#include "datalayer/guards.h"
#include "datalayer/labelededit.h"
#include "datalayer/labelfor.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/changelog.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "finance/dayclose.h"
#include "finance/settlementstatements.h"
#include "finance/statisticsstatements.h"
#include "reporting/exportgrid.h"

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

QPushButton *rowButton(QWidget *parent, QHBoxLayout *row, const char *name, const QString &caption)
{
    QPushButton *b = MakeButton(parent, name, caption, {0, 0, 75, 30});
    b->setMinimumSize(75, 30);
    row->addWidget(b);
    return b;
}

DBGrid *makeGrid(QWidget *parent, const char *name, const std::vector<GridColumn> &columns, bool footer)
{
    auto *grid = new DBGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->SetColumns(columns);
    grid->SetFooterVisible(footer);
    return grid;
}

std::vector<GridColumn> plainColumns(const QStringList &names)
{
    std::vector<GridColumn> columns{MakeColumn(QStringLiteral("序号"), {}, 40)};
    for (const QString &n : names)
        columns.push_back(MakeColumn(n));
    return columns;
}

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

    PageControl1 = FillWithPages(this, {QStringLiteral("销售统计"), QStringLiteral("清货结算")});
    TabSheet1 = PageControl1->widget(0);
    TabSheet2 = PageControl1->widget(1);

    // Page one: the statistics.
    GroupBox2 = FillWithGroupBox(TabSheet1, "GroupBox2");
    auto *page1 = new QVBoxLayout(GroupBox2);
    auto *bar1 = new QHBoxLayout;
    page1->addLayout(bar1);
    Button11 = rowButton(GroupBox2, bar1, "Button11", QStringLiteral("导出"));
    Button3 = rowButton(GroupBox2, bar1, "Button3", QStringLiteral("导入"));
    auto *label1 = new QLabel(QStringLiteral("日期："), GroupBox2);
    label1->setObjectName(QStringLiteral("Label1"));
    bar1->addWidget(label1);
    DateTimePicker1 = MakeDatePicker(GroupBox2, "DateTimePicker1");
    LabelFor(label1, DateTimePicker1);
    bar1->addWidget(DateTimePicker1);
    Button2 = rowButton(GroupBox2, bar1, "Button2", QStringLiteral("查询"));
    bar1->addSpacing(20);
    Button1 = rowButton(GroupBox2, bar1, "Button1", QStringLiteral("全部统计"));
    Button10 = rowButton(GroupBox2, bar1, "Button10", QStringLiteral("欠款统计"));
    Button7 = rowButton(GroupBox2, bar1, "Button7", QStringLiteral("支出统计"));
    Button8 = rowButton(GroupBox2, bar1, "Button8", QStringLiteral("销售统计"));
    Button9 = rowButton(GroupBox2, bar1, "Button9", QStringLiteral("清空统计"));
    bar1->addStretch();
    GroupBox1 = new QGroupBox(QStringLiteral("销售统计"), GroupBox2);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    page1->addWidget(GroupBox1, 1);
    const QString kg = QStringLiteral("0.00,Kg");
    const QString money = QStringLiteral("￥,0.00");
    DBGrid1 = makeGrid(GroupBox1, "DBGrid1",
                       {MakeColumn(QStringLiteral("序号")), MakeColumn(QStringLiteral("日期")),
                        WithTotalText(MakeColumn(QStringLiteral("毛净茶"))),
                        WithSum(MakeColumn(QStringLiteral("总重量"), kg), kg),
                        WithSum(MakeColumn(QStringLiteral("总金额"), money), money),
                        WithSum(MakeColumn(QStringLiteral("实收款"), money), money),
                        WithSum(MakeColumn(QStringLiteral("总支出"), money), money),
                        WithSum(MakeColumn(QStringLiteral("欠款总额"), money), money)},
                       true);
    auto *gridBox = new QVBoxLayout(GroupBox1);
    gridBox->addWidget(DBGrid1);
    // The picked day's takings by how they were paid; 销售统计 itself keeps its columns.
    GroupBox4 = new QGroupBox(QStringLiteral("当日收款（按付款方式）"), GroupBox2);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    GroupBox4->setMaximumHeight(190);
    page1->addWidget(GroupBox4);
    m_byMethod = new Query(&g_dataModule->connection, QStringLiteral("TakingsByMethod"), this);
    DBGrid4 = makeGrid(GroupBox4, "DBGrid4",
                       {MakeColumn(QStringLiteral("序号"), {}, 40), WithTotalText(MakeColumn(QStringLiteral("付款方式"))),
                        WithSum(MakeColumn(QStringLiteral("笔数")), QStringLiteral("0")),
                        WithSum(MakeColumn(QStringLiteral("实收款"), money), money)},
                       true);
    DBGrid4->SetQuery(m_byMethod);
    (new QVBoxLayout(GroupBox4))->addWidget(DBGrid4);

    // Page two: the settlement.
    GroupBox3 = FillWithGroupBox(TabSheet2, "GroupBox3");
    auto *page2 = new QVBoxLayout(GroupBox3);
    auto *bar2 = new QHBoxLayout;
    page2->addLayout(bar2);
    Button5 = rowButton(GroupBox3, bar2, "Button5", QStringLiteral("导入"));
    Button12 = rowButton(GroupBox3, bar2, "Button12", QStringLiteral("导出"));
    LabeledEdit1 = MakeField(GroupBox3, "LabeledEdit1", QStringLiteral("编号："), 0, true);
    LabeledEdit1->setMinimumWidth(185);
    bar2->addWidget(LabeledEdit1);
    Button6 = rowButton(GroupBox3, bar2, "Button6", QStringLiteral("查询"));
    LabeledEdit2 = MakeField(GroupBox3, "LabeledEdit2", QStringLiteral("利润总额："), 0, true);
    LabeledEdit2->setMinimumWidth(185);
    // A lot sold below its cost settles at a loss: the minus sign is the one character beyond the
    // numeric filter's that the field takes.
    LabeledEdit2->Edit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), LabeledEdit2));
    bar2->addWidget(LabeledEdit2);
    Button4 = rowButton(GroupBox3, bar2, "Button4", QStringLiteral("售完结算"));
    bar2->addStretch();
    // What the prefilled profit is made of, for the clerk to check before settling.
    auto *bar3 = new QHBoxLayout;
    page2->addLayout(bar3);
    auto figure = [&](const char *name, const QString &caption) {
        LabeledEdit *e = MakeField(GroupBox3, name, caption, 0, false);
        e->setMinimumWidth(185);
        bar3->addWidget(e);
        return e;
    };
    LabeledEdit3 = figure("LabeledEdit3", QStringLiteral("销售收入："));
    LabeledEdit4 = figure("LabeledEdit4", QStringLiteral("成本："));
    LabeledEdit5 = figure("LabeledEdit5", QStringLiteral("退货退回："));
    bar3->addStretch();
    std::vector<GridColumn> lotColumns = plainColumns({QStringLiteral("编号"), QStringLiteral("毛净茶"), QStringLiteral("品种"),
                                                       QStringLiteral("产地"), QStringLiteral("总重量"), QStringLiteral("剩余重量"),
                                                       QStringLiteral("入库日期"), QStringLiteral("毛茶价"), QStringLiteral("总金额"),
                                                       QStringLiteral("利润总额"), QStringLiteral("结算")});
    // The intake date, under the title the shop knows it by.
    lotColumns[7].title = QStringLiteral("进货日期");
    DBGrid2 = makeGrid(GroupBox3, "DBGrid2", lotColumns, false);
    DBGrid3 = makeGrid(GroupBox3, "DBGrid3",
                       plainColumns({QStringLiteral("编号"), QStringLiteral("毛净茶"), QStringLiteral("品种"),
                                     QStringLiteral("产地"), QStringLiteral("客户"), QStringLiteral("客户类型"),
                                     QStringLiteral("单价"), QStringLiteral("重量"), QStringLiteral("总金额"),
                                     QStringLiteral("实收款"), QStringLiteral("日期"), QStringLiteral("备注")}),
                       false);
    page2->addWidget(DBGrid2, 1);
    page2->addWidget(DBGrid3, 1);

    connect(PageControl1, &QTabWidget::currentChanged, this, &SalesSummaryScreen::PageControl1Change);
    connect(Button1, &QPushButton::clicked, this, &SalesSummaryScreen::Button1Click);
    connect(Button7, &QPushButton::clicked, this, &SalesSummaryScreen::Button7Click);
    connect(Button8, &QPushButton::clicked, this, &SalesSummaryScreen::Button8Click);
    connect(Button10, &QPushButton::clicked, this, &SalesSummaryScreen::Button10Click);
    connect(Button9, &QPushButton::clicked, this, &SalesSummaryScreen::Button9Click);
    connect(Button3, &QPushButton::clicked, this, &SalesSummaryScreen::Button3Click);
    connect(Button2, &QPushButton::clicked, this, &SalesSummaryScreen::Button2Click);
    connect(Button11, &QPushButton::clicked, this, &SalesSummaryScreen::Button11Click);
    connect(Button5, &QPushButton::clicked, this, &SalesSummaryScreen::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &SalesSummaryScreen::Button6Click);
    connect(Button12, &QPushButton::clicked, this, &SalesSummaryScreen::Button12Click);
    connect(Button4, &QPushButton::clicked, this, &SalesSummaryScreen::Button4Click);
    connect(DBGrid2, &DBGrid::CellClick, this, &SalesSummaryScreen::DBGrid2CellClick);
    ForgetWhenGone(DBGrid2, m_lotId);
    // A retyped number no longer names the loaded lot.
    connect(LabeledEdit1->Edit(), &QLineEdit::textEdited, this, [this] { m_lotId = -1; });

    SetUsedQueries({g_dataModule->statisticsQuery, g_dataModule->dayStatisticsQuery});
    AddGrid(DBGrid1);
    AddGrid(DBGrid2);
    AddGrid(DBGrid3);
    AddGrid(DBGrid4);
    PrepareForm(this);
    DateTimePicker1->setDate(QDate::currentDate());
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, &SalesSummaryScreen::ShowTakingsByMethod);
    ShowTakingsByMethod();
    PageControl1->setCurrentIndex(0);
    PageControl1Change();
}

SalesSummaryScreen::~SalesSummaryScreen()
{
    if (g_salesSummaryScreen == this)
        g_salesSummaryScreen = nullptr;
}

void SalesSummaryScreen::PageControl1Change()
{
    Query *tj = statisticsQuery();
    if (PageControl1->currentIndex() == 0) {
        DBGrid2->SetQuery(nullptr);
        DBGrid3->SetQuery(nullptr);
        tj->Close();
        DBGrid1->SetQuery(tj);
    } else {
        DBGrid1->SetQuery(nullptr);
        tj->Close();
        DBGrid2->SetQuery(tj);
        DBGrid3->SetQuery(g_dataModule->dayStatisticsQuery);
    }
}

void SalesSummaryScreen::openStatistics(const QString &sql)
{
    Query *q = statisticsQuery();
    q->Reopen(sql);
}

void SalesSummaryScreen::runPass(int pass)
{
    Guarded(this, [this, pass] {
        RunStatisticsPass(g_dataModule->connection, StatisticsPass(pass));
        openStatistics(StatisticsListStatement());
    });
}

void SalesSummaryScreen::Button1Click()
{
    runPass(int(StatisticsPass::All));
}

void SalesSummaryScreen::Button7Click()
{
    runPass(int(StatisticsPass::Expenses));
}

void SalesSummaryScreen::Button8Click()
{
    runPass(int(StatisticsPass::Sales));
}

void SalesSummaryScreen::Button10Click()
{
    runPass(int(StatisticsPass::Debts));
}

void SalesSummaryScreen::Button9Click()
{
    Guarded(this, [this] {
        ClearStatistics(g_dataModule->connection);
        openStatistics(StatisticsListStatement());
    });
}

void SalesSummaryScreen::Button3Click()
{
    Guarded(this, [this] { openStatistics(StatisticsListStatement()); });
}

void SalesSummaryScreen::Button2Click()
{
    Guarded(this, [this] { openStatistics(StatisticsDayStatement(DateTimePicker1->date())); });
    ShowTakingsByMethod();
}

void SalesSummaryScreen::ShowTakingsByMethod()
{
    Guarded(this, [this] { m_byMethod->Reopen(TakingsByMethodStatement(DateTimePicker1->date())); });
}

void SalesSummaryScreen::exportList(DBGrid *grid)
{
    Guarded(this, [this, grid] {
        if (ExportGrid(grid, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}

void SalesSummaryScreen::Button11Click()
{
    exportList(DBGrid1);
}

void SalesSummaryScreen::Button12Click()
{
    exportList(DBGrid2);
}

void SalesSummaryScreen::openLots(const QString &sql)
{
    m_lotId = -1;
    Guarded(this, [this, &sql] {
        g_dataModule->dayStatisticsQuery->Close();
        Query *q = statisticsQuery();
        q->Reopen(sql);
    });
}

void SalesSummaryScreen::Button5Click()
{
    openLots(SettlementLotListStatement());
}

void SalesSummaryScreen::Button6Click()
{
    openLots(SettlementLotLookupStatement(LabeledEdit1->text()));
}

void SalesSummaryScreen::DBGrid2CellClick()
{
    Guarded(this, [this] {
        const Query *lots = statisticsQuery();
        if (lots->IsEmpty())
            return;
        m_lotId = lots->CurrentKey();
        const QString number = lots->FieldByName(QStringLiteral("编号")).AsString();
        LabeledEdit1->setText(number);
        if (number.isEmpty())
            return;
        Query *sales = g_dataModule->dayStatisticsQuery;
        sales->Reopen(LotSalesStatement(m_lotId, number));
        const LotProfitFigures figures = LotProfit(g_dataModule->connection, m_lotId);
        const QString money = QStringLiteral("0.00");
        LabeledEdit3->setText(FormatFloat(money, figures.takings));
        LabeledEdit4->setText(FormatFloat(money, figures.cost));
        LabeledEdit5->setText(FormatFloat(money, figures.moneyBack));
        LabeledEdit2->setText(FormatGeneral(figures.Profit()));
    });
}

void SalesSummaryScreen::Button4Click()
{
    if (!Dialogs::RowLoaded(this, m_lotId >= 0 && !LabeledEdit1->text().isEmpty()))
        return;
    if (const QString problem = ProfitProblem(LabeledEdit2->text()); !problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    if (!Dialogs::Confirm(this, kSettleQuestion))
        return;
    const double profit = StrToFloat(LabeledEdit2->text());
    const qint64 lot = m_lotId;
    Connection &conn = g_dataModule->connection;
    const RowWrite done = RunRowWriteOrReport(conn, this, [&] { return SettleLot(conn, lot, profit); });
    if (done == RowWrite::Refused)
        return;
    m_lotId = -1;
    if (done == RowWrite::Done)
        LabeledEdit2->setText(QString()); // a lot deleted meanwhile keeps the typed profit
    Guarded(this, [] { g_dataModule->statisticsQuery->Requery(); });
}
