// A counter writing to the members' ledgers, as a process of its own:
//   memberworker random <file or conninfo> <seed> <operations>
//     random top-ups with bonus, sales paying from the balance and with points (split with money),
//     reversals and re-applied corrections, adjustments and top-up refunds over the book's members;
//     after every commit the touched member's balances must equal a model of them kept here (loaded
//     at the start by adding the rows up one by one), never below zero. Prints "ok" per commit; the
//     test kills it at random moments.
//   memberworker spend <conninfo>
//     for every line "<member> <fen> <sale> <at-once|step>" on stdin spends fen from the member's
//     balance in a sale's transaction, in the server's one round trip or statement by statement, and
//     prints "spent" or "refused <text>".
// Exits 3 when the book and the model disagree, 1 when a write failed for another reason than a rule.
#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/query.h"
#include "datalayer/transaction.h"
#include "members/memberledger.h"
#include "postgres/pgconnection.h"
#include "postgres/pgengine.h"

#include <QCoreApplication>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 1.5; // the level's points per yuan the test book uses

struct SaleModel {
    qint64 spent = 0, redeemed = 0, earned = 0;
};
struct TopUpModel {
    qint64 member = -1, principal = 0, bonus = 0, refunded = 0, bonusBack = 0;
};
struct Model {
    std::map<qint64, qint64> balance, points;
    std::map<qint64, SaleModel> sales; // standing parts by sale key
    std::map<qint64, TopUpModel> topUps;
    std::vector<qint64> members;
    qint64 nextSale = 1;
};

void open(Connection &conn, const QString &target)
{
    if (target.contains(u'='))
        conn.SetServer(target);
    else {
        conn.SetDatabase(target);
        conn.SetExclusive(true);
    }
    conn.Open();
    // A kill loses nothing the system was handed, only a power cut would: the commits need not
    // wait for the disk here, and ten thousand of them fit the test's time.
    if (!conn.OnServer())
        conn.ExecuteNative(QStringLiteral("PRAGMA synchronous=OFF"));
}

qint64 fen(double v)
{
    return std::llround(v * 100);
}

// The model from the rows, added up here one by one.
Model load(Connection &conn)
{
    Model m;
    Query q(&conn, QStringLiteral("members"));
    q.Reopen(QStringLiteral("Select ID From 会员 Order By ID"));
    for (int i = 0; i < q.RecordCount(); ++i) {
        m.members.push_back(qint64(q.Number(i, 0)));
        m.balance[m.members.back()] = 0;
        m.points[m.members.back()] = 0;
    }
    q.Reopen(QStringLiteral("Select ID, 会员ID, 类型, 金额, 销售ID, 关联ID From 储值流水 Order By ID"));
    std::map<qint64, qint64> reversed; // row -> its sale
    for (int i = 0; i < q.RecordCount(); ++i) {
        const qint64 id = qint64(q.Number(i, 0)), member = qint64(q.Number(i, 1)), amount = fen(q.Number(i, 3));
        const QString kind = q.Text(i, 2);
        m.balance[member] += amount;
        const qint64 sale = q.IsNull(i, 4) ? -1 : qint64(q.Number(i, 4));
        const qint64 answers = q.IsNull(i, 5) ? -1 : qint64(q.Number(i, 5));
        if (sale >= 0)
            m.nextSale = std::max(m.nextSale, sale + 1);
        if (kind == storedkind::TopUp)
            m.topUps[id] = {member, amount, 0, 0, 0};
        else if (kind == storedkind::Bonus && amount > 0)
            m.topUps[answers].bonus += amount;
        else if (kind == storedkind::Bonus)
            m.topUps[answers].bonusBack -= amount;
        else if (kind == storedkind::TopUpRefund)
            m.topUps[answers].refunded -= amount;
        else if (kind == storedkind::Spend)
            m.sales[sale].spent -= amount;
        else if (kind == storedkind::Refund)
            m.sales[sale].spent -= amount;
    }
    q.Reopen(QStringLiteral("Select 会员ID, 类型, 积分, 销售ID From 积分流水 Order By ID"));
    for (int i = 0; i < q.RecordCount(); ++i) {
        const qint64 member = qint64(q.Number(i, 0)), amount = std::llround(q.Number(i, 2));
        m.points[member] += amount;
        if (q.IsNull(i, 3))
            continue;
        const qint64 sale = qint64(q.Number(i, 3));
        m.nextSale = std::max(m.nextSale, sale + 1);
        if (q.Text(i, 1) == pointkind::Earned)
            m.sales[sale].earned += amount;
        else if (q.Text(i, 1) == pointkind::Redeemed)
            m.sales[sale].redeemed -= amount;
    }
    return m;
}

