#include "reporting/exportwriters.h"

#include "reporting/compounddocument.h"
#include "reporting/gbkbytes.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QStringEncoder>
#include <QtEndian>
#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

enum class RowKind { Title, Data, Footer };

// One row of the file, in file order: the title row, the data rows, the footer rows.
struct FileRow {
    RowKind kind;
    int index; // data or footer row; 0 for the title
};

int fileRowCount(const GridContent &content)
{
    return 1 + content.RowCount() + content.FooterRowCount();
}

FileRow fileRow(const GridContent &content, int i)
{
    if (i == 0)
        return {RowKind::Title, 0};
    if (i <= content.RowCount())
        return {RowKind::Data, i - 1};
    return {RowKind::Footer, i - 1 - content.RowCount()};
}

ContentCell cellOf(const GridContent &content, const FileRow &row, int column)
{
    switch (row.kind) {
    case RowKind::Title: {
        ContentCell cell;
        cell.text = content.Title(column);
        return cell;
    }
    case RowKind::Data:
        return content.Cell(row.index, column);
    case RowKind::Footer:
        break;
    }
    return content.FooterCell(row.index, column);
}

bool put(QIODevice &out, const QByteArray &bytes)
{
    return out.write(bytes) == bytes.size();
}

// Rows of cell texts joined by a separator, each row ended by CR LF; each row is encoded
// and written as it is made, so the file never sits in memory.
bool writeDelimited(const GridContent &content, QIODevice &out, QChar separator, bool quote)
{
    GbkBytes gbk;
    const QStringView between(&separator, 1);
    const int rows = fileRowCount(content);
    for (int i = 0; i < rows; ++i) {
        const FileRow row = fileRow(content, i);
        for (int c = 0; c < content.ColumnCount(); ++c) {
            if (c)
                gbk.Append(between);
            const QString text = cellOf(content, row, c).text;
            if (!quote) {
                gbk.Append(text);
                continue;
            }
            gbk.Append(u"\"");
            gbk.AppendDoublingQuotes(text);
            gbk.Append(u"\"");
        }
        gbk.Append(u"\r\n");
        // Written in pieces of some 64 KB: fewer calls, memory still flat.
        if (gbk.Bytes().size() >= 65536 || i + 1 == rows) {
            if (out.write(gbk.Bytes().data(), gbk.Bytes().size()) != gbk.Bytes().size())
                return false;
            gbk.Clear();
        }
    }
    return true;
}

QColor rowBackground(const GridLook &look, const FileRow &row)
{
    switch (row.kind) {
    case RowKind::Title:
        return look.titleBackground;
    case RowKind::Footer:
        return look.footerBackground;
    case RowKind::Data:
        break;
    }
    if (!look.rowColours)
        return QColor(Qt::white);
    // record numbers are 1-based: the first row is odd, the darker shade
    return (row.index + 1) % 2 ? look.oddRow : look.evenRow;
}

int columnPixels(const GridContent &content, int column)
{
    const int w = content.ColumnWidth(column);
    return w > 0 ? w : 75;
}

// ---- htm ----

QString htmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        switch (ch.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += ch;
        }
    }
    return out;
}

QString htmlAlign(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return QStringLiteral("RIGHT");
    if (alignment & Qt::AlignHCenter)
        return QStringLiteral("CENTER");
    return QStringLiteral("LEFT");
}

// The old FONT SIZE steps 1 to 7 for a pixel size.
int htmlFontSize(int pixels)
{
    static const int limits[] = {10, 13, 16, 18, 24, 32};
    int size = 1;
    for (int limit : limits)
        if (pixels > limit)
            ++size;
    return size;
}

// The page is named after the file it goes to, when there is one.
QString pageTitle(const QIODevice &out)
{
    if (const auto *file = qobject_cast<const QFileDevice *>(&out))
        if (!file->fileName().isEmpty())
            return QFileInfo(file->fileName()).completeBaseName();
    return QStringLiteral("data");
}

} // namespace

