#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include "postgres/servertexts.h"

struct pg_conn;
class QSocketNotifier;

// What is known of a connection that failed (conn may be null when libpq could not even begin).
servertext::ConnectFailure FailureFacts(pg_conn *conn, const QString &conninfo, bool timedOut = false,
                                        int seconds = 10);
// Why a connection failed, in Chinese (servertext::ConnectFailureText); libpq's own words go to
// the diagnostic log, not to the counter.
QString ReportConnectFailure(const servertext::ConnectFailure &failure);
QString ConnectFailureOf(pg_conn *conn, const QString &conninfo);
// The same for a link that broke in the middle of work: servertext::LinkLost, the reason logged.
QString ReportLinkLost(const QString &reason);

// How one attempt to reach the server ended.
struct ServerAnswer {
    bool reached = false;
    // When not reached: why, and that in Chinese.
    servertext::ConnectCause cause = servertext::ConnectCause::Other;
    QString problem;
};

// One attempt to reach the server without blocking the thread it runs on: libpq's non-blocking
// connect (PQconnectStart, PQconnectPoll) driven by a socket notifier, given up after a number of
// seconds it counts down. The connection is closed again once the server answered: the attempt only
// finds out whether the login can go on.
class ServerAttempt : public QObject {
    Q_OBJECT
public:
    explicit ServerAttempt(QObject *parent = nullptr);
    ~ServerAttempt() override;

    // Starts again from the beginning when one runs; the outcome comes as finished().
    void Start(const QString &conninfo, int seconds);
    void Cancel();
    bool Running() const { return m_conn != nullptr; }
    int SecondsLeft() const;

signals:
    void secondsLeft(int seconds); // each time the whole seconds left change
    void finished(const ServerAnswer &answer);

private:
    void poll();
    void watch();
    void tick();
    void end(bool timedOut);

    pg_conn *m_conn = nullptr;
    QString m_conninfo;
    int m_seconds = 10;
    int m_shown = -1;
    int m_polling = 0;    // libpq's PostgresPollingStatusType of the last poll
    int m_generation = 0; // a new Start outdates what the event loop still holds of the last
    QElapsedTimer m_clock;
    QTimer m_ticker;
    QSocketNotifier *m_notifier = nullptr;
};
