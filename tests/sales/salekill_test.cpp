/*
 * Runs a sale worker in its own process against one database and kills it mid-run again and again,
 * then checks that nothing half-done survives. The test seeds one lot of kStart weight, then
 * loops: each worker gets the database path and kSales, and while fewer than kKills kills have
 * landed it is killed at a random short pause after its first output; after that, a worker must
 * finish with exit code 0. The checks then require an intact database, exactly kSales sales, a
 * stock drop equal to the weight sold, and one journal line per sale.
 */
#include "datalayer/connection.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "tests/support/stockcheck.h"
#include "tests/support/testfolder.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <iostream>
#include <random>

namespace {

// Passed to each worker as its second argument; the finished book must hold exactly this many
// sales.
constexpr int kSales = 1000;
// At most this many kills are attempted; at least 20 must land for the test to pass.
constexpr int kKills = 25;
// The lot starts with this as both its remaining and total weight, so kStart minus what remains
// must equal the summed weight of all sales.
constexpr double kStart = 100000;

// A process killed in the middle of its sales leaves every finished sale with its stock
// change and no half of one.
TEST(SaleKill, EverySaleKeepsItsStockChangeThroughKills)
{
    TestFolder folder;
    const QString db = folder.DatabasePath();
    {
        Connection c;
        c.SetDatabase(db);
        ASSERT_TRUE(RunSQL(QStringLiteral("insert into 库存管理(ID,编号,品种,剩余重量,总重量,销售单价) values(1,'K1','龙井',") +
                               QString::number(kStart) + ',' + QString::number(kStart) + QStringLiteral(",38)"),
                           c))
            << c.LastError().toStdString();
        JournalStoredLots(c);
    }

    // A fixed seed makes the sequence of pauses the same on every run.
    std::mt19937 rng(20261210);
    // Pauses of 0 to 40 ms after the worker's first output spread the kills over different points
    // inside its sales.
    std::uniform_int_distribution<int> pause(0, 40);
    int kills = 0;
    bool finished = false;
    QElapsedTimer clock;
    clock.start();
    // Each pass either kills a worker and starts another, or waits for one clean finish; 45
    // seconds bound the whole loop.
    while (!finished && clock.elapsed() < 45000) {
        QProcess worker;
        worker.start(QStringLiteral(SALE_WORKER_PATH), {db, QString::number(kSales)});
        ASSERT_TRUE(worker.waitForStarted(5000));
        if (kills < kKills) {
            // Kill only after the database is open, so that every kill lands among the sales.
            worker.waitForReadyRead(10000);
            QThread::msleep(pause(rng));
            // A worker that already exited during the pause is not counted as a kill and falls
            // through to the normal-exit checks below.
            if (worker.state() == QProcess::Running) {
                worker.kill(); // SIGKILL
                worker.waitForFinished(5000);
                ++kills;
                continue;
            }
        }
        // Reached once kKills kills have landed, or when a worker ended before it could be killed;
        // its stderr is shown if the exit code is not 0.
        ASSERT_TRUE(worker.waitForFinished(30000));
        ASSERT_EQ(worker.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(worker.exitCode(), 0) << worker.readAllStandardError().toStdString();
        finished = true;
    }
    const qint64 elapsed = clock.elapsed();
    ASSERT_TRUE(finished) << "the worker did not finish in time";

    Connection c;
    c.SetDatabase(db);
    Query q(&c, QStringLiteral("check"));
    q.SetSQL(QStringLiteral("PRAGMA integrity_check"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("ok"));
    q.Close();
    q.SetSQL(QStringLiteral("Select count(*), sum(重量) From 销售记录"));
    q.Open();
    const int sales = int(q.Fields(0).AsInteger());
    const double sold = q.Fields(1).AsFloat();
    q.Close();
    q.SetSQL(QStringLiteral("Select 剩余重量 From 库存管理 where ID = 1"));
    q.Open();
    const double remaining = q.Fields(0).AsFloat();

    std::cout << "kills: " << kills << ", sales completed: " << sales << ", time: " << elapsed << " ms\n";
    RecordProperty("kills", kills);
    RecordProperty("sales", sales);
    EXPECT_GE(kills, 20);
    EXPECT_EQ(sales, kSales);
    // Each stored sale must have lowered the lot by exactly its weight, so a sale without its
    // stock change would open a gap here.
    EXPECT_NEAR(kStart - remaining, sold, 1e-6);
    // Every finished sale has its journal line, and the lot's lines add up to what it holds.
    ExpectStockJournalBalanced(c);
    q.Close();
    // Counts the sales that do not have exactly one sale journal line from this table whose change
    // is minus the sale's weight; zero is required.
    q.SetSQL(QStringLiteral("Select count(*) From 销售记录 s where (Select count(*) From 库存变动 j where j.来源表='销售记录' "
                            "and j.来源ID = s.ID and j.类型='销售' and j.变动量 = -s.重量) <> 1"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 0) << "sales without exactly one journal line of their weight";
}

} // namespace
