/*
 * Keeps two ledgers per member: stored value, counted in fen and written as yuan with two
 * decimals, and points. A member's holding is read as the sum of their rows. This code only
 * inserts rows, and each correction is an opposite row that points back through 关联ID. Every writer
 * first holds the member row (FOR UPDATE on a server) and only then reads sums, so a check and the
 * insert it allows see the same balance. At a sale, ApplyMemberSale writes guarded rows inside the
 * caller's transaction, while MemberSaleStatementsAtOnce builds Postgres statements that stop with
 * a TS1xx state, which MemberStopText turns back into a notice.
 */
#include "members/memberledger.h"

#include "datalayer/changelog.h"
#include "datalayer/clientstate.h"
#include "datalayer/closeddays.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/inifile.h"
#include "datalayer/numbertext.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/programfolder.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/transaction.h"
#include "postgres/pgdialect.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {
// The config.ini section that every member setting is read from and written to.
const QString kSection = QStringLiteral("会员");

// The states the statements sent at once stop with (tessaly_stop); the sale's own are TS00x.
const QString kBalanceShort = QStringLiteral("TS101");
const QString kDisabled = QStringLiteral("TS102");
const QString kGone = QStringLiteral("TS103");
const QString kPointsShort = QStringLiteral("TS104");

QString num(qint64 n)
{
    return QString::number(n);
}

QString textOrNull(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("NULL") : QuotedStr(text);
}

QString idOrNull(qint64 id)
{
    return id < 0 ? QStringLiteral("NULL") : num(id);
}

// Rounds to the nearest fen, which absorbs binary error: 19.99 * 100 is 1998.9999..., and llround
// turns it into 1999.
qint64 fenOf(double yuan)
{
    return qint64(std::llround(yuan * 100));
}

// A missing, unparsable or negative value keeps defaultFen; a value of "5000" gives 500000 fen.
qint64 readYuanSetting(const IniFile &ini, const QString &key, qint64 defaultFen)
{
    double value = 0;
    const QString text = ini.ReadString(kSection, key);
    return TryStrToFloat(text, value) && value >= 0 ? fenOf(value) : defaultFen;
}

// One row of either ledger, as written.
struct Row {
    QString table; // tables::StoredValue or tables::Points
    qint64 member = -1;
    QString kind;
    // A negative amount is a take from the holding; the sign decides whether guardSql adds a
    // balance condition.
    qint64 amount = 0; // fen or points
    qint64 sale = -1;
    QString saleSql; // the sale's key as a statement gives it (the server's currval), instead of sale
    QString counterKey;
    QString method;
    // Points back at the row this one answers: a reversed sale row, a refunded top-up, or the
    // top-up a bonus came with. A value of -1 writes NULL.
    qint64 answers = -1; // 关联ID
    QString remark;
};

// Stored value is written as yuan text, so -1250 fen becomes -12.50; points are written as a plain
// integer.
QString amountSql(const Row &r)
{
    return r.table == tables::StoredValue ? FenSqlText(r.amount) : num(r.amount);
}

QString amountColumn(const QString &table)
{
    return table == tables::StoredValue ? QStringLiteral("金额") : QStringLiteral("积分");
}

// The row's insert as "insert ... select <values>", to which a guard adds its where.
QString insertSelect(const Row &r)
{
    // The statement-supplied key takes precedence over the numeric one; with neither, 销售ID is
    // written as NULL.
    const QString sale = !r.saleSql.isEmpty() ? r.saleSql : idOrNull(r.sale);
    if (r.table == tables::StoredValue)
        return QStringLiteral(
                   "insert into 储值流水(会员ID,类型,金额,销售ID,柜台键,付款方式,关联ID,备注,用户,时间) select ") +
               QStringList{num(r.member),
                           QuotedStr(r.kind),
                           amountSql(r),
                           sale,
                           textOrNull(r.counterKey),
                           textOrNull(r.method),
                           idOrNull(r.answers),
                           textOrNull(r.remark),
                           WriterValues()}
                   .join(u',');
    // The points ledger has no 付款方式 column, so the row's method is dropped here.
    return QStringLiteral("insert into 积分流水(会员ID,类型,积分,销售ID,柜台键,关联ID,备注,用户,时间) select ") +
           QStringList{num(r.member),       QuotedStr(r.kind),    amountSql(r),  sale, textOrNull(r.counterKey),
                       idOrNull(r.answers), textOrNull(r.remark), WriterValues()}
               .join(u',');
}

QString sumSql(const QString &table, qint64 member)
{
    // coalesce makes a member with no rows read 0, and round keeps stored-value sums at two
    // decimals before they are compared or converted to fen.
    return QStringLiteral("(select round(coalesce(sum(") + amountColumn(table) + QStringLiteral("),0),2) from ") +
           table + QStringLiteral(" where 会员ID = ") + num(member) + u')';
}

QString activeSql(qint64 member)
{
    return QStringLiteral("exists (select 1 from 会员 where ID = ") + num(member) +
           QStringLiteral(" and 停用 = false)");
}

