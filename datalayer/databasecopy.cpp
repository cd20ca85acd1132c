#include "datalayer/databasecopy.h"

#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/databasecheck.h"
#include "datalayer/copytemporary.h"
#include "datalayer/query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <sqlite3.h>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The bytes at the start of an encrypted file that hold its salt.
constexpr int kSaltBytes = 16;

// Copies of the books are no other user's to read.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

namespace fs = std::filesystem;

fs::path fsPath(const QString &path)
{
    return fs::path(path.toStdU16String());
}

QString sqlText(const QString &text)
{
    QString q = text;
    q.replace('\'', QStringLiteral("''"));
    return '\'' + q + '\'';
}

QString journalOf(const QString &path)
{
    return path + QStringLiteral("-journal");
}

// A temporary of the routine: held while it works on it (so that no start-up clean-up takes
// it for abandoned), removed when the routine leaves early.
class Unfinished {
public:
    explicit Unfinished(QString path) : m_path(std::move(path)) {}
    ~Unfinished()
    {
        if (!m_path.isEmpty())
            RemoveWithJournal(m_path);
    }
    // Right after the file is made.
    void Hold() { m_hold.Take(m_path); }
    // The file has become what it was made for.
    void Keep()
    {
        m_hold.Release();
        m_path.clear();
    }
    void Release() { m_hold.Release(); }

private:
    QString m_path;
    TemporaryHold m_hold;
};

// Holds the live connection closed; nothing can open it until released.
class Held {
public:
    explicit Held(Connection &conn) : m_conn(conn) { m_conn.SetHeld(true); }
    ~Held() { m_conn.SetHeld(false); }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;

private:
    Connection &m_conn;
};

// Renames over target in one step (readers see the old file or the new, never neither),
// then makes the rename itself durable.
QString replaceFile(const QString &from, const QString &target)
{
    std::error_code ec;
    fs::rename(fsPath(from), fsPath(target), ec);
    if (ec)
        return QStringLiteral("无法写入文件 ") + target + QStringLiteral("：") + QString::fromLocal8Bit(ec.message());
    SyncPath(QFileInfo(target).absolutePath(), true);
    return QString();
}

// A byte copy of a file no connection holds, flushed to disk before it counts as made.
// made runs as soon as the target exists.
QString copySynced(const QString &source, const QString &target, const std::function<void()> &made = {})
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("无法读取文件 ") + source;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !out.setPermissions(kOwnerOnly))
        return QStringLiteral("无法写入文件 ") + target;
    if (made)
        made();
    QByteArray block;
    while (!(block = in.read(1 << 16)).isEmpty()) {
        if (out.write(block) != block.size())
            return QStringLiteral("无法写入文件 ") + target + QStringLiteral("（磁盘已满？）");
    }
    if (in.error() != QFileDevice::NoError)
        return QStringLiteral("无法读取文件 ") + source;
    if (!out.flush())
        return QStringLiteral("无法写入文件 ") + target;
#ifdef Q_OS_UNIX
    if (::fsync(out.handle()) != 0)
        return QStringLiteral("无法写入文件 ") + target;
#endif
    return QString();
}

// Keeps the live file's present content reachable under another name, without copying
// when the file system allows a second link.
QString keepAside(const QString &live, const QString &aside)
{
    std::error_code ec;
    fs::create_hard_link(fsPath(live), fsPath(aside), ec);
    return ec ? copySynced(live, aside) : QString();
}

ServerBookCopies &serverCopies()
{
    static ServerBookCopies copies;
    return copies;
}

const QString kNoServerCopies = QStringLiteral("本程序不能复制数据库服务器上的账套");

