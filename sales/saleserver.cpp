#include "sales/saleserver.h"

#include "datalayer/clientstate.h"
#include "datalayer/closeddays.h"
#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/dialect.h"
#include "datalayer/dialogtexts.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "finance/statisticsserver.h"
#include "members/memberledger.h"
#include "postgres/pgconnection.h"
#include "postgres/pgdialect.h"
#include "postgres/pgengine.h"
#include "postgres/pgschema.h"
#include "postgres/servertexts.h"

namespace {
// The states the guards stop with (tessaly_stop), in a class of the program's own.
const QString kStoredAlready = QStringLiteral("TS001");
const QString kNoStockLeft = QStringLiteral("TS002");
const QString kLotGone = QStringLiteral("TS003");
const QString kDayClosed = QStringLiteral("TS004");
// The server's "no such function": a book whose helper no counter could make.
const QString kNoHelper = QStringLiteral("42883");

using State = PgStep::State;

QString stopWith(const QString &state, const QString &words)
{
    return QStringLiteral("SELECT tessaly_stop(") + state + QStringLiteral(", ") + words + u')';
}

class SaleAtOnce {
public:
    SaleAtOnce(const SaleFields &sale, qint64 lotId, Connection &conn, PgConnection &pg, bool keepStatistics)
        : m_sale(sale), m_lotId(lotId), m_conn(conn), m_pg(pg), m_keepStatistics(keepStatistics)
    {
    }

    std::optional<SaleResult> Run()
    {
        const double weight = RoundToGram(StrToFloat(m_sale.weight));
        const bool owes = SaleOwed(m_sale) > 0;
        QStringList statements{QStringLiteral("BEGIN")};
        if (!m_sale.counterKey.isEmpty())
            statements << stopWith(QuotedStr(kStoredAlready), QStringLiteral("id::text")) + QStringLiteral(" FROM (") +
                              TranslateForPostgres(SaleUnderKeyStatement(m_sale.counterKey)) +
                              QStringLiteral(") AS stored");
        if (m_sale.date.isValid())
            statements << stopWith(QuotedStr(kDayClosed), QStringLiteral("day::text")) + QStringLiteral(" FROM (") +
                              TranslateForPostgres(ClosedDayStatement(m_sale.date)) +
                              QStringLiteral(") AS closed(day) WHERE day IS NOT NULL");
        statements << TranslateForPostgres(SaleInsertStatement(m_sale, m_lotId));
        qsizetype line = -1;
        if (weight != 0) {
            const QString lot = QString::number(m_lotId);
            // The take's own rows say whether it happened; without one the lot held too little or is gone.
            statements << QStringLiteral("WITH take AS (") +
                              TranslateForPostgres(StockMoveStatement(m_lotId, -weight)) +
                              QStringLiteral(" RETURNING 1) ") +
                              stopWith(QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM 库存管理 WHERE id = ") + lot +
                                           QStringLiteral(") THEN ") + QuotedStr(kNoStockLeft) +
                                           QStringLiteral(" ELSE ") + QuotedStr(kLotGone) + QStringLiteral(" END"),
                                       QStringLiteral("''")) +
                              QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM take)");
            line = statements.size();
            // The sale's key is the one its insert just drew; 变动后 is the lot's weight now.
            const QString saleKey = QStringLiteral("currval(pg_get_serial_sequence(") +
                                    QuotedStr(PgName(tables::Sales)) + QStringLiteral(", 'id'))");
            statements << TranslateForPostgres(StockLineStatement(m_lotId, -weight, stockkind::Sale, tables::Sales,
                                                                  saleKey, Client().currentUser)) +
                              QStringLiteral(" RETURNING 变动后");
        }
        // The member's rows after the sale's insert, in the same round trip; each guard stops alone.
        if (m_sale.memberId >= 0)
            statements << MemberSaleStatementsAtOnce(MemberPartOf(m_sale), kSaleKeyAtOnce);
        const qsizetype saleSteps = statements.size();
        if (!owes)
            statements << finishing();
        std::vector<PgStep> steps = m_pg.RunAtOnce(statements);

