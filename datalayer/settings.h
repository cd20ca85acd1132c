#pragma once
#include <QString>

class IniFile;

// Every section and key of config.ini. Some keys are also the captions of the check boxes
// that show them, so a caption and its key always read the same.
namespace ConfigKey {
inline const QString LoginSection = QStringLiteral("登陆用户");
inline const QString UserName = QStringLiteral("用户名");
inline const QString Permission = QStringLiteral("权限");

inline const QString SkinSection = QStringLiteral("界面选择");
inline const QString SkinFile = QStringLiteral("路径");

inline const QString BackupSection = QStringLiteral("设置");
inline const QString BackupOnExit = QStringLiteral("退出备份数据");
inline const QString BackupFolder = QStringLiteral("备份路径");
inline const QString BackupBeforeRestore = QStringLiteral("还原前先备份");
inline const QString AutoBackupDays = QStringLiteral("自动备份保留天数");
inline const QString AutoBackupMonths = QStringLiteral("自动备份保留月数");
inline const QString AutoBackupBudget = QStringLiteral("自动备份空间上限"); // in GB
inline const QString AutoBackupReported = QStringLiteral("自动备份失败提示日期");
inline const QString DailyCheckDay = QStringLiteral("数据库检查日期");

inline const QString OptionsSection = QStringLiteral("选项");
inline const QString AutoNumber = QStringLiteral("自动编号");
inline const QString BlendAutoNumber = QStringLiteral("配茶自动编号");

inline const QString DealerSection = QStringLiteral("经销商查询");
inline const QString DealerSource = QStringLiteral("远程数据源");

inline const QString ScaleSection = QStringLiteral("电子秤");
inline const QString ScalePort = QStringLiteral("端口");
inline const QString ScaleBaudRate = QStringLiteral("波特率");
inline const QString ScaleDataBits = QStringLiteral("数据位");
inline const QString ScaleParity = QStringLiteral("校验");
inline const QString ScaleStopBits = QStringLiteral("停止位");
inline const QString ScaleProtocolKey = QStringLiteral("协议");
inline const QString DiagnosticLog = QStringLiteral("自动记录日志"); // in BackupSection
} // namespace ConfigKey

// The skin used while config.ini names none.
inline const QString DefaultSkinFile = QStringLiteral("skin0076.skn");

// What the user is told when a setting cannot be written ("无法保存设置: " and the file).
QString SettingsNotSaved(const IniFile &ini);

// Typed accessors with their defaults; each setter returns false when nothing was written.

// The user who last logged in; empty when nobody has.
QString LoginUserName(const IniFile &ini);
bool SetLoginUserName(IniFile &ini, const QString &userName);

// That user's permission text; empty when nobody has logged in.
QString LoginPermission(const IniFile &ini);
bool SetLoginPermission(IniFile &ini, const QString &permission);

// The skin file name inside skins/.
QString SkinFileName(const IniFile &ini);
bool SetSkinFileName(IniFile &ini, const QString &fileName);

// Whether closing the program offers the exit backup ticked.
bool BackupOnExit(const IniFile &ini);
bool SetBackupOnExit(IniFile &ini, bool on);

// bakdata/ in the data folder, the backup folder while none is chosen.
QString DefaultBackupFolder();
// The folder exit backups go to: the stored folder, or DefaultBackupFolder() when none is stored.
QString BackupFolder(const IniFile &ini);
bool SetBackupFolder(IniFile &ini, const QString &folder);

// Whether a restore first backs up the database it replaces.
bool BackupBeforeRestore(const IniFile &ini);
bool SetBackupBeforeRestore(IniFile &ini, bool on);

// Whether stock intake numbers new lots itself.
bool AutoNumber(const IniFile &ini);
bool SetAutoNumber(IniFile &ini, bool on);

// Whether the blending tab numbers new blends itself.
bool BlendAutoNumber(const IniFile &ini);
bool SetBlendAutoNumber(IniFile &ini, bool on);

// The ODBC connection string of the dealer directory's server; empty (the default): no refresh.
QString DealerSource(const IniFile &ini);

// A whole-number setting's allowed range and its default.
struct SettingRange {
    int low, high, fallback;
};
inline constexpr SettingRange AutoBackupDaysRange{1, 3650, 30};
inline constexpr SettingRange AutoBackupMonthsRange{0, 120, 12};
inline constexpr SettingRange AutoBackupBudgetRange{1, 1000, 3}; // GB

// How many days of daily automatic copies are kept.
int AutoBackupDays(const IniFile &ini);
bool SetAutoBackupDays(IniFile &ini, int days);
// For how many months the last automatic copy of each month is kept.
int AutoBackupMonths(const IniFile &ini);
bool SetAutoBackupMonths(IniFile &ini, int months);
// How many GB the automatic copies may take before the oldest daily ones are thinned.
int AutoBackupBudgetGb(const IniFile &ini);
bool SetAutoBackupBudgetGb(IniFile &ini, int gigabytes);
// The day a failed automatic backup was last reported ("yyyy-MM-dd"); empty when never.
QString AutoBackupReported(const IniFile &ini);
bool SetAutoBackupReported(IniFile &ini, const QString &day);
// The day the books last passed the daily quick check ("yyyy-MM-dd"); empty when never.
QString DailyCheckDay(const IniFile &ini);
bool SetDailyCheckDay(IniFile &ini, const QString &day);
// Whether the diagnostic log ("自动记录日志") is on; off when absent.
bool DiagnosticLogOn(const IniFile &ini);
bool SetDiagnosticLogOn(IniFile &ini, bool on);
