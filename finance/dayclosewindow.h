#pragma once
#include "finance/dayclose.h"

#include <QWidget>
#include <array>

class DBGrid;
class LabeledEdit;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QSpinBox;
class Query;

// The day close ("日结"): a day's takings by payment method, the cash the drawer should hold,
// the cash counted (as a total or note by note), the difference, and the close stored in 日结;
// the list of closes below, where a senior user reopens a day; what left the drawer that day above it. A tool window with queries of its own.
class DayCloseWindow : public QWidget {
    Q_OBJECT
public:
    explicit DayCloseWindow(QWidget *parent = nullptr);
    ~DayCloseWindow() override;

    QDateEdit *dayPicker;  // the day to close
    LabeledEdit *Edit_cash;      // 现金收款
    LabeledEdit *Edit_wechat;    // 微信收款
    LabeledEdit *Edit_alipay;    // 支付宝收款
    LabeledEdit *Edit_card;      // 银行卡收款
    LabeledEdit *Edit_stored;    // 储值消费: takings paid from stored value, no drawer money
    LabeledEdit *Edit_total;     // 收款合计
    LabeledEdit *Edit_repaid;    // 现金还款
    LabeledEdit *Edit_spent;     // 现金支出
    LabeledEdit *Edit_suppliers; // 付供应商: cash paid to suppliers from the drawer
    LabeledEdit *Edit_cashTopUps;  // 现金充值: drawer money, no takings
    LabeledEdit *Edit_topUps;      // 充值合计 by every method
    LabeledEdit *Edit_outstanding; // 储值余额: stored value owed to members at the end of the day
    LabeledEdit *Edit_float;     // 备用金 (the opening float), typed
    LabeledEdit *Edit_expected;  // 应有现金
    LabeledEdit *Edit_counted;   // 实点现金, typed or counted below
    std::array<QSpinBox *, 8> Spin_counts; // how many of each note and coin (kDenominations)
    LabeledEdit *Edit_difference; // 差额 = counted − expected
    LabeledEdit *Edit_left;      // 留底: the float left for tomorrow, typed
    QPushButton *closeDayButton;        // "日结"
    QPushButton *printButton;        // "打印": the close loaded in the list
    QPushButton *exportButton;        // "导出": the list of closes
    LabeledEdit *Edit_reason;    // 撤销原因
    QPushButton *reopenDayButton;        // "撤销日结"
    DBGrid *closesGrid;             // the closes, newest day first
    DBGrid *drawerGrid;             // what left the drawer on the chosen day

    // The figures shown for the chosen day.
    const DayTakings &Takings() const { return m_takings; }
    // The key of the close loaded from the list; -1 when none.
    qint64 SelectedClose() const { return m_selected; }

public slots:
    void DateChanged();  // figures of the chosen day, float prefilled from the last close
    void CountChanged(); // the counted notes and coins make the counted total
    void ShowDifference();
    void closeDayClicked();
    void printClicked();
    void exportClicked();
    void reopenDayClicked();
    void gridCellClicked();

private:
    void showTakings();
    void loadList(qint64 current);

    Query *m_list;
    Query *m_drawer;
    DayTakings m_takings;
    qint64 m_selected = -1;
};

extern DayCloseWindow *g_dayCloseWindow;
