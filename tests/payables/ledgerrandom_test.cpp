// Purchases, corrections, deletions, returns and their withdrawals, payments (oldest first or to
// picked lots, above the balance or not), adjustments and reversals in random order, each through
// the program's own write; after every commit the books must say what a model kept apart from them
// says: every supplier's balance and what each lot still owes.

#include "datalayer/rowasloaded.h"
#include "datalayer/schema.h"
#include "payables/ledgerstatements.h"
#include "returns/returnstatements.h"
#include "tests/payables/ledgerbook.h"
#include "tests/support/stockcheck.h"

#include <QRandomGenerator>
#include <algorithm>
#include <climits>
#include <tuple>
#include <map>
#include <set>
#include <vector>

namespace {

// Names a statement could stumble on among plain ones; enough of them that each holds a share of
// the rows a run writes, as a shop's suppliers do.
const QStringList kSuppliers = [] {
    // The first name carries an apostrophe and the second a percent placeholder; the rest are
    // numbered plain names until there are 40.
    QStringList names{QStringLiteral("O'Brien茶庄"), QStringLiteral("丙 %1 茶")};
    for (int i = 1; names.size() < 40; ++i)
        names << QStringLiteral("茶厂") + QString::number(i);
    return names;
}();

// The ledger as the rules describe it, in memory: rows, allocations, and what the lots are, with
// the sums kept as they are written.
class Model {
public:
    // A ledger row with its amount in whole fen. seq is the row's position in rows.
    struct Row {
        qint64 seq;
        QString supplier;
        qint64 lot; // -1: the account's
        QString kind;
        qint64 amount;
        QDate date;
        // The seq of the row this one negates, or -1 when it negates nothing.
        qint64 reverses = -1;
        // The return that wrote the row, so a withdrawal can find it.
        qint64 returnId = -1;
    };
    // kilos is what remains of the lot after returns; alive is cleared on deletion.
    struct Lot {
        QString supplier;
        QDate date;
        qint64 amount = 0, paid = 0;
        double kilos = 0;
        bool alive = true;
    };

    std::vector<Row> rows;
    std::map<qint64, Lot> lots;

    // The sum of every row amount the supplier has, reversals included.
    qint64 Balance(const QString &s) const { return valueOr(m_balance, s); }
    // Whether the supplier has any row.
    bool Known(const QString &s) const { return m_rowsOf.count(s) > 0; }

    // What a lot still owes this supplier. It is the sum of its rows, less the allocations paid
    // into it, plus the allocations it gave out as a credit. A lot of 1000 with 400 paid at intake
    // sums to 600; a payment allocated 600 into it leaves 0.
    qint64 Owed(const QString &s, qint64 lot) const
    {
        const Key k{s, lot};
        return valueOr(m_itemSum, k) - valueOr(m_in, k) + valueOr(m_out, k);
    }

    // Every lot of the supplier with what it owes, where that is not nothing.
    std::map<qint64, qint64> OwedLots(const QString &s) const
    {
        std::map<qint64, qint64> out;
        if (const auto it = m_lotsOf.find(s); it != m_lotsOf.end())
            for (const qint64 lot : it->second)
                if (const qint64 o = Owed(s, lot))
                    out[lot] = o;
        return out;
    }

    // A row stands only if it reverses nothing and nothing has reversed it.
    bool Standing(qint64 seq) const { return rows[size_t(seq)].reverses < 0 && !m_reversed.count(seq); }

    void Bought(qint64 id, const Lot &lot)
    {
        lots[id] = lot;
        charge(id);
        reconcile(lot.supplier);
    }

    // Kilos alone never changes the ledger, so a correction touching only kilos writes no row.
    void Corrected(qint64 id, const Lot &now)
    {
        const Lot before = lots[id];
        lots[id] = now;
        if (before.supplier == now.supplier && before.date == now.date && before.amount == now.amount &&
            before.paid == now.paid)
            return;
        // The lot's charges are always reversed and rewritten by charge below. Other standing rows
        // on the lot, such as returns and lot adjustments, are only reversed and copied to the new
        // supplier when the supplier changes.
        const bool moved = before.supplier != now.supplier;
        for (const Row &r : standing(id)) {
            if (isCharge(r)) {
                reverse(r);
            } else if (moved) {
                reverse(r);
                Row copy = r;
                copy.supplier = now.supplier;
                add(copy);
            }
        }
        charge(id);
        // Both suppliers are reconciled when the lot moves, since one loses rows and the other
        // gains them.
        reconcile(before.supplier);
        if (moved)
            reconcile(now.supplier);
    }