bool WriteTxt(const GridContent &content, QIODevice &out)
{
    return writeDelimited(content, out, QLatin1Char('\t'), false);
}

bool WriteCsv(const GridContent &content, QIODevice &out)
{
    return writeDelimited(content, out, QLatin1Char(';'), true);
}

bool WriteHtm(const GridContent &content, QIODevice &out)
{
    const GridLook look = content.Look();
    // A family name may hold "%2": joined, never formatted.
    const QString font = QStringLiteral("<FONT FACE=\"") + htmlEscaped(look.fontFamily) + QStringLiteral("\" SIZE=") +
                         QString::number(htmlFontSize(look.fontPixelSize)) + QStringLiteral(" COLOR=\"") + look.text.name().toUpper() +
                         QStringLiteral("\">");
    QString page;
    page += QLatin1String("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n"
                          "<HTML>\r\n<HEAD>\r\n"
                          "<META http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n");
    page += QLatin1String("<TITLE>") + htmlEscaped(pageTitle(out)) + QLatin1String("</TITLE>\r\n");
    page += QLatin1String("</HEAD>\r\n<BODY>\r\n<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=2>\r\n");
    // Each row is encoded and written as it is made: a long list never sits in memory twice.
    QStringEncoder gbk("GBK");
    std::vector<QString> openData, openTitle;
    for (int c = 0; c < content.ColumnCount(); ++c) {
        const QString align = htmlAlign(content.Alignment(c));
        openData.push_back(QLatin1String("<TD ALIGN=") + align + QLatin1Char('>'));
        openTitle.push_back(QLatin1String("<TH ALIGN=") + align + QLatin1String(" WIDTH=") +
                            QString::number(columnPixels(content, c)) + QLatin1Char('>'));
    }
    for (int i = 0; i < fileRowCount(content); ++i) {
        const FileRow row = fileRow(content, i);
        const bool title = row.kind == RowKind::Title;
        page += QLatin1String("<TR BGCOLOR=\"") + rowBackground(look, row).name().toUpper() + QLatin1String("\">\r\n");
        for (int c = 0; c < content.ColumnCount(); ++c) {
            const QString text = cellOf(content, row, c).text;
            page += title ? openTitle[size_t(c)] : openData[size_t(c)];
            if (!text.isEmpty())
                page += font + htmlEscaped(text) + QLatin1String("</FONT>");
            page += title ? QLatin1String("</TH>\r\n") : QLatin1String("</TD>\r\n");
        }
        page += QLatin1String("</TR>\r\n");
        if (!put(out, gbk.encode(page)))
            return false;
        page.clear();
    }
    page += QLatin1String("</TABLE>\r\n</BODY>\r\n</HTML>\r\n");
    return put(out, gbk.encode(page));
}

// ---- rtf ----

namespace {

// RTF text: ASCII as it is (control characters escaped), everything else as the GBK bytes
// of the declared code page; characters GBK lacks as Unicode escapes.
QByteArray rtfText(const QString &text)
{
    QByteArray out;
    thread_local QStringEncoder gbk("GBK");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == '\r') {
            continue;
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u < 0x20) {
            continue;
        } else {
            const qsizetype len = ch.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QStringView piece(text.constData() + i, len);
            const QByteArray bytes = gbk.encode(piece);
            if (gbk.hasError() || bytes == "?") {
                gbk.resetState();
                for (qsizetype k = 0; k < len; ++k)
                    out += "\\u" + QByteArray::number(qint16(text[i + k].unicode())) + '?';
            } else {
                for (char b : bytes)
                    out += "\\'" + QByteArray::number(uchar(b), 16).rightJustified(2, '0');
            }
            i += len - 1;
        }
    }
    return out;
}

QByteArray rtfColour(const QColor &c)
{
    return "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
           QByteArray::number(c.blue()) + ';';
}

QByteArray rtfAlign(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return "\\qr";
    if (alignment & Qt::AlignHCenter)
        return "\\qc";
    return "\\ql";
}

