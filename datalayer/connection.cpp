#include "datalayer/connection.h"

#include "datalayer/dberror.h"
#include "datalayer/dialect.h"
#include "datalayer/engine.h"
#include "datalayer/schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPasswordDigestor>
#include <sqlite3.h>
#include <utility>

namespace {
QString quoteKey(const QString &password)
{
    QString q = password;
    q.replace('\'', "''");
    return '\'' + q + '\'';
}

void execOn(sqlite3 *db, const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        QString text = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_free(err);
        throw DbError(text);
    }
}

// Files made from now on, and copies, use 4 KB pages; files made before use the engine's
// former 1 KB. A file is tried with the new size first and then with the old one.
constexpr int kPageSize = 4096;
constexpr int kOldPageSize = 1024;
// The page cache of a connection (KiB): a shop's busy tables stay decrypted in memory.
constexpr int kCacheKiB = 32 * 1024;
// How the engine turns a password into a key: PBKDF2-HMAC-SHA1 over the file's salt.
constexpr int kKdfIterations = 64000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

// The file's salt (its first bytes), or empty for a file that does not exist yet.
QByteArray saltOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray salt = file.read(kSaltBytes);
    return salt.size() == kSaltBytes ? salt : QByteArray();
}

// The key the engine derives from a password and a file's salt, derived once per process.
QByteArray derivedKey(const QString &password, const QByteArray &salt)
{
    static QMutex mutex;
    static QHash<QByteArray, QByteArray> derived; // password + salt -> key
    const QByteArray secret = password.toUtf8();
    const QByteArray id = QCryptographicHash::hash(secret + salt, QCryptographicHash::Sha256);
    QMutexLocker lock(&mutex);
    auto it = derived.find(id);
    if (it == derived.end())
        it = derived.insert(id, QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha1, secret, salt,
                                                                   kKdfIterations, kKeyBytes));
    return *it;
}

// The key statement for a file: the derived key as raw key data when the file has its salt,
// so that the slow derivation runs once per password and file rather than once per connection.
QString keyStatement(const QString &path, const QString &password)
{
    const QByteArray salt = saltOf(path);
    if (salt.isEmpty())
        return "PRAGMA key = " + quoteKey(password);
    return "PRAGMA key = \"x'" + QString::fromLatin1(derivedKey(password, salt).toHex()) + "'\"";
}

int stepOnce(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Opens, keys and checks the file; gives an open handle or throws the engine's text.
// One connection is used by one thread at a time, so the engine takes no lock per call.
sqlite3 *openKeyed(const QString &path, const QString &password, int flags)
{
    const QString key = keyStatement(path, password);
    for (int pageSize : {kPageSize, kOldPageSize}) {
        sqlite3 *db = nullptr;
        int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            QString text = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
            sqlite3_close(db);
            throw DbError(text);
        }
        try {
            execOn(db, key);
            execOn(db, "PRAGMA cipher_page_size = " + QString::number(pageSize));
            // A copy made through this connection (ATTACH ... KEY) gets the new page size.
            execOn(db, "PRAGMA cipher_default_page_size = " + QString::number(kPageSize));
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
        // Reading the schema is what reveals a wrong password or page size, or a locked file.
        rc = stepOnce(db, "SELECT count(*) FROM sqlite_master");
        if (rc == SQLITE_OK) {
            try {
                execOn(db, "PRAGMA cache_size = -" + QString::number(kCacheKiB));
                execOn(db, "PRAGMA foreign_keys = OFF");
            } catch (...) {
                sqlite3_close(db);
                throw;
            }
            return db;
        }
        const QString text = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        if (rc != SQLITE_NOTADB || pageSize == kOldPageSize)
            throw DbError(text);
    }
    Q_UNREACHABLE();
}

QStringList columnsOf(sqlite3 *db, const QString &table)
{
    QStringList names;
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = ("PRAGMA table_info(\"" + table + "\")").toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
    const int rc = sqlite3_finalize(stmt);
    if (rc != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errstr(rc)));
    return names;
}