// The guard of a row: a take leaves the balance at zero or above; at a sale the member is active.
QString guardSql(const Row &r, bool needsActive)
{
    // Because the insert has the form "insert ... select values", a false where clause yields no
    // row to insert. A take of 1250 fen becomes "where (sum) >= 12.50". A non-negative row with
    // needsActive false gets no where clause and inserts unconditionally.
    QStringList conditions;
    if (r.amount < 0)
        conditions << sumSql(r.table, r.member) + QStringLiteral(" >= ") +
                          (r.table == tables::StoredValue ? FenSqlText(-r.amount) : num(-r.amount));
    if (needsActive)
        conditions << activeSql(r.member);
    return conditions.isEmpty() ? QString() : QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
}

struct MemberRow {
    bool found = false;
    bool disabled = false;
    bool registered = false;
};

// Holds the member's row until the commit (the server's row lock; the file's write transaction
// holds every writer off already) and reads it.
MemberRow holdMember(Connection &conn, qint64 member)
{
    // The lock is taken in its own statement and the row is then re-read, so the values returned
    // are the ones read under the lock.
    const QString sql = QStringLiteral("Select ID, 停用, 实名 From 会员 where ID = ") + num(member);
    if (conn.OnServer())
        conn.Execute(sql + QStringLiteral(" FOR UPDATE"));
    Query q(&conn, QStringLiteral("member held"));
    q.Reopen(sql);
    MemberRow m;
    if (q.IsEmpty())
        return m;
    m.found = true;
    m.disabled = q.Cell(0, 1).AsBoolean();
    m.registered = q.Cell(0, 2).AsBoolean();
    return m;
}

qint64 sumOf(Connection &conn, const QString &table, qint64 member)
{
    Query q(&conn, QStringLiteral("member sum"));
    q.Reopen(QStringLiteral("Select ") + sumSql(table, member));
    // The sum arrives as a double; stored value is converted to fen, and points are rounded to
    // whole points.
    return table == tables::StoredValue ? fenOf(q.Number(0, 0)) : qint64(std::llround(q.Number(0, 0)));
}

// Writes the row under its guard; a row the guard kept out is refused with what the member holds.
qint64 writeGuarded(Connection &conn, const Row &r, bool needsActive)
{
    // Exactly one affected row means the guard passed. Any other count is diagnosed below by
    // re-reading the member and its sum.
    conn.Execute(insertSelect(r) + guardSql(r, needsActive));
    if (conn.RowsAffected() == 1)
        return conn.LastInsertId();
    // The refusal is explained in this order: member gone; then disabled, which is checked only at
    // a sale; otherwise the holding is too small, and the current holding is quoted.
    const MemberRow m = holdMember(conn, r.member);
    if (!m.found)
        throw WriteRefused(kMemberGone);
    if (needsActive && m.disabled)
        throw WriteRefused(kMemberDisabled);
    const qint64 held = sumOf(conn, r.table, r.member);
    throw WriteRefused(r.table == tables::StoredValue ? BalanceShortText(held) : PointsShortText(held));
}

// A row a user wrote at the desk is change-logged from its birth, as money rows are.
qint64 writeLogged(Connection &conn, const Row &r)
{
    // No guard is added; the desk callers check the holding themselves after holding the member
    // row.
    return LoggedRowInsert(conn, r.table, insertSelect(r));
}

// Refuses disabled members. holdMember on its own lets them through, and that is what RefundTopUp
// and adjust use.
MemberRow holdActive(Connection &conn, qint64 member)
{
    const MemberRow m = holdMember(conn, member);
    if (!m.found)
        throw WriteRefused(kMemberGone);
    if (m.disabled)
        throw WriteRefused(kMemberDisabled);
    return m;
}

// Builds up to three rows in a fixed order: balance spent, points redeemed, points earned. A zero
// amount produces no row. Takes are stored negative, and every row carries the sale key and the
// counter key.
std::vector<Row> saleRows(const MemberSalePart &part, qint64 saleId, const QString &saleSql)
{
    std::vector<Row> rows;
    const auto add = [&](const QString &table, const QString &kind, qint64 amount, const QString &remark) {
        Row r;
        r.table = table;
        r.member = part.memberId;
        r.kind = kind;
        r.amount = amount;
        r.sale = saleId;
        r.saleSql = saleSql;
        r.counterKey = part.counterKey;
        r.remark = remark;
        rows.push_back(r);
    };
    if (part.balanceFen != 0)
        add(tables::StoredValue, storedkind::Spend, -part.balanceFen, QString());
    if (part.pointsRedeemed != 0)
        add(tables::Points, pointkind::Redeemed, -part.pointsRedeemed, QString());
    if (const qint64 earned = part.PointsEarned())
        add(tables::Points, pointkind::Earned, earned, QStringLiteral("按实付 ") + FenText(part.moneyFen));
    return rows;
}

// Wraps a state and its words into a tessaly_stop call; the caller appends the clause that decides
// when the call runs.
QString stopWith(const QString &stateSql, const QString &wordsSql)
{
    return QStringLiteral("SELECT tessaly_stop(") + stateSql + QStringLiteral(", ") + wordsSql + u')';
}