// A4 in twips, and margins of 2 cm all round.
constexpr int kA4Short = 11906;
constexpr int kA4Long = 16838;
constexpr int kPageMargin = 1134;

} // namespace

bool WriteRtf(const GridContent &content, QIODevice &out)
{
    const GridLook look = content.Look();
    // colour table: 1 text, 2 title, 3 odd rows, 4 even rows, 5 footer, 6 white
    const QList<QColor> colours{look.text, look.titleBackground, look.oddRow, look.evenRow, look.footerBackground,
                                QColor(Qt::white)};
    auto colourIndex = [&](const QColor &c) { return QByteArray::number(colours.indexOf(c) + 1); };

    QByteArray doc = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang2052";
    doc += "{\\fonttbl{\\f0\\fnil\\fcharset134 " + rtfText(look.fontFamily) + ";}}\r\n";
    doc += "{\\colortbl;";
    for (const QColor &c : colours)
        doc += rtfColour(c);
    doc += "}\r\n";
    // The table fits the page: upright while it fits, across the page when it is wider, and
    // narrower still, columns and font alike, when it is wider than that (cells wrap).
    // Pixels at 96 dpi are 15 twips each; the font size is in half points.
    int tableWidth = 0;
    for (int c = 0; c < content.ColumnCount(); ++c)
        tableWidth += columnPixels(content, c) * 15;
    const bool across = tableWidth > kA4Short - 2 * kPageMargin;
    const int pageWidth = across ? kA4Long : kA4Short;
    const double scale = std::min(1.0, double(pageWidth - 2 * kPageMargin) / std::max(1, tableWidth));
    const int fontSize = qMax(2, look.fontPixelSize * 3 / 2);
    const int halfPoints = std::min(fontSize, std::max(14, qRound(fontSize * scale)));
    doc += "\\paperw" + QByteArray::number(pageWidth) + "\\paperh" + QByteArray::number(across ? kA4Short : kA4Long) +
           "\\margl" + QByteArray::number(kPageMargin) + "\\margr" + QByteArray::number(kPageMargin) + "\\margt" +
           QByteArray::number(kPageMargin) + "\\margb" + QByteArray::number(kPageMargin) + (across ? "\\landscape" : "") +
           "\r\n";
    doc += "\\viewkind4\\uc1\\pard\\f0\\fs" + QByteArray::number(halfPoints) + "\r\n";

    QByteArray edges;
    int right = 0;
    double exact = 0;
    for (int c = 0; c < content.ColumnCount(); ++c) {
        exact += columnPixels(content, c) * 15 * scale;
        right = qRound(exact);
        edges += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10"
                 "\\clcbpat%1\\cellx" +
                 QByteArray::number(right);
    }
    QHash<QRgb, QByteArray> rowDefs; // one row definition per background colour
    for (int i = 0; i < fileRowCount(content); ++i) {
        const FileRow row = fileRow(content, i);
        const QColor background = rowBackground(look, row);
        QByteArray &rowDef = rowDefs[background.rgb()];
        if (rowDef.isEmpty()) {
            rowDef = edges;
            rowDef.replace("%1", colourIndex(background));
        }
        doc += "\\trowd\\trgaph60\\trleft0" + rowDef + "\r\n";
        for (int c = 0; c < content.ColumnCount(); ++c) {
            doc += "\\pard\\intbl" + rtfAlign(content.Alignment(c)) + "\\cf1";
            if (row.kind == RowKind::Title)
                doc += "\\b";
            doc += ' ' + rtfText(cellOf(content, row, c).text);
            if (row.kind == RowKind::Title)
                doc += "\\b0";
            doc += "\\cell\r\n";
        }
        doc += "\\row\r\n";
        if (!put(out, doc))
            return false;
        doc.clear();
    }
    doc += "\\pard\\par\r\n}\r\n";
    return put(out, doc);
}

// ---- xls: BIFF8 records in a compound document ----

