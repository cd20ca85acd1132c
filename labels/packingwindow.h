#pragma once
#include "labels/labelimage.h"

#include <QWidget>
#include <optional>

class DBGrid;
class LabeledEdit;
class QLabel;
class Query;
class QPushButton;
class QToolButton;

// "分装标签": packs a lot into bags ahead of sale and prints each bag's weight label. A label is a
// row of 分装标签; the tea stays in its lot until the front desk sells the bag by its label.
class PackingWindow : public QWidget {
    Q_OBJECT
public:
    explicit PackingWindow(QWidget *parent = nullptr);
    ~PackingWindow() override;

    LabeledEdit *lotNumberEdit; // 编号: typed or scanned, Enter looks it up
    LabeledEdit *varietyEdit;   // 品种
    LabeledEdit *priceEdit;     // 单价 a kg
    LabeledEdit *remainingEdit; // 剩余重量
    QLabel *packedLabel;        // the lot's bags packed and not sold yet
    LabeledEdit *shelfLifeEdit; // 保质期(月), the variety's
    LabeledEdit *tareEdit;      // 袋重(克): the empty bag on the scale
    QLabel *Label_scale;        // the scale's state
    QToolButton *Button_weigh;  // "称重" (F2): the stable reading less the bag
    LabeledEdit *netWeightEdit; // 净重(Kg), Enter prints
    LabeledEdit *amountEdit;    // 金额 of that weight
    QPushButton *printButton;   // "打印(&P)"
    QPushButton *reprintButton; // "重印": the last label again, not counted again
    QPushButton *priceListButton; // "导出价目表"
    DBGrid *lotsGrid;

    // Fills the panel with the lot (from 库存管理's loaded row).
    void Offer(qint64 lotId);
    qint64 Lot() const { return m_lotId; }
    // The last label printed here.
    std::optional<LabelContent> LastLabel() const { return m_last; }

public slots:
    void lookUpClicked();
    void gridCellClicked();
    void WeighClick();
    void printClicked();
    void reprintClicked();
    void priceListClicked();

protected:
    bool event(QEvent *event) override;

private:
    void load(qint64 lotId);
    void showAmount();
    void showScale();
    void showPacked();

    Query *m_lots;
    qint64 m_lotId = -1;
    std::optional<LabelContent> m_last;
};

extern PackingWindow *g_packingWindow;