    // Only the charge rows are reversed; returns and adjustments on the deleted lot keep standing.
    void Deleted(qint64 id)
    {
        lots[id].alive = false;
        QStringList suppliers;
        for (const Row &r : standing(id))
            if (isCharge(r)) {
                reverse(r);
                if (!suppliers.contains(r.supplier))
                    suppliers << r.supplier;
            }
        for (const QString &s : suppliers)
            reconcile(s);
    }

    void Returned(qint64 returnId, qint64 lot, qint64 amount, const QDate &date)
    {
        // A zero-fen return writes no row, matching the random test's zero-amount returns.
        if (amount == 0)
            return;
        // The return lowers what the lot owes, so its amount is negative.
        Row r{0, lots[lot].supplier, lot, QStringLiteral("退货"), -amount, date};
        r.returnId = returnId;
        add(r);
        reconcile(r.supplier);
    }

    // The suppliers whose rows the withdrawal reverses.
    QStringList Withdrawn(qint64 returnId, qint64 lot)
    {
        QStringList touched;
        for (const Row &r : standing(lot))
            if (r.returnId == returnId) {
                reverse(r);
                reconcile(r.supplier);
                touched << r.supplier;
            }
        return touched;
    }

    // Writes the payment as an account row (lot -1) with a negative amount. Picked lots are then
    // paid in the given order, each up to what it owes. Paying 350 to lots owing 300 and 400 gives
    // 300 and 50. reconcile spreads whatever is left oldest first.
    qint64 Paid(const QString &s, qint64 amount, const QDate &date, const QList<qint64> &picked)
    {
        const qint64 seq = add({0, s, -1, QStringLiteral("付款"), -amount, date});
        qint64 left = amount;
        for (const qint64 lot : picked) {
            const qint64 paid = std::min(left, Owed(s, lot));
            // A picked lot that owes nothing, or a spent payment, takes nothing.
            if (paid <= 0)
                continue;
            allocate(s, seq, -1, lot, paid);
            left -= paid;
        }
        reconcile(s);
        return seq;
    }

    // Account adjustments use lot -1; a positive amount raises the balance.
    qint64 Adjusted(const QString &s, qint64 amount, qint64 lot, const QDate &date)
    {
        const qint64 seq = add({0, s, lot, QStringLiteral("调整"), amount, date});
        reconcile(s);
        return seq;
    }

    void Reversed(qint64 seq)
    {
        const Row r = rows[size_t(seq)];
        reverse(r);
        reconcile(r.supplier);
    }

private:
    using Key = std::pair<QString, qint64>;
    // A pairing of a credit and a lot: what its allocations come to and the newest of them.
    struct Pair {
        // credit is an account row's seq or -1; creditLot is a lot acting as a credit or -1.
        // Exactly one of them is set by every allocate call in this class.
        qint64 credit, creditLot, lot, amount = 0, newest = -1;
    };
    using Pairs = std::map<std::tuple<qint64, qint64, qint64>, Pair>;

    // A missing key counts as zero.
    template <typename Map, typename K> static qint64 valueOr(const Map &map, const K &key)
    {
        const auto it = map.find(key);
        return it == map.end() ? 0 : it->second;
    }

    static bool isCharge(const Row &r)
    {
        // The rows an intake writes (purchase and payment at intake) and the opening row; these
        // are what a correction or deletion reverses.
        return r.kind == QStringLiteral("期初") || r.kind == QStringLiteral("进货") || r.kind == QStringLiteral("进货付款");
    }

