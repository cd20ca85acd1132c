#pragma once
#include <QString>
#include <functional>

class PgConnection;

// Moving a book between the encrypted file and a server. Each gives an empty text on
// success, else the reason in the user's words, and changes nothing when it fails.

// "导入到服务器": copies the file book at path (checked as a restore checks it) into the
// connected server book, which must be empty, keys and all; each key's sequence then goes on
// after the largest key. Runs under the book's exclusive session lock, in one transaction.
QString ImportFileToServer(const QString &path, PgConnection &server);

// 还原 on the server: puts the checked file book at path in place of everything the connected
// server book holds, keys and all, under the exclusive session lock, in one transaction.
QString RestoreFileToServer(const QString &path, PgConnection &server);

// Writes the server book, as one consistent snapshot, into a new encrypted file at path (which
// must not exist yet) and flushes it; made runs as soon as the file exists. The caller checks
// the file and gives it its name. A failed write may leave the file behind for the caller.
// progress hears the share of the rows written (0..100) after each batch; its false stops the write.
QString WriteServerBook(PgConnection &server, const QString &path, const std::function<void()> &made = {},
                        const std::function<bool(int)> &progress = {});

// "导出到文件": writes the server book, as one consistent snapshot, into a new encrypted file of
// the same kind as the file engine's backups at target (never over a file already there),
// checked as a backup is checked before it takes its name.
QString ExportServerToFile(PgConnection &server, const QString &target);
