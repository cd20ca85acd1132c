#pragma once
#include "widgets/listscreen.h"

class DBGrid;
class LabeledEdit;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QTabWidget;
class Query;

// Sales summary ("销售总结"): the daily statistics rebuilt from sales, expenses and the debt
// ledger, and the clearance settlement of a sold-out lot with its profit.
class SalesSummaryScreen : public ListScreen {
    Q_OBJECT
public:
    explicit SalesSummaryScreen(QWidget *parent = nullptr);
    ~SalesSummaryScreen() override;

    QTabWidget *summaryTabs;
    QWidget *statisticsPage; // "销售统计"
    QWidget *settlementPage; // "清货结算"

    QGroupBox *statisticsBox;
    QPushButton *exportStatisticsButton; // "导出"
    QPushButton *loadStatisticsButton;  // "导入"
    QDateEdit *dayPicker;
    QPushButton *queryDayButton;  // "查询"
    QPushButton *rebuildAllButton;  // "全部统计"
    QPushButton *rebuildDebtsButton; // "欠款统计"
    QPushButton *rebuildExpensesButton;  // "支出统计"
    QPushButton *rebuildSalesButton;  // "销售统计"
    QPushButton *clearStatisticsButton;  // "清空统计"
    QGroupBox *statisticsGridBox;
    DBGrid *statisticsGrid;
    QGroupBox *takingsBox; // "当日收款（按付款方式）"
    DBGrid *takingsGrid;      // the picked day's takings by payment method

    QGroupBox *settlementBox;
    QPushButton *loadLotsButton;      // "导入"
    QPushButton *exportLotsButton;     // "导出"
    LabeledEdit *lotNumberEdit; // 编号
    QPushButton *findLotButton;      // "查询"
    LabeledEdit *profitEdit; // 利润总额
    QPushButton *settleButton;      // "售完结算"
    LabeledEdit *lotTakingsEdit; // 销售收入: the lot's takings
    LabeledEdit *lotCostEdit; // 成本: what the lot cost
    LabeledEdit *returnsBackEdit; // 退货退回: what its returns brought back
    DBGrid *lotsGrid;           // lots
    DBGrid *lotSalesGrid;           // the sales of the clicked lot

    // The key of the lot loaded for settling; -1 when none.
    qint64 SelectedLot() const { return m_lotId; }

public slots:
    void pageChanged();
    void rebuildAllClicked();
    void rebuildExpensesClicked();
    void rebuildSalesClicked();
    void rebuildDebtsClicked();
    void clearStatisticsClicked();
    void loadStatisticsClicked();
    void queryDayClicked();
    void exportStatisticsClicked();
    void loadLotsClicked();
    void findLotClicked();
    void exportLotsClicked();
    void lotsGridCellClicked();
    void settleClicked();
    void ShowTakingsByMethod(); // the picked day's takings by payment method, through a query of its own

private:
    void runPass(int pass);
    void openStatistics(const QString &sql);
    void openLots(const QString &sql);
    void exportList(DBGrid *grid);

    qint64 m_lotId = -1;
    Query *m_byMethod;
};

extern SalesSummaryScreen *g_salesSummaryScreen;
