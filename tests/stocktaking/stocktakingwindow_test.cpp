/*
 * Drives StocktakingWindow through its widgets as a clerk would. Lots are written straight into
 * 库存管理, the window is shown and made active, a count is opened with the scope combo and its
 * button, a scanned number is typed and ended with Enter, and F2 takes the scale's reading. A
 * ScaleRig in "continuous" mode feeds the frames, and its port is written to config.ini. The
 * checks read the stored lines, the journal's 盘点 lines, the texts the test's dialogs helper
 * captured, and the PDF and CSV the window writes.
 */
#include "stocktaking/stocktakingwindow.h"

#include "charts/chartstatements.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/inifile.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/transaction.h"
#include "scale/scalereader.h"
#include "scale/scalesettings.h"
#include "stocktaking/stocktake.h"
#include "tests/support/scalerig.h"
#include "tests/support/screentest.h"
#include "tests/support/stockcheck.h"
#include "widgets/dbgrid.h"
#include "widgets/labelededit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTest>
#include <memory>

namespace {

class CountWindow : public ScreenTest {
protected:
    ~CountWindow() override
    {
        delete window;
        // Resets the shared scale reader to default settings, so a port set up through
        // connectScale does not carry into the next test.
        SharedScale().Configure(ScaleSettings{});
    }

    // The whole weight is left remaining, and the cost goes into 总金额; the per-kg cost the lines
    // use follows from it, e.g. 200 yuan over 10 kg gives 20 yuan/kg.
    static qint64 lot(const QString &number, double kg, double cost, const QString &variety = "龙井")
    {
        Run("insert into 库存管理(编号,品种,毛净茶,总重量,剩余重量,总金额) values(" + QuotedStr(number) + "," +
            QuotedStr(variety) + ",'毛茶'," + FormatGeneral(kg) + "," + FormatGeneral(kg) + "," + FormatGeneral(cost) + ")");
        JournalStoredLots(conn());
        return NewestLot();
    }

    void open()
    {
        window = new StocktakingWindow();
        window->show();
        // Key clicks and F2 go to QApplication::focusWidget, so the window must be active before
        // any test types into it.
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // A count of the scope chosen in the window, opened with its button.
    void openCount(int scope, const QString &lots = {})
    {
        // The tests use index 0 for every lot in stock and index 2 for the lots typed into
        // Edit_lots.
        window->scopeCombo->setCurrentIndex(scope);
        window->Edit_lots->setText(lots);
        window->openButton->click();
        // A negative SelectedCount means no count was opened; the dialogs' texts then say why.
        ASSERT_GE(window->SelectedCount(), 0) << dialogs.Texts().join("\n").toStdString();
    }

    // The number scanned: the scanner types it and ends with Enter.
    void scan(const QString &number)
    {
        window->Edit_lot->Edit()->setFocus();
        // keyClicks appends to whatever the field holds, so it is emptied first.
        window->Edit_lot->setText(QString());
        QTest::keyClicks(window->Edit_lot->Edit(), number);
        QTest::keyClick(window->Edit_lot->Edit(), Qt::Key_Return);
    }

    // F2 goes to whichever widget has focus, as a keyboard's would, so the window has to take the
    // key from there.
    void pressF2() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2); }

    void connectScale()
    {
        // In the test this is called before open().
        rig = std::make_unique<ScaleRig>("continuous");
        ASSERT_TRUE(rig->Start());
        IniFile ini(folder.Path("config.ini"));
        ScaleSettings s;
        s.port = rig->Port();
        ASSERT_TRUE(WriteScaleSettings(ini, s));
    }

    bool shows(const QString &text) const
    {
        // Frames arrive asynchronously, so a test presses F2 only once the reading it means is on
        // the label; otherwise F2 could take an earlier frame.
        return WaitFor([&] { return window->Label_scale->text() == "电子秤：" + text; });
    }

    StocktakingWindow *window = nullptr;
    std::unique_ptr<ScaleRig> rig;
};

