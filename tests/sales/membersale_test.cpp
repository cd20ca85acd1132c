#include "datalayer/clientstate.h"
#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/query.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "datalayer/transaction.h"
#include "finance/dayclose.h"
#include "printing/receiptdoc.h"
#include "printing/receiptsettings.h"
#include "members/memberbook.h"
#include "members/memberledger.h"
#include "sales/customers.h"
#include "sales/memberpayment.h"
#include "sales/salereceipt.h"
#include "sales/salerecordstatements.h"
#include "sales/salestatements.h"
#include "tests/postgres/counterbook.h"

namespace {

// Top-ups are dated when they are made: the day is today.
const QDate kDay = QDate::currentDate();

// A book with a lot of 龙井 at 100 a kg and a level that pays 90% and earns a point a yuan.
class MemberSale : public CounterBook {
protected:
    void SetUp() override
    {
        CounterBook::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Client().currentUser = QStringLiteral("admin");
        conn().Execute(
            "insert into 库存管理(编号,品种,毛净茶,总重量,剩余重量,销售单价) values('L1','龙井','净茶',50,50,100)");
        lotId = conn().LastInsertId();
        conn().Execute(StockLineStatement(lotId, 50, stockkind::Intake, {tables::Stock, lotId}, "admin"));
        LevelFields gold;
        gold.name = QStringLiteral("金卡");
        gold.discountPercent = 90;
        gold.pointsPerYuan = 1;
        ASSERT_EQ(RunTogether(conn(), [&] { levelId = SaveLevel(conn(), -1, gold); }), Together::Done)
            << conn().LastError().toStdString();
    }

    qint64 member(const QString &name, const QString &card)
    {
        conn().Execute("insert into 通讯管理(名称,手机,类型) values(" + QuotedStr(name) + ",'13900000000','客户')");
        MemberFields f;
        f.customerId = conn().LastInsertId();
        f.cardCode = card;
        f.levelId = levelId;
        f.registered = true;
        qint64 id = -1;
        EXPECT_EQ(RunTogether(conn(), [&] { id = AddMember(conn(), f); }), Together::Done)
            << conn().LastError().toStdString();
        return id;
    }
    void topUp(qint64 memberId, qint64 fen, const QString &method = kCash)
    {
        TopUp t;
        t.memberId = memberId;
        t.principalFen = fen;
        t.method = method;
        ASSERT_EQ(RunTogether(conn(), [&] { RecordTopUp(conn(), t, MemberSettings()); }), Together::Done)
            << conn().LastError().toStdString();
    }
    // A sale of weight kg at 90 a kg (the member's price) to the member: received in full,
    // fromBalance of it from the stored value, the rest by method.
    SaleFields sale(qint64 memberId, const QString &weight, double fromBalance, const QString &method = kCash)
    {
        SaleFields s;
        s.lotNumber = QStringLiteral("L1");
        s.variety = QStringLiteral("龙井");
        s.customer = QStringLiteral("会员甲");
        s.date = kDay;
        s.unitPrice = QStringLiteral("90");
        s.weight = weight;
        s.amount = SaleAmount(s.unitPrice, weight);
        s.received = s.amount;
        s.rawNet = QStringLiteral("净茶");
        s.memberId = memberId;
        s.fromBalance = fromBalance;
        s.pointsPerYuan = 1;
        s.paymentMethod = StoredMethod(method, StrToFloat(s.received), fromBalance);
        return s;
    }
    double number(const QString &sql)
    {
        Query q(&conn(), "number");
        q.Reopen(sql);
        return q.IsEmpty() || q.Fields(0).IsNull() ? 0 : q.Number(0, 0);
    }
    double balance(qint64 m) { return double(MemberBalanceFen(conn(), m)) / 100; }
    // The ledgers' sums as rows, apart from the core's own figure.
    double ledgerSum(qint64 m)
    {
        return ToFen(number("select sum(金额) from 储值流水 where 会员ID = " + QString::number(m)));
    }
    double pointsSum(qint64 m) { return number("select sum(积分) from 积分流水 where 会员ID = " + QString::number(m)); }

