#pragma once
#include "labels/labelcodes.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

class IniFile;

// config.ini section 标签: where packed bags' labels go and what their barcode holds.
namespace LabelKey {
inline const QString Section = QStringLiteral("标签");
inline const QString Mode = QStringLiteral("方式");
inline const QString Host = QStringLiteral("地址");
inline const QString Port = QStringLiteral("端口");
inline const QString Printer = QStringLiteral("打印机");
inline const QString PdfFolder = QStringLiteral("PDF目录");
inline const QString Size = QStringLiteral("尺寸");
inline const QString Symbology = QStringLiteral("条码");
inline const QString EanContent = QStringLiteral("条码内容");
inline const QString Prefix = QStringLiteral("前缀");
inline const QString JinLiang = QStringLiteral("斤两");
// Section 条码规则: 规则1, 规则2, ... each "名称|前缀|格式|重量小数|金额小数|启用".
inline const QString RulesSection = QStringLiteral("条码规则");
} // namespace LabelKey

// Where a label goes: off; as a raster image (GS v 0) to the receipt printer the 小票打印 page sets
// up, for sticker rolls; to a label printer on raw TCP (TSPL); to a printer of the system (CUPS);
// or as a PDF file into a folder.
enum class LabelMode { Off, ReceiptPrinter, LabelPrinter, SystemPrinter, Pdf };
QStringList LabelModeNames(); // "关闭", "小票打印机", "标签打印机", "系统打印机", "PDF文件"

// The label stocks the layout is drawn for, in mm.
QStringList LabelSizeNames(); // "40×30", "50×30", "60×40"
QSizeF LabelSizeOf(const QString &name);

struct LabelSettings {
    LabelMode mode = LabelMode::Off;
    QString host;
    int port = 9100;
    QString printer;   // a system printer's name; empty: the default
    QString pdfFolder; // empty: the data folder's labels/
    QString size = QStringLiteral("40×30");
    LabelSymbology symbology = LabelSymbology::Ean13;
    EanContent content = EanContent::Weight;
    QString prefix = QStringLiteral("2");
    bool jinLiang = false; // the weight in 斤 and 两 as well

    QSizeF SizeMm() const { return LabelSizeOf(size); }
    // The layout the program's own labels are written in.
    ScanRule OwnRule() const;
};

// Reads the section; anything unknown reads as its default, a prefix RuleProblem refuses as "2".
LabelSettings ReadLabelSettings(const IniFile &ini);
LabelSettings CurrentLabelSettings();
// Why a prefix cannot stand for the program's own labels (1 or 2 digits, starting with 2), or empty.
QString OwnPrefixProblem(const QString &prefix);

// The rules the counter reads scans by, in order; the presets while none are stored.
std::vector<ScanRule> ReadScanRules(const IniFile &ini);
std::vector<ScanRule> CurrentScanRules();
// Stores the rules in place of those stored; false when the file cannot take them.
bool WriteScanRules(IniFile &ini, const std::vector<ScanRule> &rules);
// One rule as its line is stored, and back (nullopt for a line that does not read).
QString RuleLine(const ScanRule &rule);
std::optional<ScanRule> RuleFromLine(const QString &line);
