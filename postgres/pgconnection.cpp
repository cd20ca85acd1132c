#include "postgres/pgconnection.h"

#include "datalayer/dberror.h"
#include "datalayer/schema.h"
#include "postgres/pgdialect.h"
#include "postgres/pgtimeouts.h"
#include "postgres/serverattempt.h"
#include "postgres/servertexts.h"

#include <QRegularExpression>
#include <libpq-fe.h>
#include <memory>

namespace {

// Marks a connection as waiting for an answer for as long as it lives.
struct WaitMark {
    bool &flag;
    explicit WaitMark(bool &f) : flag(f) { flag = true; }
    WaitMark(const WaitMark &) = delete;
    WaitMark &operator=(const WaitMark &) = delete;
    ~WaitMark() { flag = false; }
};

// Built-in type oids (pg_type.h): fixed in every server.
enum : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26, kFloat4 = 700,
    kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184,
    kNumeric = 1700, kVoid = 2278
};

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

QString serverText(const PGconn *conn)
{
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

// What a failed connection means to the counter: Chinese only, libpq's words in the log.
QString connectProblem(PGconn *conn, const QString &conninfo)
{
    return ConnectFailureOf(conn, conninfo);
}

PGconn *connect(const QString &conninfo)
{
    // Texts travel as UTF-8 and dates as the file stores them; the timeouts and keep-alives
    // come with the connection, so that no session of the program is without them.
    const QByteArray info = (conninfo + QStringLiteral(" client_encoding=UTF8") +
                             SessionConninfo(ServerTimeouts(), QStringLiteral("-c DateStyle=ISO,YMD")))
                                .toUtf8();
    return PQconnectdb(info.constData());
}

} // namespace

QString RefusalText(const pg_result *res, const QString &words)
{
    const QByteArray state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    const PgTimeouts t = ServerTimeouts();
    if (state == "55P03") // lock_not_available: lock_timeout
        return servertext::LockTimedOut(std::max(1, t.lockMs / 1000));
    if (state == "57014") // query_canceled: the program sends no cancel, so statement_timeout
        return servertext::StatementTimedOut(std::max(1, t.statementMs / 1000));
    return words;
}

namespace {

QVariant valueOf(const PGresult *res, int row, int column, FieldKind kind, Oid type)
{
    if (PQgetisnull(res, row, column))
        return QVariant();
    const char *text = PQgetvalue(res, row, column);
    const int length = PQgetlength(res, row, column);
    switch (type) {
    case kBool:
        return QVariant(text[0] == 't');
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
        return QVariant(QByteArray(text, length).toLongLong());
    case kBytea: {
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return QVariant(out);
    }
    case kTimestamp: {
        // A day without a time is stored as the day alone, as the file stores it.
        QString value = QString::fromUtf8(text, length);
        if (value.endsWith(QLatin1String(" 00:00:00")))
            value.chop(9);
        return QVariant(value);
    }
    default:
        break;
    }
    if (kind == FieldKind::Number)
        return QVariant(QByteArray(text, length).toDouble());
    return QVariant(QString::fromUtf8(text, length));
}

QByteArray paramText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? "t" : "f";
    case QMetaType::Double:
        return QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QByteArray:
        return v.toByteArray();
    default:
        return v.toString().toUtf8();
    }
}

