/*
 * Tests the net tea ratio arithmetic and the calculator window built on it. A parameter table
 * feeds CalculateNetTea directly with weight, price and ratio texts, and checks both result texts
 * or the conversion error it throws. The window tests drive the same steps through the boxes, the
 * editable ratio list, the equals button and Enter, with a dialog script catching error boxes. The
 * window is opened over a disabled widget registered as the main window, which it must enable
 * again when it closes and deletes itself.
 */
#include "datalayer/clientstate.h"
#include "widgets/dialogs.h"
#include "widgets/labelededit.h"
#include "widgets/labelfor.h"
#include "datalayer/numbertext.h"
#include "tests/support/qtprint.h"
#include "tools/netteacalculatorwindow.h"
#include "tools/nettearatio.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// One row of the table: the three input texts, the expected net weight and net price texts, and
// the expected error text. The result boxes start as "w" and "p", so a row expecting those letters
// means that box was left alone.
struct RatioCase {
    const char *name;
    QString weight, price, ratio;
    QString netWeight, netPrice; // after "=", from "w" and "p" before
    QString error;               // empty when none
};

void PrintTo(const RatioCase &c, std::ostream *os)
{
    *os << c.name;
}

// Net weight is weight times the ratio, and net price is price divided by it: 100 × 0.8 = 80 and
// 150 / 0.8 = 187.5, or 3.3 × 0.1 = 0.33 and 12 / 0.1 = 120. An empty input leaves its result
// unfilled. A zero ratio fails only where a price is divided by it, so with no price the weight is
// just 0. A failing row leaves both results untouched, even where the weight alone would have
// worked. Full-width digits, stops and percent signs read as their plain forms, while full-width
// letters stay and fail.
const RatioCase kCases[] = {
    {"Eighty", "100", "150", "80%", "80", "187.5", ""},
    {"EightyFivePriceOnly", "", "150", "85%", "w", "176.470588235294", ""},
    {"HundredKeepsBoth", "100", "150", "100%", "100", "150", ""},
    {"FiftyHalvesAndDoubles", "100", "150", "50%", "50", "300", ""},
    {"TypedRatio", "100", "", "82.5%", "82.5", "p", ""},
    {"TenOfTheList", "3.3", "12", "10%", "0.33", "120", ""},
    {"BlanksAndTwoMarks", "", "150", " 80 %%", "w", "187.5", ""},
    {"BothEmptyDoesNothing", "", "", "nonsense", "w", "p", ""},
    {"ZeroRatio", "100", "150", "0%", "w", "p", "Floating point division by zero"},
    {"MinusZeroRatio", "100", "150", "-0%", "w", "p", "Floating point division by zero"},
    {"ZeroRatioWeightOnly", "100", "", "0%", "0", "p", ""},
    {"WeightNotANumber", "abc", "150", "80%", "w", "p", "'abc' is not a valid floating point value"},
    {"PriceNotANumber", "100", "1,5", "80%", "w", "p", "'1,5' is not a valid floating point value"},
    {"RatioWithoutPercent", "100", "150", "80", "w", "p", "'' is not a valid floating point value"},
    {"RatioNotANumber", "", "150", "八十%", "w", "p", "'八十' is not a valid floating point value"},
    {"BeyondTheRange", "1e308", "150", "1000%", "w", "p", "Floating point overflow"},
    {"PriceBeyondTheRange", "", "1e308", "1%", "w", "p", "Floating point overflow"},
    // An input method's full-width forms are the numbers they show.
    {"FullWidthDigits", "１００", "１５０", "８０％", "80", "187.5", ""},
    {"FullWidthStops", "１２．５", "10。5", "50%", "6.25", "21", ""},
    {"FullWidthPercentOnly", "100", "", "82.5％", "82.5", "p", ""},
    {"FullWidthLettersStayWrong", "１００ｋｇ", "", "80%", "w", "p", "'100ｋｇ' is not a valid floating point value"},
};

class NetTeaSteps : public ::testing::TestWithParam<RatioCase> {};

