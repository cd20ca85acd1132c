/*
 * Builds a copy of the shop with 1 KB pages and times CompactDatabase on it, reporting the page
 * size and file size before and after, the time and the peak memory. The copy is made through
 * conn, by attaching an empty file and running sqlcipher_export into it, and is then opened on a
 * connection of its own with exclusive access.
 */
#include "bench/bench_compaction.h"

#include "bench/memory.h"
#include "bench/report.h"
#include "datalayer/connection.h"
#include "datalayer/query.h"
#include "datalayer/databasecopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

QString pageSize(Connection &conn)
{
    Query q(&conn, QStringLiteral("pages"));
    q.Reopen(QStringLiteral("PRAGMA page_size"));
    return q.Text(0, 0);
}

QString megabytes(const QString &path)
{
    // Bytes over 1048576 with no decimals: a 52,428,800-byte file shows as "50 MB".
    return QString::number(QFileInfo(path).size() / 1048576.0, 'f', 0) + QStringLiteral(" MB");
}

} // namespace

void BenchCompaction(Connection &conn, const QString &folder, Report &report)
{
    const QString old = QDir(folder).filePath(QStringLiteral("old-pages.mdb"));
    QFile::remove(old);
    QFile(old).open(QIODevice::WriteOnly); // a connection opens files but does not make them
    // The default page size set here is used for the database attached next, so the export writes
    // 1 KB pages; it is set back to 4096 after the detach, so later attaches get the larger pages
    // again.
    conn.ExecuteNative(QStringLiteral("PRAGMA cipher_default_page_size = 1024"));
    conn.ExecuteNative(QStringLiteral("ATTACH DATABASE '") + old + QStringLiteral("' AS oldpages KEY '") +
                       kDatabasePassword + '\'');
    conn.ExecuteNative(QStringLiteral("SELECT sqlcipher_export('oldpages')"));
    conn.ExecuteNative(QStringLiteral("DETACH DATABASE oldpages"));
    conn.ExecuteNative(QStringLiteral("PRAGMA cipher_default_page_size = 4096"));

    Connection shop(QStringLiteral("old pages"));
    shop.SetDatabase(old);
    shop.SetExclusive(true);
    const QString pagesBefore = pageSize(shop), sizeBefore = megabytes(old);
    PeakMemory mem;
    mem.Start();
    QElapsedTimer t;
    t.start();
    const QString problem = CompactDatabase(shop, old);
    const double ms = t.nsecsElapsed() / 1e6;
    if (!problem.isEmpty())
        std::printf("compaction failed: %s\n", qPrintable(problem));
    report.Line(QStringLiteral("数据库压缩 of a copy made with 1 KB pages: pages ") + pagesBefore + QStringLiteral(" -> ") +
                    pageSize(shop) + QStringLiteral(" B, file ") + sizeBefore + QStringLiteral(" -> ") + megabytes(old),
                ms, mem.PeakMB());
    shop.Close();
    // The compacted file is removed, so each run starts from a new copy.
    QFile::remove(old);
}
