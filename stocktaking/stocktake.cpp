/*
 * Opens, fills, posts and cancels weighed stock counts in the database, building each statement as
 * text with quoted values. A count's lots are fixed in 盘点范围 at opening. Each saved line records
 * the counted weight beside the journal's book and the key of the lot's last journal line at that
 * moment, and a replaced line is flagged rather than removed. Writers take the count's row through
 * holdOpenCount first and then each lot's row through holdLot, so saving into and posting one
 * count wait for each other. Posting closes the count, may add zeroing lines for uncounted lots,
 * then moves each live line's difference through MoveStock.
 */
#include "stocktaking/stocktake.h"

#include "datalayer/clientstate.h"
#include "datalayer/closeddays.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/lotcost.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "datalayer/transaction.h"

#include <QDateTime>
#include <cmath>

namespace {

// kCountClosed comes from holdOpenCount; kCountedMeanwhile comes from SaveCountLine's check
// against the line the clerk agreed to replace.
const QString kCountClosed = QStringLiteral("此盘点单已过账或作废（可能刚由其他柜台处理），不能再更改!");
const QString kCountedMeanwhile =
    QStringLiteral("此批次在本盘点单中的盘点记录刚被其他柜台更改，请重新输入编号后再称!");

QString key(qint64 id)
{
    return QString::number(id);
}

void refuseOrdinaryUser()
{
    // Only opening, cancelling and posting call this; SaveCountLine does not, so an ordinary user
    // may still save lines into an open count.
    if (IsOrdinaryUser(Client().currentPermission))
        throw WriteRefused(kCountSeniorOnly);
}

// Holds the count's row for the rest of the transaction while it is open: a line saved and a
// posting of the same count wait for each other, and neither goes into a count no longer open.
void holdOpenCount(Connection &conn, qint64 countId)
{
    // The increment is what takes the row lock. It also moves the sum of 保存次数 that the window's
    // countsState watches, so every save and close shows up on other counters.
    conn.Execute(QStringLiteral("UPDATE 盘点单 SET 保存次数 = coalesce(保存次数, 0) + 1 WHERE ID = ") + key(countId) +
                 QStringLiteral(" AND 状态 = ") + QuotedStr(countstate::Open));
    // Zero rows means the count is missing or no longer in the open state.
    if (conn.RowsAffected() != 1)
        throw WriteRefused(kCountClosed);
}

// Ends a count held by holdOpenCount: posted or cancelled, by whom and when.
void closeCount(Connection &conn, qint64 countId, const QString &state, const QString &uncounted)
{
    // There is no state condition here; each caller runs holdOpenCount first in the same
    // transaction, and that has already checked that the count is open.
    conn.Execute(QStringLiteral("UPDATE 盘点单 SET 状态 = ") + QuotedStr(state) + QStringLiteral(", 过账人 = ") +
                 QuotedStr(Client().currentUser) + QStringLiteral(", 过账时间 = ") +
                 QuotedStr(DateTimeToStr(QDateTime::currentDateTime())) + QStringLiteral(", 未盘处理 = ") +
                 QuotedStr(uncounted) + QStringLiteral(" WHERE ID = ") + key(countId));
}

// Holds the lot's row, so that no sale of it is half written while its book is read. The file's
// write transaction holds every other writer off already.
void holdLot(Connection &conn, qint64 lotId)
{
    if (conn.OnServer())
        conn.ExecuteNative(QStringLiteral("SELECT 1 FROM 库存管理 WHERE id = ") + key(lotId) + QStringLiteral(" FOR UPDATE"));
}

struct Book {
    double weight = 0;
    // 0 when the lot has no journal lines yet.
    qint64 lastLine = 0;
};

// The lot's book as its journal says, and the key of its last line.
Book journalBook(Connection &conn, qint64 lotId)
{
    Query q(&conn, QStringLiteral("count book"));
    // For a lot with no journal lines, coalesce gives a book of 0 and a last key of 0. The sum is
    // rounded in SQL and again by RoundToGram.
    q.Reopen(QStringLiteral("Select round(coalesce(sum(变动量), 0), 3), coalesce(max(ID), 0) From 库存变动 Where 库存ID = ") +
             key(lotId));
    return {RoundToGram(q.Number(0, 0)), q.Fields(1).AsInteger()};
}

struct LotFacts {
    QString number, variety;
    double costPerKg = 0;
    bool usable = false; // there and not settled
};

LotFacts lotFacts(Connection &conn, qint64 lotId)
{
    Query q(&conn, QStringLiteral("count lot"));
    q.Reopen(QStringLiteral("Select l.编号, l.品种, l.结算, coalesce(") + LotCostPerKg(QStringLiteral("l")) +
             QStringLiteral(", 0) From 库存管理 l Where l.ID = ") + key(lotId));
    if (q.IsEmpty())
        return {};
    // A missing lot returns the defaults, so usable is false for a deleted lot as well as a
    // settled one; the cost falls back to 0 when LotCostPerKg yields null.
    return {q.Text(0, 0), q.Text(0, 1), q.Number(0, 3), !q.Fields(2).AsBoolean()};
}

QString money(double v)
{
    // Rounded to cents before formatting: 1.2345 becomes 123.45, rounds to 123 and gives 1.23.
    return FormatGeneral(std::round(v * 100) / 100);
}

void insertLine(Connection &conn, qint64 countId, qint64 lotId, const LotFacts &lot, double counted, const Book &book,
                const QString &way, const CountLineInput *weighing)
{
    // For example, counted 10.250 kg against a book of 10.400 kg gives −0.150; at a cost of 200
    // per kg the money column is −30.
    const double difference = RoundToGram(counted - book.weight);
    QStringList values{key(countId), key(lotId), QuotedStr(lot.number), QuotedStr(lot.variety),
                       FormatGeneral(counted), FormatGeneral(book.weight), key(book.lastLine),
                       FormatGeneral(difference), FormatGeneral(lot.costPerKg), money(difference * lot.costPerKg),
                       QuotedStr(way)};
    if (weighing) {
        // Gross is the sum of the parts before the tare comes off, rounded once to the gram.
        double gross = 0;
        for (double part : weighing->parts)
            gross += part;
        // Typed lines record 0 weighings. Weighed lines record the number of parts and their
        // frames joined with " | ".
        values << QuotedStr(weighing->container) << FormatGeneral(RoundToGram(weighing->tare))
               << FormatGeneral(RoundToGram(gross)) << QString::number(weighing->typed ? 0 : weighing->parts.size())
               << QuotedStr(weighing->frames.join(QStringLiteral(" | ")));
    } else {
        // Lines with no weighing, the zeroing lines from PostCount, still fill these five columns
        // with empty texts and zeros, so the values always match the column list below.
        values << QStringLiteral("''") << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0")
               << QStringLiteral("''");
    }
    // Every new line starts live (已替换 false); SaveCountLine flags the line it replaces before
    // inserting.
    values << QuotedStr(Client().currentUser) << QuotedStr(DateTimeToStr(QDateTime::currentDateTime()))
           << QStringLiteral("false");
    conn.Execute(QStringLiteral("insert into 盘点明细(盘点ID,库存ID,编号,品种,盘点重量,账面重量,变动键,差异,成本单价,差异金额,方式,"
                                "容器,皮重,毛重,称重次数,原始帧,用户,时间,已替换) values(") +
                 values.join(u',') + u')');
}

// The keys of the count's lots with this number, the oldest first.
QList<qint64> scopeLotsNumbered(Connection &conn, qint64 countId, const QString &number)
{
    Query q(&conn, QStringLiteral("count lot number"));
    // Ordered by lot key, so a caller taking the first entry gets the oldest lot when several lots
    // in the count share a number.
    q.Reopen(QStringLiteral("Select s.库存ID From 盘点范围 s Join 库存管理 l On l.ID = s.库存ID Where s.盘点ID = ") + key(countId) +
             QStringLiteral(" And l.编号 = ") + QuotedStr(number.trimmed()) + QStringLiteral(" Order By s.库存ID"));
    QList<qint64> lots;
    for (int r = 0; r < q.RecordCount(); ++r)
        lots << q.Cell(r, 0).AsInteger();
    return lots;
}

qint64 liveLineOf(Connection &conn, qint64 countId, qint64 lotId)
{
    Query q(&conn, QStringLiteral("count live line"));
    q.Reopen(QStringLiteral("Select ID From 盘点明细 Where 盘点ID = ") + key(countId) + QStringLiteral(" And 库存ID = ") +
             key(lotId) + QStringLiteral(" And 已替换 = false"));
    // -1 for none matches the default of CountLineInput::replaces, so a first count of a lot
    // compares equal in SaveCountLine.
    return q.IsEmpty() ? -1 : q.Fields(0).AsInteger();
}

QString scopeCondition(const CountScope &scope)
{
    const QString unsettled = QStringLiteral("结算 = false");
    // The remainder is rounded to the gram before the test, so a lot holding 0.0004 kg counts as
    // empty and is left out.
    const QString inStock = QStringLiteral(" And round(coalesce(剩余重量, 0), 3) > 0");
    switch (scope.kind) {
    case CountScopeKind::AllInStock:
        return unsettled + inStock;
    case CountScopeKind::Variety:
        return unsettled + inStock + QStringLiteral(" And 品种 = ") + QuotedStr(scope.variety.trimmed());
    case CountScopeKind::Picked: {
        QStringList quoted;
        for (const QString &n : scope.lotNumbers)
            quoted << QuotedStr(n.trimmed());
        // Picked lots need only be unsettled, so a picked lot with nothing left still enters the
        // scope; OpenCount refuses an empty pick list before this text is built.
        return unsettled + QStringLiteral(" And 编号 In (") + quoted.join(u',') + u')';
    }
    }
    return {};
}

// The picked numbers that name no lot to count, each with why.
void refuseUnknownPicks(Connection &conn, const QStringList &numbers)
{
    for (const QString &n : numbers) {
        Query q(&conn, QStringLiteral("picked lot"));
        // Several lots can carry one number; the pick fails only when none exists or all of them
        // are settled.
        q.Reopen(QStringLiteral("Select 结算 From 库存管理 Where 编号 = ") + QuotedStr(n.trimmed()));
        if (q.IsEmpty())
            throw WriteRefused(QStringLiteral("找不到编号为 ") + n.trimmed() + QStringLiteral(" 的批次!"));
        bool open = false;
        for (int r = 0; r < q.RecordCount(); ++r)
            open = open || !q.Cell(r, 0).AsBoolean();
        if (!open)
            throw WriteRefused(QStringLiteral("批次 ") + n.trimmed() + QStringLiteral(" 已结算，不能盘点!"));
    }
}

} // namespace