        for (qsizetype i = 0; i < saleSteps; ++i) {
            const PgStep &step = steps[size_t(i)];
            if (step.state == State::Ran)
                continue;
            // Unanswered: with the commit sent along, the server may have stored the sale.
            if (step.state != State::Failed)
                return failed(step.error, !owes);
            RollBackFailed(m_conn);
            if (step.sqlState == kNoHelper)
                return std::nullopt;
            if (step.sqlState == kStoredAlready)
                return storedBefore();
            if (step.sqlState == kNoStockLeft) // said with what the lot holds, as the file's take says it
                return refused(NoStockText(RemainingWeight(m_conn, m_lotId)));
            if (step.sqlState == kLotGone)
                return refused(Dialogs::kRowGone);
            if (step.sqlState == kDayClosed)
                return refused(ClosedDayNotice(QDate::fromString(step.message, QStringLiteral("yyyy-MM-dd"))));
            if (const std::optional<QString> member = MemberStopText(step.sqlState, step.message))
                return refused(*member);
            return failed(step.error, false);
        }
        if (line >= 0 && !steps[size_t(line)].rows.rows.empty())
            m_result.left = steps[size_t(line)].rows.rows[0][0].toDouble();
        qsizetype from = saleSteps;
        if (owes) {
            try {
                AddDebtRow(m_conn, DebtOfSale(m_sale));
            } catch (const WriteRefused &e) {
                RollBackFailed(m_conn);
                return refused(e.text());
            } catch (const DbError &e) {
                RollBackFailed(m_conn); // the commit was not sent: nothing is stored
                return failed(e.text(), false);
            }
            // A commit sent outside the sale's transaction would say "stored" of nothing.
            if (!m_pg.InTransaction())
                return failed(servertext::TransactionAborted, false);
            steps = m_pg.RunAtOnce(finishing());
            from = 0;
        }
        return committed(steps, from);
    }

private:
    // The statistics under a savepoint (their failure must not undo the sale), then the commit.
    QStringList finishing() const
    {
        QStringList out;
        if (m_keepStatistics)
            out << QStringLiteral("SAVEPOINT statistics") << ServerRefreshDaysStatements({m_sale.date})
                << QStringLiteral("RELEASE SAVEPOINT statistics");
        return out << QStringLiteral("COMMIT");
    }

    // What became of the commit sent with the steps from `from` on.
    SaleResult committed(std::vector<PgStep> steps, qsizetype from)
    {
        const auto first = [&] {
            for (qsizetype i = from; i < qsizetype(steps.size()); ++i)
                if (steps[size_t(i)].state != State::Ran)
                    return i;
            return qsizetype(-1);
        };
        qsizetype at = first();
        // The statistics failed and skipped the commit: the sale stands without them.
        if (at >= 0 && at < qsizetype(steps.size()) - 1 && steps[size_t(at)].state == State::Failed &&
            m_pg.InTransaction()) {
            steps = m_pg.RunAtOnce({QStringLiteral("ROLLBACK TO SAVEPOINT statistics"), QStringLiteral("COMMIT")});
            from = 0;
            at = first();
        }
        if (at < 0) {
            m_conn.SetLastError(QString());
            m_result.outcome = Together::Done;
            return m_result;
        }
        const PgStep &step = steps[size_t(at)];
        if (step.state == State::Failed)
            RollBackFailed(m_conn);
        return failed(step.error, step.state == State::Unanswered);
    }

    // An earlier attempt stored a sale under the key (its answer was lost): this one, or another.
    std::optional<SaleResult> storedBefore()
    {
        Query stored(&m_conn, QStringLiteral("counter key"));
        try {
            stored.Reopen(SaleUnderKeyStatement(m_sale.counterKey));
        } catch (const DbError &e) {
            return failed(e.text(), true);
        }
        if (stored.IsEmpty())
            return std::nullopt; // deleted meanwhile: sold as new, step by step
        if (!SameSale(stored, m_sale, m_lotId)) {
            m_result.keyTaken = true;
            return refused(KeyTakenNotice(StoredSaleText(stored)));
        }
        if (m_keepStatistics)
            KeepStatisticsCurrent(m_conn, {m_sale.date});
        m_conn.SetLastError(QString());
        m_result.outcome = Together::Done;
        return m_result;
    }

    SaleResult refused(const QString &text)
    {
        m_conn.SetLastError(text);
        m_result.outcome = Together::Refused;
        return m_result;
    }

    SaleResult failed(const QString &text, bool unsure)
    {
        m_conn.SetLastError(text);
        m_result.outcome = Together::Failed;
        m_result.unsure = unsure;
        return m_result;
    }

    const SaleFields &m_sale;
    qint64 m_lotId;
    Connection &m_conn;
    PgConnection &m_pg;
    bool m_keepStatistics;
    SaleResult m_result;
};
} // namespace

std::optional<SaleResult> RecordSaleAtOnce(const SaleFields &sale, qint64 lotId, Connection &conn, bool keepStatistics)
{
    try {
        PgConnection *pg = ServerConnectionOf(conn);
        return SaleAtOnce(sale, lotId, conn, *pg, keepStatistics).Run();
    } catch (const std::exception &e) {
        // Not connected, or a figure that is no number: nothing was sent.
        SaleResult result;
        conn.SetLastError(QString::fromUtf8(e.what()));
        return result;
    }
}
