/*
 * Brings the local TeaGG cache up to the server's dealer cards. A DealerDownloadThread reads every
 * remote card over ODBC and re-encodes each logo. On the GUI thread, PlanRefresh compares those
 * cards with the local ones by slot and update time, and ApplyRefresh deletes and inserts rows to
 * match, reporting counts and the wall slots it touched. The worker checks for interruption
 * between steps, and Abandon lets it finish and delete itself on its own.
 */
#include "directory/dealerrefresh.h"

#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/jpegimage.h"
#include "datalayer/odbcconnection.h"
#include "datalayer/query.h"
#include "directory/dealercards.h"
#include "directory/tilelayout.h"

#include <QHash>
#include <QSet>

namespace {
// Remote columns by position: 0 is the key and 12 the logo, which is read by name.
const int kRemotePositions[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15};

// The wall slot a card's 栏位 names, or -1.
int wallSlot(const QString &slot)
{
    bool ok = false;
    const int n = slot.toInt(&ok);
    // Only the plain form counts: "7" is slot 7, while "07", " 7" or a number outside 0 to
    // kTileCount-1 all give -1.
    return ok && n >= 0 && n < kTileCount && QString::number(n) == slot ? n : -1;
}
} // namespace

QList<RemoteCard> ReadRemoteCards(OdbcConnection &conn, OdbcQuery &query, const QString &connectionString,
                                  const std::function<bool()> &stop)
{
    // Checked between the slow steps; a stop becomes a DbError, so run() records it like any other
    // failure.
    const auto stopIfAsked = [&] {
        if (stop && stop())
            throw DbError(QStringLiteral("cancelled"));
    };
    query.Close();
    stopIfAsked();
    // The connection is closed and opened again, so each read starts on a fresh link with the
    // given connection string.
    conn.Close();
    conn.Open(connectionString);
    stopIfAsked();
    query.SetSQL(kDealerListStatement);
    query.Open();
    const int logo = query.FieldIndex(QStringLiteral("logoimg"));
    // The column count is checked first, because positions up to 15 are read without names.
    if (query.FieldCount() < 16 || logo < 0)
        throw DbError(QStringLiteral("服务器上的 TeaGG 表应有 16 列，其中一列为 logoimg；它有 %1 列").arg(query.FieldCount()));
    QList<RemoteCard> cards;
    for (int r = 0; r < query.RecordCount(); ++r) {
        stopIfAsked();
        RemoteCard card;
        // Fourteen values per card, in column order, leaving out the key at 0 and the logo at 12.
        for (int position : kRemotePositions)
            card.values << query.Text(r, position);
        const QByteArray bytes = query.Bytes(r, logo);
        if (!bytes.isEmpty()) {
            JpegResult decoded = JpegResult::Broken;
            const QImage logo = DecodeJpeg(bytes, QSize(), &decoded);
            // Empty when it is no JPEG picture; one too large to decode is kept as it came, so
            // that the wall and the card show it as the default picture.
            card.logo = decoded == JpegResult::TooLarge ? bytes : EncodeJpeg(logo);
        }
        cards << card;
    }
    query.Close();
    // Closed here on success; run() closes both again on every path.
    conn.Close();
    return cards;
}

QList<LocalCard> ReadLocalCards(Connection &conn)
{
    Query q(&conn, QStringLiteral("LocalCards"));
    // Ordered by ID, so a slot's duplicate rows come lowest ID first.
    q.SetSQL(QStringLiteral("select ID,栏位,更新时间 from TeaGG order by ID"));
    q.Open();
    QList<LocalCard> cards;
    for (int r = 0; r < q.RecordCount(); ++r)
        cards << LocalCard{qint64(q.Number(r, 0)), q.Text(r, 1), q.Text(r, 2)};
    return cards;
}

