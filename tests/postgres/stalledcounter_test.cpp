#include "app/serverwatch.h"
#include "datalayer/dberror.h"
#include "datalayer/schema.h"
#include "datalayer/query.h"
#include "datalayer/stockjournal.h"
#include "postgres/bookmove.h"
#include "postgres/pgconnection.h"
#include "postgres/pgengine.h"
#include "postgres/pgtimeouts.h"
#include "postgres/servertexts.h"
#include "postgres/sessionlock.h"
#include "sales/salestatements.h"
#include "tests/postgres/counterbook.h"
#include "tests/postgres/worker/counterworker.h"
#include "tests/support/linkproxy.h"
#include "tests/support/stockcheck.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QProcess>
#include <QThread>
#include <libpq-fe.h>
#include <atomic>
#include <thread>

namespace {
// Short timeouts, so that a stalled counter costs the test seconds; the counter processes
// inherit them.
const QByteArray kShort = "lock=1000,statement=4000,idleInTransaction=3000,answerGrace=2000,connect=2,"
                          "heartbeat=4000,registered=9000,keepAliveIdle=1,keepAliveInterval=1,keepAliveCount=2,"
                          "userTimeout=3000";
// What a wait may take beyond the timeout that ends it: a busy machine, never the network.
constexpr qint64 kMarginMs = 2500;

class StalledCounter : public CounterBook {
protected:
    void SetUp() override
    {
        qputenv("TESSALY_SERVER_TIMEOUTS", kShort);
        CounterBook::SetUp();
    }
    void TearDown() override
    {
        CounterBook::TearDown();
        qunsetenv("TESSALY_SERVER_TIMEOUTS");
    }

    qint64 newLot(const QString &number)
    {
        conn().Execute("insert into 库存管理(编号,品种,毛净茶,总重量,剩余重量) values('" + number +
                       "','龙井','毛茶',1000,1000)");
        const qint64 lot = conn().LastInsertId();
        conn().Execute(StockLineStatement(lot, 1000, stockkind::Opening, {tables::Stock, lot}, "admin"));
        return lot;
    }
};
INSTANTIATE_TEST_SUITE_P(Engines, StalledCounter, ::testing::Values(Backend::Server), BackendName);

// Reads the next line a counter process says, waiting up to ms.
QByteArray lineOf(QProcess &p, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!p.canReadLine() && t.elapsed() < ms)
        p.waitForReadyRead(200);
    return p.readLine().trimmed();
}