// Writes an encrypted copy of the connection's database into the empty file temporary, keyed
// like it and with the pages new files get, and flushes it.
QString exportInto(Connection &conn, const QString &temporary)
{
    const QString alias = QStringLiteral("tessaly_copy");
    try {
        // The export reads one consistent state of the file and writes it keyed like it.
        // The path may hold "%1" (a typed folder or name): joined, never formatted.
        conn.ExecuteNative(QStringLiteral("ATTACH DATABASE ") + sqlText(temporary) + QStringLiteral(" AS ") + alias +
                           QStringLiteral(" KEY ") + sqlText(kDatabasePassword));
        try {
            // An unfinished copy is thrown away whole, so it needs no journal of its own.
            conn.ExecuteNative(QStringLiteral("PRAGMA ") + alias + QStringLiteral(".journal_mode = OFF"));
            conn.ExecuteNative(QStringLiteral("SELECT sqlcipher_export('") + alias + QStringLiteral("')"));
        } catch (const DbError &) {
            conn.ExecuteNative(QStringLiteral("DETACH DATABASE ") + alias);
            throw;
        }
        conn.ExecuteNative(QStringLiteral("DETACH DATABASE ") + alias);
    } catch (const DbError &e) {
        return QStringLiteral("无法复制数据库：") + e.text();
    }
    if (!SyncPath(temporary, false))
        return QStringLiteral("无法写入文件 ") + temporary;
    return QString();
}

// Puts incoming, a checked copy beside the live file, in place of it while the connection is
// closed and held, and opens the connection again; if the new file will not open, the old
// one goes back. what names the new file in the message. With keepReplaced set, the file
// replaced is kept under that name (with its journal) instead of being removed. step, when
// given, hears 70 once the old file is aside, 80 once the new one is in place, 100 at the end.
QString swapIn(Connection &live, const QString &incoming, Unfinished &unfinishedIncoming, const QString &what,
               const QString &keepReplaced, const std::function<void(int)> &step = {})
{
    auto report = [&step](int value) {
        if (step)
            step(value);
    };
    // The old file goes aside with its journal, if a crash left one: a journal left beside the
    // new file would be rolled into it at the next open and mix the two.
    const QString livePath = live.Database();
    QString problem;
    const QString aside = NewCopyTemporary(livePath, copytemp::Aside);
    Unfinished unfinishedAside(aside);
    bool journalAside = false;
    {
        Held held(live);
        live.Close();
        if (QFileInfo::exists(livePath)) {
            problem = keepAside(livePath, aside);
            unfinishedAside.Hold();
        }
        if (problem.isEmpty() && QFileInfo::exists(journalOf(livePath))) {
            problem = replaceFile(journalOf(livePath), journalOf(aside));
            journalAside = problem.isEmpty();
        }
        if (problem.isEmpty()) {
            report(70);
            problem = replaceFile(incoming, livePath);
        }
        if (problem.isEmpty()) {
            unfinishedIncoming.Keep();
            report(80);
        } else {
            unfinishedAside.Release(); // the aside is still the live file
            if (journalAside)
                replaceFile(journalOf(aside), journalOf(livePath));
        }
    }
    try {
        live.Open();
    } catch (const DbError &e) {
        if (problem.isEmpty() && QFileInfo::exists(aside)) {
            // The new file will not open: the old one goes back, its journal after it. Should even
            // that fail, the old file stays where it is, the one copy of it.
            unfinishedAside.Release(); // before it is the live file again
            const QString back = replaceFile(aside, livePath);
            if (back.isEmpty() && journalAside)
                replaceFile(journalOf(aside), journalOf(livePath));
            unfinishedAside.Keep();
            try {
                live.Open();
            } catch (const DbError &) {
            }
            return what + QStringLiteral("无法打开（") + e.text() + QStringLiteral("），") +
                   (back.isEmpty() ? QStringLiteral("已放回原数据库")
                                   : back + QStringLiteral("；原数据库保存在 ") + aside);
        }
        return (problem.isEmpty() ? QString() : problem + QStringLiteral("；")) + QStringLiteral("数据库无法重新打开：") +
               e.text();
    }
    if (problem.isEmpty() && !keepReplaced.isEmpty() && QFileInfo::exists(aside) && !QFileInfo::exists(keepReplaced) &&
        replaceFile(aside, keepReplaced).isEmpty()) {
        if (journalAside)
            replaceFile(journalOf(aside), journalOf(keepReplaced));
        unfinishedAside.Keep();
    }
    if (problem.isEmpty())
        report(100);
    return problem;
}

// The file source, checked, in place of the rows of the book on the server. The own connection
// is closed and held meanwhile, so that the exclusive lock does not count this counter.
QString restoreOnServer(Connection &live, const QString &source)
{
    if (!serverCopies().replace)
        return kNoServerCopies;
    QString problem;
    {
        Held held(live);
        live.Close();
        problem = serverCopies().replace(live.Server(), source);
    }
    try {
        live.Open();
    } catch (const DbError &e) {
        return (problem.isEmpty() ? QString() : problem + QStringLiteral("；")) + QStringLiteral("数据库无法重新打开：") +
               e.text();
    }
    return problem;
}

