/*
 * Names, recognizes, holds and removes the hidden temporaries that the copy routines keep beside a
 * database. NewCopyTemporary picks an unused name in the form IsCopyTemporary matches.
 * TemporaryHold takes an exclusive flock on the file without waiting while a routine works on it.
 * TemporaryHeld probes for that lock, so a clean-up can tell abandoned files from ones in use. Off
 * Unix a hold only checks that the file exists.
 */
#include "datalayer/copytemporary.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

QString NewCopyTemporary(const QString &path, const char *tag)
{
    const QFileInfo info(path);
    QString name;
    do {
        name = info.absolutePath() + QStringLiteral("/.") + info.fileName() + '.' + QLatin1String(tag) + '.' +
               QString::number(QRandomGenerator::global()->generate(), 16);
    } while (QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral("-journal")));
    return name;
}

bool IsCopyTemporary(const QString &fileName, QString *tag, QString *base)
{
    // The hex part has at most eight digits, as a 32-bit random number printed in base 16 has.
    static const QRegularExpression pattern(QStringLiteral("^\\.(.+)\\.(part|restore|old)\\.[0-9a-f]{1,8}(-journal)?$"));
    const QRegularExpressionMatch m = pattern.match(fileName);
    if (!m.hasMatch())
        return false;
    if (tag)
        *tag = m.captured(2);
    if (base)
        *base = m.captured(1);
    return true;
}

bool TemporaryHold::Take(const QString &path)
{
    Release();
#ifdef Q_OS_UNIX
    // flock, not fcntl: the engine's own locks are fcntl locks, which a second kind leaves alone.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
#else
    return QFileInfo::exists(path);
#endif
}

void TemporaryHold::Release()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
    m_fd = -1;
}

bool TemporaryHeld(const QString &path)
{
    TemporaryHold probe;
    // An existing file that cannot be taken has another holder.
    return QFileInfo::exists(path) && !probe.Take(path);
}

void RemoveWithJournal(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

bool SyncPath(const QString &path, bool folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(path);
    Q_UNUSED(folder);
    return true;
#endif
}