QString CountKgText(double kg)
{
    // For example, 1.25 gives "1.250 kg".
    return FormatFloat(QStringLiteral("0.000"), kg) + QStringLiteral(" kg");
}

QString ScopeName(CountScopeKind kind)
{
    switch (kind) {
    case CountScopeKind::AllInStock:
        return QStringLiteral("全部有库存");
    case CountScopeKind::Variety:
        return QStringLiteral("品种");
    case CountScopeKind::Picked:
        return QStringLiteral("选定批次");
    }
    return {};
}

qint64 OpenCount(Connection &conn, const CountScope &scope)
{
    // Checks come first, then the lock, the count row, the scope rows and the overlap test, all in
    // the caller's transaction. A refusal at any step is thrown while the rows written so far are
    // still uncommitted.
    refuseOrdinaryUser();
    if (scope.kind == CountScopeKind::Variety && scope.variety.trimmed().isEmpty())
        throw WriteRefused(QStringLiteral("请选择品种!"));
    QStringList picked;
    // Entries are trimmed, blanks are dropped and duplicates are removed without regard to case,
    // keeping the first spelling: "a1, A1, b2" leaves a1 and b2.
    for (const QString &n : scope.lotNumbers)
        if (!n.trimmed().isEmpty() && !picked.contains(n.trimmed(), Qt::CaseInsensitive))
            picked << n.trimmed();
    if (scope.kind == CountScopeKind::Picked) {
        if (picked.isEmpty())
            throw WriteRefused(QStringLiteral("请输入要盘点的批次编号!"));
        refuseUnknownPicks(conn, picked);
    }
    // Two counts opened at once on two counters: the second waits and then sees the first's lots.
    if (conn.OnServer())
        conn.ExecuteNative(QStringLiteral("LOCK TABLE 盘点范围 IN SHARE ROW EXCLUSIVE MODE"));
    conn.Execute(QStringLiteral("insert into 盘点单(开单时间,开单人,范围,品种,状态,保存次数) values(") +
                 QuotedStr(DateTimeToStr(QDateTime::currentDateTime())) + u',' + QuotedStr(Client().currentUser) + u',' +
                 QuotedStr(ScopeName(scope.kind)) + u',' +
                 QuotedStr(scope.kind == CountScopeKind::Variety ? scope.variety.trimmed() : QString()) + u',' +
                 QuotedStr(countstate::Open) + QStringLiteral(",0)"));
    // Read right after the insert, this is the new count's key; the scope rows and the overlap
    // test both use it.
    const qint64 id = conn.LastInsertId();
    CountScope named = scope;
    named.lotNumbers = picked;
    // The lot numbers are copied into the scope at opening. The filtered list replaces the raw
    // picks, so the IN list has no blanks or duplicates.
    conn.Execute(QStringLiteral("insert into 盘点范围(盘点ID,库存ID,编号) select ") + key(id) +
                 QStringLiteral(", ID, 编号 From 库存管理 Where ") + scopeCondition(named) + QStringLiteral(" Order By ID"));
    // Zero rows means no lot of the scope qualifies, for example a variety with nothing in stock.
    if (conn.RowsAffected() == 0)
        throw WriteRefused(QStringLiteral("没有可盘点的批次!"));
    Query taken(&conn, QStringLiteral("lots in open counts"));
    // The test runs after this count's own scope rows exist. Under the table lock, a second opener
    // waiting on the first therefore sees those rows and is refused instead of sharing lots.
    taken.Reopen(QStringLiteral("Select DISTINCT s.编号, s.盘点ID From 盘点范围 s Join 盘点单 c On c.ID = s.盘点ID "
                                "Where c.状态 = ") +
                 QuotedStr(countstate::Open) + QStringLiteral(" And s.盘点ID <> ") + key(id) +
                 QStringLiteral(" And s.库存ID In (Select 库存ID From 盘点范围 Where 盘点ID = ") + key(id) +
                 QStringLiteral(") Order By s.编号"));
    if (!taken.IsEmpty()) {
        QStringList lots;
        // At most ten numbers are named, with 等 added when there are more; only the first row's
        // count key is shown, even if the lots sit in several counts.
        for (int r = 0; r < taken.RecordCount() && r < 10; ++r)
            lots << taken.Text(r, 0);
        throw WriteRefused(QStringLiteral("以下批次已在未过账的盘点单 ") + taken.Text(0, 1) +
                           QStringLiteral(" 中，不能再开盘点单：") + lots.join(QStringLiteral("、")) +
                           (taken.RecordCount() > 10 ? QStringLiteral(" 等") : QString()));
    }
    return id;
}