int check(Connection &conn, const Model &m, qint64 member)
{
    const qint64 b = MemberBalanceFen(conn, member), p = MemberPoints(conn, member);
    if (b != m.balance.at(member) || p != m.points.at(member) || b < 0 || p < 0) {
        std::fprintf(stderr, "member %lld: book %lld fen %lld points, model %lld fen %lld points\n", member, b, p,
                     m.balance.at(member), m.points.at(member));
        return 3;
    }
    return 0;
}

qint64 kept(qint64 principal, qint64 bonus, qint64 refunded)
{
    return principal <= 0 ? 0 : (bonus * (principal - refunded) * 2 + principal) / (2 * principal);
}

int random(Connection &conn, unsigned seed, int operations)
{
    Model m = load(conn);
    if (m.members.empty())
        return 2;
    std::mt19937 rng(seed);
    const auto pick = [&](qint64 from, qint64 to) { return std::uniform_int_distribution<qint64>(from, to)(rng); };
    MemberSettings settings;
    settings.registeredLimitFen = settings.unregisteredLimitFen = 0;
    for (int op = 0; op < operations; ++op) {
        const qint64 member = m.members[size_t(pick(0, qint64(m.members.size()) - 1))];
        const int kind = int(pick(0, 99));
        std::function<void()> write;
        std::function<void()> done;
        qint64 touched = member, id = -1;
        if (kind < 20) { // a top-up, with a bonus now and then
            const qint64 principal = pick(1, 500) * 100, bonus = pick(0, 2) == 0 ? 0 : pick(0, principal / 5);
            const QString method = kPaymentMethods[int(pick(0, 3))];
            write = [&, principal, bonus, method] {
                id = RecordTopUp(conn, {member, principal, bonus, method, QString()}, settings);
            };
            done = [&, principal, bonus] {
                m.balance[member] += principal + bonus;
                m.topUps[id] = {member, principal, bonus, 0, 0};
            };
        } else if (kind < 65) { // a sale: balance, points and money in any mix, now and then more than held
            const qint64 total = pick(100, 40000);
            MemberSalePart part;
            part.memberId = member;
            part.balanceFen = pick(0, 2) == 0 ? 0 : std::min(total, pick(0, m.balance[member] + 2000));
            const qint64 pointsRoom = (total - part.balanceFen) / 100 * 100;
            part.pointsRedeemed =
                pick(0, 3) == 0 ? std::min(pointsRoom, pick(0, m.points[member] + 300) / 100 * 100) : 0;
            part.moneyFen = total - part.balanceFen - RedemptionFen(part.pointsRedeemed, MemberSettings());
            part.pointsPerYuan = kRate;
            part.counterKey = QStringLiteral("t") + QString::number(total);
            const qint64 sale = m.nextSale;
            write = [&, part, sale] {
                if (conn.OnServer() && pick(0, 1) == 0) {
                    // The server's one round trip, as a sale sent at once uses it.
                    PgConnection &pg = *ServerConnectionOf(conn);
                    QStringList statements = MemberSaleStatementsAtOnce(part, QString::number(sale));
                    conn.ExecuteNative(QStringLiteral("SELECT 1")); // inside RunTogether's transaction
                    for (const PgStep &s : pg.RunAtOnce(statements))
                        if (s.state == PgStep::State::Failed) {
                            if (std::optional<QString> text = MemberStopText(s.sqlState, s.message))
                                throw WriteRefused(*text);
                            throw std::runtime_error(s.error.toStdString());
                        }
                    return;
                }
                ApplyMemberSale(conn, sale, part);
            };
            done = [&, part, sale] {
                m.balance[member] -= part.balanceFen;
                m.points[member] += part.PointsEarned() - part.pointsRedeemed;
                m.sales[sale] = {part.balanceFen, part.pointsRedeemed, part.PointsEarned()};
                ++m.nextSale;
            };
        } else if (kind < 75 && !m.sales.empty()) { // a sale corrected or deleted
            auto it = m.sales.begin();
            std::advance(it, pick(0, qint64(m.sales.size()) - 1));
            const qint64 sale = it->first;
            qint64 owner = -1;
            Query q(&conn, QStringLiteral("sale's member"));
            q.Reopen(QStringLiteral("Select 会员ID From 积分流水 where 销售ID = ") + QString::number(sale) +
                     QStringLiteral(" UNION Select 会员ID From 储值流水 where 销售ID = ") + QString::number(sale));
            if (q.IsEmpty()) {
                m.sales.erase(it);
                continue;
            }
            owner = qint64(q.Number(0, 0));
            touched = owner;
            const bool again = pick(0, 1) == 0;
            MemberSalePart part;
            part.memberId = owner;
            part.moneyFen = pick(0, 20000);
            part.pointsPerYuan = kRate;
            part.counterKey = QStringLiteral("t") + QString::number(part.moneyFen);
            write = [&, sale, again, part] {
                ReverseSaleMemberRows(conn, sale);
                if (again)
                    ApplyMemberSale(conn, sale, part);
            };
            done = [&, sale, owner, again, part] {
                const SaleModel s = m.sales[sale];
                m.balance[owner] += s.spent;
                m.points[owner] += s.redeemed - s.earned;
                m.sales.erase(sale);
                if (again) {
                    m.points[owner] += part.PointsEarned();
                    m.sales[sale] = {0, 0, part.PointsEarned()};
                }
            };
        } else if (kind < 85) { // an adjustment, up or down
            const bool value = pick(0, 1) == 0;
            const qint64 amount = value ? pick(-20000, 20000) : pick(-500, 500);
            if (amount == 0)
                continue;
            write = [&, value, amount] {
                if (value)
                    AdjustStoredValue(conn, member, amount, QStringLiteral("盘点差错"));
                else
                    AdjustPoints(conn, member, amount, QStringLiteral("活动"));
            };
            done = [&, value, amount] { (value ? m.balance : m.points)[member] += amount; };
        } else if (!m.topUps.empty()) { // a top-up refunded, all or part
            auto it = m.topUps.begin();
            std::advance(it, pick(0, qint64(m.topUps.size()) - 1));
            id = it->first;
            const TopUpModel t = it->second;
            touched = t.member;
            const qint64 amount = pick(1, std::max<qint64>(1, t.principal - t.refunded + 500));
            write = [&, id, amount] { RefundTopUp(conn, id, amount, QString(), QString()); };
            done = [&, id, amount] {
                TopUpModel &u = m.topUps[id];
                const qint64 back =
                    kept(u.principal, u.bonus, u.refunded) - kept(u.principal, u.bonus, u.refunded + amount);
                u.refunded += amount;
                u.bonusBack += back;
                m.balance[u.member] -= amount + back;
            };
        } else
            continue;
        const Together t = RunTogether(conn, write);
        if (t == Together::Failed) {
            std::fprintf(stderr, "%s\n", conn.LastError().toUtf8().constData());
            return 1;
        }
        if (t == Together::Done)
            done();
        if (const int bad = check(conn, m, touched))
            return bad;
        std::printf(t == Together::Done ? "ok\n" : "refused\n");
        std::fflush(stdout);
    }
    return 0;
}

