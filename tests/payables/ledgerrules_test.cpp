// The supplier ledger's rules with figures a person can follow, on both engines: the opening
// balances of an older book, allocation oldest first or to the lots picked, what a correction,
// a deletion and a return do, and the writes that are refused.

#include "datalayer/closeddays.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/dialect.h"
#include "datalayer/dialogtexts.h"
#include "datalayer/schema.h"
#include "finance/dayclose.h"
#include "payables/ledgerstatements.h"
#include "postgres/bookmove.h"
#include "postgres/pgconnection.h"
#include "postgres/pgengine.h"
#include "postgres/pgschema.h"
#include "datalayer/query.h"
#include "datalayer/rowasloaded.h"
#include "returns/returnstatements.h"
#include "tests/payables/ledgerbook.h"

#include <QDateTime>
#include <functional>

namespace {

class LedgerRules : public LedgerBook {
protected:
    qint64 owed(const QString &supplier, qint64 lot) { return Fen(LotOwed(conn, supplier, lot)); }
    qint64 balance(const QString &supplier) { return Fen(SupplierBalance(conn, supplier)); }
    QString refusal(const std::function<void()> &work)
    {
        return RunTogether(conn, work) == Together::Refused ? conn.LastError() : QStringLiteral("(written)");
    }
};
RUN_ON_BOTH_ENGINES(LedgerRules);

const QDate kMarch(2026, 3, 1), kApril(2026, 4, 1), kMay(2026, 5, 1);

// Lots of a book from before the ledger, as stored then: number, supplier, 总金额, 实付款, blend.
struct OldLot {
    const char *number, *supplier, *amount, *paid;
    bool blend;
    const char *owed; // the 期初 row the upgrade must write; nullptr: none
};
const OldLot kOldLots[] = {
    {"A1", "甲茶厂", "1000", "600", false, "400"},
    {"A2", "甲茶厂", "500", "500", false, nullptr},        // paid in full
    {"A3", "O'Brien", "80.5", "NULL", false, "80.5"},      // nothing entered as paid
    {"A4", "甲茶厂", "300", "350", false, "-50"},          // paid more than it cost
    {"P1", "", "700", "0", true, nullptr},                 // a blend was bought from no one
    {"J1", "甲茶厂", "900", "0", false, nullptr},          // made by cleaning A1 below
};

// An older book (no ledger yet) gets one 期初 row of 总金额 − 实付款 per bought lot, dated by its
// intake, and only once: the file when it opens, and on the server a book upgraded there as well
// as a file restored onto it.
TEST_P(LedgerRules, AnOlderBookOpensEachBoughtLotWithWhatItStillOwes)
{
    const auto dropLedger = [](Connection &c) {
        c.ExecuteNative(QStringLiteral("DROP TABLE 供应商分摊"));
        c.ExecuteNative(QStringLiteral("DROP TABLE 供应商往来"));
    };
    const auto makeOld = [&](Connection &c) {
        dropLedger(c);
        for (const OldLot &l : kOldLots)
            c.Execute(QStringLiteral("insert into 库存管理(编号,供应商,总金额,实付款,入库日期,配茶) values(") +
                      QuotedStr(QString::fromUtf8(l.number)) + u',' + QuotedStr(QString::fromUtf8(l.supplier)) + u',' +
                      l.amount + u',' + l.paid + QStringLiteral(",'2025-11-20',") + (l.blend ? "true" : "false") + u')');
        c.Execute(QStringLiteral("insert into 毛茶加工(毛茶编号,净茶ID) select 'A1', ID from 库存管理 where 编号 = 'J1'"));
    };
    const auto opened = [](Connection &c) {
        Query q(&c, QStringLiteral("opening"));
        q.Reopen(QStringLiteral("Select r.编号, r.供应商, r.金额, r.日期, r.类型, k.ID - r.库存ID From 供应商往来 r JOIN 库存管理 k ON "
                                "k.编号 = r.编号 Order By r.ID"));
        QStringList rows;
        for (int i = 0; i < q.RecordCount(); ++i)
            rows << q.Text(i, 0) + u'|' + q.Text(i, 1) + u'|' + FormatGeneral(q.Number(i, 2)) + u'|' + q.Text(i, 3).left(10) +
                        u'|' + q.Text(i, 4) + u'|' + FormatGeneral(q.Number(i, 5));
        return rows;
    };
    QStringList expected;
    for (const OldLot &l : kOldLots)
        if (l.owed)
            expected << QString::fromUtf8(l.number) + u'|' + QString::fromUtf8(l.supplier) + u'|' + QString::fromUtf8(l.owed) +
                            QStringLiteral("|2025-11-20|期初|0");

    if (!OnServer()) {
        makeOld(conn);
        conn.Close();
        for (int open = 0; open < 2; ++open) {
            Connection again;
            again.SetDatabase(folder.DatabasePath());
            again.SetExclusive(true);
            again.Open();
            EXPECT_EQ(opened(again), expected) << "open " << open;
        }
        return;
    }
    PgConnection *pg = ServerConnectionOf(conn);
    ASSERT_NE(pg, nullptr);
    {
        Connection file;
        file.SetDatabase(folder.DatabasePath());
        makeOld(file);
    }
    ASSERT_EQ(RestoreFileToServer(folder.DatabasePath(), *pg), QString());
    EXPECT_EQ(opened(conn), expected) << "a file restored onto the server";
    dropLedger(conn);
    UpgradeServerBook(*pg);
    UpgradeServerBook(*pg);
    EXPECT_EQ(opened(conn), expected) << "a book upgraded on the server";
}

// The ledger's answers to a small shop's month, step by step.
TEST_P(LedgerRules, PaymentsPayTheOldestLotsFirstUnlessLotsArePicked)
{
    const QString s = QStringLiteral("甲茶厂");
    const qint64 march = buy(s, QStringLiteral("M1"), 1000, 400, kMarch); // owes 600
    const qint64 april = buy(s, QStringLiteral("M2"), 500, 0, kApril);    // owes 500
    const qint64 may = buy(s, QStringLiteral("M3"), 300, 0, kMay);        // owes 300
    EXPECT_EQ(balance(s), 140000);

    ASSERT_EQ(pay(s, 700, kMay), Together::Done) << conn.LastError().toStdString();
    EXPECT_EQ(owed(s, march), 0);
    EXPECT_EQ(owed(s, april), 40000);
    EXPECT_EQ(owed(s, may), 30000);

    // Picked: the newest lot first, whatever is older.
    ASSERT_EQ(pay(s, 350, kMay, false, {may, april}), Together::Done);
    EXPECT_EQ(owed(s, may), 0);
    EXPECT_EQ(owed(s, april), 35000);

    // More than is owed: refused without the clerk's word, then paid ahead when agreed to.
    EXPECT_EQ(pay(s, 400, kMay), Together::Refused);
    EXPECT_EQ(conn.LastError(), AboveBalanceText(400, 350));
    EXPECT_EQ(pay(s, 400, kMay, false, {}, 300), Together::Refused) << "agreed to another balance";
    ASSERT_EQ(pay(s, 400, kMay, false, {}, 350), Together::Done);
    EXPECT_EQ(balance(s), -5000);
    EXPECT_EQ(owed(s, april), 0);
    // The credit pays the next lot bought.
    const qint64 june = buy(s, QStringLiteral("M4"), 200, 0, QDate(2026, 6, 1));
    EXPECT_EQ(owed(s, june), 15000);

    // A lower 总金额 gives back the 200 paid beyond it, which pays the lot still owed.
    ASSERT_EQ(RunTogether(conn, [&] { CorrectIntake(conn, lotFields(s, QStringLiteral("M1"), 800, 400, kMarch), RowAsLoaded::Read(conn, tables::Stock, march)); }),
              Together::Done);
    EXPECT_EQ(owed(s, march), 0);
    EXPECT_EQ(owed(s, june), 0);
    EXPECT_EQ(balance(s), -5000);

    // Nothing was edited: the old charge was reversed and written anew.
    EXPECT_EQ(number(QStringLiteral("Select count(*) From 供应商往来 where 冲销ID IS NOT NULL and 库存ID = ") + QString::number(march)),
              2);
}

TEST_P(LedgerRules, ACorrectionToAnotherSupplierTakesTheLotAndItsReturnsAlong)
{
    const QString a = QStringLiteral("甲茶厂"), b = QStringLiteral("乙茶行");
    const qint64 lot = buy(a, QStringLiteral("X1"), 1000, 0, kMarch);
    ASSERT_EQ(pay(a, 600, kApril), Together::Done);
    ReturnFields r;
    r.lotNumber = QStringLiteral("X1");
    r.supplier = a;
    r.weight = QStringLiteral("1");
    r.amount = QStringLiteral("100");
    r.date = kApril;
    ASSERT_EQ(RecordReturn(r, lot, conn), Together::Done) << conn.LastError().toStdString();
    EXPECT_EQ(owed(a, lot), 30000);

    ASSERT_EQ(RunTogether(conn, [&] { CorrectIntake(conn, lotFields(b, QStringLiteral("X1"), 1000, 0, kMarch), RowAsLoaded::Read(conn, tables::Stock, lot)); }),
              Together::Done);
    // The lot owes its new supplier 1000 less its return; what was paid to the old one is its credit.
    EXPECT_EQ(owed(b, lot), 90000);
    EXPECT_EQ(balance(b), 90000);
    EXPECT_EQ(owed(a, lot), 0);
    EXPECT_EQ(balance(a), -60000);

    // Withdrawn, the return's credit goes where the lot is now.
    const Withdrawal w = PlanWithdrawal(QString::number(qint64(number(QStringLiteral("Select max(ID) From 退货管理")))), -1, conn);
    ASSERT_EQ(Withdraw(w, conn), Together::Done) << conn.LastError().toStdString();
    EXPECT_EQ(balance(b), 100000);
    EXPECT_EQ(balance(a), -60000);
}

TEST_P(LedgerRules, ADeletedLotTakesBackItsChargesAndItsPaymentPaysTheNext)
{
    const QString s = QStringLiteral("甲茶厂");
    const qint64 first = buy(s, QStringLiteral("D1"), 400, 0, kMarch);
    const qint64 second = buy(s, QStringLiteral("D2"), 400, 100, kApril);
    ASSERT_EQ(pay(s, 400, kApril), Together::Done);
    EXPECT_EQ(owed(s, first), 0);
    EXPECT_EQ(owed(s, second), 30000);
    ASSERT_EQ(RunTogether(conn, [&] { DeleteIntake(conn, RowAsLoaded::Read(conn, tables::Stock, first)); }), Together::Done);
    EXPECT_EQ(owed(s, first), 0);
    EXPECT_EQ(owed(s, second), 0);
    EXPECT_EQ(balance(s), -10000);
}

// Each refusal with its notice, and nothing written by it.
TEST_P(LedgerRules, RefusedWritesSayWhyAndWriteNothing)
{
    const QString s = QStringLiteral("甲茶厂");
    const qint64 lot = buy(s, QStringLiteral("R1"), 400, 0, kMarch);
    const qint64 other = buy(QStringLiteral("乙茶行"), QStringLiteral("R2"), 400, 0, kMarch);
    qint64 paymentId = -1;
    ASSERT_EQ(pay(s, 100, kApril, true, {}, std::nullopt, &paymentId), Together::Done);
    const QString rows = QStringLiteral("Select count(*) From 供应商往来");
    const double before = number(rows);

    SupplierAdjustment raise{s, kApril, 50, -1, QStringLiteral("运费")};
    SupplierAdjustment elsewhere{s, kApril, -50, other, QStringLiteral("折让")};
    const struct {
        const char *what;
        std::function<void()> work;
        QString notice;
    } cases[] = {
        {"an increase of the whole account", [&] { AdjustSupplier(conn, raise); }, kIncreaseNeedsLot},
        {"another supplier's lot", [&] { AdjustSupplier(conn, elsewhere); }, kLotOfAnotherSupplier},
        {"a charge reversed by hand",
         [&] {
             ReverseSupplierRow(conn, qint64(number(QStringLiteral("Select min(ID) From 供应商往来 where 类型 = '进货'"))),
                                QStringLiteral("错"));
         },
         kNotReversible},
        {"a row that is gone", [&] { ReverseSupplierRow(conn, 999999, QStringLiteral("错")); }, Dialogs::kRowGone},
    };
    for (const auto &c : cases)
        EXPECT_EQ(refusal(c.work), c.notice) << c.what;
    EXPECT_EQ(number(rows), before);

    ASSERT_EQ(RunTogether(conn, [&] { ReverseSupplierRow(conn, paymentId, QStringLiteral("录错金额")); }), Together::Done);
    EXPECT_EQ(refusal([&] { ReverseSupplierRow(conn, paymentId, QStringLiteral("再冲")); }), kReversedAlready);
    EXPECT_EQ(owed(s, lot), 40000);

    // A closed day takes no payment, nor the reversal of one of its payments.
    ASSERT_EQ(pay(s, 100, kApril, true, {}, std::nullopt, &paymentId), Together::Done);
    const DayCloseRecord close = MakeDayClose(ReadDayTakings(conn, kApril), 0, 0, 0, "张三", QDateTime::currentDateTime());
    ASSERT_EQ(RunTogether(conn, [&] { StoreDayClose(conn, close); }), Together::Done);
    EXPECT_EQ(pay(s, 10, kApril), Together::Refused);
    EXPECT_EQ(conn.LastError(), ClosedDayNotice(kApril));
    EXPECT_EQ(refusal([&] { ReverseSupplierRow(conn, paymentId, QStringLiteral("错")); }), ClosedDayNotice(kApril));

    // The window's checks, before anything is asked.
    EXPECT_EQ(PaymentProblem(QString(), QStringLiteral("1"), QStringLiteral("现金"), true), QStringLiteral("请选择供应商!"));
    for (const char *amount : {"", "abc", "0", "-5", "0.001"})
        EXPECT_EQ(PaymentProblem(s, QString::fromUtf8(amount), QStringLiteral("现金"), false), QStringLiteral("请输入正确的付款金额!"))
            << amount;
    EXPECT_EQ(PaymentProblem(s, QStringLiteral("5"), QStringLiteral("微信"), true), QStringLiteral("只有现金付款可以从钱箱支出!"));
    EXPECT_EQ(PaymentProblem(s, QStringLiteral("5"), QStringLiteral("赊账"), false), PaymentMethodProblem(QStringLiteral("赊账")));
    EXPECT_EQ(AdjustmentProblem(s, QStringLiteral("5"), QStringLiteral("  ")), QStringLiteral("请输入调整原因!"));
}

} // namespace

