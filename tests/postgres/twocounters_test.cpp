#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "sales/salestatements.h"
#include "tests/postgres/counterbook.h"
#include "tests/postgres/worker/counterworker.h"
#include "tests/support/linkproxy.h"
#include "tests/support/stockcheck.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <map>
#include <memory>

namespace {
class TwoCounters : public CounterBook {
protected:
    // Short timeouts, so that a silent link ends a counter's wait in seconds; the counter
    // processes inherit them.
    void SetUp() override
    {
        qputenv("TESSALY_SERVER_TIMEOUTS", "lock=1000,statement=3000,idleInTransaction=2000,answerGrace=1500,connect=2");
        CounterBook::SetUp();
    }
    void TearDown() override
    {
        CounterBook::TearDown();
        qunsetenv("TESSALY_SERVER_TIMEOUTS");
    }
};
RUN_ON_BOTH_ENGINES(TwoCounters);

constexpr int kSales = 500;

// One counter process, the sales it reported and the next one it has to make.
struct Counter {
    QString name;
    int next = 0;
    std::map<int, bool> sold; // sale -> stored (false: refused)
    int unsure = 0;           // sales whose commit answer was lost, sold again
    int again = 0;            // sales that failed on a silent link or a held lot, tried again
    int silent = 0;           // sales whose counter gave up waiting on the silent link
    std::unique_ptr<QProcess> process;
    QByteArray output, errors;

    void start(bool onServer, const QString &book, qint64 lot)
    {
        process = std::make_unique<QProcess>();
        process->start(QStringLiteral(COUNTER_WORKER),
                       {onServer ? QStringLiteral("server") : QStringLiteral("file"), book,
                        QString::number(lot), name, QString::number(next), QString::number(kSales)});
        ASSERT_TRUE(process->waitForStarted(10000));
    }
    // Reads what the process said: a sale reported twice (sold, killed before it said so, sold
    // again on the retry) is one sale.
    void collect()
    {
        output += process->readAllStandardOutput();
        errors += process->readAllStandardError();
        unsure = again = silent = 0;
        for (const QByteArray &line : output.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            unsure += words.size() == 2 && words[0] == "unsure";
            again += words.size() == 2 && words[0] == "again";
            silent += words.size() == 2 && words[0] == "silent";
            if (words.size() == 2 && (words[0] == "sold" || words[0] == "refused")) {
                sold[words[1].toInt()] = words[0] == "sold";
                next = std::max(next, words[1].toInt() + 1);
            }
        }
    }
};

qint64 scalar(Connection &conn, const QString &sql)
{
    Query q(&conn, QStringLiteral("scalar"));
    q.Reopen(sql);
    return q.Fields(0).AsInteger();
}
} // namespace

