#pragma once
#include <QString>

class PgConnection;

// Moving a book between the encrypted file and a server. Each gives an empty text on
// success, else the reason in the user's words, and changes nothing when it fails.

// "导入到服务器": copies the file book at path (checked as a restore checks it) into the
// connected server book, which must be empty, keys and all; each key's sequence then goes on
// after the largest key. Runs under the book's exclusive session lock, in one transaction.
QString ImportFileToServer(const QString &path, PgConnection &server);

// "导出到文件": writes the server book, as one consistent snapshot, into a new encrypted file of
// the same kind as the file engine's backups at target (never over a file already there),
// checked as a backup is checked before it takes its name.
QString ExportServerToFile(PgConnection &server, const QString &target);
