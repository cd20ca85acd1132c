#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class Connection;

// Whether an open database is whole and one of this program's: the engine's integrity check
// says "ok", and every table it must hold is there with columns the program reads by
// position. An older file may lack tables and columns added since (always at a table's end);
// the exclusive open adds them. Empty when it is; else the reason, in the user's words.
QString CheckDatabase(Connection &conn);

// The same for a file, opened read-only with the program's key, so it stays byte for byte
// as it was whatever the outcome.
QString CheckDatabaseFile(const QString &path);

// What an engine error at opening a file means, in the user's words.
QString OpenProblem(const QString &engineText);

// How many of a table's columns every file since the first release holds; 0 for a table
// added since.
int FirstReleaseColumns(const QString &table);

// A table's present column names in the open file, in order; empty when the table is absent.
QStringList ColumnsOn(Connection &conn, const QString &table);

// The schema part alone, on each table's present column names (empty when the table is absent).
QString CheckSchemaColumns(const std::function<QStringList(const QString &table)> &columnsOf);

// Whether an engine error met during work means that the file is damaged.
bool MeansDamage(const QString &engineText);

// What the user is told of damage the engine met during work, and the way back.
QString DamageText(const QString &engineText);

// What damage in a file touches: nothing the quick check sees, only what can be made again
// from the rows (indexes, unused pages), or the rows themselves.
enum class Damage { None, RowsIntact, Rows };

// Looks at the file at path on a read-only connection of its own (no other connection may hold
// it exclusively): the engine's quick check, then, when that finds damage, every column of every
// row of every table, read from the tables themselves and never through an index.
Damage FindDamage(const QString &path);