// Why a backup cannot be written at target, or empty.
QString backupTargetProblem(Connection &live, const QString &target)
{
    if (SameFile(target, live.Database()))
        return QStringLiteral("备份文件不能是正在使用的数据库");
    const QFileInfo info(target);
    if (!QFileInfo(info.absolutePath()).isDir())
        return QStringLiteral("备份目录不存在：") + info.absolutePath();
    if (info.isDir())
        return QStringLiteral("已有同名的文件夹：") + target;
    return QString();
}

QString checkFailed(const QString &problem)
{
    return QStringLiteral("备份的副本未通过检查：") + problem;
}

// An empty temporary beside path for the engine to write into, held from the moment it exists.
QString makeEmpty(const QString &temporary, Unfinished &unfinished)
{
    // A connection may open files but not make them: the empty file is made here.
    // Made the owner's only: the copy holds the books, and its journal takes the file's mode. The
    // temporary's name means nothing to a person: the folder is what cannot be written.
    if (QFile empty(temporary);
        !empty.open(QIODevice::WriteOnly | QIODevice::NewOnly) || !empty.setPermissions(kOwnerOnly))
        return QStringLiteral("无法写入文件夹 ") + QFileInfo(temporary).absolutePath();
    unfinished.Hold();
    return QString();
}

} // namespace

void SetServerBookCopies(ServerBookCopies copies)
{
    serverCopies() = std::move(copies);
}

bool SameFile(const QString &a, const QString &b)
{
    auto place = [](const QString &path) {
        const QFileInfo info(path);
        if (info.exists())
            return info.canonicalFilePath();
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        return (folder.isEmpty() ? info.absolutePath() : folder) + '/' + info.fileName();
    };
    return place(a) == place(b);
}

QString BackupDatabase(Connection &live, const QString &target, const std::function<void(int)> &progress,
                       const std::function<bool()> &stopped)
{
    auto report = [&progress](int value) {
        if (progress)
            progress(value);
    };
    report(0);
    if (const QString refused = backupTargetProblem(live, target); !refused.isEmpty())
        return refused;

    const QString temporary = NewCopyTemporary(target, copytemp::Part);
    Unfinished unfinished(temporary);
    QString problem;
    if (!live.OnServer()) {
        problem = makeEmpty(temporary, unfinished);
        if (problem.isEmpty())
            problem = exportInto(live, temporary);
    } else if (serverCopies().write) {
        problem = serverCopies().write(
            live, temporary, [&unfinished] { unfinished.Hold(); },
            [&](int share) {
                report(share * 60 / 100);
                return !(stopped && stopped());
            });
    } else {
        problem = kNoServerCopies;
    }
    if (!problem.isEmpty())
        return problem;
    report(60);
    problem = CheckDatabaseFile(temporary);
    if (!problem.isEmpty())
        return checkFailed(problem);
    report(90);
    const QString renamed = replaceFile(temporary, target);
    if (!renamed.isEmpty())
        return renamed;
    unfinished.Keep();
    report(100);
    return QString();
}

struct SteppedBackup::Temporary : Unfinished {
    using Unfinished::Unfinished;
};

SteppedBackup::SteppedBackup(Connection &live, const QString &target) : m_live(live), m_target(target) {}

SteppedBackup::~SteppedBackup()
{
    if (!m_copied)
        abandon(QString());
}