// Resumes a stopped link after a while, so that a counter that waits without limit (the fault)
// ends the test with a failure instead of hanging it.
class Watchdog {
public:
    Watchdog(LinkProxy &link, int ms)
        : m_thread([this, &link, ms] {
              for (int waited = 0; waited < ms && !m_done; waited += 50)
                  QThread::msleep(50);
              link.Resume();
          })
    {
    }
    ~Watchdog()
    {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

double stored(Connection &conn, const QString &sql)
{
    Query q(&conn, QStringLiteral("stored"));
    q.Reopen(sql);
    return q.Fields(0).AsFloat();
}
} // namespace

// Every session the program opens carries the timeouts and keep-alives at their real values,
// on the server (SHOW) and in libpq's own settings; a test's shorter ones replace them.
TEST_P(StalledCounter, EverySessionCarriesTheTimeoutsAndKeepAlives)
{
    struct Case {
        const char *name, *shopValue, *testValue;
    };
    const Case server[] = {
        {"lock_timeout", "5s", "1s"},
        {"statement_timeout", "30s", "4s"},
        {"idle_in_transaction_session_timeout", "15s", "3s"},
        {"tcp_keepalives_idle", "10", "1"},
        {"tcp_keepalives_interval", "5", "1"},
        {"tcp_keepalives_count", "3", "2"},
        {"tcp_user_timeout", "25000", "3000"},
    };
    const Case client[] = {
        {"keepalives", "1", "1"},       {"keepalives_idle", "10", "1"},     {"keepalives_interval", "5", "1"},
        {"keepalives_count", "3", "2"}, {"tcp_user_timeout", "25000", "3000"}, {"connect_timeout", "10", "2"},
    };
    for (const bool shop : {true, false}) {
        if (shop)
            qunsetenv("TESSALY_SERVER_TIMEOUTS");
        else
            qputenv("TESSALY_SERVER_TIMEOUTS", kShort);
        // The counter's connection through the engine, as the data module opens it.
        Connection counter;
        Attach(counter);
        counter.Open();
        PgConnection &pg = *ServerConnectionOf(counter);
        for (const Case &c : server)
            EXPECT_EQ(pg.SelectNative(QStringLiteral("SHOW ") + c.name).rows.at(0).at(0).toString(),
                      QString::fromLatin1(shop ? c.shopValue : c.testValue))
                << c.name;
        PQconninfoOption *options = PQconninfo(pg.Handle());
        for (const Case &c : client) {
            QString value;
            for (PQconninfoOption *o = options; o && o->keyword; ++o)
                if (qstrcmp(o->keyword, c.name) == 0 && o->val)
                    value = QString::fromUtf8(o->val);
            EXPECT_EQ(value, QString::fromLatin1(shop ? c.shopValue : c.testValue)) << c.name;
        }
        PQconninfoFree(options);
    }
}

// Counter A's link falls silent while its transaction holds a lot's row (its stock take sent)
// or the statistics table's lock. Counter B waits no longer than the lock timeout: its sale from
// that lot is refused with a text that says why, and goes through once the server has ended A's
// quiet transaction; its sale from another lot is stored at once, its statistics left for later.
// A itself gives up after the statement timeout and its grace and says that the link is silent.
TEST_P(StalledCounter, ASilentCounterHoldsNoOtherCounterLongerThanTheTimeouts)
{
    const PgTimeouts t = ServerTimeouts();
    const qint64 held = newLot("L1");
    const qint64 other = newLot("L2");
    struct Case {
        const char *what;
        QString statement; // what A holds when its link falls silent
        qint64 lot;        // where B sells
        bool refusedFirst;
    };
    const Case cases[] = {
        {"the lot's row", "UPDATE 库存管理 SET 剩余重量 = 剩余重量 - 1 WHERE id = " + QString::number(held), held, true},
        {"the statistics", QStringLiteral("LOCK TABLE 销售统计 IN EXCLUSIVE MODE"), other, false},
    };
    int sale = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LinkProxy link(ServerPort());
        ASSERT_TRUE(link.Start());
        QProcess a;
        a.start(QStringLiteral(COUNTER_WORKER), {QStringLiteral("hold"), link.Through(Book()), c.statement});
        ASSERT_EQ(lineOf(a), "held") << a.readAllStandardError().toStdString();
        link.Stop();
        Watchdog watchdog(link, 60000);

        QElapsedTimer waited;
        waited.start();
        const double before = RemainingWeight(conn(), c.lot);
        SaleFields first = CounterSale("B", sale++);
        SaleResult result = RecordCounterSale(first, c.lot, conn());
        EXPECT_LT(waited.elapsed(), t.lockMs + kMarginMs);
        EXPECT_FALSE(result.unsure);
        if (c.refusedFirst) {
            EXPECT_EQ(result.outcome, Together::Failed);
            EXPECT_EQ(conn().LastError(), servertext::LockTimedOut(t.lockMs / 1000));
            EXPECT_EQ(RemainingWeight(conn(), c.lot), before);
            // The server ends A's quiet transaction: the clerk's next try goes through.
            while (result.outcome != Together::Done &&
                   waited.elapsed() < t.idleInTransactionMs + t.lockMs + kMarginMs) {
                QThread::msleep(200);
                result = RecordCounterSale(first, c.lot, conn());
            }
            EXPECT_LT(waited.elapsed(), t.idleInTransactionMs + t.lockMs + kMarginMs);
        }
        EXPECT_EQ(result.outcome, Together::Done) << conn().LastError().toStdString();
        EXPECT_DOUBLE_EQ(RemainingWeight(conn(), c.lot), before - WeightOfSale("B", sale - 1));

        // A, told to commit, hears nothing back and says so after its statement timeout and grace.
        a.write("go\n");
        a.waitForBytesWritten();
        const QList<QByteArray> said = lineOf(a, t.AnswerMs() + 20000).split(' ');
        ASSERT_GE(said.size(), 3) << said.join(' ').toStdString();
        EXPECT_EQ(said[0], "failed");
        EXPECT_GE(said[1].toLongLong(), t.AnswerMs() - 500);
        EXPECT_LT(said[1].toLongLong(), t.AnswerMs() + kMarginMs);
        EXPECT_EQ(QString::fromUtf8(said.mid(2).join(' ')), servertext::LinkSilent(t.AnswerMs() / 1000).section(u'\n', 0, 0));
        link.Resume();
        a.waitForFinished(10000);
    }
    // A's take was never stored: the lot holds what its journal says.
    ExpectStockJournalBalanced(conn());
    EXPECT_DOUBLE_EQ(RemainingWeight(conn(), held), 1000 - WeightOfSale("B", 0));
}

