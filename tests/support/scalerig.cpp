/*
 * Wires a scale emulator to the program through a socat pseudo-terminal pair in a temporary
 * folder. Start launches socat, waits until both link paths exist, then launches the python3
 * emulator on its end. The test then steers the emulator by writing command lines to its standard
 * input, and WaitFor spins the event loop until the program has seen the result.
 */
#include "tests/support/scalerig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

ScaleRig::ScaleRig(const QString &protocol) : m_protocol(protocol) {}

ScaleRig::~ScaleRig()
{
    Kill();
}

bool ScaleRig::Start()
{
    const QString app = QStringLiteral("pty,raw,echo=0,link=") + Port();
    const QString emu = QStringLiteral("pty,raw,echo=0,link=") + m_dir.filePath(QStringLiteral("emulator"));
    m_socat.start(QStringLiteral("socat"), {app, emu});
    if (!m_socat.waitForStarted(3000))
        return false;
    // The emulator is started only once both links exist.
    if (!WaitFor([&] { return QFileInfo::exists(Port()) && QFileInfo::exists(m_dir.filePath("emulator")); }))
        return false;
    m_emulator.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(SCALE_EMULATOR), QStringLiteral("--port"), m_dir.filePath("emulator"),
                      QStringLiteral("--protocol"), m_protocol});
    return m_emulator.waitForStarted(3000);
}

void ScaleRig::Kill()
{
    for (QProcess *p : {&m_emulator, &m_socat}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->kill();
        p->waitForFinished(3000);
    }
}

void ScaleRig::Weigh(double kg, const QString &state)
{
    // Three decimals: 1.5 kg in state stable is sent as "weight 1.500 stable".
    command(QStringLiteral("weight ") + QString::number(kg, 'f', 3) + ' ' + state);
}

void ScaleRig::Raw(const QByteArray &bytes)
{
    // Sent as hex so any byte, a newline included, fits on one command line; bytes 0D 0A go as
    // "raw 0d0a".
    command(QStringLiteral("raw ") + QString::fromLatin1(bytes.toHex()));
}

void ScaleRig::Quiet()
{
    command(QStringLiteral("quiet"));
}

void ScaleRig::Talk()
{
    command(QStringLiteral("talk"));
}

void ScaleRig::command(const QString &line)
{
    // Nothing is read back; a command is only written, waiting at most a second.
    m_emulator.write((line + '\n').toUtf8());
    m_emulator.waitForBytesWritten(1000);
}

bool WaitFor(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        // Events are handled between checks so the program's signals and serial reads can arrive;
        // done() is checked before the deadline, so a condition met just in time still counts.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
