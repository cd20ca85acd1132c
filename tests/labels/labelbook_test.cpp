/*
 * Runs the label rules against both database engines through the fixture base. Each test stores
 * two lots, 铁观音 with 1 kg at 400 a kg and 龙井 with 2 kg at 12.5 a kg, journals them, and checks
 * afterwards that the stock journal still balances. The tests give lots label codes, pack bags
 * that stay in their lot's stock, and read scanned codes through the preset rules. They also sell
 * one bag from two connections and write the GBK price list. On the file engine one connection
 * holds the file at a time, so the first is closed before a second one writes.
 */
#include "datalayer/rowasloaded.h"
#include "datalayer/connection.h"
#include "datalayer/gbk.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/stockjournal.h"
#include "labels/labelstore.h"
#include "labels/scanreader.h"
#include "sales/salerecordstatements.h"
#include "sales/salestatements.h"
#include "tests/support/enginebook.h"
#include "tests/support/stockcheck.h"

#include <QBuffer>

namespace {

// The shop's own EAN-13 rule with prefix 2, carrying the weight; pack uses it unless a test passes
// another rule.
const ScanRule kOwnEan = OwnEanRule(QStringLiteral("2"), EanContent::Weight);

// The labels' rows, codes and scans on the file and on the server: each rule is one statement or
// transaction both engines run.
class LabelBook : public OnBothEngines {
protected:
    void SetUp() override
    {
        OnBothEngines::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Attach(conn);
        // Only the file engine's connection is exclusive, which is why tests close conn before
        // another connection works on the file.
        conn.SetExclusive(!OnServer());
        tieguanyin = lot("L0001", QStringLiteral("铁观音"), 1, 400);
        longjing = lot("L0002", QStringLiteral("龙井"), 2, 12.5);
        // Journals the lots just inserted so that TearDown's balance check starts from them; lots
        // inserted later in a test need another call, as the price-list test makes.
        JournalStoredLots(conn);
    }
    // The journal is checked after every test the engine did not skip, whatever the test changed.
    void TearDown() override
    {
        if (!IsSkipped())
            ExpectStockJournalBalanced(conn);
    }
    // Inserts a 净茶 lot whose remaining and total weight are both the given value, in kilograms as
    // the 1 kg lot shows. Its ID is taken as the largest in the table, which only holds while
    // nothing else inserts between the two statements.
    qint64 lot(const char *number, const QString &variety, double remaining, double price)
    {
        run(QStringLiteral("insert into 库存管理(编号,品种,产地,毛净茶,剩余重量,总重量,销售单价,入库日期) values('%1','%2','安溪','净茶',%3,%3,%4,'2026-03-01')")
                .arg(QString::fromLatin1(number), variety)
                .arg(remaining)
                .arg(price));
        Query q(&conn, QStringLiteral("newest"));
        q.Reopen(QStringLiteral("Select max(ID) From 库存管理"));
        return qint64(q.Number(0, 0));
    }
    void run(const QString &sql) { ASSERT_TRUE(RunSQL(sql, conn)) << sql.toStdString() << ": " << conn.LastError().toStdString(); }
    // Reads through the given connection, so a test can read with the second counter's connection
    // as well as its own.
    double remaining(Connection &c, qint64 lotId)
    {
        Query q(&c, QStringLiteral("remaining"));
        q.Reopen(QStringLiteral("Select 剩余重量 From 库存管理 where ID = ") + QString::number(lotId));
        return q.Number(0, 0);
    }
    // Gives the lot a label code before packing; a result other than Done fails the test, but the
    // label filled so far is still returned.
    PackedLabel pack(qint64 lotId, qint64 grams, const ScanRule &own = kOwnEan)
    {
        EnsureLabelCode(conn, lotId);
        PackedLabel packed;
        EXPECT_EQ(PackLabel(conn, lotId, grams, own, QStringLiteral("admin"), packed), Together::Done)
            << conn.LastError().toStdString();
        return packed;
    }
    // A counter's sale of the bag as the front desk makes it.
    Together sell(Connection &c, qint64 lotId, const PackedLabel &label, const QString &weight)
    {
        SaleFields sale;
        sale.lotNumber = QStringLiteral("L0001");
        sale.variety = QStringLiteral("铁观音");
        sale.date = QDate::currentDate();
        sale.unitPrice = QStringLiteral("400");
        sale.weight = weight;
        sale.amount = sale.received = SaleAmount(sale.unitPrice, weight);
        sale.rawNet = QStringLiteral("净茶");
        sale.customerType = QStringLiteral("零售客户");
        sale.labels = {label.serial};
        return RecordSale(sale, lotId, c);
    }

