/*
 * Tests ChartsWindow from the user's side over a seeded shop year: exporting the chart as a PNG
 * and as a PDF, drawing every chart kind, and enabling the variety, grouping and style boxes
 * according to the chosen kind. The fixture opens the window over the whole year before each test.
 * Exports take their file name from the dialogs.SaveAs setup, and ink() judges whether a picture
 * actually holds a chart.
 */
#include "charts/chartswindow.h"
#include "widgets/dbgrid.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "tests/charts/shopyear.h"
#include "tests/support/screentest.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ChartWindowTest : public ScreenTest {
protected:
    ChartWindowTest()
    {
        year = MakeShopYear(conn());
        window = g_chartsWindow = new ChartsWindow();
        window->resize(1000, 700);
        window->show();
        QCoreApplication::processEvents();
        window->fromPicker->setDate(year.first);
        window->toPicker->setDate(year.last);
    }
    ~ChartWindowTest() override { delete window; }

    // How many pixels differ from the background, and how many colours the picture holds.
    static std::pair<int, int> ink(const QImage &image)
    {
        // The top-left pixel is taken as the background colour.
        const QRgb background = image.pixel(0, 0);
        int marked = 0;
        QSet<QRgb> colours;
        // Only every second pixel in each direction is sampled, which is about a quarter of the
        // image; the threshold in the export test divides by 4 for this reason.
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2) {
                const QRgb p = image.pixel(x, y);
                marked += p != background;
                colours.insert(p);
            }
        return {marked, int(colours.size())};
    }

    ShopYear year;
    ChartsWindow *window;
    QTemporaryDir out;
};

TEST_F(ChartWindowTest, ExportsThePictureAsShown)
{
    // Index 2 selects month grouping.
    window->groupingCombo->setCurrentIndex(2); // 按月
    window->queryButton->click();
    ASSERT_GT(window->Rows()->RecordCount(), 10);
    EXPECT_EQ(window->Chart()->title(), "实收款");
    const QString file = out.filePath("图表");
    dialogs.SaveAs(file, 1);
    window->exportImageButton->click();
    EXPECT_EQ(dialogs.Texts().last(), "导出成功!");
    // The chosen file name has no extension, so the export must add ".png".
    const QImage image(file + ".png");
    ASSERT_FALSE(image.isNull());
    // The picture must have the chart view's size, neither scaled nor cropped.
    EXPECT_EQ(image.size(), window->ChartView1->size());
    const auto [marked, colours] = ink(image);
    // More than one in twenty of the sampled pixels must differ from the background.
    EXPECT_GT(marked, image.width() * image.height() / 4 / 20) << "the picture is nearly blank";
    EXPECT_GT(colours, 20);
}

TEST_F(ChartWindowTest, EveryKindDrawsSomething)
{
    // Goes through every item in the kind combo, not only the enum values named in the tests.
    for (int kind = 0; kind < window->chartKindCombo->count(); ++kind) {
        window->chartKindCombo->setCurrentIndex(kind);
        window->queryButton->click();
        EXPECT_FALSE(window->Chart()->series().isEmpty()) << window->chartKindCombo->currentText().toStdString();
        EXPECT_GT(window->Rows()->RecordCount(), 0) << window->chartKindCombo->currentText().toStdString();
        const auto [marked, colours] = ink(window->ChartImage());
        EXPECT_GT(colours, 10) << window->chartKindCombo->currentText().toStdString();
    }
    // The variety box is for the prices only; the grouping and style for the periods only.
    window->chartKindCombo->setCurrentIndex(int(ChartKind::PriceHistory));
    EXPECT_TRUE(window->varietyCombo->isEnabled());
    EXPECT_FALSE(window->groupingCombo->isEnabled());
    window->chartKindCombo->setCurrentIndex(int(ChartKind::Expenses));
    EXPECT_FALSE(window->varietyCombo->isEnabled());
    EXPECT_TRUE(window->styleCombo->isEnabled());
}

TEST_F(ChartWindowTest, PdfCarriesTheTitleAndRange)
{
    window->chartKindCombo->setCurrentIndex(int(ChartKind::Expenses));
    window->queryButton->click();
    const QString file = out.filePath("chart.pdf");
    dialogs.SaveAs(file, 1);
    window->exportPdfButton->click();
    ASSERT_TRUE(QFile::exists(file));
    QProcess text;
    // Needs the external pdftotext tool on the path and waits up to 30 seconds for it.
    text.start("pdftotext", {file, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("经营图表 - 支出")) << printed.toStdString();
    // The printed range is the start and end dates joined by " 至 ".
    EXPECT_TRUE(printed.contains(DateToStr(year.first) + " 至 " + DateToStr(year.last))) << printed.toStdString();
}

} // namespace
