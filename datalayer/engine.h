#pragma once
#include <QByteArray>
#include <QString>
#include <memory>

class RowSource;

// The database engine behind a Connection whose books are on a server. The file's engine
// (SQLCipher) is Connection's own code; a server's comes from the factory that the server's
// library installs, because the data layer cannot link it. Statements keep their meaning on
// both: Execute takes the old dialect, ExecuteNative the engine's own text.
class Engine {
public:
    virtual ~Engine() = default;
    // Connects and readies the books; throws DbError with a text for the counter.
    virtual void Open(bool readOnly) = 0;
    virtual void Close() = 0;
    virtual bool Connected() const = 0;

    virtual void Execute(const QString &sql) = 0;
    virtual void ExecuteNative(const QString &sql) = 0;
    virtual int RowsAffected() const = 0;
    virtual qint64 LastInsertId() const = 0;

    virtual void BeginTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;
    virtual QString EngineError() const = 0;

    // Where a query's rows come from on this engine.
    virtual std::unique_ptr<RowSource> Rows() = 0;
    // Writes an image column of one row through a parameter, never through SQL text.
    virtual void WriteBlob(const QString &table, const QString &column, qint64 key, const QByteArray &bytes) = 0;

    // A cheap look at the link while the counter is idle, renewing what the session holds; a
    // lost link is connected again at once. True when it connected again.
    virtual bool Heartbeat() { return false; }
    // How many times the engine connected: what was read before a reconnect is to be read again.
    virtual int Connects() const { return 0; }
};

// Makes the engine for a server given by a libpq connection string.
using ServerEngineFactory = std::unique_ptr<Engine> (*)(const QString &conninfo);
void SetServerEngineFactory(ServerEngineFactory factory);