// Brings an older file (a backup, a database from before a column was added) up to the
// schema; the caller holds the write transaction.
void upgradeSchema(sqlite3 *db)
{
    for (const QString &statement : SchemaUpgradeStatements([db](const QString &t) { return columnsOf(db, t); }))
        execOn(db, statement);
}

ServerEngineFactory serverEngineFactory = nullptr;

// Said when a program that reaches a server was built without the server's engine installed.
const QString kNoServerEngine = QStringLiteral("本程序未能连接数据库服务器：服务器引擎未安装");
const QString kNotAFile = QStringLiteral("账套在数据库服务器上，不能按数据库文件使用");
} // namespace

void SetServerEngineFactory(ServerEngineFactory factory)
{
    serverEngineFactory = factory;
}

QString KeyWithSaltStatement(const QByteArray &salt, const QString &password)
{
    return "PRAGMA key = \"x'" + QString::fromLatin1(derivedKey(password, salt).toHex() + salt.toHex()) + "'\"";
}

Connection::Connection(const QString &name) : m_name(name) {}

Connection::~Connection()
{
    Close();
}

// Runs work on the server's engine, keeping its error text as the connection's last error.
template <typename Work> auto Connection::onServer(Work work)
{
    try {
        return work(*m_engine);
    } catch (const DbError &e) {
        m_lastError = e.text();
        throw;
    }
}

void Connection::SetServer(const QString &conninfo)
{
    if (conninfo == m_server)
        return;
    Close();
    m_engine.reset();
    m_server = conninfo;
}

bool Connection::Connected() const
{
    return m_engine ? m_engine->Connected() : m_db != nullptr;
}

void Connection::Open()
{
    if (Connected())
        return;
    if (m_held)
        throw DbError(kConnectionHeldText);
    if (OnServer()) {
        if (!m_engine) {
            if (!serverEngineFactory) {
                m_lastError = kNoServerEngine;
                throw DbError(m_lastError);
            }
            m_engine = serverEngineFactory(m_server);
        }
        onServer([this](Engine &e) { e.Open(m_readOnly); });
        return;
    }
    if (m_path.isEmpty())
        throw DbError(QStringLiteral("unable to open database file"));
    // Never create the file: a missing database is the engine's error, not a new empty one.
    sqlite3 *db = nullptr;
    try {
        db = openKeyed(m_path, m_password, m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
        execOn(db, "PRAGMA journal_mode = DELETE");
        execOn(db, "PRAGMA synchronous = FULL");
        // An exclusive connection keeps its journal after each commit, as large as the largest
        // transaction (a compaction: the whole file): it is cut back to this after every one.
        execOn(db, "PRAGMA journal_size_limit = 65536");
        if (m_exclusive) {
            execOn(db, "PRAGMA locking_mode = EXCLUSIVE");
            // A first write transaction takes the exclusive lock, which this mode never gives back.
            execOn(db, "BEGIN EXCLUSIVE");
            try {
                upgradeSchema(db);
            } catch (...) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
            execOn(db, "COMMIT");
        }
    } catch (const DbError &e) {
        sqlite3_close(db);
        m_lastError = e.text();
        throw;
    }
    m_db = db;
}

void Connection::Close()
{
    if (m_beforeClose)
        std::exchange(m_beforeClose, nullptr)();
    if (m_engine)
        m_engine->Close();
    if (!m_db)
        return;
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

sqlite3 *Connection::Handle()
{
    if (OnServer())
        fail(kNotAFile);
    EnsureOpen();
    return m_db;
}

void Connection::fail(const QString &text)
{
    m_lastError = text;
    throw DbError(text);
}

void Connection::ExecuteNative(const QString &sql)
{
    if (OnServer()) {
        EnsureOpen();
        return onServer([&](Engine &e) { e.ExecuteNative(sql); });
    }
    sqlite3 *db = Handle();
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = utf8.constData();
    // Runs the text statement by statement; rows a statement gives are read and dropped.
    while (tail && *tail) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, tail, -1, &stmt, &tail) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
        if (!stmt)
            continue; // blanks or a comment
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            fail(QString::fromUtf8(sqlite3_errmsg(db)));
    }
}

