/*
 * Times the sales-records list twice on the same shop, first read whole and then in batches above
 * 2000 rows. Each pass covers the open, the text columns' width passes, title-click sorts, the
 * last screen, a correction and a deletion, all set against engine-only fetch floors. measure
 * drives a Query behind a DBGrid and fills a ListTimes. CorrectionMs and DeletionMs write through
 * RunTogether and then refresh only the affected row. measure sets the paging threshold on entry
 * and puts it back to 2000 when it is done, and the whole pass, run first, has already changed and
 * removed sales by the time the batched pass runs.
 */
#include "bench/bench_lists.h"

#include "bench/memory.h"
#include "bench/report.h"
#include "bench/timing.h"
#include "datalayer/connection.h"
#include "widgets/dbgrid.h"
#include "widgets/formparts.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/transaction.h"
#include "sales/salerecordstatements.h"

#include <climits>
#include <cstdio>
#include <sqlite3.h>

namespace {
constexpr int kRuns = 5;

// Every field holds median milliseconds, except mbOpen and mbSort, which hold the peak memory in
// MB.
struct ListTimes {
    double open, widths, widthsEach, sortText, sortPlainText, sortNumber, last, refresh, rowAlone, removal, mbOpen,
        mbSort;
};

// The sale in a list row as the sales records' panel holds it once the row is loaded.
SaleRecordFields loadedSale(const Query &q, int row)
{
    auto text = [&](const char *field) { return q.Text(row, q.FieldIndex(QString::fromUtf8(field))); };
    SaleRecordFields f;
    f.rawNet = text("毛净茶");
    f.variety = text("品种");
    f.origin = text("产地");
    f.customer = text("客户");
    f.customerType = text("客户类型");
    // Only the first ten characters are parsed as the date: "2025-03-04 10:00:00" gives
    // 2025-03-04.
    f.date = QDate::fromString(text("日期").left(10), QStringLiteral("yyyy-MM-dd"));
    f.unitPrice = text("单价");
    f.weight = text("重量");
    f.amount = text("总金额");
    f.received = text("实收款");
    f.remark = text("备注");
    // An empty 付款方式 leaves the default that SaleRecordFields already holds.
    f.paymentMethod = text("付款方式").isEmpty() ? f.paymentMethod : text("付款方式");
    return f;
}

ListTimes measure(Connection &conn, bool whole)
{
    // With INT_MAX as the threshold no list is large enough to be read in batches.
    Query::SetPagedAbove(whole ? INT_MAX : 2000);
    const QString money = QStringLiteral("￥,0.00"), kg = QString::fromLatin1(kWeightPattern);
    Query q(&conn, QStringLiteral("ADOQuery_xs"));
    DBGrid grid;
    grid.SetColumns({MakeColumn(QStringLiteral("序号"), {}, 40), MakeColumn(QStringLiteral("编号")),
                     MakeColumn(QStringLiteral("客户")), MakeColumn(QStringLiteral("品种")), WithSum(MakeColumn(QStringLiteral("重量"), kg), kg),
                     WithSum(MakeColumn(QStringLiteral("总金额"), money), money),
                     WithSum(MakeColumn(QStringLiteral("实收款"), money), money), MakeColumn(QStringLiteral("日期"))});
    grid.SetFooterVisible(true);
    grid.resize(1200, 700);
    grid.SetQuery(&q);
    // What a screen shows: the rows that fit, every cell drawn once.
    auto show = [&](int first) {
        // At most 40 rows from first, clipped at the record count; CellText is asked for every
        // column of each row.
        for (int r = first; r < std::min(first + 40, q.RecordCount()); ++r)
            for (int c = 0; c < int(grid.Columns().size()); ++c)
                grid.CellText(r, c);
    };
    ListTimes t{};
    PeakMemory mem;
    mem.Start();
    t.open = MedianMs([&] {
        q.Reopen(SaleRecordFirstStatement());
        show(0);
    }, kRuns);
    t.mbOpen = mem.PeakMB();
    // What measuring the text columns over every row costs, after the first rows show.
    std::vector<int> texts;
    // The fields of text columns only; a column with no matching field, such as 序号, gives a
    // negative index and is skipped.
    for (const GridColumn &c : grid.Columns())
        if (const int f = q.FieldIndex(c.fieldName); f >= 0 && q.Kind(f) == FieldKind::Text)
            texts.push_back(f);
    // The reopen before each run is the untimed part, so only one WidestTexts call over all text
    // fields is timed.
    t.widths = MedianMs([&] { q.Reopen(SaleRecordFirstStatement()); }, [&] { q.WidestTexts(texts); }, kRuns);
    // As they were measured before: a pass for each column, before the first rows showed.
    t.widthsEach = MedianMs([&] { q.Reopen(SaleRecordFirstStatement()); },
                            [&] {
                                for (const int f : texts)
                                    q.WidestTexts({f});
                            },
                            kRuns);
    // The memory peak is restarted, so mbSort comes from the first sort, 客户, rather than from the
    // open.
    mem.Start();
    // Each sort the first click on the list as opened (unsorted, untimed), until its first screen shows.
    auto firstClick = [&](const QString &field) {
        return MedianMs([&] {
            // The sort is cleared before each run, so every timed click starts from the list as
            // opened.
            q.SetSort(QString());
            q.Reopen(SaleRecordFirstStatement());
            show(0);
        }, [&] {
            grid.TitleBtnClick(grid.ColumnIndex(field));
            show(0);
        }, kRuns);
    };
    t.sortText = firstClick(QStringLiteral("客户"));
    t.mbSort = mem.PeakMB();
    t.sortPlainText = firstClick(QStringLiteral("品种"));
    t.sortNumber = firstClick(QStringLiteral("总金额"));
    q.Reopen(SaleRecordFirstStatement());
    t.last = MedianMs([&] {
        q.Last();
        show(q.RecordCount() - 40);
        q.First();
        show(0);
    }, kRuns);
    // The correction is made on the middle row of the list.
    t.refresh = CorrectionMs(conn, q, q.RecordCount() / 2, kRuns);
    const qint64 key = qint64(q.Number(q.RecordCount() / 2, q.FieldIndex(QStringLiteral("ID"))));
    t.rowAlone = MedianMs([&] { q.RequeryRow(key); }, kRuns);
    t.removal = DeletionMs(conn, q, kRuns);
    grid.SetQuery(nullptr);
    // The threshold is put back to 2000, the value the batched pass uses.
    Query::SetPagedAbove(2000);
    return t;
}
} // namespace

