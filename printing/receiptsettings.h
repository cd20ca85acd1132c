#pragma once
#include <QString>
#include <QStringList>

class IniFile;

// config.ini section 小票打印: where receipts go and what stands on them.
namespace ReceiptKey {
inline const QString Section = QStringLiteral("小票打印");
inline const QString Mode = QStringLiteral("方式");
inline const QString Host = QStringLiteral("地址");
inline const QString Port = QStringLiteral("端口");
inline const QString Device = QStringLiteral("设备");
inline const QString PaperWidth = QStringLiteral("纸宽");
inline const QString PrintAfterSale = QStringLiteral("出售后打印");
inline const QString Drawer = QStringLiteral("钱箱");
inline const QString ShopName = QStringLiteral("店名");
inline const QString ShopAddress = QStringLiteral("店址");
inline const QString Phone = QStringLiteral("电话");
inline const QString Footer = QStringLiteral("页脚");
} // namespace ReceiptKey

// The values of 方式, as stored and as the options page lists them.
enum class ReceiptMode { Off, Network, Device, SystemPrinter };
QStringList ReceiptModeNames(); // "关闭", "网络", "设备", "系统打印机", in the enum's order
QString ReceiptModeName(ReceiptMode mode);

inline constexpr int kRawPrinterPort = 9100;

struct ReceiptSettings {
    ReceiptMode mode = ReceiptMode::Off;
    QString host;
    int port = kRawPrinterPort;
    QString device;
    int paperWidth = 58; // mm: 58 or 80
    bool printAfterSale = false;
    bool drawer = false;
    QString shopName, shopAddress, phone, footer;

    // Characters of the printer's standard font across the paper: 32 on 58 mm, 48 on 80 mm.
    int Columns() const { return paperWidth == 80 ? 48 : 32; }
};

// Reads the section; an unknown mode reads as off, an unusable port as 9100, a width other
// than 80 as 58.
ReceiptSettings ReadReceiptSettings(const IniFile &ini);
// The config.ini the program reads its settings from.
QString ReceiptSettingsFile();
// The settings as that file holds them now.
ReceiptSettings CurrentReceiptSettings();
// Each key on its own, written at once as the options page changes it; false when not written.
bool WriteReceiptSetting(IniFile &ini, const QString &key, const QString &value);