void Connection::Execute(const QString &sql)
{
    if (OnServer()) {
        EnsureOpen();
        return onServer([&](Engine &e) { e.Execute(sql); });
    }
    sqlite3 *db = Handle();
    const QByteArray utf8 = TranslateSql(sql).toUtf8();
    const char *tail = nullptr;
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, utf8.constData(), -1, &stmt, &tail) != SQLITE_OK)
        fail(QString::fromUtf8(sqlite3_errmsg(db)));
    if (!stmt)
        fail(QStringLiteral("empty statement"));
    // A second statement behind the first is refused before anything runs; blanks,
    // semicolons and comments after it are fine.
    for (const char *p = tail; p && *p;) {
        sqlite3_stmt *next = nullptr;
        const char *rest = nullptr;
        const bool parsed = sqlite3_prepare_v2(db, p, -1, &next, &rest) == SQLITE_OK;
        sqlite3_finalize(next);
        if (!parsed || next) {
            sqlite3_finalize(stmt);
            fail(QStringLiteral("only one statement may be run at a time"));
        }
        if (rest == p)
            break;
        p = rest;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(QString::fromUtf8(sqlite3_errmsg(db)));
}

int Connection::RowsAffected() const
{
    if (m_engine)
        return m_engine->RowsAffected();
    return m_db ? sqlite3_changes(m_db) : 0;
}

qint64 Connection::LastInsertId() const
{
    if (m_engine)
        return m_engine->LastInsertId();
    return m_db ? sqlite3_last_insert_rowid(m_db) : -1;
}

void Connection::BeginTransaction()
{
    if (OnServer()) {
        EnsureOpen();
        return onServer([](Engine &e) { e.BeginTransaction(); });
    }
    ExecuteNative("BEGIN IMMEDIATE");
}

void Connection::Commit()
{
    if (OnServer()) {
        EnsureOpen();
        return onServer([](Engine &e) { e.Commit(); });
    }
    ExecuteNative("COMMIT");
}

void Connection::Rollback()
{
    if (m_engine)
        return onServer([](Engine &e) { e.Rollback(); });
    if (InTransaction())
        ExecuteNative("ROLLBACK");
}

bool Connection::InTransaction() const
{
    if (m_engine)
        return m_engine->InTransaction();
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

void Connection::WriteBlob(const QString &table, const QString &column, qint64 key, const QByteArray &bytes)
{
    EnsureOpen();
    if (m_engine)
        return onServer([&](Engine &e) { e.WriteBlob(table, column, key, bytes); });
    const QByteArray sql = ("UPDATE \"" + table + "\" SET \"" + column + "\" = ? WHERE ID = ?").toUtf8();
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_blob(stmt, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 2, key);
        rc = sqlite3_step(stmt);
    }
    const QString error = QString::fromUtf8(sqlite3_errmsg(m_db));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(error);
}

QString Connection::EngineError() const
{
    if (m_engine)
        return m_engine->EngineError();
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : m_lastError;
}

void CreateDatabaseFile(const QString &path, const QString &password)
{
    if (QFile::exists(path))
        throw DbError(QStringLiteral("database file already exists: ") + path);
    sqlite3 *db = openKeyed(path, password, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
        execOn(db, "BEGIN");
        for (const QString &statement : SchemaStatements())
            execOn(db, statement);
        execOn(db, "COMMIT");
    } catch (...) {
        sqlite3_close(db);
        QFile::remove(path);
        throw;
    }
    sqlite3_close(db);
}

bool Connection::Heartbeat()
{
    if (!m_engine || m_held)
        return false;
    return m_engine->Heartbeat();
}

int Connection::Connects() const
{
    return m_engine ? m_engine->Connects() : 0;
}