void CancelCount(Connection &conn, qint64 countId)
{
    refuseOrdinaryUser();
    // Holding the count first means one posted or cancelled meanwhile is refused rather than
    // closed a second time.
    holdOpenCount(conn, countId);
    closeCount(conn, countId, countstate::Cancelled, QString());
}

CountLot FindCountLot(Connection &conn, qint64 countId, const QString &number, QString *problem)
{
    CountLot lot;
    // The notice goes to *problem while lotId stays -1; callers test lotId, not the text.
    if (number.trimmed().isEmpty()) {
        *problem = QStringLiteral("请输入批次编号!");
        return lot;
    }
    const QList<qint64> lots = scopeLotsNumbered(conn, countId, number);
    if (lots.isEmpty()) {
        *problem = QStringLiteral("批次 ") + number.trimmed() + QStringLiteral(" 不在本盘点单中!");
        return lot;
    }
    Query q(&conn, QStringLiteral("count lot shown"));
    // The weight shown is the lot's 剩余重量 now, not the journal sum that SaveCountLine records as
    // the book.
    q.Reopen(QStringLiteral("Select 编号, 品种, 剩余重量 From 库存管理 Where ID = ") + key(lots[0]));
    if (q.IsEmpty()) {
        *problem = QStringLiteral("批次 ") + number.trimmed() + QStringLiteral(" 已不存在!");
        return lot;
    }
    lot.lotId = lots[0];
    lot.number = q.Text(0, 0);
    lot.variety = q.Text(0, 1);
    lot.book = q.Number(0, 2);
    // The container is remembered by the lot's last line in any count.
    q.Reopen(QStringLiteral("Select 容器, 皮重 From 盘点明细 Where 库存ID = ") + key(lot.lotId) +
             QStringLiteral(" And 方式 <> ") + QuotedStr(countway::Zeroed) + QStringLiteral(" Order By ID DESC"));
    // Only the newest row is used; zeroing lines are excluded because they carry no container.
    if (!q.IsEmpty()) {
        lot.container = q.Text(0, 0);
        lot.tare = q.Number(0, 1);
    }
    // The same live-line test as liveLineOf, read here so the window can ask about replacing.
    q.Reopen(QStringLiteral("Select ID, 盘点重量 From 盘点明细 Where 盘点ID = ") + key(countId) + QStringLiteral(" And 库存ID = ") +
             key(lot.lotId) + QStringLiteral(" And 已替换 = false"));
    if (!q.IsEmpty()) {
        lot.liveLine = q.Fields(0).AsInteger();
        lot.counted = q.Number(0, 1);
    }
    // Cleared only on success, so a caller that reuses one string sees no stale notice.
    problem->clear();
    return lot;
}

