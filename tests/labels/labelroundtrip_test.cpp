#include "labels/labelcodes.h"
#include "labels/labelimage.h"
#include "labels/labelsend.h"
#include "labels/labelsettings.h"
#include "printing/receiptsettings.h"
#include "tests/printing/printerpeer.h"
#include "tests/support/barcodes.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace {

// One label as made: its layout, what it says and what its code must read back as.
struct Made {
    ScanRule rule;
    LabelContent label;
    qint64 item = 0, grams = 0, fen = 0;
    QSizeF size{40, 30};
};

// Every layout a label can carry: the program's own three and the label scales' presets.
std::vector<ScanRule> everyLayout()
{
    std::vector<ScanRule> out{OwnEanRule(QStringLiteral("2"), EanContent::Weight),
                              OwnEanRule(QStringLiteral("2"), EanContent::Amount), OwnCode128Rule(QStringLiteral("2"))};
    for (const ScanRule &r : PresetRules())
        out.push_back(r);
    return out;
}

const QSizeF kSizes[] = {{40, 30}, {50, 30}, {60, 40}};

// A random bag in the layout: 0.001–99.999 kg where the code carries the weight. A code carrying
// the amount alone holds 999.99 yuan and gives the weight back only above 10 yuan a kg (a fen is
// then less than a gram), so its bags weigh up to 99.8 kg at 10.01 yuan and more.
Made randomLabel(const ScanRule &rule, int n, std::mt19937 &rng)
{
    const auto uniform = [&rng](double from, double to) { return std::uniform_real_distribution<double>(from, to)(rng); };
    const auto whole = [&rng](qint64 from, qint64 to) { return std::uniform_int_distribution<qint64>(from, to)(rng); };
    const bool weight = rule.layout.contains(u'W'), amount = rule.layout.contains(u'A');
    Made m;
    m.rule = rule;
    const qint64 items = qint64(std::pow(10, rule.layout.count(u'I')));
    m.item = whole(1, items - 1);
    m.grams = whole(1, weight ? 99999 : 99800);
    // to the fen below the most, so that the amount still fits its five digits
    const double most = std::min(2000.0, amount ? 999.99 * 1000 / double(m.grams) - 0.01 : 2000.0);
    const double price = std::floor(uniform(weight ? 0.01 : 10.01, most) * 100) / 100;
    m.fen = AmountFen(price, m.grams);
    CodeFields fields;
    fields.item = m.item;
    fields.grams = m.grams;
    fields.fen = m.fen;
    fields.serial = whole(0, 999999);
    QString problem;
    m.label.code = ComposeWithRule(rule, fields, &problem);
    EXPECT_FALSE(m.label.code.isEmpty()) << problem.toStdString();
    m.label.symbology = m.label.code.size() == 13 ? LabelSymbology::Ean13 : LabelSymbology::Code128;
    m.label.shopName = QStringLiteral("清风茶庄");
    m.label.variety = QStringList{QStringLiteral("铁观音"), QStringLiteral("大红袍"), QStringLiteral("龙井")}.at(n % 3);
    m.label.lotNumber = QStringLiteral("L%1").arg(n, 5, 10, QChar(u'0'));
    m.label.grams = m.grams;
    m.label.pricePerKg = price;
    m.label.fen = m.fen;
    m.label.packed = QDate(2026, 3, 1).addDays(n % 300);
    m.label.shelfLifeMonths = n % 4 == 0 ? 0 : 18;
    m.label.jinLiang = n % 2 == 0;
    return m;
}

