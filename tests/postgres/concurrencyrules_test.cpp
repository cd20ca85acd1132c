#include "datalayer/changelog.h"
#include "datalayer/dberror.h"
#include "datalayer/numbertext.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/query.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "datalayer/transaction.h"
#include "finance/dayclose.h"
#include "finance/debtstatements.h"
#include "finance/expensestatements.h"
#include "finance/settlementstatements.h"
#include "finance/statisticsserver.h"
#include "finance/statisticsstatements.h"
#include "inventory/blendstatements.h"
#include "inventory/blendstock.h"
#include "inventory/stockstatements.h"
#include "purchasing/intakestatements.h"
#include "returns/returnstatements.h"
#include "sales/salerecordstatements.h"
#include "sales/salestatements.h"
#include "tests/postgres/counterbook.h"
#include "tests/support/stockcheck.h"
#include "tools/notestatements.h"

#include <QThread>
#include <functional>
#include <thread>

namespace {
class ConcurrencyRules : public CounterBook {
protected:
    qint64 lot(double weight)
    {
        conn().Execute("insert into 库存管理(编号,品种,供应商,毛净茶,总重量,剩余重量,总金额,实付款) values('L1','龙井','茶农','毛茶'," +
                       QString::number(weight) + ',' + QString::number(weight) + ",100,100)");
        const qint64 id = conn().LastInsertId();
        conn().Execute(StockLineStatement(id, weight, stockkind::Intake, {tables::Stock, id}, "admin"));
        return id;
    }
    static SaleFields sale(const QString &weight, const QString &key)
    {
        SaleFields s;
        s.lotNumber = "L1";
        s.customer = "王'五";
        s.date = QDate(2026, 12, 2);
        s.unitPrice = "100";
        s.weight = weight;
        s.amount = "100";
        s.received = "100";
        s.rawNet = "毛茶";
        s.counterKey = key;
        return s;
    }
    qint64 count(const QString &sql)
    {
        Query q(&conn(), "count");
        q.Reopen(sql);
        return q.Fields(0).AsInteger();
    }

    // first runs in a transaction on a second counter that is held open while second, a write
    // of this counter, starts in a thread of its own: second meets first's uncommitted write, as
    // two counters pressing at the same moment do. Gives second's outcome and text.
    std::pair<Together, QString> meanwhile(const std::function<void(Connection &)> &first,
                                           const std::function<Together(Connection &)> &second)
    {
        auto other = OpenCounter();
        other->BeginTransaction();
        first(*other);
        Together outcome = Together::Failed;
        std::thread late([&] { outcome = second(conn()); });
        QThread::msleep(300); // second now waits for first's transaction
        other->Commit();
        late.join();
        return {outcome, conn().LastError()};
    }
};
RUN_ON_BOTH_ENGINES(ConcurrencyRules);
} // namespace

// A sale whose commit's reply was lost is tried again with the same counter key: stored once,
// taken from stock once; a sale with a new key is a new sale.
TEST_P(ConcurrencyRules, ASaleRetriedWithItsCounterKeyIsStoredOnce)
{
    const qint64 l = lot(10);
    ASSERT_EQ(RecordSale(sale("1.5", "K-1"), l, conn()), Together::Done) << conn().LastError().toStdString();
    // The reply "lost": the counter does not know, and sells again under the same key.
    EXPECT_EQ(RecordSale(sale("1.5", "K-1"), l, conn()), Together::Done) << conn().LastError().toStdString();
    EXPECT_EQ(count("Select count(*) From 销售记录"), 1);
    EXPECT_EQ(RemainingWeight(conn(), l), 8.5);
    EXPECT_EQ(count("Select count(*) From 库存变动 where 类型 = '销售'"), 1);
    ASSERT_EQ(RecordSale(sale("1.5", "K-2"), l, conn()), Together::Done);
    EXPECT_EQ(RemainingWeight(conn(), l), 7);
    // The key is unique in the table itself, whoever writes it; rows without one may repeat.
    EXPECT_THROW(conn().Execute(SaleInsertStatement(sale("1", "K-2"), l)), DbError);
    conn().Rollback();
    conn().Execute(SaleInsertStatement(sale("1", QString()), l));
    conn().Execute(SaleInsertStatement(sale("1", QString()), l));
    EXPECT_EQ(count("Select count(*) From 销售记录 where " + columns::SaleCounterKey + " IS NULL"), 2);
}

