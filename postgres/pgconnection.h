#pragma once
#include "datalayer/query.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QHash>
#include <functional>
#include <vector>

struct pg_conn;
struct pg_result;

// A result read whole: column names as the schema spells them, each column's kind as the file
// engine gives it, and the values typed as the file's are (numbers as double, whole numbers of
// a count or key as qint64, texts, dates as the stored text yyyy-MM-dd[ HH:mm:ss], yes/no as
// bool, images as bytes; NULL as an invalid QVariant).
struct PgRows {
    QStringList names;
    std::vector<FieldKind> kinds;
    std::vector<std::vector<QVariant>> rows;

    int Count() const { return int(rows.size()); }
    int Column(const QString &name) const; // -1 when absent; names are case-insensitive
    const QVariant &At(int row, const QString &column) const;
};

// What became of one statement of several sent at once (PgConnection::RunAtOnce).
struct PgStep {
    // Ran: its rows are here. Failed: the server refused it (sqlState, error). Skipped: an
    // earlier one failed, so the server never ran it. Unanswered: the link broke before its
    // answer came, so whether it ran is not known.
    enum class State { Ran, Failed, Skipped, Unanswered };
    State state = State::Unanswered;
    PgRows rows;
    QString sqlState, message; // the server's code and its words alone, when Failed
    QString error;             // the whole text as the counter is told it
};

// A connection to a book on a PostgreSQL server, through libpq. Statements are given in the old
// engine's dialect (translated by TranslateForPostgres) or as PostgreSQL text (Native).
// Errors throw DbError: the server's own text for statements, a Chinese one at connecting.
class PgConnection {
public:
    explicit PgConnection(const QString &conninfo = QString());
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    void SetConninfo(const QString &conninfo) { m_conninfo = conninfo; }
    QString Conninfo() const { return m_conninfo; }

    bool Connected() const { return m_conn != nullptr; }
    void Open(); // a no-op when open
    void Close();
    void EnsureOpen()
    {
        if (!m_conn)
            Open();
    }

    // One statement of the old dialect; a text holding a second statement is refused by the
    // server before anything runs. An insert into a table with a key reports the new key
    // through LastInsertId.
    void Execute(const QString &sql);
    PgRows Select(const QString &sql);
    // PostgreSQL text as it stands; ExecuteNative may hold several statements (schema, setup).
    void ExecuteNative(const QString &sql);
    // One statement with $1, $2, ... bound to the values (texts, numbers, bool, bytes, NULL).
    PgRows SelectNative(const QString &sql, const QVariantList &params = {});
    // PostgreSQL statements (one each) sent together and answered in one round trip: they run in
    // order, and once one fails the rest are skipped. A link that breaks closes the connection
    // and leaves the steps it did not answer Unanswered. Throws DbError only when it cannot
    // connect. A statement's own BEGIN and COMMIT make a transaction of them.
    std::vector<PgStep> RunAtOnce(const QStringList &statements);
    int RowsAffected() const { return m_rowsAffected; }
    qint64 LastInsertId() const { return m_lastInsertId; }

    void BeginTransaction();
    void Commit();
    void Rollback(); // a no-op outside a transaction
    bool InTransaction() const;

    QString LastError() const { return m_lastError; }
    pg_conn *Handle();
    // One statement as the server gives it back (PQclear it), waited for as every statement is:
    // a silent link closes the connection and throws DbError, as does a broken one. Failed
    // statements come back as results.
    pg_result *ExecRaw(const QString &sql);

    // Runs after every connect, the first and each one after a lost link, before any statement
    // of the caller's: what a session must hold (the book's session lock) is taken again there.
    void SetOnConnect(std::function<void(PgConnection &)> onConnect) { m_onConnect = std::move(onConnect); }
    // How many times this connection connected: a caller that held something of the server's
    // (a list's batches) knows that it was lost.
    int Connects() const { return m_connects; }
    // For copies of a whole book (restore, export, the day's copy): no statement timeout and no
    // deadline for an answer, as one COPY may take minutes; a cut link is still noticed by the
    // keep-alives. Ended with RESET, back to the session's own values.
    void SetLongStatements(bool on);
    // Waiting for an answer now (a window drawing itself meanwhile must not send a statement).
    bool Waiting() const { return m_waiting; }
    // Under which name this connection's counter stands in the counters' register (sessionlock.h).
    void SetCounterId(const QString &id) { m_counterId = id; }
    QString CounterId() const { return m_counterId; }
    // How the file would hold a column of this server type (types an extension made are looked up).
    FieldKind KindOf(unsigned oid);

private:
    PgRows run(const QString &sql, const QVariantList &params, bool single);
    pg_result *execute(const QByteArray &text, const QVariantList &params, bool single);
    // Waits until libpq holds a whole result; false when the link is silent, broken or given up
    // (the connection is closed, m_lastError says why).
    bool awaitAnswer();
    pg_result *nextResult();
    void lostLink(const QString &why);
    PgRows rowsOf(pg_result *res);
    [[noreturn]] void fail(const QString &text);

    QString m_conninfo;
    pg_conn *m_conn = nullptr;
    int m_rowsAffected = 0;
    qint64 m_lastInsertId = -1;
    QString m_lastError;
    QHash<unsigned, FieldKind> m_kinds; // types the server made (citext), by oid
    std::function<void(PgConnection &)> m_onConnect;
    int m_connects = 0;
    bool m_waiting = false;
    bool m_longStatements = false;
    QString m_counterId;
};

// A whole book's copy on this connection for the length of a scope (PgConnection::SetLongStatements).
class LongStatements {
public:
    explicit LongStatements(PgConnection &conn) : m_conn(conn) { conn.SetLongStatements(true); }
    ~LongStatements();
    LongStatements(const LongStatements &) = delete;
    LongStatements &operator=(const LongStatements &) = delete;

private:
    PgConnection &m_conn;
};

// What the counter is told of a statement the server refused: the server's words, or what a
// lock or statement timeout means, in Chinese.
QString RefusalText(const pg_result *res, const QString &words);

// The schema's spelling of a column name the server gives in lower case (id -> ID).
QString SchemaSpelling(const QString &name);

// Why connecting with these settings failed, in Chinese, or empty when it succeeds. The
// connection is closed again at once: the login asks this before it shows the password field.
QString ProbeServer(const QString &conninfo, bool *needsPassword = nullptr);
