#pragma once
#include "widgets/listscreen.h"
#include "labels/labelcodes.h"
#include "members/memberledger.h"
#include "printing/receiptdoc.h"

#include <optional>
#include <vector>

class DBGrid;
class FilterBar;
class LabeledEdit;
class QAction;
class Query;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// Front-desk sales ("前台销售"): sells from one stock lot at a time; each sale is one row of
// 销售记录 and the fall of that lot's 剩余重量, written together.
class FrontDeskScreen : public ListScreen {
    Q_OBJECT
public:
    explicit FrontDeskScreen(QWidget *parent = nullptr);
    ~FrontDeskScreen() override;

    QGroupBox *clientBox; // the whole client area
    QGroupBox *saleBox; // the sale panel
    LabeledEdit *lotNumberEdit; // 编号
    QToolButton *lookUpButton; // "查"
    LabeledEdit *varietyEdit; // 品种
    LabeledEdit *originEdit; // 产地
    QComboBox *teaKindCombo;      // 毛/净茶
    QComboBox *customerCombo;      // 客户
    QComboBox *customerTypeCombo;      // 类型
    QDateEdit *saleDatePicker; // sale date
    LabeledEdit *priceEdit; // 单价
    LabeledEdit *remainingEdit; // 剩余重量
    LabeledEdit *weightEdit; // 重量
    QToolButton *computeTotalButton; // "="
    QLabel *Label_scale;       // the scale's state, beside 重量
    QToolButton *Button_weigh; // "称重" (F2)
    LabeledEdit *totalEdit; // 总金额
    LabeledEdit *receivedEdit; // 实收款
    QComboBox *ComboBox_pay;    // 付款方式, 现金 for every new sale; F12 steps through the methods
    LabeledEdit *Edit_tendered; // 付款: what the customer hands over; never stored
    LabeledEdit *Edit_change;   // 找零 = 付款 - (实收款 - 储值支付)
    QLabel *Label_member;       // the member found: name, level, balance, points; list and member price
    LabeledEdit *Edit_balance;  // 储值支付: the part of 实收款 from the member's stored value
    LabeledEdit *Edit_points;   // 积分抵扣: points redeemed, taken off what is received
    QPushButton *sellButton;      // "出售(&C)"
    QPlainTextEdit *remarkText;
    QComboBox *filterFieldCombo;
    QLineEdit *filterEdit;
    QDateEdit *filterDatePicker;
    QPushButton *queryButton;      // "查询"
    DBGrid *lotsGrid;
    QMenu *gridMenu;
    QAction *reloadAction; // "重新导入"
    QAction *filterByLotNumberAction; // "筛选此编号"
    QAction *filterByVarietyAction; // "筛选此品种"
    QAction *filterByOriginAction; // "筛选此产地"
    QAction *filterByIntakeDateAction; // "筛选此入库日期"
    FilterBar *Filter;
    QPushButton *Button_printReceipt; // "打印小票": the last sale of this counter

    // The key of the lot the panel was filled from (a row click or "查"); -1 when none.
    qint64 LotId() const { return m_lotId; }
    // The counter key of the sale in the panel: made when the panel takes a lot for a new sale,
    // kept through failed attempts until the sale is stored or the panel takes another lot (and
    // while an attempt may be stored, until 出售 settles it).
    QString SaleKey() const { return m_saleKey; }
    // The amount tendered as typed (trimmed), empty when none.
    QString Tendered() const;
    // The change due in "0.00", empty while nothing (or too little) is tendered.
    QString Change() const;
    // Whether the weight shown came from the scale, untouched since.
    bool WeightFromScale() const { return m_weighed; }
    // The packed bags scanned into the sale under way.
    int ScannedBags() const { return int(m_bags.size()); }
    // The member the sale is made to, when one was found by card or phone.
    const MemberInfo *Member() const { return m_member ? &*m_member : nullptr; }
    // The lot's list price, the price a member without a level's price would pay.
    QString ListPrice() const { return m_listPrice; }

public slots:
    void FormShow() override;
    void lookUpClicked();
    void gridCellClicked();
    void computeTotalClicked();
    void customerChanged();
    void sellClicked();
    void filterFieldChanged();
    void queryClicked();
    void FormPaint() override;
    void WeighClick();
    void NextPaymentClick();
    void PrintReceiptClick();
    // Enter in 客户: a card code or phone number finds the member; a name of the list its kind.
    void customerEntered();

protected:
    bool event(QEvent *event) override;

private:
    // After a sale: an anonymous 零售客户 and no weight; the lot stays when it has stock left.
    void startNextSale(bool keepLot);
    // Fills the panel from the current row of a lot query and loads that lot.
    void loadLot(const Query &q);
    // An empty panel with no lot loaded.
    void clearLot();
    // The loaded lot's stock read again into the panel and its list row; false, having said
    // what the lot holds, when that is less than weight.
    bool stockHolds(double weight);
    // A new sale's key, for the lot loaded now.
    void newSaleKey();
    void showScale();
    void showChange();
    // Why the tendered amount cannot stand, or empty.
    QString tenderedProblem() const;
    // Reads the lot number box as a scanned label: true when it was one (added to the sale, or
    // refused with the panel as it was), false for a lot number.
    bool readScan(const QString &typed);
    // The panel back as the last lookup filled it, after a scan that was refused.
    void restorePanel();
    // Why the bags scanned cannot be sold as the panel stands, or empty.
    QString bagsProblem() const;
    // The member found (or none): the label, and the price the level gives for the lot loaded.
    void setMember(std::optional<MemberInfo> member);
    void showMember();
    // The price for the lot loaded: the member's where there is one; the total follows it.
    void applyPrice();
    // 实收款 less the part from stored value: what the method takes and the tendered is checked against.
    QString moneyPart() const;
    // 实收款 for the total less what the points typed take off.
    void applyRedemption();

    qint64 m_lotId = -1;
    // The lot and number the panel was last filled with, kept while a scan is typed over the number.
    qint64 m_panelLot = -1;
    QString m_panelNumber;
    bool m_weighed = false;
    // The bags scanned into the sale under way, all of lot m_bagsLot: a code's weight and amount,
    // and for the program's own labels the label sold with them.
    struct ScannedBag {
        QString code;
        qint64 serial = -1;
        qint64 grams = 0;
        bool shared = false; // the same code stands on every bag of its weight
    };
    std::vector<ScannedBag> m_bags;
    qint64 m_bagsLot = -1;
    std::vector<ScanRule> m_scanRules; // read from config.ini when the screen shows
    std::optional<SaleReceipt> m_lastSale; // the last sale stored here, for "打印小票"
    // A sale that failed may have been stored all the same (its reply lost): the sale sold again
    // goes under the same counter key, which then finds it instead of selling twice. The key
    // belongs to the sale in the panel, not to its text: "200.00" typed for "200" is that sale.
    QString m_saleKey;
    qint64 m_keyLot = -1;          // the lot the key was made for
    bool m_outcomeUnknown = false; // the last attempt under the key may be stored
    QString m_counterMark; // the start of this counter's keys (config.ini), read when the screen shows
    std::optional<MemberInfo> m_member; // the member the sale is made to
    QString m_listPrice;                // the lot's 销售单价 as stored, before a member's price
};

extern FrontDeskScreen *g_frontDeskScreen;
