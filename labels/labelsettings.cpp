/*
 * Reads and writes the 标签 and 条码规则 sections of an IniFile. Every value read falls back to its
 * default when missing or not one the program knows, so callers always get a usable LabelSettings.
 * Rules are stored one per numbered key as six fields joined by '|', read in order until the first
 * empty key, and the presets stand in only while nothing at all is stored.
 */
#include "labels/labelsettings.h"

#include "datalayer/inifile.h"
#include "datalayer/programfolder.h"

QStringList LabelModeNames()
{
    return {QStringLiteral("关闭"), QStringLiteral("小票打印机"), QStringLiteral("标签打印机"), QStringLiteral("系统打印机"),
            QStringLiteral("PDF文件")};
}

QStringList LabelSizeNames()
{
    return {QStringLiteral("40×30"), QStringLiteral("50×30"), QStringLiteral("60×40")};
}

QSizeF LabelSizeOf(const QString &name)
{
    // "50×30" splits into 50 and 30; any name not in the list, even a well-formed one, gives
    // 40×30.
    const QStringList mm = name.split(u'×');
    if (mm.size() != 2 || !LabelSizeNames().contains(name))
        return {40, 30};
    return {mm.at(0).toDouble(), mm.at(1).toDouble()};
}

ScanRule LabelSettings::OwnRule() const
{
    // An EAN-13 rule depends on the prefix and the 条码内容 choice; a Code 128 one on the prefix
    // alone.
    return symbology == LabelSymbology::Ean13 ? OwnEanRule(prefix, content) : OwnCode128Rule(prefix);
}

QString OwnPrefixProblem(const QString &prefix)
{
    // After the length check the prefix is tested in an EAN weight rule whatever content is
    // chosen, so one prefix stands for both.
    if (prefix.size() < 1 || prefix.size() > 2)
        return QStringLiteral("本店标签的前缀应为 1 到 2 位数字");
    return RuleProblem(OwnEanRule(prefix, EanContent::Weight));
}

LabelSettings ReadLabelSettings(const IniFile &ini)
{
    auto text = [&ini](const QString &key) { return ini.ReadString(LabelKey::Section, key).trimmed(); };
    LabelSettings s;
    // The mode is stored as its name; an unknown name gives index -1 and so Off.
    const int mode = LabelModeNames().indexOf(text(LabelKey::Mode));
    s.mode = mode < 0 ? LabelMode::Off : static_cast<LabelMode>(mode);
    s.host = text(LabelKey::Host);
    bool ok = false;
    const int port = text(LabelKey::Port).toInt(&ok);
    // A missing, non-numeric or out-of-range port reads as 9100.
    s.port = ok && port > 0 && port < 65536 ? port : 9100;
    s.printer = text(LabelKey::Printer);
    s.pdfFolder = text(LabelKey::PdfFolder);
    if (LabelSizeNames().contains(text(LabelKey::Size)))
        s.size = text(LabelKey::Size);
    s.symbology = text(LabelKey::Symbology) == QStringLiteral("Code 128") ? LabelSymbology::Code128 : LabelSymbology::Ean13;
    s.content = text(LabelKey::EanContent) == QStringLiteral("金额") ? EanContent::Amount : EanContent::Weight;
    // A prefix OwnPrefixProblem refuses, including an empty one, leaves the default "2".
    if (const QString prefix = text(LabelKey::Prefix); OwnPrefixProblem(prefix).isEmpty())
        s.prefix = prefix;
    s.jinLiang = ini.ReadBool(LabelKey::Section, LabelKey::JinLiang, false);
    return s;
}

LabelSettings CurrentLabelSettings()
{
    return ReadLabelSettings(IniFile(DataPath(QStringLiteral("config.ini"))));
}

QString RuleLine(const ScanRule &rule)
{
    return QStringList{rule.name, rule.prefixes, rule.layout, QString::number(rule.weightDecimals),
                       QString::number(rule.amountDecimals), rule.enabled ? QStringLiteral("1") : QStringLiteral("0")}
        .join(u'|');
}

std::optional<ScanRule> RuleFromLine(const QString &line)
{
    const QStringList parts = line.split(u'|');
    if (parts.size() != 6)
        return std::nullopt;
    bool okW = false, okA = false;
    // Any 启用 text other than "0" reads as enabled.
    ScanRule rule{parts[0].trimmed(), parts[1].trimmed(), parts[2].trimmed(), parts[3].toInt(&okW), parts[4].toInt(&okA),
                  parts[5].trimmed() != QStringLiteral("0")};
    if (!okW || !okA)
        return std::nullopt;
    return rule;
}

std::vector<ScanRule> ReadScanRules(const IniFile &ini)
{
    std::vector<ScanRule> rules;
    // The keys 规则1, 规则2, ... are read until the first one that is empty.
    for (int n = 1;; ++n) {
        const QString line = ini.ReadString(LabelKey::RulesSection, QStringLiteral("规则") + QString::number(n));
        if (line.isEmpty())
            break;
        // a line edited by hand into something unreadable is left out, the others still read
        if (const auto rule = RuleFromLine(line))
            rules.push_back(*rule);
    }
    // The presets are returned only when 规则1 itself is empty; stored lines that all fail to read
    // give an empty list instead.
    return rules.empty() && ini.ReadString(LabelKey::RulesSection, QStringLiteral("规则1")).isEmpty() ? PresetRules()
                                                                                                     : rules;
}

std::vector<ScanRule> CurrentScanRules()
{
    return ReadScanRules(IniFile(DataPath(QStringLiteral("config.ini"))));
}

bool WriteScanRules(IniFile &ini, const std::vector<ScanRule> &rules)
{
    int n = 0;
    for (const ScanRule &rule : rules)
        if (!ini.WriteString(LabelKey::RulesSection, QStringLiteral("规则") + QString::number(++n), RuleLine(rule)))
            return false;
    // the list ends at the first empty line: one left from a longer list is emptied
    const QString next = QStringLiteral("规则") + QString::number(n + 1);
    // Only key n+1 needs emptying, since reading stops there; older keys beyond it stay in the
    // file but are never read.
    return ini.ReadString(LabelKey::RulesSection, next).isEmpty() || ini.WriteString(LabelKey::RulesSection, next, {});
}
