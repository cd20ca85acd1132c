#include "members/memberledger.h"
#include "printing/receiptdoc.h"
#include "printing/receiptsettings.h"
#include "sales/memberpayment.h"
#include "sales/salerecordstatements.h"

#include <gtest/gtest.h>

namespace {

MemberInfo member(qint64 balanceFen, bool disabled = false)
{
    MemberInfo m;
    m.id = 7;
    m.customer = QStringLiteral("会员甲");
    m.balanceFen = balanceFen;
    m.disabled = disabled;
    return m;
}

} // namespace

// The part from the stored value as the counter checks it before the question: a table of what a
// clerk may type, and what is said.
TEST(MemberPayment, ThePartFromTheStoredValueIsCheckedBeforeTheSale)
{
    const MemberInfo rich = member(10000), poor = member(2350), off = member(10000, true);
    struct Case {
        const char *part, *received, *method;
        const MemberInfo *member;
        QString told;
    };
    const Case cases[] = {
        {"", "90", "现金", nullptr, {}},
        {"0", "90", "现金", &rich, {}},
        {"60", "90", "现金", &rich, {}},
        {"90", "90", "储值", &rich, {}},
        {"90", "90", "微信", &rich, {}}, // stored as 储值: the balance paid it all
        {"abc", "90", "现金", &rich, kBalancePartWrong},
        {"-5", "90", "现金", &rich, kBalancePartWrong},
        {"10", "90", "现金", nullptr, kBalanceNeedsMember},
        {"", "90", "储值", nullptr, kBalanceNeedsMember},
        {"", "90", "储值", &rich, kStoredValueIsWhole},
        {"60", "90", "储值", &rich, kStoredValueIsWhole},
        {"90.01", "90", "现金", &rich, kBalanceAboveReceived},
        {"10", "0", "赊账", &rich, kCreditTakesNoBalance},
        {"10", "90", "现金", &off, MemberDisabledText(QStringLiteral("会员甲"))},
        {"23.51", "90", "现金", &poor, BalanceTooSmallText(23.5, 23.51)},
        {"23.50", "90", "现金", &poor, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.part) + " of " + c.received + " " + c.method);
        EXPECT_EQ(BalancePartProblem(QString::fromUtf8(c.part), QString::fromUtf8(c.received),
                                     QString::fromUtf8(c.method), c.member),
                  c.told);
    }
    EXPECT_TRUE(BalanceTooSmallText(23.5, 30).contains(QStringLiteral("余额 ￥23.50")));
}

// The method stored, the money part, and the part a correction keeps from the stored value.
TEST(MemberPayment, TheMethodStoredAndThePartACorrectionKeeps)
{
    EXPECT_EQ(StoredMethod(QStringLiteral("现金"), 90, 90), kStoredValue);
    EXPECT_EQ(StoredMethod(QStringLiteral("微信"), 90, 89.99), QStringLiteral("微信"));
    EXPECT_EQ(StoredMethod(QStringLiteral("现金"), 90, 0), QStringLiteral("现金"));
    EXPECT_DOUBLE_EQ(MoneyPart(90.1, 60.05), 30.05);

    struct Case {
        double stored;
        const char *storedMethod, *method;
        double received, kept;
    };
    const Case cases[] = {
        {60, "现金", "现金", 90, 60},   // the part stays
        {60, "现金", "现金", 45, 45},   // at most what is received now
        {60, "现金", "储值", 120, 120}, // 储值: all of it
        {90, "储值", "现金", 90, 0},    // no longer 储值: none
        {60, "现金", "赊账", 0, 0},     // on credit: none
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.storedMethod) + " -> " + c.method);
        EXPECT_DOUBLE_EQ(BalancePartAfterCorrection(c.stored, QString::fromUtf8(c.storedMethod),
                                                    QString::fromUtf8(c.method), c.received),
                         c.kept);
    }
}

// A member's receipt lines: both parts, the balance before and after and the points; a reprint
// leaves out the balances that have moved since.
TEST(MemberPayment, TheReceiptShowsBothPartsTheBalancesAndThePoints)
{
    ReceiptMember m;
    m.name = QStringLiteral("会员甲");
    m.card = QStringLiteral("880001");
    m.level = QStringLiteral("金卡");
    m.fromBalance = 60;
    m.balanceBefore = 100;
    m.balanceAfter = 40;
    m.pointsEarned = 30;
    m.pointsAfter = 130;
    for (const bool reprint : {false, true}) {
        m.balancesKnown = !reprint;
        ReceiptDoc doc;
        AddMemberLines(doc, m, 90, QStringLiteral("微信"));
        QStringList lines;
        for (const ReceiptLine &l : doc.lines)
            lines << l.text.simplified();
        for (const char *line : {"储值支付： ￥60.00", "微信支付： ￥30.00", "会员： 会员甲", "卡号： 880001",
                                 "等级： 金卡", "本次积分： +30"})
            EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line << '\n' << lines.join('\n').toStdString();
        for (const char *line : {"原储值余额： ￥100.00", "储值余额： ￥40.00", "积分余额： 130"})
            EXPECT_EQ(lines.contains(QString::fromUtf8(line)), !reprint) << line << '\n'
                                                                         << lines.join('\n').toStdString();
    }
}
