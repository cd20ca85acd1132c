#include "datalayer/paymentmethods.h"
#include "datalayer/query.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "finance/dayclose.h"
#include "finance/settlementstatements.h"
#include "printing/receiptdoc.h"
#include "printing/receiptsettings.h"
#include "sales/salereceipt.h"
#include "datalayer/dialect.h"
#include "sales/salerecordstatements.h"
#include "sales/salestatements.h"
#include "datalayer/transaction.h"
#include "tests/postgres/counterbook.h"

namespace {

const QDate kDay(2026, 12, 2);

SaleFields sale(const QString &method, const QString &received, const QString &customer = QStringLiteral("王'五"))
{
    SaleFields s;
    s.lotNumber = QStringLiteral("L1");
    s.variety = QStringLiteral("龙井");
    s.customer = customer;
    s.date = kDay;
    s.unitPrice = QStringLiteral("100");
    s.weight = QStringLiteral("1");
    s.amount = QStringLiteral("100");
    s.received = received;
    s.rawNet = QStringLiteral("毛茶");
    s.paymentMethod = method;
    return s;
}

class CreditSale : public CounterBook {
protected:
    qint64 lot()
    {
        conn().Execute("insert into 库存管理(编号,品种,供应商,毛净茶,总重量,剩余重量,总金额,实付款) "
                       "values('L1','龙井','茶农','毛茶',10,10,300,300)");
        const qint64 id = conn().LastInsertId();
        conn().Execute(StockLineStatement(id, 10, stockkind::Intake, {tables::Stock, id}, "admin"));
        return id;
    }
    double number(const QString &sql)
    {
        Query q(&conn(), "number");
        q.Reopen(sql);
        return q.IsEmpty() ? -1 : q.Number(0, 0);
    }
};
RUN_ON_BOTH_ENGINES(CreditSale);

QString receiptText(const SaleReceipt &r)
{
    ReceiptSettings settings;
    QString all;
    for (const ReceiptLine &l : SaleReceiptDoc(r, settings).lines)
        all += l.text + u'\n';
    return all;
}

} // namespace

// What the customer did not pay becomes their debt with the sale, in one transaction; the
// drawer expects only the money received, the receipt says what is owed, and the lot's
// settlement counts the sale in full.
TEST_P(CreditSale, WhatIsNotPaidBecomesTheCustomersDebtWithTheSale)
{
    struct Case {
        const char *method, *received;
        double owed, cash;
    };
    const Case cases[] = {{"现金", "100", 0, 100}, {"现金", "60", 40, 60}, {"微信", "30", 70, 0}, {"赊账", "0", 100, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.received);
        conn().Execute("delete from 销售记录");
        conn().Execute("delete from 欠款管理");
        conn().Execute("delete from 库存管理");
        const qint64 l = lot();
        const SaleFields s = sale(QString::fromUtf8(c.method), QString::fromUtf8(c.received));
        ASSERT_EQ(SaleInputProblem(s, "10"), QString());
        ASSERT_EQ(RecordSale(s, l, conn()), Together::Done) << conn().LastError().toStdString();

        EXPECT_DOUBLE_EQ(number("select coalesce(sum(金额),0) from 欠款管理 where 项目 = '欠款' and 客户名称 = '王''五'"),
                         c.owed);
        EXPECT_DOUBLE_EQ(number("select count(*) from 欠款管理"), c.owed > 0 ? 1 : 0);
        EXPECT_DOUBLE_EQ(number("select coalesce(赊欠,0) from 销售记录"), c.owed);
        EXPECT_DOUBLE_EQ(ReadDayTakings(conn(), kDay).byMethod[0], c.cash);
        EXPECT_DOUBLE_EQ(LotProfit(conn(), l).takings, 100);

        Query stored(&conn(), "sale");
        stored.Reopen("select * from 销售记录");
        for (const SaleReceipt &r : {ReceiptForSale(s, "admin", QDateTime()), ReceiptForRecord(stored, "admin", QDateTime())}) {
            EXPECT_DOUBLE_EQ(r.owed, c.owed);
            EXPECT_EQ(receiptText(r).contains(QStringLiteral("欠款：")), c.owed > 0) << receiptText(r).toStdString();
        }
    }
}

