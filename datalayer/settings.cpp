/*
 * Reads and writes the program's config.ini settings through the IniFile the caller passes in,
 * with no state of its own. Each getter names a section, a key and the value used when nothing is
 * stored. Each setter hands its value to IniFile and returns the result of that write. Three cases
 * go beyond a plain read: the backup folder falls back to DefaultBackupFolder(), the dealer source
 * is trimmed, and the three retention numbers are parsed from text and checked against their
 * SettingRange.
 */
#include "datalayer/settings.h"

#include "datalayer/inifile.h"
#include "datalayer/programfolder.h"

QString SettingsNotSaved(const IniFile &ini)
{
    return QStringLiteral("无法保存设置: ") + ini.FileName();
}

QString LoginUserName(const IniFile &ini)
{
    return ini.ReadString(ConfigKey::LoginSection, ConfigKey::UserName, QString());
}

bool SetLoginUserName(IniFile &ini, const QString &userName)
{
    return ini.WriteString(ConfigKey::LoginSection, ConfigKey::UserName, userName);
}

QString LoginPermission(const IniFile &ini)
{
    return ini.ReadString(ConfigKey::LoginSection, ConfigKey::Permission, QString());
}

bool SetLoginPermission(IniFile &ini, const QString &permission)
{
    return ini.WriteString(ConfigKey::LoginSection, ConfigKey::Permission, permission);
}

QString SkinFileName(const IniFile &ini)
{
    return ini.ReadString(ConfigKey::SkinSection, ConfigKey::SkinFile, DefaultSkinFile);
}

bool SetSkinFileName(IniFile &ini, const QString &fileName)
{
    return ini.WriteString(ConfigKey::SkinSection, ConfigKey::SkinFile, fileName);
}

bool BackupOnExit(const IniFile &ini)
{
    return ini.ReadBool(ConfigKey::BackupSection, ConfigKey::BackupOnExit, false);
}

bool SetBackupOnExit(IniFile &ini, bool on)
{
    return ini.WriteBool(ConfigKey::BackupSection, ConfigKey::BackupOnExit, on);
}

QString DefaultBackupFolder()
{
    // DataPath builds the default from "bakdata/", so the default follows wherever DataPath puts
    // the data folder.
    return DataPath(QStringLiteral("bakdata/"));
}

QString BackupFolder(const IniFile &ini)
{
    const QString folder = ini.ReadString(ConfigKey::BackupSection, ConfigKey::BackupFolder, QString());
    // An empty stored value means no folder was chosen, so writing an empty string through
    // SetBackupFolder brings back the default.
    return folder.isEmpty() ? DefaultBackupFolder() : folder;
}

bool SetBackupFolder(IniFile &ini, const QString &folder)
{
    return ini.WriteString(ConfigKey::BackupSection, ConfigKey::BackupFolder, folder);
}

bool BackupBeforeRestore(const IniFile &ini)
{
    return ini.ReadBool(ConfigKey::BackupSection, ConfigKey::BackupBeforeRestore, false);
}

bool SetBackupBeforeRestore(IniFile &ini, bool on)
{
    return ini.WriteBool(ConfigKey::BackupSection, ConfigKey::BackupBeforeRestore, on);
}

bool AutoNumber(const IniFile &ini)
{
    return ini.ReadBool(ConfigKey::OptionsSection, ConfigKey::AutoNumber, false);
}

bool SetAutoNumber(IniFile &ini, bool on)
{
    return ini.WriteBool(ConfigKey::OptionsSection, ConfigKey::AutoNumber, on);
}

bool BlendAutoNumber(const IniFile &ini)
{
    return ini.ReadBool(ConfigKey::OptionsSection, ConfigKey::BlendAutoNumber, false);
}

bool SetBlendAutoNumber(IniFile &ini, bool on)
{
    return ini.WriteBool(ConfigKey::OptionsSection, ConfigKey::BlendAutoNumber, on);
}

QString DealerSource(const IniFile &ini)
{
    // Trimming makes a value of only spaces come back empty, which the header treats as "no
    // refresh".
    return ini.ReadString(ConfigKey::DealerSection, ConfigKey::DealerSource, QString()).trimmed();
}

namespace {
// A stored whole number inside [low, high]; anything else (absent, typed by hand) gives fallback.
int readBounded(const IniFile &ini, const QString &key, const SettingRange &range)
{
    // Every ranged setting lives in BackupSection, so the section is fixed here rather than passed
    // in.
    bool ok = false;
    // Reading text rather than a number lets a hand-edited value be rejected: "45 " trims to 45,
    // while "abc" makes toInt fail.
    const int value = ini.ReadString(ConfigKey::BackupSection, key, QString()).trimmed().toInt(&ok);
    // An out-of-range value gives the fallback instead of the nearest bound. With days in 1 to
    // 3650 and fallback 30, a stored 0 reads as 30, not 1.
    return ok && value >= range.low && value <= range.high ? value : range.fallback;
}
} // namespace

int AutoBackupDays(const IniFile &ini)
{
    return readBounded(ini, ConfigKey::AutoBackupDays, AutoBackupDaysRange);
}

bool SetAutoBackupDays(IniFile &ini, int days)
{
    // No range check happens on write. SetAutoBackupDays(ini, 5000) stores 5000, yet
    // AutoBackupDays then returns 30.
    return ini.WriteString(ConfigKey::BackupSection, ConfigKey::AutoBackupDays, QString::number(days));
}

int AutoBackupMonths(const IniFile &ini)
{
    // The months range starts at 0, so a stored 0 is kept as 0 rather than replaced by the
    // fallback of 12.
    return readBounded(ini, ConfigKey::AutoBackupMonths, AutoBackupMonthsRange);
}

bool SetAutoBackupMonths(IniFile &ini, int months)
{
    return ini.WriteString(ConfigKey::BackupSection, ConfigKey::AutoBackupMonths, QString::number(months));
}

int AutoBackupBudgetGb(const IniFile &ini)
{
    return readBounded(ini, ConfigKey::AutoBackupBudget, AutoBackupBudgetRange);
}

bool SetAutoBackupBudgetGb(IniFile &ini, int gigabytes)
{
    return ini.WriteString(ConfigKey::BackupSection, ConfigKey::AutoBackupBudget, QString::number(gigabytes));
}

QString AutoBackupReported(const IniFile &ini)
{
    return ini.ReadString(ConfigKey::BackupSection, ConfigKey::AutoBackupReported, QString());
}

bool SetAutoBackupReported(IniFile &ini, const QString &day)
{
    return ini.WriteString(ConfigKey::BackupSection, ConfigKey::AutoBackupReported, day);
}

QString DailyCheckDay(const IniFile &ini)
{
    return ini.ReadString(ConfigKey::BackupSection, ConfigKey::DailyCheckDay, QString());
}

bool SetDailyCheckDay(IniFile &ini, const QString &day)
{
    return ini.WriteString(ConfigKey::BackupSection, ConfigKey::DailyCheckDay, day);
}

bool DiagnosticLogOn(const IniFile &ini)
{
    // The diagnostic log flag is read from BackupSection, not from OptionsSection.
    return ini.ReadBool(ConfigKey::BackupSection, ConfigKey::DiagnosticLog, false);
}

bool SetDiagnosticLogOn(IniFile &ini, bool on)
{
    return ini.WriteBool(ConfigKey::BackupSection, ConfigKey::DiagnosticLog, on);
}
