#pragma once
#include "scale/scalereading.h"
#include "scale/scalesettings.h"

#include <QElapsedTimer>
#include <QObject>
#include <memory>

class QSerialPort;
class QTimer;
class ScaleParser;

// Reads a scale on a serial port through the event loop of the thread that owns it; nothing
// ever waits on the port. A port that vanishes, or stays silent (no valid frame) for
// kSilenceMs, counts as lost; the reader then tries to open it again by itself.
class ScaleReader : public QObject {
    Q_OBJECT
public:
    enum class State { Off, Lost, Live };
    static constexpr int kSilenceMs = 1500;

    explicit ScaleReader(QObject *parent = nullptr);
    ~ScaleReader() override;

    // Takes new settings; a change reopens the port, an empty port switches the reader off.
    void Configure(const ScaleSettings &settings);
    const ScaleSettings &Settings() const { return m_settings; }

    State state() const { return m_state; }
    // The latest reading; meaningful while Live.
    ScaleReading Reading() const { return m_reading; }
    // What the counter shows beside 重量: "电子秤未连接", a moving weight marked "未稳定",
    // "超出量程", or the stable weight in kg to the gram; empty when no scale is set.
    QString StatusText() const;
    // Why the present reading cannot be sold, or empty when it can.
    QString WeighProblem() const;
    // The reading in kg to the gram ("1.234"), as it goes into a weight field.
    QString WeightText() const;

signals:
    // The state or the reading changed.
    void Changed();

private:
    void tick();
    void tryOpen();
    void readBytes();
    void lose();
    void setState(State state);

    ScaleSettings m_settings;
    QSerialPort *m_port;
    QTimer *m_timer;
    std::unique_ptr<ScaleParser> m_parser;
    State m_state = State::Off;
    ScaleReading m_reading;
    QElapsedTimer m_sinceFrame; // since the last valid frame, or since the port opened
    QElapsedTimer m_sinceTry;   // since the last attempt to open
};

// The program's one scale, made on first use with the application as its parent.
ScaleReader &SharedScale();