    qint64 lotId = -1, levelId = -1;
};
RUN_ON_BOTH_ENGINES(MemberSale);

} // namespace

// Part from the stored value and part in cash, in the sale's transaction: the balance falls by the
// part, points are earned on the cash alone, the sale's row says both; a spend above the balance
// and a disabled member's are refused with nothing stored: no sale, no stock taken, no ledger row.
TEST_P(MemberSale, ASplitPaymentSpendsTheBalanceAndARefusedSpendStoresNothing)
{
    const qint64 m = member(QStringLiteral("会员甲"), QStringLiteral("880001"));
    topUp(m, 20000); // ￥200
    // the counter reads the member's customer kind by name on either engine
    Query kind(&conn(), "kind");
    kind.Reopen(CustomerKindStatement(QStringLiteral("会员甲")));
    EXPECT_EQ(kind.RecordCount(), 1);
    ASSERT_EQ(RecordSale(sale(m, "2", 120.5), lotId, conn()), Together::Done) << conn().LastError().toStdString();
    EXPECT_DOUBLE_EQ(balance(m), 79.5);
    EXPECT_DOUBLE_EQ(ledgerSum(m), 79.5);
    EXPECT_EQ(MemberPoints(conn(), m), 59); // ￥59.50 in cash: 59 whole points
    EXPECT_DOUBLE_EQ(number("select 储值支付 from 销售记录"), 120.5);
    EXPECT_DOUBLE_EQ(number("select 积分 from 销售记录"), 59);
    EXPECT_EQ(number("select count(*) from 销售记录 where 付款方式 = '现金'"), 1);
    // a reprint from 销售记录 reads the parts and the points back, not balances that move on
    Query stored(&conn(), "sale");
    stored.Reopen("select * from 销售记录");
    const SaleReceipt reprint = ReceiptForRecord(stored, "admin", QDateTime());
    ASSERT_TRUE(reprint.member.has_value());
    EXPECT_DOUBLE_EQ(reprint.member->fromBalance, 120.5);
    EXPECT_EQ(reprint.member->pointsEarned, 59);
    EXPECT_FALSE(reprint.member->balancesKnown);

    struct Case {
        const char *what, *weight;
        double fromBalance;
        bool disable;
        const char *told;
    };
    const Case cases[] = {
        {"above the balance", "1", 80, false, "79.50"},
        {"all of it above the balance", "1", 90, false, "79.50"},
        {"a disabled member", "0.5", 10, true, "停用"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.disable)
            ASSERT_EQ(RunTogether(conn(), [&] { SetMemberDisabled(conn(), m, true); }), Together::Done);
        const double rows = number("select count(*) from 储值流水") + number("select count(*) from 积分流水");
        const SaleFields s = sale(m, QString::fromUtf8(c.weight), c.fromBalance);
        EXPECT_EQ(RecordSale(s, lotId, conn()), Together::Refused);
        EXPECT_TRUE(conn().LastError().contains(QString::fromUtf8(c.told))) << conn().LastError().toStdString();
        EXPECT_EQ(number("select count(*) from 销售记录"), 1);
        EXPECT_DOUBLE_EQ(number("select 剩余重量 from 库存管理"), 48);
        EXPECT_EQ(number("select count(*) from 储值流水") + number("select count(*) from 积分流水"), rows);
        EXPECT_DOUBLE_EQ(balance(m), 79.5);
    }
}

