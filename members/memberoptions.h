#pragma once
#include <QWidget>

class QDoubleSpinBox;
class QSpinBox;

// The page "会员" of the system options: the points' redemption rule and the stored value a card
// may hold, registered or not. Every change is written to config.ini [会员] at once.
class MemberOptionsPage : public QWidget {
    Q_OBJECT
public:
    explicit MemberOptionsPage(QWidget *parent = nullptr);

    QSpinBox *SpinBox_rate;            // 积分抵扣比例: points for ¥1
    QSpinBox *SpinBox_share;           // 积分抵扣上限: percent of a sale
    QDoubleSpinBox *Edit_registered;   // 实名卡储值上限 (0: none)
    QDoubleSpinBox *Edit_unregistered; // 非实名卡储值上限 (0: none)

private:
    void load();
    void save();
};
