/*
 * Keeps stock in step when blends are made, changed or deleted, inside the caller's transaction. A
 * blend's 配茶详细 is parsed into portions, each resolved to a lot id, and compared with what the
 * journal 库存变动 records as taken by this blend (its 配茶出 lines); MoveStock then moves only the
 * differences, with the blend's row as the source of each move. Change and deletion first hold the
 * row as the screen loaded it with HoldAsLoaded. A blend without a 配茶入 line of its own is taken as
 * made before the journal and moves nothing but itself.
 */
#include "inventory/blendstock.h"

#include "datalayer/changelog.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "datalayer/transaction.h"
#include "inventory/blendstatements.h"
#include "payables/supplierledger.h"

#include <map>

namespace {

// One lot's share in a blend: the lot number as the journal names it and the weight taken, rounded
// to grams.
struct Taken {
    QString number;
    double weight = 0;
};

StockSource fromBlend(qint64 blendId)
{
    return {tables::Stock, blendId};
}

QString blendLines(qint64 blendId)
{
    return QStringLiteral(" From 库存变动 where 来源表='库存管理' and 来源ID = ") + QString::number(blendId);
}

// What the blend has taken from each lot still there, by the lot's key.
std::map<qint64, Taken> takenByBlend(Connection &conn, qint64 blendId)
{
    Query q(&conn, QStringLiteral("blend portions"));
    // 配茶出 lines hold negative changes, so the sum is negated: lines of −2 and −0.5 on lot 7 give 7
    // → 2.5. Lots no longer in 库存管理 are left out.
    q.SetSQL(QStringLiteral("Select 库存ID, max(编号), -sum(变动量)") + blendLines(blendId) +
             QStringLiteral(" and 类型='配茶出' and 库存ID in (Select ID From 库存管理) Group By 库存ID"));
    q.Open();
    std::map<qint64, Taken> out;
    for (int r = 0; r < q.RecordCount(); ++r)
        out[q.Cell(r, 0).AsInteger()] = {q.Text(r, 1), RoundToGram(q.Number(r, 2))};
    return out;
}

// Whether the blend was stored under the journal: its own 配茶入 line is there.
bool journalled(Connection &conn, qint64 blendId)
{
    Query q(&conn, QStringLiteral("blend journalled"));
    q.SetSQL(QStringLiteral("Select count(*)") + blendLines(blendId) + QStringLiteral(" and 类型='配茶入' and 库存ID = ") +
             QString::number(blendId));
    q.Open();
    return q.Fields(0).AsInteger() > 0;
}

// The lot a portion names by its number: the newest lot of that number other than the blend.
qint64 portionLot(Connection &conn, const QString &number, qint64 blendId)
{
    Query q(&conn, QStringLiteral("portion lot"));
    // The blend itself is excluded, since it may carry the number of one of its portions; the
    // newest other lot of that number wins.
    q.SetSQL(QStringLiteral("Select ID From 库存管理 where 编号=") + QuotedStr(number) + QStringLiteral(" and ID <> ") +
             QString::number(blendId) + QStringLiteral(" Order By ID DESC"));
    q.Open();
    if (q.IsEmpty())
        throw WriteRefused(kPortionLotGone + number);
    return q.Cell(0, 0).AsInteger();
}

// Moves a lot for a blend, naming the lot when it lacks the weight.
void moveNamed(Connection &conn, qint64 lotId, const QString &number, double delta, const QString &kind,
               const StockSource &source)
{
    try {
        MoveStock(conn, lotId, delta, kind, source);
    } catch (const WriteRefused &e) {
        // Only a refusal for lack of stock gets the lot number in front ("编号 A01: 库存量不足!"); any
        // other refusal passes on unchanged.
        throw WriteRefused(IsNoStock(e.text()) ? QStringLiteral("编号 ") + number + QStringLiteral(": ") + e.text()
                                               : e.text());
    }
}

// Brings what the blend has taken from its lots to what its portions say, difference by difference.
void takePortions(Connection &conn, const BlendFields &blend, qint64 blendId)
{
    const std::map<qint64, Taken> taken = takenByBlend(conn, blendId);
    std::map<qint64, Taken> wanted;
    for (const BlendPortion &p : ParseBlendDetail(blend.detail)) {
        qint64 lot = -1;
        // A portion keeps the lot it already took from, even when a newer lot of that number
        // exists; with several such lots the last in key order wins.
        for (const auto &[id, t] : taken)
            if (t.number == p.lot)
                lot = id;
        if (lot < 0)
            lot = portionLot(conn, p.lot, blendId);
        // Several portions of one lot add up to one wanted weight.
        wanted[lot].number = p.lot;
        wanted[lot].weight += StrToFloat(p.weight);
    }
    // A lot that was taken from but no longer appears is wanted at 0, so all it gave goes back.
    for (const auto &[id, t] : taken)
        if (!wanted.count(id))
            wanted[id] = {t.number, 0};
    for (const auto &[id, w] : wanted) {
        const auto before = taken.find(id);
        const double already = before == taken.end() ? 0 : before->second.weight;
        // The move is what was taken minus what is wanted: took 2, now 3 moves −1 from the lot;
        // now 0 moves +2 back.
        moveNamed(conn, id, w.number, already - RoundToGram(w.weight), stockkind::BlendOut, fromBlend(blendId));
    }
}

double storedTotal(Connection &conn, qint64 blendId)
{
    Query q(&conn, QStringLiteral("blend total"));
    q.SetSQL(QStringLiteral("Select 总重量 From 库存管理 where ID = ") + QString::number(blendId));
    q.Open();
    // 0 when the row is gone.
    return q.IsEmpty() ? 0 : q.Fields(0).AsFloat();
}

// Deletes a blend held for the transaction, putting its portions back.
int deleteBlend(Connection &conn, qint64 blendId)
{
    if (!journalled(conn, blendId))
        return DeleteLot(conn, blendId, stockkind::BlendIn);
    Query q(&conn, QStringLiteral("blend moved"));
    q.SetSQL(QStringLiteral("Select count(*) From 库存变动 where 类型<>'配茶入' and 库存ID = ") +
             QString::number(blendId));
    q.Open();
    // Any line on the blend other than its own 配茶入 refuses the deletion.
    if (q.Fields(0).AsInteger() > 0)
        throw WriteRefused(kBlendSoldFrom);
    const std::map<qint64, Taken> taken = takenByBlend(conn, blendId);
    // What the blend took is read before its row goes; each lot still present then gets its weight
    // back.
    const int rows = DeleteLot(conn, blendId, stockkind::BlendIn);
    for (const auto &[id, t] : taken)
        moveNamed(conn, id, t.number, t.weight, stockkind::BlendOut, fromBlend(blendId));
    return rows;
}

} // namespace