// The scale gives its frames; a line takes only a stable one, less the container's tare, and a
// sack too heavy for the scale is weighed in parts on one line.
TEST_F(CountWindow, ALineTakesOnlyAStableReadingLessTheTare)
{
    connectScale();
    const qint64 k = lot("K1", 10, 200);
    open();
    window->Edit_container->setText("大罐");
    window->Edit_containerTare->setText("0.5");
    // Adds the container with its tare, and the combo then lists it with the tare shown to three
    // places.
    window->containerButton->click();
    EXPECT_EQ(window->containerCombo->currentText(), "大罐（0.500 kg）");
    openCount(2, "K1");
    scan("K1");
    EXPECT_EQ(window->Label_lot->text(), "K1  龙井  账面 10.000 kg");

    // Refused readings: nothing is written.
    struct Refused {
        double kg;
        const char *state, *shown, *notice;
    } refused[] = {{3.2, "moving", "未稳定 3.200 kg", "电子秤读数未稳定，请稍候再称!"},
                   {0.3, "stable", "0.300 kg", "称得的重量扣除皮重 0.500 kg 后小于零，请检查所选容器!"}};
    for (const Refused &r : refused) {
        rig->Weigh(r.kg, r.state);
        ASSERT_TRUE(shows(r.shown));
        // Cleared so that only the notice from this press is compared.
        dialogs.Clear();
        pressF2();
        EXPECT_EQ(dialogs.Texts(), QStringList{r.notice});
        EXPECT_EQ(Scalar("Select count(*) From 盘点明细"), "0");
    }

    rig->Weigh(3.2, "stable");
    ASSERT_TRUE(shows("3.200 kg"));
    pressF2(); // one key: the reading is the line
    // 3.2 kg gross less the 0.5 kg tare gives 2.7 kg, and the frame is stored as the rig sent it.
    EXPECT_EQ(Scalar("Select 盘点重量 || '|' || 毛重 || '|' || 容器 || '|' || 方式 || '|' || 原始帧 From 盘点明细"),
              "2.7|3.2|大罐|称重|ST,GS,+   3.200kg");
    EXPECT_EQ(Listed(window->linesGrid), QStringList{"K1"});
    EXPECT_TRUE(window->Edit_lot->text().isEmpty()) << "ready for the next lot";

    // A sack in two parts; the lot was counted already, and the clerk agrees to replace it.
    window->partsCheck->setChecked(true);
    scan("K1");
    EXPECT_EQ(window->containerCombo->currentText(), "大罐（0.500 kg）"); // remembered for the lot
    for (double part : {6.0, 5.5}) {
        rig->Weigh(part, "stable");
        ASSERT_TRUE(shows(FormatFloat("0.000", part) + " kg"));
        pressF2();
    }
    EXPECT_EQ(window->Label_parts->text(), "已称 2 次，共 11.500 kg，称完按“保存”");
    dialogs.Clear();
    window->saveButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList{"批次 K1 在本盘点单中已盘点为 2.700 kg，是否用本次的 11.000 kg 替换?"});
    // 已替换 = 0 picks the live line; the replaced 2.7 kg line stays in the table.
    EXPECT_EQ(Scalar("Select 盘点重量 From 盘点明细 Where 已替换 = 0"), "11");
    EXPECT_EQ(Scalar("Select 称重次数 From 盘点明细 Where 已替换 = 0"), "2");

    // Typed, and not agreed: the line stays.
    scan("K1");
    window->Edit_weight->setText("4");
    // The next question is answered no, so the typed 4 kg is not saved, and stock is untouched
    // because only posting changes 剩余重量.
    dialogs.Cancel();
    QTest::keyClick(window->Edit_weight->Edit(), Qt::Key_Return);
    EXPECT_EQ(Scalar("Select count(*) From 盘点明细"), "2");
    EXPECT_EQ(Scalar("Select 剩余重量 From 库存管理 Where ID = " + QString::number(k)), "10");
}

