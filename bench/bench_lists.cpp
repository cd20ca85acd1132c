#include "bench/bench_lists.h"

#include "bench/memory.h"
#include "bench/report.h"
#include "bench/timing.h"
#include "datalayer/connection.h"
#include "datalayer/dbgrid.h"
#include "datalayer/formparts.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "sales/salerecordstatements.h"

#include <climits>

namespace {
constexpr int kRuns = 5;

struct ListTimes {
    double open, sortText, sortNumber, last, refresh, mbOpen, mbSort;
};

ListTimes measure(Connection &conn, bool whole)
{
    Query::SetPagedAbove(whole ? INT_MAX : 2000);
    const QString money = QStringLiteral("￥,0.00"), kg = QStringLiteral("0.00, Kg");
    Query q(&conn, QStringLiteral("ADOQuery_xs"));
    DBGrid grid;
    grid.SetColumns({MakeColumn(QStringLiteral("序号"), {}, 40), MakeColumn(QStringLiteral("编号")),
                     MakeColumn(QStringLiteral("客户")), WithSum(MakeColumn(QStringLiteral("重量"), kg), kg),
                     WithSum(MakeColumn(QStringLiteral("总金额"), money), money),
                     WithSum(MakeColumn(QStringLiteral("实收款"), money), money), MakeColumn(QStringLiteral("日期"))});
    grid.SetFooterVisible(true);
    grid.resize(1200, 700);
    grid.SetQuery(&q);
    // What a screen shows: the rows that fit, every cell drawn once.
    auto show = [&](int first) {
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
    mem.Start();
    // Each sort from the statement's order, as the first click after opening.
    t.sortText = MedianMs([&] {
        q.Reopen(SaleRecordFirstStatement());
        grid.TitleBtnClick(grid.ColumnIndex(QStringLiteral("客户")));
        show(0);
    }, kRuns) - t.open;
    t.mbSort = mem.PeakMB();
    t.sortNumber = MedianMs([&] {
        q.Reopen(SaleRecordFirstStatement());
        grid.TitleBtnClick(grid.ColumnIndex(QStringLiteral("总金额")));
        show(0);
    }, kRuns) - t.open;
    q.Reopen(SaleRecordFirstStatement());
    t.last = MedianMs([&] {
        q.Last();
        show(q.RecordCount() - 40);
        q.First();
        show(0);
    }, kRuns);
    const qint64 key = qint64(q.Number(q.RecordCount() / 2, q.FieldIndex(QStringLiteral("ID"))));
    t.refresh = MedianMs([&] {
        RunSQL(QStringLiteral("UPDATE 销售记录 SET 实收款 = 实收款 + 0 WHERE ID = ") + QString::number(key), conn);
        q.RequeryRow(key);
    }, kRuns);
    grid.SetQuery(nullptr);
    Query::SetPagedAbove(2000);
    return t;
}
} // namespace

void BenchLists(Connection &conn, Report &report)
{
    const ListTimes whole = measure(conn, true), paged = measure(conn, false);
    report.Line(QStringLiteral("lists read whole (before): open the sales records, first screen, footer"), whole.open,
                whole.mbOpen);
    report.Line(QStringLiteral("  title-click sort, text (客户)"), whole.sortText, whole.mbSort);
    report.Line(QStringLiteral("  title-click sort, number (总金额)"), whole.sortNumber);
    report.Line(QStringLiteral("  the last screen and back"), whole.last);
    report.Line(QStringLiteral("  a correction's row refresh"), whole.refresh);
    report.Bound(QStringLiteral("lists in batches: open the sales records, first screen, footer"), paged.open, 300, "ms",
                 paged.mbOpen, 60);
    report.Ratio(QStringLiteral("  open: batches / whole"), paged.open / whole.open);
    report.Bound(QStringLiteral("  title-click sort, text (客户)"), paged.sortText, 300, "ms", paged.mbSort);
    report.Bound(QStringLiteral("  title-click sort, number (总金额)"), paged.sortNumber, 300, "ms");
    report.Line(QStringLiteral("  the last screen and back"), paged.last);
    report.Bound(QStringLiteral("  a correction's row refresh"), paged.refresh, 20, "ms");
}
