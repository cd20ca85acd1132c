/*
 * Supplies the timeouts every server connection uses and the way the program waits for a server's
 * answer. ServerTimeouts gives the defaults or an environment override. SessionConninfo turns them
 * into libpq keywords plus server settings sent as startup options. WaitForServer hands each wait
 * to the waiter installed with SetPgWaiter, or else to PollSocket; that waiter is one process-wide
 * value shared by every caller.
 */
#include "postgres/pgtimeouts.h"

#include <QHash>
#include <QThread>
#include <poll.h>

namespace {
// Empty until SetPgWaiter installs one; an empty std::function tests false, so installing an empty
// one brings PollSocket back.
PgWaiter waiter;
} // namespace

PgTimeouts ServerTimeouts()
{
    PgTimeouts t;
    const QString given = qEnvironmentVariable("TESSALY_SERVER_TIMEOUTS");
    if (given.isEmpty())
        return t;
    const QHash<QString, int *> members{
        {QStringLiteral("lock"), &t.lockMs},
        {QStringLiteral("statement"), &t.statementMs},
        {QStringLiteral("idleInTransaction"), &t.idleInTransactionMs},
        {QStringLiteral("keepAliveIdle"), &t.keepAliveIdleS},
        {QStringLiteral("keepAliveInterval"), &t.keepAliveIntervalS},
        {QStringLiteral("keepAliveCount"), &t.keepAliveCount},
        {QStringLiteral("userTimeout"), &t.userTimeoutMs},
        {QStringLiteral("connect"), &t.connectS},
        {QStringLiteral("answerGrace"), &t.answerGraceMs},
        {QStringLiteral("heartbeat"), &t.heartbeatMs},
        {QStringLiteral("registered"), &t.registeredMs},
    };
    // Pairs are separated by commas. An unknown name, a pair without '=' (its value is empty, so
    // toInt fails) or a value of zero or less leaves that member at its default. A name given
    // twice keeps the last value, so "lock=500,lock=800" gives lockMs 800.
    for (const QString &pair : given.split(u',', Qt::SkipEmptyParts)) {
        const QString name = pair.section(u'=', 0, 0).trimmed();
        bool ok = false;
        const int value = pair.section(u'=', 1).trimmed().toInt(&ok);
        if (int *member = members.value(name); member && ok && value > 0)
            *member = value;
    }
    return t;
}

QString SessionConninfo(const PgTimeouts &t, const QString &moreOptions)
{
    const auto n = [](int v) { return QString::number(v); };
    // Server side: the same keep-alives, so that a counter whose cable was cut loses its session
    // (and the locks it held) in seconds, not after the system's two hours.
    const QString options = moreOptions + QStringLiteral(" -c lock_timeout=") + n(t.lockMs) +
                            QStringLiteral(" -c statement_timeout=") + n(t.statementMs) +
                            QStringLiteral(" -c idle_in_transaction_session_timeout=") + n(t.idleInTransactionMs) +
                            QStringLiteral(" -c tcp_keepalives_idle=") + n(t.keepAliveIdleS) +
                            QStringLiteral(" -c tcp_keepalives_interval=") + n(t.keepAliveIntervalS) +
                            QStringLiteral(" -c tcp_keepalives_count=") + n(t.keepAliveCount) +
                            QStringLiteral(" -c tcp_user_timeout=") + n(t.userTimeoutMs);
    // The result starts with a space so it can be appended to a connection string as it is. All
    // values are integers, so none needs quoting inside options='...'.
    return QStringLiteral(" keepalives=1 keepalives_idle=") + n(t.keepAliveIdleS) +
           QStringLiteral(" keepalives_interval=") + n(t.keepAliveIntervalS) + QStringLiteral(" keepalives_count=") +
           n(t.keepAliveCount) + QStringLiteral(" tcp_user_timeout=") + n(t.userTimeoutMs) +
           QStringLiteral(" connect_timeout=") + n(t.connectS) + QStringLiteral(" options='") + options.trimmed() +
           QLatin1Char('\'');
}

void SetPgWaiter(PgWaiter w)
{
    waiter = std::move(w);
}

PgWaitEnd WaitForServer(int socket, QDeadlineTimer deadline)
{
    return waiter ? waiter(socket, deadline) : PollSocket(socket, deadline);
}

PgWaitEnd PollSocket(int socket, QDeadlineTimer deadline)
{
    for (;;) {
        pollfd fd{socket, POLLIN, 0};
        const qint64 left = deadline.remainingTime();
        // A deadline that never expires gives -1 from remainingTime, so poll blocks until the
        // socket is readable. Otherwise each round waits at most one second and the deadline is
        // checked again: 2500 ms left waits 1000, 1000 and 500 ms. An interrupted poll (EINTR)
        // goes round again.
        const int ready = ::poll(&fd, 1, left < 0 ? -1 : int(std::min<qint64>(left, 1000)));
        if (ready > 0)
            return PgWaitEnd::Ready;
        if (ready < 0 && errno != EINTR)
            return PgWaitEnd::Ready; // the read that follows says what went wrong
        if (deadline.hasExpired())
            return PgWaitEnd::TimedOut;
    }
}
