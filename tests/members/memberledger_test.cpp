// The members' ledgers with figures a person can follow, on both engines: a member found by card
// and phone, top-ups with bonus and their refund, a sale's spend, redemption and points and their
// reversal, the guards that refuse, and the day's and the liability's figures.

#include "datalayer/schema.h"
#include "members/memberstatements.h"
#include "postgres/pgconnection.h"
#include "postgres/pgengine.h"
#include "tests/members/memberbook.h"

#include <QDateTime>

namespace {

class MemberLedger : public MemberBook {};
RUN_ON_BOTH_ENGINES(MemberLedger);

TEST_P(MemberLedger, AMemberIsFoundByCardOrPhoneWithLevelPricesAndBalances)
{
    const qint64 li = member(QStringLiteral("李四"), QStringLiteral("880001"), QStringLiteral("13900000001"));
    member(QStringLiteral("王五"), QStringLiteral("13900000002"), QStringLiteral("13900000002"));
    topUp(li, 10000, 2000);

    for (const QString &text : {QStringLiteral("880001"), QStringLiteral(" 13900000001 ")}) {
        const std::optional<MemberInfo> m = FindMember(conn, text);
        ASSERT_TRUE(m) << text.toStdString();
        EXPECT_EQ(m->id, li);
        EXPECT_EQ(m->customer, QStringLiteral("李四"));
        EXPECT_EQ(m->level.name, QStringLiteral("金卡"));
        EXPECT_EQ(m->balanceFen, 12000);
        EXPECT_EQ(m->points, 0);
        EXPECT_TRUE(m->registered);
        EXPECT_FALSE(m->disabled);
        EXPECT_DOUBLE_EQ(m->PriceFor(QStringLiteral("铁观音"), 400), 380);    // the member price
        EXPECT_DOUBLE_EQ(m->PriceFor(QStringLiteral("大红袍"), 333.33), 300); // 90% to the fen
    }
    EXPECT_FALSE(FindMember(conn, QStringLiteral("8800"))); // exact, no part
    EXPECT_FALSE(FindMember(conn, QStringLiteral("' or 1=1 --")));
    EXPECT_EQ(refusal([&] {
                  MemberFields f;
                  f.customerId = customer(QStringLiteral("赵六"), QString());
                  f.cardCode = QStringLiteral("880001");
                  f.levelId = level;
                  AddMember(conn, f);
              }),
              QStringLiteral("卡号 880001 已被其他会员使用!"));
}

// A sale paid ¥30 from the balance and ¥70 in money, redeeming 500 points: the balance falls by
// 30, the points by 500 and rise by floor(70 × 1.5) = 105; its reversal writes the opposites, once.
TEST_P(MemberLedger, ASaleSpendsRedeemsEarnsAndItsReversalUndoesItOnce)
{
    const qint64 m = member(QStringLiteral("李四"), QStringLiteral("880001"), QStringLiteral("13900000001"));
    topUp(m, 5000, 0);
    ASSERT_EQ(refusal([&] { AdjustPoints(conn, m, 600, QStringLiteral("开卡赠送")); }), QStringLiteral("(written)"));
    MemberSalePart part;
    part.memberId = m;
    part.balanceFen = 3000;
    part.pointsRedeemed = 500;
    part.moneyFen = 7000;
    part.pointsPerYuan = 1.5;
    part.counterKey = QStringLiteral("k-1");
    EXPECT_EQ(refusal([&] { ApplyMemberSale(conn, 41, part); }), QStringLiteral("(written)"));
    EXPECT_EQ(MemberBalanceFen(conn, m), 2000);
    EXPECT_EQ(MemberPoints(conn, m), 600 - 500 + 105);

    EXPECT_EQ(refusal([&] { ReverseSaleMemberRows(conn, 41); }), QStringLiteral("(written)"));
    EXPECT_EQ(MemberBalanceFen(conn, m), 5000);
    EXPECT_EQ(MemberPoints(conn, m), 600);
    const qint64 written = rows(tables::StoredValue) + rows(tables::Points);
    EXPECT_EQ(refusal([&] { ReverseSaleMemberRows(conn, 41); }), QStringLiteral("(written)"));
    EXPECT_EQ(rows(tables::StoredValue) + rows(tables::Points), written);

    // Re-applied for the corrected figures, then reversed again.
    part.balanceFen = 1000;
    part.pointsRedeemed = 0;
    EXPECT_EQ(refusal([&] { ApplyMemberSale(conn, 41, part); }), QStringLiteral("(written)"));
    EXPECT_EQ(MemberBalanceFen(conn, m), 4000);
    EXPECT_EQ(MemberPoints(conn, m), 705);
    // The points it earned, used meanwhile, cannot be taken back.
    ASSERT_EQ(refusal([&] { AdjustPoints(conn, m, -700, QStringLiteral("兑换礼品")); }), QStringLiteral("(written)"));
    EXPECT_EQ(refusal([&] { ReverseSaleMemberRows(conn, 41); }),
              QStringLiteral("会员已使用此销售获得的积分，不能冲回（现有积分 5，需冲回 105）!"));
    EXPECT_EQ(MemberBalanceFen(conn, m), 4000);
}

// Every take is refused with what the member holds, and nothing of the sale's part is written.
TEST_P(MemberLedger, TakesBeyondTheBalanceOrByADisabledMemberAreRefusedWithNothingWritten)
{
    const qint64 m = member(QStringLiteral("李四"), QStringLiteral("880001"), QStringLiteral("13900000001"));
    topUp(m, 10000, 0);
    MemberSalePart part;
    part.memberId = m;
    part.balanceFen = 10001;
    part.moneyFen = 500;
    part.pointsPerYuan = 1;
    const qint64 before = rows(tables::StoredValue) + rows(tables::Points);
    EXPECT_EQ(refusal([&] { ApplyMemberSale(conn, 7, part); }), QStringLiteral("会员储值余额不足! 余额 ¥100.00"));
    part.balanceFen = 100;
    part.pointsRedeemed = 1;
    EXPECT_EQ(refusal([&] { ApplyMemberSale(conn, 7, part); }), QStringLiteral("会员积分不足! 现有积分 0"));
    EXPECT_EQ(refusal([&] { AdjustStoredValue(conn, m, -10001, QStringLiteral("错充")); }),
              QStringLiteral("会员储值余额不足! 余额 ¥100.00"));
    EXPECT_EQ(refusal([&] { AdjustStoredValue(conn, m, -100, QString()); }), QStringLiteral("请填写调整原因!"));
    ASSERT_EQ(refusal([&] { SetMemberDisabled(conn, m, true); }), QStringLiteral("(written)"));
    part.pointsRedeemed = 0;
    EXPECT_EQ(refusal([&] { ApplyMemberSale(conn, 7, part); }), kMemberDisabled);
    EXPECT_EQ(rows(tables::StoredValue) + rows(tables::Points), before);
    EXPECT_EQ(refusal([&] { DeleteMember(conn, m); }), kMemberHasHistory);
    EXPECT_EQ(FindMember(conn, QStringLiteral("880001"))->balanceFen, 10000); // history and balance stay
}

// On the server the same rows go with a sale in one round trip; a guard stops the rest.
TEST_P(MemberLedger, OnTheServerTheSaleStatementsSentAtOnceWriteOrStop)
{
    if (!OnServer())
        GTEST_SKIP() << "the server's round trip";
    const qint64 m = member(QStringLiteral("李四"), QStringLiteral("880001"), QStringLiteral("13900000001"));
    topUp(m, 10000, 0);
    PgConnection &pg = *ServerConnectionOf(conn);
    MemberSalePart part;
    part.memberId = m;
    part.balanceFen = 6000;
    part.moneyFen = 4000;
    part.pointsPerYuan = 1;
    const auto send = [&](const QString &saleKey) {
        QStringList statements{QStringLiteral("BEGIN")};
        statements << MemberSaleStatementsAtOnce(part, saleKey) << QStringLiteral("COMMIT");
        std::vector<PgStep> steps = pg.RunAtOnce(statements);
        for (const PgStep &s : steps)
            if (s.state == PgStep::State::Failed) {
                RollBackFailed(conn);
                return MemberStopText(s.sqlState, s.message).value_or(QStringLiteral("(failed) ") + s.error);
            }
        return QStringLiteral("(written)");
    };
    EXPECT_EQ(send(QStringLiteral("51")), QStringLiteral("(written)"));
    EXPECT_EQ(MemberBalanceFen(conn, m), 4000);
    EXPECT_EQ(MemberPoints(conn, m), 40);
    EXPECT_EQ(send(QStringLiteral("52")), QStringLiteral("会员储值余额不足! 余额 ¥40.00"));
    EXPECT_EQ(MemberBalanceFen(conn, m), 4000);
    EXPECT_EQ(MemberPoints(conn, m), 40); // the earning after the stop was skipped
    ASSERT_EQ(refusal([&] { SetMemberDisabled(conn, m, true); }), QStringLiteral("(written)"));
    part.balanceFen = 1;
    EXPECT_EQ(send(QStringLiteral("53")), kMemberDisabled);
    EXPECT_EQ(refusal([&] { ReverseSaleMemberRows(conn, 51); }), QStringLiteral("(written)"));
    EXPECT_EQ(MemberBalanceFen(conn, m), 10000);
}

// A top-up of ¥300 with ¥60 bonus, refunded ¥100 then ¥200: the bonus goes back 20 then 40, and
// a refund the balance cannot cover is refused with the figures named.
TEST_P(MemberLedger, ATopUpRefundGivesPrincipalBackAndTakesItsBonusBackInProportion)
{
    const qint64 m = member(QStringLiteral("李四"), QStringLiteral("880001"), QStringLiteral("13900000001"));
    const qint64 t = topUp(m, 30000, 6000, QStringLiteral("微信"));
    EXPECT_EQ(refusal([&] { RefundTopUp(conn, t, 10000, QString(), QStringLiteral("顾客要求")); }),
              QStringLiteral("(written)"));
    EXPECT_EQ(MemberBalanceFen(conn, m), 36000 - 10000 - 2000);
    MemberSalePart part;
    part.memberId = m;
    part.balanceFen = 500;
    ASSERT_EQ(refusal([&] { ApplyMemberSale(conn, 9, part); }), QStringLiteral("(written)"));
    EXPECT_EQ(refusal([&] { RefundTopUp(conn, t, 20000, QString(), QString()); }),
              QStringLiteral("会员储值余额 ¥235.00 不足以退回本金 ¥200.00 并收回赠送 ¥40.00，不能退充值!"));
    EXPECT_EQ(refusal([&] { RefundTopUp(conn, t, 20001, QString(), QString()); }),
              QStringLiteral("退回金额超过此次充值尚未退回的本金 ¥200.00!"));
    EXPECT_EQ(refusal([&] { RefundTopUp(conn, t, 19500, QString(), QString()); }), QStringLiteral("(written)"));
    EXPECT_EQ(MemberBalanceFen(conn, m), 23500 - 19500 - 3900);

    const QList<MethodTopUps> day = TopUpsByMethod(conn, QDate::currentDate());
    ASSERT_EQ(day.size(), 4);
    EXPECT_EQ(day[1].method, QStringLiteral("微信"));
    EXPECT_EQ(day[1].toppedUpFen, 30000);
    EXPECT_EQ(day[1].refundedFen, 29500);
    EXPECT_EQ(day[0].NetFen(), 0);
    EXPECT_EQ(StoredValueLiabilityAt(conn, QDateTime::currentDateTime().addSecs(5)), 100);
    EXPECT_EQ(StoredValueLiabilityAt(conn, QDateTime(QDate(2020, 1, 1), QTime(0, 0))), 0);
}

// A top-up above the card's limit is refused with the limit named.
TEST_P(MemberLedger, ATopUpAboveTheCardsLimitIsRefusedWithTheLimitNamed)
{
    const qint64 named = member(QStringLiteral("李四"), QStringLiteral("880001"), QStringLiteral("13900000001"));
    const qint64 anonymous = member(QStringLiteral("散客"), QStringLiteral("880002"), QString(), false);
    MemberSettings limits;
    limits.registeredLimitFen = 500000;
    limits.unregisteredLimitFen = 100000;
    const auto top = [&](qint64 who, qint64 principal, qint64 bonus) {
        return refusal([&] { RecordTopUp(conn, {who, principal, bonus, QStringLiteral("现金"), QString()}, limits); });
    };
    EXPECT_EQ(top(anonymous, 90000, 10000), QStringLiteral("(written)"));
    EXPECT_EQ(top(anonymous, 1, 0), QStringLiteral("充值后余额 ¥1000.01 将超过非实名卡的储值上限 ¥1000.00，不能充值!"));
    EXPECT_EQ(top(named, 450000, 50001),
              QStringLiteral("充值后余额 ¥5000.01 将超过实名卡的储值上限 ¥5000.00，不能充值!"));
    EXPECT_EQ(top(named, 450000, 50000), QStringLiteral("(written)"));
    EXPECT_EQ(top(named, 100, 0).left(5), QStringLiteral("充值后余额"));
    EXPECT_EQ(TopUpProblem(QStringLiteral("abc"), QString(), QStringLiteral("现金")),
              QStringLiteral("请填写大于 0 的充值金额!"));
    EXPECT_EQ(TopUpProblem(QStringLiteral("10"), QString(), QStringLiteral("赊账")),
              QStringLiteral("请选择付款方式（现金、微信、支付宝或银行卡）!"));
}

// The statement of March: 期初 from the rows before it, March's rows with the balance after each,
// 期末 = 期初 + 收入 − 支出, as the ledger's own sums say; April's rows stay out. The liability at the
// end of March counts the same rows.
TEST_P(MemberLedger, TheStatementOfAPeriodAgreesWithTheLedgerAndTheLiabilityAtItsEnd)
{
    const qint64 li = member(QStringLiteral("李四"), QStringLiteral("880001"), QStringLiteral("13900000001"));
    const qint64 wang = member(QStringLiteral("王五"), QStringLiteral("880002"), QStringLiteral("13900000002"));
    struct R {
        qint64 member;
        const char *time, *kind, *amount, *method;
    };
    const R rows[] = {
        {li, "2026-02-20 10:00:00", "充值本金", "300", "现金"},
        {li, "2026-02-20 10:00:00", "赠送", "30", nullptr},
        {li, "2026-03-01 09:00:00", "消费", "-45.5", nullptr},
        {wang, "2026-03-02 09:00:00", "充值本金", "100", "微信"},
        {li, "2026-03-15 18:30:00", "充值本金", "200", "银行卡"},
        {li, "2026-03-31 23:59:59", "消费", "-0.01", nullptr},
        {li, "2026-04-01 00:00:00", "消费", "-100", nullptr},
    };
    for (const R &r : rows)
        conn.Execute(QStringLiteral("insert into 储值流水(会员ID,时间,类型,金额,付款方式,用户) values(") +
                     QString::number(r.member) + u',' + QuotedStr(QString::fromUtf8(r.time)) + u',' +
                     QuotedStr(QString::fromUtf8(r.kind)) + u',' + QString::fromUtf8(r.amount) + u',' +
                     (r.method ? QuotedStr(QString::fromUtf8(r.method)) : QStringLiteral("NULL")) +
                     QStringLiteral(",'张三')"));
    Query q(&conn, QStringLiteral("statement"));
    // Each engine's own text, and on the server the file's too: the same rows and figures.
    for (const bool serverText : {OnServer(), false}) {
        q.Reopen(MemberStatementStatement(li, QDate(2026, 3, 1), QDate(2026, 3, 31), serverText));
        ASSERT_EQ(q.RecordCount(), 5);
        const char *kinds[] = {"期初余额", "消费", "充值本金", "消费", "期末余额"};
        const double balances[] = {330, 284.5, 484.5, 484.49, 484.49};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(q.Text(i, 1), QString::fromUtf8(kinds[i])) << i;
            EXPECT_NEAR(q.Number(i, 4), balances[i], 1e-9) << i;
        }
        EXPECT_NEAR(q.Number(1, 3), 45.5, 1e-9); // 支出
        EXPECT_NEAR(q.Number(2, 2), 200, 1e-9);  // 收入
        EXPECT_EQ(q.Text(2, 5), QStringLiteral("银行卡"));
    }
    const MemberStatementFigures f = ReadMemberStatementFigures(conn, li, QDate(2026, 3, 1), QDate(2026, 3, 31));
    EXPECT_EQ(f.openingFen, 33000);
    EXPECT_EQ(f.inFen, 20000);
    EXPECT_EQ(f.outFen, 4551);
    EXPECT_EQ(f.closingFen, f.openingFen + f.inFen - f.outFen);

