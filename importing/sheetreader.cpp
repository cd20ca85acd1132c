/*
 * Turns an xlsx, xls or csv file into a Sheet: rows of cell text, or a problem naming the file.
 * ReadSheet picks the reader by the file's suffix. The xlsx reader opens the zip, loads the shared
 * strings and which cell styles show dates, finds the first worksheet through the workbook's
 * relations and streams its cells into rows at their column letters. The xls reader asks freexl
 * for worksheet 0 cell by cell, and csv bytes are decoded as UTF-8 or GBK and split by a
 * quote-aware parser. Each reader drops the rows at the end that hold only blanks.
 */
#include "importing/sheetreader.h"

#include "datalayer/gbk.h"
#include "datalayer/numbertext.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QTime>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <freexl.h>
#include <zip.h>

namespace {

// No spreadsheet a shop imports comes near this; a larger part is refused, not unpacked.
constexpr zip_uint64_t kMaxPartBytes = 256u << 20;
// ReadSheet refuses a csv file above 64 MiB before reading it.
constexpr qint64 kMaxCsvBytes = 64 << 20;

const QString kUnreadable = QStringLiteral("无法读取文件：");

// Only rows at the end are dropped; blank rows between others stay, so indexes still follow the
// sheet's rows.
void dropTrailingEmptyRows(QList<QStringList> &rows)
{
    while (!rows.isEmpty() && std::all_of(rows.back().begin(), rows.back().end(), [](const QString &c) { return c.trimmed().isEmpty(); }))
        rows.pop_back();
}

// A date serial as the spreadsheet counts days (from 1899-12-30), with its time of day when it has one.
QString serialDate(double serial)
{
    // The whole part counts days and the fraction the time: 1.25 gives 1899-12-31 with 21600
    // seconds, "06:00:00".
    const double days = std::floor(serial);
    const QDate day = QDate(1899, 12, 30).addDays(qint64(days));
    const int seconds = int(std::lround((serial - days) * 86400));
    // A fraction that rounds to a full 86400 seconds gives the day alone, without a time.
    if (seconds == 0 || seconds >= 86400)
        return DateToStr(day);
    return DateToStr(day) + u' ' + QTime(0, 0).addSecs(seconds).toString(QStringLiteral("HH:mm:ss"));
}

// Text that parses as a number is written out by FormatGeneral; anything else is kept as stored.
QString numberText(const QString &stored)
{
    bool ok = false;
    const double v = stored.toDouble(&ok);
    return ok ? FormatGeneral(v) : stored;
}

// The part of the zip as bytes; empty with problem set when it is missing or too large.
class Zip {
public:
    // When opening fails m_zip stays null: Open() is false, Has() is false and Read() returns
    // empty with ok false.
    explicit Zip(const QString &path)
    {
        int error = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    }
    // zip_discard closes the archive without writing anything back.
    ~Zip()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    bool Open() const { return m_zip != nullptr; }
    bool Has(const QString &name) const { return m_zip && zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0; }
    QByteArray Read(const QString &name, bool *ok) const
    {
        *ok = false;
        zip_stat_t st;
        zip_stat_init(&st);
        // The size comes from the part's stat before allocating; a part of unknown size or above
        // kMaxPartBytes is not read.
        if (!m_zip || zip_stat(m_zip, name.toUtf8().constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            st.size > kMaxPartBytes)
            return {};
        zip_file_t *f = zip_fopen(m_zip, name.toUtf8().constData(), 0);
        if (!f)
            return {};
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        *ok = read == zip_int64_t(st.size);
        return bytes;
    }

private:
    zip_t *m_zip = nullptr;
};

// An attribute by its local name (r:id is "id"). The element's attributes are taken once by the
// caller: each attributes() is a copy.
QString attribute(const QXmlStreamAttributes &attributes, const char *localName)
{
    for (const QXmlStreamAttribute &a : attributes)
        if (a.name() == QLatin1String(localName))
            return a.value().toString();
    return {};
}

QString attribute(const QXmlStreamReader &xml, const char *localName)
{
    return attribute(xml.attributes(), localName);
}

// The first worksheet's part: the workbook's first <sheet>, found through the workbook's relations.
QString firstSheetPart(const Zip &zip)
{
    bool ok = false;
    // An unreadable workbook leaves ok false, so neither loop runs and the conventional
    // first-sheet path is used.
    QXmlStreamReader workbook(zip.Read(QStringLiteral("xl/workbook.xml"), &ok));
    QString id;
    while (ok && id.isEmpty() && !workbook.atEnd()) {
        workbook.readNext();
        if (workbook.isStartElement() && workbook.name() == QLatin1String("sheet"))
            id = attribute(workbook, "id"); // r:id
    }
    QXmlStreamReader rels(zip.Read(QStringLiteral("xl/_rels/workbook.xml.rels"), &ok));
    while (ok && !id.isEmpty() && !rels.atEnd()) {
        rels.readNext();
        if (rels.isStartElement() && rels.name() == QLatin1String("Relationship") && attribute(rels, "Id") == id) {
            const QString target = attribute(rels, "Target");
            // An absolute target such as "/xl/worksheets/a.xml" loses its slash; a relative
            // "worksheets/a.xml" becomes "xl/worksheets/a.xml".
            return target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
        }
    }
    return QStringLiteral("xl/worksheets/sheet1.xml");
}

QStringList sharedStrings(const Zip &zip)
{
    QStringList out;
    // Without this part the list is empty, and every shared-string cell then reads as empty.
    if (!zip.Has(QStringLiteral("xl/sharedStrings.xml")))
        return out;
    bool ok = false;
    QXmlStreamReader xml(zip.Read(QStringLiteral("xl/sharedStrings.xml"), &ok));
    QString current;
    // A counter rather than a flag, so the text of nested reading guides is still skipped.
    int phonetic = 0; // text of a reading guide (<rPh>) is not the cell's
    while (ok && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("si"))
                current.clear();
            else if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && !phonetic)
                current += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("si"))
                out << current;
            else if (xml.name() == QLatin1String("rPh"))
                --phonetic;
        }
    }
    return out;
}

