#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

// Shared routines: the names in a folder, and the pinyin initial of a text.

// Adds the names of the folder's entries, files and sub-folders alike, except names that
// begin with "."; returns how many names the list then holds. A missing folder adds nothing.
int ListFolder(const QString &path, QStringList &list);

// The upper-case pinyin initial of the text's first first-level GB 2312 character, or " ".
QChar PinyinInitial(const QString &text);
