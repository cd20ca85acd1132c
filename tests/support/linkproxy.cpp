/*
 * Drives the link proxy script as a child python3 process. Start launches it and reads the port it
 * prints. Stop and Resume freeze and thaw the process with signals. DropNextCommitReply, Pass and
 * RoundTrips each send one word per line on its standard input and wait for the matching "ok"
 * line.
 */
#include "tests/support/linkproxy.h"

#include <csignal>

LinkProxy::LinkProxy(int targetPort, int delayMs) : m_target(targetPort), m_delayMs(delayMs) {}

LinkProxy::~LinkProxy()
{
    Kill();
}

bool LinkProxy::Start()
{
    QStringList args{QStringLiteral(LINK_PROXY), QStringLiteral("--target"), QString::number(m_target)};
    // After a first Start the port is known and asked for again, so a restarted proxy listens
    // where clients already point.
    if (m_port)
        args << QStringLiteral("--port") << QString::number(m_port);
    if (m_delayMs)
        args << QStringLiteral("--delay-ms") << QString::number(m_delayMs);
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted(3000))
        return false;
    // The proxy's first output line is its listening port; each read waits at most five seconds.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(5000))
            return false;
    }
    const int port = m_process.readLine().trimmed().toInt();
    if (port <= 0)
        return false;
    m_port = port;
    return true;
}

void LinkProxy::Kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    Resume();
    m_process.kill();
    m_process.waitForFinished(3000);
}

void LinkProxy::Stop()
{
    if (m_process.state() != QProcess::NotRunning)
        ::kill(pid_t(m_process.processId()), SIGSTOP);
}

void LinkProxy::Resume()
{
    if (m_process.state() != QProcess::NotRunning)
        ::kill(pid_t(m_process.processId()), SIGCONT);
}

void LinkProxy::DropNextCommitReply()
{
    command(QStringLiteral("drop-commit-reply"));
}

void LinkProxy::Pass()
{
    command(QStringLiteral("pass"));
}

int LinkProxy::RoundTrips()
{
    const std::optional<QByteArray> count = command(QStringLiteral("round-trips"));
    // The text after "ok round-trips" is trimmed and read as a number; -1 when no matching answer
    // came.
    return count ? count->trimmed().toInt() : -1;
}

std::optional<QByteArray> LinkProxy::command(const QString &word)
{
    m_process.write((word + '\n').toUtf8());
    if (!m_process.waitForBytesWritten(1000))
        return std::nullopt;
    // The proxy answers once the word is in force.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(3000))
            return std::nullopt;
    }
    // For "round-trips" the line must start with "ok round-trips"; the rest, such as " 3\n", is
    // returned untrimmed.
    const QByteArray answer = "ok " + word.toUtf8();
    const QByteArray line = m_process.readLine();
    if (!line.startsWith(answer))
        return std::nullopt;
    return line.mid(answer.size());
}