double CountedWeight(const CountLineInput &line)
{
    double sum = 0;
    // Each part is rounded before it is added, and the tare before it comes off: parts 12.3456 and
    // 8.0004 with tare 0.35 give 12.346 + 8.000 − 0.350 = 19.996.
    for (double part : line.parts)
        sum += RoundToGram(part);
    return RoundToGram(sum - RoundToGram(line.tare));
}

QString CountLineProblem(const CountLineInput &line)
{
    if (line.lotNumber.trimmed().isEmpty())
        return QStringLiteral("请输入批次编号!");
    if (line.parts.isEmpty())
        return QStringLiteral("请先称重或输入重量!");
    // NaN and infinities are refused as well as negatives; a zero part is allowed.
    for (double part : line.parts)
        if (!std::isfinite(part) || part < 0)
            return QStringLiteral("请输入正确的重量!");
    if (!std::isfinite(line.tare) || line.tare < 0)
        return QStringLiteral("请输入正确的皮重!");
    // Negative only when the tare exceeds the summed parts, for example 0.500 kg weighed against a
    // container of 0.800 kg.
    if (CountedWeight(line) < 0)
        return QStringLiteral("称得的重量扣除皮重 ") + CountKgText(RoundToGram(line.tare)) +
               QStringLiteral(" 后小于零，请检查所选容器!");
    return {};
}