namespace {

// The statement's list and its figures agree on both engines: opening row, the period's rows
// under their columns with the balance after each, closing row.
TEST_P(LedgerRules, TheStatementListsThePeriodBetweenItsBalances)
{
    const QString s = QStringLiteral("O'Brien");
    buy(s, QStringLiteral("T0"), 100, 0, QDate(2026, 2, 1));
    const qint64 lot = buy(s, QStringLiteral("T1"), 250.5, 50, kMarch);
    ASSERT_EQ(pay(s, 120, QDate(2026, 3, 9)), Together::Done);
    ASSERT_EQ(RunTogether(conn, [&] { AdjustSupplier(conn, {s, QDate(2026, 3, 10), 5, lot, QStringLiteral("运费")}); }),
              Together::Done);
    buy(s, QStringLiteral("T2"), 70, 0, kApril);
    const StatementFigures f = ReadStatementFigures(conn, s, kMarch, QDate(2026, 3, 31));
    EXPECT_DOUBLE_EQ(f.opening, 100);
    EXPECT_DOUBLE_EQ(f.purchases, 250.5);
    EXPECT_DOUBLE_EQ(f.payments, 170);
    EXPECT_DOUBLE_EQ(f.adjustments, 5);
    EXPECT_DOUBLE_EQ(f.closing, 185.5);

    Query q(&conn, QStringLiteral("statement"));
    q.Reopen(SupplierStatementStatement(s, kMarch, QDate(2026, 3, 31)));
    QStringList rows;
    for (int r = 0; r < q.RecordCount(); ++r) {
        QStringList cells;
        for (const char *c : {"类型", "编号", "进货", "付款", "调整", "余额"})
            cells << (q.IsNull(r, q.FieldIndex(QString::fromUtf8(c))) ? QString() : q.Text(r, q.FieldIndex(QString::fromUtf8(c))));
        rows << cells.join(u'|');
    }
    EXPECT_EQ(rows, (QStringList{"期初余额|||||100", "进货|T1|250.5|||350.5", "进货付款|T1||50||300.5", "付款|||120||180.5",
                                 "调整|T1|||5|185.5", "期末余额|||||185.5"}));
}

} // namespace