RefreshPlan PlanRefresh(const QList<LocalCard> &local, const QList<RemoteCard> &remote)
{
    // Local cards grouped by 栏位; one slot may hold several rows.
    QHash<QString, QList<const LocalCard *>> localBySlot;
    for (const LocalCard &card : local)
        localBySlot[card.slot] << &card;
    QHash<QString, int> lastOfSlot;
    // When the server lists a slot more than once, the last listing wins: of cards A and then B
    // for slot 3, only B is used.
    for (int i = 0; i < remote.size(); ++i)
        lastOfSlot[remote[i].Slot()] = i;

    RefreshPlan plan;
    for (int i = 0; i < remote.size(); ++i) {
        const RemoteCard &card = remote[i];
        if (lastOfSlot.value(card.Slot()) != i)
            continue;
        const QList<const LocalCard *> held = localBySlot.value(card.Slot());
        // A slot is left alone only when it holds exactly one local row with the same update time;
        // duplicates or a different time replace all its rows.
        if (held.size() == 1 && held.first()->updated == card.Updated())
            continue;
        // A replacement with no old IDs is a new card and is counted as added.
        CardReplacement replacement{card, {}};
        for (const LocalCard *old : held)
            replacement.oldIds << old->id;
        plan.replace << replacement;
    }
    // Local cards whose slot the server no longer lists are pruned.
    for (const LocalCard &card : local)
        if (!lastOfSlot.contains(card.slot))
            plan.prune << card;
    return plan;
}

RefreshOutcome ApplyRefresh(const RefreshPlan &plan, Connection &conn)
{
    RefreshOutcome out;
    const auto touch = [&out](const QString &slot) {
        const int n = wallSlot(slot);
        // Each touched wall slot is listed once; slots outside the wall are not listed.
        if (n >= 0 && !out.tiles.contains(n))
            out.tiles << n;
    };
    const auto deleteStatement = [](qint64 id) { return QStringLiteral("DELETE FROM TeaGG WHERE ID = ") + QString::number(id); };
    try {
        // All prunes share one transaction, while each replacement gets its own, so replacements
        // committed before a failure stay in place.
        if (!plan.prune.isEmpty()) {
            conn.BeginTransaction();
            for (const LocalCard &card : plan.prune)
                conn.Execute(deleteStatement(card.id));
            conn.Commit();
            out.removed = int(plan.prune.size());
            for (const LocalCard &card : plan.prune)
                touch(card.slot);
        }
        for (const CardReplacement &r : plan.replace) {
            conn.BeginTransaction();
            for (qint64 id : r.oldIds)
                conn.Execute(deleteStatement(id));
            conn.Execute(DealerInsertStatement(r.card.values));
            if (!r.card.logo.isEmpty()) {
                Query added(&conn, QStringLiteral("NewCard"));
                // last_insert_rowid() picks the row just inserted on this connection, so the logo
                // is written into that same row as a blob.
                added.SetSQL(QStringLiteral("select ID,logoimg from TeaGG where ID = last_insert_rowid()"));
                added.Open();
                added.WriteBlob(QStringLiteral("logoimg"), r.card.logo);
            }
            conn.Commit();
            // Counted as added when no old rows were deleted, and as changed otherwise.
            ++(r.oldIds.isEmpty() ? out.added : out.changed);
            touch(r.card.Slot());
        }
    } catch (const DbError &e) {
        out.error = e.text();
        // The open transaction is rolled back; counts and touched slots from earlier commits stay
        // in the outcome beside the error.
        try {
            conn.Rollback();
        } catch (const DbError &) {
            // The engine has already rolled back.
        }
    }
    return out;
}

DealerDownloadThread::DealerDownloadThread(const QString &connectionString, QObject *parent)
    : QThread(parent), m_connectionString(connectionString)
{
}

void DealerDownloadThread::Cancel()
{
    requestInterruption();
    // Cancelling the query also interrupts a statement already running, not only the checks
    // between steps.
    m_query.Cancel();
}

void DealerDownloadThread::Abandon()
{
    // Drops every connection to the screen, so its finished signal no longer reaches
    // downloadFinished.
    disconnect();
    Cancel();
    // Unparented so that destroying the screen does not delete a thread that is still running.
    setParent(nullptr);
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    if (isFinished())
        deleteLater(); // ended before the connection above was made
}

void DealerDownloadThread::run()
{
    try {
        m_cards = ReadRemoteCards(m_conn, m_query, m_connectionString, [this] { return isInterruptionRequested(); });
        m_succeeded = true;
    } catch (const DbError &e) {
        m_error = e.text();
    }
    // Both are closed on every path, including a cancellation thrown partway through the read.
    m_query.Close();
    m_conn.Close();
}