    qint64 add(Row r)
    {
        // seq equals the index, so rows[seq] always finds the row.
        r.seq = qint64(rows.size());
        rows.push_back(r);
        m_balance[r.supplier] += r.amount;
        m_rowsOf[r.supplier].push_back(r.seq);
        if (r.reverses >= 0) {
            // A reversal marks its target and adds to that target's reversal sum, which reconcile
            // uses to shrink a credit.
            m_reversed.insert(r.reverses);
            m_reversalSum[r.reverses] += r.amount;
        }
        if (r.lot >= 0) {
            const Key k{r.supplier, r.lot};
            m_itemSum[k] += r.amount;
            // The earliest date of any row on the lot for this supplier. It dates a deleted lot,
            // whose own date is no longer used.
            const auto first = m_firstDay.try_emplace(k, r.date).first;
            first->second = std::min(first->second, r.date);
            m_lotsOf[r.supplier].insert(r.lot);
            // Keyed by lot alone, so after a move the lot's rows for both suppliers are found
            // together.
            m_rowsOfLot[r.lot].push_back(r.seq);
        }
        return r.seq;
    }

    void reverse(const Row &r)
    {
        // The copy keeps the supplier, lot and returnId of the row it negates.
        Row back = r;
        back.amount = -r.amount;
        back.reverses = r.seq;
        add(back);
    }

    std::vector<Row> standing(qint64 lot) const
    {
        std::vector<Row> out;
        if (const auto it = m_rowsOfLot.find(lot); it != m_rowsOfLot.end())
            for (const qint64 seq : it->second)
                if (Standing(seq))
                    out.push_back(rows[size_t(seq)]);
        return out;
    }

    void charge(qint64 id)
    {
        const Lot &l = lots[id];
        // Zero amounts write no row.
        if (l.amount)
            add({0, l.supplier, id, QStringLiteral("进货"), l.amount, l.date});
        if (l.paid)
            add({0, l.supplier, id, QStringLiteral("进货付款"), -l.paid, l.date});
    }

    void allocate(const QString &s, qint64 credit, qint64 creditLot, qint64 lot, qint64 amount)
    {
        // Pairs accumulate per credit, credit lot and lot. newest takes a fresh, ever-increasing
        // count, so later allocations give back first.
        Pair &p = m_pairs[s][{credit, creditLot, lot}];
        p = {credit, creditLot, lot, p.amount + amount, m_allocationCount++};
        // A negative amount undoes an allocation through the same sums.
        m_in[{s, lot}] += amount;
        if (creditLot >= 0)
            m_out[{s, creditLot}] += amount;
    }