namespace {

constexpr int kMaxRecordData = 8224;
constexpr int kMaxRows = 65536;
constexpr int kMaxColumns = 256;
constexpr quint16 kFirstCellXf = 15; // after the 15 style XFs every workbook has

class Biff {
public:
    void u8(quint8 v) { m_data.append(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_data.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_data.append(b, 4);
    }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char b[8];
        qToLittleEndian(bits, b);
        m_data.append(b, 8);
    }
    // A string with a 8-bit (short) or 16-bit character count, always stored as UTF-16.
    void text(const QString &s, bool shortCount)
    {
        const int maxChars = shortCount ? 255 : (kMaxRecordData - m_data.size() - 3) / 2;
        QString t = s.left(maxChars);
        if (!t.isEmpty() && t.back().isHighSurrogate())
            t.chop(1);
        if (shortCount)
            u8(quint8(t.size()));
        else
            u16(quint16(t.size()));
        u8(0x01);
        for (QChar ch : t)
            u16(ch.unicode());
    }
    // Ends the record of this type that the data written since the last one make.
    void record(quint16 type)
    {
        m_out.append(char(type & 0xFF)).append(char(type >> 8));
        const quint16 len = quint16(m_data.size());
        m_out.append(char(len & 0xFF)).append(char(len >> 8));
        m_out.append(m_data);
        m_data.clear();
    }
    QByteArray &bytes() { return m_out; }
    // Hands the records made so far to the file once they fill a piece of some 64 KB.
    bool flush(CompoundDocumentWriter &file, bool always = false)
    {
        if (!always && m_out.size() < 65536)
            return true;
        const bool ok = file.Append(m_out);
        m_out.clear();
        return ok;
    }

private:
    QByteArray m_out;
    QByteArray m_data;
};

void bof(Biff &b, quint16 kind)
{
    b.u16(0x0600); // BIFF8
    b.u16(kind);   // 0x0005 workbook globals, 0x0010 worksheet
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0);
    b.u32(0x00000006);
    b.record(0x0809);
}

void font(Biff &b, const GridLook &look, bool bold)
{
    b.u16(quint16(qMax(1, look.fontPixelSize) * 15)); // twentieths of a point at 96 dpi
    b.u16(0);
    b.u16(0x7FFF); // automatic colour
    b.u16(bold ? 700 : 400);
    b.u16(0);
    b.u8(0);
    b.u8(0);
    b.u8(134); // GB2312 character set
    b.u8(0);
    b.text(look.fontFamily, true);
    b.record(0x0031);
}

void xf(Biff &b, quint16 fontIndex, bool style, quint8 horizontal, quint8 usedAttributes)
{
    b.u16(fontIndex);
    b.u16(0);                        // General number format
    b.u16(style ? 0xFFF5 : 0x0001);  // style XF / locked cell XF with the Normal style as parent
    b.u8(quint8(horizontal | 0x20)); // bottom aligned
    b.u8(0);
    b.u8(0);
    b.u8(usedAttributes);
    b.u32(0);
    b.u32(0);
    b.u16(0x20C0); // pattern colours: system foreground and background
    b.record(0x00E0);
}

quint8 xlsHorizontal(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight)
        return 3;
    if (alignment & Qt::AlignHCenter)
        return 2;
    return 1;
}

// Cell XF of an alignment (1 left, 2 centre, 3 right), bold for the title row.
quint16 cellXf(quint8 horizontal, bool bold)
{
    return quint16(kFirstCellXf + (horizontal - 1) * 2 + (bold ? 1 : 0));
}

