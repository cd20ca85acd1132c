// An imported spreadsheet on any bytes: as csv (either encoding) and as an xlsx workbook, reading
// never fails, and the csv's cells written back as csv read again as the same cells.
#include "fuzz/fuzzcheck.h"
#include "importing/sheetreader.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

QString csvOf(const QList<QStringList> &rows)
{
    QString out;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (QString c : row)
            cells << u'"' + c.replace(u'"', QStringLiteral("\"\"")) + u'"';
        out += cells.join(u',') + u'\n';
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QStringList> rows = ParseCsv(DecodeCsvText(bytes));
    FUZZ_CHECK(ParseCsv(csvOf(rows)) == rows, csvOf(rows));

    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xlsx"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        f.write(bytes);
        f.close();
        ReadSheet(path); // a damaged workbook is said, never a crash
    }
    return 0;
}