// The table an insert writes to, when the statement names it first: insert into <name>.
QString insertTarget(const QString &sql)
{
    static const QRegularExpression re(QStringLiteral(R"re(^\s*insert\s+into\s+(?:"([^"]+)"|([^\s("]+)))re"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(sql);
    return m.hasMatch() ? m.captured(1) + m.captured(2) : QString();
}
} // namespace

QString SchemaSpelling(const QString &name)
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> h;
        for (const TableDef &t : SchemaTables())
            for (const ColumnDef &c : t.columns)
                h.insert(c.name.toLower(), c.name);
        return h;
    }();
    return names.value(name, name);
}

int PgRows::Column(const QString &name) const
{
    for (int c = 0; c < names.size(); ++c)
        if (names[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

const QVariant &PgRows::At(int row, const QString &column) const
{
    const int c = Column(column);
    if (c < 0 || row < 0 || row >= Count())
        throw DbError(column + QStringLiteral(": Field not found"));
    return rows[size_t(row)][size_t(c)];
}

PgConnection::PgConnection(const QString &conninfo) : m_conninfo(conninfo) {}

PgConnection::~PgConnection()
{
    Close();
}

void PgConnection::Open()
{
    if (m_conn)
        return;
    PGconn *conn = connect(m_conninfo);
    if (PQstatus(conn) != CONNECTION_OK) {
        m_lastError = connectProblem(conn, m_conninfo);
        PQfinish(conn);
        throw DbError(m_lastError);
    }
    // The server's notices (an index that already exists) are not the counter's business.
    PQsetNoticeProcessor(conn, [](void *, const char *) {}, nullptr);
    m_conn = conn;
    ++m_connects;
    if (m_onConnect) {
        try {
            m_onConnect(*this);
        } catch (...) {
            Close();
            throw;
        }
    }
}

void PgConnection::Close()
{
    if (!m_conn)
        return;
    PQfinish(m_conn);
    m_conn = nullptr;
    m_kinds.clear();
    m_longStatements = false; // a new session starts with the program's timeouts
}

void PgConnection::lostLink(const QString &why)
{
    m_lastError = why;
    Close();
}

bool PgConnection::awaitAnswer()
{
    // Reset by every byte that comes: a long answer still arriving is not a silent link.
    const int answerMs = m_longStatements ? -1 : ServerTimeouts().AnswerMs();
    while (PQisBusy(m_conn)) {
        switch (WaitForServer(PQsocket(m_conn), answerMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                             : QDeadlineTimer(answerMs))) {
        case PgWaitEnd::Ready:
            break;
        case PgWaitEnd::TimedOut:
            lostLink(servertext::LinkSilent(answerMs / 1000));
            return false;
        case PgWaitEnd::GaveUp:
            lostLink(servertext::GaveUp);
            return false;
        }
        if (!PQconsumeInput(m_conn)) {
            lostLink(ReportLinkLost(serverText(m_conn)));
            return false;
        }
    }
    return true;
}

pg_result *PgConnection::nextResult()
{
    return awaitAnswer() ? PQgetResult(m_conn) : nullptr;
}

pg_result *PgConnection::ExecRaw(const QString &sql)
{
    return execute(sql.toUtf8(), {}, true);
}

pg_result *PgConnection::execute(const QByteArray &text, const QVariantList &params, bool single)
{
    PGconn *conn = Handle();
    // A window that keeps drawing while it waits must not send a second statement meanwhile.
    if (m_waiting)
        fail(servertext::StillWaiting);
    const WaitMark waiting(m_waiting);
    int sent;
    if (!single) {
        sent = PQsendQuery(conn, text.constData());
    } else {
        // The extended protocol runs exactly one statement: a second one is refused whole.
        std::vector<QByteArray> values;
        std::vector<const char *> pointers;
        std::vector<int> lengths, formats;
        values.reserve(size_t(params.size()));
        for (const QVariant &p : params) {
            const bool null = !p.isValid() || p.isNull();
            values.push_back(null ? QByteArray() : paramText(p));
            pointers.push_back(null ? nullptr : values.back().constData());
            lengths.push_back(int(values.back().size()));
            formats.push_back(p.typeId() == QMetaType::QByteArray ? 1 : 0); // bytes go as they are
        }
        sent = PQsendQueryParams(conn, text.constData(), int(params.size()), nullptr, pointers.data(), lengths.data(),
                                 formats.data(), 0);
    }
    if (!sent) {
        const QString why = serverText(conn);
        if (PQstatus(conn) == CONNECTION_BAD) {
            lostLink(ReportLinkLost(why));
            throw DbError(m_lastError);
        }
        fail(why);
    }
    // The last result is the statement's (several statements of one text: the last one's, or the
    // first that failed); read until none is left, so the connection is free for the next.
    PGresult *last = nullptr;
    for (;;) {
        PGresult *res = nextResult();
        if (!res)
            break;
        const ExecStatusType status = PQresultStatus(res);
        if (last && (PQresultStatus(last) == PGRES_FATAL_ERROR) && status != PGRES_FATAL_ERROR) {
            PQclear(res);
            continue;
        }
        PQclear(last);
        last = res;
    }
    if (!m_conn) { // the link was lost while waiting
        PQclear(last);
        throw DbError(m_lastError);
    }
    if (!last) {
        m_lastError = serverText(conn);
        if (PQstatus(conn) == CONNECTION_BAD) {
            lostLink(ReportLinkLost(m_lastError));
        }
        throw DbError(m_lastError);
    }
    return last;
}

pg_conn *PgConnection::Handle()
{
    EnsureOpen();
    return m_conn;
}

void PgConnection::fail(const QString &text)
{
    m_lastError = text;
    throw DbError(text);
}

FieldKind PgConnection::KindOf(unsigned oid)
{
    switch (oid) {
    case kBool:
        return FieldKind::YesNo;
    case kBytea:
        return FieldKind::Blob;
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid:
    case kFloat4:
    case kFloat8:
    case kNumeric:
        return FieldKind::Number;
    case kText:
    case kBpchar:
    case kVarchar:
        return FieldKind::Text;
    case kDate:
    case kTimestamp:
    case kTimestampTz:
        return FieldKind::Date;
    case kVoid: // a function called for what it does (a guard)
        return FieldKind::Any;
    default:
        break;
    }
    // Types made by an extension (citext) have an oid of their own in every database.
    auto it = m_kinds.find(oid);
    if (it == m_kinds.end() && (!m_conn || PQstatus(m_conn) == CONNECTION_BAD))
        return FieldKind::Any; // a broken link's rows: asked again after the connection is back
    if (it == m_kinds.end()) {
        const QByteArray sql = "SELECT typname FROM pg_type WHERE oid = " + QByteArray::number(oid);
        Result res(execute(sql, {}, false), &PQclear);
        const bool text = PQresultStatus(res.get()) == PGRES_TUPLES_OK && PQntuples(res.get()) == 1 &&
                          qstrcmp(PQgetvalue(res.get(), 0, 0), "citext") == 0;
        it = m_kinds.insert(oid, text ? FieldKind::Text : FieldKind::Any);
    }
    return *it;
}

PgRows PgConnection::rowsOf(pg_result *res)
{
    PgRows out;
    const int columns = PQnfields(res), rows = PQntuples(res);
    std::vector<Oid> types;
    for (int c = 0; c < columns; ++c) {
        out.names << SchemaSpelling(QString::fromUtf8(PQfname(res, c)));
        types.push_back(PQftype(res, c));
        out.kinds.push_back(KindOf(types.back()));
    }
    out.rows.reserve(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        std::vector<QVariant> row;
        row.reserve(size_t(columns));
        for (int c = 0; c < columns; ++c)
            row.push_back(valueOf(res, r, c, out.kinds[size_t(c)], types[size_t(c)]));
        out.rows.push_back(std::move(row));
    }
    return out;
}

PgRows PgConnection::run(const QString &sql, const QVariantList &params, bool single)
{
    m_rowsAffected = 0;
    Result res(execute(sql.toUtf8(), params, single), &PQclear);
    PGconn *conn = m_conn;
    const ExecStatusType status = PQresultStatus(res.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        if (PQstatus(conn) == CONNECTION_BAD) {
            // A link that broke (or a session the server ended): the next statement connects again.
            const QString why = ReportLinkLost(serverText(conn));
            Close();
            fail(why);
        }
        fail(RefusalText(res.get(), serverText(conn)));
    }
    m_rowsAffected = QByteArray(PQcmdTuples(res.get())).toInt();
    return rowsOf(res.get());
}

void PgConnection::Execute(const QString &sql)
{
    QString statement = TranslateForPostgres(sql);
    const TableDef *table = FindTable(insertTarget(statement));
    // The old dialect has no RETURNING of its own: every insert into a keyed table reports its key.
    const bool keyed = table && !table->columns.empty() && table->columns.front().type == ColumnType::Key;
    if (keyed) {
        while (statement.endsWith(u';') || (!statement.isEmpty() && statement.back().isSpace()))
            statement.chop(1);
        statement += QStringLiteral(" RETURNING \"id\"");
    }
    const PgRows rows = run(statement, {}, true);
    if (keyed && rows.Count() == 1)
        m_lastInsertId = rows.rows[0][0].toLongLong();
}

std::vector<PgStep> PgConnection::RunAtOnce(const QStringList &statements)
{
    PGconn *conn = Handle();
    m_rowsAffected = 0;
    std::vector<PgStep> steps(size_t(statements.size()));
    if (statements.isEmpty())
        return steps;
    if (m_waiting)
        fail(servertext::StillWaiting);
    const WaitMark waiting(m_waiting);
    bool sent = PQenterPipelineMode(conn) == 1;
    for (const QString &statement : statements)
        sent = sent &&
               PQsendQueryParams(conn, statement.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
    sent = sent && PQpipelineSync(conn) == 1;
    // Rows are typed after the pipeline: typing a column may ask the server about its type.
    std::vector<Result> answers;
    for (size_t i = 0; i < steps.size(); ++i)
        answers.emplace_back(nullptr, &PQclear);
    size_t at = 0;
    QString lost;
    while (sent) {
        if (!awaitAnswer()) {
            lost = m_lastError; // silent, given up or broken: closed
            break;
        }
        PGresult *raw = PQgetResult(conn);
        if (!raw) {
            if (PQstatus(conn) == CONNECTION_BAD)
                break;
            ++at; // the end of one statement's answer
            continue;
        }
        Result res(raw, &PQclear);
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_PIPELINE_SYNC)
            break;
        if (at >= steps.size())
            continue;
        PgStep &step = steps[at];
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
            step.state = PgStep::State::Ran;
            answers[at] = std::move(res);
        } else if (status == PGRES_PIPELINE_ABORTED) {
            step.state = PgStep::State::Skipped;
        } else if (PQstatus(conn) == CONNECTION_BAD) {
            break; // libpq's word on the broken link, not the server's on the statement
        } else {
            step.state = PgStep::State::Failed;
            step.sqlState = QString::fromLatin1(PQresultErrorField(raw, PG_DIAG_SQLSTATE));
            step.message = QString::fromUtf8(PQresultErrorField(raw, PG_DIAG_MESSAGE_PRIMARY));
            step.error = RefusalText(raw, QString::fromUtf8(PQresultErrorMessage(raw)).trimmed());
        }
    }
    m_waiting = false; // typing a column may ask the server about its type
    const bool broken = !lost.isEmpty() || PQstatus(conn) == CONNECTION_BAD;
    if (!broken)
        PQexitPipelineMode(conn);
    for (size_t i = 0; i < steps.size(); ++i)
        if (answers[i])
            steps[i].rows = rowsOf(answers[i].get());
    if (!lost.isEmpty()) {
        for (PgStep &step : steps)
            if (step.state == PgStep::State::Unanswered)
                step.error = lost;
        return steps;
    }
    if (PQstatus(conn) == CONNECTION_BAD) {
        // As for a single statement: the next statement connects again.
        m_lastError = ReportLinkLost(serverText(conn));
        Close();
        for (PgStep &step : steps)
            if (step.state == PgStep::State::Unanswered)
                step.error = m_lastError;
        return steps;
    }
    if (!sent)
        fail(serverText(conn));
    return steps;
}

PgRows PgConnection::Select(const QString &sql)
{
    return run(TranslateForPostgres(sql), {}, true);
}

void PgConnection::ExecuteNative(const QString &sql)
{
    run(sql, {}, false);
}

PgRows PgConnection::SelectNative(const QString &sql, const QVariantList &params)
{
    return run(sql, params, true);
}

void PgConnection::BeginTransaction()
{
    ExecuteNative(QStringLiteral("BEGIN"));
}

void PgConnection::Commit()
{
    // A statement that failed inside the transaction aborted it, and the server answers a
    // COMMIT then with a rollback, not an error: the counter must not be told it was written.
    if (m_conn && PQtransactionStatus(m_conn) == PQTRANS_INERROR) {
        ExecuteNative(QStringLiteral("ROLLBACK"));
        fail(servertext::TransactionAborted);
    }
    ExecuteNative(QStringLiteral("COMMIT"));
}

void PgConnection::Rollback()
{
    if (InTransaction())
        ExecuteNative(QStringLiteral("ROLLBACK"));
}

bool PgConnection::InTransaction() const
{
    return m_conn && PQtransactionStatus(m_conn) != PQTRANS_IDLE && PQtransactionStatus(m_conn) != PQTRANS_UNKNOWN;
}

QString ProbeServer(const QString &conninfo, bool *needsPassword)
{
    PGconn *conn = connect(conninfo);
    const bool ok = PQstatus(conn) == CONNECTION_OK;
    if (needsPassword)
        *needsPassword = !ok && PQconnectionNeedsPassword(conn);
    const QString problem = ok ? QString() : connectProblem(conn, conninfo);
    PQfinish(conn);
    return problem;
}

void PgConnection::SetLongStatements(bool on)
{
    if (on == m_longStatements)
        return;
    if (on) {
        ExecuteNative(QStringLiteral("SET statement_timeout = 0; SET idle_in_transaction_session_timeout = 0"));
        m_longStatements = true;
    } else {
        m_longStatements = false;
        if (m_conn)
            ExecuteNative(QStringLiteral("RESET statement_timeout; RESET idle_in_transaction_session_timeout"));
    }
}

LongStatements::~LongStatements()
{
    try {
        m_conn.SetLongStatements(false);
    } catch (const DbError &) {
        // A broken link: the next session starts with the program's timeouts anyway.
    }
}
