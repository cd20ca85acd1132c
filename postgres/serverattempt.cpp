/*
 * Reaches the server without blocking. Start begins libpq's non-blocking connect, watch arms a
 * socket notifier in the direction libpq last asked for, poll advances the handshake each time the
 * socket is ready, and a 100 ms ticker counts the seconds down. Every ending goes through end,
 * which builds a ServerAnswer, closes the connection with Cancel and emits finished. A failure
 * becomes a Chinese message for the counter and a log line with libpq's own words.
 */
#include "postgres/serverattempt.h"

#include "datalayer/diaglog.h"
#include "postgres/servertexts.h"

#include <QSocketNotifier>
#include <libpq-fe.h>

servertext::ConnectFailure FailureFacts(pg_conn *conn, const QString &conninfo, bool timedOut, int seconds)
{
    servertext::ConnectFailure f;
    // The values as the connection string gave them: libpq's own may be empty for a connection that failed early.
    PQconninfoOption *options = PQconninfoParse(conninfo.toUtf8().constData(), nullptr);
    // When PQconninfoParse cannot parse the string it gives null, and the loop does not run. Empty
    // values are skipped, so those fields stay empty and the message shows localhost or 5432 in
    // their place.
    for (PQconninfoOption *o = options; o && o->keyword; ++o) {
        if (!o->val || !*o->val)
            continue;
        const QString value = QString::fromUtf8(o->val);
        if (qstrcmp(o->keyword, "host") == 0)
            f.host = value;
        else if (qstrcmp(o->keyword, "port") == 0)
            f.port = value;
        else if (qstrcmp(o->keyword, "dbname") == 0)
            f.database = value;
        else if (qstrcmp(o->keyword, "user") == 0)
            f.user = value;
    }
    PQconninfoFree(options);
    if (conn) {
        f.reason = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        // A timed-out attempt is never marked as wanting a password, so CauseOf gives NoAnswer for
        // it rather than NeedsPassword.
        f.needsPassword = !timedOut && PQconnectionNeedsPassword(conn);
        f.usedPassword = PQconnectionUsedPassword(conn);
    }
    f.timedOut = timedOut;
    f.seconds = seconds;
    // When the string named no user, the user libpq settled on is reported instead.
    if (f.user.isEmpty() && conn && PQuser(conn))
        f.user = QString::fromUtf8(PQuser(conn));
    return f;
}

QString ReportConnectFailure(const servertext::ConnectFailure &failure)
{
    const QString text = servertext::ConnectFailureText(failure);
    // The counter gets only the Chinese text. The log line adds libpq's reason or, on a time-out,
    // the seconds waited.
    LogProblem(text + QStringLiteral(" libpq: ") +
               (failure.timedOut ? QStringLiteral("no answer within %1 s").arg(failure.seconds) : failure.reason));
    return text;
}

QString ConnectFailureOf(pg_conn *conn, const QString &conninfo)
{
    // Uses the header's defaults: not timed out, and a 10 second wait.
    return ReportConnectFailure(FailureFacts(conn, conninfo));
}

QString ReportLinkLost(const QString &reason)
{
    LogProblem(servertext::LinkLost + QStringLiteral(" libpq: ") + reason);
    return servertext::LinkLost;
}

ServerAttempt::ServerAttempt(QObject *parent) : QObject(parent)
{
    // Ten ticks a second, so the countdown changes within 100 ms of each whole second passing.
    m_ticker.setInterval(100);
    connect(&m_ticker, &QTimer::timeout, this, &ServerAttempt::tick);
}

ServerAttempt::~ServerAttempt()
{
    Cancel();
}

void ServerAttempt::Cancel()
{
    m_ticker.stop();
    if (m_notifier) {
        // Later: this may run inside the notifier's own signal.
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    // Clearing m_conn makes Running false and turns later poll and tick calls into no-ops, so a
    // second Cancel does nothing more.
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
}

int ServerAttempt::SecondsLeft() const
{
    if (!m_conn)
        return 0;
    // Rounds up. With 10 seconds and 9001 ms elapsed, 999 ms remain and 1 is reported; at 0 ms
    // elapsed, 10 is reported.
    const qint64 left = qint64(m_seconds) * 1000 - m_clock.elapsed();
    return left <= 0 ? 0 : int((left + 999) / 1000);
}

void ServerAttempt::Start(const QString &conninfo, int seconds)
{
    Cancel();
    // Lambdas queued by an earlier Start compare their generation with this one and do nothing
    // once it has moved on.
    ++m_generation;
    m_conninfo = conninfo;
    m_seconds = seconds;
    // -1 matches no count, so the first tick always emits secondsLeft.
    m_shown = -1;
    m_clock.start();
    m_conn = PQconnectStart(conninfo.toUtf8().constData());
    m_ticker.start();
    if (!m_conn || PQstatus(m_conn) == CONNECTION_BAD) {
        // Said from the event loop, as every other outcome is.
        QTimer::singleShot(0, this, [this, generation = m_generation] {
            if (generation == m_generation)
                end(false);
        });
        return;
    }
    m_polling = PGRES_POLLING_WRITING; // as libpq asks for the first round
    // This first tick emits the starting count. With a wait of zero seconds or less, it also ends
    // the attempt as timed out.
    tick();
    if (m_conn) // a wait of no seconds has ended it already
        watch();
}

void ServerAttempt::watch()
{
    // The socket may change between rounds (another address, a second try without TLS).
    const int socket = PQsocket(m_conn);
    const auto type = m_polling == PGRES_POLLING_READING ? QSocketNotifier::Read : QSocketNotifier::Write;
    // A notifier watches one socket in one direction, so a change in either needs a new notifier.
    if (m_notifier && (m_notifier->socket() != socket || m_notifier->type() != type)) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    // A connection with no socket cannot go on and is reported as a failure.
    if (socket < 0) {
        end(false);
        return;
    }
    if (!m_notifier) {
        m_notifier = new QSocketNotifier(socket, type, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ServerAttempt::poll);
    }
    m_notifier->setEnabled(true);
}

void ServerAttempt::poll()
{
    if (!m_conn)
        return;
    // Disabled while libpq works on the socket; watch enables it again only if the handshake goes
    // on.
    m_notifier->setEnabled(false);
    m_polling = PQconnectPoll(m_conn);
    // OK and FAILED both end the attempt; end tells them apart by PQstatus.
    if (m_polling == PGRES_POLLING_OK || m_polling == PGRES_POLLING_FAILED)
        end(false);
    else
        watch();
}

void ServerAttempt::tick()
{
    if (!m_conn)
        return;
    const int left = SecondsLeft();
    if (left <= 0) {
        end(true);
        return;
    }
    // Emits only when the rounded-up seconds change, about once a second, though the ticker fires
    // ten times as often.
    if (left != m_shown) {
        m_shown = left;
        emit secondsLeft(left);
    }
}

void ServerAttempt::end(bool timedOut)
{
    ServerAnswer answer;
    answer.reached = m_conn && !timedOut && PQstatus(m_conn) == CONNECTION_OK;
    if (!answer.reached) {
        // Gathered before Cancel, because PQfinish frees the connection whose error message
        // FailureFacts reads.
        const servertext::ConnectFailure facts = FailureFacts(m_conn, m_conninfo, timedOut, m_seconds);
        answer.cause = servertext::CauseOf(facts);
        answer.problem = ReportConnectFailure(facts);
    }
    // The connection is closed before finished is emitted, so a slot sees Running() false and may
    // call Start again.
    Cancel();
    emit finished(answer);
}
