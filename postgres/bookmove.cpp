/*
 * Moves a book between a SQLite file and a PostgreSQL server. Import and restore check the file,
 * take the exclusive lock and upgrade the server schema. They then stream each table through COPY
 * in one transaction, truncating first for a restore, and run opening statements for tables the
 * file lacks. Export reads every table from one repeatable-read snapshot through a cursor, in
 * batches of kBatch. The rows go into the file inside a single file transaction, with progress
 * reported after each batch. ExportServerToFile writes to a temporary beside the target, checks
 * it, and renames it only when every step succeeded.
 */
#include "postgres/bookmove.h"

#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/schema.h"
#include "datalayer/copytemporary.h"
#include "datalayer/databasecheck.h"
#include "postgres/pgconnection.h"
#include "postgres/pgdialect.h"
#include "postgres/pgschema.h"
#include "postgres/servertexts.h"
#include "postgres/sessionlock.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {
// How many rows an export reads from the server at a time.
constexpr int kBatch = 5000;

// One value of the file as a field of COPY's text format.
void appendCopyField(QByteArray &line, sqlite3_stmt *stmt, int c, ColumnType type)
{
    // Each branch emits one field of COPY's text format: \N for NULL, t or f for yes/no columns,
    // and other kinds as described below.
    const int kind = sqlite3_column_type(stmt, c);
    if (kind == SQLITE_NULL) {
        line += "\\N";
        return;
    }
    if (type == ColumnType::YesNo) {
        line += sqlite3_column_int64(stmt, c) != 0 ? "t" : "f"; // the old engine's true was -1
        return;
    }
    if (kind == SQLITE_BLOB) {
        const QByteArray bytes(static_cast<const char *>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c));
        // Blobs become bytea hex input; the backslash is doubled because COPY's text format
        // unescapes it once.
        line += "\\\\x" + bytes.toHex();
        return;
    }
    if (kind == SQLITE_INTEGER) {
        line += QByteArray::number(sqlite3_column_int64(stmt, c));
        return;
    }
    if (kind == SQLITE_FLOAT) {
        // Shortest round-trip form, so the float reads back with the same value.
        line += QByteArray::number(sqlite3_column_double(stmt, c), 'g', QLocale::FloatingPointShortest);
        return;
    }
    // Only the backslash and the characters COPY uses as delimiters are escaped; all other bytes
    // pass through as UTF-8.
    const QByteArray text(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)), sqlite3_column_bytes(stmt, c));
    for (const char ch : text) {
        switch (ch) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += ch;
        }
    }
}

// Copies the file's rows of the table; false when the file has no such table yet.
bool copyTable(Connection &file, PgConnection &server, const TableDef &t)
{
    const QStringList present = ColumnsOn(file, t.name);
    sqlite3 *db = file.Handle();
    // A file without this table returns false so the caller runs the table's opening statements
    // instead.
    if (present.isEmpty())
        return false;
    QStringList fileCols, serverCols;
    std::vector<ColumnType> types;
    for (const ColumnDef &c : t.columns)
        if (present.contains(c.name, Qt::CaseInsensitive)) {
            fileCols << '"' + c.name + '"';
            serverCols << PgName(c.name);
            types.push_back(c.type);
        }
    PGconn *pg = server.Handle();
    const QByteArray copy = ("COPY " + PgName(t.name) + " (" + serverCols.join(", ") + ") FROM STDIN").toUtf8();
    PGresult *started = PQexec(pg, copy.constData());
    // Data may be sent only once the server has entered COPY_IN; any other status is raised as the
    // connection's error.
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!copying)
        throw DbError(QString::fromUtf8(PQerrorMessage(pg)).trimmed());

    sqlite3_stmt *stmt = nullptr;
    // Rows are read in rowid order, keeping the file's insertion order on the server.
    const QByteArray select = ("SELECT " + fileCols.join(", ") + " FROM \"" + t.name + "\" ORDER BY rowid").toUtf8();
    QString failure;
    if (sqlite3_prepare_v2(db, select.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        failure = QString::fromUtf8(sqlite3_errmsg(db));
    QByteArray buffer;
    int rc = SQLITE_DONE;
    while (failure.isEmpty() && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int c = 0; c < int(types.size()); ++c) {
            if (c)
                buffer += '\t';
            appendCopyField(buffer, stmt, c, types[size_t(c)]);
        }
        buffer += '\n';
        // The buffer is sent whenever it passes 1 MiB, so large tables are not held whole in
        // memory.
        if (buffer.size() > (1 << 20)) {
            if (PQputCopyData(pg, buffer.constData(), int(buffer.size())) != 1)
                failure = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
            buffer.clear();
        }
    }
    // A step that ended neither in a row nor in SQLITE_DONE is an error.
    if (failure.isEmpty() && rc != SQLITE_DONE)
        failure = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    if (failure.isEmpty() && !buffer.isEmpty() && PQputCopyData(pg, buffer.constData(), int(buffer.size())) != 1)
        failure = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
    // Ending the copy with an error message makes the server abort the COPY; a null message
    // completes it.
    PQputCopyEnd(pg, failure.isEmpty() ? nullptr : failure.toUtf8().constData());
    // All results are drained so the connection is ready for the next statement; only the first
    // error is kept.
    while (PGresult *res = PQgetResult(pg)) {
        if (failure.isEmpty() && PQresultStatus(res) != PGRES_COMMAND_OK)
            failure = QString::fromUtf8(PQresultErrorMessage(res)).trimmed();
        PQclear(res);
    }
    if (!failure.isEmpty())
        throw DbError(failure);
    // New rows go on after the keys brought along.
    if (!t.columns.empty() && t.columns.front().type == ColumnType::Key)
        server.SelectNative("SELECT setval(pg_get_serial_sequence($1, 'id'), coalesce(max(id), 0) + 1, false) FROM " +
                                PgName(t.name),
                            {PgName(t.name)});
    return true;
}

