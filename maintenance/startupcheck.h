#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// What the program does with the database file before anyone logs in: clears what killed
// copies left, and finds out whether the file can be worked with at all.

// Removes the copy routines' temporaries in the folders given that no running program holds.
// An old database kept aside by a restore that never swapped goes back to being what it was;
// one kept aside by a restore that did swap is kept, and its path returned, until the new
// database has passed its check. liveDatabase is the database file the asides belong to.
QStringList RemoveCopyLeftovers(const QStringList &folders, const QString &liveDatabase, QStringList *removed = nullptr);

// A mark beside the database while a program works on it; left behind, it says that the last
// run did not end cleanly.
void MarkRunning(const QString &database);
void MarkEnded(const QString &database);
bool EndedUncleanly(const QString &database);

// Whether an engine error says that another program holds the file.
bool HeldElsewhere(const QString &engineText);
// What the user is told then.
QString OpenElsewhereText(const QString &database);

struct StartupFinding {
    enum State { Fine, Elsewhere, Damaged } state = Fine;
    QString problem; // Damaged: what is wrong, in the user's words
};

// The start-up: clears leftovers in the database's folder and in the backup folder's day
// folders, then opens conn (the login's connection, which stays open for it). After a clean end
// that is all; after a run that did not end cleanly the engine's quick check runs too, and
// the full check where a restore left the old database aside. When conn is on a server, only
// the clean-up runs: the file is not the books then.
StartupFinding CheckAtStartup(Connection &conn, const QString &backupFolder);

// Where a database that could not be used is kept when another takes its place:
// "损坏的数据库-<yyyy-MM-dd-HH-mm-ss>.mdb" beside it; it may hold rows written since the backup.
QString KeptDamagedPath(const QString &database);

// A backup that start-up recovery can offer.
struct RecoveryCandidate {
    QString path;
    QString day;  // its day folder's name
    QString name; // its file name
    QDateTime written;
};

// The newest backups of the backup folder's day folders (the exit copies and the automatic
// copies' folder among them) that pass the backup check, newest first by the time they were
// written, at most count; refused, when given, counts the backups looked at that did not pass.
QList<RecoveryCandidate> RecoveryCandidates(const QString &backupFolder, int count, int *refused = nullptr);
