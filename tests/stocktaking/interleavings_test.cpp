#include "tests/stocktaking/countbook.h"
#include "tests/support/scalerig.h"
#include "tests/support/stockcheck.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <optional>

namespace {
class Interleavings : public CountBook {};
RUN_ON_BOTH_ENGINES(Interleavings);

double grams(QRandomGenerator &random, int from, int to)
{
    return random.bounded(from, to + 1) / 1000.0;
}

// What a lot should hold, kept beside the books by the test.
struct LotModel {
    qint64 id = -1;
    QString number;
    double book = 0;
    std::optional<double> counted; // the weighing that stands
    double bookAtWeighing = 0;
    double soldAfter = 0;
};

// A counter process of the test, started again after a kill as the clerk starts the program.
QProcess *startWorker(QObject *owner, const QStringList &args)
{
    auto *p = new QProcess(owner);
    p->start(QStringLiteral(STOCKTAKE_WORKER), args);
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
}
} // namespace

// Sales on a second connection, weighings and the posting come in random order, many times over;
// each lot ends at counted − sold after its weighing, or, where that is below zero, the posting
// is refused whole until the lot is weighed again.
TEST_P(Interleavings, RandomSalesWeighingsAndPostingsEndAtCountedLessSoldAfterTheWeighing)
{
    auto seller = OpenCounter();
    // Nothing is killed here: the file's flush at each commit would only make the runs slow.
    if (!OnServer())
        for (Connection *c : {&conn(), seller.get()})
            c->ExecuteNative("PRAGMA synchronous = OFF");
    QRandomGenerator random(20260531);
    const int runs = OnServer() ? 60 : 100;
    int refusedPostings = 0, refusedSales = 0;
    for (int run = 0; run < runs; ++run) {
        std::vector<LotModel> lots(4);
        QStringList numbers;
        for (size_t i = 0; i < lots.size(); ++i) {
            lots[i].number = "R" + QString::number(run) + "-" + QString::number(i);
            lots[i].book = grams(random, 500, 4000);
            lots[i].id = MakeLot(conn(), lots[i].number, lots[i].book, 100);
            numbers << lots[i].number;
        }
        const qint64 count = Open({CountScopeKind::Picked, {}, numbers});
        auto sell = [&](LotModel &lot) {
            const double w = grams(random, 1, 1500);
            const Together outcome = Sell(*seller, lot.id, lot.number, w);
            ASSERT_NE(outcome, Together::Failed) << seller->LastError().toStdString();
            ASSERT_EQ(outcome == Together::Done, w <= lot.book + 1e-9) << lot.number.toStdString();
            if (outcome == Together::Refused) {
                ++refusedSales;
                return;
            }
            lot.book = RoundToGram(lot.book - w);
            lot.soldAfter = RoundToGram(lot.soldAfter + w);
        };
        auto weigh = [&](LotModel &lot) {
            const double counted = std::max(0.0, RoundToGram(lot.book + grams(random, 0, 1000) - 0.6));
            ASSERT_EQ(Count(conn(), count, lot.number, counted), "");
            EXPECT_EQ(Number(conn(), "Select 账面重量 From 盘点明细 Where 已替换 = false And 盘点ID = " + QString::number(count) +
                                         " And 库存ID = " + QString::number(lot.id)),
                      lot.book);
            lot.counted = counted;
            lot.bookAtWeighing = lot.book;
            lot.soldAfter = 0;
        };
        for (int step = random.bounded(0, 14); step > 0; --step) {
            LotModel &lot = lots[size_t(random.bounded(int(lots.size())))];
            random.bounded(2) ? sell(lot) : weigh(lot);
        }
        const Uncounted uncounted = random.bounded(2) ? Uncounted::Zero : Uncounted::Leave;
        for (;;) {
            QStringList below;
            for (const LotModel &lot : lots)
                if (lot.counted && *lot.counted < lot.soldAfter)
                    below << lot.number;
            const QString refusal = Post(conn(), count, uncounted);
            if (below.isEmpty()) {
                ASSERT_EQ(refusal, "");
                break;
            }
            ++refusedPostings;
            for (const QString &n : below)
                EXPECT_TRUE(refusal.contains(n + "（")) << refusal.toStdString();
            for (LotModel &lot : lots) {
                EXPECT_EQ(Remaining(conn(), lot.id), lot.book) << "a refused posting moved " << lot.number.toStdString();
                if (below.contains(lot.number))
                    weigh(lot);
            }
        }
        for (LotModel &lot : lots) {
            lot.book = lot.counted ? RoundToGram(*lot.counted - lot.soldAfter) : uncounted == Uncounted::Zero ? 0 : lot.book;
            lot.counted.reset();
        }
        for (int step = random.bounded(0, 4); step > 0; --step)
            sell(lots[size_t(random.bounded(int(lots.size())))]);
        for (const LotModel &lot : lots)
            ASSERT_EQ(Remaining(conn(), lot.id), lot.book) << "run " << run << ", " << lot.number.toStdString();
    }
    EXPECT_GT(refusedPostings, 0);
    EXPECT_GT(refusedSales, 0);
    ExpectStockJournalBalanced(conn());
}

