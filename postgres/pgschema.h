#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class PgConnection;

// The book's schema on PostgreSQL, made from the same table descriptions as the file's
// (datalayer/schema): the same tables, columns in the same order, the same indexes.
// Types: key -> bigint identity (by default, so a moved book keeps its keys); text -> citext
// (compares case-insensitively as the file's NOCASE does, LIKE included); number -> numeric
// (exact to its decimals); date -> timestamp(0) (a day or a day and time, as written);
// yes/no -> boolean not null default false; image -> bytea. Names are the schema's with their
// ASCII letters in lower case, which is what the server folds unquoted names to.

// The name of a table or column on the server, double-quoted.
QString PgName(const QString &name);

// The statements that make the schema's extension and helpers (citext; = and <> between yes/no
// and whole numbers, which the file engine compares as numbers).
QStringList PgPreludeStatements();

// The statements that bring a book up to the schema, on the tables' present column names
// (empty: the table is absent): the prelude, missing tables, appended columns, missing indexes.
// An empty book gets the whole schema.
QStringList PgUpgradeStatements(const std::function<QStringList(const QString &table)> &columnsOf);

// A table's present column names, read from the server's catalogue; empty when it is absent.
QStringList PgColumnsOf(PgConnection &conn, const QString &table);

// Brings the connected book up to the schema in one transaction. The caller holds the
// book's exclusive session lock when a change is due (UpgradeNeeded).
void UpgradeServerBook(PgConnection &conn);
// Whether the book lacks a table, a column or an index of the schema.
bool UpgradeNeeded(PgConnection &conn);
// Whether the book has every table of the schema (columns and indexes may still be missing).
bool HasEveryTable(PgConnection &conn);

// Makes the helpers that writes sent at once (PgConnection::RunAtOnce) check their guards with,
// when the book lacks them: tessaly_stop(state, words) raises an error with that SQLSTATE and
// text, so that a guard that fails on the server skips the rest of what was sent. Needs no
// lock and no other counter's leave: helpers are only ever added, never changed, so counters of
// every version share them; two counters making one at once, a user who may not, or a server that
// only reads, are no error.
void MakeServerHelpers(PgConnection &conn);