void SteppedBackup::start()
{
    m_started = true;
    if (const QString refused = backupTargetProblem(m_live, m_target); !refused.isEmpty()) {
        m_problem = refused;
        return;
    }
    if (m_live.OnServer()) {
        m_problem = QStringLiteral("数据库服务器上的账套不能分步复制");
        return;
    }
    m_temporary = NewCopyTemporary(m_target, copytemp::Part);
    m_unfinished = std::make_unique<Temporary>(m_temporary);
    if (const QString problem = makeEmpty(m_temporary, *m_unfinished); !problem.isEmpty()) {
        abandon(problem);
        return;
    }
    try {
        sqlite3 *live = m_live.Handle();
        // The live file's salt through the engine's own handle: a second handle of this process on
        // the file, closed again, would drop the engine's locks on it.
        sqlite3_file *file = nullptr;
        char salt[kSaltBytes] = {};
        if (sqlite3_file_control(live, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
            file->pMethods->xRead(file, salt, kSaltBytes, 0) != SQLITE_OK)
            throw DbError(QStringLiteral("无法读取数据库文件"));
        Query pages(&m_live, QStringLiteral("pages"));
        pages.Reopen(QStringLiteral("PRAGMA page_size"));
        const QString pageSize = pages.Text(0, 0);
        if (sqlite3_open_v2(QFile::encodeName(m_temporary).constData(), &m_copy,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_copy)));
        // Keyed as the live file, with its salt and page size: the engine copies pages as they are.
        // An unfinished copy is thrown away whole and flushed once at the end.
        for (const QString &sql :
             {KeyWithSaltStatement(QByteArray(salt, kSaltBytes)),
              QStringLiteral("PRAGMA cipher_page_size = ") + pageSize, QStringLiteral("PRAGMA journal_mode = OFF"),
              QStringLiteral("PRAGMA synchronous = OFF")})
            if (sqlite3_exec(m_copy, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
                throw DbError(QString::fromUtf8(sqlite3_errmsg(m_copy)));
        m_backup = sqlite3_backup_init(m_copy, "main", live, "main");
        if (!m_backup)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(m_copy)));
    } catch (const DbError &e) {
        abandon(QStringLiteral("无法复制数据库：") + e.text());
        return;
    }
    m_live.SetBeforeClose([this] { abandon(QStringLiteral("复制时数据库被关闭，副本没有做完")); });
}

SteppedBackup::Stepped SteppedBackup::Step(int pages)
{
    if (!m_started)
        start();
    if (!m_backup)
        return Stepped::Done;
    if (!sqlite3_get_autocommit(m_live.Handle()))
        return Stepped::Busy; // the clerk's transaction first
    const int rc = sqlite3_backup_step(m_backup, pages);
    if (const int total = sqlite3_backup_pagecount(m_backup); total > 0)
        m_percent = int(100 - qint64(sqlite3_backup_remaining(m_backup)) * 100 / total);
    if (rc == SQLITE_OK)
        return Stepped::More;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return Stepped::Busy;
    if (rc != SQLITE_DONE) {
        abandon(QStringLiteral("无法复制数据库：") + QString::fromUtf8(sqlite3_errstr(rc)));
        return Stepped::Done;
    }
    m_percent = 100;
    closeCopy();
    return Stepped::Done;
}

int SteppedBackup::Percent() const
{
    return m_percent;
}

void SteppedBackup::closeCopy()
{
    // While the engine's backup runs the live connection is there and holds the hook; after it,
    // the connection may be gone.
    if (m_backup) {
        m_live.SetBeforeClose(nullptr);
        sqlite3_backup_finish(m_backup);
        m_backup = nullptr;
    }
    sqlite3_close(m_copy);
    m_copy = nullptr;
}

void SteppedBackup::abandon(const QString &problem)
{
    if (m_problem.isEmpty())
        m_problem = problem;
    closeCopy();
    m_unfinished.reset();
}

QString SteppedBackup::Finish()
{
    if (!m_problem.isEmpty() || m_backup || !m_unfinished)
        return m_problem.isEmpty() ? QStringLiteral("副本还没有复制完") : m_problem;
    if (!SyncPath(m_temporary, false))
        m_problem = QStringLiteral("无法写入文件 ") + m_temporary;
    if (m_problem.isEmpty()) {
        Connection check(QStringLiteral("check"));
        check.SetDatabase(m_temporary);
        check.SetReadOnly(true);
        try {
            sqlite3 *handle = check.Handle();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_checking = m_interrupted ? nullptr : handle;
        } catch (const DbError &e) {
            m_problem = checkFailed(OpenProblem(e.text()));
        }
        if (m_problem.isEmpty() && m_checking) {
            const QString problem = CheckDatabase(check);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_checking = nullptr;
            if (!problem.isEmpty())
                m_problem = checkFailed(problem);
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_interrupted)
            m_problem = QStringLiteral("副本的检查被中断");
    }
    if (m_problem.isEmpty())
        m_problem = replaceFile(m_temporary, m_target);
    if (!m_problem.isEmpty()) {
        m_unfinished.reset();
        return m_problem;
    }
    m_unfinished->Keep();
    m_copied = true;
    return QString();
}

