/*
 * Reads the 小票打印 section of config.ini into ReceiptSettings and writes single keys back. The mode
 * is stored as its display name from ReceiptModeNames, so that list's order must match the enum's.
 */
#include "printing/receiptsettings.h"

#include "datalayer/inifile.h"
#include "datalayer/programfolder.h"

QStringList ReceiptModeNames()
{
    return {QStringLiteral("关闭"), QStringLiteral("网络"), QStringLiteral("设备"), QStringLiteral("系统打印机")};
}

QString ReceiptModeName(ReceiptMode mode)
{
    // Indexes the name list by the enum's value, which holds only while both keep the same order.
    return ReceiptModeNames().at(static_cast<int>(mode));
}

ReceiptSettings ReadReceiptSettings(const IniFile &ini)
{
    auto text = [&ini](const QString &key) { return ini.ReadString(ReceiptKey::Section, key).trimmed(); };
    ReceiptSettings s;
    // Text such as "网络" gives index 1, Network; empty or unknown text gives -1 and reads as Off.
    const int mode = ReceiptModeNames().indexOf(text(ReceiptKey::Mode));
    s.mode = mode < 0 ? ReceiptMode::Off : static_cast<ReceiptMode>(mode);
    s.host = text(ReceiptKey::Host);
    bool ok = false;
    const int port = text(ReceiptKey::Port).toInt(&ok);
    // "0", "65536" and "abc" all fall back to kRawPrinterPort.
    s.port = ok && port > 0 && port < 65536 ? port : kRawPrinterPort;
    s.device = text(ReceiptKey::Device);
    // Any text but exactly "80", empty included, gives 58.
    s.paperWidth = text(ReceiptKey::PaperWidth) == QStringLiteral("80") ? 80 : 58;
    s.printAfterSale = ini.ReadBool(ReceiptKey::Section, ReceiptKey::PrintAfterSale, false);
    s.drawer = ini.ReadBool(ReceiptKey::Section, ReceiptKey::Drawer, false);
    s.shopName = text(ReceiptKey::ShopName);
    s.shopAddress = text(ReceiptKey::ShopAddress);
    s.phone = text(ReceiptKey::Phone);
    s.footer = text(ReceiptKey::Footer);
    return s;
}

bool WriteReceiptSetting(IniFile &ini, const QString &key, const QString &value)
{
    return ini.WriteString(ReceiptKey::Section, key, value);
}

QString ReceiptSettingsFile()
{
    return DataPath(QStringLiteral("config.ini"));
}

ReceiptSettings CurrentReceiptSettings()
{
    return ReadReceiptSettings(IniFile(ReceiptSettingsFile()));
}
