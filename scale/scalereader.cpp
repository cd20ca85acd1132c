/*
 * Drives a serial-port scale from the event loop. A 100 ms timer retries opening a closed port
 * every 500 ms. Once the port is open, the timer sends the parser's next poll, and after
 * kSilenceMs without a valid frame it treats the port as lost. Each readyRead feeds the parser and
 * keeps the newest reading. Configure moves the state from Off to Lost, the first reading makes it
 * Live, and silence or a port error set it back to Lost. StatusText and WeighProblem turn the
 * state and reading into text for the counter, and SharedScale keeps one reader for the program.
 */
#include "scale/scalereader.h"

#include "datalayer/numbertext.h"
#include "scale/scaleparser.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSerialPort>
#include <QTimer>

namespace {

constexpr int kTickMs = 100;
constexpr int kRetryMs = 500;

QSerialPort::Parity parityOf(const QString &name)
{
    // ScaleParityNames index 1 is odd, 2 is even, and any other index, including −1 for a name not
    // found, means no parity.
    switch (ScaleParityNames().indexOf(name)) {
    case 1:
        return QSerialPort::OddParity;
    case 2:
        return QSerialPort::EvenParity;
    default:
        return QSerialPort::NoParity;
    }
}

} // namespace

ScaleReader::ScaleReader(QObject *parent)
    : QObject(parent), m_port(new QSerialPort(this)), m_timer(new QTimer(this)),
      m_parser(MakeScaleParser(ScaleProtocol::Continuous))
{
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, &ScaleReader::tick);
    connect(m_port, &QSerialPort::readyRead, this, &ScaleReader::readBytes);
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) {
        // A pulled USB cable or a closed pseudo-terminal; open failures are handled in tryOpen.
        if (e != QSerialPort::NoError && e != QSerialPort::TimeoutError && m_port->isOpen())
            QMetaObject::invokeMethod(this, &ScaleReader::lose, Qt::QueuedConnection);
    });
}

ScaleReader::~ScaleReader() = default;

void ScaleReader::Configure(const ScaleSettings &settings)
{
    // Equal settings are skipped, except when a port is set and the reader is still Off, so the
    // first Configure with a port still opens it.
    if (settings == m_settings && (m_state != State::Off || settings.port.isEmpty()))
        return;
    m_settings = settings;
    m_port->close();
    m_parser = MakeScaleParser(settings.protocol);
    if (settings.port.isEmpty()) {
        m_timer->stop();
        setState(State::Off);
        return;
    }
    // The reader stays Lost until the first reading comes; tryOpen leaves the state unchanged even
    // when the open succeeds.
    setState(State::Lost);
    m_timer->start();
    tryOpen();
}

void ScaleReader::tryOpen()
{
    // This timer starts even when the device is absent or fails to open, so tick waits kRetryMs
    // before the next try instead of retrying on every tick.
    m_sinceTry.start();
    // A device that is not there is not tried: its absence is the normal state of a pulled cable.
    if (!QFileInfo::exists(m_settings.port))
        return;
    m_port->setPortName(m_settings.port);
    if (!m_port->open(QIODevice::ReadWrite))
        return;
    m_port->setBaudRate(m_settings.baudRate);
    m_port->setDataBits(QSerialPort::DataBits(m_settings.dataBits));
    m_port->setParity(parityOf(m_settings.parity));
    m_port->setStopBits(m_settings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_port->clear();
    m_parser = MakeScaleParser(m_settings.protocol); // no half frame of an earlier connection
    // Starting the silence clock at the open gives a freshly opened port kSilenceMs to send its
    // first frame.
    m_sinceFrame.start();
}

void ScaleReader::tick()
{
    if (!m_port->isOpen()) {
        // An invalid timer means no attempt has been made yet.
        if (!m_sinceTry.isValid() || m_sinceTry.elapsed() >= kRetryMs)
            tryOpen();
        return;
    }
    if (m_sinceFrame.elapsed() > kSilenceMs) {
        // Silence: the cable is out or the device behind the path changed; open it afresh.
        lose();
        return;
    }
    if (const QByteArray poll = m_parser->NextPoll(); !poll.isEmpty())
        m_port->write(poll);
}

void ScaleReader::readBytes()
{
    const std::vector<ScaleReading> readings = m_parser->Feed(m_port->readAll());
    if (readings.empty())
        return;
    // When one read completes several frames, only the newest reading is kept.
    m_reading = readings.back();
    m_sinceFrame.start();
    // The state is set directly with its own Changed, because a new reading must be announced even
    // while already Live, which setState would skip.
    m_state = State::Live;
    emit Changed();
}

void ScaleReader::lose()
{
    m_port->close();
    m_sinceTry.start();
    // With no port configured, the state is left as it is.
    if (!m_settings.port.isEmpty())
        setState(State::Lost);
}

void ScaleReader::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit Changed();
}

QString ScaleReader::WeightText() const
{
    return FormatFloat(QStringLiteral("0.000"), m_reading.kg);
}

QString ScaleReader::StatusText() const
{
    switch (m_state) {
    case State::Off:
        return {};
    case State::Lost:
        return QStringLiteral("电子秤未连接");
    case State::Live:
        break;
    }
    if (m_reading.overload)
        return QStringLiteral("超出量程");
    const QString weight = WeightText() + QStringLiteral(" kg");
    return m_reading.stable ? weight : QStringLiteral("未稳定 ") + weight;
}

QString ScaleReader::WeighProblem() const
{
    switch (m_state) {
    case State::Off:
        return QStringLiteral("未设置电子秤，请在系统选项的“电子秤”页选择端口!");
    case State::Lost:
        return QStringLiteral("电子秤未连接!");
    case State::Live:
        break;
    }
    if (m_reading.overload)
        return QStringLiteral("电子秤超出量程!");
    if (!m_reading.stable)
        return QStringLiteral("电子秤读数未稳定，请稍候再称!");
    // below zero the scale was not zeroed with the pan empty: putting tea on would not help
    if (m_reading.kg < 0)
        return QStringLiteral("电子秤读数为负，请先将电子秤清零!");
    // Only an exact zero is refused; a tiny positive weight passes.
    if (m_reading.kg == 0)
        return QStringLiteral("电子秤上没有重量，请放上茶叶再称!");
    return {};
}

ScaleReader &SharedScale()
{
    // QPointer turns null if the reader is deleted, so a later call makes a new one.
    static QPointer<ScaleReader> scale;
    if (!scale)
        scale = new ScaleReader(QCoreApplication::instance());
    return *scale;
}
