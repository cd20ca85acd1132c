#pragma once
#include <QString>

// The folder of the program's own files (pictures, skins, the installation database), ending
// in "/": the executable's folder, or ../share/tessaly/ beside it for an installed program.
QString ProgramFolder();
// Tests point the program at a folder of their own, which then also holds the data; an empty
// path returns to the executable's folders.
void SetProgramFolder(const QString &folder);
// A path inside the program folder, such as "img/login.jpg".
QString ProgramPath(const QString &relative);

// The folder the books live in, ending in "/": data/, bakdata/, config.ini and the log.
// The program folder when the program's files lie beside the executable and that folder can
// be written (a build folder, a folder copied to a stick); otherwise, and always for an
// installed program, the user's data folder (~/.local/share/Tessaly).
QString DataFolder();
// A path inside the data folder, such as "data/datas.mdb".
QString DataPath(const QString &relative);

// The decision behind DataFolder() for an executable in executableFolder, without the test
// override: the data folder and whether the program is installed (its files under ../share).
struct FolderChoice {
    QString programFolder;
    QString dataFolder;
    bool installed = false;
};
FolderChoice ChooseFolders(const QString &executableFolder);
