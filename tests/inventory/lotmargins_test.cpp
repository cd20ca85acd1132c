// Over a whole shop the settlement's margins add up to what the till and the suppliers say:
// takings − what the lots cost + money back, each yuan once, whichever lots the tea moved through.

#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "datalayer/transaction.h"
#include "finance/settlementstatements.h"
#include "inventory/blendstatements.h"
#include "inventory/blendstock.h"
#include "inventory/cleaning.h"
#include "returns/returnstatements.h"
#include "sales/salestatements.h"
#include "tests/support/enginebook.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

class LotMargins : public OnBothEngines {
protected:
    void SetUp() override
    {
        OnBothEngines::SetUp();
        if (IsSkipped())
            return;
        Attach(conn);
        conn.SetExclusive(!OnServer());
    }

    double number(const QString &sql)
    {
        Query q(&conn, QStringLiteral("figure"));
        q.Reopen(sql);
        return q.Number(0, 0);
    }

    // A purchased raw lot; paid "NULL" where nothing was entered as paid.
    qint64 buy(const QString &lotNumber, const QString &kilos, const QString &price, const QString &amount,
               const QString &paid)
    {
        qint64 id = -1;
        EXPECT_EQ(RunTogether(conn, [&] {
                      conn.Execute("insert into 库存管理(编号,品种,产地,供应商,毛茶价,总重量,剩余重量,总金额,实付款,入库日期,毛净茶,包装) "
                                   "values(" + QuotedStr(lotNumber) + ",'铁观音','安溪','甲茶厂'," + price + ',' + kilos + ',' +
                                   kilos + ',' + amount + ',' + paid + ",'2026-05-01','毛茶','散装')");
                      id = conn.LastInsertId();
                      JournalNewLot(conn, id, stockkind::Intake, {tables::Stock, id});
                  }),
                  Together::Done);
        return id;
    }

    void sell(qint64 lot, const QString &lotNumber, const QString &kilos, const QString &received)
    {
        SaleFields s;
        s.lotNumber = lotNumber;
        s.variety = "铁观音";
        s.date = QDate(2026, 5, 3);
        s.unitPrice = "0";
        s.weight = kilos;
        s.amount = received;
        s.received = received;
        s.rawNet = "毛茶";
        ASSERT_EQ(RecordSale(s, lot, conn), Together::Done) << conn.LastError().toStdString();
    }

    Connection conn;
};
RUN_ON_BOTH_ENGINES(LotMargins);

TEST_P(LotMargins, EveryLotsMarginAddsUpToTakingsLessCostPlusMoneyBack)
{
    const qint64 a = buy("A", "7", "170", "1200", "1150"); // 1200 for 7 kg: 171.4285… a kg
    const qint64 b = buy("B", "5", "160", "800", "NULL");  // nothing entered as paid
    const qint64 c = buy("C", "20", "100", "2000", "1900");

    // A blend of 1 kg from each of A and B, priced as the blend tab prices portions.
    BlendFields blend;
    blend.number = "P1";
    blend.rawNet = "毛茶";
    blend.variety = "铁观音";
    blend.unitPrice = "165";
    blend.totalWeight = "2";
    blend.totalAmount = "330";
    blend.salePrice = "300";
    blend.date = QDate(2026, 5, 2);
    blend.detail = WriteBlendDetail({{"A", "1", "170", "170"}, {"B", "1", "160", "160"}});
    ASSERT_EQ(RunTogether(conn, [&] { MakeBlend(conn, blend); }), Together::Done) << conn.LastError().toStdString();
    const qint64 p = qint64(number("Select ID From 库存管理 Where 编号 = 'P1'"));

    CleaningInput cleaning;
    cleaning.rawLotId = c;
    cleaning.rawWeight = "6";
    cleaning.netWeight = "5";
    cleaning.netNumber = "J1";
    cleaning.day = QDate(2026, 5, 2);
    CleaningResult cleaned;
    ASSERT_EQ(RunTogether(conn, [&] { cleaned = CleanRawTea(conn, cleaning); }), Together::Done)
        << conn.LastError().toStdString();

    sell(a, "A", "2", "380");
    sell(b, "B", "1", "250");
    sell(p, "P1", "1.5", "400");
    sell(cleaned.netLotId, "J1", "3", "660");
    sell(c, "C", "4", "520");
    ReturnFields back;
    back.lotNumber = "B";
    back.weight = "1";
    back.amount = "150";
    back.date = QDate(2026, 5, 4);
    ASSERT_EQ(RecordReturn(back, b, conn), Together::Done) << conn.LastError().toStdString();

    const double takings = number("Select sum(实收款) From 销售记录");
    // What the lots cost, however much of it was paid at intake.
    const double cost = 1200 + 800 + 2000;
    const double moneyBack = number("Select sum(退回金额) From 退货管理");
    double margins = 0;
    for (const qint64 lot : {a, b, c, p, cleaned.netLotId})
        margins += LotProfit(conn, lot).Profit();
    EXPECT_EQ(std::lround(margins * 100), std::lround((takings - cost + moneyBack) * 100));
    // The tea that left a lot took its cost per kg along.
    EXPECT_DOUBLE_EQ(LotProfit(conn, a).cost, 1200 - 171.43);
    EXPECT_DOUBLE_EQ(LotProfit(conn, p).cost, 171.43 + 160);
    EXPECT_DOUBLE_EQ(LotProfit(conn, cleaned.netLotId).cost, 6 * 100);
}

} // namespace