struct StandingRow {
    QString table;
    qint64 id = -1, member = -1, amount = 0;
    QString kind;
};

// Only original rows of the sale count: those that answer nothing (关联ID NULL) and that no other
// row answers yet. A row that has been reversed therefore drops out, so reversing the same sale a
// second time finds nothing.
std::vector<StandingRow> standingRowsOfSale(Connection &conn, const QString &table, qint64 saleId)
{
    Query q(&conn, QStringLiteral("sale's member rows"));
    q.Reopen(QStringLiteral("Select ID, 会员ID, 类型, ") + amountColumn(table) + QStringLiteral(" From ") + table +
             QStringLiteral(" r where 销售ID = ") + num(saleId) +
             QStringLiteral(" and 关联ID IS NULL and NOT EXISTS (Select 1 From ") + table +
             QStringLiteral(" x where x.关联ID = r.ID) Order By ID"));
    std::vector<StandingRow> rows;
    for (int i = 0; i < q.RecordCount(); ++i) {
        StandingRow r;
        r.table = table;
        r.id = qint64(q.Number(i, 0));
        r.member = qint64(q.Number(i, 1));
        r.kind = q.Text(i, 2);
        r.amount = table == tables::StoredValue ? fenOf(q.Number(i, 3)) : qint64(std::llround(q.Number(i, 3)));
        rows.push_back(r);
    }
    return rows;
}

// Also includes members whose rows were already reversed. std::set returns the keys in ascending
// order, which is the order the locks are taken in.
std::set<qint64> membersOfSale(Connection &conn, qint64 saleId)
{
    std::set<qint64> out;
    for (const QString &table : {tables::StoredValue, tables::Points}) {
        Query q(&conn, QStringLiteral("sale's members"));
        q.Reopen(QStringLiteral("Select DISTINCT 会员ID From ") + table + QStringLiteral(" where 销售ID = ") +
                 num(saleId));
        for (int i = 0; i < q.RecordCount(); ++i)
            out.insert(qint64(q.Number(i, 0)));
    }
    return out;
}
} // namespace

// ---- settings ----

MemberSettings ReadMemberSettings(const IniFile &ini)
{
    // Each setting keeps its MemberSettings default when it is absent or out of range. The
    // redemption rate must be a positive whole number, so "1.5" keeps the default; the share must
    // lie between 0 and 100.
    MemberSettings s;
    bool ok = false;
    const qint64 rate = ini.ReadString(kSection, QStringLiteral("积分抵扣比例")).toLongLong(&ok);
    if (ok && rate > 0)
        s.pointsPerYuanRedeemed = rate;
    const int share = ini.ReadString(kSection, QStringLiteral("积分抵扣上限")).toInt(&ok);
    if (ok && share >= 0 && share <= 100)
        s.redeemSharePercent = share;
    s.registeredLimitFen = readYuanSetting(ini, QStringLiteral("实名储值上限"), s.registeredLimitFen);
    s.unregisteredLimitFen = readYuanSetting(ini, QStringLiteral("非实名储值上限"), s.unregisteredLimitFen);
    return s;
}

// Stops at the first failed write through && and returns false. Limits are written as yuan text,
// so 500000 fen becomes "5000.00", which readYuanSetting reads back as the same fen.
bool WriteMemberSettings(IniFile &ini, const MemberSettings &s)
{
    return ini.WriteString(kSection, QStringLiteral("积分抵扣比例"), num(s.pointsPerYuanRedeemed)) &&
           ini.WriteString(kSection, QStringLiteral("积分抵扣上限"), QString::number(s.redeemSharePercent)) &&
           ini.WriteString(kSection, QStringLiteral("实名储值上限"), FenText(s.registeredLimitFen)) &&
           ini.WriteString(kSection, QStringLiteral("非实名储值上限"), FenText(s.unregisteredLimitFen));
}

MemberSettings CurrentMemberSettings()
{
    return ReadMemberSettings(IniFile(DataPath(QStringLiteral("config.ini"))));
}

// ---- texts ----

QString FenText(qint64 fen)
{
    // Works on the magnitude and then prefixes the sign: -1205 gives "-" + "12" + "." + "05" =
    // "-12.05".
    const QString sign = fen < 0 ? QStringLiteral("-") : QString();
    const qint64 a = fen < 0 ? -fen : fen;
    return sign + num(a / 100) + u'.' + QString::number(a % 100).rightJustified(2, u'0');
}

QString FenSqlText(qint64 fen)
{
    return FenText(fen);
}

QString BalanceShortText(qint64 balanceFen)
{
    return QStringLiteral("会员储值余额不足! 余额 ¥") + FenText(balanceFen);
}

QString PointsShortText(qint64 points)
{
    return QStringLiteral("会员积分不足! 现有积分 ") + num(points);
}

// ---- reading ----

