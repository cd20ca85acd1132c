#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class Connection;
class IniFile;
class QWidget;

// The automatic copies: one a day, made at the day's first start, as "<date>.mdb" in a folder
// of their own inside the backup folder, so that pruning them can never reach a copy the user
// made (those live in the day folders).

// "自动备份": the automatic copies' folder inside the backup folder.
QString AutoBackupFolder(const QString &backupFolder);
// The automatic copy of a day inside that folder, such as "2026-12-13.mdb".
QString AutoBackupFileName(const QDate &day);
// The days whose automatic copies a backup folder holds; files named otherwise are not ours.
QList<QDate> AutoBackupDates(const QString &backupFolder);

// Of the automatic copies of the given days, those to delete on today: kept are the copies of
// the last keepDays days (today included), the newest copy of each of the last keepMonths
// months (this month included) and any dated after today.
QList<QDate> ExpiredAutoBackups(const QList<QDate> &days, const QDate &today, int keepDays, int keepMonths);

struct AutoBackupOutcome {
    bool made = false;    // today's copy was written now
    QString problem;      // why today's copy is missing, in the user's words; empty when none
    QStringList deleted;  // the expired copies removed
};

// Makes today's checked copy of the live database unless there is one, and only then deletes
// the expired automatic copies. A backup folder that is not there is made only when
// mayMakeFolder (the program's own bakdata/); otherwise it is a problem (a stick not plugged in).
AutoBackupOutcome MakeAutoBackup(Connection &live, const QString &backupFolder, bool mayMakeFolder,
                                 const QDate &today, int keepDays, int keepMonths);

// The start-up run with the settings of config.ini: a problem is shown at most once a day,
// and the program goes on either way.
AutoBackupOutcome DailyBackup(Connection &live, IniFile &settings, QWidget *owner);
