#include "postgres/pgengine.h"

#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/engine.h"
#include "postgres/pgconnection.h"
#include "postgres/pgrowsource.h"
#include "postgres/pgtimeouts.h"
#include "postgres/pgschema.h"
#include "postgres/servertexts.h"
#include "postgres/sessionlock.h"

#include <QUuid>

namespace {
// Brings the book up to the schema when this counter may: alone with it. With others at work
// a book that has every table is used as it is (what it lacks waits for a counter alone);
// one without them cannot be used, and the counter is told how many others hold it.
void upgradeWhenAllowed(PgConnection &pg)
{
    if (!UpgradeNeeded(pg))
        return;
    try {
        TakeExclusiveBookLock(pg, exclusiveaction::Upgrade);
    } catch (const DbError &) {
        if (HasEveryTable(pg))
            return;
        throw;
    }
    try {
        LongStatements upgrading(pg); // an index on a large table takes longer than a statement may
        UpgradeServerBook(pg);
    } catch (...) {
        ReleaseExclusiveBookLock(pg);
        throw;
    }
    ReleaseExclusiveBookLock(pg);
}

class PgEngine : public Engine {
public:
    explicit PgEngine(const QString &conninfo)
        : m_pg(conninfo), m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        // Every connect, the first and each after a lost link or a server restart, takes the
        // session lock (and the counter's place in the register) before anything else is sent.
        m_pg.SetOnConnect([this](PgConnection &pg) {
            TakeSharedBookLock(pg);
            if (m_readOnly)
                pg.ExecuteNative(QStringLiteral("SET default_transaction_read_only = on"));
            else
                RegisterCounter(pg, m_id);
        });
    }
    PgConnection &Pg() { return m_pg; }

    void Open(bool readOnly) override
    {
        m_readOnly = readOnly;
        m_pg.Open();
        try {
            if (!readOnly) {
                upgradeWhenAllowed(m_pg);
                MakeServerHelpers(m_pg);
            }
        } catch (...) {
            m_pg.Close();
            throw;
        }
    }
    void Close() override
    {
        // A counter that closes is gone at once, not after the register's timeout.
        if (m_pg.Connected() && !m_pg.Waiting() && !m_readOnly) {
            try {
                m_pg.Rollback();
                UnregisterCounter(m_pg, m_id);
            } catch (const DbError &) {
            }
        }
        m_pg.Close();
        m_origins.Clear();
    }
    bool Heartbeat() override
    {
        if (m_pg.Waiting() || m_pg.InTransaction())
            return false;
        const int before = m_pg.Connects();
        try {
            if (!m_pg.Connected())
                m_pg.Open();
            else if (m_readOnly)
                m_pg.SelectNative(QStringLiteral("SELECT 1"));
            else
                RegisterCounter(m_pg, m_id); // one statement: the link's check and the heartbeat
            if (!m_pg.Connected())
                m_pg.Open(); // the check found the link lost
        } catch (const DbError &) {
            return false; // the server is still away: the next beat tries again
        }
        if (m_pg.Connects() != before)
            m_origins.Clear();
        return m_pg.Connects() != before;
    }
    int Connects() const override { return m_pg.Connects(); }
    bool Connected() const override { return m_pg.Connected(); }

    void Execute(const QString &sql) override { m_pg.Execute(sql); }
    void ExecuteNative(const QString &sql) override { m_pg.ExecuteNative(sql); }
    int RowsAffected() const override { return m_pg.RowsAffected(); }
    qint64 LastInsertId() const override { return m_pg.LastInsertId(); }

    void BeginTransaction() override { m_pg.BeginTransaction(); }
    void Commit() override { m_pg.Commit(); }
    void Rollback() override { m_pg.Rollback(); }
    bool InTransaction() const override { return m_pg.InTransaction(); }
    QString EngineError() const override { return m_pg.LastError(); }

    std::unique_ptr<RowSource> Rows() override { return std::make_unique<PgRowSource>(m_pg, m_origins); }

    void WriteBlob(const QString &table, const QString &column, qint64 key, const QByteArray &bytes) override
    {
        m_pg.SelectNative(QStringLiteral("UPDATE ") + PgName(table) + QStringLiteral(" SET ") + PgName(column) +
                              QStringLiteral(" = $1 WHERE \"id\" = $2"),
                          {bytes.isNull() ? QVariant() : QVariant(bytes), key});
    }

private:
    PgConnection m_pg;
    PgOrigins m_origins;
    QString m_id;          // this counter in the register
    bool m_readOnly = false;
};
} // namespace

void InstallServerEngine()
{
    SetServerEngineFactory([](const QString &conninfo) -> std::unique_ptr<Engine> {
        return std::make_unique<PgEngine>(conninfo);
    });
}

PgConnection *ServerConnectionOf(Connection &conn)
{
    if (!conn.OnServer())
        return nullptr;
    conn.EnsureOpen();
    auto *engine = dynamic_cast<PgEngine *>(conn.ServerEngine());
    return engine ? &engine->Pg() : nullptr;
}