void MakeBlend(Connection &conn, const BlendFields &blend)
{
    // The blend is inserted and journalled first so that its new id can be the source of the moves
    // from its lots.
    conn.Execute(BlendInsertStatement(blend));
    const qint64 id = conn.LastInsertId();
    JournalNewLot(conn, id, stockkind::BlendIn, fromBlend(id));
    takePortions(conn, blend, id);
}

int ChangeBlend(Connection &conn, const BlendFields &blend, const RowAsLoaded &loaded)
{
    // Held as the tab loaded it: the moves are reckoned from the stored total, the one the clerk
    // changed.
    if (!HoldAsLoaded(conn, loaded, kLotChanged))
        return 0;
    const qint64 blendId = loaded.Id();
    // Both are read before the update overwrites 总重量 with the typed total.
    const double oldTotal = storedTotal(conn, blendId);
    const bool moves = journalled(conn, blendId);
    const int rows = LoggedRowWrite(conn, tables::Stock, blendId, changeop::Change,
                                    BlendUpdateStatement(blend, QString::number(blendId)));
    if (moves) {
        // The blend's own stock moves by the change of total: 5 to 6 adds 1, 6 to 5 takes 1 and
        // needs that weight still there.
        moveNamed(conn, blendId, blend.number, StrToFloat(blend.totalWeight) - oldTotal, stockkind::BlendIn,
                  fromBlend(blendId));
        takePortions(conn, blend, blendId);
    }
    return rows;
}

int DeleteBlend(Connection &conn, const RowAsLoaded &loaded)
{
    return HoldAsLoaded(conn, loaded, kLotChanged) ? deleteBlend(conn, loaded.Id()) : 0;
}

int DeleteStockLot(Connection &conn, const RowAsLoaded &loaded)
{
    if (!HoldAsLoaded(conn, loaded, kLotChanged))
        return 0;
    Query q(&conn, QStringLiteral("lot kind"));
    q.SetSQL(QStringLiteral("Select 配茶 From 库存管理 where ID = ") + QString::number(loaded.Id()));
    q.Open();
    // A lot marked 配茶 is deleted by the blend's rule; any other lot is deleted outright as a hand
    // correction, and the supplier ledger is told only when a row went.
    if (q.Fields(0).AsBoolean())
        return deleteBlend(conn, loaded.Id());
    const int rows = DeleteLot(conn, loaded.Id(), stockkind::HandCorrection);
    if (rows)
        LedgerLotDeleted(conn, loaded.Id());
    return rows;
}
