#include "datalayer/connection.h"
#include "datalayer/gbk.h"
#include "datalayer/transaction.h"
#include "members/memberbook.h"
#include "members/memberledger.h"
#include "printing/escpos.h"
#include "finance/dayclosewindow.h"
#include "sales/frontdeskscreen.h"
#include "sales/salesrecordsscreen.h"
#include "widgets/dbgrid.h"
#include "tests/printing/printingtest.h"
#include "widgets/labelededit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The counter with a member of 金卡 (90% of the list price, a point a yuan) holding ￥100, a lot of
// 龙井 at 40 a kg, and receipts going to a printer on loopback.
class MemberDesk : public PrintingTest {
protected:
    MemberDesk()
    {
        SendTo(printer.Port());
        Set(ReceiptKey::PrintAfterSale, QStringLiteral("1"));
        Run("insert into 库存管理(编号,品种,产地,毛净茶,剩余重量,总重量,销售单价,入库日期) "
            "values('L7','龙井','杭州','净茶',10,10,40,'2026-03-01')");
        lotId = NewestLot();
        LevelFields gold;
        gold.name = QStringLiteral("金卡");
        gold.discountPercent = 90;
        gold.pointsPerYuan = 1;
        EXPECT_EQ(RunTogether(conn(),
                              [&] {
                                  const qint64 level = SaveLevel(conn(), -1, gold);
                                  conn().Execute("insert into 通讯管理(名称,手机,类型,客户类型) "
                                                 "values('会员甲','13912345678','客户','零售客户')");
                                  MemberFields f;
                                  f.customerId = conn().LastInsertId();
                                  f.cardCode = kCard;
                                  f.levelId = level;
                                  f.registered = true;
                                  memberId = AddMember(conn(), f);
                                  TopUp t;
                                  t.memberId = memberId;
                                  t.principalFen = 10000;
                                  t.method = QStringLiteral("现金");
                                  RecordTopUp(conn(), t, MemberSettings());
                              }),
                  Together::Done)
            << conn().LastError().toStdString();
    }
    ~MemberDesk() override { delete screen.data(); }

    void open()
    {
        screen = g_frontDeskScreen = new FrontDeskScreen();
        screen->show();
        QApplication::setActiveWindow(screen);
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    }
    // What a keyboard wedge or the clerk does: the text and Enter into the box.
    static void type(QWidget *box, const QString &text)
    {
        box->setFocus();
        if (auto *line = qobject_cast<QLineEdit *>(box))
            line->selectAll(); // as a lookup or a scan leaves it: the next text replaces it
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::qWait(50);
    }
    static QWidget *focused() { return QApplication::focusWidget(); }
    QString member() const { return screen->Label_member->isVisible() ? screen->Label_member->text() : QString(); }

    static inline const QString kCard = QStringLiteral("880012345678");
    PrinterPeer printer{PrinterPeer::Behaviour::Answers};
    QPointer<FrontDeskScreen> screen;
    qint64 lotId = -1, memberId = -1;
};

} // namespace

