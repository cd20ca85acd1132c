#include "app/folders.h"

#include "datalayer/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString LayOutDataFolder(const QString &programFolder, const QString &dataFolder)
{
    QDir folder(dataFolder);
    folder.mkpath(QStringLiteral("."));
    for (const char *name : {"bakdata", "data"})
        if (!folder.exists(QString::fromLatin1(name)))
            folder.mkdir(QString::fromLatin1(name));

    const QString books = folder.filePath(QStringLiteral("data/datas.mdb"));
    const QString installed = QDir(programFolder).filePath(QStringLiteral("data/datas.mdb"));
    if (QFileInfo::exists(books) || folder == QDir(programFolder))
        return QString();
    // The first start of an installed program: the shop's books begin as the installation's.
    QFile source(installed);
    QSaveFile target(books);
    if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly) ||
        target.write(source.readAll()) != source.size() || !target.commit())
        return QStringLiteral("无法创建数据库文件 ") + books;
    return QString();
}

QString CreateProgramFolders()
{
    return LayOutDataFolder(ProgramFolder(), DataFolder());
}