double MemberInfo::PriceFor(const QString &variety, double listPrice) const
{
    // A member price set for the variety wins outright. Otherwise the list price is scaled by the
    // discount and rounded to 0.01: a list price of 168 at a discount of 95 gives llround(15960) /
    // 100 = 159.60.
    const auto it = level.memberPrices.constFind(variety);
    if (it != level.memberPrices.constEnd())
        return *it;
    return double(std::llround(listPrice * level.discountPercent)) / 100.0;
}

namespace {
// When several rows match, the one with the lowest ID is taken. A NULL customer or level becomes
// -1, so the subqueries below look up ID -1.
std::optional<MemberInfo> readMemberWhere(Connection &conn, const QString &where)
{
    Query q(&conn, QStringLiteral("member"));
    q.Reopen(QStringLiteral("Select ID, 客户ID, 卡号, 等级ID, 生日, 实名, 停用 From 会员 where ") + where +
             QStringLiteral(" Order By ID"));
    if (q.IsEmpty())
        return std::nullopt;
    MemberInfo m;
    m.id = qint64(q.Number(0, 0));
    m.customerId = q.IsNull(0, 1) ? -1 : qint64(q.Number(0, 1));
    m.cardCode = q.Text(0, 2);
    m.level.id = q.IsNull(0, 3) ? -1 : qint64(q.Number(0, 3));
    // Only the first ten characters are parsed, so a date stored with a time part still reads as
    // yyyy-MM-dd.
    m.birthday = q.IsNull(0, 4) ? QDate() : QDate::fromString(q.Text(0, 4).left(10), QStringLiteral("yyyy-MM-dd"));
    m.registered = q.Cell(0, 5).AsBoolean();
    m.disabled = q.Cell(0, 6).AsBoolean();

    Query more(&conn, QStringLiteral("member's figures"));
    // One statement for the customer, the level and both balances: one round trip on a server.
    more.Reopen(QStringLiteral("Select (select 名称 from 通讯管理 where ID = ") + num(m.customerId) +
                QStringLiteral("), (select 手机 from 通讯管理 where ID = ") + num(m.customerId) +
                QStringLiteral("), (select 电话 from 通讯管理 where ID = ") + num(m.customerId) +
                QStringLiteral("), (select 名称 from 会员等级 where ID = ") + num(m.level.id) +
                QStringLiteral("), (select 折扣 from 会员等级 where ID = ") + num(m.level.id) +
                QStringLiteral("), (select 积分比例 from 会员等级 where ID = ") + num(m.level.id) +
                QStringLiteral("), ") + sumSql(tables::StoredValue, m.id) + QStringLiteral(", ") +
                sumSql(tables::Points, m.id));
    m.customer = more.Text(0, 0);
    m.mobile = more.Text(0, 1);
    m.phone = more.Text(0, 2);
    m.level.name = more.Text(0, 3);
    // A missing level keeps MemberInfo's default discount, but its rate becomes 0, which
    // EarnedPoints turns into no points.
    if (!more.IsNull(0, 4))
        m.level.discountPercent = more.Number(0, 4);
    m.level.pointsPerYuan = more.IsNull(0, 5) ? 0 : more.Number(0, 5);
    m.balanceFen = fenOf(more.Number(0, 6));
    m.points = qint64(std::llround(more.Number(0, 7)));
    // Loads only prices that are set; a level key of -1 skips the query.
    if (m.level.id >= 0) {
        Query prices(&conn, QStringLiteral("member prices"));
        prices.Reopen(QStringLiteral("Select 品种, 会员价 From 会员价 where 等级ID = ") + num(m.level.id) +
                      QStringLiteral(" and 会员价 IS NOT NULL"));
        for (int i = 0; i < prices.RecordCount(); ++i)
            m.level.memberPrices.insert(prices.Text(i, 0), prices.Number(i, 1));
    }
    return m;
}
} // namespace

// Blank text finds nothing. The exact card code is tried first. Failing that, every customer whose
// mobile or phone equals the text is collected, and the member with the lowest ID among them is
// returned.
std::optional<MemberInfo> FindMember(Connection &conn, const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (std::optional<MemberInfo> m = readMemberWhere(conn, QStringLiteral("卡号 = ") + QuotedStr(t)))
        return m;
    Query phones(&conn, QStringLiteral("member by phone"));
    phones.Reopen(QStringLiteral("Select ID From 通讯管理 where 手机 = ") + QuotedStr(t) +
                  QStringLiteral(" or 电话 = ") + QuotedStr(t));
    if (phones.IsEmpty())
        return std::nullopt;
    QStringList ids;
    for (int i = 0; i < phones.RecordCount(); ++i)
        ids << num(qint64(phones.Number(i, 0)));
    return readMemberWhere(conn, QStringLiteral("客户ID IN (") + ids.join(u',') + u')');
}

std::optional<MemberInfo> ReadMember(Connection &conn, qint64 memberId)
{
    return readMemberWhere(conn, QStringLiteral("ID = ") + num(memberId));
}

qint64 MemberBalanceFen(Connection &conn, qint64 memberId)
{
    return sumOf(conn, tables::StoredValue, memberId);
}

