#pragma once
#include <QProcess>
#include <QString>
#include <optional>

// The link between a counter and its server, cut as a shop's link is cut (tests/support/
// linkproxy.py): Kill() refuses and resets, Stop() makes it silent, DropNextCommitReply()
// lets a COMMIT through and loses its answer. Start() again after Kill() listens on the
// same port, so a counter's connection string stays right. A link with a delay adds that
// many milliseconds to every round trip, as a slow link does.
class LinkProxy {
public:
    explicit LinkProxy(int targetPort, int delayMs = 0);
    ~LinkProxy();
    LinkProxy(const LinkProxy &) = delete;
    LinkProxy &operator=(const LinkProxy &) = delete;

    bool Start();
    int Port() const { return m_port; }
    // A libpq connection string that reaches its server through the proxy (the later port wins).
    QString Through(const QString &conninfo) const
    {
        return conninfo + QStringLiteral(" port=") + QString::number(m_port);
    }
    void Kill();
    // SIGSTOP and SIGCONT: the kernel keeps both ends open, nothing moves.
    void Stop();
    void Resume();
    void DropNextCommitReply();
    void Pass();
    // The round trips the link carried since it was last asked (-1: no answer): each time a
    // client spoke after its server had answered.
    int RoundTrips();

private:
    // Sends the word and gives the proxy's answer after "ok <word>", or nullopt when none came.
    std::optional<QByteArray> command(const QString &word);

    int m_target;
    int m_delayMs;
    int m_port = 0;
    QProcess m_process;
};
