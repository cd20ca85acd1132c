/*
 * The electronic scale settings page: six combo boxes for the serial port, baud rate, data bits,
 * parity, stop bits and protocol, plus a label showing the shared ScaleReader's state. Load reads
 * the settings from config.ini, shows them and configures the reader. Apply runs when a box is
 * activated or the port text is finished; it writes changed values and then reconfigures the
 * reader from what the file holds. m_loading keeps Apply from acting while show fills the boxes,
 * and the label follows the reader through its Changed signal.
 */
#include "maintenance/scalepage.h"

#include "datalayer/inifile.h"
#include "widgets/labelfor.h"
#include "datalayer/programfolder.h"
#include "maintenance/unsaved.h"
#include "scale/scalereader.h"
#include "scale/scalesettings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

namespace {

QComboBox *choice(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

// Turns a list of numbers into their text, for example {1, 2} into "1" and "2".
QStringList numbers(const QList<int> &values)
{
    QStringList out;
    for (int v : values)
        out << QString::number(v);
    return out;
}

QString configPath()
{
    return DataPath(QStringLiteral("config.ini"));
}

} // namespace

ScalePage::ScalePage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet_scale"));
    ComboBox_port = choice(this, "ComboBox_port", {});
    // The port box is editable so that a device path not listed can be typed. NoInsert keeps typed
    // text out of the list, and empty text means no scale.
    ComboBox_port->setEditable(true);
    ComboBox_port->setInsertPolicy(QComboBox::NoInsert);
    ComboBox_port->lineEdit()->setPlaceholderText(QStringLiteral("不使用电子秤"));
    Button_ports = new QPushButton(QStringLiteral("刷新端口"), this);
    Button_ports->setObjectName(QStringLiteral("Button_ports"));
    Button_ports->setAccessibleName(Button_ports->text());
    ComboBox_baud = choice(this, "ComboBox_baud", numbers(ScaleBaudRates()));
    ComboBox_databits = choice(this, "ComboBox_databits", numbers({5, 6, 7, 8}));
    ComboBox_parity = choice(this, "ComboBox_parity", ScaleParityNames());
    ComboBox_stopbits = choice(this, "ComboBox_stopbits", numbers({1, 2}));
    ComboBox_protocol = choice(this, "ComboBox_protocol", ScaleProtocolNames());
    Label_reading = new QLabel(this);
    Label_reading->setObjectName(QStringLiteral("Label_reading"));

    auto *form = new QFormLayout;
    auto add = [&](const QString &caption, QWidget *control) {
        auto *label = new QLabel(caption, this);
        // The reading label only shows a value, so it is not made the buddy of its caption.
        if (control != Label_reading)
            LabelFor(label, control);
        form->addRow(label, control);
    };
    add(QStringLiteral("端口："), ComboBox_port);
    // The refresh button gets a row without a caption, directly under the port box.
    form->addRow(QString(), Button_ports);
    add(QStringLiteral("波特率："), ComboBox_baud);
    add(QStringLiteral("数据位："), ComboBox_databits);
    add(QStringLiteral("校验："), ComboBox_parity);
    add(QStringLiteral("停止位："), ComboBox_stopbits);
    add(QStringLiteral("协议："), ComboBox_protocol);
    add(QStringLiteral("读数："), Label_reading);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);

    for (QComboBox *box : {ComboBox_port, ComboBox_baud, ComboBox_databits, ComboBox_parity, ComboBox_stopbits,
                           ComboBox_protocol})
        connect(box, &QComboBox::activated, this, &ScalePage::Apply);
    // A path typed by hand counts once it is finished.
    connect(ComboBox_port->lineEdit(), &QLineEdit::editingFinished, this, &ScalePage::Apply);
    connect(Button_ports, &QPushButton::clicked, this, &ScalePage::listPorts);
    connect(&SharedScale(), &ScaleReader::Changed, this, &ScalePage::showReading);
}

void ScalePage::Load()
{
    const ScaleSettings settings = ReadScaleSettings(IniFile(configPath()));
    show(settings);
    SharedScale().Configure(settings);
    // The label is refreshed at once rather than waiting for the reader's next Changed signal.
    showReading();
}

void ScalePage::show(const ScaleSettings &s)
{
    // Set while the boxes are filled, so nothing the filling causes writes settings back.
    m_loading = true;
    listPorts();
    // On the boxes that cannot be edited, setCurrentText selects only a matching item; a stored
    // value not in the list leaves the box on its previous item.
    ComboBox_port->setCurrentText(s.port);
    ComboBox_baud->setCurrentText(QString::number(s.baudRate));
    ComboBox_databits->setCurrentText(QString::number(s.dataBits));
    ComboBox_parity->setCurrentText(s.parity);
    ComboBox_stopbits->setCurrentText(QString::number(s.stopBits));
    ComboBox_protocol->setCurrentText(ScaleProtocolName(s.protocol));
    m_loading = false;
}

void ScalePage::listPorts()
{
    // The text is saved before clear() empties the box and is put back after the refill, so a
    // typed or chosen port survives a refresh even if that device is gone.
    const QString current = ComboBox_port->currentText();
    ComboBox_port->clear();
    // The empty first item is the way to choose no scale.
    ComboBox_port->addItem(QString()); // no scale
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ComboBox_port->addItem(info.systemLocation());
    ComboBox_port->setCurrentText(current);
}

void ScalePage::Apply()
{
    if (m_loading)
        return;
    ScaleSettings s;
    s.port = ComboBox_port->currentText().trimmed();
    // Text that is not a number gives 0 from toInt().
    s.baudRate = ComboBox_baud->currentText().toInt();
    s.dataBits = ComboBox_databits->currentText().toInt();
    s.parity = ComboBox_parity->currentText();
    s.stopBits = ComboBox_stopbits->currentText().toInt();
    s.protocol = ScaleProtocolFromName(ComboBox_protocol->currentText());
    IniFile ini(configPath());
    // Unchanged settings write nothing and leave the reader as it is.
    if (s == ReadScaleSettings(ini))
        return;
    ReportUnsaved(this, ini, WriteScaleSettings(ini, s));
    // What stands in config.ini is what runs, also when part of it could not be written.
    SharedScale().Configure(ReadScaleSettings(ini));
    showReading();
}

void ScalePage::showReading()
{
    const ScaleReader &scale = SharedScale();
    // An Off reader shows "未设置电子秤"; in any other state the label shows the reader's own status
    // text.
    Label_reading->setText(scale.state() == ScaleReader::State::Off ? QStringLiteral("未设置电子秤")
                                                                      : scale.StatusText());
}