qint64 MemberPoints(Connection &conn, qint64 memberId)
{
    return sumOf(conn, tables::Points, memberId);
}

// ---- at a sale ----

qint64 EarnedPoints(double pointsPerYuan, qint64 moneyFen)
{
    // Non-positive money or a non-positive rate earns nothing. The result is truncated: at a rate
    // of 1.1 (110 as hundredths), ¥9.99 gives 999 * 110 / 10000 = 10.
    if (moneyFen <= 0 || pointsPerYuan <= 0)
        return 0;
    // The rate as hundredths, so that 1.1 points a yuan on ¥10 is 11 and not 10.999...
    const qint64 rate = std::llround(pointsPerYuan * 100);
    return moneyFen * rate / 10000;
}

qint64 RedemptionFen(qint64 points, const MemberSettings &settings)
{
    if (points <= 0 || settings.pointsPerYuanRedeemed <= 0)
        return 0;
    // Integer division rounds down: at 100 points a yuan, 550 points give 550 fen; at 300 points a
    // yuan, 100 points give 33 fen.
    return points * 100 / settings.pointsPerYuanRedeemed;
}

// Checks, in order: the sign, zero (which passes), whole multiples of the rate, what the member
// holds, and the share cap. At a rate of 100 and a 50% share, a ¥30 sale caps at 1500 fen, so 2000
// points (2000 fen) are refused.
QString RedemptionProblem(qint64 points, qint64 saleFen, qint64 held, const MemberSettings &settings)
{
    if (points < 0)
        return QStringLiteral("抵扣积分不能为负数!");
    if (points == 0)
        return {};
    if (points % settings.pointsPerYuanRedeemed != 0)
        return QStringLiteral("抵扣积分须为 ") + num(settings.pointsPerYuanRedeemed) + QStringLiteral(" 的整数倍（") +
               num(settings.pointsPerYuanRedeemed) + QStringLiteral(" 积分抵 ¥1）!");
    if (points > held)
        return PointsShortText(held);
    const qint64 most = saleFen * settings.redeemSharePercent / 100;
    if (RedemptionFen(points, settings) > most)
        return QStringLiteral("积分抵扣最多为销售金额的 ") + QString::number(settings.redeemSharePercent) +
               QStringLiteral("%（¥") + FenText(most) + QStringLiteral("）!");
    return {};
}

// The member is held and checked active before any row is written, and each row is then written
// under a guard that checks activity again. The first refusal throws and leaves the remaining rows
// unwritten.
void ApplyMemberSale(Connection &conn, qint64 saleId, const MemberSalePart &part)
{
    if (part.Empty())
        return;
    holdActive(conn, part.memberId);
    for (const Row &r : saleRows(part, saleId, QString()))
        writeGuarded(conn, r, true);
}

QStringList MemberSaleStatementsAtOnce(const MemberSalePart &part, const QString &saleKeySql)
{
    if (part.Empty())
        return {};
    // Rows are built with sale -1 and saleKeySql, so 销售ID comes from that expression. The first
    // statement joins a one-row select to the locked member row. When the member is missing or
    // disabled, its WHERE passes and tessaly_stop raises TS103 or TS102; otherwise it selects
    // nothing.
    const QString m = num(part.memberId);
    // The member's row first, in a statement of its own: a statement's snapshot is taken when it
    // starts, so the sums below must come after the lock to see another counter's rows.
    QStringList out{stopWith(QStringLiteral("CASE WHEN h.id IS NULL THEN '") + kGone + QStringLiteral("' ELSE '") +
                                 kDisabled + QStringLiteral("' END"),
                             QStringLiteral("''")) +
                    QStringLiteral(" FROM (SELECT 1) one LEFT JOIN (SELECT id, 停用 FROM 会员 WHERE id = ") + m +
                    QStringLiteral(" FOR UPDATE) h ON true WHERE h.id IS NULL OR h.停用")};
    for (const Row &r : saleRows(part, -1, saleKeySql)) {
        // The guard is built without the active check, because the first statement has already
        // made that check under the member lock.
        const QString insert = TranslateForPostgres(insertSelect(r) + guardSql(r, false));
        // A non-negative row has no balance condition to fail, so it needs no stop.
        if (r.amount >= 0) {
            out << insert;
            continue;
        }
        const QString state = r.table == tables::StoredValue ? kBalanceShort : kPointsShort;
        // A take's insert returns a row only when its guard passes. When it returns none, the stop
        // fires with the current sum as text, for example TS101 with "12.50".
        out << QStringLiteral("WITH ins AS (") + insert + QStringLiteral(" RETURNING 1) ") +
                   stopWith(QuotedStr(state),
                            TranslateForPostgres(sumSql(r.table, r.member)) + QStringLiteral("::text")) +
                   QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ins)");
    }
    return out;
}