// A card scanned into 客户 finds the member and the member's price; the sale goes by keys, ￥60 of
// it from the stored value and the rest in cash; the receipt shows both parts, the balance before
// and after and the points, and the books say the same.
TEST_F(MemberDesk, ACardScanPricesTheSaleAndItIsPaidPartFromTheBalancePartInCash)
{
    open();
    type(screen->customerCombo->lineEdit(), kCard);
    EXPECT_EQ(screen->customerCombo->currentText(), QStringLiteral("会员甲"));
    EXPECT_TRUE(member().contains(QStringLiteral("金卡"))) << member().toStdString();
    EXPECT_TRUE(member().contains(QStringLiteral("100.00"))) << member().toStdString();
    ASSERT_EQ(focused(), screen->lotNumberEdit->Edit());

    type(focused(), QStringLiteral("L7"));
    EXPECT_EQ(screen->priceEdit->text(), QStringLiteral("36.00"));
    EXPECT_TRUE(member().contains(QStringLiteral("原价￥40"))) << member().toStdString();
    EXPECT_TRUE(member().contains(QStringLiteral("会员价￥36.00"))) << member().toStdString();
    ASSERT_EQ(focused(), screen->weightEdit->Edit());

    type(focused(), QStringLiteral("2.5")); // 90.00 at the member's price
    EXPECT_EQ(screen->totalEdit->text(), QStringLiteral("90.00"));
    ASSERT_EQ(focused(), screen->Edit_balance->Edit());
    type(focused(), QStringLiteral("60"));
    ASSERT_EQ(focused(), screen->Edit_tendered->Edit());
    type(focused(), QStringLiteral("50")); // for the ￥30 in cash
    EXPECT_EQ(screen->Edit_change->text(), QStringLiteral("20.00"));
    ASSERT_EQ(focused(), screen->sellButton);
    QTest::keyClick(focused(), Qt::Key_Return);
    QTest::qWait(300);

    ASSERT_EQ(Scalar("Select count(*) From 销售记录"), "1") << dialogs.Texts().join('\n').toStdString();
    EXPECT_TRUE(dialogs.Texts().join('\n').contains(QStringLiteral("储值中支付 ￥60.00，支付后余额 ￥40.00")))
        << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(Scalar("Select 单价 From 销售记录"), "36");
    EXPECT_EQ(Scalar("Select 实收款 From 销售记录"), "90");
    EXPECT_EQ(Scalar("Select 储值支付 From 销售记录"), "60");
    EXPECT_EQ(Scalar("Select 付款方式 From 销售记录"), QStringLiteral("现金"));
    EXPECT_EQ(MemberBalanceFen(conn(), memberId), 4000);
    EXPECT_EQ(MemberPoints(conn(), memberId), 30); // on the ￥30 in cash only

    ASSERT_TRUE(WaitFor([&] { return printer.Received().endsWith(EscPos::StatusQuery); }));
    const QByteArray bytes = printer.Received();
    for (const char *text :
         {"会员甲", "880012345678", "金卡", "储值支付：", "￥60.00", "现金支付：", "￥30.00", "原储值余额：",
          "￥100.00", "储值余额：", "￥40.00", "本次积分：", "+30", "积分余额：", "找零：", "￥20.00"})
        EXPECT_TRUE(bytes.contains(ToGbk(QString::fromUtf8(text)))) << text;

    // the next sale is anonymous again, at the list price
    EXPECT_EQ(member(), QString());
    EXPECT_EQ(screen->priceEdit->text(), QStringLiteral("40"));
}

// The card was scanned at ￥100; the member topped up ￥50 at the desk before paying ￥20 of the sale
// from the balance: the receipt's balances are the stored ones, ￥150 before and ￥130 after.
TEST_F(MemberDesk, TheReceiptShowsTheBalanceStoredNotTheOneReadAtTheScan)
{
    open();
    type(screen->customerCombo->lineEdit(), kCard);
    type(screen->lotNumberEdit->Edit(), QStringLiteral("L7"));
    type(screen->weightEdit->Edit(), QStringLiteral("2.5")); // 90.00
    ASSERT_EQ(RunTogether(conn(),
                          [&] {
                              TopUp t;
                              t.memberId = memberId;
                              t.principalFen = 5000;
                              t.method = QStringLiteral("微信");
                              RecordTopUp(conn(), t, MemberSettings());
                          }),
              Together::Done)
        << conn().LastError().toStdString();
    screen->Edit_balance->setText(QStringLiteral("20"));
    screen->sellButton->click();
    ASSERT_EQ(Scalar("Select count(*) From 销售记录"), "1") << dialogs.Texts().join('\n').toStdString();
    ASSERT_EQ(MemberBalanceFen(conn(), memberId), 13000);

    ASSERT_TRUE(WaitFor([&] { return printer.Received().endsWith(EscPos::StatusQuery); }));
    const QByteArray bytes = printer.Received();
    EXPECT_TRUE(bytes.contains(ToGbk(QStringLiteral("￥150.00"))));
    EXPECT_TRUE(bytes.contains(ToGbk(QStringLiteral("￥130.00"))));
    EXPECT_FALSE(bytes.contains(ToGbk(QStringLiteral("￥80.00"))));
}

