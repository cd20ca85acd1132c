/*
 * Reads the scale's connection settings from one ini section and writes them back, holding every
 * value to a known set. A number must parse and appear in its allowed list, and parity must be one
 * of the parity names. The protocol goes through ScaleProtocolFromName. A missing or odd value
 * leaves the default from ScaleSettings's initialisers, and writing goes key by key in a fixed
 * order.
 */
#include "scale/scalesettings.h"

#include "datalayer/inifile.h"
#include "datalayer/settings.h"

namespace {

int readNumber(const IniFile &ini, const QString &key, int fallback, const QList<int> &allowed)
{
    bool ok = false;
    // Read as text and parsed here, so an empty key, "abc" or an unlisted 9601 all give the
    // fallback rather than zero.
    const int n = ini.ReadString(ConfigKey::ScaleSection, key, QString()).trimmed().toInt(&ok);
    return ok && allowed.contains(n) ? n : fallback;
}

} // namespace

const QStringList &ScaleParityNames()
{
    static const QStringList names{QStringLiteral("无"), QStringLiteral("奇"), QStringLiteral("偶")};
    return names;
}

const QList<int> &ScaleBaudRates()
{
    static const QList<int> rates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return rates;
}

ScaleSettings ReadScaleSettings(const IniFile &ini)
{
    ScaleSettings s;
    const QString &section = ConfigKey::ScaleSection;
    s.port = ini.ReadString(section, ConfigKey::ScalePort, QString()).trimmed();
    s.baudRate = readNumber(ini, ConfigKey::ScaleBaudRate, s.baudRate, ScaleBaudRates());
    s.dataBits = readNumber(ini, ConfigKey::ScaleDataBits, s.dataBits, {5, 6, 7, 8});
    s.stopBits = readNumber(ini, ConfigKey::ScaleStopBits, s.stopBits, {1, 2});
    // The current default is the fallback, so a missing key keeps it; a text that is not one of
    // the parity names leaves it too.
    const QString parity = ini.ReadString(section, ConfigKey::ScaleParity, s.parity).trimmed();
    if (ScaleParityNames().contains(parity))
        s.parity = parity;
    s.protocol = ScaleProtocolFromName(ini.ReadString(section, ConfigKey::ScaleProtocolKey, QString()));
    return s;
}

bool WriteScaleSettings(IniFile &ini, const ScaleSettings &s)
{
    const QString &section = ConfigKey::ScaleSection;
    // The && chain stops at the first false. A failure on the parity key, for example, leaves the
    // stop bits and protocol unwritten while port, baud rate and data bits are already written.
    return ini.WriteString(section, ConfigKey::ScalePort, s.port) &&
           ini.WriteString(section, ConfigKey::ScaleBaudRate, QString::number(s.baudRate)) &&
           ini.WriteString(section, ConfigKey::ScaleDataBits, QString::number(s.dataBits)) &&
           ini.WriteString(section, ConfigKey::ScaleParity, s.parity) &&
           ini.WriteString(section, ConfigKey::ScaleStopBits, QString::number(s.stopBits)) &&
           ini.WriteString(section, ConfigKey::ScaleProtocolKey, ScaleProtocolName(s.protocol));
}