// Two counters sell from one 1,000 kg lot while either is killed at random moments, each sale
// retried under its counter key after a kill, and on the server, between kills, the answer to a
// commit is lost on its way back (the sale sold again at once) or the link falls silent (for longer
// than a counter waits once): the books stay exact on both engines, no sale lost or stored twice.
TEST_P(TwoCounters, SellingFromOneLotWhileKilledLeavesTheWeightExact)
{
    conn().Execute("insert into 库存管理(编号,品种,毛净茶,总重量,剩余重量) values('L1','龙井','毛茶',1000,1000)");
    const qint64 lot = conn().LastInsertId();
    conn().Execute(StockLineStatement(lot, 1000, stockkind::Opening, {tables::Stock, lot}, "admin"));

    // The counters reach the server through a link that can lose a commit's answer.
    LinkProxy link(ServerPort());
    if (OnServer())
        ASSERT_TRUE(link.Start());
    const QString book = OnServer() ? link.Through(Book()) : Book();
    Counter counters[2];
    counters[0].name = "A";
    counters[1].name = "B";
    for (Counter &c : counters)
        c.start(OnServer(), book, lot);

    QRandomGenerator random(20261213);
    int kills = 0, drops = 0, silences = 0;
    if (OnServer()) {
        // While both sell, the link falls silent, both ends kept open, for longer than a counter
        // waits for an answer (3 s statement timeout and 1.5 s grace) and than it takes to find
        // the server silent at connecting (2 s): each gives up and sells again.
        QThread::msleep(1000);
        link.Stop();
        QThread::msleep(8000);
        link.Resume();
        ++silences;
    }
    while (kills < 12 && (counters[0].next < kSales || counters[1].next < kSales)) {
        QThread::msleep(random.bounded(20, 250));
        if (OnServer() && random.bounded(2) == 0) {
            link.DropNextCommitReply(); // whichever counter commits next
            ++drops;
            continue;
        }
        if (OnServer() && silences < 3 && random.bounded(4) == 0) {
            // A short silence: the counters wait and go on.
            link.Stop();
            QThread::msleep(random.bounded(200, 1500));
            link.Resume();
            ++silences;
            continue;
        }
        Counter &victim = counters[random.bounded(2)];
        if (victim.process->state() != QProcess::Running)
            continue;
        victim.process->kill(); // SIGKILL, mid-sale or between two
        victim.process->waitForFinished(10000);
        victim.collect();
        ++kills;
        if (victim.next < kSales)
            victim.start(OnServer(), book, lot);
    }
    if (OnServer())
        link.Pass();
    for (Counter &c : counters) {
        if (c.process->state() != QProcess::NotRunning)
            ASSERT_TRUE(c.process->waitForFinished(300000)) << c.name.toStdString();
        c.collect();
        EXPECT_EQ(c.next, kSales) << c.name.toStdString();
        // 3: a sale refused while the lot held enough; 1: a sale failed.
        EXPECT_EQ(c.process->exitCode(), 0) << c.name.toStdString() << ": " << c.output.right(200).toStdString()
                                            << c.errors.toStdString();
    }
    EXPECT_GT(kills, 0);
    if (OnServer()) {
        EXPECT_GT(drops, 0);
        EXPECT_GT(counters[0].unsure + counters[1].unsure, 0) << "no commit answer was lost";
        // Giving up on the silent link closes the connection, so the sale is one of unknown
        // outcome, sold again under its key like a lost answer; a lot held meanwhile says "again".
        EXPECT_GT(counters[0].silent + counters[1].silent + counters[0].again + counters[1].again, 0)
            << "no counter gave up on the silent link";
    }

    // Every sale reported stored is stored once under its key, no refused one is.
    QSet<QString> reported;
    for (const Counter &c : counters)
        for (const auto &[i, stored] : c.sold)
            if (stored)
                reported << CounterKeyOf(c.name, i);
    Query keys(&conn(), "keys");
    keys.Reopen("Select " + columns::SaleCounterKey + " From 销售记录");
    QSet<QString> stored;
    for (int r = 0; r < keys.RecordCount(); ++r)
        stored << keys.Text(r, 0);
    EXPECT_EQ(keys.RecordCount(), stored.size()) << "a key stored twice";
    EXPECT_EQ(stored, reported);
    EXPECT_GT(stored.size(), kSales);

    // The stored sales and what is left make the lot's 1,000 kg exactly, gram for gram.
    const double left = RemainingWeight(conn(), lot);
    EXPECT_GE(left, 0.0);
    EXPECT_EQ(scalar(conn(), "Select round(sum(重量) * 1000) From 销售记录") + qint64(std::llround(left * 1000)), 1000000);
    ExpectStockJournalBalanced(conn());
    EXPECT_EQ(scalar(conn(), "Select count(*) From 库存变动 where 类型 = '销售'"), stored.size());

    // A sale larger than what remains is refused and changes nothing.
    SaleFields tooMuch = CounterSale("C", 0);
    tooMuch.weight = FormatGeneral(RoundToGram(left + 0.1));
    EXPECT_EQ(RecordSale(tooMuch, lot, conn()), Together::Refused);
    EXPECT_EQ(conn().LastError(), NoStockText(left));
    EXPECT_EQ(RemainingWeight(conn(), lot), left);
    EXPECT_EQ(scalar(conn(), "Select count(*) From 销售记录"), stored.size());
}