void SteppedBackup::Interrupt()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_interrupted = true;
    if (m_checking)
        sqlite3_interrupt(m_checking); // the one call the engine allows from another thread
}

QString RestoreDatabase(Connection &live, const QString &source, const QString &backupFirst,
                        const QString &keepReplaced)
{
    const QString livePath = live.Database();
    // On a server the file at the book's old place is just a file, and may be restored.
    if (!live.OnServer() && SameFile(source, livePath))
        return QStringLiteral("要还原的文件就是正在使用的数据库");
    QString problem = CheckDatabaseFile(source);
    if (!problem.isEmpty())
        return problem;
    if (!backupFirst.isEmpty()) {
        if (SameFile(backupFirst, source))
            return QStringLiteral("还原前的备份会覆盖要还原的文件，请换一个备份文件名");
        problem = BackupDatabase(live, backupFirst);
        if (!problem.isEmpty())
            return QStringLiteral("还原前的备份失败：") + problem;
    }

    if (live.OnServer())
        return restoreOnServer(live, source);

    // What goes in place is the copy that was checked, beside the live file so that the
    // rename stays on one file system; an older file is brought up to the schema here,
    // before the live file is touched.
    const QString incoming = NewCopyTemporary(livePath, copytemp::Incoming);
    Unfinished unfinishedIncoming(incoming);
    problem = copySynced(source, incoming, [&unfinishedIncoming] { unfinishedIncoming.Hold(); });
    if (!problem.isEmpty())
        return problem;
    if (QFileInfo::exists(livePath))
        QFile::setPermissions(incoming, QFile::permissions(livePath));
    try {
        Connection upgrade(QStringLiteral("restore"));
        upgrade.SetDatabase(incoming);
        upgrade.SetExclusive(true);
        upgrade.Open();
    } catch (const DbError &e) {
        return QStringLiteral("无法打开要还原的数据库：") + e.text();
    }
    QFile::remove(journalOf(incoming));
    problem = CheckDatabaseFile(incoming);
    if (!problem.isEmpty())
        return problem;

    return swapIn(live, incoming, unfinishedIncoming, QStringLiteral("还原的数据库"), keepReplaced);
}

