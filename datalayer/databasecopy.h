#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

class Connection;
struct sqlite3;
struct sqlite3_backup;

// Copies of the database go through the engine, never as the bytes of a file a connection
// holds. Each routine gives an empty text on success, else the reason in the user's words,
// and leaves every file it did not finish as it was. Names starting with "." are the
// routines' unfinished files, which no list shows.

// Writes an encrypted copy of the live database, keyed like it, under a temporary name beside
// target; checks it (opened with the key, integrity "ok", the program's tables) and only then
// renames it over target. The live connection stays open throughout. progress gets 0..100.
// stopped is asked while a server book is written, between its batches: true abandons the copy.
QString BackupDatabase(Connection &live, const QString &target, const std::function<void(int)> &progress = {},
                       const std::function<bool()> &stopped = {});

// The live file's backup made a few pages at a time on the connection's own thread, between
// other work on it (the engine's online backup): no step holds the connection for long, and what
// is written through the live connection meanwhile goes into the copy too, so the copy is the
// file as it stands when its last page is copied. The copy gets the live file's page size, key
// and salt. Finish() checks it as BackupDatabase does and gives it its name. Closing the live
// connection meanwhile (a restore) throws the copy away.
class SteppedBackup {
public:
    SteppedBackup(Connection &live, const QString &target);
    ~SteppedBackup(); // a copy not finished is thrown away
    SteppedBackup(const SteppedBackup &) = delete;
    SteppedBackup &operator=(const SteppedBackup &) = delete;

    // Copies up to pages pages. More: pages are left; Busy: a transaction is open on the live
    // connection, nothing was copied, and a later step goes on; Done: the copy is whole, or has
    // failed (Problem()).
    enum class Stepped { More, Busy, Done };
    Stepped Step(int pages);
    // The share of the pages copied, 0..100.
    int Percent() const;
    QString Problem() const { return m_problem; }
    // After the last step: flushes the copy, checks it on a connection of its own and renames it
    // over target. Uses no connection of the caller's, so it may run on a worker; Interrupt(),
    // from any thread, cuts the check short (the copy is then thrown away).
    QString Finish();
    void Interrupt();

private:
    void start();
    void abandon(const QString &problem);
    void closeCopy();

    Connection &m_live;
    QString m_target;
    QString m_temporary;
    struct Temporary;
    std::unique_ptr<Temporary> m_unfinished;
    sqlite3 *m_copy = nullptr;
    sqlite3_backup *m_backup = nullptr;
    bool m_started = false;
    bool m_copied = false;
    int m_percent = 0;
    QString m_problem;
    std::mutex m_mutex;
    sqlite3 *m_checking = nullptr; // the check's own handle while it runs, for Interrupt()
    bool m_interrupted = false;
};

// On a server (Connection::OnServer), the backup is the book written into the file, and the
// restore replaces the book's rows with the file's; compaction is the server's own business, so
// every path is then a file other than the live database.

// Puts the file source in place of the live database. The source is checked first; with
// backupFirst set, the live database is first backed up there (never over source) and
// nothing is restored when that fails. A checked copy of the source is made in the live
// file's folder, flushed, and renamed over the live file while the connection is closed and
// held; the connection is then opened exclusively again (bringing an older file up to the
// schema). If that fails the old file is put back.
// With keepReplaced set, the file replaced (with its journal, if a crash left one) is kept under
// that name instead of being removed, for a file that could not be used and may still hold rows.
QString RestoreDatabase(Connection &live, const QString &source, const QString &backupFirst = QString(),
                        const QString &keepReplaced = QString());

// Compacts a database file after the same checks: the engine writes every table anew into a
// checked copy beside it, with the pages new files get (an older file's small pages included),
// which then takes the file's place. The live database is copied through its own connection and
// swapped in as a restore does; any other file is copied, as it stands, on a connection of its
// own that keeps other programs out until the copy has replaced it. progress gets 0..100 as the
// steps are done (40 copied, 60 checked; the live file: 70 set aside, 80 replaced; 100 done).
QString CompactDatabase(Connection &live, const QString &path, const std::function<void(int)> &progress = {});

// Makes the live database anew from its rows when only what can be made from them is damaged
// (indexes, unused pages): the rows are read from the tables' own pages into a fresh file beside
// it, the indexes are made there, and the checked file is swapped in as a restore does. The
// damaged file is kept under keepReplaced when given. The live connection is held meanwhile.
QString RebuildFromRows(Connection &live, const QString &keepReplaced = QString());

// A book on a database server is copied by the server library, which this one cannot link: it
// installs these once at start. Backups of such a book are files all the same, checked and
// named as the file's are.
struct ServerBookCopies {
    // Writes the live server book into a new encrypted file at path; made runs once it exists.
    // progress hears the share of the rows written, 0..100; its false stops the copy.
    std::function<QString(Connection &live, const QString &path, const std::function<void()> &made,
                          const std::function<bool(int)> &progress)>
        write;
    // Puts the checked file source in place of the server book at conninfo, under the exclusive
    // lock; the caller has closed its own connection to the book first.
    std::function<QString(const QString &conninfo, const QString &source)> replace;
};
void SetServerBookCopies(ServerBookCopies copies);

// Whether two paths name the same file (or, for a file not there yet, the same place).
bool SameFile(const QString &a, const QString &b);
