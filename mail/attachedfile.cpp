/*
 * Keeps one message's attachments as an ordered list. AddFile and AddData only record a name, a
 * path or bytes, and a content type; Encode later reads the files still unread and fills
 * EncodedLines, so it has to run before those lines are used.
 */
#include "mail/attachedfile.h"

#include "mail/mailerror.h"
#include "mail/mimetext.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

QString ContentTypeFor(const QString &fileName)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // When the extension gives no valid type, the generic binary type is used.
    return type.isValid() ? type.name() : QStringLiteral("application/octet-stream");
}

TAttachedFile &AttachedFile::AddFile(const QString &path)
{
    // The content starts empty, so Encode knows it still has to read this path.
    TAttachedFile &item = AddData(QFileInfo(path).fileName(), QByteArray());
    item.Path = path;
    return item;
}

TAttachedFile &AttachedFile::AddData(const QString &fileName, const QByteArray &content)
{
    TAttachedFile item;
    item.FileName = fileName;
    item.ContentType = ContentTypeFor(fileName);
    item.Content = content;
    m_items.append(item);
    return m_items.last();
}

void AttachedFile::Encode()
{
    for (TAttachedFile &item : m_items) {
        // Only items without content that have a path are read. Bytes given to AddData are kept as
        // they are.
        if (item.Content.isEmpty() && !item.Path.isEmpty()) {
            QFile file(item.Path);
            if (!file.open(QIODevice::ReadOnly))
                throw MailError(QStringLiteral("Cannot read the attachment ") + item.Path + QStringLiteral(": ") +
                                file.errorString());
            item.Content = file.readAll();
        }
        item.EncodedLines = Base64Lines(item.Content);
    }
}