QString RebuildFromRows(Connection &live, const QString &keepReplaced)
{
    if (live.OnServer())
        return kNoServerCopies;
    const QString path = live.Database();
    const QString incoming = NewCopyTemporary(path, copytemp::Incoming);
    Unfinished unfinished(incoming);
    QString problem = makeEmpty(incoming, unfinished);
    if (!problem.isEmpty())
        return problem;
    const QString alias = QStringLiteral("tessaly_copy");
    {
        Held held(live);
        live.Close();
        try {
            // Locked against other programs from here until the swap opens the live connection again.
            Connection source(QStringLiteral("rebuild"));
            source.SetDatabase(path);
            source.ExecuteNative(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
            source.ExecuteNative(QStringLiteral("ATTACH DATABASE ") + sqlText(incoming) + QStringLiteral(" AS ") +
                                 alias + QStringLiteral(" KEY ") + sqlText(kDatabasePassword));
            source.ExecuteNative(QStringLiteral("PRAGMA ") + alias + QStringLiteral(".journal_mode = OFF"));
            auto statements = [&source](const QString &sql) {
                Query q(&source, QStringLiteral("rebuild"));
                q.SetSQL(sql);
                q.Open();
                QStringList out;
                for (int r = 0; r < q.RecordCount(); ++r)
                    out << q.Text(r, 0);
                return out;
            };
            // The engine's export copies an index as it stands when the tables match: the tables
            // are made and filled first, from their own pages, and the indexes after.
            const QString into = QStringLiteral("'") + alias + QStringLiteral(".'");
            for (const QString &sql : statements(QStringLiteral("SELECT 'CREATE TABLE ' || ") + into +
                                                 QStringLiteral(" || substr(sql, 14) FROM main.sqlite_master "
                                                                "WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                                                                "ESCAPE '\\' AND sql LIKE 'CREATE TABLE %'")))
                source.ExecuteNative(sql);
            for (const QString &sql : statements(
                     QStringLiteral("SELECT 'INSERT INTO ' || ") + into +
                     QStringLiteral(" || quote(name) || ' SELECT * FROM main.' || "
                                    "quote(name) || ' NOT INDEXED' FROM main.sqlite_master WHERE type = 'table' AND "
                                    "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")))
                source.ExecuteNative(sql);
            if (!statements(QStringLiteral("SELECT name FROM main.sqlite_master WHERE name = 'sqlite_sequence'"))
                     .isEmpty())
                source.ExecuteNative(QStringLiteral("DELETE FROM ") + alias +
                                     QStringLiteral(".sqlite_sequence; INSERT INTO ") + alias +
                                     QStringLiteral(".sqlite_sequence SELECT * FROM main.sqlite_sequence NOT INDEXED"));
            for (const QString &sql : statements(
                     QStringLiteral(
                         "SELECT CASE WHEN sql LIKE 'CREATE UNIQUE INDEX %' THEN 'CREATE UNIQUE INDEX ' || ") +
                     into + QStringLiteral(" || substr(sql, 21) ELSE 'CREATE INDEX ' || ") + into +
                     QStringLiteral(
                         " || substr(sql, 14) END FROM main.sqlite_master WHERE type = 'index' AND sql IS NOT NULL")))
                source.ExecuteNative(sql);
            const QStringList version = statements(QStringLiteral("PRAGMA main.user_version"));
            if (!version.isEmpty())
                source.ExecuteNative(QStringLiteral("PRAGMA ") + alias + QStringLiteral(".user_version = ") +
                                     QString::number(version.first().toLongLong()));
            source.ExecuteNative(QStringLiteral("DETACH DATABASE ") + alias);
        } catch (const DbError &e) {
            problem = QStringLiteral("无法重建数据库：") + e.text();
        }
    }
    if (!problem.isEmpty())
        return problem;
    QFile::setPermissions(incoming, QFile::permissions(path));
    if (!SyncPath(incoming, false))
        return QStringLiteral("无法写入文件 ") + incoming;
    problem = CheckDatabaseFile(incoming);
    if (!problem.isEmpty())
        return QStringLiteral("重建的数据库未通过检查：") + problem;
    return swapIn(live, incoming, unfinished, QStringLiteral("重建的数据库"), keepReplaced);
}

QString CompactDatabase(Connection &live, const QString &path, const std::function<void(int)> &progress)
{
    auto report = [&progress](int value) {
        if (progress)
            progress(value);
    };
    report(0);
    const bool isLive = !live.OnServer() && SameFile(path, live.Database());
    // Another file is copied through a connection of its own, locked against other programs
    // from the copy until the swap; it is copied as it stands, not brought up to the schema.
    Connection other(QStringLiteral("compact"));
    Connection &source = isLive ? live : other;
    try {
        if (isLive) {
            live.EnsureOpen();
            const QString problem = CheckDatabase(live);
            if (!problem.isEmpty())
                return problem;
        } else {
            const QString problem = CheckDatabaseFile(path);
            if (!problem.isEmpty())
                return problem;
            other.SetDatabase(path);
            other.ExecuteNative(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
            other.ExecuteNative(QStringLiteral("BEGIN EXCLUSIVE"));
            other.ExecuteNative(QStringLiteral("COMMIT"));
        }
    } catch (const DbError &e) {
        return QStringLiteral("无法压缩数据库：") + e.text();
    }

    // The engine's export writes every table anew into a fresh file: no free pages, and the
    // page size of new files, which compacting in place could not change.
    const QString incoming = NewCopyTemporary(path, copytemp::Incoming);
    Unfinished unfinished(incoming);
    QString problem = makeEmpty(incoming, unfinished);
    if (!problem.isEmpty())
        return problem;
    QFile::setPermissions(incoming, QFile::permissions(path));
    problem = exportInto(source, incoming);
    if (!problem.isEmpty())
        return problem;
    report(40);
    problem = CheckDatabaseFile(incoming);
    if (!problem.isEmpty())
        return QStringLiteral("压缩后的副本未通过检查：") + problem;
    report(60);
    if (isLive)
        return swapIn(live, incoming, unfinished, QStringLiteral("压缩后的数据库"), QString(), progress);
    // No connection but the locked one uses the other file: one rename puts the copy in place.
    unfinished.Release();
    problem = replaceFile(incoming, path);
    if (!problem.isEmpty())
        return problem;
    unfinished.Keep();
    report(100);
    return QString();
}