// 销售记录's correction and deletion reverse what the sale moved through rows of their own and a
// correction writes the part for its new figures: after each, the balance and points are the sums
// the sale's figures give, and the ledgers' rows add up to them.
TEST_P(MemberSale, ACorrectionOrDeletionKeepsTheMembersLedgersInStep)
{
    const qint64 m = member(QStringLiteral("会员甲"), QStringLiteral("880002"));
    topUp(m, 50000); // ￥500
    ASSERT_EQ(RecordSale(sale(m, "2", 100), lotId, conn()), Together::Done) << conn().LastError().toStdString();
    const qint64 id = qint64(number("select max(ID) from 销售记录"));
    const auto loaded = [&] { return RowAsLoaded::Read(conn(), tables::Sales, id); };

    SaleRecordFields f;
    f.rawNet = QStringLiteral("净茶");
    f.variety = QStringLiteral("龙井");
    f.customer = QStringLiteral("会员甲");
    f.date = kDay;
    f.unitPrice = QStringLiteral("90");
    struct Step {
        const char *what, *weight, *method;
        double balance; // what the member holds after it
        qint64 points;
        double fromBalance; // the sale's part from the stored value after it
    };
    const Step steps[] = {
        // 3 kg: 270, 100 still from the balance, 170 in cash earns 170
        {"heavier", "3", "现金", 400, 170, 100},
        // 0.5 kg: 45, the part from the balance falls to what is received
        {"lighter", "0.5", "现金", 455, 0, 45},
        // all from the stored value: 1 kg, 90
        {"all from the balance", "1", "储值", 410, 0, 90},
        // back to cash: nothing from the balance, 90 points
        {"in cash", "1", "微信", 500, 90, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        f.weight = QString::fromUtf8(s.weight);
        f.amount = SaleAmount(f.unitPrice, f.weight);
        f.received = f.amount;
        f.paymentMethod = QString::fromUtf8(s.method);
        ASSERT_EQ(RunTogether(conn(), [&] { ASSERT_EQ(CorrectSale(conn(), f, loaded()), 1); }), Together::Done)
            << conn().LastError().toStdString();
        EXPECT_DOUBLE_EQ(balance(m), s.balance);
        EXPECT_DOUBLE_EQ(ledgerSum(m), s.balance);
        EXPECT_EQ(MemberPoints(conn(), m), s.points);
        EXPECT_EQ(pointsSum(m), s.points);
        EXPECT_DOUBLE_EQ(number("select coalesce(储值支付,0) from 销售记录"), s.fromBalance);
    }
    ASSERT_EQ(RunTogether(conn(), [&] { ASSERT_EQ(DeleteSale(conn(), loaded()), 1); }), Together::Done)
        << conn().LastError().toStdString();
    EXPECT_DOUBLE_EQ(balance(m), 500);
    EXPECT_DOUBLE_EQ(ledgerSum(m), 500);
    EXPECT_EQ(MemberPoints(conn(), m), 0);
    // no row was changed: every one the sale wrote stands beside its reversal
    EXPECT_EQ(number("select count(*) from 储值流水 where 销售ID = " + QString::number(id)) > 2, true);
}

// A day of cash and WeChat top-ups, a sale paid all from the stored value, a split one and a cash
// sale: the drawer expects the cash of sales and top-ups, the takings count the sales however paid,
// the top-ups are no takings, and what is owed to members is the ledger's sum; all to the fen,
// against a recount of the day's own figures, and the same in the close stored and read back.
TEST_P(MemberSale, TheDayCloseCountsTopUpsAndStoredValueApart)
{
    const qint64 a = member(QStringLiteral("会员甲"), QStringLiteral("880003"));
    const qint64 b = member(QStringLiteral("会员乙"), QStringLiteral("880004"));
    topUp(a, 30000);
    topUp(b, 20010, QStringLiteral("微信"));
    const double cashTopUps = 300, wechatTopUps = 200.10;
    // all 90 from the balance; 1.5 kg = 135: 35.55 balance, 99.45 cash; 0.7 kg cash for no member
    ASSERT_EQ(RecordSale(sale(a, "1", 90), lotId, conn()), Together::Done) << conn().LastError().toStdString();
    ASSERT_EQ(RecordSale(sale(b, "1.5", 35.55), lotId, conn()), Together::Done) << conn().LastError().toStdString();
    SaleFields plain = sale(-1, "0.7", 0);
    plain.customer.clear();
    ASSERT_EQ(RecordSale(plain, lotId, conn()), Together::Done) << conn().LastError().toStdString();

    const double fromBalance = 90 + 35.55, cashSales = 99.45 + 63;
    const DayTakings t = ReadDayTakings(conn(), kDay);
    EXPECT_DOUBLE_EQ(t.byMethod[0], cashSales);
    EXPECT_DOUBLE_EQ(t.storedValue, fromBalance);
    EXPECT_DOUBLE_EQ(t.Total(), ToFen(cashSales + fromBalance));
    EXPECT_DOUBLE_EQ(t.topUps[0], cashTopUps);
    EXPECT_DOUBLE_EQ(t.topUps[1], wechatTopUps);
    EXPECT_DOUBLE_EQ(t.outstanding, ToFen(cashTopUps + wechatTopUps - fromBalance));
    EXPECT_DOUBLE_EQ(t.outstanding, ToFen(ledgerSum(a) + ledgerSum(b)));
    EXPECT_DOUBLE_EQ(ExpectedCash(100, t), ToFen(100 + cashSales + cashTopUps));

    qint64 id = -1;
    const DayCloseRecord close =
        MakeDayClose(t, 100, ToFen(100 + cashSales + cashTopUps), 100, "admin", QDateTime(kDay, QTime(20, 0)));
    ASSERT_EQ(RunTogether(conn(), [&] { id = StoreDayClose(conn(), close); }), Together::Done)
        << conn().LastError().toStdString();
    const DayCloseRecord stored = ReadDayClose(conn(), id);
    EXPECT_DOUBLE_EQ(stored.difference, 0);
    EXPECT_DOUBLE_EQ(stored.takings.storedValue, fromBalance);
    EXPECT_DOUBLE_EQ(stored.takings.topUps[0], cashTopUps);
    EXPECT_DOUBLE_EQ(stored.takings.outstanding, t.outstanding);
    EXPECT_DOUBLE_EQ(stored.expected, ExpectedCash(100, t));

    // the Z report: the stored value's takings with the takings, the top-ups apart from them
    QStringList lines;
    for (const ReceiptLine &l : DayCloseDoc(stored, ReceiptSettings(), QDateTime(kDay, QTime(20, 1))).lines)
        lines << l.text.simplified();
    for (const QString &expected : {QStringLiteral("储值消费： ") + ReceiptMoney(fromBalance),
                                    QStringLiteral("收款合计： ") + ReceiptMoney(cashSales + fromBalance),
                                    QStringLiteral("现金充值： ") + ReceiptMoney(cashTopUps),
                                    QStringLiteral("微信充值： ") + ReceiptMoney(wechatTopUps),
                                    QStringLiteral("储值余额： ") + ReceiptMoney(t.outstanding)})
        EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n" << lines.join('\n').toStdString();
}

// A row written at the stroke of midnight is the next day's: the close's stored value outstanding
// leaves it out, as the member window's list and figure at that day's end do.
TEST_P(MemberSale, TheDayCloseOwesMembersWhatTheDayEndedWith)
{
    const qint64 m = member(QStringLiteral("会员甲"), QStringLiteral("880005"));
    topUp(m, 10000);
    conn().Execute("insert into 储值流水(会员ID,类型,金额,备注,用户,时间) values(" + QString::number(m) +
                   ",'调整',50,'次日','admin'," + QuotedStr(DateToStr(kDay.addDays(1)) + " 00:00:00") + ")");
    EXPECT_DOUBLE_EQ(ReadDayTakings(conn(), kDay).outstanding, 100);
    EXPECT_EQ(StoredValueLiabilityAt(conn(), kDay.addDays(1).startOfDay().addSecs(-1)), 10000);
}
