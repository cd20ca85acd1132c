/*
 * Tests receipt printing end to end over loopback. SendReceipt and the front desk, sales records
 * and drawer paths all send to a PrinterPeer, and each test runs the event loop until the bytes
 * received end with EscPos::StatusQuery. The golden tests compare whole byte streams with stored
 * files. The counter tests insert a lot with SQL, open FrontDeskScreen and sell through its
 * buttons, then check the stored sales, the bytes received, the connection count and the notices.
 * Calling WaitForReceiptSends and then processEvents lets a send's notice reach dialogs before
 * Notices() counts it.
 */
#include "datalayer/dialect.h"
#include "datalayer/gbk.h"
#include "widgets/labelededit.h"
#include "printing/escpos.h"
#include "printing/receiptdoc.h"
#include "sales/frontdeskscreen.h"
#include "sales/salesrecordsscreen.h"
#include "tests/printing/printingtest.h"
#include "tests/printing/samplereceipt.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QByteArray golden(const QString &name)
{
    // A file that cannot be opened fails the test, and the empty bytes returned then fail the
    // comparison too.
    QFile f(QStringLiteral(TESSALY_GOLDEN_DIR "/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// The sale every golden receipt shows, with the customer, tendered and change given.
SaleReceipt goldenSale()
{
    SaleReceipt r = SampleSale();
    r.customer = QStringLiteral("张三");
    r.tendered = 100;
    r.change = 5;
    return r;
}

// The parameter is the paper width, 58 or 80, which picks receipt58.bin or receipt80.bin.
class GoldenReceipt : public PrintingTest, public ::testing::WithParamInterface<int> {};

TEST_P(GoldenReceipt, ListenerReceivesTheGoldenBytes)
{
    PrinterPeer printer(PrinterPeer::Behaviour::Answers);
    ReceiptSettings s = SampleShop(GetParam());
    s.host = QStringLiteral("127.0.0.1");
    s.port = printer.Port();
    s.drawer = true;
    ReceiptDoc doc = SaleReceiptDoc(goldenSale(), s);
    // The kick is set on the document itself, so the golden bytes always include it.
    doc.drawerKick = true;
    SendReceipt(nullptr, doc, s, ReceiptKind::Sale);
    ASSERT_TRUE(WaitFor([&] { return printer.Received().endsWith(EscPos::StatusQuery); }));
    // After the peer has seen the query, the send is allowed to finish and its notice, if any, is
    // delivered before Notices() is counted.
    WaitForReceiptSends();
    QCoreApplication::processEvents();
    EXPECT_EQ(Notices(), 0) << dialogs.Texts().join('\n').toStdString();
    // The whole stream is compared: setup, kick, text, cut and status query.
    EXPECT_EQ(printer.Received(), golden(QStringLiteral("receipt%1.bin").arg(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Papers, GoldenReceipt, ::testing::Values(58, 80));

// The counter with a lot on sale and printing after each sale.
class Counter : public PrintingTest {
protected:
    // The QPointer is null if the screen was already deleted, as the reopening test does, and
    // deleting null does nothing.
    ~Counter() override { delete screen.data(); }

    qint64 lot(const QString &number, double remaining, double price = 38)
    {
        // The remaining weight and the total weight are both set to `remaining`; the id returned
        // comes from NewestLot.
        Run("insert into 库存管理(编号,品种,产地,毛净茶,剩余重量,总重量,销售单价,入库日期,备注) values(" + QuotedStr(number) +
            ",'龙井','杭州','净茶'," + QString::number(remaining) + ',' + QString::number(remaining) + ',' +
            QString::number(price) + ",'2026-03-01','')");
        return NewestLot();
    }
    void open()
    {
        screen = g_frontDeskScreen = new FrontDeskScreen();
        screen->show();
        QCoreApplication::processEvents();
    }
    // Looks the lot up, prices the weight and sells, confirming.
    void sell(const QString &number, const QString &weight)
    {
        screen->lotNumberEdit->setText(number);
        screen->lookUpButton->click();
        screen->weightEdit->setText(weight);
        screen->computeTotalButton->click();
        screen->sellButton->click();
    }
    static int sales() { return Scalar("Select count(*) From 销售记录").toInt(); }

    QPointer<FrontDeskScreen> screen;
};

TEST_F(Counter, SaleReceiptWithDrawerKickGoesOutAfterTheSaleIsStored)
{
    PrinterPeer printer(PrinterPeer::Behaviour::Answers);
    SendTo(printer.Port());
    Set(ReceiptKey::PrintAfterSale, "1");
    Set(ReceiptKey::Drawer, "1");
    lot("LJ-7", 10);
    open();
    // 2.5 kg at the default price of 38 comes to ￥95.00, which the receipt must show.
    sell("LJ-7", "2.5");
    // The sale is already stored before the test waits on the printer.
    EXPECT_EQ(sales(), 1);
    ASSERT_TRUE(WaitFor([&] { return printer.Received().endsWith(EscPos::StatusQuery); }));
    const QByteArray bytes = printer.Received();
    // With the drawer on, the kick follows the setup commands and comes before the receipt text.
    EXPECT_TRUE(bytes.startsWith(EscPos::Initialise + EscPos::ChineseMode + EscPos::DrawerKick));
    for (const char *text : {"销售小票", "LJ-7", "龙井", "2.500 Kg", "￥95.00", "admin"})
        EXPECT_TRUE(bytes.contains(ToGbk(QString::fromUtf8(text)))) << text;
    EXPECT_FALSE(bytes.contains(ToGbk(QStringLiteral("重印"))));
    WaitForReceiptSends();
    QCoreApplication::processEvents();
    EXPECT_EQ(Notices(), 0) << dialogs.Texts().join('\n').toStdString();

    // "打印小票" prints the same sale again, without opening the drawer a second time.
    const int before = printer.Received().size();
    screen->Button_printReceipt->click();
    // The received size must grow by more than 3 bytes, because the old bytes already end with the
    // status query and would satisfy the wait on their own.
    ASSERT_TRUE(WaitFor([&] { return printer.Received().size() > before + 3 &&
                                     printer.Received().endsWith(EscPos::StatusQuery); }));
    // Keeps only the bytes of the second send.
    const QByteArray again = printer.Received().mid(before);
    EXPECT_TRUE(again.contains(ToGbk(QStringLiteral("LJ-7"))));
    EXPECT_FALSE(again.contains(EscPos::DrawerKick));
}

// "打印小票" after the front desk was closed and opened again reprints this counter's last sale,
// found in the books by the counter's mark, not another counter's later one.
TEST_F(Counter, PrintReceiptAfterReopeningReprintsThisCountersLastSale)
{
    PrinterPeer printer(PrinterPeer::Behaviour::Answers);
    SendTo(printer.Port());
    lot("LJ-5", 10);
    open();
    // 1.5 kg at 38 comes to ￥57.00.
    sell("LJ-5", "1.5");
    ASSERT_EQ(sales(), 1);
    // A later sale stored under a different 柜台键; it must not be the one reprinted.
    Run("insert into 销售记录(编号,品种,产地,客户,客户类型,日期,单价,重量,总金额,备注,毛净茶,实收款,柜台键) values("
        "'OTHER-1','龙井','杭州','','零售客户','2026-03-02',40,1,40,'','净茶',40,'0therc0u-1')");
    // Deleting and reopening the screen drops any last sale it held in memory, so the reprint has
    // to come from the table.
    delete screen.data();
    open();
    screen->Button_printReceipt->click();
    ASSERT_TRUE(WaitFor([&] { return printer.Received().endsWith(EscPos::StatusQuery); }));
    const QByteArray bytes = printer.Received();
    for (const char *text : {"销售小票（重印）", "LJ-5", "1.500 Kg", "￥57.00"})
        EXPECT_TRUE(bytes.contains(ToGbk(QString::fromUtf8(text)))) << text;
    EXPECT_FALSE(bytes.contains(ToGbk(QStringLiteral("OTHER-1"))));
    // A reprint never opens the drawer.
    EXPECT_FALSE(bytes.contains(EscPos::DrawerKick));
    WaitForReceiptSends();
    QCoreApplication::processEvents();
    EXPECT_EQ(Notices(), 0) << dialogs.Texts().join('\n').toStdString();
}

TEST_F(Counter, DrawerOpensAloneWhenReceiptsAreNotPrintedAfterSales)
{
    PrinterPeer printer(PrinterPeer::Behaviour::Answers);
    SendTo(printer.Port());
    Set(ReceiptKey::Drawer, "1");
    lot("LJ-8", 10);
    open();
    sell("LJ-8", "1");
    ASSERT_TRUE(WaitFor([&] { return printer.Received().endsWith(EscPos::StatusQuery); }));
    // With printing after sales off and the drawer on, the send holds only setup, kick and status
    // query: no text and no cut.
    EXPECT_EQ(printer.Received(),
              EscPos::Initialise + EscPos::ChineseMode + EscPos::DrawerKick + EscPos::StatusQuery);
}

// The drawer opens for cash only, with the receipt or alone.
struct DrawerCase {
    const char *method;
    bool printAfterSale;
    bool opens;
};

// Gives gtest a readable name for each case in its failure output.
void PrintTo(const DrawerCase &c, std::ostream *os)
{
    *os << c.method << (c.printAfterSale ? " with its receipt" : " alone");
}

class DrawerByMethod : public Counter, public ::testing::WithParamInterface<DrawerCase> {};

TEST_P(DrawerByMethod, OpensOnlyForCash)
{
    const DrawerCase c = GetParam();
    PrinterPeer printer(PrinterPeer::Behaviour::Answers);
    SendTo(printer.Port());
    Set(ReceiptKey::PrintAfterSale, c.printAfterSale ? "1" : "0");
    Set(ReceiptKey::Drawer, "1");
    lot("LJ-6", 10);
    open();
    // Chooses the payment method before selling; the next assertions confirm it was stored with
    // the sale.
    screen->ComboBox_pay->setCurrentText(QString::fromUtf8(c.method));
    sell("LJ-6", "1");
    ASSERT_EQ(sales(), 1);
    ASSERT_EQ(Scalar("Select 付款方式 From 销售记录"), QString::fromUtf8(c.method));
    WaitForReceiptSends();
    if (c.opens || c.printAfterSale)
        ASSERT_TRUE(WaitFor([&] { return printer.Received().endsWith(EscPos::StatusQuery); }));
    // In cases that expect no send there is nothing to wait for, so a short wait lets any stray
    // connection arrive before the checks.
    QTest::qWait(100);
    EXPECT_EQ(printer.Received().contains(EscPos::DrawerKick), c.opens);
    if (!c.opens && !c.printAfterSale)
        EXPECT_EQ(printer.Connections(), 0);
}

// Cash opens the drawer with or without a receipt; the other methods never open it.
INSTANTIATE_TEST_SUITE_P(Methods, DrawerByMethod,
                         ::testing::Values(DrawerCase{"现金", true, true}, DrawerCase{"现金", false, true},
                                           DrawerCase{"微信", true, false}, DrawerCase{"微信", false, false},
                                           DrawerCase{"支付宝", true, false}, DrawerCase{"银行卡", false, false}));

TEST_F(Counter, NothingIsSentWhilePrintingIsOffAndTheButtonSaysHowToTurnItOn)
{
    PrinterPeer printer(PrinterPeer::Behaviour::Answers);
    SendTo(printer.Port());
    // Setting the mode to 关闭 after SendTo replaces 网络 while keeping the host and port, so the only
    // thing stopping the send is the mode.
    Set(ReceiptKey::Mode, "关闭");
    Set(ReceiptKey::PrintAfterSale, "1");
    Set(ReceiptKey::Drawer, "1");
    lot("LJ-9", 10);
    open();
    screen->Button_printReceipt->click();
    // Before any sale, the button reports that there is nothing to print, even while printing is
    // off.
    EXPECT_EQ(dialogs.Texts().last(), QStringLiteral("还没有出售，没有可打印的小票!"));
    sell("LJ-9", "1");
    EXPECT_EQ(sales(), 1);
    dialogs.Clear();
    screen->Button_printReceipt->click();
    // After a sale, the only message is kReceiptPrintingOff.
    EXPECT_EQ(dialogs.Texts(), QStringList({kReceiptPrintingOff}));
    WaitForReceiptSends();
    QTest::qWait(100);
    EXPECT_EQ(printer.Connections(), 0);
}

// Refuses uses a peer that accepts and hangs up, NeverReads uses a silent peer, and None uses a
// port with no listener.
enum class Peer { Refuses, NeverReads, None };

class FailingPrinter : public Counter, public ::testing::WithParamInterface<Peer> {};

TEST_P(FailingPrinter, SaleIsStoredNoticeComesAndTheNextSaleGoesAtOnce)
{
    std::unique_ptr<PrinterPeer> printer;
    quint16 port = 0;
    if (GetParam() == Peer::None) {
        port = PrinterPeer::ClosedPort();
    } else {
        printer = std::make_unique<PrinterPeer>(GetParam() == Peer::Refuses ? PrinterPeer::Behaviour::Closes
                                                                            : PrinterPeer::Behaviour::Silent);
        port = printer->Port();
    }
    SendTo(port);
    Set(ReceiptKey::PrintAfterSale, "1");
    const qint64 id = lot("LJ-1", 10);
    open();
    sell("LJ-1", "2");
    // Back from the press: stored, the panel clear for the next customer, no waiting for the printer.
    EXPECT_EQ(sales(), 1);
    // 10 kg less the 2 kg just sold leaves 8.
    EXPECT_EQ(Scalar("Select 剩余重量 From 库存管理 where ID = " + QString::number(id)), "8");
    // The weight field is already cleared for the next customer, even though the failed send has
    // not ended yet.
    EXPECT_TRUE(screen->weightEdit->text().isEmpty());
    EXPECT_EQ(Notices(), 0);
    sell("LJ-1", "3");
    EXPECT_EQ(sales(), 2);
    // 8 - 3 leaves 5.
    EXPECT_EQ(Scalar("Select 剩余重量 From 库存管理 where ID = " + QString::number(id)), "5");
    EXPECT_EQ(Notices(), 0);

    // The bound is longer than WaitFor's default of 8000 ms, since both failed sends have to end
    // and report.
    ASSERT_TRUE(WaitFor([&] { return Notices() == 2; }, 15000)) << dialogs.Texts().join('\n').toStdString();
    for (const Dialogs::Request &r : dialogs.Requests())
        if (r.kind == Dialogs::Kind::Notice) {
            EXPECT_TRUE(r.text.startsWith(QStringLiteral("小票没有打印（"))) << r.text.toStdString();
            EXPECT_TRUE(r.text.contains(QStringLiteral("可在“销售记录”中右键选择“重印”补打小票"))) << r.text.toStdString();
        }
    // Maps each peer to its reason: a silent peer gives no answer, a closed port refuses the
    // connection, and a peer that hangs up drops it.
    const QString reason = GetParam() == Peer::NeverReads ? QStringLiteral("打印机没有应答")
                           : GetParam() == Peer::None     ? QStringLiteral("打印机拒绝连接")
                                                          : QStringLiteral("打印机断开了连接");
    EXPECT_TRUE(dialogs.Texts().last().contains(reason)) << dialogs.Texts().last().toStdString();
    EXPECT_EQ(sales(), 2);
}

INSTANTIATE_TEST_SUITE_P(Peers, FailingPrinter, ::testing::Values(Peer::Refuses, Peer::NeverReads, Peer::None));

TEST_F(Counter, ReprintFromTheSalesRecordsIsMarkedAndReadsTheStoredSale)
{
    PrinterPeer printer(PrinterPeer::Behaviour::Answers);
    SendTo(printer.Port());
    // This sale is stored without a 柜台键, so it is reached only by choosing its row.
    Run("insert into 销售记录(编号,品种,产地,客户,客户类型,日期,单价,重量,总金额,备注,毛净茶,实收款) values("
        "'LJ-2','龙井','杭州','张三','零售客户','2026-03-02',40,1.25,50,'','净茶',48)");
    SalesRecordsScreen *records = g_salesRecordsScreen = new SalesRecordsScreen();
    records->show();
    QCoreApplication::processEvents();
    records->reprintAction->trigger(); // nothing loaded yet
    EXPECT_EQ(dialogs.Texts(), QStringList({Dialogs::kChooseRow}));
    ClickRow(records->salesGrid, 0);
    records->weightEdit->setText("9"); // typed, not stored: the receipt shows what was sold
    records->reprintAction->trigger();
    ASSERT_TRUE(WaitFor([&] { return printer.Received().endsWith(EscPos::StatusQuery); }));
    const QByteArray bytes = printer.Received();
    // A weight of 1.25 is shown as "1.250 Kg", and the received 48 is shown beside the total of
    // 50.
    for (const char *text : {"销售小票（重印）", "LJ-2", "张三", "2026-03-02", "1.250 Kg", "￥50.00", "￥48.00"})
        EXPECT_TRUE(bytes.contains(ToGbk(QString::fromUtf8(text)))) << text;
    EXPECT_FALSE(bytes.contains(EscPos::DrawerKick));
    delete records;
}

} // namespace
