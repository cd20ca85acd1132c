#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

struct sqlite3;
class Engine;

// The program's fixed database password.
inline const QString kDatabasePassword = QStringLiteral("wdkrp52917046");

// What Open() throws while the connection is held.
inline const QString kConnectionHeldText = QStringLiteral("数据库正在还原，请稍后再试");

// A connection to the books (the old ADOConnection): the encrypted database file, or a book
// on a database server when SetServer names one. Opened on first use; statements are given in
// the old engine's dialect on both.
class Connection {
public:
    explicit Connection(const QString &name = QString());
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QString name() const { return m_name; }
    void SetDatabase(const QString &path) { m_path = path; }
    QString Database() const { return m_path; }
    // A libpq connection string: the books are on that server; empty: the file (the default).
    // A connection open elsewhere is closed first.
    void SetServer(const QString &conninfo);
    QString Server() const { return m_server; }
    bool OnServer() const { return !m_server.isEmpty(); }
    // The engine behind a server connection; nullptr on the file.
    Engine *ServerEngine() const { return m_engine.get(); }
    void SetPassword(const QString &password) { m_password = password; }
    // Exclusive: no other process can read or write the file while this connection is open.
    void SetExclusive(bool exclusive) { m_exclusive = exclusive; }
    bool Exclusive() const { return m_exclusive; }
    // Read-only: the file is never written, not even to roll back a journal left beside it.
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // While held (a restore swaps the file under it), Open() refuses with kConnectionHeldText
    // instead of opening, so a timer or window that reads in between skips its turn.
    void SetHeld(bool held) { m_held = held; }
    bool Held() const { return m_held; }

    bool Connected() const;
    void Open();  // throws DbError with the engine's text
    void Close(); // a no-op when closed
    // Runs once at the next Close(), before the file is let go: a copy made from the connection
    // step by step must end first (the engine cannot close a source a copy still reads).
    void SetBeforeClose(std::function<void()> stop) { m_beforeClose = std::move(stop); }
    void EnsureOpen()
    {
        if (!Connected())
            Open();
    }

    // Runs one statement of the old dialect (translated first); result rows are discarded.
    // A text holding a second statement is refused as a whole, before anything runs.
    void Execute(const QString &sql);
    // Runs the engine's own text as it stands (SQLite on the file, PostgreSQL on a server).
    void ExecuteNative(const QString &sql);
    int RowsAffected() const;
    // The key of the row the last insert on this connection made.
    qint64 LastInsertId() const;

    // Two statements that must both happen or neither (a sale and its stock change).
    void BeginTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const;

    QString LastError() const { return m_lastError; }
    void SetLastError(const QString &text) { m_lastError = text; }
    QString EngineError() const; // the engine's current message

    // Writes an image column of the row with this key (column ID) through a parameter.
    void WriteBlob(const QString &table, const QString &column, qint64 key, const QByteArray &bytes);

    sqlite3 *Handle(); // opens on first use; throws DbError on a server

    // On a server: looks at the link while idle and connects again when it was lost (the
    // book's session lock taken again). True when it connected again. The file: nothing.
    bool Heartbeat();
    // How many times a server connection connected (0 on the file).
    int Connects() const;

private:
    void fail(const QString &text);
    template <typename Work> auto onServer(Work work);

    QString m_name;
    QString m_path;
    QString m_password = kDatabasePassword;
    bool m_exclusive = false;
    bool m_readOnly = false;
    bool m_held = false;
    sqlite3 *m_db = nullptr;
    QString m_server;
    std::unique_ptr<Engine> m_engine;
    QString m_lastError;
    std::function<void()> m_beforeClose;
};

// The key statement that gives a new file the key of a file with this salt, and the salt too: a
// copy written page by page then opens with the password as that file does, and no key is derived
// for it on the way.
QString KeyWithSaltStatement(const QByteArray &salt, const QString &password = kDatabasePassword);

// Creates a new encrypted database file holding the empty schema; throws DbError.
void CreateDatabaseFile(const QString &path, const QString &password = kDatabasePassword);