qint64 SaveCountLine(Connection &conn, const CountLineInput &line)
{
    // The input is checked before any row is held, so a bad line takes no locks.
    if (const QString problem = CountLineProblem(line); !problem.isEmpty())
        throw WriteRefused(problem);
    // The count is taken first, then the lot, the same order PostCount uses.
    holdOpenCount(conn, line.countId);
    const QList<qint64> lots = scopeLotsNumbered(conn, line.countId, line.lotNumber);
    if (lots.isEmpty())
        throw WriteRefused(QStringLiteral("批次 ") + line.lotNumber.trimmed() + QStringLiteral(" 不在本盘点单中!"));
    // This is the oldest lot with the number, as in FindCountLot, so the line goes to the lot the
    // clerk was shown.
    const qint64 lotId = lots[0];
    holdLot(conn, lotId);
    const LotFacts lot = lotFacts(conn, lotId);
    if (!lot.usable)
        throw WriteRefused(QStringLiteral("批次 ") + line.lotNumber.trimmed() + QStringLiteral(" 已删除或已结算，不能盘点!"));
    const qint64 live = liveLineOf(conn, line.countId, lotId);
    // The live line is compared with what the clerk confirmed. A line saved or replaced by another
    // counter since FindCountLot ran makes the two differ, and the save is refused.
    if (live != line.replaces)
        throw WriteRefused(kCountedMeanwhile);
    // The earlier line is flagged, not deleted, so every weighing stays on record while only the
    // live one is posted.
    if (live >= 0)
        conn.Execute(QStringLiteral("UPDATE 盘点明细 SET 已替换 = true WHERE ID = ") + key(live));
    // The book is read after the lot is held, so it and the last journal key stand as they are at
    // this moment; PostCount later uses that key to find what was sold after the weighing.
    insertLine(conn, line.countId, lotId, lot, CountedWeight(line), journalBook(conn, lotId),
               line.typed ? countway::Typed : countway::Weighed, &line);
    return conn.LastInsertId();
}

