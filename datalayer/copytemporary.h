#pragma once
#include <QString>

// The copy routines work on hidden temporaries beside the file they make or replace:
// ".<file>.<tag>.<hex>" (tags "part": a backup being written; "restore": a copy a restore or a
// compaction puts in place; "old": the database kept aside while they swap it), each with the
// journal the engine may leave beside it. While a routine works on one it holds it (an advisory
// lock that the system drops with the process), so that a start-up clean-up knows what is
// abandoned.

namespace copytemp {
inline const char *const Part = "part";
inline const char *const Incoming = "restore";
inline const char *const Aside = "old";
} // namespace copytemp

// A fresh temporary name beside path for the tag; no file has it.
QString NewCopyTemporary(const QString &path, const char *tag);

// Whether a file name is one the copy routines give their temporaries (their journals
// included); tag, when given, receives the tag and base the name of the file it belongs to.
bool IsCopyTemporary(const QString &fileName, QString *tag = nullptr, QString *base = nullptr);

// Holds a temporary for as long as it lives. Holding a file the process's own engine has
// open is harmless: the hold is a lock of another kind than the engine's.
class TemporaryHold {
public:
    TemporaryHold() = default;
    explicit TemporaryHold(const QString &path) { Take(path); }
    ~TemporaryHold() { Release(); }
    TemporaryHold(const TemporaryHold &) = delete;
    TemporaryHold &operator=(const TemporaryHold &) = delete;

    // Takes the hold without waiting; false when another holder has it or the file is missing.
    bool Take(const QString &path);
    // Must come before the file becomes the live database: closing the last handle of a file
    // drops every lock the engine of this process holds on it.
    void Release();
    bool Holding() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Whether some running program holds the temporary.
bool TemporaryHeld(const QString &path);

// Removes a file with the journal the engine may have left beside it.
void RemoveWithJournal(const QString &path);
// Flushes a file, or a folder's entries, to the disk; false when that failed.
bool SyncPath(const QString &path, bool folder);