// After a server restart an idle counter connects again by itself at its next heartbeat and
// holds the book's session lock again; until it has, 还原 on another counter is refused, and a
// counter that never comes back stops holding the book once the register's timeout has passed.
TEST_P(StalledCounter, AfterARestartRestoreWaitsForEveryCounterThatHeldTheBook)
{
    const PgTimeouts t = ServerTimeouts();
    newLot("L1");
    const QString copy = folder.Path(QStringLiteral("copy.mdb"));
    {
        PgConnection pg(Book());
        ASSERT_EQ(ExportServerToFile(pg, copy), QString());
    }
    conn().Close(); // the counter that restores, its own book closed as 还原 closes it

    QProcess b;
    b.start(QStringLiteral(COUNTER_WORKER), {QStringLiteral("idle"), Book()});
    ASSERT_EQ(lineOf(b), "open") << b.readAllStandardError().toStdString();
    ASSERT_TRUE(RestartServer());

    PgConnection restorer(Book());
    EXPECT_EQ(RestoreFileToServer(copy, restorer), servertext::CountersNotBack(1, exclusiveaction::Restore));
    QElapsedTimer waited;
    waited.start();
    ASSERT_EQ(lineOf(b, t.heartbeatMs + 10000), "back");
    EXPECT_LT(waited.elapsed(), t.heartbeatMs + kMarginMs);
    EXPECT_EQ(OtherCounters(restorer), 1);
    EXPECT_EQ(RestoreFileToServer(copy, restorer), servertext::OthersOpen(1, exclusiveaction::Restore));

    // Killed: gone from the locks at once, from the register after its timeout.
    b.kill();
    b.waitForFinished(10000);
    waited.restart();
    QString refusal;
    while ((refusal = RestoreFileToServer(copy, restorer)).startsWith(QStringLiteral("另有")) &&
           waited.elapsed() < 3000)
        QThread::msleep(200);
    EXPECT_EQ(refusal, servertext::CountersNotBack(1, exclusiveaction::Restore));
    while (!(refusal = RestoreFileToServer(copy, restorer)).isEmpty() && waited.elapsed() < t.registeredMs + 5000)
        QThread::msleep(500);
    EXPECT_EQ(refusal, QString());
    EXPECT_LT(waited.elapsed(), t.registeredMs + 5000);
}

// A long list read by position keeps showing every row across a server restart: the batch read
// after it connects again, instead of staying empty until the list is opened again.
TEST_P(StalledCounter, ALongListShowsEveryRowAfterARestart)
{
    conn().ExecuteNative("insert into 库存管理(编号,品种) select 'N' || g, '龙井' from generate_series(0, 2999) g");
    Query::SetServerPagedAbove(1000);
    Query list(&conn(), QStringLiteral("long list"));
    list.Reopen(QStringLiteral("select ID, 编号 from 库存管理 order by ID"));
    Query::SetServerPagedAbove(2000);
    ASSERT_TRUE(list.Paged());
    ASSERT_EQ(list.Text(0, 1), QStringLiteral("N0"));
    ASSERT_TRUE(RestartServer());
    for (const int row : {2500, 0, 1700})
        EXPECT_EQ(list.Text(row, 1), QStringLiteral("N") + QString::number(row)) << row;
    EXPECT_EQ(OtherCounters(*ServerConnectionOf(conn())), 0);
    // The counter holds its session lock again: a second counter counts it.
    auto second = OpenCounter();
    EXPECT_EQ(OtherCounters(*ServerConnectionOf(*second)), 1);
}

// A statement whose answer does not come keeps the window drawing: after a moment a notice says
// that the counter waits for the server, and its 取消 gives the wait up at once.
TEST_P(StalledCounter, TheWindowKeepsDrawingWhileItWaitsAndTheClerkMayGiveUp)
{
    InstallServerWaitNotice();
    LinkProxy link(ServerPort());
    ASSERT_TRUE(link.Start());
    PgConnection pg(link.Through(Book()));
    pg.Open();
    link.Stop();
    Watchdog watchdog(link, 60000);

    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(100);
    QString shown;
    QTimer::singleShot(2000, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("serverWaitNotice") && w->isVisible()) {
                shown = w->findChild<QLabel *>(QStringLiteral("serverWaitText"))->text();
                w->findChild<QPushButton *>(QStringLiteral("serverWaitGiveUp"))->click();
            }
    });
    QElapsedTimer waited;
    waited.start();
    QString error;
    try {
        pg.SelectNative(QStringLiteral("SELECT 1"));
    } catch (const DbError &e) {
        error = e.text();
    }
    SetPgWaiter(nullptr);
    EXPECT_EQ(error, servertext::GaveUp);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("正在等待数据库服务器回答"))) << shown.toStdString();
    EXPECT_LT(waited.elapsed(), ServerTimeouts().AnswerMs());
    EXPECT_GE(ticks, 10); // the window's timers ran while it waited
    EXPECT_FALSE(pg.Connected());
    link.Resume();
    // The next statement connects again.
    EXPECT_EQ(pg.SelectNative(QStringLiteral("SELECT 1")).rows.at(0).at(0).toLongLong(), 1);
}

// A statement the server stops after the statement timeout says so in Chinese, on the
// connection and in a list, and the connection goes on.
TEST_P(StalledCounter, AStatementStoppedByTheTimeoutSaysSo)
{
    const QString expected = servertext::StatementTimedOut(ServerTimeouts().statementMs / 1000);
    newLot("L1");
    PgConnection &pg = *ServerConnectionOf(conn());
    try {
        pg.SelectNative(QStringLiteral("SELECT pg_sleep(10)"));
        ADD_FAILURE() << "not stopped";
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), expected);
    }
    Query list(&conn(), QStringLiteral("list"));
    try {
        list.Reopen(QStringLiteral("select ID from 库存管理 where pg_sleep(10) is not null"));
        ADD_FAILURE() << "not stopped";
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), expected);
    }
    EXPECT_EQ(pg.SelectNative(QStringLiteral("SELECT 1")).rows.at(0).at(0).toLongLong(), 1);
}
