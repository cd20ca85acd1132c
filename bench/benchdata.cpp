/*
 * CachedShop builds a synthetic shop of ten years into a database file, or reuses one already
 * built. It creates an installation database under a .part name and lets fill write lots, sales,
 * expenses and ledger rows in one transaction. Every value is computed from the row's index, so
 * the same size and spread always yield the same rows. The file is renamed to its final name only
 * after the fill, so a file at that name is always a complete one. ShopOfSales derives the other
 * table sizes from the sales count.
 */
#include "bench/benchdata.h"

#include "app/installdb.h"
#include "datalayer/connection.h"
#include "sales/salestatements.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {

// Every generated day falls in [0, kDays) and is counted from the same base day.
constexpr int kDays = 3650;

QByteArray dayText(int day)
{
    return QDate(2016, 1, 1).addDays(day).toString("yyyy-MM-dd").toUtf8();
}

QByteArray lotNumber(int lot)
{
    // Zero-pads the index to six digits: 100 gives "T000100".
    return "T" + QByteArray::number(lot).rightJustified(6, '0');
}

// One prepared statement is reused for every row: bind every parameter, step, then reset.
void insertRows(sqlite3 *db, const char *sql, int count, const std::function<void(sqlite3_stmt *, int)> &bind)
{
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    for (int i = 0; i < count; ++i) {
        bind(stmt, i);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
}

void fill(Connection &conn, const ShopSize &size, Spread spread)
{
    // Rows cycle through these lists by index, the variety by i % 5 and the origin by i % 4.
    static const char *varieties[] = {"铁观音", "本山", "黄金桂", "毛蟹", "大红袍"};
    static const char *origins[] = {"安溪", "感德", "祥华", "西坪"};
    sqlite3 *db = conn.Handle();
    // All four tables are filled inside this one transaction, committed at the end of fill.
    conn.BeginTransaction();
    insertRows(db,
               "insert into 库存管理(编号,品种,产地,供应商,毛茶价,总重量,剩余重量,总金额,包装,入库日期,经办人,"
               "实付款,备注,毛净茶,销售单价,净茶价) values(?,?,?,'林记茶行',?,?,?,?,'散装',?,'admin',?,'春茶，第一批',?,?,?)",
               size.lots, [&](sqlite3_stmt *s, int i) {
                   sqlite3_bind_text(s, 1, lotNumber(i).constData(), -1, SQLITE_TRANSIENT);
                   sqlite3_bind_text(s, 2, varieties[i % 5], -1, SQLITE_STATIC);
                   sqlite3_bind_text(s, 3, origins[i % 4], -1, SQLITE_STATIC);
                   sqlite3_bind_double(s, 4, 30 + i % 70);
                   sqlite3_bind_double(s, 5, 500 + i % 13);
                   sqlite3_bind_double(s, 6, 400 + i % 50);
                   // The total and 实付款 are 毛茶价 × (50 + i % 13). For lot 100 that is (30 + 30) ×
                   // (50 + 9) = 3540.
                   sqlite3_bind_double(s, 7, (30 + i % 70) * (50 + i % 13));
                   // Entry days rise evenly with the lot index. The product is taken in 64 bits
                   // because i × kDays can pass int's range for large counts.
                   sqlite3_bind_text(s, 8, dayText(int(qint64(i) * kDays / size.lots)).constData(), -1,
                                     SQLITE_TRANSIENT);
                   sqlite3_bind_double(s, 9, (30 + i % 70) * (50 + i % 13));
                   // Every third lot, those with i % 3 == 0, is 净茶.
                   sqlite3_bind_text(s, 10, i % 3 ? "毛茶" : "净茶", -1, SQLITE_STATIC);
                   sqlite3_bind_double(s, 11, 80 + i % 40);
                   sqlite3_bind_double(s, 12, 40 + i % 40);
               });
    // Daily: sale i falls on day i * days / sales, so the file holds the days in order.
    // Scattered: a multiplicative walk over the days, every day about equally often.
    auto saleDay = [&](int i) {
        // Daily with 100,000 sales puts sale 50,000 on day 1825. Scattered puts sale 1 on day 7919
        // % 3650 = 619. Since 7919 shares no factor with 3650, each run of 3650 consecutive sales
        // covers every day exactly once.
        return spread == Spread::Daily ? int(qint64(i) * kDays / size.sales) : int((qint64(i) * 7919) % kDays);
    };
    insertRows(db,
               "insert into 销售记录(编号,品种,产地,客户,客户类型,日期,单价,重量,总金额,备注,实收款,毛净茶,备用1) "
               "values(?,?,?,?,?,?,?,?,?,?,?,?,?)",
               size.sales, [&](sqlite3_stmt *s, int i) {
                   // Daily ties lots to days in order: with 100,000 sales and 20,000 lots, sale
                   // 50,000 gets lot 10,000. Scattered cycles through the lots by i % lots.
                   const int lot = spread == Spread::Daily ? int(qint64(i) * size.lots / size.sales) : i % size.lots;
                   // Weights run from 0.5 to 5.25 in steps of 0.25, and prices from 80 to 119.
                   const double w = 0.5 + (i % 20) * 0.25, p = 80 + i % 40;
                   sqlite3_bind_text(s, 1, lotNumber(lot).constData(), -1, SQLITE_TRANSIENT);
                   sqlite3_bind_text(s, 2, varieties[lot % 5], -1, SQLITE_STATIC);
                   sqlite3_bind_text(s, 3, origins[lot % 4], -1, SQLITE_STATIC);
                   // Every seventh sale, i % 7 == 0, goes to the wholesale customer; the rest are
                   // retail.
                   sqlite3_bind_text(s, 4, i % 7 ? "零售" : "王老板", -1, SQLITE_STATIC);
                   sqlite3_bind_text(s, 5, i % 7 ? "零售客户" : "批发客户", -1, SQLITE_STATIC);
                   sqlite3_bind_text(s, 6, dayText(saleDay(i)).constData(), -1, SQLITE_TRANSIENT);
                   sqlite3_bind_double(s, 7, p);
                   sqlite3_bind_double(s, 8, w);
                   sqlite3_bind_double(s, 9, p * w);
                   sqlite3_bind_text(s, 10, i % 11 ? "" : "熟客，九五折", -1, SQLITE_STATIC);
                   // 实收款 is the total less 0, 1 or 2, by i % 3.
                   sqlite3_bind_double(s, 11, p * w - i % 3);
                   // Uses lot % 3, the same rule as the lot's own 毛净茶 above, so a sale always
                   // agrees with its lot.
                   sqlite3_bind_text(s, 12, lot % 3 ? "毛茶" : "净茶", -1, SQLITE_STATIC);
                   // Holds the lot index plus one, as text.
                   sqlite3_bind_text(s, 13, QByteArray::number(lot + 1).constData(), -1, SQLITE_TRANSIENT);
               });
    insertRows(db, "insert into 支出管理(日期,金额,事项) values(?,?,'事项：电费')", size.expenses,
               [&](sqlite3_stmt *s, int i) {
                   sqlite3_bind_text(s, 1, dayText(int(qint64(i) * kDays / size.expenses)).constData(), -1,
                                     SQLITE_TRANSIENT);
                   sqlite3_bind_double(s, 2, 10 + i % 90);
               });
    insertRows(db, "insert into 欠款管理(客户名称,项目,金额,日期) values('李四',?,?,?)", size.ledger,
               [&](sqlite3_stmt *s, int i) {
                   // Even rows are 欠款 and odd rows 还款, so the two alternate over the days.
                   sqlite3_bind_text(s, 1, i % 2 ? "还款" : "欠款", -1, SQLITE_STATIC);
                   sqlite3_bind_double(s, 2, 50 + i % 200);
                   sqlite3_bind_text(s, 3, dayText(int(qint64(i) * kDays / size.ledger)).constData(), -1,
                                     SQLITE_TRANSIENT);
               });
    conn.Commit();
}

} // namespace