// Turns a stop raised by MemberSaleStatementsAtOnce back into the notice ApplyMemberSale would
// give; words of "12.5" become 1250 fen. Any other state gives nullopt, which leaves that state to
// the caller.
std::optional<QString> MemberStopText(const QString &sqlState, const QString &words)
{
    if (sqlState == kGone)
        return kMemberGone;
    if (sqlState == kDisabled)
        return kMemberDisabled;
    if (sqlState == kBalanceShort)
        return BalanceShortText(fenOf(words.toDouble()));
    if (sqlState == kPointsShort)
        return PointsShortText(qint64(std::llround(words.toDouble())));
    return std::nullopt;
}

// Members are held before anything is read. Each standing row of the sale is then answered by an
// opposite row linked through 关联ID, which also stops standingRowsOfSale from picking that row up
// again.
void ReverseSaleMemberRows(Connection &conn, qint64 saleId)
{
    const std::set<qint64> members = membersOfSale(conn, saleId);
    if (members.empty())
        return;
    for (const qint64 member : members) // in key order: two reversals never wait for each other crosswise
        holdMember(conn, member);
    std::vector<StandingRow> rows = standingRowsOfSale(conn, tables::StoredValue, saleId);
    const std::vector<StandingRow> points = standingRowsOfSale(conn, tables::Points, saleId);
    rows.insert(rows.end(), points.begin(), points.end());
    // The points a member would hold after: a reversal of points already used is refused.
    std::map<qint64, qint64> pointsAfter;
    // Reversing a row subtracts its amount. A sale that earned 30 points and redeemed 200 gives a
    // change of +170. A sale that earned 30 when the member now holds only 10 gives 10 - 30 < 0,
    // and the reversal is refused.
    for (const StandingRow &r : points)
        pointsAfter[r.member] -= r.amount;
    for (auto &[member, change] : pointsAfter) {
        const qint64 held = sumOf(conn, tables::Points, member);
        if (held + change < 0)
            throw WriteRefused(QStringLiteral("会员已使用此销售获得的积分，不能冲回（现有积分 ") + num(held) +
                               QStringLiteral("，需冲回 ") + num(-change) + QStringLiteral("）!"));
    }
    for (const StandingRow &s : rows) {
        Row r;
        r.table = s.table;
        r.member = s.member;
        // A spend comes back as a refund; every other kind keeps its own kind, with the opposite
        // sign.
        r.kind = s.kind == storedkind::Spend ? storedkind::Refund : s.kind;
        r.amount = -s.amount;
        r.sale = saleId;
        r.answers = s.id;
        r.remark = QStringLiteral("冲回销售 ") + num(saleId);
        // Written through plain Execute with no guard, after the points check above; the reversal
        // row carries no counter key.
        conn.Execute(insertSelect(r));
    }
}

// ---- at the desk ----

QString TopUpProblem(const QString &amount, const QString &bonus, const QString &method)
{
    double a = 0, b = 0;
    // Zero, or an amount under half a fen such as "0.004", is refused.
    if (!TryStrToFloat(amount.trimmed(), a) || fenOf(a) <= 0)
        return QStringLiteral("请填写大于 0 的充值金额!");
    // More than two decimals shows up as a gap between a * 100 and its rounding: 12.345 leaves a
    // gap of about 0.5 and is refused.
    if (std::abs(a * 100 - double(fenOf(a))) > 1e-6)
        return QStringLiteral("充值金额最多两位小数!");
    // An empty bonus leaves b at 0, so it passes both bonus checks.
    if (!bonus.trimmed().isEmpty() && (!TryStrToFloat(bonus.trimmed(), b) || fenOf(b) < 0))
        return QStringLiteral("赠送金额须为 0 或正数!");
    if (std::abs(b * 100 - double(fenOf(b))) > 1e-6)
        return QStringLiteral("赠送金额最多两位小数!");
    if (!kPaymentMethods.contains(method))
        return QStringLiteral("请选择付款方式（现金、微信、支付宝或银行卡）!");
    return {};
}

qint64 RecordTopUp(Connection &conn, const TopUp &t, const MemberSettings &settings)
{
    if (t.principalFen <= 0 || t.bonusFen < 0)
        throw WriteRefused(QStringLiteral("请填写大于 0 的充值金额!"));
    if (!kPaymentMethods.contains(t.method))
        throw WriteRefused(QStringLiteral("请选择付款方式（现金、微信、支付宝或银行卡）!"));
    const MemberRow m = holdActive(conn, t.memberId);
    // A top-up is dated today, so today must not be a closed day.
    RefuseClosedDays(conn, {QDate::currentDate()});
    // A limit of 0 means no limit. With a limit of 500000 fen and 480000 held, a principal of
    // 20000 plus a bonus of 1000 reaches 501000 and is refused.
    const qint64 limit = m.registered ? settings.registeredLimitFen : settings.unregisteredLimitFen;
    const qint64 after = sumOf(conn, tables::StoredValue, t.memberId) + t.principalFen + t.bonusFen;
    if (limit > 0 && after > limit)
        throw WriteRefused(QStringLiteral("充值后余额 ¥") + FenText(after) + QStringLiteral(" 将超过") +
                           (m.registered ? QStringLiteral("实名卡") : QStringLiteral("非实名卡")) +
                           QStringLiteral("的储值上限 ¥") + FenText(limit) + QStringLiteral("，不能充值!"));
    Row r;
    r.table = tables::StoredValue;
    r.member = t.memberId;
    r.kind = storedkind::TopUp;
    r.amount = t.principalFen;
    r.method = t.method;
    r.remark = t.remark;
    const qint64 id = writeLogged(conn, r);
    // The bonus is a separate row with no payment method, answering the principal row, whose key
    // is the one returned.
    if (t.bonusFen > 0) {
        Row b = r;
        b.kind = storedkind::Bonus;
        b.amount = t.bonusFen;
        b.method.clear();
        b.answers = id;
        writeLogged(conn, b);
    }
    return id;
}