// A spend the balance cannot cover, or a disabled member's, is refused at 出售 with the balance
// named, and nothing is stored.
TEST_F(MemberDesk, ASpendTheMemberCannotMakeIsRefusedAndNothingIsStored)
{
    struct Case {
        const char *what, *fromBalance;
        bool disabled;
        const char *told;
    };
    const Case cases[] = {
        {"above the balance", "105", false, "会员储值余额不足：余额 ￥100.00"},
        {"disabled", "10", true, "已停用"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.disabled)
            ASSERT_EQ(RunTogether(conn(), [&] { SetMemberDisabled(conn(), memberId, true); }), Together::Done);
        open();
        Run("update 库存管理 set 销售单价 = 60 where ID = " + QString::number(lotId)); // 54 for the member
        type(screen->customerCombo->lineEdit(), kCard);
        type(screen->lotNumberEdit->Edit(), QStringLiteral("L7"));
        type(screen->weightEdit->Edit(), QStringLiteral("2")); // 108.00
        screen->Edit_balance->setText(QString::fromUtf8(c.fromBalance));
        dialogs.Clear();
        screen->sellButton->click();
        EXPECT_TRUE(dialogs.Texts().join('\n').contains(QString::fromUtf8(c.told)))
            << dialogs.Texts().join('\n').toStdString();
        EXPECT_EQ(Scalar("Select count(*) From 销售记录"), "0");
        EXPECT_EQ(Scalar("Select 剩余重量 From 库存管理"), "10");
        EXPECT_EQ(MemberBalanceFen(conn(), memberId), 10000);
        delete screen.data();
    }
}

// A card and a weight label are each read as what they are: a label's code in 客户 names no member,
// in 编号 it is the bag; the card in 编号 (no label, no lot) is the sale's member, the bag stays and
// takes the member's price.
TEST_F(MemberDesk, ACardAndAWeightLabelAreEachReadAsWhatTheyAre)
{
    Run("update 库存管理 set 标签码 = 2 where ID = " + QString::number(lotId));
    const QString label = QStringLiteral("2100002012501"); // 店内码(重量): item 2, 1.250 kg
    open();
    type(screen->customerCombo->lineEdit(), label);
    EXPECT_EQ(member(), QString());
    EXPECT_EQ(screen->Member(), nullptr);

    type(screen->lotNumberEdit->Edit(), label);
    ASSERT_EQ(screen->ScannedBags(), 1) << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(screen->totalEdit->text(), QStringLiteral("50.00"));

    type(screen->lotNumberEdit->Edit(), kCard);
    ASSERT_NE(screen->Member(), nullptr) << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(screen->Member()->id, memberId);
    EXPECT_EQ(screen->customerCombo->currentText(), QStringLiteral("会员甲"));
    EXPECT_EQ(screen->lotNumberEdit->text(), QStringLiteral("L7"));
    EXPECT_EQ(screen->LotId(), lotId);
    EXPECT_EQ(screen->ScannedBags(), 1);
    EXPECT_EQ(screen->weightEdit->text(), QStringLiteral("1.25"));
    EXPECT_EQ(screen->priceEdit->text(), QStringLiteral("36.00"));
    EXPECT_EQ(screen->totalEdit->text(), QStringLiteral("45.00"));
    EXPECT_TRUE(dialogs.Requests().empty()) << dialogs.Texts().join('\n').toStdString();
}

