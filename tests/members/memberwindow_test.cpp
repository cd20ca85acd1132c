// 会员管理 driven through its controls: a member made from a customer, found by phone, topped up
// with a bonus, refused above its card's limit, its top-up refunded, adjusted by a senior user, its
// statement agreeing with the ledger, and never deleted once it has a history.

#include "datalayer/inifile.h"
#include "datalayer/programfolder.h"
#include "datalayer/query.h"
#include "members/memberbook.h"
#include "members/memberledger.h"
#include "members/memberoptions.h"
#include "members/memberstatements.h"
#include "members/memberwindow.h"
#include "tests/support/screentest.h"
#include "widgets/dbgrid.h"
#include "widgets/labelededit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace {

class MemberWindowTest : public ScreenTest {
protected:
    ~MemberWindowTest() override { delete window; }

    void open()
    {
        window = new MemberWindow();
        window->show();
    }

    qint64 memberId() { return Scalar(QStringLiteral("Select ID From 会员 where 卡号 = '880001'")).toLongLong(); }

    MemberWindow *window = nullptr;
};

TEST_F(MemberWindowTest, AMemberIsMadeToppedUpRefundedAdjustedAndStated)
{
    Run(QStringLiteral("insert into 通讯管理(名称,手机,类型) values('李四','13900000001','客户')"));
    Run(QStringLiteral("insert into 会员等级(名称,折扣,积分比例) values('金卡',90,1)"));
    IniFile(DataPath(QStringLiteral("config.ini")))
        .WriteString(QStringLiteral("会员"), QStringLiteral("非实名储值上限"), QStringLiteral("300"));
    open();

    // A member from the customer book, its card typed; without a card code it is refused.
    window->customerCombo->setCurrentIndex(window->customerCombo->findText(QStringLiteral("李四（13900000001）")));
    window->addButton->click();
    EXPECT_EQ(dialogs.Texts().value(0), QStringLiteral("请填写卡号（会员卡条码或手机号）!"));
    window->Edit_card->setText(QStringLiteral("880001"));
    window->addButton->click();
    EXPECT_EQ(Listed(window->membersGrid, QStringLiteral("卡号")), QStringList{QStringLiteral("880001")});
    window->Edit_find->setText(QStringLiteral("1390000"));
    window->findButton->click();
    EXPECT_EQ(Listed(window->membersGrid, QStringLiteral("姓名")), QStringList{QStringLiteral("李四")});
    EXPECT_EQ(window->Member(), memberId());

    // ¥200 and ¥20 bonus by WeChat; then ¥100 more would pass the unregistered card's ¥300.
    dialogs.Clear();
    dialogs.Ok();
    window->Edit_amount->setText(QStringLiteral("200"));
    window->Edit_bonus->setText(QStringLiteral("20"));
    window->ComboBox_pay->setCurrentText(QStringLiteral("微信"));
    window->topUpButton->click();
    EXPECT_EQ(MemberBalanceFen(conn(), memberId()), 22000);
    EXPECT_EQ(Listed(window->membersGrid, QStringLiteral("储值余额")), QStringList{QStringLiteral("￥220.00")});
    dialogs.Clear();
    dialogs.Ok();
    window->Edit_amount->setText(QStringLiteral("100"));
    window->topUpButton->click();
    EXPECT_EQ(dialogs.Texts().value(1),
              QStringLiteral("充值后余额 ¥320.00 将超过非实名卡的储值上限 ¥300.00，不能充值!"));
    EXPECT_EQ(MemberBalanceFen(conn(), memberId()), 22000);
    // Typed text that is no amount changes nothing.
    dialogs.Clear();
    window->Edit_amount->setText(QStringLiteral("1'0"));
    window->topUpButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("请填写大于 0 的充值金额!")});

    // Half the principal refunded: half the bonus goes back with it.
    window->pages->setCurrentWidget(window->storedGrid);
    const QStringList kinds = Listed(window->storedGrid, QStringLiteral("类型"));
    ClickRow(window->storedGrid, int(kinds.indexOf(QStringLiteral("充值本金"))));
    dialogs.Clear();
    dialogs.Ok();
    window->Edit_amount->setText(QStringLiteral("100"));
    window->refundButton->click();
    EXPECT_EQ(MemberBalanceFen(conn(), memberId()), 22000 - 10000 - 1000);

    // A senior user's adjustment needs a reason.
    dialogs.Clear();
    window->Edit_adjustPoints->setText(QStringLiteral("50"));
    window->adjustButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("请填写调整原因!")});
    dialogs.Clear();
    dialogs.Ok();
    window->Edit_reason->setText(QStringLiteral("开卡礼"));
    window->adjustButton->click();
    EXPECT_EQ(MemberPoints(conn(), memberId()), 50);

    // The statement of today: opening 0, every row, closing what the ledger holds.
    window->pages->setCurrentIndex(2);
    window->fromPicker->setDate(QDate::currentDate());
    window->toPicker->setDate(QDate::currentDate());
    window->statementButton->click();
    const QStringList rows = Listed(window->statementGrid, QStringLiteral("类型"));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("期初余额"), QStringLiteral("充值本金"), QStringLiteral("赠送"),
                                 QStringLiteral("退充值"), QStringLiteral("赠送"), QStringLiteral("期末余额")}));
    EXPECT_EQ(Listed(window->statementGrid, QStringLiteral("余额")).last(), QStringLiteral("￥110.00"));
    EXPECT_EQ(window->statementSummary->text(),
              QStringLiteral("期初余额 0.00　收入 220.00　支出 110.00　期末余额 110.00"));

    // The liability at the end of today names the member and the total.
    window->pages->setCurrentIndex(3);
    window->liabilityButton->click();
    EXPECT_EQ(Listed(window->liabilityGrid, QStringLiteral("卡号")), QStringList{QStringLiteral("880001")});
    EXPECT_TRUE(window->liabilitySummary->text().endsWith(QStringLiteral("储值负债 110.00 元，积分 50")))
        << window->liabilitySummary->text().toStdString();

    // A member with a history is not deleted; disabled, it keeps its balance.
    dialogs.Clear();
    dialogs.Ok();
    window->deleteButton->click();
    EXPECT_EQ(dialogs.Texts().value(1), kMemberHasHistory);
    dialogs.Clear();
    dialogs.Ok();
    window->disableButton->click();
    const std::optional<MemberInfo> m = FindMember(conn(), QStringLiteral("13900000001"));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->disabled);
    EXPECT_EQ(m->balanceFen, 11000);
    EXPECT_EQ(window->disableButton->text(), QStringLiteral("启用"));
}