    q.Reopen(LiabilityStatement(QDate(2026, 3, 31)));
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName(QStringLiteral("卡号")).AsString(), QStringLiteral("880001"));
    EXPECT_NEAR(q.FieldByName(QStringLiteral("储值余额")).AsFloat(), 484.49, 1e-9);
    EXPECT_EQ(StoredValueLiabilityAt(conn, QDateTime(QDate(2026, 3, 31), QTime(23, 59, 59))), 48449 + 10000);
    const QList<MethodTopUps> march15 = TopUpsByMethod(conn, QDate(2026, 3, 15));
    EXPECT_EQ(march15[3].method, QStringLiteral("银行卡"));
    EXPECT_EQ(march15[3].toppedUpFen, 20000);
    EXPECT_EQ(march15[0].toppedUpFen + march15[1].toppedUpFen + march15[2].toppedUpFen, 0);

    // The window's list, filtered by what was typed, with today's balances.
    const struct {
        const char *typed;
        int rows;
    } filters[] = {{"", 2}, {"8800", 2}, {"王", 1}, {"00002", 1}, {"%", 0}, {"' or '1'='1", 0}, {"%1", 0}};
    for (const auto &f : filters) {
        q.Reopen(MemberListStatement(QString::fromUtf8(f.typed)));
        EXPECT_EQ(q.RecordCount(), f.rows) << f.typed;
    }
    q.Reopen(MemberListStatement(QStringLiteral("李")));
    EXPECT_NEAR(q.FieldByName(QStringLiteral("储值余额")).AsFloat(), 384.49, 1e-9);
}