bool serverBookEmpty(PgConnection &server)
{
    QStringList any;
    for (const TableDef &t : SchemaTables())
        any << "EXISTS (SELECT 1 FROM " + PgName(t.name) + ")";
    // One query ORs an EXISTS per table, so the book counts as empty only when every table has no
    // rows.
    return !server.SelectNative("SELECT " + any.join(" OR ")).rows.at(0).at(0).toBool();
}

void bindValue(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    // Invalid and null values both bind as SQL NULL; booleans bind as 1 or 0, and unlisted types
    // bind as their text.
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(stmt, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(stmt, index, v.toBool() ? 1 : 0);
        break;
    case QMetaType::LongLong:
        sqlite3_bind_int64(stmt, index, v.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because the local buffer dies at the end
        // of the case.
        sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        sqlite3_bind_text(stmt, index, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
}

// Rows written of all the snapshot holds, told after each batch; the listener's false stops.
struct RowsWritten {
    const std::function<bool(int)> &progress;
    qint64 total = 0;
    qint64 done = 0;
    void add(qint64 rows)
    {
        done += rows;
        // The percentage is capped at 100: 5000 of 20000 rows reports 25. With no total known,
        // each batch reports 100. A false answer throws, which rolls both transactions back.
        if (progress && !progress(total > 0 ? int(std::min<qint64>(done, total) * 100 / total) : 100))
            throw DbError(QStringLiteral("复制已停止"));
    }
};

void exportTable(PgConnection &server, sqlite3 *db, const TableDef &t, RowsWritten &written)
{
    QStringList serverCols, fileCols, marks;
    for (const ColumnDef &c : t.columns) {
        serverCols << PgName(c.name);
        fileCols << '"' + c.name + '"';
        marks << "?";
    }
    const bool keyed = !t.columns.empty() && t.columns.front().type == ColumnType::Key;
    // A keyed table is read in id order. The cursor lives inside the snapshot transaction and
    // reuses the name book_rows for each table.
    server.ExecuteNative("DECLARE book_rows NO SCROLL CURSOR FOR SELECT " + serverCols.join(", ") + " FROM " +
                         PgName(t.name) + (keyed ? QStringLiteral(" ORDER BY id") : QString()));
    sqlite3_stmt *insert = nullptr;
    const QByteArray sql =
        ("INSERT INTO \"" + t.name + "\" (" + fileCols.join(", ") + ") VALUES (" + marks.join(", ") + ")").toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr) != SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    try {
        for (;;) {
            // Batches repeat until one comes back short: 12000 rows give 5000, 5000 and 2000,
            // while exactly 10000 give 5000, 5000 and a final empty batch.
            const PgRows batch = server.SelectNative("FETCH " + QString::number(kBatch) + " FROM book_rows");
            for (const auto &row : batch.rows) {
                for (int c = 0; c < int(row.size()); ++c)
                    bindValue(insert, c + 1, row[size_t(c)]);
                if (sqlite3_step(insert) != SQLITE_DONE)
                    throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
                sqlite3_reset(insert);
            }
            written.add(batch.Count());
            if (batch.Count() < kBatch)
                break;
        }
    } catch (...) {
        // On failure the insert is finalized before rethrowing; the cursor is left for the
        // caller's rollback to end.
        sqlite3_finalize(insert);
        throw;
    }
    sqlite3_finalize(insert);
    // Closing the cursor frees its name for the next table's DECLARE.
    server.ExecuteNative(QStringLiteral("CLOSE book_rows"));
}
} // namespace

namespace {
// Copies the checked file book at path into the server book under the exclusive lock, in one
// transaction: into an empty book only, or in place of what the book holds (a restore).
QString moveIntoServer(const QString &path, PgConnection &server, const QString &action, bool replace)
{
    // A file that fails CheckDatabaseFile is refused before the server is touched.
    const QString problem = CheckDatabaseFile(path);
    if (!problem.isEmpty())
        return problem;
    try {
        LongStatements copying(server);
        ExclusiveBookLock alone(server, action);
        // The server schema is upgraded first, so COPY meets current columns and the opening
        // statements fit.
        UpgradeServerBook(server);
        // An import goes only into a book with no rows at all; a restore replaces whatever is
        // there.
        if (!replace && !serverBookEmpty(server))
            return servertext::NotEmpty;
        Connection file;
        file.SetDatabase(path);
        file.SetReadOnly(true);
        server.BeginTransaction();
        try {
            if (replace) {
                QStringList tables;
                for (const TableDef &t : SchemaTables())
                    tables << PgName(t.name);
                // All tables are truncated in one statement, inside the same transaction as the
                // copies, so a failed restore leaves the old rows.
                server.ExecuteNative("TRUNCATE " + tables.join(", "));
            }
            QStringList openings;
            for (const TableDef &t : SchemaTables())
                if (!copyTable(file, server, t))
                    openings << OpeningStatementsOf(t.name);
            // A table the file had not yet starts as the upgrade would have started it there.
            for (const QString &opening : openings)
                server.ExecuteNative(TranslateForPostgres(opening));
            server.Commit();
        } catch (...) {
            // Any failure rolls back the whole move; a DbError's text then becomes the return
            // value.
            server.Rollback();
            throw;
        }
    } catch (const DbError &e) {
        return e.text();
    }
    return QString();
}
} // namespace

QString ImportFileToServer(const QString &path, PgConnection &server)
{
    return moveIntoServer(path, server, exclusiveaction::Import, false);
}

QString RestoreFileToServer(const QString &path, PgConnection &server)
{
    return moveIntoServer(path, server, exclusiveaction::Restore, true);
}

QString WriteServerBook(PgConnection &server, const QString &path, const std::function<void()> &made,
                        const std::function<bool(int)> &progress)
{
    // The snapshot is a transaction of its own: inside another one it would end the caller's.
    if (server.InTransaction())
        return QStringLiteral("导出到文件须在其他数据库操作完成后进行。");
    try {
        LongStatements copying(server);
        // made is called once the file exists, so a caller can take charge of it before rows are
        // written.
        CreateDatabaseFile(path);
        if (made)
            made();
        Connection file;
        file.SetDatabase(path);
        sqlite3 *db = file.Handle();
        // The file writes happen in one transaction, committed only after the server snapshot has
        // been read completely.
        file.BeginTransaction();
        // One snapshot of every table, however the counters write meanwhile.
        server.ExecuteNative(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        try {
            RowsWritten written{progress};
            // Rows are counted up front only when progress is wanted, summing every table's count
            // in one query.
            if (progress) {
                QStringList counts;
                for (const TableDef &t : SchemaTables())
                    counts << "(SELECT count(*) FROM " + PgName(t.name) + ")";
                written.total = server.SelectNative("SELECT " + counts.join(" + ")).rows.at(0).at(0).toLongLong();
            }
            for (const TableDef &t : SchemaTables())
                exportTable(server, db, t, written);
            // The server side commits first, then the file; any error rolls both back.
            server.Commit();
            file.Commit();
        } catch (...) {
            server.Rollback();
            file.Rollback();
            throw;
        }
    } catch (const DbError &e) {
        return e.text();
    }
    // The written file is passed to SyncPath; if that fails, a write error naming the path is
    // returned.
    return SyncPath(path, false) ? QString() : QStringLiteral("无法写入文件：") + path;
}

QString ExportServerToFile(PgConnection &server, const QString &target)
{
    // An existing target is never overwritten, and a missing folder is reported before anything is
    // written.
    if (QFileInfo::exists(target))
        return QStringLiteral("文件已存在：") + target;
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        return QStringLiteral("文件夹不存在：") + QFileInfo(target).absolutePath();
    const QString temporary = NewCopyTemporary(target, copytemp::Part);
    TemporaryHold hold;
    // The temporary is taken into hold as soon as WriteServerBook has created it.
    QString problem = WriteServerBook(server, temporary, [&] { hold.Take(temporary); });
    if (problem.isEmpty())
        problem = CheckDatabaseFile(temporary);
    // The rename happens only after the copy has passed CheckDatabaseFile, so the target name
    // appears only for a checked file.
    if (problem.isEmpty() && !QFile::rename(temporary, target))
        problem = QStringLiteral("无法写入文件：") + target;
    if (!problem.isEmpty()) {
        // On any problem the temporary is removed through RemoveWithJournal before the reason is
        // returned.
        RemoveWithJournal(temporary);
        return problem;
    }
    // After the rename, SyncPath is called on the target's folder.
    SyncPath(QFileInfo(target).absolutePath(), true);
    return QString();
}
