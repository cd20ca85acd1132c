#pragma once
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>

// A scale on a pseudo-terminal: socat makes the pair, the emulator (tests/scale/
// scale_emulator.py) speaks on one end and the program opens the other, Port().
class ScaleRig {
public:
    // protocol: "continuous", "poll" or "indicator".
    explicit ScaleRig(const QString &protocol);
    ~ScaleRig();

    // Starts socat and the emulator; false when the pair did not appear.
    bool Start();
    // Kills both at once, as a pulled cable does.
    void Kill();
    // The end the program reads; it stays the same path across Kill and Start.
    QString Port() const { return m_dir.filePath(QStringLiteral("scale")); }

    // The load on the scale: state "stable", "moving" or "overload".
    void Weigh(double kg, const QString &state);
    // Bytes sent once, as they are.
    void Raw(const QByteArray &bytes);
    void Quiet();
    void Talk();

private:
    void command(const QString &line);

    QString m_protocol;
    QTemporaryDir m_dir;
    QProcess m_socat;
    QProcess m_emulator;
};

// Runs the event loop until done() holds or ms have passed; the final value of done().
bool WaitFor(const std::function<bool()> &done, int ms = 3000);