class LabelRoundTrip : public ::testing::Test {
protected:
    // Reads each decoded code back by its label's layout: every label once, to the same lot
    // (its label code), weight and amount.
    void expectReadBack(const std::vector<Made> &made, const QStringList &decoded, const char *output)
    {
        std::multimap<QString, const Made *> waiting;
        for (const Made &m : made)
            waiting.emplace(m.label.code, &m);
        int readBack = 0;
        for (const QString &code : decoded) {
            const auto it = waiting.find(code);
            if (it == waiting.end()) {
                ADD_FAILURE() << output << ": decoded a code no label carries: " << code.toStdString();
                continue;
            }
            const Made &m = *it->second;
            waiting.erase(it);
            const std::optional<CodeFields> f = ParseWithRule(code, m.rule);
            ASSERT_TRUE(f) << output << ' ' << code.toStdString();
            QString problem;
            const std::optional<BagValues> bag = BagValuesOf(f->grams, f->fen, m.label.pricePerKg, &problem);
            ASSERT_TRUE(bag) << output << ' ' << code.toStdString() << ' ' << problem.toStdString();
            if (f->item == m.item && bag->grams == m.grams && bag->fen == m.fen)
                ++readBack;
            else
                ADD_FAILURE() << output << ' ' << code.toStdString() << " read as item " << f->item << ", " << bag->grams
                              << " g, " << bag->fen << " fen; made as " << m.item << ", " << m.grams << " g, " << m.fen;
        }
        for (const auto &[code, m] : waiting)
            ADD_FAILURE() << output << ": not decoded: " << code.toStdString() << " (" << m->rule.name.toStdString() << ')';
        EXPECT_EQ(readBack, int(made.size())) << output;
    }

    // The images as one picture for the reader: one zbarimg call reads a whole batch. A PNG is
    // stored, not compressed (it is read once, at once); a .pbm keeps one bit a dot.
    void readGrid(BarcodeReader &reader, const std::vector<QImage> &images, const QString &name)
    {
        const QString path = dir.filePath(name);
        QImage grid = ImageGrid(images, 8);
        if (name.endsWith(QStringLiteral(".pbm")))
            grid = grid.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
        EXPECT_TRUE(grid.save(path, nullptr, 100));
        reader.Read(path);
    }

    QTemporaryDir dir;
};

TEST_F(LabelRoundTrip, TenThousandLabelsDecodeBackFromPngPdfAndPrinterRaster)
{

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const std::vector<ScanRule> layouts = everyLayout();
    // every layout through every output on every size: 7 layouts, 3 outputs and 3 sizes
    std::vector<Made> png, raster, pdf;
    for (int n = 0; n < 10000; ++n) {
        Made m = randomLabel(layouts[size_t(n % layouts.size())], n, rng);
        m.size = kSizes[(n / 3) % 3];
        (n % 3 == 0 ? png : n % 3 == 1 ? raster : pdf).push_back(std::move(m));
    }
    // a batch of one size packs its picture without gaps to spare
    for (std::vector<Made> *output : {&png, &raster, &pdf})
        std::stable_sort(output->begin(), output->end(), [](const Made &a, const Made &b) { return a.size.width() < b.size.width(); });
    constexpr size_t kBatch = 128;

    BarcodeReader fromPng;
    for (size_t from = 0; from < png.size(); from += kBatch) {
        std::vector<QImage> images;
        for (size_t n = from; n < std::min(png.size(), from + kBatch); ++n)
            images.push_back(LabelImage(png[n].label, png[n].size));
        readGrid(fromPng, images, QStringLiteral("png%1.png").arg(from));
    }

    // The receipt printer's way: each batch one job of GS v 0 images over raw TCP to the peer,
    // whose received bytes are turned back into images.
    PrinterPeer printer(PrinterPeer::Behaviour::Answers);
    BarcodeReader fromRaster;
    for (size_t from = 0; from < raster.size(); from += kBatch) {
        QByteArray job;
        for (size_t n = from; n < std::min(raster.size(), from + kBatch); ++n)
            job += EscPosLabel(LabelImage(raster[n].label, raster[n].size));
        const qsizetype before = printer.Received().size();
        QString problem = QStringLiteral("not sent");
        QThread *sender = QThread::create([&] { problem = SendToNetwork(QStringLiteral("127.0.0.1"), printer.Port(), job, 30000); });
        sender->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sender->isFinished(); }, 40000));
        delete sender;
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        readGrid(fromRaster, EscPosRasterImages(printer.Received().mid(before)), QStringLiteral("raster%1.pbm").arg(from));
    }

    // PDF: the labels drawn as vectors on A4 pages, as many as fit, each page made an image by
    // pdftoppm.
    const QString pdfPath = dir.filePath(QStringLiteral("labels.pdf"));
    {
        QPdfWriter writer(pdfPath);
        writer.setResolution(1200);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        const double u = 1200 / 25.4, gap = 6;
        double x = gap, y = gap, rowHeight = 0;
        for (const Made &m : pdf) {
            if (x + m.size.width() > 210 - gap) {
                x = gap;
                y += rowHeight + gap;
                rowHeight = 0;
            }
            if (y + m.size.height() > 297 - gap) {
                writer.newPage();
                x = y = gap;
            }
            painter.save();
            painter.translate(x * u, y * u);
            EXPECT_TRUE(DrawLabel(painter, m.label, m.size, u));
            painter.restore();
            x += m.size.width() + gap;
            rowHeight = std::max(rowHeight, m.size.height());
        }
    }
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-mono"), pdfPath,
                                                dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(pdftoppm.waitForFinished(300000));
    ASSERT_EQ(pdftoppm.exitCode(), 0) << pdftoppm.readAllStandardError().toStdString();
    BarcodeReader fromPdf;
    for (const QString &page : QDir(dir.path()).entryList({QStringLiteral("page*.pbm")}))
        fromPdf.Read(dir.filePath(page));

    expectReadBack(png, fromPng.Codes(), "PNG");
    expectReadBack(raster, fromRaster.Codes(), "ESC/POS raster");
    expectReadBack(pdf, fromPdf.Codes(), "PDF");
}