    // The allocation rule: give back what a lot or a credit no longer holds (newest first), then
    // pay the lots still owed, oldest first, from the open credits, oldest first.
    void reconcile(const QString &s)
    {
        struct Item {
            qint64 lot;
            QDate date;
            qint64 balance, in, out;
        };
        // One entry per lot the supplier has ever had rows on, deleted lots included.
        std::map<qint64, Item> items;
        for (const qint64 lot : m_lotsOf[s]) {
            const Key k{s, lot};
            // A deleted lot is dated by its first row.
            const bool alive = lots.count(lot) && lots[lot].alive;
            items[lot] = {lot, alive ? lots[lot].date : m_firstDay[k], m_itemSum[k], valueOr(m_in, k), valueOr(m_out, k)};
        }
        struct Credit {
            QDate date;
            qint64 credit = 0, out = 0;
        };
        std::map<qint64, Credit> credits;
        // Credits are the account rows that are not reversals. Each holds its negated amount net
        // of reversals, floored at zero: a payment of -500 fully reversed holds 0, and a positive
        // account adjustment holds 0 as well.
        for (const qint64 seq : m_rowsOf[s]) {
            const Row &r = rows[size_t(seq)];
            if (r.lot < 0 && r.reverses < 0)
                credits[seq] = {r.date, std::max<qint64>(0, -(r.amount + valueOr(m_reversalSum, seq)))};
        }
        // A working copy, edited as pairs are given back. allocate keeps the stored pairs in step,
        // so this copy only serves the three give-back passes.
        Pairs pairs = m_pairs[s];
        for (const auto &[key, p] : pairs)
            if (p.credit >= 0 && credits.count(p.credit))
                credits[p.credit].out += p.amount;
        std::vector<Item *> ordered;
        for (auto &[id, i] : items)
            ordered.push_back(&i);
        std::sort(ordered.begin(), ordered.end(),
                  [](const Item *a, const Item *b) { return a->date != b->date ? a->date < b->date : a->lot < b->lot; });
        // Takes back up to excess from the matching pairs with a positive sum, newest first, by
        // allocating the negative. The working totals are updated so the later passes see what is
        // already given back.
        auto giveBack = [&](qint64 excess, auto mine) {
            if (excess <= 0)
                return;
            std::vector<Pair *> chosen;
            for (auto &[key, p] : pairs)
                if (p.amount > 0 && mine(p))
                    chosen.push_back(&p);
            std::sort(chosen.begin(), chosen.end(), [](const Pair *a, const Pair *b) { return a->newest > b->newest; });
            for (Pair *p : chosen) {
                if (excess <= 0)
                    break;
                const qint64 back = std::min(excess, p->amount);
                allocate(s, p->credit, p->creditLot, p->lot, -back);
                // The give-back counts as the pair's newest allocation.
                p->newest = m_allocationCount - 1;
                p->amount -= back;
                excess -= back;
                if (items.count(p->lot))
                    items[p->lot].in -= back;
                if (p->creditLot >= 0 && items.count(p->creditLot))
                    items[p->creditLot].out -= back;
                if (p->credit >= 0 && credits.count(p->credit))
                    credits[p->credit].out -= back;
            }
        };
        // First, lots holding more in payments than they owe. A lot lowered to 800 with 1000
        // allocated in gives back 200.
        for (Item *i : ordered)
            giveBack(i->in - std::max<qint64>(0, i->balance), [&](const Pair &p) { return p.lot == i->lot; });
        // Then, lots with a negative balance that lent out more than their credit.
        for (Item *i : ordered)
            giveBack(i->out - std::max<qint64>(0, -i->balance), [&](const Pair &p) { return p.creditLot == i->lot; });
        // Last, account credits that gave out more than they still hold, as after a reversal.
        for (auto &[seq, c] : credits)
            giveBack(c.out - c.credit, [&](const Pair &p) { return p.credit == seq; });
        struct Open {
            QDate date;
            int order;
            qint64 id, left;
        };
        // Open credits are account rows with something left (order 0) and lots whose negative
        // balance is not yet lent out (order 1). They are used oldest first, an account credit
        // before a lot of the same day, then by key.
        std::vector<Open> open;
        for (const auto &[seq, c] : credits)
            if (c.credit > c.out)
                open.push_back({c.date, 0, seq, c.credit - c.out});
        for (const Item *i : ordered)
            if (-i->balance - i->out > 0)
                open.push_back({i->date, 1, i->lot, -i->balance - i->out});
        std::sort(open.begin(), open.end(), [](const Open &a, const Open &b) {
            return std::tie(a.date, a.order, a.id) < std::tie(b.date, b.order, b.id);
        });
        size_t next = 0;
        // Each lot, oldest first, draws on the open credits in order until it is paid or they run
        // out. Lots with a negative balance have nothing owed and are skipped.
        for (Item *i : ordered) {
            qint64 owed = i->balance - i->in;
            while (owed > 0 && next < open.size()) {
                Open &c = open[next];
                const qint64 paid = std::min(owed, c.left);
                // The order decides whether the credit is recorded as an account row or as a lot.
                allocate(s, c.order == 0 ? c.id : -1, c.order == 1 ? c.id : -1, i->lot, paid);
                owed -= paid;
                c.left -= paid;
                if (c.left == 0)
                    ++next;
            }
        }
    }

    // Running balance per supplier.
    std::map<QString, qint64> m_balance;
    std::map<QString, std::vector<qint64>> m_rowsOf;
    std::map<QString, std::set<qint64>> m_lotsOf;
    // Row seqs per lot.
    std::map<qint64, std::vector<qint64>> m_rowsOfLot;
    // Per supplier and lot: the row sum, what was allocated into the lot, and what the lot gave
    // out as a credit.
    std::map<Key, qint64> m_itemSum, m_in, m_out;
    std::map<Key, QDate> m_firstDay;
    std::set<qint64> m_reversed;
    std::map<qint64, qint64> m_reversalSum;
    std::map<QString, Pairs> m_pairs;
    // Counter behind every pair's newest.
    qint64 m_allocationCount = 0;
};

class LedgerRandom : public LedgerBook {
protected:
    // What the books say against what the model says: the balance of each supplier given and what
    // each of its lots still owes.
    void compare(const Model &m, const QStringList &suppliers, int op)
    {
        Query q(&conn, QStringLiteral("balances"));
        for (const QString &s : suppliers) {
            ASSERT_EQ(Fen(SupplierBalance(conn, s)), m.Balance(s)) << "op " << op << ": balance of " << s.toStdString();
            q.Reopen(SupplierLotsStatement(s));
            std::map<qint64, qint64> owed;
            for (int r = 0; r < q.RecordCount(); ++r)
                owed[qint64(q.Number(r, 0))] = Fen(q.Number(r, 4));
            ASSERT_EQ(owed, m.OwedLots(s)) << "op " << op << ": lots of " << s.toStdString();
        }
    }

