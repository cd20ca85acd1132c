/*
 * Checks against a live server that the statements built by the program's statement builders run,
 * store typed text exactly and address the rows they are meant to. readStatements gathers the read
 * statements, each fed the same awkward text and day. The first test runs every one of them,
 * recording a failure with the SQL and the server's text instead of stopping at the first. The
 * second test writes a lot, a sale, a return, a blend, a debt and an expense in one sequence whose
 * later steps need earlier ids from LastInsertId. RowsAffected confirms that each update or delete
 * touched exactly one row.
 */
#include "audit/auditstatements.h"
#include "datalayer/dberror.h"
#include "datalayer/dialect.h"
#include "datalayer/stockjournal.h"
#include "finance/debtstatements.h"
#include "finance/expensestatements.h"
#include "finance/settlementstatements.h"
#include "finance/statisticsstatements.h"
#include "inventory/blendstatements.h"
#include "inventory/stockstatements.h"
#include "purchasing/intakestatements.h"
#include "returns/returnstatements.h"
#include "sales/salerecordstatements.h"
#include "sales/salestatements.h"
#include "tests/postgres/serverbook.h"
#include "tools/notestatements.h"

namespace {
// Adds nothing to ServerBook; connect() comes from it.
class StatementShapes : public ServerBook {};

// One fixed day serves both the written rows and the day filters, so a list filtered on it finds
// what the write test stored.
const QDate kDay(2009, 4, 26);
// Typed text with what breaks careless statements: a quote, percent signs, a backslash.
const QString kTyped = QStringLiteral("O'Brien %1 100% \\");

// Every statement a screen's builder makes for reading, with each of its filter choices.
QStringList readStatements()
{
    // Statements with no filter choice, or with a single text or day argument.
    QStringList out{SaleRecordFirstStatement(), IntakeAllStatement(), InventoryOpeningStatement(),
                    BlendOpeningStatement(), DebtFirstStatement(), ContactByNameStatement(kTyped),
                    ContactByPersonStatement(kTyped), ContactNamesStatement(), ExpenseListStatement(),
                    ExpenseDayStatement(kDay), SettlementLotListStatement(), SettlementLotLookupStatement(kTyped),
                    LotSalesStatement(1, kTyped), LotLookupStatement(kTyped),
                    ReturnSingleLotStatement(kTyped), ReturnLotOfReturnStatement(kTyped, QStringLiteral("1")),
                    NotesSql(kTyped), DueRemindersSql(kTyped, QDateTime(kDay, QTime(8, 5))),
                    StatisticsListStatement(), StatisticsDayStatement(kDay)};
    // Choices 0 through 7 for each list builder, all with the same text and day, so every branch
    // of each builder's filter is run.
    for (int choice = 0; choice <= 7; ++choice)
        out << SaleListStatement(choice, kTyped, kDay) << SaleRecordListStatement(choice, kTyped, kDay)
            << IntakeListStatement(choice, kTyped, kDay) << ReturnLotListStatement(choice, kTyped, kDay)
            << ReturnsListStatement(choice, kTyped, kDay) << DebtListStatement(choice, kTyped);
    // Casts through int to walk the enum values from 0 up to IntakeDate.
    for (int e = 0; e <= int(InventoryFilterEntry::IntakeDate); ++e)
        out << InventoryListStatement(InventoryFilterEntry(e), kTyped, kDay);
    for (int e = 0; e <= int(BlendEntry::IntakeDate); ++e)
        out << BlendListStatement(BlendEntry(e), kTyped, kDay);
    for (int e = 0; e <= int(AllStockEntry::IntakeDate); ++e)
        out << AllStockStatement(AllStockEntry(e), kTyped, kDay);
    // A default filter against one with every field set gives the statement with no conditions and
    // the one with all of them.
    AuditFilter all;
    AuditFilter narrow{1, kTyped, kDay, kDay, kTyped, kTyped};
    out << StockJournalStatement(all) << StockJournalStatement(narrow) << ChangeLogStatement(all)
        << ChangeLogStatement(narrow);
    return out;
}
} // namespace

TEST_F(StatementShapes, EveryListStatementRunsOnTheServer)
{
    auto conn = connect();
    for (const QString &sql : readStatements()) {
        // The catch is per statement, so one failing statement does not hide the others;
        // ADD_FAILURE fails the test and carries on.
        try {
            conn->Select(sql);
        } catch (const DbError &e) {
            ADD_FAILURE() << sql.toStdString() << "\n  " << e.text().toStdString();
        }
    }
}