// Posting from the window, the variance report printed to PDF and exported, its totals the
// journal's 盘点 lines; the shrinkage chart reads the same lines; a closed day takes no count.
TEST_F(CountWindow, TheVarianceReportAddsUpToTheJournalsCountLines)
{
    lot("A1", 10, 200);
    lot("B1", 5, 100, "铁观音");
    lot("C1", 3, 60);
    open();
    openCount(0);
    // Weights typed and saved with the button are stored as 手输, not 称重.
    for (const auto &[number, kg] : {std::pair{"A1", "9.5"}, std::pair{"B1", "5.25"}}) {
        scan(number);
        window->Edit_weight->setText(kg);
        window->saveButton->click();
    }
    EXPECT_EQ(Scalar("Select 方式 From 盘点明细 Where 编号 = 'A1'"), "手输");
    // Index 1 zeroes the lots not counted, here C1.
    window->uncountedCombo->setCurrentIndex(1);
    dialogs.Clear();
    window->postButton->click();
    // Two dialogs are expected: the confirmation listing the uncounted lots, then the result.
    // Total: −0.5 + 0.25 − 3 = −3.25 kg.
    ASSERT_EQ(dialogs.Requests().size(), 2u) << dialogs.Texts().join("\n").toStdString();
    EXPECT_TRUE(dialogs.Texts()[0].endsWith("以下 1 个批次未盘点，将清零：C1（3.000 kg）"));
    EXPECT_EQ(dialogs.Texts()[1], "过账成功，3 个批次的库存已按盘点调整，共 -3.250 kg。");
    EXPECT_EQ(Scalar("Select 剩余重量 From 库存管理 Where 编号 = 'C1'"), "0");
    // Once the count is posted, no more lines can be saved to it.
    EXPECT_FALSE(window->saveButton->isEnabled());
    ExpectStockJournalBalanced(conn());

    const double kg = Scalar("Select sum(变动量) From 库存变动 Where 类型 = '盘点'").toDouble();
    // Each journal line's change times its line's cost, rounded per line: A1 −0.5 × 20 = −10, B1
    // +0.25 × 20 = +5, C1 −3 × 20 = −60.
    const double yuan = Scalar("Select sum(round(j.变动量 * d.成本单价, 2)) From 库存变动 j Join 盘点明细 d On d.ID = j.来源ID "
                               "Where j.类型 = '盘点' And j.来源表 = '盘点明细'")
                            .toDouble();
    EXPECT_DOUBLE_EQ(kg, -3.25);
    EXPECT_DOUBLE_EQ(yuan, -10 + 5 - 60);
    // The PDF is read back as text, which needs pdftotext from poppler-utils.
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    ASSERT_FALSE(pdftotext.isEmpty()) << "poppler-utils";
    // Index 0 reports per lot and 1 per variety; both must show the gains (0.25 kg, ¥5), the
    // losses (3.5 kg, ¥70) and their sums.
    for (int byVariety : {0, 1}) {
        window->reportCombo->setCurrentIndex(byVariety);
        const QString pdf = folder.Path("report" + QString::number(byVariety) + ".pdf");
        // The save dialog that the PDF button opens is answered with this path.
        dialogs.SaveAs(pdf, 1);
        window->pdfButton->click();
        QProcess reader;
        reader.start(pdftotext, {"-layout", pdf, "-"});
        ASSERT_TRUE(reader.waitForFinished(60000));
        const QString text = QString::fromUtf8(reader.readAllStandardOutput());
        // Gains and losses apart, and their sums, as the journal holds them.
        for (const QString &figure : {FormatFloat("0.000, Kg", kg), FormatFloat("0.000, Kg", 0.25),
                                      FormatFloat("0.000, Kg", 3.5), FormatFloat("￥,0.00", yuan),
                                      FormatFloat("￥,0.00", 5), FormatFloat("￥,0.00", 70)})
            EXPECT_TRUE(text.contains(figure)) << figure.toStdString() << " not in\n" << text.toStdString();
        EXPECT_TRUE(text.contains(byVariety ? "铁观音" : "B1")) << text.toStdString();
    }
    const QString csv = folder.Path("report.csv");
    dialogs.SaveAs(csv, 2);
    window->exportButton->click();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the rows as shown and the footer: both add up to the journal's lines.
    const QStringList exported =
        QString(QStringDecoder("GBK").decode(file.readAll())).split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts);
    ASSERT_EQ(exported.size(), 4) << exported.join("\n").toStdString();
    const QStringList titles = exported[0].split(';');
    // Strips quotes, " Kg", ￥ and thousands separators, and finds each column by its quoted title.
    auto figures = [&](const QString &row) {
        QStringList cells = row.split(';');
        for (QString &cell : cells)
            cell.remove('"').remove(" Kg").remove(u'￥').remove(',');
        return std::pair{cells.value(titles.indexOf("\"差异重量\"")).toDouble(),
                         cells.value(titles.indexOf("\"差异金额\"")).toDouble()};
    };
    const auto [first, firstYuan] = figures(exported[1]);
    const auto [second, secondYuan] = figures(exported[2]);
    EXPECT_NEAR(first + second, kg, 1e-9) << exported.join("\n").toStdString();
    EXPECT_NEAR(firstYuan + secondYuan, yuan, 1e-9);
    EXPECT_EQ(figures(exported[3]), std::pair(kg, yuan)) << exported[3].toStdString();

    Query rows(&conn(), "chart");
    const QDate today = QDate::currentDate();
    // The shrinkage chart from yesterday to today, grouped by month, gives one row per variety.
    rows.Reopen(DefineChart(ChartKind::Shrinkage, {today.addDays(-1), today, Grouping::Month, {}}).statement);
    ASSERT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.FieldByName("品种").AsString(), "铁观音"); // a gain: −0.25 kg lost
    double lost = 0;
    for (int r = 0; r < rows.RecordCount(); ++r)
        lost += rows.Cell(r, rows.FieldIndex("损耗重量")).AsFloat();
    // The chart counts a loss as positive, so its sum is the variance negated: 3.25 kg.
    EXPECT_DOUBLE_EQ(lost, -kg);

    // A closed day: the next count cannot post into it.
    openCount(2, "A1");
    scan("A1");
    window->Edit_weight->setText("9");
    window->saveButton->click();
    // The day is closed after the line is saved, so only the posting meets the close.
    Run("insert into 日结(日期,已撤销) values(" + QuotedStr(DateToStr(today)) + ", false)");
    dialogs.Clear();
    window->postButton->click();
    ASSERT_EQ(dialogs.Requests().size(), 2u);
    EXPECT_TRUE(dialogs.Texts()[1].contains("已日结")) << dialogs.Texts()[1].toStdString();
    // The refused posting leaves the earlier count's 9.5 kg and keeps the count open for lines.
    EXPECT_EQ(Scalar("Select 剩余重量 From 库存管理 Where 编号 = 'A1'"), "9.5");
    EXPECT_TRUE(window->saveButton->isEnabled());
}

