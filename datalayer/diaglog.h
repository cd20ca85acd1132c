#pragma once
#include <QDateTime>
#include <QString>

// The diagnostic log: while "自动记录日志" is ticked in 系统选项, every error shown in the standard
// error box, every failed mail send and every refused or failed backup, restore, compaction and
// dealer refresh leaves one line (time, user, what happened) in log/yyyy-MM.log in the program
// folder. Files older than twelve months are removed. Nothing of the books is written there.

// Writes one line when the log is on; a log that cannot be written is dropped without a word, so
// that reporting a fault never becomes a fault of its own.
void LogProblem(const QString &what);

// The log file of a month, and whether a file name is a log older than twelve months at now.
QString DiagnosticLogFile(const QDate &month);
bool DiagnosticLogExpired(const QString &fileName, const QDate &today);