// Points redeemed at the counter come off what is received (100 points a yuan): the sale stores
// the points and the money they took off, owes nothing, and earns points on the money paid; a
// redemption above what the member holds is refused with the points named.
TEST_F(MemberDesk, PointsRedeemedComeOffWhatIsReceivedAndOweNothing)
{
    ASSERT_EQ(RunTogether(conn(), [&] { AdjustPoints(conn(), memberId, 300, QStringLiteral("开卡赠送")); }),
              Together::Done)
        << conn().LastError().toStdString();
    open();
    type(screen->customerCombo->lineEdit(), kCard);
    type(screen->lotNumberEdit->Edit(), QStringLiteral("L7"));
    type(screen->weightEdit->Edit(), QStringLiteral("2.5")); // 90.00
    screen->Edit_points->setFocus();
    QTest::keyClicks(screen->Edit_points->Edit(), QStringLiteral("400"));
    EXPECT_EQ(screen->receivedEdit->text(), QStringLiteral("86.00"));
    screen->sellButton->click();
    EXPECT_TRUE(dialogs.Texts().join('\n').contains(PointsShortText(300))) << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(Scalar("Select count(*) From 销售记录"), "0");

    dialogs.Clear();
    screen->Edit_points->Edit()->selectAll();
    type(screen->Edit_points->Edit(), QStringLiteral("200"));
    EXPECT_EQ(screen->receivedEdit->text(), QStringLiteral("88.00"));
    ASSERT_EQ(focused(), screen->Edit_balance->Edit());
    type(focused(), QString()); // nothing from the stored value
    type(focused(), QString()); // nothing tendered
    ASSERT_EQ(focused(), screen->sellButton);
    QTest::keyClick(focused(), Qt::Key_Return);
    QTest::qWait(300);
    ASSERT_EQ(Scalar("Select count(*) From 销售记录"), "1") << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(Scalar("Select 实收款 From 销售记录"), "88");
    EXPECT_EQ(Scalar("Select 积分抵扣 From 销售记录"), "200");
    EXPECT_EQ(Scalar("Select 抵扣金额 From 销售记录"), "2");
    EXPECT_EQ(Scalar("Select coalesce(赊欠, 0) From 销售记录"), "0");
    EXPECT_EQ(Scalar("Select count(*) From 欠款管理"), "0");
    EXPECT_EQ(MemberPoints(conn(), memberId), 300 - 200 + 88);
    EXPECT_EQ(MemberBalanceFen(conn(), memberId), 10000);

    // "=" in 销售记录 works 实收款 out as the counter did: the points' part is no money received
    QPointer<SalesRecordsScreen> records = g_salesRecordsScreen = new SalesRecordsScreen();
    records->show();
    QCoreApplication::processEvents();
    ClickRow(records->salesGrid, 0);
    records->computeTotalButton->click();
    EXPECT_EQ(records->totalEdit->text(), QStringLiteral("90.00"));
    EXPECT_EQ(records->receivedEdit->text(), QStringLiteral("88.00"));
    delete records.data();
}

// Points the member gives before the bag is scanned still come off: the scan's total is received
// less their ￥2, as a weight typed is.
TEST_F(MemberDesk, PointsGivenBeforeABagIsScannedComeOffItsTotal)
{
    ASSERT_EQ(RunTogether(conn(), [&] { AdjustPoints(conn(), memberId, 300, QStringLiteral("开卡赠送")); }),
              Together::Done)
        << conn().LastError().toStdString();
    Run("update 库存管理 set 标签码 = 2 where ID = " + QString::number(lotId));
    open();
    type(screen->customerCombo->lineEdit(), kCard);
    screen->Edit_points->setFocus();
    QTest::keyClicks(screen->Edit_points->Edit(), QStringLiteral("200"));
    type(screen->lotNumberEdit->Edit(), QStringLiteral("2100002012501")); // 1.250 kg, 45.00 for the member
    ASSERT_EQ(screen->ScannedBags(), 1) << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(screen->totalEdit->text(), QStringLiteral("45.00"));
    EXPECT_EQ(screen->receivedEdit->text(), QStringLiteral("43.00"));
    screen->sellButton->click();
    ASSERT_EQ(Scalar("Select count(*) From 销售记录"), "1") << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(Scalar("Select 实收款 From 销售记录"), "43");
    EXPECT_EQ(Scalar("Select 抵扣金额 From 销售记录"), "2");
}

