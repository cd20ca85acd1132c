#pragma once
#include <QString>

class Connection;
class QWidget;

// What the program does when the engine says during work that the books are damaged.
enum class DamageRepair {
    Rebuilt,   // only what the rows can make again was damaged, and the books were made anew
    Restored,  // a checked backup was put in place
    NotFound,  // the check found nothing; the user was told and the books are as they were
    Ended,     // the user chose to end the program, every file as it was
};

// Finds out what the damage touches (FindDamage on the live file, its connection closed
// meanwhile). Rows intact: the books are rebuilt from them (the damaged file kept beside them)
// and the user is told so; rows damaged, or the rebuild failed: the user is told and the
// recovery window offers the checked backups of backupFolder.
DamageRepair RepairDamage(Connection &live, const QString &backupFolder, const QString &engineText, QWidget *owner);