// Two counters settling one lot: the first settles it, the second is told so and changes nothing.
TEST_P(ConcurrencyRules, ALotIsSettledByOneCounter)
{
    const qint64 l = lot(10);
    const auto [outcome, text] = meanwhile([&](Connection &c) { EXPECT_EQ(SettleLot(c, l, 50), 1); },
                                           [&](Connection &c) { return RunTogether(c, [&] { SettleLot(c, l, 70); }); });
    EXPECT_EQ(outcome, Together::Refused);
    EXPECT_EQ(text, kLotSettledAlready);
    EXPECT_EQ(count("Select 利润总额 From 库存管理 where ID = " + QString::number(l)), 50);
    EXPECT_EQ(count("Select count(*) From 库存变动 where 类型 = '结算'"), 1);
    // Settled here before: refused the same way.
    EXPECT_EQ(RunTogether(conn(), [&] { SettleLot(conn(), l, 70); }), Together::Refused);
    EXPECT_EQ(conn().LastError(), kLotSettledAlready);
    ExpectStockJournalBalanced(conn());
}

// Two counters withdrawing one return: the weight goes back into the lot once.
TEST_P(ConcurrencyRules, AReturnIsWithdrawnByOneCounter)
{
    const qint64 l = lot(10);
    ReturnFields r{"L1", "龙井", "茶农", "毛茶", "2", QDate(2026, 12, 2), "20", "admin", "备注"};
    ASSERT_EQ(RecordReturn(r, l, conn()), Together::Done) << conn().LastError().toStdString();
    const Withdrawal w = PlanWithdrawal(QString::number(count("Select max(ID) From 退货管理")), -1, conn());
    ASSERT_TRUE(w.problem.isEmpty()) << w.problem.toStdString();
    // The other counter's withdrawal, held open: its delete and the weight back.
    const auto [outcome, text] = meanwhile(
        [&](Connection &c) {
            c.Execute("DELETE FROM 退货管理 WHERE ID = " + QString::number(w.returnId));
            MoveStock(c, w.lotId, w.weight, stockkind::Withdrawal, {tables::Returns, w.returnId});
        },
        [&](Connection &c) { return Withdraw(w, c); });
    EXPECT_EQ(outcome, Together::Refused);
    EXPECT_EQ(text, kReturnWithdrawnAlready);
    EXPECT_EQ(RemainingWeight(conn(), l), 10);
    EXPECT_EQ(count("Select count(*) From 库存变动 where 类型 = '撤回'"), 1);
    ExpectStockJournalBalanced(conn());
}

// Two counters closing the same day at the same moment store one close; the day reopened, it
// can be closed again, and a close is reopened once.
TEST_P(ConcurrencyRules, ADayIsClosedByOneCounter)
{
    const QDate day(2026, 12, 2);
    ASSERT_EQ(RecordSale(sale("1", "K-1"), lot(10), conn()), Together::Done);
    const DayTakings takings = ReadDayTakings(conn(), day);
    EXPECT_EQ(takings.byMethod[0], 100);
    const DayCloseRecord close = MakeDayClose(takings, 100, 200, 50, "admin", QDateTime(day, QTime(20, 0)));
    const auto [outcome, text] = meanwhile([&](Connection &c) { StoreDayClose(c, close); },
                                           [&](Connection &c) { return RunTogether(c, [&] { StoreDayClose(c, close); }); });
    EXPECT_EQ(outcome, Together::Refused);
    EXPECT_EQ(text, kDayAlreadyClosed);
    EXPECT_EQ(count("Select count(*) From 日结"), 1);

    const qint64 first = count("Select max(ID) From 日结");
    EXPECT_EQ(RunTogether(conn(), [&] { EXPECT_EQ(ReopenDay(conn(), first, "点错"), 1); }), Together::Done);
    EXPECT_EQ(RunTogether(conn(), [&] { ReopenDay(conn(), first, "再点"); }), Together::Refused);
    EXPECT_EQ(conn().LastError(), kDayAlreadyReopened);
    EXPECT_EQ(RunTogether(conn(), [&] { StoreDayClose(conn(), close); }), Together::Done) << conn().LastError().toStdString();
    EXPECT_EQ(count("Select count(*) From 日结 where 已撤销 = 0"), 1);
}

