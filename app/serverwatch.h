#pragma once
#include <QObject>

class Connection;
class QTimer;

// The counter's side of a server that may fall silent or restart.

// Waits for a server's answer on the window's thread without freezing it: after a moment a
// small notice says that the counter waits for the server, for how long, and offers 取消,
// which gives up the wait (the connection is closed and connects again at the next step).
// Other windows take no input meanwhile. Installed once by the program.
void InstallServerWaitNotice();

// Every few seconds, while the counter is idle, looks at the link of a server connection and
// renews its place in the counters' register; a lost link is connected again at once and the
// book's session lock taken again, and the windows are drawn again so that lists refill.
class ServerWatch : public QObject {
    Q_OBJECT
public:
    ServerWatch(Connection &conn, QObject *parent);
    void Start();

signals:
    // Connected again after the link or the server was lost.
    void Reconnected();

private:
    void beat();

    Connection &m_conn;
    QTimer *m_timer;
};