// Another counter's lines show without a click: on the timer and when the window comes back.
TEST_F(CountWindow, LinesSavedElsewhereShowOnTheTimerAndOnReturn)
{
    lot("A1", 2, 20);
    lot("B1", 2, 20);
    open();
    openCount(0);
    // Saves a line on the test's own connection, not through the window, so the grid can learn of
    // it only by reading again.
    auto elsewhere = [&](const QString &number, double kg) {
        CountLineInput in;
        in.countId = window->SelectedCount();
        in.lotNumber = number;
        in.parts = {kg};
        in.typed = true;
        ASSERT_EQ(RunTogether(conn(), [&] { SaveCountLine(conn(), in); }), Together::Done) << conn().LastError().toStdString();
    };
    elsewhere("A1", 1.9);
    // Nothing appears at once; it must come from the timer, within two of its periods.
    EXPECT_TRUE(Listed(window->linesGrid).isEmpty());
    EXPECT_TRUE(WaitFor([&] { return Listed(window->linesGrid) == QStringList{"A1"}; }, StocktakingWindow::kRereadMs * 2));
    elsewhere("B1", 2.1);
    // Activating the window reads the lines again at once, without waiting for the timer; the grid
    // lists B1, the later line, first.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window, &activate);
    EXPECT_EQ(Listed(window->linesGrid), (QStringList{"B1", "A1"}));
}

} // namespace