// Both counters show a 2 kg sale; A corrects it to 3 kg while B, still showing 2 kg, corrects it
// to 1 kg: B waits for A, finds the sale changed since its screen loaded it and is refused, and
// nothing of B's moves. B's deletion from the same screen is refused too; loaded again, it goes
// through, and a deletion of a sale gone meanwhile moves nothing.
TEST_P(ConcurrencyRules, ACorrectionFromAnOutOfDateScreenIsRefused)
{
    const qint64 l = lot(10);
    ASSERT_EQ(RecordSale(sale("2", "K-1"), l, conn()), Together::Done);
    const qint64 id = count("Select max(ID) From 销售记录");
    const RowAsLoaded shown = RowAsLoaded::Read(conn(), tables::Sales, id);
    const SaleRecordFields to3{"毛茶", "龙井", "", "王五", "零售客户", QDate(2026, 12, 2), "100", "3", "300", "300", ""};
    const SaleRecordFields to1{"毛茶", "龙井", "", "王五", "零售客户", QDate(2026, 12, 2), "100", "1", "100", "100", ""};
    const auto [outcome, text] =
        meanwhile([&](Connection &c) { EXPECT_EQ(CorrectSale(c, to3, shown), 1); },
                  [&](Connection &c) { return RunTogether(c, [&] { CorrectSale(c, to1, shown); }); });
    EXPECT_EQ(outcome, Together::Refused);
    EXPECT_EQ(text, kSaleChanged);
    EXPECT_EQ(count("Select 重量 From 销售记录 where ID = " + QString::number(id)), 3);
    EXPECT_EQ(RemainingWeight(conn(), l), 7);
    EXPECT_EQ(RunTogether(conn(), [&] { DeleteSale(conn(), shown); }), Together::Refused);
    EXPECT_EQ(conn().LastError(), kSaleChanged);
    EXPECT_EQ(RemainingWeight(conn(), l), 7);
    ExpectStockJournalBalanced(conn());

    const RowAsLoaded again = RowAsLoaded::Read(conn(), tables::Sales, id);
    const auto [gone, goneText] = meanwhile(
        [&](Connection &c) { EXPECT_EQ(DeleteSale(c, again), 1); },
        [&](Connection &c) { return RunTogether(c, [&] { EXPECT_EQ(DeleteSale(c, again), 0); }); });
    EXPECT_EQ(gone, Together::Done) << goneText.toStdString();
    EXPECT_EQ(RemainingWeight(conn(), l), 10);
    ExpectStockJournalBalanced(conn());
}