QList<UncountedLot> UncountedLots(Connection &conn, qint64 countId)
{
    Query q(&conn, QStringLiteral("uncounted lots"));
    // Settled lots are left out. A lot counts as uncounted only when it has no live line in this
    // count.
    q.Reopen(QStringLiteral("Select l.ID, l.编号, coalesce(l.剩余重量, 0) From 盘点范围 s Join 库存管理 l On l.ID = s.库存ID "
                            "Where s.盘点ID = ") +
             key(countId) + QStringLiteral(" And l.结算 = false And Not Exists (Select 1 From 盘点明细 d Where d.盘点ID = s.盘点ID "
                                           "And d.库存ID = s.库存ID And d.已替换 = false) Order By l.ID"));
    QList<UncountedLot> out;
    for (int r = 0; r < q.RecordCount(); ++r)
        out.push_back({q.Cell(r, 0).AsInteger(), q.Text(r, 1), q.Number(r, 2)});
    return out;
}

PostedCount PostCount(Connection &conn, qint64 countId, Uncounted uncounted)
{
    refuseOrdinaryUser();
    // The journal lines are dated now: a closed day's stock stays as its close left it.
    RefuseClosedDays(conn, {QDate::currentDate()});
    holdOpenCount(conn, countId);
    // The count is closed before any movement, in the same transaction; a refusal further down
    // throws before the close is committed.
    closeCount(conn, countId, countstate::Posted,
               uncounted == Uncounted::Zero ? QStringLiteral("清零") : QStringLiteral("保留"));
    if (uncounted == Uncounted::Zero) {
        // Not on the shelf: each goes to 0 from what its journal holds now.
        for (const UncountedLot &u : UncountedLots(conn, countId)) {
            // Each lot is held before its journal is read, as in SaveCountLine.
            holdLot(conn, u.lotId);
            const Book book = journalBook(conn, u.lotId);
            // A lot whose journal already sums to zero gets no line. Otherwise the zeroing line's
            // difference is 0 minus the book, for example −3.200 for a book of 3.200.
            if (book.weight != 0)
                insertLine(conn, countId, u.lotId, lotFacts(conn, u.lotId), 0, book, countway::Zeroed, nullptr);
        }
    }
    Query lines(&conn, QStringLiteral("count lines to post"));
    // Read after the zeroing lines are inserted, so those post with the rest; lots are taken in
    // key order.
    lines.Reopen(QStringLiteral("Select ID, 库存ID, 编号, 差异, 盘点重量, 变动键 From 盘点明细 Where 盘点ID = ") + key(countId) +
                 QStringLiteral(" And 已替换 = false Order By 库存ID"));
    PostedCount posted;
    QStringList gone, short_;
    for (int r = 0; r < lines.RecordCount(); ++r) {
        const qint64 lineId = lines.Cell(r, 0).AsInteger(), lotId = lines.Cell(r, 1).AsInteger();
        const QString number = lines.Text(r, 2);
        const double difference = RoundToGram(lines.Number(r, 3));
        holdLot(conn, lotId);
        // A missing or settled lot is collected and skipped, so the notice can name every such lot
        // at once.
        if (!lotFacts(conn, lotId).usable) {
            gone << number;
            continue;
        }
        try {
            // The difference found at weighing is what moves, so sales before or after the
            // weighing are left as they are; the line's key is passed as the movement's reference.
            MoveStock(conn, lotId, difference, stockkind::Count, {tables::CountLines, lineId});
        } catch (const WriteRefused &) {
            // The only refusal left is the guard: sold since the weighing more than was counted.
            Query after(&conn, QStringLiteral("moved since weighing"));
            // Sales since the weighing are the negated sum of the journal lines after the saved
            // last key. Counted 2.000 with 2.500 sold since would leave the lot at −0.500.
            after.Reopen(QStringLiteral("Select round(coalesce(-sum(变动量), 0), 3) From 库存变动 Where 库存ID = ") + key(lotId) +
                         QStringLiteral(" And ID > ") + key(lines.Cell(r, 5).AsInteger()));
            short_ << number + QStringLiteral("（盘点 ") + CountKgText(lines.Number(r, 4)) + QStringLiteral("，称重后售出 ") +
                          CountKgText(after.Number(0, 0)) + QStringLiteral("）");
            continue;
        }
        // A zero difference still goes through MoveStock but is not counted in the result.
        if (difference != 0) {
            ++posted.lines;
            posted.kg = RoundToGram(posted.kg + difference);
        }
    }
    // Raised only after every line has been tried, so one notice names all such lots; movements
    // already written belong to the same transaction as the refusal.
    if (!gone.isEmpty())
        throw WriteRefused(QStringLiteral("以下批次在称重后已删除或已结算，不能过账，请作废本盘点单后重新开单：") +
                           gone.join(QStringLiteral("、")));
    if (!short_.isEmpty())
        throw WriteRefused(QStringLiteral("以下批次称重后售出的比盘点的还多，过账后库存将小于零，请重新称重后再过账：") +
                           short_.join(QStringLiteral("、")));
    return posted;
}