// Touches every value of every row: for text it adds the length plus whether the first character
// is non-zero, which reads the text itself, and for any other type it reads the value as a double.
// The sum means nothing; it only forces the reads.
void EngineFetch(Connection &conn, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(conn.Handle(), sql.toUtf8().constData(), -1, &stmt, nullptr);
    const int n = sqlite3_column_count(stmt);
    size_t bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < n; ++c) {
            if (sqlite3_column_type(stmt, c) == SQLITE_TEXT)
                bytes += size_t(sqlite3_column_bytes(stmt, c)) + size_t(*sqlite3_column_text(stmt, c) != 0);
            else
                bytes += size_t(sqlite3_column_double(stmt, c) > 0);
        }
    sqlite3_finalize(stmt);
    static volatile size_t sink; // keeps the reads from being optimised away
    sink = bytes;
}

double CorrectionMs(Connection &conn, Query &q, int row, int runs)
{
    // The sale is loaded once, and only its remark changes between runs.
    SaleRecordFields f = loadedSale(q, row);
    const qint64 key = qint64(q.Number(row, q.FieldIndex(QStringLiteral("ID"))));
    const QString remark = f.remark;
    int n = 0;
    // n alternates the suffix, so the remark "abc" is written as "abc1", "abc0", "abc1" and so on,
    // and each run is a real change.
    return MedianMs([&] {
        f.remark = remark + QString::number(++n % 2); // a change each time, as a clerk's
        q.SetRecNo(row + 1);                          // the sale as the screen loads it, again after each correction
        // SetRecNo counts from 1, so row index 5 is record 6, the row taken here as the sale the
        // screen loaded.
        const RowAsLoaded shown = RowAsLoaded::FromList(q, tables::Sales);
        // A refused correction is logged to stderr and the timing goes on.
        if (RunTogether(conn, [&] { CorrectSale(conn, f, shown); }) != Together::Done)
            std::fprintf(stderr, "correction refused: %s\n", qPrintable(conn.LastError()));
        // Only this row is read again, by its ID, rather than the whole list.
        q.RequeryRow(key);
    }, runs);
}