// Whether a number format shows a date: the built-in date formats (those of Chinese versions
// included), or a format of its own with a year or a day outside quotes and brackets.
bool dateFormat(int id, const QString &code)
{
    // The built-in format ids treated as dates, whatever code the file gives them.
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return true;
    bool quoted = false;
    int bracket = 0;
    // "yyyy-mm-dd" is a date at its y; "[Red]0.00" skips the bracket; a d inside quotes, as in
    // 0"d", does not count.
    for (const QChar c : code) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'[')
            ++bracket;
        else if (!quoted && c == u']')
            bracket = qMax(0, bracket - 1);
        else if (!quoted && !bracket && (c.toLower() == u'y' || c.toLower() == u'd'))
            return true;
    }
    return false;
}

// For each cell style (the s of a cell), whether it shows a date.
QList<bool> dateStyles(const Zip &zip)
{
    QList<bool> out;
    bool ok = false;
    QXmlStreamReader xml(zip.Read(QStringLiteral("xl/styles.xml"), &ok));
    QHash<int, QString> codes;
    bool inCellXfs = false;
    while (ok && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // Codes are read in the same pass, so each xf is judged by the custom formats read
            // before it; a built-in id has no code and falls to the id ranges.
            if (xml.name() == QLatin1String("numFmt"))
                codes.insert(attribute(xml, "numFmtId").toInt(), attribute(xml, "formatCode"));
            else if (xml.name() == QLatin1String("cellXfs"))
                inCellXfs = true;
            else if (inCellXfs && xml.name() == QLatin1String("xf")) {
                const int id = attribute(xml, "numFmtId").toInt();
                out << dateFormat(id, codes.value(id));
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
            inCellXfs = false;
        }
    }
    return out;
}

// "BC12" -> 54 (0-based column).
int columnOf(const QString &ref)
{
    // Letters are read base 26 from A=1 until the first non-letter: "BC12" gives 2×26+3=55,
    // returned as 54.
    int column = 0;
    for (const QChar c : ref) {
        if (!c.isLetter())
            break;
        column = column * 26 + (c.toUpper().unicode() - 'A' + 1);
    }
    return column - 1;
}

} // namespace

