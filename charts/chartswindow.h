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

    QDateEdit *DateTimePicker1; // 开始日期
    QDateEdit *DateTimePicker2; // 结束日期
    QComboBox *ComboBox1;       // 分组
    QComboBox *ComboBox2;       // 图表
    QComboBox *ComboBox3;       // 样式
    QComboBox *ComboBox4;       // 品种, for the price history
    QPushButton *Button1;       // "查询"
    QPushButton *Button2;       // "导出图片"
    QPushButton *Button3;       // "打印"
    QPushButton *Button4;       // "导出PDF"
    QChartView *ChartView1;
    DBGrid *DBGrid1;

    Query *Rows() const { return m_rows; }
    QChart *Chart() const;
    // The chart as it stands, drawn at the size it has on screen.
    QImage ChartImage() const;
    // The page of a printout: title, range and the chart filling the rest.
    QString PaintPage(QPrinter &printer) const;

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void ComboBox2Change();

private:
    ChartRange range() const;
    QString subtitle() const;

    Query *m_rows;
    ChartDefinition m_shown;
};

extern ChartsWindow *g_chartsWindow;