    Connection conn;
    qint64 tieguanyin = -1, longjing = -1;
};
RUN_ON_BOTH_ENGINES(LabelBook);

// A second call for a coded lot returns its code unchanged; a lot coded through another connection
// gets the next number.
TEST_P(LabelBook, ALotGetsOneLabelCodeAndNoCodeNamesTwoLots)
{
    EXPECT_EQ(EnsureLabelCode(conn, tieguanyin), 1);
    EXPECT_EQ(EnsureLabelCode(conn, tieguanyin), 1);
    const std::unique_ptr<Connection> other = AnotherConnection();
    if (!OnServer()) // the file is held by one connection at a time
        conn.Close();
    EXPECT_EQ(EnsureLabelCode(*other, longjing), 2);
    other->Close();
    EXPECT_EQ(LotWithLabelCode(conn, 2), longjing);
    // -1 answers a code that no lot carries.
    EXPECT_EQ(LotWithLabelCode(conn, 3), -1);
    // the unique index holds where a statement of its own would give a code twice
    EXPECT_FALSE(RunSQL(QStringLiteral("update 库存管理 set 标签码 = 1 where ID = ") + QString::number(longjing), conn));
}

// Packing writes a 分装标签 row but leaves 剩余重量 alone; bags are counted against the lot until their
// weights would exceed what it holds.
TEST_P(LabelBook, PackingCountsTheBagAndLeavesTheTeaInItsLot)
{
    const PackedLabel first = pack(tieguanyin, 250);
    // The code carries the lot's label code 1 and the 250 g; the amount is 0.25 kg × 400 = 100
    // yuan, 10000 fen.
    EXPECT_EQ(first.code, QStringLiteral("2000001002506"));
    EXPECT_EQ(first.fen, 10000);
    const PackedLabel serialled = pack(tieguanyin, 250, OwnCode128Rule(QStringLiteral("2")));
    // The Code 128 rule appends the label's serial as six zero-padded digits, so each bag gets a
    // code of its own.
    EXPECT_EQ(serialled.code, QStringLiteral("200000100250") + QStringLiteral("%1").arg(serialled.serial, 6, 10, QChar(u'0')));
    EXPECT_EQ(remaining(conn, tieguanyin), 1); // a packed bag is still the lot's tea
    const PackedStock packed = UnsoldBags(conn, tieguanyin);
    EXPECT_EQ(packed.bags, 2);
    EXPECT_EQ(packed.grams, 500);
    Query row(&conn, QStringLiteral("label"));
    // 重量 is stored in kg (0.25), 金额 in yuan (100), and 销售ID stays NULL until a sale takes the
    // label.
    row.Reopen(QStringLiteral("Select 库存ID,编号,品种,重量,金额,单价,用户,条码,销售ID From 分装标签 where ID = ") +
               QString::number(first.serial));
    ASSERT_EQ(row.RecordCount(), 1);
    EXPECT_EQ(qint64(row.Number(0, 0)), tieguanyin);
    EXPECT_EQ(row.Text(0, 1), QStringLiteral("L0001"));
    EXPECT_EQ(row.Text(0, 2), QStringLiteral("铁观音"));
    EXPECT_EQ(row.Number(0, 3), 0.25);
    EXPECT_EQ(row.Number(0, 4), 100);
    EXPECT_EQ(row.Number(0, 5), 400);
    EXPECT_EQ(row.Text(0, 6), QStringLiteral("admin"));
    EXPECT_EQ(row.Text(0, 7), first.code);
    EXPECT_TRUE(row.IsNull(0, 8));

    // The lot holds 1 kg: two more bags of 250 g fill it, a fifth is refused and nothing is written.
    pack(tieguanyin, 250);
    pack(tieguanyin, 250);
    PackedLabel refused;
    // Four 250 g bags fill the 1 kg lot, so even 1 g more is refused and no label row is added.
    EXPECT_EQ(PackLabel(conn, tieguanyin, 1, kOwnEan, QStringLiteral("admin"), refused), Together::Refused);
    EXPECT_TRUE(conn.LastError().contains(QStringLiteral("不够再分装"))) << conn.LastError().toStdString();
    EXPECT_EQ(UnsoldBags(conn, tieguanyin).bags, 4);
    // Without a sale price a bag's amount cannot be worked out, and packing is refused with
    // kNoSalePrice.
    run(QStringLiteral("update 库存管理 set 销售单价 = NULL where ID = ") + QString::number(longjing));
    EXPECT_EQ(PackLabel(conn, longjing, 100, kOwnEan, QStringLiteral("admin"), refused), Together::Refused);
    EXPECT_EQ(conn.LastError(), kNoSalePrice);
}

// ReadScan tries the shop's own labels first, then the enabled rules in order. It answers NotACode
// for text that no rule or label takes, such as a lot number or a short string; a Refused result
// says why in its reason.
TEST_P(LabelBook, ScansReadOwnLabelsThenTheRulesThenLotNumbers)
{
    // Two bags of one weight from one lot share a code, so a scan of it must choose between their
    // labels.
    const PackedLabel bag = pack(tieguanyin, 250), twin = pack(tieguanyin, 250);
    ASSERT_EQ(bag.code, twin.code); // two bags of one weight carry one EAN-13
    EnsureLabelCode(conn, longjing); // code 2
    struct Case {
        QString code;
        ScanResult::Kind kind;
        qint64 lot, grams, fen;
        QString reason; // a part of it
    };
    // 1250 g of 龙井 at 12.5 a kg is 15.625 yuan, rounded to 1563 fen; codes carrying the weight,
    // the amount or both all read back to those values. The fifth code differs from the fourth
    // only in its amount and is refused for more than a fen of difference.
    const std::vector<Case> cases{
        {bag.code, ScanResult::Kind::Bag, tieguanyin, 250, 10000, {}},
        {QStringLiteral("2100002012501"), ScanResult::Kind::Bag, longjing, 1250, 1563, {}}, // 店内码(重量), 12.5 a kg
        {QStringLiteral("2200002015639"), ScanResult::Kind::Bag, longjing, 1250, 1563, {}}, // 店内码(金额)
        {QStringLiteral("200000201563012507"), ScanResult::Kind::Bag, longjing, 1250, 1563, {}}, // 18 位
        {QStringLiteral("200000201565012505"), ScanResult::Kind::Refused, -1, 0, 0, QStringLiteral("相差超过 1 分")},
        {QStringLiteral("6901234567892"), ScanResult::Kind::Refused, -1, 0, 0, QStringLiteral("商品条码")},
        {QStringLiteral("2100009012504"), ScanResult::Kind::Refused, -1, 0, 0, QStringLiteral("没有标签码为此货号")},
        {QStringLiteral("L0001"), ScanResult::Kind::NotACode, -1, 0, 0, {}},
        {QStringLiteral("12"), ScanResult::Kind::NotACode, -1, 0, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const ScanResult r = ReadScan(conn, c.code, PresetRules());
        EXPECT_EQ(r.kind, c.kind) << r.reason.toStdString();
        if (c.kind == ScanResult::Kind::Bag) {
            EXPECT_EQ(r.lotId, c.lot);
            EXPECT_EQ(r.grams, c.grams);
            EXPECT_EQ(r.fen, c.fen);
        }
        EXPECT_TRUE(r.reason.contains(c.reason)) << r.reason.toStdString();
    }
    // One code on two bags: the second scan takes the other label, a third finds none left.
    const ScanResult first = ReadScan(conn, bag.code, {});
    EXPECT_EQ(first.serial, bag.serial);
    EXPECT_TRUE(first.sharedCode);
    EXPECT_EQ(ReadScan(conn, bag.code, {}, {bag.serial}).serial, twin.serial);
    EXPECT_EQ(ReadScan(conn, bag.code, {}, {bag.serial, twin.serial}).kind, ScanResult::Kind::Refused);
    // A rule switched off reads nothing: the next that fits reads the code its own way.
    std::vector<ScanRule> rules = PresetRules();
    // With the first preset off, 2100002012501 falls to the next rule that fits, which reads
    // another item number that no lot carries.
    rules[0].enabled = false;
    const ScanResult next = ReadScan(conn, QStringLiteral("2100002012501"), rules);
    EXPECT_EQ(next.kind, ScanResult::Kind::Refused);
    EXPECT_TRUE(next.reason.contains(QStringLiteral("7+5+1(重量)”读出货号 100002"))) << next.reason.toStdString();
    // The price raised after packing: the printed amount no longer stands.
    run(QStringLiteral("update 库存管理 set 销售单价 = 420 where ID = ") + QString::number(tieguanyin));
    const ScanResult stale = ReadScan(conn, bag.code, {});
    EXPECT_EQ(stale.kind, ScanResult::Kind::Refused);
    EXPECT_TRUE(stale.reason.contains(QStringLiteral("单价可能在打印标签后改过"))) << stale.reason.toStdString();
}

// Both counters may have scanned the bag; the first sale takes the label, and the second
// RecordSale is refused without touching the lot's weight.
TEST_P(LabelBook, ALabelIsSoldOnceWhicheverCounterSellsIt)
{
    const PackedLabel bag = pack(tieguanyin, 250, OwnCode128Rule(QStringLiteral("2")));
    const std::unique_ptr<Connection> other = AnotherConnection();
    ASSERT_EQ(sell(conn, tieguanyin, bag, QStringLiteral("0.25")), Together::Done) << conn.LastError().toStdString();
    if (!OnServer())
        conn.Close();
    // the second counter scanned the same bag before the first sold it
    EXPECT_EQ(sell(*other, tieguanyin, bag, QStringLiteral("0.25")), Together::Refused);
    EXPECT_EQ(other->LastError(), kLabelSold);
    other->Close();
    // 1 kg less the 0.25 kg of the one sale that went through.
    EXPECT_EQ(remaining(conn, tieguanyin), 0.75); // the refused sale took nothing
    EXPECT_EQ(ReadScan(conn, bag.code, {}).reason, kLabelSold);
    EXPECT_EQ(UnsoldBags(conn, tieguanyin).bags, 0);

    // The sale deleted in 销售记录: the bag is on the shelf again and sells once more.
    Query q(&conn, QStringLiteral("sale"));
    q.Reopen(QStringLiteral("Select max(ID) From 销售记录"));
    const qint64 saleId = qint64(q.Number(0, 0));
    // Deleting the sale inside RunTogether frees its label, so the bag counts as unsold and scans
    // as a Bag again.
    ASSERT_EQ(RunTogether(conn, [&] { DeleteSale(conn, RowAsLoaded::Read(conn, tables::Sales, saleId)); }), Together::Done) << conn.LastError().toStdString();
    EXPECT_EQ(UnsoldBags(conn, tieguanyin).bags, 1);
    EXPECT_EQ(ReadScan(conn, bag.code, {}).kind, ScanResult::Kind::Bag);
    EXPECT_EQ(sell(conn, tieguanyin, bag, QStringLiteral("0.25")), Together::Done) << conn.LastError().toStdString();
}

// WritePriceList lists lots that have stock and a price, giving each a label code as it writes. A
// variety holding a comma or a quote is quoted with its quotes doubled, and lines end in CRLF.
TEST_P(LabelBook, ThePriceListGivesEveryLotInStockACode)
{
    run(QStringLiteral("update 库存管理 set 品种 = '大红袍, \"特级\"' where ID = ") + QString::number(longjing));
    lot("L0003", QStringLiteral("白茶"), 0, 100);   // sold out: not listed
    lot("L0004", QStringLiteral("普洱"), 3, 0);     // no price: not listed
    // The two new lots are journaled so that TearDown's balance check covers them too.
    JournalStoredLots(conn);
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WritePriceList(conn, csv).isEmpty());
    EXPECT_EQ(FromGbk(csv.data()), QStringLiteral("货号,编号,品种,单价(元/千克)\r\n1,L0001,铁观音,400.00\r\n"
                                                      "2,L0002,\"大红袍, \"\"特级\"\"\",12.50\r\n"));
    EXPECT_EQ(LotWithLabelCode(conn, 2), longjing);
}

} // namespace