double DeletionMs(Connection &conn, Query &q, int runs)
{
    // The list's last rows (the cached shop loses a few sales in each run).
    const int id = q.FieldIndex(QStringLiteral("ID"));
    return MedianMs([&] {
        // The last row's ID is read before the deletion, so that row can be requeried after it is
        // gone.
        const qint64 gone = qint64(q.Number(q.RecordCount() - 1, id));
        q.Last();
        const RowAsLoaded shown = RowAsLoaded::FromList(q, tables::Sales);
        if (RunTogether(conn, [&] { DeleteSale(conn, shown); }) != Together::Done)
            std::fprintf(stderr, "deletion refused: %s\n", qPrintable(conn.LastError()));
        q.RequeryRow(gone);
    }, runs);
}

void BenchLists(Connection &conn, Report &report)
{
    // What opening costs the engine alone: the keys and the summed columns of every row.
    const double floor = MedianMs([&] { EngineFetch(conn, QStringLiteral("SELECT ID, 重量, 总金额, 实收款 FROM 销售记录")); }, kRuns);
    report.Line(QStringLiteral("floor: the engine's pass over the keys and the summed columns"), floor);
    // What a sort by a column no index holds costs the engine alone: every page of the table.
    const double textFloor = MedianMs([&] { EngineFetch(conn, QStringLiteral("SELECT ID, 品种 FROM 销售记录")); }, kRuns);
    report.Line(QStringLiteral("floor: the engine's pass over the keys and a text no index holds (品种)"), textFloor);
    // The whole pass runs first; its corrections and deletions are already in the data when the
    // batched pass runs.
    const ListTimes whole = measure(conn, true), paged = measure(conn, false);
    report.Line(QStringLiteral("lists read whole (before): open the sales records, first screen, footer"), whole.open,
                whole.mbOpen);
    report.Line(QStringLiteral("  title-click sort, text (客户)"), whole.sortText, whole.mbSort);
    report.Line(QStringLiteral("  title-click sort, text (品种)"), whole.sortPlainText);
    report.Line(QStringLiteral("  title-click sort, number (总金额)"), whole.sortNumber);
    report.Line(QStringLiteral("  the last screen and back"), whole.last);
    report.Line(QStringLiteral("  修改 (a correction, as the screen writes it) + row refresh"), whole.refresh);
    report.Line(QStringLiteral("  the row refresh alone"), whole.rowAlone);
    report.Line(QStringLiteral("  删除 + the row leaves"), whole.removal);
    report.Bound(QStringLiteral("lists in batches: open the sales records, first screen, footer"), paged.open, 300, "ms",
                 paged.mbOpen, 60);
    // The share is widthsEach over open: 120 ms against an open of 240 ms shows "50 %".
    report.Line(QStringLiteral("  the text columns' widths over every row, a pass for each column (before: part of the "
                               "open, ") +
                    QString::number(paged.widthsEach / paged.open * 100, 'f', 0) + QStringLiteral(" % of the rest)"),
                paged.widthsEach);
    report.Line(
        QStringLiteral("  the text columns' widths over every row, one pass for all, once the first rows show (") +
            QString::number(paged.widths / paged.open * 100, 'f', 0) + QStringLiteral(" % of the open)"),
        paged.widths);
    report.Ratio(QStringLiteral("  open: batches / whole"), paged.open / whole.open);
    report.Ratio(QStringLiteral("  open: batches / the engine's pass"), paged.open / floor);
    report.Bound(QStringLiteral("  title-click sort, text (客户, indexed)"), paged.sortText, 300, "ms", paged.mbSort);
    report.Bound(QStringLiteral("  title-click sort, text (品种, no index: a pass over the table)"), paged.sortPlainText, 300,
                 "ms");
    report.Ratio(QStringLiteral("  sort (品种) / the engine's pass over it"), paged.sortPlainText / textFloor);
    report.Bound(QStringLiteral("  title-click sort, number (总金额)"), paged.sortNumber, 300, "ms");
    report.Line(QStringLiteral("  the last screen and back"), paged.last);
    // The correction with its row refresh and the deletion each have a bound of 20 ms in the
    // batched pass.
    report.Bound(QStringLiteral("  修改 (a correction, as the screen writes it) + row refresh"), paged.refresh, 20, "ms");
    report.Line(QStringLiteral("  the row refresh alone"), paged.rowAlone);
    report.Bound(QStringLiteral("  删除 + the row leaves"), paged.removal, 20, "ms");
}