    // Every ledger row up to upTo, rendered with its amount in fen, so rows written earlier can be
    // compared after the run.
    QStringList ledgerRows(qint64 upTo)
    {
        Query q(&conn, QStringLiteral("rows"));
        q.Reopen(QStringLiteral("Select ID, 供应商, 类型, 金额, 库存ID, 冲销ID From 供应商往来 where ID <= ") + QString::number(upTo) +
                 QStringLiteral(" Order By ID"));
        QStringList out;
        for (int r = 0; r < q.RecordCount(); ++r)
            out << q.Text(r, 0) + u'|' + q.Text(r, 1) + u'|' + q.Text(r, 2) + u'|' + QString::number(Fen(q.Number(r, 3))) +
                       u'|' + q.Text(r, 4) + u'|' + q.Text(r, 5);
        return out;
    }
};
RUN_ON_BOTH_ENGINES(LedgerRandom);

TEST_P(LedgerRandom, BalancesAndOwedLotsFollowTheRulesAfterEveryCommit)
{
    if (!OnServer())
    {
        // A logic test: no power cut to survive, so no journal on disk either.
        conn.ExecuteNative(QStringLiteral("PRAGMA synchronous = OFF"));
        conn.ExecuteNative(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    }
    // The server runs the same statements; a shorter run there keeps the suite lean.
    const int operations = OnServer() ? 300 : 10000;
    // A fixed seed makes every run perform the same operations.
    QRandomGenerator random(20260501);
    Model m;
    // Only payments and adjustments are entered here, since they are the rows the reversal branch
    // may pick.
    std::map<qint64, qint64> dbIdOf; // model row -> the books' key, for payments and adjustments
    struct Return {
        qint64 id, lot;
        bool withdrawn = false;
    };
    std::vector<Return> returns;
    std::vector<qint64> alive; // the lots not deleted
    // A day within the 180 days from the start of 2026.
    auto day = [&] { return QDate(2026, 1, 1).addDays(random.bounded(180)); };
    // The upper bound is exclusive.
    auto fen = [&](int low, int high) { return qint64(random.bounded(low, high)); };
    auto supplier = [&] { return kSuppliers[random.bounded(kSuppliers.size())]; };
    // -1 when every lot is deleted; the branches that need a lot skip then.
    auto aliveLot = [&]() -> qint64 { return alive.empty() ? -1 : alive[size_t(random.bounded(int(alive.size())))]; };
    // Builds correction fields from a model lot, keeping its remaining kilos.
    auto fields = [](const Model::Lot &l, qint64 id) {
        IntakeFields f = LedgerBook::lotFields(l.supplier, QStringLiteral("L") + QString::number(id), l.amount / 100.0,
                                               l.paid / 100.0, l.date, 100);
        f.remaining = FormatGeneral(l.kilos);
        return f;
    };
    qint64 snapshotId = -1;
    QStringList snapshot;
    // One counter per branch, in branch order.
    int counts[8] = {};
    for (int op = 0; op < operations; ++op) {
        const int dice = random.bounded(100);
        QStringList touched;
        // A quarter of operations buy, and so does any operation while no lot is alive.
        if (dice < 25 || alive.empty()) {
            Model::Lot l;
            l.supplier = supplier();
            l.date = day();
            l.amount = fen(1000, 500000);
            const int paying = random.bounded(10);
            // Three in ten lots come unpaid, three fully paid, and four paid a random part from
            // nothing to all.
            l.paid = paying < 3 ? 0 : paying < 6 ? l.amount : fen(0, int(l.amount) + 1);
            l.kilos = 100;
            const qint64 id = buy(l.supplier, QStringLiteral("N") + QString::number(op), l.amount / 100.0, l.paid / 100.0, l.date);
            alive.push_back(id);
            m.Bought(id, l);
            touched << l.supplier;
            ++counts[0];
        } else if (dice < 32) {
            const qint64 id = aliveLot();
            if (id < 0)
                continue;
            Model::Lot l = m.lots[id];
            // The old supplier is added before the change and the new one after it, so a move
            // checks both.
            touched << l.supplier;
            switch (random.bounded(4)) {
            case 0: l.supplier = supplier(); break;
            case 1: l.amount = fen(1000, 500000); break;
            case 2: l.paid = fen(0, int(l.amount) + 1); break;
            default: l.date = day(); break;
            }
            // The row is read as it stands before the correction is written.
            ASSERT_EQ(RunTogether(conn, [&] { CorrectIntake(conn, fields(l, id), RowAsLoaded::Read(conn, tables::Stock, id)); }), Together::Done)
                << conn.LastError().toStdString();
            m.Corrected(id, l);
            touched << l.supplier;
            ++counts[1];
        } else if (dice < 35) {
            const qint64 id = aliveLot();
            if (id < 0)
                continue;
            ASSERT_EQ(RunTogether(conn, [&] { DeleteIntake(conn, RowAsLoaded::Read(conn, tables::Stock, id)); }), Together::Done) << conn.LastError().toStdString();
            // The supplier is read before Deleted, while the model's lot still holds it.
            touched << m.lots[id].supplier;
            m.Deleted(id);
            alive.erase(std::find(alive.begin(), alive.end(), id));
            ++counts[2];
        } else if (dice < 45) {
            const qint64 id = aliveLot();
            // Each return takes one kilo, so a lot with less than one left is skipped.
            if (id < 0 || m.lots[id].kilos < 1)
                continue;
            ReturnFields r;
            r.lotNumber = QStringLiteral("L") + QString::number(id);
            r.supplier = m.lots[id].supplier;
            r.rawNet = QStringLiteral("毛茶");
            r.weight = QStringLiteral("1");
            r.date = day();
            // One return in five carries no money.
            const qint64 amount = random.bounded(5) == 0 ? 0 : fen(100, 30000);
            r.amount = FormatGeneral(amount / 100.0);
            ASSERT_EQ(RecordReturn(r, id, conn), Together::Done) << conn.LastError().toStdString();
            // The new return's key is taken as the highest one.
            const qint64 returnId = qint64(number(QStringLiteral("Select max(ID) From 退货管理")));
            m.lots[id].kilos -= 1;
            m.Returned(returnId, id, amount, r.date);
            returns.push_back({returnId, id});
            touched << m.lots[id].supplier;
            ++counts[3];
        } else if (dice < 49) {
            std::vector<Return *> open;
            // Only returns not yet withdrawn, on lots still alive, are candidates.
            for (Return &r : returns)
                if (!r.withdrawn && m.lots[r.lot].alive)
                    open.push_back(&r);
            if (open.empty())
                continue;
            Return &r = *open[size_t(random.bounded(int(open.size())))];
            const Withdrawal w = PlanWithdrawal(QString::number(r.id), -1, conn);
            ASSERT_TRUE(w.problem.isEmpty()) << w.problem.toStdString();
            ASSERT_EQ(Withdraw(w, conn), Together::Done) << conn.LastError().toStdString();
            r.withdrawn = true;
            m.lots[r.lot].kilos += 1;
            // The suppliers of the reversed rows, which after a move may differ from the return's.
            touched << m.Withdrawn(r.id, r.lot);
            ++counts[4];
        } else if (dice < 82) {
            const QString s = supplier();
            const qint64 balance = m.Balance(s);
            // Part of the balance, all of it, or more (agreed to or not).
            const int how = random.bounded(20);
            // The default is above the balance by 1 to 49999 fen. Half the time, when the balance
            // exceeds one fen, the amount is part of it instead; another fifth of the time, with a
            // positive balance, it is the whole. With a balance of zero, the payment is always
            // above.
            qint64 amount = std::max<qint64>(balance, 0) + fen(1, 50000);
            if (how < 10 && balance > 1)
                amount = fen(1, int(std::min<qint64>(balance, INT_MAX)));
            else if (how < 14 && balance > 0)
                amount = balance;
            QList<qint64> picked;
            // A third of payments pick some of the lots still owed, each with even odds.
            if (random.bounded(3) == 0)
                for (const auto &[lot, owed] : m.OwedLots(s))
                    if (owed > 0 && random.bounded(2) == 0)
                        picked.prepend(lot); // newest first, against the usual order
            const bool above = amount > balance;
            // Five in six payments above the balance pass the balance as the agreed figure.
            const bool agreed = above && random.bounded(6) != 0;
            const QDate date = day();
            qint64 id = -1;
            const Together done = pay(s, amount / 100.0, date, random.bounded(2) == 0, picked,
                                      agreed ? std::optional<double>(balance / 100.0) : std::nullopt, &id);
            // A refused payment writes nothing, so the model is left as it was.
            if (above && !agreed) {
                ASSERT_EQ(done, Together::Refused);
                ASSERT_EQ(conn.LastError(), AboveBalanceText(amount / 100.0, balance / 100.0));
            } else {
                ASSERT_EQ(done, Together::Done) << conn.LastError().toStdString();
                dbIdOf[m.Paid(s, amount, date, picked)] = id;
            }
            touched << s;
            ++counts[5];
        } else if (dice < 92) {
            // Half of adjustments go to a live lot, which may be -1 when none is alive.
            qint64 lot = random.bounded(2) == 0 ? aliveLot() : -1;
            const QString s = lot >= 0 ? m.lots[lot].supplier : supplier();
            qint64 amount = fen(1, 30000);
            // Without a lot, the amount is always negative; on a lot, it is negative half the
            // time.
            if (lot < 0 || random.bounded(2) == 0)
                amount = -amount;
            SupplierAdjustment a{s, day(), amount / 100.0, lot, QStringLiteral("对账差额")};
            qint64 id = -1;
            ASSERT_EQ(RunTogether(conn, [&] { id = AdjustSupplier(conn, a); }), Together::Done) << conn.LastError().toStdString();
            dbIdOf[m.Adjusted(s, amount, lot, a.date)] = id;
            touched << s;
            ++counts[6];
        } else {
            // Only payments and adjustments still standing can be reversed.
            std::vector<qint64> open;
            for (const auto &[seq, id] : dbIdOf)
                if (m.Standing(seq))
                    open.push_back(seq);
            if (open.empty())
                continue;
            const qint64 seq = open[size_t(random.bounded(int(open.size())))];
            ASSERT_EQ(RunTogether(conn, [&] { ReverseSupplierRow(conn, dbIdOf[seq], QStringLiteral("录错")); }), Together::Done)
                << conn.LastError().toStdString();
            m.Reversed(seq);
            touched << m.rows[size_t(seq)].supplier;
            ++counts[7];
        }
        // The suppliers the operation touched after each commit (no other supplier's rows changed),
        // every supplier now and then.
        compare(m, op % 500 == 0 ? kSuppliers : touched, op);
        if (HasFatalFailure())
            return;
        // Halfway through, the ledger so far is captured to be compared at the end.
        if (op == operations / 2) {
            snapshotId = qint64(number(QStringLiteral("Select max(ID) From 供应商往来")));
            snapshot = ledgerRows(snapshotId);
        }
    }
    // Each of the eight branches must have run at least once.
    for (const int c : counts)
        EXPECT_GT(c, 0) << "an operation never ran";
    compare(m, kSuppliers, operations);
    // Nothing written was changed afterwards.
    EXPECT_EQ(ledgerRows(snapshotId), snapshot);
    // The ageing adds up to the balance, and a supplier either still owes on lots or holds a credit.
    Query q(&conn, QStringLiteral("ageing"));
    q.Reopen(SupplierBalancesStatement(QDate(2026, 4, 1)));
    // One row per supplier with any ledger row.
    ASSERT_EQ(q.RecordCount(), std::count_if(kSuppliers.begin(), kSuppliers.end(), [&](const QString &s) { return m.Known(s); }));
    for (int r = 0; r < q.RecordCount(); ++r) {
        const QString s = q.Text(r, 0);
        qint64 aged = 0;
        for (int c = 2; c <= 5; ++c)
            aged += Fen(q.Number(r, c));
        // Columns 2 to 5 are the aged amounts and column 6 the credit, so aged minus credit must
        // equal the model's balance.
        EXPECT_EQ(aged - Fen(q.Number(r, 6)), m.Balance(s)) << s.toStdString();
        EXPECT_TRUE(aged == 0 || Fen(q.Number(r, 6)) == 0) << s.toStdString();
    }
    ExpectStockJournalBalanced(conn);
}

} // namespace