ShopSize ShopOfSales(int sales)
{
    // Lots are a fifth of the sales, clamped to 200..200,000; expenses and ledger rows are a
    // tenth, at least 100. 1,000,000 sales give 200,000 lots; 500 sales give 200 lots and 100 of
    // each of the others.
    return ShopSize{sales, std::clamp(sales / 5, 200, 200000), std::max(100, sales / 10), std::max(100, sales / 10)};
}

QString CachedShop(const ShopSize &size, Spread spread)
{
    // In the system's temporary folder (TMPDIR): two people measuring at once each set their own,
    // since a run holds its shop exclusively and changes it a little.
    const QString folder = QDir::tempPath() + QStringLiteral("/tessaly-bench");
    QDir().mkpath(folder);
    // The file format is part of the name: a file made by an older build is not mixed in.
    const QString path = folder + QStringLiteral("/shop-%1-%2-v2.mdb")
                                      .arg(size.sales)
                                      .arg(spread == Spread::Daily ? "daily" : "scattered");
    // Existence alone decides reuse; the file's contents are not checked.
    if (QFile::exists(path))
        return path;
    const QString part = path + QStringLiteral(".part");
    // Clears a .part file left by an interrupted build before starting over.
    QFile::remove(part);
    CreateInstallationDatabase(part);
    {
        // Scoped so the connection is closed before the rename.
        Connection conn;
        conn.SetDatabase(part);
        conn.SetExclusive(true);
        std::printf("making %s ...\n", qPrintable(path));
        std::fflush(stdout);
        fill(conn, size, spread);
    }
    QFile::rename(part, path);
    return path;
}

SaleFields BenchSale()
{
    // The same fields CounterSales builds in bench_server.
    return {QStringLiteral("T000100"),  QStringLiteral("铁观音"),
            QStringLiteral("安溪"),     QStringLiteral("零售"),
            QStringLiteral("零售客户"), QDate(2020, 6, 1),
            QStringLiteral("100"),      QStringLiteral("0.5"),
            QStringLiteral("50"),       QString(),
            QStringLiteral("毛茶"),     QStringLiteral("50")};
}
