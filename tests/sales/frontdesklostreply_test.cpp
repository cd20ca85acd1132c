#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/datamodule.h"
#include "datalayer/dialect.h"
#include "datalayer/inifile.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "postgres/pgconnection.h"
#include "postgres/pgengine.h"
#include "printing/receiptsend.h"
#include "printing/receiptsettings.h"
#include "sales/frontdeskscreen.h"
#include "sales/salestatements.h"
#include "tests/support/enginebook.h"
#include "tests/support/linkproxy.h"
#include "tests/support/stockcheck.h"
#include "widgets/dialogs.h"
#include "widgets/labelededit.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QToolButton>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The front desk of a counter whose link to the server runs through a proxy that can lose a
// commit's answer; the test looks at the book directly.
class FrontDeskOnServer : public OnBothEngines {
protected:
    void SetUp() override
    {
        OnBothEngines::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(proxy.Start());
        book = AnotherConnection();
        g_dataModule = new DataModule();
        g_dataModule->connection.SetServer(proxy.Through(server));
        g_dataModule->FormCreate();
        Client().currentUser = QStringLiteral("admin");
    }
    void TearDown() override
    {
        delete screen.data();
        delete g_dataModule;
        g_dataModule = nullptr;
        Client().currentUser.clear();
        if (book)
            ExpectStockJournalBalanced(*book);
    }

    qint64 lot(const QString &number, double weight)
    {
        book->Execute("insert into 库存管理(编号,品种,产地,毛净茶,剩余重量,总重量,销售单价,入库日期) values(" +
                      QuotedStr(number) + ",'龙井','杭州','净茶'," + QString::number(weight) + ',' +
                      QString::number(weight) + ",200,'2026-03-01')");
        const qint64 id = book->LastInsertId();
        book->Execute(StockLineStatement(id, weight, stockkind::Intake, {tables::Stock, id}, "admin"));
        return id;
    }
    QString scalar(const QString &sql)
    {
        Query q(book.get(), "check");
        q.Reopen(sql);
        return q.IsEmpty() ? QString() : q.Fields(0).AsString();
    }
    int sales() { return scalar("Select count(*) From 销售记录").toInt(); }

    FrontDeskScreen *open()
    {
        screen = g_frontDeskScreen = new FrontDeskScreen();
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }
    // Looks a lot up with "查", types the weight and works the total out ("=").
    void weigh(const QString &number, const QString &weight)
    {
        screen->lotNumberEdit->setText(number);
        screen->lookUpButton->click();
        screen->weightEdit->setText(weight);
        screen->computeTotalButton->click();
    }

    LinkProxy proxy{ServerPort()};
    std::unique_ptr<Connection> book;
    QPointer<FrontDeskScreen> screen;
    Dialogs::Script dialogs;
};
INSTANTIATE_TEST_SUITE_P(Engines, FrontDeskOnServer, ::testing::Values(Backend::Server), BackendName);

// Receipts printed to a device, here a pipe the test reads.
class ReceiptPipe {
public:
    explicit ReceiptPipe(const QString &path) : m_path(path)
    {
        mkfifo(QFile::encodeName(path).constData(), 0600);
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    }
    ~ReceiptPipe() { ::close(m_fd); }
    // How many receipts came, by the shop's name at the head of each.
    int Receipts(const QByteArray &shop)
    {
        WaitForReceiptSends();
        char buffer[4096];
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            m_bytes.append(buffer, n);
        return int(m_bytes.count(shop));
    }

private:
    QString m_path;
    int m_fd = -1;
    QByteArray m_bytes;
};

} // namespace

// The commit's answer lost: the clerk hears that the sale may be stored and that 出售 again is
// safe; pressed again, also with the price typed anew as "200.00", the sale is found by its key
// and completes once: one sale, one take from stock, one receipt.
TEST_P(FrontDeskOnServer, ALostCommitAnswerIsSaidAndSellingAgainStoresTheSaleOnce)
{
    const qint64 id = lot("J1", 5);
    IniFile ini(folder.Path("config.ini"));
    ini.WriteString(ReceiptKey::Section, ReceiptKey::Mode, ReceiptModeName(ReceiptMode::Device));
    ini.WriteString(ReceiptKey::Section, ReceiptKey::Device, folder.Path("printer"));
    ini.WriteString(ReceiptKey::Section, ReceiptKey::PrintAfterSale, "1");
    ini.WriteString(ReceiptKey::Section, ReceiptKey::ShopName, "TeaShop");
    ReceiptPipe printer(folder.Path("printer"));
    open();
    weigh("J1", "2");
    ASSERT_EQ(screen->totalEdit->text(), "400.00");
    const QString key = screen->SaleKey();
    proxy.DropNextCommitReply(); // the server stores the sale, its answer is lost
    screen->sellButton->click();
    ASSERT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    EXPECT_TRUE(dialogs.Texts().last().startsWith(kSaleMayBeStored)) << dialogs.Texts().last().toStdString();
    EXPECT_EQ(sales(), 1);
    dialogs.Clear();
    EXPECT_EQ(UnfinishedSaleKey(), key); // its outcome is not known yet
    EXPECT_EQ(screen->SaleKey(), key);
    EXPECT_EQ(screen->weightEdit->text(), "2");
    EXPECT_EQ(printer.Receipts("TeaShop"), 0);

    screen->priceEdit->setText("200.00");
    screen->sellButton->click();
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 0) << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Notice), 0) << dialogs.Texts().join('\n').toStdString();
    EXPECT_EQ(sales(), 1);
    EXPECT_EQ(scalar("Select 剩余重量 From 库存管理 where ID = " + QString::number(id)), "3");
    EXPECT_EQ(scalar("Select count(*) From 库存变动 where 类型 = '销售'"), "1");
    EXPECT_EQ(screen->remainingEdit->text(), "3");
    EXPECT_TRUE(screen->weightEdit->text().isEmpty()); // the next sale
    EXPECT_NE(screen->SaleKey(), key);
    EXPECT_TRUE(UnfinishedSaleKey().isEmpty());
    EXPECT_EQ(printer.Receipts("TeaShop"), 1);
}