// A weight typed over after the points were given: 出售 works the total out again and what is
// received is that total less the points' ￥2, not the whole of it.
TEST_F(MemberDesk, PointsGivenComeOffATotalWorkedOutAgainAtTheSale)
{
    ASSERT_EQ(RunTogether(conn(), [&] { AdjustPoints(conn(), memberId, 300, QStringLiteral("开卡赠送")); }),
              Together::Done)
        << conn().LastError().toStdString();
    open();
    type(screen->customerCombo->lineEdit(), kCard);
    type(screen->lotNumberEdit->Edit(), QStringLiteral("L7"));
    type(screen->weightEdit->Edit(), QStringLiteral("2.5")); // 90.00
    screen->Edit_points->setFocus();
    QTest::keyClicks(screen->Edit_points->Edit(), QStringLiteral("200"));
    ASSERT_EQ(screen->receivedEdit->text(), QStringLiteral("88.00"));
    screen->weightEdit->setText(QStringLiteral("2")); // 72.00, no Enter
    screen->sellButton->click();
    EXPECT_EQ(screen->totalEdit->text(), QStringLiteral("72.00"));
    EXPECT_EQ(screen->receivedEdit->text(), QStringLiteral("70.00"));
    screen->sellButton->click();
    ASSERT_EQ(Scalar("Select count(*) From 销售记录"), "1") << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(Scalar("Select 实收款 From 销售记录"), "70");
}

// The day close window on the day of the ￥100 cash top-up and the sale of ￥90, ￥60 of it from the
// stored value: the top-up is drawer money and no takings, the stored value's part is takings and
// no drawer money, and the members are owed what is left of the top-up.
TEST_F(MemberDesk, TheDayCloseWindowShowsTopUpsAndStoredValueApart)
{
    open();
    type(screen->customerCombo->lineEdit(), kCard);
    type(screen->lotNumberEdit->Edit(), QStringLiteral("L7"));
    type(screen->weightEdit->Edit(), QStringLiteral("2.5")); // 90.00
    type(screen->Edit_balance->Edit(), QStringLiteral("60"));
    screen->sellButton->click();
    ASSERT_EQ(Scalar("Select count(*) From 销售记录"), "1") << dialogs.Texts().join('\n').toStdString();

    QPointer<DayCloseWindow> close = g_dayCloseWindow = new DayCloseWindow();
    close->show();
    QCoreApplication::processEvents();
    close->dayPicker->setDate(QDate::currentDate().addDays(-1));
    close->dayPicker->setDate(QDate::currentDate());
    close->Edit_float->setText(QStringLiteral("50"));
    const QStringList shown{close->Edit_cash->text(),       close->Edit_stored->text(), close->Edit_total->text(),
                            close->Edit_cashTopUps->text(), close->Edit_topUps->text(), close->Edit_outstanding->text(),
                            close->Edit_expected->text()};
    EXPECT_EQ(shown, QStringList({"30.00", "60.00", "90.00", "100.00", "100.00", "40.00", "180.00"}));
    delete close.data();
}

// F12 steps through the four money methods with a member too and never reaches 储值; 储值 chosen in
// the box pays all of 实收款 from the stored value.
TEST_F(MemberDesk, F12NeverTakesTheStoredValueAndTheBoxTakesItAll)
{
    open();
    type(screen->customerCombo->lineEdit(), kCard);
    type(screen->lotNumberEdit->Edit(), QStringLiteral("L7"));
    type(screen->weightEdit->Edit(), QStringLiteral("2.5")); // 90.00
    QStringList stepped;
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
        stepped << screen->ComboBox_pay->currentText();
    }
    EXPECT_EQ(stepped, QStringList({"微信", "支付宝", "银行卡", "现金", "微信", "支付宝", "银行卡", "现金"}));
    screen->ComboBox_pay->setCurrentText(QStringLiteral("储值"));
    EXPECT_EQ(screen->Edit_balance->text(), QStringLiteral("90.00"));
    screen->sellButton->click();
    ASSERT_EQ(Scalar("Select count(*) From 销售记录"), "1") << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(Scalar("Select 付款方式 From 销售记录"), QStringLiteral("储值"));
    EXPECT_EQ(MemberBalanceFen(conn(), memberId), 1000);
    EXPECT_EQ(MemberPoints(conn(), memberId), 0); // nothing paid in money
}
