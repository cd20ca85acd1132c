#pragma once
#include "charts/chartdrawing.h"
#include "charts/chartstatements.h"

#include <QImage>
#include <QWidget>

class DBGrid;
class QChart;
class QChartView;
class QComboBox;
class QDateEdit;
class QPrinter;
class QPushButton;
class Query;

// "经营图表": the shop's figures over a date range as a chart and, below it, the list the chart
// is drawn from (with its totals), to save as a picture, print or export. A tool window beside
// the others, reading through a query of its own.
class ChartsWindow : public QWidget {
    Q_OBJECT
public:
    explicit ChartsWindow(QWidget *parent = nullptr);
    ~ChartsWindow() override;

    QDateEdit *fromPicker; // 开始日期
    QDateEdit *toPicker; // 结束日期
    QComboBox *groupingCombo;       // 分组
    QComboBox *chartKindCombo;       // 图表
    QComboBox *styleCombo;       // 样式
    QComboBox *varietyCombo;       // 品种, for the price history
    QPushButton *queryButton;       // "查询"
    QPushButton *exportImageButton;       // "导出图片"
    QPushButton *printButton;       // "打印"
    QPushButton *exportPdfButton;       // "导出PDF"
    QChartView *ChartView1;
    DBGrid *rowsGrid;

    Query *Rows() const { return m_rows; }
    QChart *Chart() const;
    // The chart as it stands, drawn at the size it has on screen.
    QImage ChartImage() const;
    // The page of a printout: title, range and the chart filling the rest.
    QString PaintPage(QPrinter &printer) const;

public slots:
    void queryClicked();
    void exportImageClicked();
    void printClicked();
    void exportPdfClicked();
    void chartKindChanged();

private:
    ChartRange range() const;
    QString subtitle() const;

    Query *m_rows;
    ChartDefinition m_shown;
};

extern ChartsWindow *g_chartsWindow;