// Changed after the unknown outcome (another weight, another lot), the sale is not taken for the
// one stored under its key: the clerk is told the earlier sale was stored, and the changed one,
// sold, is a sale of its own.
TEST_P(FrontDeskOnServer, ASaleChangedAfterAnUnknownOutcomeGetsAKeyOfItsOwn)
{
    const qint64 j1 = lot("J1", 5), k2 = lot("K2", 5);
    const std::vector<std::pair<const char *, QString>> changes{{"another weight", "J1"}, {"another lot", "K2"}};
    open();
    int sold = 0;
    for (const auto &[what, changedLot] : changes) {
        SCOPED_TRACE(what);
        weigh("J1", "2");
        const QString key = screen->SaleKey();
        proxy.DropNextCommitReply();
        screen->sellButton->click();
        ASSERT_TRUE(dialogs.Texts().last().startsWith(kSaleMayBeStored));
        dialogs.Clear();
        ++sold;

        weigh(changedLot, "1");
        EXPECT_EQ(screen->SaleKey(), key); // its first attempt may be stored
        screen->sellButton->click();
        ASSERT_EQ(dialogs.Count(Dialogs::Kind::Notice), 1) << dialogs.Texts().join('\n').toStdString();
        EXPECT_EQ(dialogs.Texts().last(), KeyTakenNotice("编号 J1 龙井，2Kg，总金额 400.00"));
        EXPECT_NE(screen->SaleKey(), key);
        EXPECT_EQ(screen->weightEdit->text(), "1");
        EXPECT_EQ(sales(), sold);
        EXPECT_TRUE(UnfinishedSaleKey().isEmpty());

        dialogs.Clear();
        screen->sellButton->click();
        EXPECT_EQ(dialogs.Count(Dialogs::Kind::Notice) + dialogs.Count(Dialogs::Kind::Error), 0);
        EXPECT_EQ(sales(), ++sold);
    }
    EXPECT_EQ(scalar("Select 剩余重量 From 库存管理 where ID = " + QString::number(j1)), "0");
    EXPECT_EQ(scalar("Select 剩余重量 From 库存管理 where ID = " + QString::number(k2)), "4");
}

// A counter killed while the server holds its sale (the lot locked by another counter) says at
// its next start what became of that sale: stored, once the other counter lets go, or not, when
// the server ended the dead counter's work.
TEST_P(FrontDeskOnServer, ACounterKilledWithItsSaleOnTheWayTellsAtItsNextStartWhatBecameOfIt)
{
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "stored" : "not stored");
        book->Execute("delete from 销售记录");
        const qint64 id = lot("J1", 5);
        const QString key = stored ? "K-stored" : "K-lost";
        auto holder = AnotherConnection();
        holder->BeginTransaction();
        holder->Execute("Select 剩余重量 From 库存管理 where ID = " + QString::number(id) + " for update");

        QProcess counter;
        counter.start(REMEMBERED_SALE_WORKER, {folder.Path(), server, QString::number(id), key});
        ASSERT_TRUE(counter.waitForReadyRead(20000)) << counter.readAllStandardError().toStdString();
        PgConnection &watch = *ServerConnectionOf(*book);
        const QString waiting = "SELECT pid FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = "
                                "current_database()";
        QDeadlineTimer deadline(20000);
        while (watch.SelectNative(waiting).Count() == 0 && !deadline.hasExpired())
            QThread::msleep(20);
        ASSERT_EQ(watch.SelectNative(waiting).Count(), 1) << "the sale never reached the lot";
        EXPECT_EQ(UnfinishedSaleKey(), key);
        counter.kill();
        counter.waitForFinished(5000);

        if (stored) {
            holder->Commit();
        } else {
            watch.SelectNative("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE wait_event_type = "
                               "'Lock' AND datname = current_database()");
            holder->Rollback();
        }
        holder.reset();
        deadline = QDeadlineTimer(20000);
        while (watch.SelectNative(waiting).Count() > 0 && !deadline.hasExpired())
            QThread::msleep(20);
        QThread::msleep(200);
        EXPECT_EQ(sales(), stored ? 1 : 0);

        dialogs.Clear();
        open();
        ASSERT_EQ(dialogs.Count(Dialogs::Kind::Notice), 1) << dialogs.Texts().join('\n').toStdString();
        EXPECT_EQ(dialogs.Texts().last(),
                  stored ? kUnfinishedSaleStored + "编号 J1 龙井，2Kg，总金额 400.00。" : kUnfinishedSaleNotStored);
        EXPECT_TRUE(UnfinishedSaleKey().isEmpty());
        delete screen.data();
        dialogs.Clear();
        open(); // said once
        EXPECT_EQ(dialogs.Count(Dialogs::Kind::Notice), 0);
        delete screen.data();
    }
}