// The same for every row a screen corrects or deletes: both counters load the row, A writes it
// while B's write from the same, now out-of-date, screen starts. B waits and is refused with the
// row's own words; its change and its deletion from that screen leave the books (the row, the
// stock, the journal, the debts, the change log) as A left them; loaded again, B's change goes
// through.
// The rows carry NULLs, decimals the server keeps as numeric and texts compared without letter
// case, so the comparison with what was loaded must be exact and NULL-safe on both engines.
TEST_P(ConcurrencyRules, EveryCorrectionFromAnOutOfDateScreenIsRefused)
{
    const QDate day(2026, 12, 2);
    const QString lotChanged = kLotChanged, contactChanged = "此客户资料刚被其他柜台修改，请重新选择后再修改!";
    const auto intake = [&](const QString &remaining) {
        IntakeFields f{"L1", "龙井", "杭州", "茶农", "100", "10", remaining, "1000", "散装", day, "admin", "1000",
                       "备注：", "毛茶", "150.5"};
        return f;
    };
    const auto blend = [&](const QString &weight) {
        BlendFields b{"B1", "净茶", "拼配", "90", weight, "180", "150", day, "admin",
                      WriteBlendDetail({{"L1", weight, "90", "180"}}), "赵六", "拼配"};
        return b;
    };
    struct StaleEdit {
        const char *what;
        QString table;
        QString changed;
        std::function<qint64()> make; // the row both counters load
        std::function<int(Connection &, const RowAsLoaded &, bool late)> change;
        std::function<int(Connection &, const RowAsLoaded &)> remove;
    };
    const StaleEdit edits[] = {
        {"a part-paid sale", tables::Sales, kSaleChanged,
         [&] {
             SaleFields s = sale("0.7", "K-7");
             s.unitPrice = "12.34";
             s.amount = "8.64";
             s.received = "5";
             EXPECT_EQ(RecordSale(s, lot(10), conn()), Together::Done) << conn().LastError().toStdString();
             return count("Select max(ID) From 销售记录");
         },
         [&](Connection &c, const RowAsLoaded &row, bool late) {
             const QString weight = late ? "2.5" : "1.5";
             const SaleRecordFields f{"毛茶", "龙井", "", "王'五", "零售客户", day, "12.34", weight,
                                      FormatFloat("0.00", 12.34 * StrToFloat(weight)), "5", ""};
             return CorrectSale(c, f, row);
         },
         DeleteSale},
        {"a lot in 库存管理", tables::Stock, lotChanged, [&] { return lot(10); },
         [](Connection &c, const RowAsLoaded &row, bool late) {
             return CorrectLot(c, row, late ? "8" : "9.7", "90", "150");
         },
         DeleteStockLot},
        {"a lot in 进贷管理", tables::Stock, lotChanged, [&] { return lot(10); },
         [&](Connection &c, const RowAsLoaded &row, bool late) {
             return CorrectIntake(c, intake(late ? "12" : "9.5"), row);
         },
         DeleteIntake},
        {"a blend", tables::Stock, lotChanged,
         [&] {
             lot(10);
             EXPECT_EQ(RunTogether(conn(), [&] { MakeBlend(conn(), blend("2")); }), Together::Done)
                 << conn().LastError().toStdString();
             return count("Select max(ID) From 库存管理");
         },
         [&](Connection &c, const RowAsLoaded &row, bool late) { return ChangeBlend(c, blend(late ? "1" : "3"), row); },
         DeleteBlend},
        {"a debt", tables::Debts, kDebtChanged,
         [&] {
             EXPECT_EQ(RunTogether(conn(), [&] { AddDebtRow(conn(), {"O'Brien", "", kDebt, "35.5", day, "赊账"}); }),
                       Together::Done);
             return count("Select max(ID) From 欠款管理");
         },
         [&](Connection &c, const RowAsLoaded &row, bool late) {
             return ChangeDebtRow(c, {"O'Brien", "", kDebt, late ? "20" : "30.25", day, "赊账"}, row);
         },
         DeleteDebtRow},
        {"an expense", tables::Expenses, kExpenseChanged,
         [&] {
             EXPECT_EQ(RunTogether(conn(), [&] { AddExpense(conn(), day, 45.5, "电费", kCash); }), Together::Done);
             return count("Select max(ID) From 支出管理");
         },
         [&](Connection &c, const RowAsLoaded &row, bool late) {
             return ChangeExpense(c, row, day, late ? 50 : 40.1, "电费", kCash);
         },
         DeleteExpense},
        {"a contact", tables::Contacts, contactChanged,
         [&] {
             conn().Execute("insert into 通讯管理(名称,联系人,类型) values('O''Brien','王五','客户')");
             return conn().LastInsertId();
         },
         [&](Connection &c, const RowAsLoaded &row, bool late) {
             // A's change is one of letter case only: the books compare names without it.
             const QString set = late ? "电话 = '123'" : "名称 = 'O''BRIEN'";
             return LoggedWriteAsLoaded(c, row, changeop::Change,
                                        "UPDATE 通讯管理 SET " + set + " WHERE ID = " + QString::number(row.Id()),
                                        contactChanged);
         },
         [&](Connection &c, const RowAsLoaded &row) {
             return LoggedWriteAsLoaded(c, row, changeop::Delete,
                                        "DELETE FROM 通讯管理 WHERE ID = " + QString::number(row.Id()), contactChanged);
         }},
    };
    // Everything a stale write could move, as text.
    const auto books = [&](const StaleEdit &e, qint64 id) {
        QStringList out;
        for (const QString &sql : {"Select * From " + e.table + " where ID = " + QString::number(id),
                                   QString("Select ID, 剩余重量 From 库存管理 Order By ID"),
                                   QString("Select count(*), sum(变动量) From 库存变动"),
                                   QString("Select count(*), sum(金额) From 欠款管理"),
                                   QString("Select count(*) From 修改记录")}) {
            Query q(&conn(), "books");
            q.Reopen(sql);
            for (int r = 0; r < q.RecordCount(); ++r)
                for (int c = 0; c < q.FieldCount(); ++c)
                    out << q.FieldName(c) + '=' + q.Text(r, c);
        }
        return out;
    };
    for (const StaleEdit &e : edits) {
        SCOPED_TRACE(e.what);
        const qint64 id = e.make();
        const RowAsLoaded shown = RowAsLoaded::Read(conn(), e.table, id);
        ASSERT_FALSE(shown.IsEmpty());
        const auto [outcome, text] =
            meanwhile([&](Connection &c) { EXPECT_EQ(e.change(c, shown, false), 1); },
                      [&](Connection &c) { return RunTogether(c, [&] { e.change(c, shown, true); }); });
        EXPECT_EQ(outcome, Together::Refused) << text.toStdString();
        EXPECT_EQ(text, e.changed);
        const QStringList afterA = books(e, id);
        EXPECT_EQ(RunTogether(conn(), [&] { e.change(conn(), shown, true); }), Together::Refused);
        EXPECT_EQ(conn().LastError(), e.changed);
        EXPECT_EQ(RunTogether(conn(), [&] { e.remove(conn(), shown); }), Together::Refused);
        EXPECT_EQ(conn().LastError(), e.changed);
        EXPECT_EQ(books(e, id), afterA);
        ExpectStockJournalBalanced(conn());

        int rows = 0;
        const RowAsLoaded again = RowAsLoaded::Read(conn(), e.table, id);
        EXPECT_EQ(RunTogether(conn(), [&] { rows = e.change(conn(), again, true); }), Together::Done)
            << conn().LastError().toStdString();
        EXPECT_EQ(rows, 1);
        ExpectStockJournalBalanced(conn());
    }
}