// The label printer's way and the PDF file of the 方式 PDF文件: what each sends is read back too.
TEST_F(LabelRoundTrip, TsplJobsAndLabelPdfsDecodeBack)
{
    std::mt19937 rng(7);
    std::vector<Made> made;
    for (const ScanRule &rule : everyLayout())
        for (int n = 0; n < 3; ++n)
            made.push_back(randomLabel(rule, n, rng));

    PrinterPeer printer(PrinterPeer::Behaviour::Answers, kTsplStatusQuery, '\0');
    LabelSettings settings;
    settings.mode = LabelMode::LabelPrinter;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = printer.Port();
    for (const Made &m : made) {
        QString problem = QStringLiteral("not sent");
        QThread *sender = QThread::create([&] { problem = SendLabelNow(m.label, settings, {}); });
        sender->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return sender->isFinished(); }, 10000));
        delete sender;
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
    BarcodeReader fromTspl;
    readGrid(fromTspl, TsplBitmapImages(printer.Received()), QStringLiteral("tspl.pbm"));
    expectReadBack(made, fromTspl.Codes(), "TSPL");
    EXPECT_TRUE(printer.Received().startsWith("SIZE 40 mm,30 mm\r\n"));

    // A printer that reports no paper is a failure with its reason.
    PrinterPeer empty(PrinterPeer::Behaviour::Answers, kTsplStatusQuery, '\x04');
    settings.port = empty.Port();
    QString problem;
    QThread *sender = QThread::create([&] { problem = SendLabelNow(made.front().label, settings, {}); });
    sender->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sender->isFinished(); }, 10000));
    delete sender;
    EXPECT_EQ(problem, QStringLiteral("标签打印机缺纸"));

    std::vector<LabelContent> labels;
    for (const Made &m : made)
        labels.push_back(m.label);
    const QString pdfPath = dir.filePath(QStringLiteral("page.pdf"));
    ASSERT_TRUE(WriteLabelPdf(pdfPath, labels, {60, 40}).isEmpty());
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-gray"),
                                                QStringLiteral("-png"), pdfPath, dir.filePath(QStringLiteral("one"))});
    ASSERT_TRUE(pdftoppm.waitForFinished(60000));
    const QStringList pages = QDir(dir.path()).entryList({QStringLiteral("one*.png")});
    EXPECT_EQ(pages.size(), qsizetype(labels.size())); // a page the label's size for each
    BarcodeReader fromPages;
    for (const QString &page : pages)
        fromPages.Read(dir.filePath(page));
    expectReadBack(made, fromPages.Codes(), "label PDF");
}

} // namespace