TEST_P(NetTeaSteps, GiveTheResultsInTheGeneralFormatOrAnErrorAndNone)
{
    const RatioCase &c = GetParam();
    NetTeaBoxes boxes{c.weight, c.price, c.ratio, "w", "p"};
    QString error;
    // The error is caught here so the row can compare it and still check that neither result box
    // was written.
    try {
        CalculateNetTea(boxes);
    } catch (const ConvertError &e) {
        error = e.text();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(boxes.netWeight, c.netWeight);
    EXPECT_EQ(boxes.netPrice, c.netPrice);
}

// Names each generated test after its row's name field.
INSTANTIATE_TEST_SUITE_P(Table, NetTeaSteps, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

class Calculator : public ::testing::Test {
protected:
    Calculator()
    {
        main.show();
        // The widget registered as the main window starts disabled, so the closing test can show
        // that the calculator itself turns it back on.
        main.setEnabled(false);
        Client().mainWindow = &main;
        screen = g_netTeaCalculatorWindow = new NetTeaCalculatorWindow();
        screen->show();
        QCoreApplication::processEvents();
    }
    ~Calculator() override
    {
        // The window may already have deleted itself on close; the QPointer is then null, and
        // deleting null does nothing.
        delete screen.data();
        Client().mainWindow = nullptr;
    }

    // Collects the dialogs requested during a test, which the tests read back through Requests,
    // Count and Texts.
    Dialogs::Script dialogs;
    QWidget main;
    QPointer<NetTeaCalculatorWindow> screen;
};

TEST_F(Calculator, ShowsItsInputsTheRatioListAndNoResults)
{
    EXPECT_EQ(screen->windowTitle(), "净茶率计算工具");
    EXPECT_EQ(screen->size(), QSize(334, 300));
    EXPECT_TRUE(screen->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(screen->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    const struct {
        LabeledEdit *edit;
        const char *label;
        const char *text;
    } fields[] = {{screen->totalWeightEdit, "总重量：", ""},
                  {screen->rawPriceEdit, "毛茶价：", "150"},
                  {screen->netWeightEdit, "净茶重：", ""},
                  {screen->netPriceEdit, "净茶价：", ""}};
    for (const auto &f : fields) {
        EXPECT_EQ(f.edit->EditLabel()->text(), f.label);
        EXPECT_EQ(f.edit->text(), f.text) << f.label;
        EXPECT_EQ(f.edit->Edit()->accessibleName(), LabelName(f.label));
    }
    EXPECT_EQ(screen->netRatioLabel->text(), "净茶率：");
    EXPECT_EQ(screen->netRatioLabel->buddy(), screen->netRatioCombo);
    EXPECT_TRUE(screen->netRatioCombo->isEditable());
    EXPECT_EQ(screen->netRatioCombo->currentText(), "80%");
    QStringList items;
    for (int i = 0; i < screen->netRatioCombo->count(); ++i)
        items << screen->netRatioCombo->itemText(i);
    EXPECT_EQ(items, QStringList({"100%", "95%", "90%", "85%", "80%", "75%", "70%", "65%", "60%", "55%", "50%", "45%",
                                  "40%", "35%", "30%", "20%", "10%"}));
    EXPECT_EQ(screen->calculateButton->text(), "=");
}

TEST_F(Calculator, EqualsFillsBothResultsAndATypedRatioStaysOutOfTheList)
{
    screen->totalWeightEdit->setText("100");
    // Only the weight is typed, so the price box keeps its default of 150 and the net price is 150
    // / 0.85 = 176.470588235294.
    screen->netRatioCombo->setCurrentIndex(screen->netRatioCombo->findText("85%"));
    screen->calculateButton->click();
    EXPECT_EQ(screen->netWeightEdit->text(), "85");
    EXPECT_EQ(screen->netPriceEdit->text(), "176.470588235294");

    // Enter in the ratio box answers as "=" does.
    screen->netRatioCombo->lineEdit()->selectAll();
    QTest::keyClicks(screen->netRatioCombo->lineEdit(), "82.5%");
    QTest::keyClick(screen->netRatioCombo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(screen->netWeightEdit->text(), "82.5");
    // 17 is the size of the fixed list, so the typed 82.5% was used without being added as an
    // item.
    EXPECT_EQ(screen->netRatioCombo->count(), 17);
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_F(Calculator, AnErrorShowsInTheErrorBoxAndKeepsBothResults)
{
    screen->totalWeightEdit->setText("100");
    screen->netWeightEdit->setText("old");
    screen->netPriceEdit->setText("old");
    // 0% makes the price division fail; the error box carries the converter's text, and both
    // results keep "old".
    screen->netRatioCombo->setCurrentText("0%");
    screen->calculateButton->click();
    ASSERT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
    EXPECT_EQ(dialogs.Texts(), QStringList({"Floating point division by zero"}));
    EXPECT_EQ(screen->netWeightEdit->text(), "old");
    EXPECT_EQ(screen->netPriceEdit->text(), "old");
}

TEST_F(Calculator, FullWidthTextPastedIntoTheBoxesIsTheNumberItShows)
{
    // Pasting goes through the edits' own paste, so the full-width 100 and 80% are read as in the
    // table's FullWidthDigits row.
    QGuiApplication::clipboard()->setText("１００");
    screen->totalWeightEdit->Edit()->paste();
    screen->netRatioCombo->lineEdit()->selectAll();
    QGuiApplication::clipboard()->setText("８０％");
    screen->netRatioCombo->lineEdit()->paste();
    screen->calculateButton->click();
    EXPECT_TRUE(dialogs.Requests().empty()) << dialogs.Texts().join(u'\n').toStdString();
    EXPECT_EQ(screen->netWeightEdit->text(), "80");
    EXPECT_EQ(screen->netPriceEdit->text(), "187.5");
}

TEST_F(Calculator, EnterInTheWeightAnswersAndClosingGivesTheMainWindowBack)
{
    QTest::keyClicks(screen->totalWeightEdit->Edit(), "50");
    QTest::keyClick(screen->totalWeightEdit->Edit(), Qt::Key_Return);
    // Return in the weight box calculates: 50 × 0.8 = 40, and the default price gives 150 / 0.8 =
    // 187.5.
    EXPECT_EQ(screen->netWeightEdit->text(), "40");
    EXPECT_EQ(screen->netPriceEdit->text(), "187.5");
    screen->close();
    // Closing only schedules the window's deletion; sending the deferred deletes runs it, so the
    // QPointer and the global can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(screen.isNull());
    EXPECT_EQ(g_netTeaCalculatorWindow, nullptr);
}

} // namespace
