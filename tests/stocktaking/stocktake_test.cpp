#include "datalayer/dialect.h"
#include "tests/stocktaking/countbook.h"
#include "tests/support/stockcheck.h"

#include <QThread>
#include <array>

namespace {
class Stocktake : public CountBook {};
RUN_ON_BOTH_ENGINES(Stocktake);

qint64 lines(Connection &c, const QString &kind)
{
    Query q(&c, QStringLiteral("lines"));
    q.Reopen(QStringLiteral("Select count(*) From 库存变动 Where 类型 = ") + QuotedStr(kind));
    return q.Fields(0).AsInteger();
}
} // namespace

// Which lots a scope takes, and who may open a count over which lots.
TEST_P(Stocktake, AScopeTakesItsLotsAndOpenCountsNeverShareOne)
{
    const qint64 a = MakeLot(conn(), "A1", 5), b = MakeLot(conn(), "B1", 3, 50, "铁观音");
    MakeLot(conn(), "E1", 0);
    const qint64 settled = MakeLot(conn(), "S1", 2);
    conn().Execute("update 库存管理 set 结算 = true where ID = " + QString::number(settled));
    auto scopeOf = [&](qint64 count) {
        Query q(&conn(), "scope");
        q.Reopen("Select 库存ID From 盘点范围 Where 盘点ID = " + QString::number(count) + " Order By 库存ID");
        QList<qint64> ids;
        for (int r = 0; r < q.RecordCount(); ++r)
            ids << q.Cell(r, 0).AsInteger();
        return ids;
    };

    const qint64 all = Open({CountScopeKind::AllInStock, {}, {}});
    EXPECT_EQ(scopeOf(all), (QList<qint64>{a, b})); // no empty lot, no settled one
    // An open count holds its lots: no second count over any of them, by any scope.
    for (const CountScope &scope : {CountScope{CountScopeKind::AllInStock, {}, {}},
                                    CountScope{CountScopeKind::Variety, "铁观音", {}},
                                    CountScope{CountScopeKind::Picked, {}, {"E1", "B1"}}})
        EXPECT_TRUE(Refusal(conn(), [&] { OpenCount(conn(), scope); }).startsWith("以下批次已在未过账的盘点单"));
    EXPECT_EQ(Number(conn(), "Select count(*) From 盘点单"), 1) << "a refused count left a row";

    ASSERT_EQ(Refusal(conn(), [&] { CancelCount(conn(), all); }), "");
    const qint64 tea = Open({CountScopeKind::Variety, "铁观音", {}});
    EXPECT_EQ(scopeOf(tea), QList<qint64>{b});
    const qint64 picked = Open({CountScopeKind::Picked, {}, {" E1 ", "A1", "A1"}}); // a picked empty lot counts
    EXPECT_EQ(scopeOf(picked).size(), 2);

    struct Case {
        CountScope scope;
        const char *refusal;
    } cases[] = {
        {{CountScopeKind::Picked, {}, {"X9"}}, "找不到编号为 X9 的批次!"},
        {{CountScopeKind::Picked, {}, {"S1"}}, "批次 S1 已结算，不能盘点!"},
        {{CountScopeKind::Picked, {}, {" "}}, "请输入要盘点的批次编号!"},
        {{CountScopeKind::Variety, "  ", {}}, "请选择品种!"},
        {{CountScopeKind::Variety, "普洱' or '1'='1", {}}, "没有可盘点的批次!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Refusal(conn(), [&] { OpenCount(conn(), c.scope); }), QString::fromUtf8(c.refusal));
    Client().currentPermission = kOrdinaryUser;
    EXPECT_EQ(Refusal(conn(), [&] { OpenCount(conn(), {CountScopeKind::Picked, {}, {"S1"}}); }),
              "普通用户不能开单、过账或作废盘点单!");
    EXPECT_EQ(Refusal(conn(), [&] { PostCount(conn(), tea, Uncounted::Leave); }), "普通用户不能开单、过账或作废盘点单!");
    EXPECT_EQ(Number(conn(), "Select count(*) From 盘点单"), 3);
}

// A line is the parts weighed less the container's tare, with the frames it was read from; what
// cannot be a weight on the shelf is refused before anything is written.
TEST_P(Stocktake, ALineTakesThePartsLessTheTareAndRefusesWhatCannotBeOnTheShelf)
{
    MakeLot(conn(), "A1", 30, 300);
    MakeLot(conn(), "B1", 1);
    const qint64 count = Open({CountScopeKind::Picked, {}, {"A1"}});
    // A sack over the scale's capacity in two parts, in a 0.75 kg sack.
    ASSERT_EQ(Refusal(conn(), [&] { SaveCountLine(conn(), Weighed(count, "A1", {15.5, 14.25}, 0.75)); }), "");
    Query line(&conn(), "line");
    line.Reopen("Select 盘点重量, 毛重, 皮重, 称重次数, 方式, 原始帧, 账面重量, 差异, 成本单价, 差异金额, 用户 From 盘点明细");
    EXPECT_EQ(line.Number(0, 0), 29);
    EXPECT_EQ(line.Number(0, 1), 29.75);
    EXPECT_EQ(line.Number(0, 2), 0.75);
    EXPECT_EQ(line.Number(0, 3), 2);
    EXPECT_EQ(line.Text(0, 4), countway::Weighed);
    EXPECT_EQ(line.Text(0, 5), "ST,GS,+15.500kg | ST,GS,+14.250kg");
    EXPECT_EQ(line.Number(0, 6), 30);
    EXPECT_EQ(line.Number(0, 7), -1);
    EXPECT_EQ(line.Number(0, 8), 10);  // 300 yuan over 30 kg
    EXPECT_EQ(line.Number(0, 9), -10); // a kilogram lost at the lot's cost
    EXPECT_EQ(line.Text(0, 10), "admin");

    CountLineInput typed = Weighed(count, "A1", {12}, 0, -1);
    typed.typed = true;
    typed.frames.clear();
    struct Case {
        CountLineInput line;
        const char *refusal;
    } cases[] = {
        {Weighed(count, "A1", {0.5}, 0.75), "称得的重量扣除皮重 0.750 kg 后小于零，请检查所选容器!"},
        {Weighed(count, "A1", {-1}), "请输入正确的重量!"},
        {Weighed(count, "A1", {}), "请先称重或输入重量!"},
        {Weighed(count, "", {1}), "请输入批次编号!"},
        {Weighed(count, "B1", {1}), "批次 B1 不在本盘点单中!"},
        {Weighed(count, "A1' or ''='", {1}), "批次 A1' or ''=' 不在本盘点单中!"},
        // Counted already: replacing needs the clerk's yes, given for the line now stored.
        {typed, "此批次在本盘点单中的盘点记录刚被其他柜台更改，请重新输入编号后再称!"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Refusal(conn(), [&] { SaveCountLine(conn(), c.line); }), QString::fromUtf8(c.refusal));
    EXPECT_EQ(Number(conn(), "Select count(*) From 盘点明细"), 1);

    QString problem;
    const CountLot lot = FindCountLot(conn(), count, "A1", &problem);
    EXPECT_EQ(lot.container, "罐");
    EXPECT_EQ(lot.tare, 0.75); // remembered for the lot
    EXPECT_EQ(lot.counted, 29);
    typed.replaces = lot.liveLine;
    ASSERT_EQ(Refusal(conn(), [&] { SaveCountLine(conn(), typed); }), "");
    line.Reopen("Select 盘点重量, 方式, 称重次数, 已替换 From 盘点明细 Order By ID");
    ASSERT_EQ(line.RecordCount(), 2);
    EXPECT_TRUE(line.Cell(0, 3).AsBoolean()); // the earlier line stays, replaced
    EXPECT_EQ(line.Number(1, 0), 12);
    EXPECT_EQ(line.Text(1, 1), countway::Typed);
    EXPECT_EQ(line.Number(1, 2), 0);
    // The same agreement once more: the line it named is no longer the lot's.
    EXPECT_EQ(Refusal(conn(), [&] { SaveCountLine(conn(), typed); }),
              "此批次在本盘点单中的盘点记录刚被其他柜台更改，请重新输入编号后再称!");

    ASSERT_EQ(Post(conn(), count), "");
    EXPECT_EQ(Count(conn(), count, "A1", 5), "此盘点单已过账或作废（可能刚由其他柜台处理），不能再更改!");
    EXPECT_EQ(Post(conn(), count), "此盘点单已过账或作废（可能刚由其他柜台处理），不能再更改!");
    EXPECT_EQ(Number(conn(), "Select 剩余重量 From 库存管理 Where 编号 = 'A1'"), 12);
    EXPECT_EQ(lines(conn(), stockkind::Count), 1) << "posted twice";
    ExpectStockJournalBalanced(conn());
}

// The three events of one lot in every order: a sale of 1 kg from 10 kg, the weighing that finds
// 8.5 kg, the posting. A sale before the weighing is in the book the weighing saw, a sale after
// it is taken from what was counted; a weighing after the posting is refused.
TEST_P(Stocktake, SaleWeighingAndPostingInEveryOrderEndAtCountedLessSoldAfterTheWeighing)
{
    enum Event { Sale, Weighing, Posting };
    struct Case {
        std::array<Event, 3> order;
        double end;
    } cases[] = {
        {{Sale, Weighing, Posting}, 8.5},   {{Weighing, Sale, Posting}, 7.5}, {{Weighing, Posting, Sale}, 7.5},
        {{Sale, Posting, Weighing}, 9},     {{Posting, Sale, Weighing}, 9},   {{Posting, Weighing, Sale}, 9},
    };
    auto seller = OpenCounter();
    int n = 0;
    for (const Case &c : cases) {
        const QString number = "O" + QString::number(++n);
        const qint64 lot = MakeLot(conn(), number, 10);
        const qint64 count = Open({CountScopeKind::Picked, {}, {number}});
        bool posted = false;
        for (Event e : c.order) {
            if (e == Sale)
                ASSERT_EQ(Sell(*seller, lot, number, 1), Together::Done) << seller->LastError().toStdString();
            if (e == Weighing)
                EXPECT_EQ(Count(conn(), count, number, 8.5).isEmpty(), !posted);
            if (e == Posting) {
                ASSERT_EQ(Post(conn(), count), "");
                posted = true;
            }
        }
        EXPECT_EQ(Remaining(conn(), lot), c.end) << number.toStdString();
    }
    ExpectStockJournalBalanced(conn());
}

// A sale still being written when its lot is weighed is in the book the weighing reads: the
// weighing waits for it (the lot's row on the server, the write transaction on the file).
TEST_P(Stocktake, AWeighingWaitsForASaleOfItsLotInFlight)
{
    const qint64 lot = MakeLot(conn(), "F1", 10);
    const qint64 count = Open({CountScopeKind::Picked, {}, {"F1"}});
    auto seller = OpenCounter();
    seller->BeginTransaction();
    MoveStock(*seller, lot, -2, stockkind::Sale, {tables::Sales, 0});
    QString saved = "not run";
    std::unique_ptr<QThread> weighing(QThread::create([&] { saved = Count(conn(), count, "F1", 7); }));
    weighing->start();
    EXPECT_FALSE(weighing->wait(300)) << "the weighing did not wait for the sale";
    seller->Commit();
    ASSERT_TRUE(weighing->wait(30000));
    EXPECT_EQ(saved, "");
    EXPECT_EQ(Number(conn(), "Select 账面重量 From 盘点明细"), 8);
    ASSERT_EQ(Post(conn(), count), "");
    EXPECT_EQ(Remaining(conn(), lot), 7);
    ExpectStockJournalBalanced(conn());
}

// Posting: lots not counted stay or go to 0 as chosen, a lot that sold after its weighing more
// than was counted stops the whole posting until it is weighed again, a closed day takes no
// count, and a lot deleted since its weighing cannot be posted to.
TEST_P(Stocktake, PostingIsAllOrNothingAndTheUncountedStayOrGoToZero)
{
    const qint64 a = MakeLot(conn(), "A1", 10, 200), b = MakeLot(conn(), "B1", 4), c = MakeLot(conn(), "C1", 6, 60);
    auto seller = OpenCounter();
    const qint64 count = Open({CountScopeKind::AllInStock, {}, {}});
    ASSERT_EQ(Count(conn(), count, "A1", 9.5), "");
    ASSERT_EQ(Count(conn(), count, "B1", 1), "");
    ASSERT_EQ(Sell(*seller, b, "B1", 1.5), Together::Done); // more than B1's count left
    ASSERT_EQ(Sell(*seller, c, "C1", 1), Together::Done);
    const QList<UncountedLot> left = UncountedLots(conn(), count);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].number, "C1");
    EXPECT_EQ(left[0].book, 5);

    EXPECT_EQ(Post(conn(), count, Uncounted::Zero),
              "以下批次称重后售出的比盘点的还多，过账后库存将小于零，请重新称重后再过账：B1（盘点 1.000 kg，称重后售出 1.500 kg）");
    EXPECT_EQ(lines(conn(), stockkind::Count), 0);
    EXPECT_EQ(Number(conn(), "Select count(*) From 盘点明细"), 2) << "the zeroing lines of a refused posting stayed";
    EXPECT_EQ(Remaining(conn(), a), 10);

    ASSERT_EQ(Count(conn(), count, "B1", 0), ""); // weighed again: the canister is empty
    conn().Execute("insert into 日结(日期,已撤销) values(" + QuotedStr(DateToStr(QDate::currentDate())) + ", false)");
    EXPECT_TRUE(Post(conn(), count, Uncounted::Zero).contains("已日结"));
    conn().Execute("update 日结 set 已撤销 = true");
    ASSERT_EQ(Post(conn(), count, Uncounted::Zero), "");
    EXPECT_EQ(Remaining(conn(), a), 9.5);
    EXPECT_EQ(Remaining(conn(), b), 0);
    EXPECT_EQ(Remaining(conn(), c), 0);
    EXPECT_EQ(Number(conn(), "Select 差异金额 From 盘点明细 Where 编号 = 'C1'"), -50); // 5 kg at 10 yuan
    EXPECT_EQ(Number(conn(), "Select 方式 = '未盘清零' From 盘点明细 Where 编号 = 'C1'"), 1);
    EXPECT_EQ(lines(conn(), stockkind::Count), 3);

    // Leaving the uncounted as they are, and a lot deleted after its weighing.
    const qint64 d = MakeLot(conn(), "D1", 3), e = MakeLot(conn(), "E1", 2);
    const qint64 second = Open({CountScopeKind::AllInStock, {}, {}});
    ASSERT_EQ(Count(conn(), second, "E1", 2.2), "");
    ASSERT_EQ(RunTogether(conn(), [&] { DeleteLot(conn(), e, stockkind::HandCorrection); }), Together::Done);
    EXPECT_TRUE(Post(conn(), second).endsWith("请作废本盘点单后重新开单：E1"));
    ASSERT_EQ(Refusal(conn(), [&] { CancelCount(conn(), second); }), "");
    const qint64 third = Open({CountScopeKind::AllInStock, {}, {}});
    ASSERT_EQ(Count(conn(), third, "A1", 9.75), "");
    ASSERT_EQ(Post(conn(), third, Uncounted::Leave), "");
    EXPECT_EQ(Remaining(conn(), d), 3);
    EXPECT_EQ(Remaining(conn(), a), 9.75);
    ExpectStockJournalBalanced(conn());
}
