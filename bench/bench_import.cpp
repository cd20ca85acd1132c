/*
 * Times the import of a generated workbook of 5,000 lots: reading it, checking its rows against a
 * book, and the whole read, check and write into a new book, plus the processor time of one
 * import. The lots are written as csv and converted to xlsx by LibreOffice when it is installed;
 * otherwise the csv is read. Every book is a new numbered file, so no run sees lots that an
 * earlier run wrote.
 */
#include "bench/bench_import.h"

#include "bench/report.h"
#include "bench/timing.h"
#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/numbertext.h"
#include "datalayer/transaction.h"
#include "importing/importplan.h"
#include "importing/sheetreader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cstdio>
#include <ctime>

namespace {

constexpr int kLots = 5000, kRuns = 3;

// The lots as a csv LibreOffice reads; saved by it as xlsx when it is installed.
QString workbook(const QString &folder)
{
    QByteArray csv = "编号,品种,产地,供应商,毛/净茶,重量,剩余重量,毛茶价,总金额,实付款,日期\n";
    for (int i = 0; i < kLots; ++i) {
        // Worked row i = 100: kilos = 100 % 97 + 1.25 = 4.25, price = 50 + 100 = 150, total 637.5,
        // remaining 2.125; paid is 0 because 100 % 3 is 1, as only lots with i divisible by 3 are
        // paid in full.
        const double kilos = i % 97 + 1.25, price = 50 + i % 300;
        // The lot number is padded to five digits and the supplier cycles through 17 names: i =
        // 100 gives B00100 and 茶厂15, dated 2025-01-01 plus 100 days.
        csv += (QStringLiteral("B%1,铁观音,安溪,茶厂%2,毛茶,").arg(i, 5, 10, QLatin1Char('0')).arg(i % 17) + FormatGeneral(kilos) +
                u',' + FormatGeneral(kilos / 2) + u',' + FormatGeneral(price) + u',' + FormatGeneral(kilos * price) + u',' +
                FormatGeneral(i % 3 ? 0 : kilos * price) + u',' + QDate(2025, 1, 1).addDays(i % 700).toString(Qt::ISODate) + u'\n')
                   .toUtf8();
    }
    const QString path = QDir(folder).filePath(QStringLiteral("lots.csv"));
    QFile f(path);
    // If the csv cannot be written the path is empty.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(csv);
    f.close();
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty())
        return path;
    QProcess p;
    // LibreOffice gets a profile folder inside the bench folder and runs headless; the conversion
    // is given up to 300000 ms.
    p.start(office, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(QDir(folder).filePath("profile")).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:44,34,76,1"), QStringLiteral("--convert-to"),
                     QStringLiteral("xlsx"), QStringLiteral("--outdir"), folder, path});
    p.waitForFinished(300000);
    const QString xlsx = QDir(folder).filePath(QStringLiteral("lots.xlsx"));
    // The csv is used when no xlsx came out of the conversion.
    return QFile::exists(xlsx) ? xlsx : path;
}

} // namespace

void BenchImport(const QString &folder, Report &report)
{
    const QString path = workbook(folder);
    std::printf("import: %d lots from %s\n\n", kLots, qPrintable(QDir(folder).relativeFilePath(path)));
    Client().currentUser = QStringLiteral("admin");
    report.Line("import: read the workbook", MedianMs([&] { ReadSheet(path); }, kRuns));
    int book = 0;
    const Sheet sheet = ReadSheet(path);
    // Each call makes book1.mdb, book2.mdb and so on, and opens it exclusively on the given
    // connection.
    auto fresh = [&](Connection &conn) {
        const QString file = QDir(folder).filePath(QStringLiteral("book%1.mdb").arg(++book));
        CreateDatabaseFile(file);
        conn.SetDatabase(file);
        conn.SetExclusive(true);
        conn.Open();
    };
    {
        Connection conn;
        fresh(conn);
        // The check is timed against an empty book on a connection that is closed once the block
        // ends.
        report.Line("import: check the rows against the books", MedianMs([&] { PlanImport(conn, ImportKind::Lots, sheet.rows); }, kRuns));
    }
    bool written = true;
    // written stays true only if every run's write completed as one transaction.
    auto whole = [&] {
        Connection conn;
        fresh(conn);
        const Sheet read = ReadSheet(path);
        const ImportPlan plan = PlanImport(conn, ImportKind::Lots, read.rows);
        written &= RunTogether(conn, [&] { WriteImport(conn, plan, true, QStringLiteral("lots"), FileHash(path)); }) == Together::Done;
    };
    // The goal for the whole import is 5000 ms.
    report.Bound("import: 5,000 lots read, checked and written", MedianMs(whole, kRuns), 5000, "ms");
    // On a machine shared with other work the time taken is more than the work: its processor time.
    const std::clock_t start = std::clock();
    // clock() counts this process's processor time over exactly one whole import.
    whole();
    report.Line("import: processor time of one import", double(std::clock() - start) * 1000 / CLOCKS_PER_SEC);
    if (!written)
        std::printf("the import was refused\n");
}
