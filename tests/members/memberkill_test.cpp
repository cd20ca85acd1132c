// 10,000 random writes to the members' ledgers on each engine by a counter process killed with
// SIGKILL at random moments. The worker compares every touched balance with its own model after each
// commit; after every kill the book itself is checked: each balance is its rows' sum added up here,
// no member's running balance ever fell below zero, and no sale earned points on what its balance
// or points paid.

#include "datalayer/schema.h"
#include "tests/members/memberbook.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cmath>
#include <iostream>
#include <map>
#include <random>

namespace {

class MemberKill : public MemberBook {
protected:
    void SetUp() override
    {
        MemberBook::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(RunTogether(conn, [&] { conn.Execute(QStringLiteral("update 会员等级 set 积分比例 = 1.5")); }),
                  Together::Done);
        for (int i = 0; i < 6; ++i)
            member(QStringLiteral("会员") + QString::number(i), QStringLiteral("K") + QString::number(i),
                   QStringLiteral("1390000000") + QString::number(i), i % 2 == 0);
    }

    // The book as a kill left it.
    void expectSound()
    {
        for (const QString &table : {tables::StoredValue, tables::Points}) {
            const QString amount = table == tables::StoredValue ? QStringLiteral("金额") : QStringLiteral("积分");
            Query q(&conn, QStringLiteral("rows"));
            q.Reopen(QStringLiteral("Select 会员ID, ") + amount + QStringLiteral(" From ") + table +
                     QStringLiteral(" Order By ID"));
            std::map<qint64, qint64> sum;
            for (int i = 0; i < q.RecordCount(); ++i) {
                const qint64 m = qint64(q.Number(i, 0));
                sum[m] += std::llround(q.Number(i, 1) * (table == tables::StoredValue ? 100 : 1));
                ASSERT_GE(sum[m], 0) << table.toStdString() << " of member " << m << " below zero at row " << i;
            }
            for (const auto &[m, total] : sum)
                EXPECT_EQ(table == tables::StoredValue ? MemberBalanceFen(conn, m) : MemberPoints(conn, m), total);
        }
        // Each standing sale part: earned = floor(money × 1.5), money = total − balance − points.
        Query sales(&conn, QStringLiteral("sale parts"));
        sales.Reopen(QStringLiteral("Select 销售ID, 柜台键, sum(CASE WHEN 类型 = '获得' THEN 积分 ELSE 0 END), "
                                    "sum(CASE WHEN 类型 = '抵扣' THEN -积分 ELSE 0 END), "
                                    "(select coalesce(-sum(金额),0) from 储值流水 s where s.销售ID = p.销售ID and "
                                    "s.柜台键 = p.柜台键 and s.关联ID IS NULL "
                                    "and NOT EXISTS (select 1 from 储值流水 x where x.关联ID = s.ID)) "
                                    "From 积分流水 p where 销售ID IS NOT NULL and 关联ID IS NULL and NOT EXISTS "
                                    "(select 1 from 积分流水 x where x.关联ID = p.ID) "
                                    "Group By 销售ID, 柜台键"));
        for (int i = 0; i < sales.RecordCount(); ++i) {
            const qint64 total = sales.Text(i, 1).mid(1).toLongLong();
            const qint64 earned = std::llround(sales.Number(i, 2)), redeemed = std::llround(sales.Number(i, 3));
            const qint64 spent = std::llround(sales.Number(i, 4) * 100);
            EXPECT_EQ(earned, (total - spent - redeemed) * 150 / 10000)
                << "sale " << sales.Number(i, 0) << " total " << total << " spent " << spent << " redeemed "
                << redeemed;
        }
        // A top-up never gives back more than its principal, and keeps its bonus in proportion.
        Query topUps(&conn, QStringLiteral("top-ups"));
        topUps.Reopen(QStringLiteral(
            "Select t.金额, (select coalesce(-sum(金额),0) from 储值流水 r where r.关联ID = t.ID and r.类型 = "
            "'退充值'), "
            "(select coalesce(sum(金额),0) from 储值流水 b where b.关联ID = t.ID and b.类型 = '赠送' and b.金额 > 0), "
            "(select coalesce(sum(金额),0) from 储值流水 b where b.关联ID = t.ID and b.类型 = '赠送') "
            "From 储值流水 t where t.类型 = '充值本金'"));
        for (int i = 0; i < topUps.RecordCount(); ++i) {
            const qint64 principal = std::llround(topUps.Number(i, 0) * 100),
                         refunded = std::llround(topUps.Number(i, 1) * 100);
            const qint64 bonus = std::llround(topUps.Number(i, 2) * 100),
                         kept = std::llround(topUps.Number(i, 3) * 100);
            EXPECT_LE(refunded, principal);
            EXPECT_EQ(kept, (bonus * (principal - refunded) * 2 + principal) / (2 * principal));
        }
    }
};
RUN_ON_BOTH_ENGINES(MemberKill);

TEST_P(MemberKill, TenThousandWritesKeepEveryBalanceTheSumOfItsRowsThroughKills)
{
    constexpr int kOperations = 10000;
    const QString target = OnServer() ? server : folder.DatabasePath();
    if (!OnServer())
        conn.Close(); // the worker holds the file alone
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<int> pause(20, 700);
    int done = 0, kills = 0, round = 0;
    QElapsedTimer clock;
    clock.start();
    while (done < kOperations) {
        ASSERT_LT(round, 200) << "the worker makes no progress";
        QProcess worker;
        worker.start(QStringLiteral(MEMBER_WORKER),
                     {QStringLiteral("random"), target, QString::number(++round), QString::number(kOperations - done)});
        ASSERT_TRUE(worker.waitForStarted(10000));
        const bool kill = kills < 15;
        if (kill) {
            worker.waitForReadyRead(10000);
            QThread::msleep(pause(rng));
            if (worker.state() == QProcess::Running) {
                worker.kill(); // SIGKILL
                ++kills;
            }
        }
        ASSERT_TRUE(worker.waitForFinished(300000));
        const QByteArray out = worker.readAllStandardOutput();
        done += int(out.count("ok\n") + out.count("refused\n"));
        if (worker.exitStatus() == QProcess::NormalExit)
            ASSERT_EQ(worker.exitCode(), 0) << worker.readAllStandardError().toStdString();
        if (!OnServer())
            conn.Open();
        expectSound();
        if (HasFailure())
            return;
        if (!OnServer())
            conn.Close();
    }
    if (!OnServer())
        conn.Open();
    std::cout << "kills: " << kills << ", operations: " << done << ", time: " << clock.elapsed() << " ms\n";
    EXPECT_GE(kills, 10);
    EXPECT_GT(rows(tables::StoredValue), 1000);
}

// Two counters spend the same ¥100 at once, both in the server's one round trip, both statement by
// statement, or one each: in each of 100 runs exactly one is paid and the other is refused with the
// balance left.
class TwoCounterSpends : public MemberBook {};
INSTANTIATE_TEST_SUITE_P(Engines, TwoCounterSpends, ::testing::Values(Backend::Server), BackendName);

TEST_P(TwoCounterSpends, ExactlyOneOfTwoCountersSpendsTheSameBalance)
{
    const qint64 m = member(QStringLiteral("李四"), QStringLiteral("880001"), QStringLiteral("13900000001"));
    std::unique_ptr<QProcess> counters[2];
    const char *ways[3][2] = {{" at-once", " at-once"}, {" step", " step"}, {" at-once", " step"}};
    for (int i = 0; i < 2; ++i) {
        counters[i] = std::make_unique<QProcess>();
        counters[i]->start(QStringLiteral(MEMBER_WORKER), {QStringLiteral("spend"), server});
        ASSERT_TRUE(counters[i]->waitForStarted(10000));
        ASSERT_TRUE(counters[i]->waitForReadyRead(10000));
        ASSERT_EQ(counters[i]->readLine(), QByteArray("open\n"));
    }
    int spentBy[2] = {0, 0};
    for (int run = 0; run < 100; ++run) {
        topUp(m, 10000, 0);
        // Each counter is the first to hear of every other run.
        for (int i : {run % 2, 1 - run % 2})
            counters[i]->write(QByteArray::number(m) + ' ' + QByteArray::number(10000) + ' ' +
                               QByteArray::number(run * 2 + i) + ways[run % 3][i] + '\n');
        // Sent now, not when the answer is awaited: the two must be on their way together.
        for (int i : {run % 2, 1 - run % 2})
            ASSERT_TRUE(counters[i]->waitForBytesWritten(10000));
        int spent = 0;
        for (int i = 0; i < 2; ++i) {
            while (!counters[i]->canReadLine())
                ASSERT_TRUE(counters[i]->waitForReadyRead(20000)) << counters[i]->readAllStandardError().toStdString();
            const QString line = QString::fromUtf8(counters[i]->readLine()).trimmed();
            if (line == QStringLiteral("spent")) {
                ++spent;
                ++spentBy[i];
            } else
                EXPECT_EQ(line, QStringLiteral("refused 会员储值余额不足! 余额 ¥0.00")) << "run " << run;
        }
        ASSERT_EQ(spent, 1) << "run " << run;
        ASSERT_EQ(MemberBalanceFen(conn, m), 0) << "run " << run;
    }
    for (auto &c : counters) {
        c->closeWriteChannel();
        ASSERT_TRUE(c->waitForFinished(10000));
        EXPECT_EQ(c->exitCode(), 0) << c->readAllStandardError().toStdString();
    }
    std::cout << "spent by the first counter: " << spentBy[0] << ", by the second: " << spentBy[1] << "\n";
    EXPECT_EQ(rows(tables::StoredValue), 200);
}

} // namespace
