#pragma once
#include <QDeadlineTimer>
#include <QString>
#include <functional>

// How long a counter's server session may hold others up, and how soon a dead link is noticed.
// Every connection the program opens sets these (DESIGN.md "Timeouts and keep-alives").
struct PgTimeouts {
    int lockMs = 5000;                // a wait for another counter's row or table lock
    int statementMs = 30000;          // one statement, its lock wait included
    int idleInTransactionMs = 15000;  // a transaction whose counter went quiet is ended by the server
    int keepAliveIdleS = 10;          // TCP keep-alive, both ends: first probe after this quiet
    int keepAliveIntervalS = 5;       // then one every this many seconds
    int keepAliveCount = 3;           // this many unanswered probes: the link is dead
    int userTimeoutMs = 25000;        // data sent and not acknowledged this long: the link is dead
    int connectS = 10;                // connecting, the server's greeting included
    int answerGraceMs = 10000;        // past the statement timeout, no byte back: the link is silent
    int heartbeatMs = 10000;          // the idle counter's check of its link and its session lock
    int registeredMs = 45000;         // a counter not heard of this long is gone (restore may go on)

    // Not a byte back for this long while waiting for an answer: the server ended the statement
    // long ago, so the link is silent.
    int AnswerMs() const { return statementMs + answerGraceMs; }
};

// The timeouts in force: the defaults, or for tests TESSALY_SERVER_TIMEOUTS
// ("lock=500,statement=2000,...", the members' names without their unit).
PgTimeouts ServerTimeouts();

// The libpq keywords (keep-alives, tcp_user_timeout, connect_timeout) and the server settings
// as startup options: nothing costs a round trip of its own.
QString SessionConninfo(const PgTimeouts &t, const QString &moreOptions);

// How the program waits for a server's answer. The default waits on the socket; a window
// installs one that keeps itself drawn and offers to give up (app/serverwait).
enum class PgWaitEnd { Ready, TimedOut, GaveUp };
using PgWaiter = std::function<PgWaitEnd(int socket, QDeadlineTimer deadline)>;
void SetPgWaiter(PgWaiter waiter);
PgWaitEnd WaitForServer(int socket, QDeadlineTimer deadline);
// Waits for the socket to become readable, nothing else.
PgWaitEnd PollSocket(int socket, QDeadlineTimer deadline);
