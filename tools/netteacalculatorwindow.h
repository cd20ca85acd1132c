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

    QComboBox *ComboBox1;      // 供应商
    QComboBox *ComboBox2;      // 品种
    QLabel *Label7;            // what earlier cleanings of that supplier's variety yielded
    LabeledEdit *LabeledEdit7; // 总重量
    LabeledEdit *LabeledEdit1; // 毛茶价
    QLabel *Label6;
    QComboBox *ComboBox6;      // 净茶率
    QToolButton *SpeedButton1; // "="
    LabeledEdit *LabeledEdit8; // 净茶重
    LabeledEdit *LabeledEdit6; // 净茶价

public slots:
    void SpeedButton1Click();
    // The ratio box offers the average yield of the chosen supplier's variety first.
    void OfferAverageYield();

protected:
    void closeEvent(QCloseEvent *event) override;
};

extern NetTeaCalculatorWindow *g_netTeaCalculatorWindow;