// A credit sale corrected or deleted in 销售记录 keeps its debt in step through ledger rows: the
// old debt reversed, the new one written, the first row never edited; moved to another customer,
// the debt moves with it; deleted, nothing is owed.
TEST_P(CreditSale, ACorrectedOrDeletedCreditSaleKeepsItsDebtInStepThroughTheLedger)
{
    const qint64 l = lot();
    ASSERT_EQ(RecordSale(sale(QStringLiteral("赊账"), QStringLiteral("0")), l, conn()), Together::Done);
    const qint64 id = qint64(number("select max(ID) from 销售记录"));
    const auto owedBy = [&](const char *customer) {
        return number(QStringLiteral("select coalesce(sum(金额),0) from 欠款管理 where 项目 = '欠款' and 客户名称 = ") +
                      QuotedStr(QString::fromUtf8(customer)));
    };
    SaleRecordFields f;
    f.rawNet = QStringLiteral("毛茶");
    f.variety = QStringLiteral("龙井");
    f.customer = QStringLiteral("王'五");
    f.date = kDay;
    f.unitPrice = QStringLiteral("100");
    f.weight = QStringLiteral("2");
    f.amount = QStringLiteral("200");
    f.received = QStringLiteral("50");
    f.paymentMethod = QStringLiteral("现金");
    const auto loaded = [&] { return RowAsLoaded::Read(conn(), tables::Sales, id); };
    ASSERT_EQ(RunTogether(conn(), [&] { ASSERT_EQ(CorrectSale(conn(), f, loaded()), 1); }), Together::Done)
        << conn().LastError().toStdString();
    EXPECT_DOUBLE_EQ(owedBy("王'五"), 150);
    EXPECT_DOUBLE_EQ(number("select 赊欠 from 销售记录"), 150);
    EXPECT_DOUBLE_EQ(number("select 金额 from 欠款管理 where ID = (select min(ID) from 欠款管理)"), 100);

    f.customer = QStringLiteral("李四");
    ASSERT_EQ(RunTogether(conn(), [&] { ASSERT_EQ(CorrectSale(conn(), f, loaded()), 1); }), Together::Done);
    EXPECT_DOUBLE_EQ(owedBy("王'五"), 0);
    EXPECT_DOUBLE_EQ(owedBy("李四"), 150);

    ASSERT_EQ(RunTogether(conn(), [&] { ASSERT_EQ(DeleteSale(conn(), loaded()), 1); }), Together::Done);
    EXPECT_DOUBLE_EQ(owedBy("李四"), 0);
    EXPECT_DOUBLE_EQ(number("select coalesce(sum(金额),0) from 欠款管理"), 0);
    EXPECT_DOUBLE_EQ(number("select count(*) from 欠款管理"), 6); // written, twice reversed and rewritten, reversed
}

// A debt needs a name, and credit receives nothing: the notice comes before any question.
TEST(CreditSaleInput, ADebtNeedsACustomerAndCreditReceivesNothing)
{
    struct Case {
        SaleFields sale;
        QString problem;
    };
    const Case cases[] = {
        {sale(kCredit, "0", "  "), kOwedNeedsCustomer},
        {sale(kCash, "60", ""), kOwedNeedsCustomer},
        {sale(kCredit, "40"), kCreditReceivesNothing},
        {sale(kCash, "100", ""), QString()},
        {sale(kCredit, "0"), QString()},
        {sale(QStringLiteral("欠条"), "0"), QStringLiteral("付款方式只能选择现金、微信、支付宝、银行卡、赊账或储值!")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SaleInputProblem(c.sale, "10"), c.problem) << c.sale.paymentMethod.toStdString();
}

namespace {

// A weight typed over after "=" is sold at its own total; what was received follows it where the
// sale was paid in full, a credit sale still receives nothing, and an amount agreed for the old
// total is proposed anew for the clerk to check.
TEST(CreditSaleInput, ARetypedWeightKeepsWhatACreditSaleReceivedAndHasAnAgreedAmountChecked)
{
    struct Case {
        const char *method, *received, *receivedAfter;
        Repriced repriced;
    };
    for (const Case c : {Case{"现金", "62.25", "75.00", Repriced::FollowedTheWeight},
                         Case{"赊账", "0", "0", Repriced::FollowedTheWeight},
                         Case{"现金", "50", "75.00", Repriced::ReceivedToCheck},
                         Case{"微信", "62.25", "75.00", Repriced::FollowedTheWeight}}) {
        SaleFields sale;
        sale.unitPrice = QStringLiteral("150");
        sale.weight = QStringLiteral("0.5");
        sale.amount = QStringLiteral("62.25"); // worked out for 0.415 kg
        sale.received = QString::fromUtf8(c.received);
        sale.paymentMethod = QString::fromUtf8(c.method);
        EXPECT_EQ(RepriceStaleTotal(sale), c.repriced) << c.method << ' ' << c.received;
        EXPECT_EQ(sale.amount, "75.00");
        EXPECT_EQ(sale.received, QString::fromUtf8(c.receivedAfter)) << c.method << ' ' << c.received;
    }
    SaleFields current;
    current.unitPrice = QStringLiteral("150");
    current.weight = QStringLiteral("0.5");
    current.amount = QStringLiteral("75");
    current.received = QStringLiteral("70");
    EXPECT_EQ(RepriceStaleTotal(current), Repriced::Current);
    EXPECT_EQ(current.received, "70"); // a total that stands keeps what the clerk typed
}

} // namespace