bool writeWorkbook(const GridContent &content, CompoundDocumentWriter &file)
{
    const GridLook look = content.Look();
    const int columns = content.ColumnCount();
    // A sheet holds 65,536 rows: a longer list goes on over further sheets, each headed by
    // the title row, the footer on the last.
    const int bodyRows = fileRowCount(content) - 1;
    const int perSheet = kMaxRows - 1;
    const int sheets = std::max(1, (bodyRows + perSheet - 1) / perSheet);

    Biff b;
    bof(b, 0x0005);
    b.u16(1200); // strings are UTF-16
    b.record(0x0042);
    for (quint16 v : {0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258})
        b.u16(v);
    b.record(0x003D); // WINDOW1
    // fonts 0 to 3 and 5 (index 4 does not exist); 5 is the bold title font
    for (int i = 0; i < 4; ++i)
        font(b, look, false);
    font(b, look, true);
    xf(b, 0, true, 0, 0);
    for (int i = 1; i < 15; ++i)
        xf(b, 0, true, 0, 0xF4);
    for (quint8 h = 1; h <= 3; ++h) {
        xf(b, 0, false, h, 0x10);
        xf(b, 5, false, h, 0x18);
    }
    b.u16(0x8000); // built-in style Normal on XF 0
    b.u8(0);
    b.u8(0xFF);
    b.record(0x0293);
    std::vector<qsizetype> offsetAt;
    for (int n = 0; n < sheets; ++n) {
        offsetAt.push_back(b.bytes().size() + 4);
        b.u32(0); // stream position of the sheet, set below
        b.u8(0);
        b.u8(0);
        b.text(QStringLiteral("Sheet%1").arg(n + 1), true);
        b.record(0x0085); // BOUNDSHEET
    }
    b.record(0x000A); // EOF

    for (int n = 0; n < sheets; ++n) {
        const int first = 1 + n * perSheet;
        const int count = std::min(perSheet, bodyRows - n * perSheet);
        if (!b.flush(file, true))
            return false;
        char position[4];
        qToLittleEndian(quint32(file.StreamSize()), position);
        if (!file.Patch(offsetAt[size_t(n)], QByteArray(position, 4)))
            return false;
        bof(b, 0x0010);
        for (int c = 0; c < columns; ++c) {
            b.u16(quint16(c));
            b.u16(quint16(c));
            b.u16(quint16(qMin(65535, columnPixels(content, c) * 256 / 7))); // 1/256 of a character
            b.u16(cellXf(xlsHorizontal(content.Alignment(c)), false));
            b.u16(0);
            b.u16(0);
            b.record(0x007D); // COLINFO
        }
        b.u32(0);
        b.u32(quint32(count + 1));
        b.u16(0);
        b.u16(quint16(columns));
        b.u16(0);
        b.record(0x0200); // DIMENSIONS

        for (int r = 0; r <= count; ++r) {
            const FileRow row = fileRow(content, r == 0 ? 0 : first + r - 1);
            for (int c = 0; c < columns; ++c) {
                const ContentCell cell = cellOf(content, row, c);
                b.u16(quint16(r));
                b.u16(quint16(c));
                b.u16(cellXf(xlsHorizontal(content.Alignment(c)), row.kind == RowKind::Title));
                if (row.kind == RowKind::Title) {
                    b.text(cell.text, false);
                    b.record(0x0204); // LABEL
                } else if (cell.number && std::isfinite(cell.value)) {
                    b.f64(cell.value);
                    b.record(0x0203); // NUMBER
                } else if (cell.blank || cell.text.isEmpty()) {
                    b.record(0x0201); // BLANK
                } else {
                    b.text(cell.text, false);
                    b.record(0x0204); // LABEL
                }
            }
            if (!b.flush(file))
                return false;
        }

        b.u16(n == 0 ? 0x06B6 : 0x04B6); // grid lines, headers, zeros; the first sheet selected
        b.u16(0);
        b.u16(0);
        b.u16(64);
        b.u16(0);
        b.u16(0);
        b.u16(0);
        b.u32(0);
        b.record(0x023E); // WINDOW2
        b.record(0x000A); // EOF
    }
    return b.flush(file, true);
}

} // namespace

bool WriteXls(const GridContent &content, QIODevice &out)
{
    if (content.ColumnCount() > kMaxColumns)
        return false; // a sheet has 256 columns; rows go on over further sheets

    CompoundDocumentWriter file(out, QStringLiteral("Workbook"));
    return file.Begin() && writeWorkbook(content, file) && file.Finish();
}