// A level with member prices, typed one "品种=价格" a line; a line that is none is refused.
TEST_F(MemberWindowTest, ALevelIsSavedWithItsMemberPrices)
{
    open();
    window->pages->setCurrentIndex(4);
    window->levelNewButton->click();
    window->Edit_levelName->setText(QStringLiteral("银卡"));
    window->Edit_discount->setText(QStringLiteral("95"));
    window->Edit_rate->setText(QStringLiteral("2"));
    window->memberPricesEdit->setPlainText(QStringLiteral("铁观音=380\n大红袍 500"));
    window->levelSaveButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("会员价第 2 行应为“品种=每公斤价格”!")});
    window->memberPricesEdit->setPlainText(QStringLiteral("铁观音=380\n大红袍＝500.5\n"));
    window->levelSaveButton->click();
    EXPECT_EQ(Listed(window->levelsGrid, QStringLiteral("名称")), QStringList{QStringLiteral("银卡")});
    EXPECT_EQ(window->levelCombo->currentText(), QStringLiteral("银卡"));
    EXPECT_EQ(Scalar(QStringLiteral("Select sum(会员价) From 会员价")), QStringLiteral("880.5"));
}

// The options page 会员 writes the rules the ledger reads: the redemption and the cards' limits.
TEST_F(MemberWindowTest, TheOptionsPageSetsTheRedemptionRuleAndTheCardsLimits)
{
    MemberOptionsPage page;
    EXPECT_EQ(page.SpinBox_rate->value(), 100);
    EXPECT_EQ(page.SpinBox_share->value(), 50);
    EXPECT_DOUBLE_EQ(page.Edit_registered->value(), 5000);
    page.SpinBox_rate->setValue(200);
    page.SpinBox_share->setValue(30);
    page.Edit_registered->setValue(8000.5);
    page.Edit_unregistered->setValue(0);
    const MemberSettings s = CurrentMemberSettings();
    EXPECT_EQ(s.pointsPerYuanRedeemed, 200);
    EXPECT_EQ(s.redeemSharePercent, 30);
    EXPECT_EQ(s.registeredLimitFen, 800050);
    EXPECT_EQ(s.unregisteredLimitFen, 0);
    // 200 points are ¥1 now, and points pay at most 30% of a sale.
    EXPECT_EQ(RedemptionFen(600, s), 300);
    EXPECT_EQ(RedemptionProblem(300, 10000, 1000, s), QStringLiteral("抵扣积分须为 200 的整数倍（200 积分抵 ¥1）!"));
    EXPECT_EQ(RedemptionProblem(800, 1000, 1000, s), QStringLiteral("积分抵扣最多为销售金额的 30%（¥3.00）!"));
    EXPECT_EQ(RedemptionProblem(600, 1000, 400, s), QStringLiteral("会员积分不足! 现有积分 400"));
    EXPECT_EQ(RedemptionProblem(600, 1000, 1000, s), QString());
}

} // namespace
