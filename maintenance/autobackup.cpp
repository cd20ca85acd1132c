#include "maintenance/autobackup.h"

#include "widgets/dialogs.h"
#include "datalayer/inifile.h"
#include "datalayer/settings.h"
#include "maintenance/backupfolders.h"
#include "datalayer/databasecopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {
const QString kMdb = QStringLiteral(".mdb");

int monthNumber(const QDate &day)
{
    return day.year() * 12 + day.month() - 1;
}
} // namespace

QString AutoBackupFolder(const QString &backupFolder)
{
    return QDir(backupFolder).filePath(QStringLiteral("自动备份"));
}

QString AutoBackupFileName(const QDate &day)
{
    return DayFolderName(day) + kMdb;
}

QList<QDate> AutoBackupDates(const QString &backupFolder)
{
    QList<QDate> days;
    const QStringList files = QDir(AutoBackupFolder(backupFolder)).entryList({QStringLiteral("*.mdb")}, QDir::Files);
    for (const QString &name : files) {
        const QDate day = QDate::fromString(name.chopped(kMdb.size()), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid() && AutoBackupFileName(day) == name)
            days << day;
    }
    return days;
}

QList<QDate> ExpiredAutoBackups(const QList<QDate> &days, const QDate &today, int keepDays, int keepMonths)
{
    QMap<int, QDate> newestOfMonth;
    for (const QDate &day : days) {
        QDate &newest = newestOfMonth[monthNumber(day)];
        if (!newest.isValid() || day > newest)
            newest = day;
    }
    const QDate firstKeptDay = today.addDays(1 - keepDays);
    QList<QDate> expired;
    for (const QDate &day : days) {
        const bool recent = day >= firstKeptDay;
        const bool monthly = newestOfMonth.value(monthNumber(day)) == day &&
                             monthNumber(today) - monthNumber(day) < keepMonths;
        if (!recent && !monthly)
            expired << day;
    }
    return expired;
}

AutoBackupOutcome MakeAutoBackup(Connection &live, const QString &backupFolder, bool mayMakeFolder,
                                 const QDate &today, int keepDays, int keepMonths)
{
    AutoBackupOutcome out;
    if (backupFolder.trimmed().isEmpty()) {
        out.problem = QStringLiteral("请先选择备份目录");
        return out;
    }
    if (!QFileInfo(backupFolder).isDir() && !(mayMakeFolder && QDir().mkpath(backupFolder))) {
        out.problem = QStringLiteral("备份目录不存在：") + backupFolder;
        return out;
    }
    const QString folder = AutoBackupFolder(backupFolder);
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        out.problem = QStringLiteral("无法创建备份目录 ") + folder;
        return out;
    }
    const QString target = QDir(folder).filePath(AutoBackupFileName(today));
    if (!QFileInfo(target).isFile()) {
        out.problem = BackupDatabase(live, target);
        if (!out.problem.isEmpty())
            return out; // the older copies stay until a new one stands
        out.made = true;
    }
    for (const QDate &day : ExpiredAutoBackups(AutoBackupDates(backupFolder), today, keepDays, keepMonths)) {
        const QString path = QDir(folder).filePath(AutoBackupFileName(day));
        if (QFile::remove(path))
            out.deleted << path;
    }
    return out;
}

AutoBackupOutcome DailyBackup(Connection &live, IniFile &settings, QWidget *owner)
{
    const QDate today = QDate::currentDate();
    const QString folder = BackupFolder(settings);
    const bool ownFolder = QDir::cleanPath(folder) == QDir::cleanPath(DefaultBackupFolder());
    AutoBackupOutcome out =
        MakeAutoBackup(live, folder, ownFolder, today, AutoBackupDays(settings), AutoBackupMonths(settings));
    const QString day = DayFolderName(today);
    if (!out.problem.isEmpty() && AutoBackupReported(settings) != day) {
        SetAutoBackupReported(settings, day);
        Dialogs::ShowError(owner, QStringLiteral("今天的自动备份没有完成：") + out.problem +
                                      QStringLiteral("\n程序照常运行；请在“数据库 → 备份与还原”中检查备份目录。"));
    }
    return out;
}