// Takes back the difference between two kept amounts rather than a share of this refund. That way
// the takebacks from successive refunds add up to the whole bonus once all the principal is
// refunded, because kept(principal) is 0.
qint64 BonusTakenBack(qint64 principal, qint64 bonus, qint64 refundedBefore, qint64 refundNow)
{
    if (principal <= 0 || bonus <= 0)
        return 0;
    // The bonus kept stands in proportion to the principal kept, rounded half up to the fen.
    const auto kept = [&](qint64 refunded) {
        return (bonus * (principal - refunded) * 2 + principal) / (2 * principal);
    };
    // Principal 30000, bonus 3000, nothing refunded before, 10000 refunded now: kept(0) =
    // 180030000 / 60000 = 3000 and kept(10000) = 120030000 / 60000 = 2000, so 1000 fen is taken
    // back.
    return kept(refundedBefore) - kept(refundedBefore + refundNow);
}

// Only a TopUp row can be refunded. The member is held but may be disabled, and the payment method
// defaults to the one the top-up used.
qint64 RefundTopUp(Connection &conn, qint64 topUpId, qint64 principalFen, const QString &method, const QString &remark)
{
    Query top(&conn, QStringLiteral("top-up"));
    top.Reopen(QStringLiteral("Select 会员ID, 类型, 金额, 付款方式 From 储值流水 where ID = ") + num(topUpId));
    if (top.IsEmpty() || top.Text(0, 1) != storedkind::TopUp)
        throw WriteRefused(QStringLiteral("只能退回充值本金的记录!"));
    const qint64 member = qint64(top.Number(0, 0));
    const qint64 principal = fenOf(top.Number(0, 2));
    const MemberRow m = holdMember(conn, member);
    if (!m.found)
        throw WriteRefused(kMemberGone);
    RefuseClosedDays(conn, {QDate::currentDate()});
    if (principalFen <= 0)
        throw WriteRefused(QStringLiteral("请填写大于 0 的退回金额!"));
    const QString payBack = method.isEmpty() ? top.Text(0, 3) : method;
    if (!kPaymentMethods.contains(payBack))
        throw WriteRefused(QStringLiteral("请选择退回的付款方式（现金、微信、支付宝或银行卡）!"));
    Query answers(&conn, QStringLiteral("top-up's refunds"));
    // Earlier refunds are summed negated into a positive figure. The bonus sum takes only positive
    // Bonus rows answering the top-up, so earlier takebacks, which are written negative with the
    // same 关联ID, do not shrink it.
    answers.Reopen(QStringLiteral("Select (select round(coalesce(sum(-金额),0),2) from 储值流水 where 关联ID = ") +
                   num(topUpId) + QStringLiteral(" and 类型 = ") + QuotedStr(storedkind::TopUpRefund) +
                   QStringLiteral("), (select round(coalesce(sum(金额),0),2) from 储值流水 where 关联ID = ") +
                   num(topUpId) + QStringLiteral(" and 类型 = ") + QuotedStr(storedkind::Bonus) +
                   QStringLiteral(" and 金额 > 0)"));
    const qint64 refundedBefore = fenOf(answers.Number(0, 0));
    const qint64 bonus = fenOf(answers.Number(0, 1));
    // The refund may not exceed the principal not yet refunded.
    if (principalFen > principal - refundedBefore)
        throw WriteRefused(QStringLiteral("退回金额超过此次充值尚未退回的本金 ¥") +
                           FenText(principal - refundedBefore) + QStringLiteral("!"));
    const qint64 bonusBack = BonusTakenBack(principal, bonus, refundedBefore, principalFen);
    const qint64 balance = sumOf(conn, tables::StoredValue, member);
    // The balance must cover the refund and the bonus taken back together; otherwise neither row
    // is written.
    if (balance < principalFen + bonusBack)
        throw WriteRefused(QStringLiteral("会员储值余额 ¥") + FenText(balance) + QStringLiteral(" 不足以退回本金 ¥") +
                           FenText(principalFen) + QStringLiteral(" 并收回赠送 ¥") + FenText(bonusBack) +
                           QStringLiteral("，不能退充值!"));
    Row r;
    r.table = tables::StoredValue;
    r.member = member;
    r.kind = storedkind::TopUpRefund;
    r.amount = -principalFen;
    r.method = payBack;
    r.answers = topUpId;
    r.remark = remark;
    const qint64 id = writeLogged(conn, r);
    if (bonusBack > 0) {
        Row b = r;
        b.kind = storedkind::Bonus;
        b.amount = -bonusBack;
        b.method.clear();
        b.remark = QStringLiteral("退充值收回赠送");
        writeLogged(conn, b);
    }
    return id;
}

