#pragma once
#include <QWidget>

class LabeledEdit;
class QComboBox;
class QLabel;
class QToolButton;

// The net tea ratio calculator ("净茶率计算工具"): how much net tea a raw lot gives and at
// what price per unit. It stores nothing; the main window waits while it is open.
class NetTeaCalculatorWindow : public QWidget {
    Q_OBJECT
public:
    explicit NetTeaCalculatorWindow(QWidget *parent = nullptr);
    ~NetTeaCalculatorWindow() override;

    QComboBox *supplierCombo;      // 供应商
    QComboBox *varietyCombo;      // 品种
    QLabel *averageYieldLabel;            // what earlier cleanings of that supplier's variety yielded
    LabeledEdit *totalWeightEdit; // 总重量
    LabeledEdit *rawPriceEdit; // 毛茶价
    QLabel *netRatioLabel;
    QComboBox *netRatioCombo;      // 净茶率
    QToolButton *calculateButton; // "="
    LabeledEdit *netWeightEdit; // 净茶重
    LabeledEdit *netPriceEdit; // 净茶价

public slots:
    void calculateClicked();
    // The ratio box offers the average yield of the chosen supplier's variety first.
    void OfferAverageYield();

protected:
    void closeEvent(QCloseEvent *event) override;
};

extern NetTeaCalculatorWindow *g_netTeaCalculatorWindow;
