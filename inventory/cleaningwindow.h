#pragma once
#include <QWidget>

class LabeledEdit;
class QLabel;
class QPushButton;

// "毛茶加工": cleans part of one raw lot into a new net lot, shows the yield and the net price
// as they are typed, and what this supplier's variety yielded on average before.
class CleaningWindow : public QWidget {
    Q_OBJECT
public:
    explicit CleaningWindow(QWidget *parent = nullptr);
    ~CleaningWindow() override;

    LabeledEdit *LabeledEdit1; // 毛茶编号
    LabeledEdit *LabeledEdit2; // 品种
    LabeledEdit *LabeledEdit3; // 供应商
    LabeledEdit *LabeledEdit4; // 剩余重量
    LabeledEdit *LabeledEdit5; // 毛茶价
    LabeledEdit *LabeledEdit6; // 毛茶重量, typed
    LabeledEdit *LabeledEdit7; // 净茶重量, typed
    LabeledEdit *LabeledEdit8; // 净茶编号
    LabeledEdit *LabeledEdit9; // 销售单价, optional
    QLabel *Label1;            // yield and net price of what is typed
    QLabel *Label2;            // the average of earlier cleanings
    QPushButton *Button1;      // "加工(&J)"
    QPushButton *Button2;      // "取消"

    // The raw lot to clean, by its key.
    void Offer(qint64 lotId);
    qint64 Lot() const { return m_lotId; }

signals:
    // A cleaning was written: the inventory shows the new lot.
    void Cleaned(qint64 netLotId);

public slots:
    void Button1Click();
    void ShowYield();

private:
    qint64 m_lotId = -1;
};

extern CleaningWindow *g_cleaningWindow;