// The same with real counter processes: one sells from every lot of the count without pause
// while the test weighs them in random order and posts; in some runs the seller is killed and
// started again, in others the posting runs in a process killed at a random moment. Nothing is
// ever half posted, and each lot ends at counted − what its journal took after the weighing.
TEST_P(Interleavings, ASecondCounterProcessSellsWhileEitherIsKilled)
{
    QRandomGenerator random(20260601);
    const QString engine = OnServer() ? QStringLiteral("server") : QStringLiteral("file");
    for (int run = 0; run < 4; ++run) {
        const bool killSeller = run % 2 == 0, killPoster = run >= 1;
        QStringList numbers, sellArgs{"sell", engine, Book(), QString::number(random.generate()), "100000"};
        QList<qint64> ids;
        for (int i = 0; i < 30; ++i) {
            numbers << "P" + QString::number(run) + "-" + QString::number(i);
            ids << MakeLot(conn(), numbers.back(), 20);
            sellArgs << QString::number(ids.back());
        }
        const qint64 count = Open({CountScopeKind::Picked, {}, numbers});
        QProcess *seller = startWorker(nullptr, sellArgs);
        std::unique_ptr<QProcess> ownSeller(seller);
        // The seller is at work before the first weighing.
        const double soldBefore = Number(conn(), "Select count(*) From 销售记录");
        ASSERT_TRUE(WaitFor([&] { return Number(conn(), "Select count(*) From 销售记录") > soldBefore; }, 20000))
            << seller->readAllStandardError().toStdString();
        QList<int> order;
        for (int i = 0; i < ids.size(); ++i)
            order.insert(random.bounded(int(order.size()) + 1), i);
        for (int i : order) {
            if (killSeller && random.bounded(8) == 0) {
                seller->kill(); // SIGKILL, mid-sale or between two
                seller->waitForFinished(10000);
                seller->start(QStringLiteral(STOCKTAKE_WORKER), sellArgs);
                ASSERT_TRUE(seller->waitForStarted(10000));
            }
            // Counted a little above the book, so that the sales to come rarely outrun it.
            const double counted = RoundToGram(Remaining(conn(), ids[i]) + grams(random, 0, 2000));
            ASSERT_EQ(Count(conn(), count, numbers[i], counted), "");
        }
        // The posting must have a sale after a weighing to step over: on a loaded machine the seller
        // (perhaps just started again) may not have sold since the last weighings yet.
        const QString soldAfterWeighing =
            "Select count(*) From 库存变动 j Join 盘点明细 d On d.库存ID = j.库存ID And j.ID > d.变动键 "
            "Where j.类型 = '销售' And d.盘点ID = " + QString::number(count);
        ASSERT_TRUE(WaitFor([&] { return Number(conn(), soldAfterWeighing) > 0; }, 20000))
            << seller->readAllStandardError().toStdString();
        const QStringList postArgs{"post", engine, Book(), QString::number(count), random.bounded(2) ? "zero" : "leave"};
        for (int attempt = 0;; ++attempt) {
            std::unique_ptr<QProcess> poster(startWorker(nullptr, postArgs));
            if (killPoster && attempt < 3) {
                QThread::msleep(random.bounded(0, 400));
                poster->kill();
            }
            ASSERT_TRUE(poster->waitForFinished(60000));
            const QString said = QString::fromUtf8(poster->readAllStandardOutput()).trimmed();
            if (poster->exitStatus() == QProcess::NormalExit)
                ASSERT_EQ(poster->exitCode(), 0) << poster->readAllStandardError().toStdString();
            // All or nothing: posted with one 盘点 line per line that differs, or open without any.
            const QString state = Number(conn(), "Select count(*) From 盘点单 Where 状态 = '已过账' And ID = " +
                                                     QString::number(count)) == 1
                                      ? countstate::Posted
                                      : countstate::Open;
            const double journalLines =
                Number(conn(), "Select count(*) From 库存变动 j Join 盘点明细 d On d.ID = j.来源ID Where j.类型 = '盘点' "
                               "And j.来源表 = '盘点明细' And d.盘点ID = " + QString::number(count));
            const double differing =
                Number(conn(), "Select count(*) From 盘点明细 Where 已替换 = false And 差异 <> 0 And 盘点ID = " +
                                   QString::number(count));
            EXPECT_EQ(journalLines, state == countstate::Posted ? differing : 0) << "run " << run;
            if (state == countstate::Posted) {
                EXPECT_TRUE(said == "posted" || said.isEmpty()) << said.toStdString();
                break;
            }
            // A lot that sold past its count is weighed again, as the refusal asks.
            if (said.startsWith("refused"))
                for (int i = 0; i < ids.size(); ++i)
                    if (said.contains(numbers[i] + "（"))
                        ASSERT_EQ(Count(conn(), count, numbers[i], Remaining(conn(), ids[i]) + 1), "");
            ASSERT_LT(attempt, 20);
        }
        seller->kill();
        seller->waitForFinished(10000);
        // Each counted lot: its 盘点 line moved counted − the book at the weighing, and it holds
        // counted plus whatever else its journal wrote after the weighing.
        Query check(&conn(), "lots");
        check.Reopen("Select d.库存ID, d.盘点重量, d.变动键, l.剩余重量, (Select coalesce(sum(j.变动量), 0) From 库存变动 j "
                     "Where j.库存ID = d.库存ID And j.ID > d.变动键 And Not (j.类型 = '盘点' And j.来源ID = d.ID)) "
                     "From 盘点明细 d Join 库存管理 l On l.ID = d.库存ID Where d.已替换 = false And d.盘点ID = " +
                     QString::number(count));
        ASSERT_EQ(check.RecordCount(), ids.size());
        for (int r = 0; r < check.RecordCount(); ++r)
            EXPECT_EQ(RoundToGram(check.Number(r, 1) + check.Number(r, 4)), RoundToGram(check.Number(r, 3)))
                << "run " << run << ", lot " << check.Text(r, 0).toStdString();
        EXPECT_GT(Number(conn(), soldAfterWeighing), 0) << "no sale fell between a weighing and the posting";
        ExpectStockJournalBalanced(conn());
    }
}
