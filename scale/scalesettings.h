#pragma once
#include "scale/scalereading.h"

#include <QString>
#include <QStringList>

class IniFile;

// How the scale is reached: config.ini, section 电子秤.
struct ScaleSettings {
    QString port;           // a device path; empty: no scale
    int baudRate = 9600;
    int dataBits = 8;
    QString parity = QStringLiteral("无"); // 无, 奇 or 偶
    int stopBits = 1;
    ScaleProtocol protocol = ScaleProtocol::Continuous;

    bool operator==(const ScaleSettings &) const = default;
};

// The texts the settings take, in the order the settings page offers them.
const QStringList &ScaleParityNames();
const QList<int> &ScaleBaudRates();

// What config.ini holds; a value it cannot use gives that key's default.
ScaleSettings ReadScaleSettings(const IniFile &ini);
// False, with some keys perhaps unwritten, when config.ini cannot take a value.
bool WriteScaleSettings(IniFile &ini, const ScaleSettings &settings);