TEST_F(StatementShapes, EveryWriteStoresWhatWasTypedAndAddressesItsRow)
{
    auto conn = connect();
    IntakeFields lot{kTyped, "铁观音", "安溪", kTyped, "100", "10", "10", "1000", "散装", kDay, "admin", "1000",
                     "两行\r\n", "毛茶"};
    conn->Execute(IntakeInsertStatement(lot));
    const qint64 lotId = conn->LastInsertId();
    ASSERT_GT(lotId, 0);
    // Reading kTyped back from 编号 shows the quote, percent signs and backslash were stored
    // verbatim, not misread by the statement.
    EXPECT_EQ(conn->Select("select 编号 from 库存管理 where ID = " + QString::number(lotId)).rows[0][0].toString(), kTyped);
    lot.remark = "改";
    conn->Execute(IntakeUpdateStatement(lot, lotId, 10));
    EXPECT_EQ(conn->RowsAffected(), 1);

    // The stock journal's guarded, relative take: refused when the lot holds too little.
    const QString take = StockMoveStatement(lotId, -2.5);
    // The assertions trace the guard: four takes of 2.5 bring the lot from 10 to 0, the fifth
    // finds too little and changes no row, and the remaining weight stays 0 instead of going to
    // -2.5.
    conn->Execute(take);
    EXPECT_EQ(conn->RowsAffected(), 1);
    conn->Execute(take);
    conn->Execute(take);
    conn->Execute(take);
    EXPECT_EQ(conn->RowsAffected(), 1);
    conn->Execute(take);
    EXPECT_EQ(conn->RowsAffected(), 0);
    EXPECT_EQ(conn->Select("select 剩余重量 from 库存管理 where ID = " + QString::number(lotId)).rows[0][0].toDouble(), 0);
    // The correction sets the remaining weight back to 3.5, read at 93.
    conn->Execute(InventoryCorrectionUpdate(QString::number(lotId), 0, "3.5", "120", "150"));
    EXPECT_EQ(conn->RowsAffected(), 1);
    EXPECT_EQ(conn->Select("select 剩余重量 from 库存管理 where ID = " + QString::number(lotId)).rows[0][0].toDouble(), 3.5);

    SaleFields sale{kTyped, "铁观音", "安溪", kTyped, "零售客户", kDay, "150", "0.5", "75", kTyped, "毛茶", "75", true};
    conn->Execute(SaleInsertStatement(sale, lotId));
    const qint64 saleId = conn->LastInsertId();
    // The sale stored under lotId is found by the lot's sales statement.
    EXPECT_EQ(conn->Select(LotSalesStatement(lotId, kTyped)).Count(), 1);
    SaleRecordFields record{"毛茶", "铁观音", "安溪", kTyped, "零售客户", kDay, "150", "0.4", "60", "60", kTyped};
    conn->Execute(SaleRecordUpdateStatement(record, saleId));
    EXPECT_EQ(conn->RowsAffected(), 1);

    ReturnFields ret{kTyped, "铁观音", kTyped, "毛茶", "1", kDay, "100", "admin", kTyped};
    conn->Execute(ReturnInsertStatement(ret, lotId));
    BlendFields blend{"B1", "净茶", "拼配", "100", "1", "100", "150", kDay, "admin",
                      WriteBlendDetail({{kTyped, "1", "100", "100"}}), kTyped};
    conn->Execute(BlendInsertStatement(blend));
    const qint64 blendId = conn->LastInsertId();
    conn->Execute(BlendUpdateStatement(blend, QString::number(blendId)));
    EXPECT_EQ(conn->RowsAffected(), 1);
    // Insert then update of the blend must leave one blended row, not two.
    EXPECT_EQ(conn->Select("select count(*) from 库存管理 where 配茶 = true").rows[0][0].toLongLong(), 1);

    DebtFields debt{kTyped, kTyped, kDebt, "12.5", kDay, kTyped};
    conn->Execute(DebtInsertStatement(debt));
    const qint64 debtId = conn->LastInsertId();
    conn->Execute(DebtUpdateStatement(debt, debtId));
    EXPECT_EQ(conn->RowsAffected(), 1);
    conn->Execute(ExpenseInsertStatement(kDay, 12.5, kTyped, QStringLiteral("微信")));
    const qint64 expenseId = conn->LastInsertId();
    conn->Execute(ExpenseUpdateStatement(expenseId, kDay, 13, kTyped, QStringLiteral("支付宝")));
    EXPECT_EQ(conn->RowsAffected(), 1);
    // The day's expense list sees the updated 13, not the inserted 12.5.
    EXPECT_EQ(conn->Select(ExpenseDayStatement(kDay)).At(0, "金额").toDouble(), 13);
    EXPECT_EQ(conn->Select("select 付款方式 from 支出管理 where ID = " + QString::number(expenseId)).rows[0][0].toString(), "支付宝");

    conn->Execute(SettleLotStatement(lotId, 12.5));
    EXPECT_EQ(conn->Select("select 结算 from 库存管理 where ID = " + QString::number(lotId)).rows[0][0].toBool(), true);

    // Each delete targets a row written above; the streamed SQL names the one that missed.
    for (const QString &sql : {SaleRecordDeleteStatement(saleId), DebtDeleteStatement(debtId),
                               ExpenseDeleteStatement(expenseId), InventoryDeleteStatement(QString::number(blendId))}) {
        conn->Execute(sql);
        EXPECT_EQ(conn->RowsAffected(), 1) << sql.toStdString();
    }
    // The lists read what was written, typed text and all.
    EXPECT_EQ(conn->Select(IntakeListStatement(1, kTyped, kDay)).Count(), 1);
    EXPECT_EQ(conn->Select(ReturnsListStatement(1, kTyped, kDay)).Count(), 1);
}
