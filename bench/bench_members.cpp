/*
 * Builds a member book of 50,000 customers straight through sqlite3 prepared statements, then
 * times member lookups, a balance, statements and liability queries on it. The same book is then
 * moved onto a throwaway PostgreSQL server, where the same measures run again. fill writes every
 * row inside one transaction. measure takes either connection and prefixes each report line with
 * the engine's name, which is empty for the file. The file connection is closed before
 * ImportFileToServer reads the file.
 */
#include "bench/bench_members.h"
#include "bench/report.h"
#include "bench/timing.h"

#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/query.h"
#include "members/memberledger.h"
#include "members/memberstatements.h"
#include "postgres/bookmove.h"
#include "postgres/pgconnection.h"
#include "postgres/pgengine.h"
#include "tests/support/postgresserver.h"

#include <QDateTime>
#include <QDir>
#include <cstdio>
#include <sqlite3.h>

namespace {

// kDays counts five 365-day years, 1825 days with no leap days; it spreads the members' opening
// days and sets how many days member 1 visits.
constexpr int kRuns = 9, kMembers = 50000, kDays = 5 * 365;

QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

void run(sqlite3 *db, const char *sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// 50,000 customers and members, each with a top-up, a spend and its points; member 1 visits every
// day for five years, paying from its balance and earning points, with a top-up each month.
void fill(Connection &conn)
{
    sqlite3 *db = conn.Handle();
    // One transaction around the whole fill: 5 rows for each of 50,000 members, 3,711 more for
    // member 1 and the level, about 253,700 rows committed once.
    conn.BeginTransaction();
    // The only level, ID 1, which every 会员 row's fixed 等级ID = 1 points at.
    run(db, "insert into 会员等级(ID,名称,折扣,积分比例) values(1,'金卡',95,1)");
    sqlite3_stmt *customer = nullptr, *member = nullptr, *stored = nullptr, *points = nullptr;
    sqlite3_prepare_v2(db, "insert into 通讯管理(ID,名称,手机,类型) values(?,?,?,'客户')", -1, &customer, nullptr);
    sqlite3_prepare_v2(db,
                       "insert into 会员(ID,客户ID,卡号,等级ID,实名,停用,开卡日期,用户,时间) "
                       "values(?,?,?,1,1,0,'2021-01-01','admin','2021-01-01 09:00:00')",
                       -1, &member, nullptr);
    sqlite3_prepare_v2(db,
                       "insert into 储值流水(会员ID,类型,金额,销售ID,付款方式,用户,时间) values(?,?,?,?,?,'admin',?)",
                       -1, &stored, nullptr);
    sqlite3_prepare_v2(db, "insert into 积分流水(会员ID,类型,积分,销售ID,用户,时间) values(?,?,?,?,'admin',?)", -1,
                       &points, nullptr);
    // A sale of 0 writes a null 销售ID and a null method writes a null 付款方式; kind is a literal and
    // so is bound static, while time is copied (SQLITE_TRANSIENT) because it is a temporary built
    // by the caller.
    const auto storedRow = [&](int m, const char *kind, double amount, int sale, const char *method,
                               const QByteArray &time) {
        sqlite3_bind_int(stored, 1, m);
        sqlite3_bind_text(stored, 2, kind, -1, SQLITE_STATIC);
        sqlite3_bind_double(stored, 3, amount);
        if (sale > 0)
            sqlite3_bind_int(stored, 4, sale);
        else
            sqlite3_bind_null(stored, 4);
        if (method)
            sqlite3_bind_text(stored, 5, method, -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(stored, 5);
        sqlite3_bind_text(stored, 6, time.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(stored);
        // Reset keeps the earlier bindings, so each call rebinds every parameter, the nulls
        // included.
        sqlite3_reset(stored);
    };
    const auto pointsRow = [&](int m, const char *kind, int amount, int sale, const QByteArray &time) {
        sqlite3_bind_int(points, 1, m);
        sqlite3_bind_text(points, 2, kind, -1, SQLITE_STATIC);
        sqlite3_bind_int(points, 3, amount);
        sqlite3_bind_int(points, 4, sale);
        sqlite3_bind_text(points, 5, time.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(points);
        sqlite3_reset(points);
    };
    // Numbers the 销售ID values 1, 2, 3 and so on across both loops, one per spend, so each spend
    // and its points row share one ID.
    int sale = 0;
    for (int i = 1; i <= kMembers; ++i) {
        const QByteArray name = utf8(QStringLiteral("客户") + QString::number(i));
        // Phones and cards are zero-padded from i: member 42 gets 13900000042 and M0000042, the
        // forms measure looks up.
        const QByteArray mobile = utf8(QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        const QByteArray card = utf8(QStringLiteral("M%1").arg(i, 7, 10, QLatin1Char('0')));
        sqlite3_bind_int(customer, 1, i);
        sqlite3_bind_text(customer, 2, name.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(customer, 3, mobile.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(customer);
        sqlite3_reset(customer);
        sqlite3_bind_int(member, 1, i);
        sqlite3_bind_int(member, 2, i);
        sqlite3_bind_text(member, 3, card.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(member);
        sqlite3_reset(member);
        // Each member's day is 2021-01-01 plus i mod 1825, spreading the rows over five years;
        // member 1825 wraps back to 2021-01-01.
        const QByteArray day = utf8(QDate(2021, 1, 1).addDays(i % kDays).toString(QStringLiteral("yyyy-MM-dd")));
        storedRow(i, "充值本金", 500, 0, "微信", day + " 10:00:00");
        storedRow(i, "消费", -120.5, ++sale, nullptr, day + " 11:00:00");
        pointsRow(i, "获得", 60, sale, day + " 11:00:00");
    }
    // Member 1 gets a top-up every 30th day (61 in all, day 0 included) and a 30.25 spend with 12
    // points every day, 1825 of each.
    for (int d = 0; d < kDays; ++d) {
        const QByteArray day = utf8(QDate(2021, 1, 1).addDays(d).toString(QStringLiteral("yyyy-MM-dd")));
        if (d % 30 == 0)
            storedRow(1, "充值本金", 1000, 0, "现金", day + " 09:00:00");
        storedRow(1, "消费", -30.25, ++sale, nullptr, day + " 15:00:00");
        pointsRow(1, "获得", 12, sale, day + " 15:00:00");
    }
    for (sqlite3_stmt *s : {customer, member, stored, points})
        sqlite3_finalize(s);
    conn.Commit();
}

} // namespace

namespace {
// The measures of one engine's book, each line named with its engine.
void measure(Connection &conn, const QString &engine, Report &report)
{
    // n is shared by the card and phone lookups, so each run looks up another member: 1 + n·7919
    // mod 50,000 gives 1 for n=0 and 7920 for n=1.
    int n = 0;
    report.Bound(
        engine + QStringLiteral("member found by card (among 50,000)"),
        MedianMs(
            [&] { FindMember(conn, QStringLiteral("M%1").arg(1 + (n++ * 7919) % kMembers, 7, 10, QLatin1Char('0'))); },
            kRuns),
        100, "ms");
    report.Bound(engine + QStringLiteral("member found by phone (among 50,000)"),
                 MedianMs(
                     [&] {
                         FindMember(conn,
                                    QStringLiteral("139%1").arg(1 + (n++ * 7919) % kMembers, 8, 10, QLatin1Char('0')));
                     },
                     kRuns),
                 100, "ms");
    report.Bound(engine + QStringLiteral("member not found (a text no card or phone holds)"),
                 MedianMs([&] { FindMember(conn, QStringLiteral("000")); }, kRuns), 100, "ms");
    // M0000001 is member 1, the one fill gave 1825 days of visits.
    report.Line(engine + QStringLiteral("the busiest member found (balance and points over 5 years)"),
                MedianMs([&] { FindMember(conn, QStringLiteral("M0000001")); }, kRuns));
    report.Line(engine + QStringLiteral("the busiest member's balance alone"),
                MedianMs([&] { MemberBalanceFen(conn, 1); }, kRuns));
    // One query is reused for the three statement ranges, each Reopen replacing the last; the long
    // spans run only 3 times, the month kRuns times.
    Query statement(&conn, QStringLiteral("statement"));
    report.Bound(engine + QStringLiteral("statement of 5 years (the busiest member)"),
                 MedianMs(
                     [&] {
                         statement.Reopen(
                             MemberStatementStatement(1, QDate(2021, 1, 1), QDate(2025, 12, 31), conn.OnServer()));
                     },
                     3),
                 1000, "ms");
    report.Bound(engine + QStringLiteral("statement of a year (the busiest member, 4 years before it)"),
                 MedianMs(
                     [&] {
                         statement.Reopen(
                             MemberStatementStatement(1, QDate(2025, 1, 1), QDate(2025, 12, 31), conn.OnServer()));
                     },
                     3),
                 1000, "ms");
    report.Bound(engine + QStringLiteral("statement of a month (the busiest member)"),
                 MedianMs(
                     [&] {
                         statement.Reopen(
                             MemberStatementStatement(1, QDate(2025, 6, 1), QDate(2025, 6, 30), conn.OnServer()));
                     },
                     kRuns),
                 300, "ms");
    Query liability(&conn, QStringLiteral("liability"));
    // The liability report and the month-less sums look at the same day, 2024-06-30, inside the
    // filled five years.
    report.Line(engine + QStringLiteral("liability report at a day (50,000 members)"),
                MedianMs([&] { liability.Reopen(LiabilityStatement(QDate(2024, 6, 30))); }, 3));
    report.Line(
        engine + QStringLiteral("liability at a moment (one sum)"),
        MedianMs([&] { StoredValueLiabilityAt(conn, QDateTime(QDate(2024, 6, 30), QTime(23, 59, 59))); }, kRuns));
    report.Line(engine + QStringLiteral("top-ups by method of a day"),
                MedianMs([&] { TopUpsByMethod(conn, QDate(2024, 6, 30)); }, kRuns));
}
} // namespace

void BenchMembers(const QString &folder, Report &report)
{
    const QString path = QDir(folder).filePath(QStringLiteral("members.mdb"));
    CreateDatabaseFile(path);
    Connection conn;
    conn.SetDatabase(path);
    conn.SetExclusive(true);
    conn.Open();
    Client().currentUser = QStringLiteral("admin");
    fill(conn);
    std::printf("members: %d, the busiest with %d days of visits\n", kMembers, kDays);

    // An empty engine name leaves the file's lines unprefixed.
    measure(conn, QString(), report);
    conn.Close();

    // The same book moved onto a throwaway server on loopback, a commit waiting for the disk.
    InstallServerEngine();
    PostgresServer own(QStringLiteral("-c fsync=on -c full_page_writes=on"));
    // A server that did not start, or a CREATE DATABASE that failed, returns after the file's
    // measures, so the report holds only those lines.
    if (!own.Error().isEmpty() ||
        !own.Run(
            QStringLiteral("CREATE DATABASE members TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"))) {
        std::printf("no server: %s\n", qPrintable(own.Error()));
        return;
    }
    const QString book = own.Conninfo(QStringLiteral("members"));
    {
        // pg is scoped to this block, so it is destroyed before the Connection below opens the
        // same database.
        PgConnection pg(book);
        const QString problem = ImportFileToServer(path, pg);
        if (!problem.isEmpty()) {
            std::printf("the book could not be moved onto the server: %s\n", qPrintable(problem));
            return;
        }
        // ANALYZE gathers planner statistics on the freshly imported tables, so the measured plans
        // see 50,000 members rather than empty tables.
        pg.ExecuteNative(QStringLiteral("ANALYZE"));
    }
    Connection server;
    server.SetServer(book);
    server.Open();
    measure(server, QStringLiteral("server: "), report);
}