namespace {
// Shared by manual adjustments and expiry. A reason and a non-zero amount are required, a disabled
// member can still be adjusted, and a take may not push the holding below zero.
qint64 adjust(Connection &conn, const QString &table, const QString &kind, qint64 member, qint64 amount,
              const QString &reason)
{
    if (reason.trimmed().isEmpty())
        throw WriteRefused(QStringLiteral("请填写调整原因!"));
    if (amount == 0)
        throw WriteRefused(QStringLiteral("调整数额不能为 0!"));
    const MemberRow m = holdMember(conn, member);
    if (!m.found)
        throw WriteRefused(kMemberGone);
    Row r;
    r.table = table;
    r.member = member;
    r.kind = kind;
    r.amount = amount;
    r.remark = reason.trimmed();
    // The member's row is held: the sum read now is the balance the row is written against.
    const qint64 held = sumOf(conn, table, member);
    if (held + amount < 0)
        throw WriteRefused(table == tables::StoredValue ? BalanceShortText(held) : PointsShortText(held));
    return writeLogged(conn, r);
}
} // namespace

qint64 AdjustStoredValue(Connection &conn, qint64 memberId, qint64 fen, const QString &reason)
{
    return adjust(conn, tables::StoredValue, storedkind::Adjustment, memberId, fen, reason);
}

qint64 AdjustPoints(Connection &conn, qint64 memberId, qint64 points, const QString &reason)
{
    return adjust(conn, tables::Points, pointkind::Adjustment, memberId, points, reason);
}

qint64 ExpirePoints(Connection &conn, qint64 memberId, qint64 points, const QString &remark)
{
    if (points <= 0)
        throw WriteRefused(QStringLiteral("过期积分须大于 0!"));
    // The points are written as a negative amount; a blank remark becomes 积分过期, and adjust trims
    // whatever remark it receives.
    return adjust(conn, tables::Points, pointkind::Expired, memberId, -points,
                  remark.trimmed().isEmpty() ? QStringLiteral("积分过期") : remark);
}

// ---- figures ----

QList<MethodTopUps> TopUpsByMethod(Connection &conn, const QDate &day)
{
    // Counts top-ups and their refunds from the start of the day up to, but not including, the
    // start of the next day; a NULL method is counted as cash.
    Query q(&conn, QStringLiteral("top-ups by method"));
    q.Reopen(QStringLiteral("Select coalesce(付款方式, ") + QuotedStr(kCash) +
             QStringLiteral("), 类型, round(sum(金额),2) From 储值流水 where 类型 IN (") +
             QuotedStr(storedkind::TopUp) + u',' + QuotedStr(storedkind::TopUpRefund) +
             QStringLiteral(") and 时间 >= ") + QuotedStr(DateToStr(day)) + QStringLiteral(" and 时间 < ") +
             QuotedStr(DateToStr(day.addDays(1))) + QStringLiteral(" Group By coalesce(付款方式, ") + QuotedStr(kCash) +
             QStringLiteral("), 类型"));
    // The result has one entry per payment method, in kPaymentMethods order, with zero where
    // nothing moved; rows for any other method are dropped.
    QList<MethodTopUps> out;
    for (const QString &method : kPaymentMethods) {
        MethodTopUps m;
        m.method = method;
        out << m;
    }
    for (int i = 0; i < q.RecordCount(); ++i) {
        const auto at =
            std::find_if(out.begin(), out.end(), [&](const MethodTopUps &m) { return m.method == q.Text(i, 0); });
        if (at == out.end())
            continue;
        // Refund rows sum to a negative amount and are negated, so refundedFen reads positive.
        if (q.Text(i, 1) == storedkind::TopUp)
            at->toppedUpFen += fenOf(q.Number(i, 2));
        else
            at->refundedFen -= fenOf(q.Number(i, 2));
    }
    return out;
}

// The stored value owed to all members at a given moment: every row up to and including at,
// summed.
qint64 StoredValueLiabilityAt(Connection &conn, const QDateTime &at)
{
    Query q(&conn, QStringLiteral("stored value liability"));
    q.Reopen(QStringLiteral("Select round(coalesce(sum(金额),0),2) From 储值流水 where 时间 <= ") +
             QuotedStr(DateTimeToStr(at)));
    return fenOf(q.Number(0, 0));
}

// The points outstanding across all members at a given moment, with rows stamped exactly at
// included.
qint64 PointsOutstandingAt(Connection &conn, const QDateTime &at)
{
    Query q(&conn, QStringLiteral("points outstanding"));
    q.Reopen(QStringLiteral("Select coalesce(sum(积分),0) From 积分流水 where 时间 <= ") +
             QuotedStr(DateTimeToStr(at)));
    return qint64(std::llround(q.Number(0, 0)));
}
