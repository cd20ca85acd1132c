#include "maintenance/startupcheck.h"

#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/query.h"
#include "maintenance/backupfolders.h"
#include "datalayer/copytemporary.h"
#include "datalayer/databasecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

const QString kJournal = QStringLiteral("-journal");

fs::path fsPath(const QString &path)
{
    return fs::path(path.toStdU16String());
}

bool sameInode(const QString &a, const QString &b)
{
    std::error_code ec;
    return fs::equivalent(fsPath(a), fsPath(b), ec) && !ec;
}

// Moves a file to a name, replacing nothing that is there.
void moveIfFree(const QString &from, const QString &to)
{
    if (QFileInfo::exists(from) && !QFileInfo::exists(to))
        QFile::rename(from, to);
}

QString markPath(const QString &database)
{
    const QFileInfo info(database);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".running");
}

QString firstRow(Connection &conn, const QString &sql)
{
    Query q(&conn, QStringLiteral("startup"));
    q.SetSQL(sql);
    q.Open();
    return q.IsEmpty() ? QString() : q.Text(0, 0);
}

} // namespace

QStringList RemoveCopyLeftovers(const QStringList &folders, const QString &liveDatabase, QStringList *removed)
{
    const QFileInfo live(liveDatabase);
    QStringList kept;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            QString tag, base;
            if (!IsCopyTemporary(name, &tag, &base))
                continue;
            const QString path = dir.filePath(name);
            const bool journal = name.endsWith(kJournal);
            const QString owner = journal ? path.chopped(kJournal.size()) : path;
            // A journal goes with its file; alone, it belongs to nothing.
            if (journal && QFileInfo::exists(owner))
                continue;
            if (TemporaryHeld(owner))
                continue; // a running program works on it
            if (tag == QLatin1String(copytemp::Aside) && !journal) {
                if (base != live.fileName() || !sameInode(dir.absolutePath(), live.absolutePath()))
                    continue; // not this database's: left as it is
                if (!live.exists()) {
                    // The database is gone and this is the last copy of it: it goes back.
                    moveIfFree(path, liveDatabase);
                    moveIfFree(path + kJournal, liveDatabase + kJournal);
                    continue;
                }
                if (!sameInode(path, liveDatabase)) {
                    kept << path; // the restore swapped: the old file waits for the new one's check
                    continue;
                }
                // The restore stopped before the swap: the database is the old one, and a journal
                // moved aside with it goes back beside it.
                moveIfFree(path + kJournal, liveDatabase + kJournal);
            }
            if (QFile::remove(path) && removed)
                *removed << path;
            if (!journal && QFile::remove(path + kJournal) && removed)
                *removed << path + kJournal;
        }
    }
    return kept;
}

void MarkRunning(const QString &database)
{
    QFile mark(markPath(database));
    if (mark.open(QIODevice::WriteOnly)) {
        mark.close();
        // A power cut is what most often ends a run uncleanly: the mark must outlive one.
        SyncPath(mark.fileName(), false);
        SyncPath(QFileInfo(database).absolutePath(), true);
    }
}

void MarkEnded(const QString &database)
{
    QFile::remove(markPath(database));
}

bool EndedUncleanly(const QString &database)
{
    return QFileInfo::exists(markPath(database));
}

bool HeldElsewhere(const QString &engineText)
{
    return engineText == QLatin1String("database is locked");
}

QString OpenElsewhereText(const QString &database)
{
    return QStringLiteral("数据库已在另一个程序中打开：") + QDir::toNativeSeparators(QFileInfo(database).absoluteFilePath()) +
           QStringLiteral("\n请先关闭那个程序，再登陆。");
}

StartupFinding CheckAtStartup(Connection &conn, const QString &backupFolder)
{
    const QString path = conn.Database();
    QStringList folders{QFileInfo(path).absolutePath()};
    for (const QString &day : DayFolders(backupFolder))
        folders << QDir(backupFolder).filePath(day);
    conn.Close(); // the clean-up comes before any connection of this program holds the file
    const QStringList asides = RemoveCopyLeftovers(folders, path);
    // On a server the file is not the books: the server recovers from a crash by itself, and a
    // server out of reach is the login's to say. An aside stays until the file is used again.
    if (conn.OnServer())
        return {};

    if (!QFileInfo(path).isFile())
        return {StartupFinding::Damaged, QStringLiteral("找不到数据库文件")};
    try {
        conn.Open();
        // What the login reads first must be readable.
        firstRow(conn, QStringLiteral("select count(*) from 用户管理"));
    } catch (const DbError &e) {
        conn.Close();
        if (HeldElsewhere(e.text()))
            return {StartupFinding::Elsewhere, QString()};
        return {StartupFinding::Damaged, OpenProblem(e.text())};
    }
    // A clean start stops here: the checks below read the whole file.
    QString problem;
    try {
        if (EndedUncleanly(path) && firstRow(conn, QStringLiteral("PRAGMA quick_check")) != QLatin1String("ok"))
            problem = QStringLiteral("数据库文件已损坏");
    } catch (const DbError &) {
        problem = QStringLiteral("数据库文件已损坏");
    }
    if (problem.isEmpty() && !asides.isEmpty())
        problem = CheckDatabase(conn);
    if (!problem.isEmpty()) {
        conn.Close();
        return {StartupFinding::Damaged, problem};
    }
    for (const QString &aside : asides)
        RemoveWithJournal(aside);
    return {};
}

QString KeptDamagedPath(const QString &database)
{
    return QFileInfo(database).absolutePath() + QStringLiteral("/损坏的数据库-") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HH-mm-ss")) + QStringLiteral(".mdb");
}

QList<RecoveryCandidate> RecoveryCandidates(const QString &backupFolder, int count, int *refused)
{
    // Every copy of every folder (the automatic copies' folder is one of them), newest first.
    QList<RecoveryCandidate> copies;
    for (const QString &day : DayFolders(backupFolder)) {
        const QDir dir(QDir(backupFolder).filePath(day));
        for (const QString &name : Copies(dir.path()))
            copies.append({dir.filePath(name), day, name, QFileInfo(dir.filePath(name)).lastModified()});
    }
    std::stable_sort(copies.begin(), copies.end(),
                     [](const RecoveryCandidate &a, const RecoveryCandidate &b) { return a.written > b.written; });
    QList<RecoveryCandidate> found;
    if (refused)
        *refused = 0;
    for (const RecoveryCandidate &c : copies) {
        if (found.size() >= count)
            break;
        if (CheckDatabaseFile(c.path).isEmpty())
            found.append(c);
        else if (refused)
            ++*refused;
    }
    return found;
}
