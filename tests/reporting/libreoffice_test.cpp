/*
 * Checks the export writers by a round trip through LibreOffice. Each test writes a GridContent
 * with one writer into a temporary folder, has a headless LibreOffice convert that file, and
 * compares what comes back with the cells the content should give. expectedCells builds the wanted
 * rows; parseCsv and lines turn the converted text back into rows. The fixture finds the program
 * in SetUp, which must succeed before convert or convertedFile can run. A parameterised suite runs
 * the table check for the RTF and HTML writers, and a further test prints wide RTF tables to PDF
 * and reads them back with pdftotext.
 */
#include "reporting/exportwriters.h"
#include "tests/reporting/samplecontent.h"
#include "tests/support/qtprint.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

// Another program reads the files back: LibreOffice converts them to plain cells, which must
// be the cells written. CI has LibreOffice; elsewhere the check is skipped when it is absent.
namespace {

using Writer = bool (*)(const GridContent &, QIODevice &);

QString office()
{
    // Tries both program names in turn and returns the first one found on PATH; an empty string
    // means neither was found.
    for (const char *name : {"libreoffice", "soffice"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// The cells as another program must show them: number cells in the general number format.
std::vector<QStringList> expectedCells(const GridContent &content, bool storedNumbers)
{
    // A worksheet keeps numbers, so number cells are compared in their general form: 375 reads
    // "375" and 12.5 reads "12.5", with at most 15 significant digits. Otherwise the cell's text
    // is compared as written.
    auto text = [&](const ContentCell &c) {
        return storedNumbers && c.number ? QString::number(c.value, 'g', 15) : c.text;
    };
    // Rows come out in the order the writers lay them down: the title row, then the body rows,
    // then the footer rows.
    std::vector<QStringList> rows;
    QStringList title;
    for (int c = 0; c < content.ColumnCount(); ++c)
        title << content.Title(c);
    rows.push_back(title);
    for (int r = 0; r < content.RowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < content.ColumnCount(); ++c)
            row << text(content.Cell(r, c));
        rows.push_back(row);
    }
    for (int f = 0; f < content.FooterRowCount(); ++f) {
        QStringList row;
        for (int c = 0; c < content.ColumnCount(); ++c)
            row << text(content.FooterCell(f, c));
        rows.push_back(row);
    }
    return rows;
}

// Comma separated, double-quoted cells as LibreOffice writes them.
std::vector<QStringList> parseCsv(const QString &text)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // Inside quotes, a doubled quote stands for one quote character, so "a""b" gives a"b;
        // commas and newlines inside quotes stay part of the cell.
        if (quoted) {
            if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (ch == '"') {
                quoted = false;
            } else {
                cell += ch;
            }
        } else if (ch == '"') {
            quoted = true;
        } else if (ch == ',') {
            row << cell;
            cell.clear();
        } else if (ch == '\n') {
            row << cell;
            cell.clear();
            rows.push_back(row);
            row.clear();
        } else if (ch != '\r') {
            cell += ch;
        }
    }
    // Keeps a last row that has no newline after it; a text that ends in a newline adds no empty
    // row.
    if (!cell.isEmpty() || !row.isEmpty())
        rows.push_back(row << cell);
    return rows;
}

class LibreOffice : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_office = office();
        // FAIL() returns from SetUp, so on CI a missing program is a failure and the skip below is
        // not reached.
        if (m_office.isEmpty()) {
            if (qgetenv("CI") == "true")
                FAIL() << "LibreOffice (libreoffice or soffice) is not on PATH";
            GTEST_SKIP() << "LibreOffice is not installed";
        }
        ASSERT_TRUE(m_dir.isValid());
    }

    // Writes the content with a writer and has LibreOffice convert the file; the converted text.
    QString convert(Writer writer, const GridContent &content, const QString &name, const QStringList &how)
    {
        QFile result(convertedFile(writer, content, name, how));
        // No converted file: the count check in convertedFile has already failed, so an empty text
        // is returned for the comparison.
        if (result.fileName().isEmpty())
            return {};
        EXPECT_TRUE(result.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(result.readAll());
        // A leading byte order mark is removed so that it does not become part of the first cell
        // or line.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }

    // The same, the converted file's path; empty when LibreOffice made none.
    QString convertedFile(Writer writer, const GridContent &content, const QString &name, const QStringList &how)
    {
        const QString source = m_dir.filePath(name);
        {
            QFile f(source);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            EXPECT_TRUE(writer(content, f));
        }
        // Each source name gets its own output folder, so that folder holds only this conversion's
        // result and the one-file check is meaningful.
        const QString outDir = m_dir.filePath("out-" + name);
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        // The LibreOffice profile lives inside the temporary folder; the option takes a file URL,
        // not a plain path.
        QStringList args{"-env:UserInstallation=" + QUrl::fromLocalFile(m_dir.filePath("profile")).toString(),
                         "--headless", "--norestore"};
        args << how << "--outdir" << outDir << source;
        p.start(m_office, args);
        // Allows up to 240000 ms, four minutes, for the conversion.
        EXPECT_TRUE(p.waitForFinished(240000)) << "LibreOffice did not finish";
        const QString log = QString::fromLocal8Bit(p.readAll());
        const QStringList made = QDir(outDir).entryList(QDir::Files);
        EXPECT_EQ(made.size(), 1) << log.toStdString();
        return made.isEmpty() ? QString() : QDir(outDir).filePath(made.first());
    }

    QString m_office;
    QTemporaryDir m_dir;
};

// Writer's plain text puts every table cell on a line of its own.
QStringList flattened(const std::vector<QStringList> &rows)
{
    QStringList cells;
    for (const QStringList &row : rows)
        cells << row;
    return cells;
}

// Drops carriage returns and any trailing empty lines, so a final newline adds no entry; empty
// lines in the middle are kept.
QStringList lines(QString text)
{
    text.remove('\r');
    QStringList out = text.split('\n');
    while (!out.isEmpty() && out.back().isEmpty())
        out.pop_back();
    return out;
}

// Converts through Calc to CSV. convert decodes the result as UTF-8 and parseCsv splits it.
const QStringList kCalcCsv{"--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1"};
// Converts through Writer to UTF-8 plain text, which lines splits into one entry per cell.
const QStringList kWriterText{"--convert-to", "txt:Text (encoded):UTF8"};

TEST_F(LibreOffice, ReadsTheWorksheetCells)
{
    // numbers come back as the stored numbers (375, 12.5), texts and Chinese as written
    for (const SampleContent &content : {StockSample(), EmptyStockSample()}) {
        // Numbers are expected as stored numbers because the worksheet holds them as numbers.
        const QString csv = convert(WriteXls, content, "list.xls", kCalcCsv);
        EXPECT_EQ(parseCsv(csv), expectedCells(content, true)) << csv.toStdString();
    }
}

// ext names both the file and the test; calcFilter is given to LibreOffice as --infilter so that
// Calc opens the document as a table.
struct DocumentCase {
    const char *ext;
    Writer writer;
    const char *calcFilter;
};

// Lets gtest name the parameter by its extension.
void PrintTo(const DocumentCase &c, std::ostream *os)
{
    *os << c.ext;
}

class LibreOfficeDocument : public LibreOffice, public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(LibreOfficeDocument, ReadsTheTableCells)
{
    const DocumentCase &c = GetParam();
    const SampleContent content = StockSample();
    const QString ext = QString::fromLatin1(c.ext);
    // the word processor reads every cell's text, in order
    const QString text = convert(c.writer, content, "list." + ext, kWriterText);
    EXPECT_EQ(lines(text), flattened(expectedCells(content, false))) << text.toStdString();
    // the spreadsheet reads the same table into the same rows and columns
    QStringList asTable{QStringLiteral("--infilter=") + QString::fromLatin1(c.calcFilter)};
    asTable << kCalcCsv;
    // A different file name than the first conversion's, so each conversion gets its own output
    // folder.
    const QString csv = convert(c.writer, content, "table." + ext, asTable);
    EXPECT_EQ(parseCsv(csv), expectedCells(content, false)) << csv.toStdString();
}

// A list wider than a page: printed, every column is on the page.
TEST_F(LibreOffice, PrintsEveryColumnOfAWideRtfTableOnThePage)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    // A missing pdftotext fails the test instead of skipping it; the message names the package
    // that provides it.
    ASSERT_FALSE(pdftotext.isEmpty()) << "poppler-utils";
    using S = SampleContent;
    // Each table has one row; every column is 110 wide, and the titles run 列1题, 列2题 and so on,
    // with values 值1, 值2 and so on.
    for (const int columns : {5, 14, 24}) {
        S wide;
        std::vector<ContentCell> row;
        for (int c = 0; c < columns; ++c) {
            wide.columns.push_back({"列" + QString::number(c + 1) + "题", Qt::AlignLeft, 110});
            row.push_back(S::Text("值" + QString::number(c + 1)));
        }
        wide.rows = {row};
        const QString pdf = convertedFile(WriteRtf, wide, "wide" + QString::number(columns) + ".rtf",
                                          {"--convert-to", "pdf"});
        ASSERT_FALSE(pdf.isEmpty());
        QProcess reader;
        // In the order drawn: a title that wraps inside its cell still reads whole.
        reader.start(pdftotext, {"-raw", pdf, "-"});
        ASSERT_TRUE(reader.waitForFinished(60000));
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        QString joined = text;
        // Whitespace is removed so that a title wrapped inside its cell still matches: "列1" and
        // "2题" on two lines join to "列12题".
        joined.remove(QRegularExpression("\\s"));
        for (const S::Column &c : wide.columns)
            EXPECT_TRUE(joined.contains(c.title))
                << columns << " columns: " << c.title.toStdString() << " is not on the page\n" << text.toStdString();
    }
}

// The name generator gives the test names rtf and htm.
INSTANTIATE_TEST_SUITE_P(Writers, LibreOfficeDocument,
                         ::testing::Values(DocumentCase{"rtf", WriteRtf, "Rich Text Format (StarCalc)"},
                                           DocumentCase{"htm", WriteHtm, "HTML (StarCalc)"}),
                         [](const auto &info) { return std::string(info.param.ext); });

} // namespace