// Typed text goes into the rows as typed: a remark, a reason, a card code with quotes and percent
// signs is stored and read back unchanged, and finds its member.
TEST_P(MemberLedger, AMemberPriceForANameNoVarietyHasIsRefusedAndTheLevelStaysAsItWas)
{
    LevelFields typo;
    typo.name = QStringLiteral("银卡");
    typo.discountPercent = 95;
    typo.pointsPerYuan = 1;
    typo.memberPrices.insert(QStringLiteral("A001"), 180); // a lot number typed for the variety
    qint64 id = -1;
    EXPECT_EQ(refusal([&] { id = SaveLevel(conn, -1, typo); }),
              "会员价中的品种“A001”不在品种管理中，请检查品种名称（或先在茶叶参数中添加）!");
    Query q(&conn, QStringLiteral("levels"));
    q.Reopen(QStringLiteral("Select count(*) From 会员等级 where 名称 = '银卡'"));
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
}

TEST_P(MemberLedger, TypedTextIsStoredAsTypedAndChangesNoStatement)
{
    const QString texts[] = {"%1", "%2 %9", "%L1", "%%", "%", "O'Brien", "a'; delete from 会员; --"};
    int n = 0;
    for (const QString &text : texts) {
        const QString card =
            QStringLiteral("C") + QString::number(++n) + QString(text).remove(u' '); // a card holds no blank
        const qint64 m = member(QStringLiteral("客户") + text, card, QString());
        ASSERT_GT(m, 0) << text.toStdString();
        qint64 topUpId = -1;
        ASSERT_EQ(refusal([&] {
                      topUpId = RecordTopUp(conn, {m, 1000, 0, QStringLiteral("现金"), text}, MemberSettings());
                  }),
                  QStringLiteral("(written)"));
        ASSERT_EQ(refusal([&] { AdjustPoints(conn, m, 5, text); }), QStringLiteral("(written)"));
        Query q(&conn, QStringLiteral("read back"));
        q.Reopen(QStringLiteral("Select 备注 From 储值流水 where ID = ") + QString::number(topUpId));
        EXPECT_EQ(q.Text(0, 0), text);
        q.Reopen(QStringLiteral("Select 备注 From 积分流水 where 会员ID = ") + QString::number(m));
        EXPECT_EQ(q.Text(0, 0), text);
        const std::optional<MemberInfo> found = FindMember(conn, card);
        ASSERT_TRUE(found) << text.toStdString();
        EXPECT_EQ(found->customer, QStringLiteral("客户") + text);
        EXPECT_EQ(found->balanceFen, 1000);
    }
    EXPECT_EQ(rows(tables::Members), qint64(std::size(texts)));
}

} // namespace