QString ContainerProblem(const QString &name, const QString &tare)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("请输入容器名称!");
    double v = 0;
    // The tare arrives as text so the window can check a field as typed; a negative tare is
    // refused and zero is allowed.
    if (!TryStrToFloat(tare, v) || v < 0)
        return QStringLiteral("请输入正确的皮重!");
    return {};
}

void SaveContainer(Connection &conn, const QString &name, double tare)
{
    // The double is turned back into text so the same check can be reused.
    if (const QString problem = ContainerProblem(name, FormatGeneral(tare)); !problem.isEmpty())
        throw WriteRefused(problem);
    const QString weight = FormatGeneral(RoundToGram(tare));
    // Update first, and insert only when no row matched, so saving an existing name changes its
    // tare instead of adding a second row.
    conn.Execute(QStringLiteral("UPDATE 盘点容器 SET 皮重 = ") + weight + QStringLiteral(" WHERE 名称 = ") +
                 QuotedStr(name.trimmed()));
    if (conn.RowsAffected() == 0)
        conn.Execute(QStringLiteral("insert into 盘点容器(名称,皮重) values(") + QuotedStr(name.trimmed()) + u',' + weight + u')');
}

QString CountListStatement()
{
    // ID appears twice, once as the grid's key and once as the 单号 column shown. 已盘数 counts live
    // lines only.
    return QStringLiteral("Select ID, ID As 单号, 开单时间, 开单人, 范围, 品种, 状态, 过账时间, 过账人, 未盘处理, "
                          "(Select count(*) From 盘点范围 s Where s.盘点ID = 盘点单.ID) As 批次数, "
                          "(Select count(*) From 盘点明细 d Where d.盘点ID = 盘点单.ID And d.已替换 = false) As 已盘数 "
                          "From 盘点单 Order By ID DESC");
}

QString CountLinesStatement(qint64 countId)
{
    return QStringLiteral("Select * From 盘点明细 Where 盘点ID = ") + key(countId) +
           QStringLiteral(" And 已替换 = false Order By ID DESC");
}

QString ContainerListStatement()
{
    return QStringLiteral("Select ID, 名称, 皮重 From 盘点容器 Order By 名称, ID");
}

QString CountReportStatement(qint64 countId, bool byVariety)
{
    const QString figures = QStringLiteral(
        "sum(盘点重量) As 盘点重量, sum(账面重量) As 账面重量, "
        "sum(CASE WHEN 差异 > 0 THEN 差异 ELSE 0.0 END) As 盘盈重量, sum(CASE WHEN 差异 < 0 THEN -差异 ELSE 0.0 END) As 盘亏重量, "
        "sum(差异) As 差异重量, sum(CASE WHEN 差异金额 > 0 THEN 差异金额 ELSE 0.0 END) As 盘盈金额, "
        "sum(CASE WHEN 差异金额 < 0 THEN -差异金额 ELSE 0.0 END) As 盘亏金额, sum(差异金额) As 差异金额");
    // Only live lines enter the report, as in the lines list.
    const QString from = QStringLiteral(" From 盘点明细 Where 盘点ID = ") + key(countId) + QStringLiteral(" And 已替换 = false");
    if (byVariety)
        return QStringLiteral("Select coalesce(品种, '') As 品种, count(*) As 批次数, ") + figures + from +
               QStringLiteral(" Group By coalesce(品种, '') Order By 1");
    // Grouping by ID gives one row per live line, so max(方式) just picks that line's single value.
    // Losses are summed as positive figures in both modes.
    return QStringLiteral("Select ID, 品种, 编号, ") + figures + QStringLiteral(", max(方式) As 方式") + from +
           QStringLiteral(" Group By ID, 品种, 编号 Order By 品种, 编号, ID");
}