// The notepad writes its yes/no as true/false, which both engines read back as yes/no.
TEST_P(ConcurrencyRules, NotesRemindAsYesOrNo)
{
    const QDateTime at(QDate(2026, 12, 2), QTime(9, 0));
    conn().Execute(AddNoteSql("admin", {"提醒", "内容", true, at}, at.date()));
    const qint64 on = conn().LastInsertId();
    conn().Execute(AddNoteSql("admin", {"不提醒", "内容", false, at}, at.date()));
    const qint64 off = conn().LastInsertId();
    Query q(&conn(), "notes");
    q.Reopen("Select 提醒 From 记事本 where ID = " + QString::number(on));
    EXPECT_TRUE(q.Fields(0).AsBoolean());
    q.Reopen("Select 提醒 From 记事本 where ID = " + QString::number(off));
    EXPECT_FALSE(q.Fields(0).AsBoolean());
    conn().Execute(ChangeNoteSql("admin", off, {"不提醒", "内容", true, at}, at.date()));
    conn().Execute(ChangeNoteSql("admin", on, {"提醒", "内容", false, at}, at.date()));
    q.Reopen(DueRemindersSql("admin", at.addSecs(60)));
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.Fields(0).AsInteger(), off);
}

// Two counters running the statistics at the same moment, again and again, leave one row per
// day and kind, as one counter would.
TEST_P(ConcurrencyRules, TwoCountersRunningTheStatisticsAtOnceLeaveOneRowPerDayAndKind)
{
    for (int d = 0; d < 30; ++d) {
        const QString day = "'" + QDate(2026, 11, 1).addDays(d).toString("yyyy-MM-dd") + "'";
        conn().Execute("insert into 销售记录(编号,日期,毛净茶,重量,总金额,实收款) values('L1'," + day + ",'毛茶',1,10,10)");
        if (d % 2)
            conn().Execute("insert into 销售记录(编号,日期,毛净茶,重量,总金额,实收款) values('L1'," + day + ",'净茶',2,20,20)");
        if (d % 3)
            conn().Execute("insert into 支出管理(日期,金额,事项) values(" + day + ",5,'电费')");
    }
    auto other = OpenCounter();
    const auto rebuild = [](Connection &c, QString &error) {
        try {
            for (int i = 0; i < 8; ++i) {
                RunStatisticsPass(c, i % 2 ? StatisticsPass::Sales : StatisticsPass::All);
                RefreshStatisticsDays(c, {QDate(2026, 11, 2), QDate(2026, 11, 3)});
            }
        } catch (const DbError &e) {
            error = e.text();
        }
    };
    QString errorA, errorB;
    std::thread a([&] { rebuild(conn(), errorA); });
    std::thread b([&] { rebuild(*other, errorB); });
    a.join();
    b.join();
    EXPECT_EQ(errorA, "");
    EXPECT_EQ(errorB, "");
    EXPECT_EQ(count("Select count(*) From 销售统计"), 30 + 15);
    EXPECT_EQ(count("Select count(*) From (Select 日期, 毛净茶 From 销售统计 Group By 日期, 毛净茶 Having count(*) > 1) twice"), 0);
    EXPECT_EQ(count("Select sum(总支出) From 销售统计"), 20 * 5);

    // A rebuild that starts while another counter's is under way waits for it, then makes the
    // table anew: the other's rows are not kept beside its own.
    const auto [outcome, text] = meanwhile(
        [](Connection &c) {
            if (c.OnServer())
                ServerStatisticsPass(c, StatisticsPass::All);
            else
                c.Execute("insert into 销售统计(日期,毛净茶,总重量) values('2026-11-01','毛茶',99)");
        },
        [](Connection &c) {
            try {
                RunStatisticsPass(c, StatisticsPass::All);
                return Together::Done;
            } catch (const DbError &e) {
                c.SetLastError(e.text());
                return Together::Failed;
            }
        });
    EXPECT_EQ(outcome, Together::Done) << text.toStdString();
    EXPECT_EQ(count("Select count(*) From 销售统计"), 30 + 15);
    EXPECT_EQ(count("Select sum(总重量) From 销售统计"), 30 + 15 * 2);
}
