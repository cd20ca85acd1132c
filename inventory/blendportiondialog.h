#pragma once
#include <QWidget>

class LabeledEdit;
class QPushButton;

// The blend component dialog ("配茶"): how much of one lot goes into the blend being
// composed on the inventory screen's blending tab. It writes nothing to the database.
class BlendPortionDialog : public QWidget {
    Q_OBJECT
public:
    explicit BlendPortionDialog(QWidget *parent = nullptr);
    ~BlendPortionDialog() override;

    LabeledEdit *lotNumberEdit; // 库存编号
    LabeledEdit *costPriceEdit; // 成本单价
    LabeledEdit *weightEdit; // 加入重量
    QPushButton *addButton;      // "加入"

    // Offers one lot: its number, net price and remaining weight, which is also the most
    // that may go in, whether the dialog is open already or not.
    void Offer(const QString &lot, const QString &price, const QString &remaining);
    // The most that may go in, as the text it was taken from.
    QString MaximumWeight() const { return m_maximum; }

public slots:
    void addClicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_maximum;
};

extern BlendPortionDialog *g_blendPortionDialog;