int spend(Connection &conn)
{
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).split(u' ');
        if (words.size() != 4)
            return 2;
        const bool atOnce = words[3] == QStringLiteral("at-once");
        MemberSalePart part;
        part.memberId = words[0].toLongLong();
        part.balanceFen = words[1].toLongLong();
        const qint64 sale = words[2].toLongLong();
        const Together t = RunTogether(conn, [&] {
            if (!atOnce)
                return ApplyMemberSale(conn, sale, part);
            PgConnection &pg = *ServerConnectionOf(conn);
            conn.ExecuteNative(QStringLiteral("SELECT 1"));
            for (const PgStep &s : pg.RunAtOnce(MemberSaleStatementsAtOnce(part, QString::number(sale))))
                if (s.state == PgStep::State::Failed) {
                    if (std::optional<QString> text = MemberStopText(s.sqlState, s.message))
                        throw WriteRefused(*text);
                    throw std::runtime_error(s.error.toStdString());
                }
        });
        if (t == Together::Failed) {
            std::fprintf(stderr, "%s\n", conn.LastError().toUtf8().constData());
            return 1;
        }
        std::printf(t == Together::Done ? "spent\n" : "refused %s\n", conn.LastError().toUtf8().constData());
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    InstallServerEngine();
    Client().currentUser = QStringLiteral("柜台");
    Connection conn(QStringLiteral("worker"));
    try {
        open(conn, args[2]);
        std::printf("open\n");
        std::fflush(stdout);
        if (args[1] == QStringLiteral("random") && args.size() == 5)
            return random(conn, args[3].toUInt(), args[4].toInt());
        if (args[1] == QStringLiteral("spend"))
            return spend(conn);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}