Sheet ReadXlsx(const QString &path)
{
    Sheet sheet;
    const Zip zip(path);
    if (!zip.Open() || !zip.Has(QStringLiteral("xl/workbook.xml"))) {
        sheet.problem = kUnreadable + QFileInfo(path).fileName() + QStringLiteral("（不是有效的 xlsx 工作簿）");
        return sheet;
    }
    // Strings and date styles are loaded before the sheet, since its cells refer to them by index.
    const QStringList strings = sharedStrings(zip);
    const QList<bool> dates = dateStyles(zip);
    bool ok = false;
    const QByteArray part = zip.Read(firstSheetPart(zip), &ok);
    if (!ok) {
        sheet.problem = kUnreadable + QFileInfo(path).fileName() + QStringLiteral("（找不到工作表）");
        return sheet;
    }
    QXmlStreamReader xml(part);
    QStringList row;
    int rowNumber = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            if (xml.isEndElement() && xml.name() == QLatin1String("row")) {
                // Rows the file leaves out are padded as empty, so row r lands at index r−1: rows
                // 1 and 4 get two empty rows between them.
                while (sheet.rows.size() < rowNumber - 1)
                    sheet.rows << QStringList();
                sheet.rows << row;
            }
            continue;
        }
        if (xml.name() == QLatin1String("row")) {
            row.clear();
            const int r = attribute(xml, "r").toInt();
            // A row without a usable r follows the rows already read.
            rowNumber = r > 0 ? r : int(sheet.rows.size()) + 1;
        } else if (xml.name() == QLatin1String("c")) {
            const QXmlStreamAttributes cell = xml.attributes();
            const QString ref = attribute(cell, "r");
            // A cell without r goes after the row's last cell.
            const int column = ref.isEmpty() ? int(row.size()) : columnOf(ref);
            const QString type = attribute(cell, "t");
            const int style = attribute(cell, "s").toInt();
            QString value;
            // Reads to the cell's end, collecting <v> and the <t> of inline text.
            while (!(xml.isEndElement() && xml.name() == QLatin1String("c")) && !xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && (xml.name() == QLatin1String("v") || xml.name() == QLatin1String("t")))
                    value += xml.readElementText();
            }
            // s looks up a shared string (an out-of-range index gives empty), b becomes TRUE or
            // FALSE, a number styled as a date becomes date text, other numbers go through
            // numberText; other types keep the text read.
            if (type == QLatin1String("s"))
                value = strings.value(value.toInt());
            else if (type == QLatin1String("b"))
                value = value == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            else if (type.isEmpty() || type == QLatin1String("n"))
                value = style < dates.size() && dates[style] && !value.isEmpty() ? serialDate(value.toDouble()) : numberText(value);
            // Cells outside 16384 columns are dropped; the row is padded with empty cells up to
            // the cell's column.
            if (column >= 0 && column < 16384) {
                while (row.size() <= column)
                    row << QString();
                row[column] = value;
            }
        }
    }
    if (xml.hasError())
        sheet.problem = kUnreadable + QFileInfo(path).fileName() + QStringLiteral("（工作表已损坏）");
    dropTrailingEmptyRows(sheet.rows);
    return sheet;
}

Sheet ReadXls(const QString &path)
{
    Sheet sheet;
    const void *handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        // freexl may leave a handle even when opening fails, so it is closed here.
        if (handle)
            freexl_close(handle);
        sheet.problem = kUnreadable + QFileInfo(path).fileName() + QStringLiteral("（不是有效的 xls 工作簿）");
        return sheet;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    // Worksheet 0 is read; its dimensions bound the loops below.
    if (freexl_select_active_worksheet(handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle, &rows, &columns) != FREEXL_OK) {
        freexl_close(handle);
        sheet.problem = kUnreadable + QFileInfo(path).fileName() + QStringLiteral("（找不到工作表）");
        return sheet;
    }
    for (unsigned int r = 0; r < rows; ++r) {
        QStringList row;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            QString value;
            // A cell freexl cannot read, or of any other type, stays empty; dates and times arrive
            // from freexl as text.
            if (freexl_get_cell_value(handle, r, c, &cell) == FREEXL_OK) {
                switch (cell.type) {
                case FREEXL_CELL_INT:
                    value = QString::number(cell.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    value = FormatGeneral(cell.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    value = QString::fromUtf8(cell.value.text_value);
                    break;
                default:
                    break;
                }
            }
            row << value;
        }
        sheet.rows << row;
    }
    freexl_close(handle);
    dropTrailingEmptyRows(sheet.rows);
    return sheet;
}

QString DecodeCsvText(const QByteArray &bytes)
{
    QByteArray body = bytes;
    // A BOM means UTF-8 without the BOM; otherwise any invalid UTF-8 sequence decodes the whole
    // file as GBK instead.
    if (body.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(body.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(body);
    return utf8.hasError() ? FromGbk(body) : text;
}

// Quotes may open anywhere in a cell, "" inside quotes is one quote, and commas and line breaks
// inside quotes stay in the cell: a,"b,""c""" gives a and b,"c".
QList<QStringList> ParseCsv(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false, any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // any marks text since the last line end, so a last row without a line break is kept and a
        // final break adds no empty row.
        any = true;
        if (quoted) {
            if (ch == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (ch == u'"') {
                quoted = false;
            } else {
                cell += ch;
            }
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u',') {
            row << cell;
            cell.clear();
        } else if (ch == u'\n' || ch == u'\r') {
            // CRLF, CR and LF each end a row; CRLF counts once.
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            row << cell;
            cell.clear();
            rows << row;
            row.clear();
            any = false;
        } else {
            cell += ch;
        }
    }
    if (any)
        rows << (row << cell);
    return rows;
}

Sheet ReadCsv(const QByteArray &bytes)
{
    Sheet sheet;
    sheet.rows = ParseCsv(DecodeCsvText(bytes));
    dropTrailingEmptyRows(sheet.rows);
    return sheet;
}

Sheet ReadSheet(const QString &path)
{
    // The suffix is compared lower-cased, and .txt is read as csv.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return ReadXlsx(path);
    if (suffix == QLatin1String("xls"))
        return ReadXls(path);
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("txt")) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxCsvBytes)
            return {{}, kUnreadable + QFileInfo(path).fileName()};
        return ReadCsv(f.readAll());
    }
    // Any other suffix is refused without opening the file.
    return {{}, QStringLiteral("只能导入 xlsx、xls 或 csv 文件!")};
}
