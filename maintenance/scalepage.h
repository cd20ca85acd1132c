#pragma once
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
struct ScaleSettings;

// The options page "电子秤": how the scale is reached, the serial ports present and the live
// reading. A change is written to config.ini and applied to the running scale at once.
class ScalePage : public QWidget {
    Q_OBJECT
public:
    explicit ScalePage(QWidget *parent = nullptr);

    QComboBox *ComboBox_port;     // a device path; the empty choice: no scale
    QPushButton *Button_ports;    // "刷新端口"
    QComboBox *ComboBox_baud;
    QComboBox *ComboBox_databits;
    QComboBox *ComboBox_parity;
    QComboBox *ComboBox_stopbits;
    QComboBox *ComboBox_protocol;
    QLabel *Label_reading;        // the live reading

    // Shows what config.ini holds and the ports present.
    void Load();

public slots:
    // Takes the choices on the page: writes them and applies them to the scale.
    void Apply();

private:
    void listPorts();
    void showReading();
    void show(const ScaleSettings &settings);
    bool m_loading = false;
};
