/*
 * Lays out and guards the data folder. LayOutDataFolder first judges whether the folder shows an
 * earlier run. It then makes the folder with bakdata/ and data/, checks that both are writable
 * directories, and takes group and other rights away through MakePrivate. Only on the first start
 * of a data folder apart from the program folder does it copy the installed database in. narrow
 * and narrowTree do the rights work and touch only entries that grant something to group or
 * others.
 */
#include "app/folders.h"

#include "datalayer/programfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Owner read and write (0600); folders add owner execute (0700). kOthers is every group and other
// bit.
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kPrivateFolder = kPrivateFile | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                             QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Only a mode wider than the owner's is changed: a start costs a look, not a write.
void narrow(const QString &path, QFileDevice::Permissions to)
{
    const QFileInfo info(path);
    // Links are passed over, so that the rights of a link's target, which may lie outside the
    // folder, are not changed.
    if (info.exists() && !info.isSymLink() && (info.permissions() & kOthers))
        QFile::setPermissions(path, to);
}

void narrowTree(const QString &folder)
{
    narrow(folder, kPrivateFolder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        narrow(info.filePath(), info.isDir() ? kPrivateFolder : kPrivateFile);
    }
}

bool hasFiles(const QString &folder)
{
    // True as soon as one file is found anywhere below; a missing folder gives false.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    return it.hasNext();
}

} // namespace

bool UsedBefore(const QString &dataFolder)
{
    const QDir folder(dataFolder);
    return folder.exists(QStringLiteral("config.ini")) || hasFiles(folder.filePath(QStringLiteral("bakdata"))) ||
           hasFiles(folder.filePath(QStringLiteral("data")));
}

void MakePrivate(const QString &programFolder, const QString &dataFolder)
{
    const QDir folder(dataFolder);
    // The program folder itself keeps its mode, as every user of the program reads its files.
    if (folder != QDir(programFolder))
        narrow(folder.absolutePath(), kPrivateFolder);
    narrowTree(folder.filePath(QStringLiteral("data")));
    narrowTree(folder.filePath(QStringLiteral("bakdata")));
    narrow(folder.filePath(QStringLiteral("config.ini")), kPrivateFile);
}

QString LayOutDataFolder(const QString &programFolder, const QString &dataFolder)
{
    QDir folder(dataFolder);
    // True only with no config.ini and no file at all under bakdata/ or data/.
    const bool firstStart = !UsedBefore(dataFolder);
    folder.mkpath(QStringLiteral("."));
    // Failures to make a folder are not checked here; the loop below finds them by testing each
    // result.
    for (const char *name : {"bakdata", "data"})
        if (!folder.exists(QString::fromLatin1(name)))
            folder.mkdir(QString::fromLatin1(name));
    for (const char *name : {"bakdata", "data"}) {
        const QFileInfo made(folder.filePath(QString::fromLatin1(name)));
        if (!made.isDir() || !made.isWritable())
            return UnwritableFolderText(dataFolder);
    }
    MakePrivate(programFolder, dataFolder);

    const QString books = folder.filePath(QStringLiteral("data/datas.mdb"));
    const QString installed = QDir(programFolder).filePath(QStringLiteral("data/datas.mdb"));
    // Books gone from a folder that was used are the recovery window's to bring back from a
    // backup: empty books in their place would hide the loss and fill the day's copy.
    if (QFileInfo::exists(books) || folder == QDir(programFolder) || !firstStart)
        return QString();
    // The first start of an installed program: the shop's books begin as the installation's.
    QFile source(installed);
    QSaveFile target(books);
    // QSaveFile writes to a temporary file that commit() puts in place, so a failed or short copy
    // leaves no partial datas.mdb. The private mode is set before any content is written.
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly) ||
        !target.setPermissions(kPrivateFile) || target.write(source.readAll()) != source.size() || !target.commit())
        return QStringLiteral("无法创建数据库文件 ") + books;
    return QString();
}

QString UnwritableFolderText(const QString &dataFolder)
{
    return QStringLiteral("无法写入数据目录：") + QDir::toNativeSeparators(QDir(dataFolder).absolutePath()) +
           QStringLiteral("\n账本、备份和设置都存放在这里。请检查这个目录（和它的上级目录）能否写入、磁盘是否已满，"
                          "然后重新启动程序。");
}

QString CreateProgramFolders()
{
    // Uses this run's program and data folders.
    return LayOutDataFolder(ProgramFolder(), DataFolder());
}
