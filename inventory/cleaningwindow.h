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

    LabeledEdit *rawLotNumberEdit; // 毛茶编号
    LabeledEdit *varietyEdit; // 品种
    LabeledEdit *supplierEdit; // 供应商
    LabeledEdit *remainingEdit; // 剩余重量
    LabeledEdit *rawPriceEdit; // 毛茶价
    LabeledEdit *rawWeightEdit; // 毛茶重量, typed
    LabeledEdit *netWeightEdit; // 净茶重量, typed
    LabeledEdit *netLotNumberEdit; // 净茶编号
    LabeledEdit *salePriceEdit; // 销售单价, optional
    QLabel *yieldLabel;            // yield and net price of what is typed
    QLabel *averageYieldLabel;            // the average of earlier cleanings
    QPushButton *cleanButton;      // "加工(&J)"
    QPushButton *cancelButton;      // "取消"

    // The raw lot to clean, by its key.
    void Offer(qint64 lotId);
    qint64 Lot() const { return m_lotId; }

signals:
    // A cleaning was written: the inventory shows the new lot.
    void Cleaned(qint64 netLotId);

public slots:
    void cleanClicked();
    void ShowYield();

private:
    qint64 m_lotId = -1;
};

extern CleaningWindow *g_cleaningWindow;
