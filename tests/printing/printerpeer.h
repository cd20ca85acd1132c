#pragma once
#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

// A network receipt printer on a free loopback port, served by the test's event loop.
class PrinterPeer : public QObject {
public:
    enum class Behaviour {
        Answers, // takes the bytes and answers the status query: online
        Closes,  // accepts and hangs up at once
        Silent,  // accepts and never answers
    };
    // statusQuery and answer: the printer's language's (ESC/POS by default; TSPL's is "\x1b!?" and 0 for ready)
    explicit PrinterPeer(Behaviour behaviour, const QByteArray &statusQuery = QByteArray("\x10\x04\x01", 3),
                         char answer = '\x12')
        : m_behaviour(behaviour), m_statusQuery(statusQuery), m_answer(answer)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++m_connections;
                if (m_behaviour == Behaviour::Closes) {
                    s->abort();
                    s->deleteLater();
                    continue;
                }
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    m_received += s->readAll();
                    if (m_behaviour == Behaviour::Answers && m_received.endsWith(m_statusQuery)) {
                        s->write(QByteArray(1, m_answer));
                        s->flush(); // the test may block on the sender next
                    }
                });
            }
        });
    }
    quint16 Port() const { return m_server.serverPort(); }
    QByteArray Received() const { return m_received; }
    int Connections() const { return m_connections; }

    // A port where nothing listens: taken from the system and given back.
    static quint16 ClosedPort()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        const quint16 port = s.serverPort();
        s.close();
        return port;
    }

private:
    Behaviour m_behaviour;
    QByteArray m_statusQuery;
    char m_answer;
    QTcpServer m_server;
    QByteArray m_received;
    int m_connections = 0;
};
