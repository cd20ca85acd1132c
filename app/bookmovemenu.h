#pragma once
#include <QString>

class Connection;
class IniFile;
class QWidget;

// The 数据库 menu's "导入到服务器" and "导出到文件": a book moves between a file and the server
// that config.ini's [数据库服务器] names. Both are a senior user's, checked at the press.

inline const QString kNoMoveRights = QStringLiteral("普通用户不能导入或导出账套!");
inline const QString kNoServerConfigured =
    QStringLiteral("没有设置数据库服务器。请先在 config.ini 的 [数据库服务器] 中填写服务器。");

// Asks for a file book and copies it into the server's book, which must be empty. live (the
// data module's connection) is closed while the import runs, so that it neither holds the
// file nor counts as another counter on the server, and opened again after.
void ImportBookToServer(QWidget *owner, Connection &live, const IniFile &settings);

// Asks for a new file name and writes the server's book there, as a checked backup file.
void ExportBookToFile(QWidget *owner, Connection &live, const IniFile &settings);
