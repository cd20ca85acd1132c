/*
 * Decides where the program's files and its data live, once per run from the executable's folder,
 * unless a test override replaces both. ChooseFolders makes the decision, and the path helpers
 * append relative paths to these slash-ended folders.
 */
#include "datalayer/programfolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// Empty means no override is set.
QString &overrideFolder()
{
    static QString folder;
    return folder;
}

QString withSlash(QString folder)
{
    // "/opt/app" becomes "/opt/app/", so ProgramPath("img/login.jpg") joins as
    // "/opt/app/img/login.jpg".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Decided once per run: a folder that turned read-only meanwhile must not move the books.
const FolderChoice &executableChoice()
{
    static const FolderChoice choice = ChooseFolders(QCoreApplication::applicationDirPath());
    return choice;
}
} // namespace

FolderChoice ChooseFolders(const QString &executableFolder)
{
    FolderChoice choice;
    const QString shared = QDir(executableFolder).absoluteFilePath(QStringLiteral("../share/tessaly"));
    // Installed means a directory ../share/tessaly exists beside the executable; it then becomes
    // the program folder.
    choice.installed = QFileInfo(shared).isDir();
    choice.programFolder = withSlash(QDir::cleanPath(choice.installed ? shared : executableFolder));
    // An installed program keeps the books out of the system's folders even when it runs as root.
    if (!choice.installed && QFileInfo(choice.programFolder).isWritable())
        choice.dataFolder = choice.programFolder;
    else
        choice.dataFolder = withSlash(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                      QStringLiteral("/Tessaly"));
    return choice;
}

QString ProgramFolder()
{
    return overrideFolder().isEmpty() ? executableChoice().programFolder : withSlash(overrideFolder());
}

void SetProgramFolder(const QString &folder)
{
    // Stored as an absolute path, so a later change of working directory does not move it; the
    // slash is added on each read.
    overrideFolder() = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

QString ProgramPath(const QString &relative)
{
    return ProgramFolder() + relative;
}

QString DataFolder()
{
    return overrideFolder().isEmpty() ? executableChoice().dataFolder : withSlash(overrideFolder());
}

QString DataPath(const QString &relative)
{
    return DataFolder() + relative;
}
