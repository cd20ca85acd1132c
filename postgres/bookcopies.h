#pragma once
#include <QString>
#include <functional>

class PgConnection;

// Lets the backup, the exit and automatic backups and the restore of maintenance/ work on a book
// on the server: the backup writes the book into a checked file of the file engine's kind, the
// restore puts a checked file in place of the book's rows. Called once at start, and by tests.
void InstallServerBookCopies();

// Runs work on a connection of its own to the server at conninfo (the counter's own is not
// used, so it can be closed meanwhile); the reason when the server cannot be reached.
QString RunOnServer(const QString &conninfo, const std::function<QString(PgConnection &)> &work);
