#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "tests/postgres/serverbook.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <memory>

namespace {
class TwoCounters : public ServerBook {};

constexpr int kSales = 500;

// One counter process and how many of its sales are still to make.
struct Counter {
    QString name;
    int left = kSales;
    std::unique_ptr<QProcess> process;
    QByteArray output;
    int runs = 0;

    void start(const QString &conninfo, qint64 lot)
    {
        process = std::make_unique<QProcess>();
        process->start(QStringLiteral(COUNTER_WORKER),
                       {conninfo, QString::number(lot), name, QString::number(left), QString::number(++runs)});
        ASSERT_TRUE(process->waitForStarted(10000));
    }
    // Reads what the process said and counts the attempts it reported.
    void collect()
    {
        const QByteArray text = process->readAllStandardOutput();
        output += text;
        left -= int(text.count("sold\n") + text.count("refused\n"));
    }
};
} // namespace

TEST_F(TwoCounters, SellingFromOneLotWhileKilledLeavesTheWeightExact)
{
    auto conn = connect();
    conn->Execute("insert into 库存管理(编号,总重量,剩余重量) values('L1',1000,1000)");
    const qint64 lot = conn->LastInsertId();
    conn->Execute(StockLineStatement(lot, 1000, stockkind::Opening, {tables::Stock, lot}, "admin"));

    Counter counters[2];
    counters[0].name = "A";
    counters[1].name = "B";
    for (Counter &c : counters)
        c.start(conninfo(), lot);

    QRandomGenerator random(20261213);
    int kills = 0;
    while (kills < 12 && (counters[0].left > 0 || counters[1].left > 0)) {
        QThread::msleep(random.bounded(20, 250));
        Counter &victim = counters[random.bounded(2)];
        if (victim.process->state() != QProcess::Running)
            continue;
        victim.process->kill(); // SIGKILL: mid-transaction, the server rolls the sale back
        victim.process->waitForFinished(10000);
        victim.collect();
        ++kills;
        if (victim.left > 0)
            victim.start(conninfo(), lot);
    }
    for (Counter &c : counters) {
        if (c.process->state() != QProcess::NotRunning)
            ASSERT_TRUE(c.process->waitForFinished(180000)) << c.name.toStdString();
        c.collect();
        EXPECT_EQ(c.left, 0) << c.name.toStdString();
        EXPECT_EQ(c.process->exitCode(), 0) << c.name.toStdString() << ": " << c.output.right(200).toStdString()
                                            << c.process->readAllStandardError().toStdString();
    }
    EXPECT_GT(kills, 0);

    const QString lotKey = QString::number(lot);
    // The stored sales and what is left make the lot's 1,000 kg exactly.
    const PgRows sums = conn->Select("select (select coalesce(sum(重量),0) from 销售记录) + 剩余重量, 剩余重量, "
                                     "(select count(*) from 销售记录) from 库存管理 where ID = " + lotKey);
    EXPECT_EQ(sums.rows[0][0].toDouble(), 1000.0);
    EXPECT_GE(sums.rows[0][1].toDouble(), 0.0);
    EXPECT_GT(sums.rows[0][2].toLongLong(), 500);
    // The journal: its lines sum to what the lot holds, one sale line for each stored sale.
    const PgRows journal = conn->Select(
        "select sum(变动量) = (select 剩余重量 from 库存管理 where ID = " + lotKey + "), "
        "count(*) filter (where 类型 = '销售') = (select count(*) from 销售记录), "
        "count(distinct 来源ID) filter (where 类型 = '销售') = (select count(*) from 销售记录) "
        "from 库存变动 where 库存ID = " + lotKey);
    EXPECT_TRUE(journal.rows[0][0].toBool());
    EXPECT_TRUE(journal.rows[0][1].toBool());
    EXPECT_TRUE(journal.rows[0][2].toBool());
    // Each sale key stored once.
    EXPECT_EQ(conn->Select("select count(*) - count(distinct 备用2) from 销售记录").rows[0][0].toLongLong(), 0);
    // A take larger than what remains is refused and changes nothing.
    const double left = sums.rows[0][1].toDouble();
    conn->Execute(StockMoveStatement(lot, -(left + 0.1)));
    EXPECT_EQ(conn->RowsAffected(), 0);
}
