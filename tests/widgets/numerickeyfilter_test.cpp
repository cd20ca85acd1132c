/*
 * Exercises the numeric key filter on two line edits in an active window, one of them the Enter
 * variant tied to a button. The tests cover Tab movement, Enter, the select-all, cut, undo and
 * paste shortcuts, pasted text, and text committed by an input method. The fixture builds the
 * window, installs both filters and counts button clicks. commit() imitates an input method
 * handing over a finished or unfinished composition. The parameterised cases pair a committed text
 * with the text the field must keep.
 */
#include "widgets/numerickeyfilter.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Two filtered fields in an active window, the second with the Enter variant.
class NumberFields : public ::testing::Test {
protected:
    // Focus checks and key clicks rely on the window being active, so the constructor waits for
    // activation before focusing the first field.
    NumberFields()
    {
        auto *layout = new QVBoxLayout(&window);
        for (QLineEdit *e : {&first, &second})
            layout->addWidget(e);
        layout->addWidget(&button);
        InstallNumericFilter(&first);
        // Only the second field gets the button, so Enter there is counted in pressed.
        InstallNumericFilter(&second, &button);
        QObject::connect(&button, &QPushButton::clicked, [this] { ++pressed; });
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        first.setFocus();
    }

    // What an input method hands over when the user picks a candidate.
    static void commit(QLineEdit &edit, const QString &text, const QString &preedit = QString())
    {
        // An empty preedit with a commit string is a finished composition; a preedit with no
        // commit is one still in progress.
        QInputMethodEvent e(preedit, {});
        e.setCommitString(text);
        QCoreApplication::sendEvent(&edit, &e);
    }

    // window is declared first, so it is destroyed last; each child member is destroyed before it
    // and leaves its child list, and the window never deletes stack objects.
    QWidget window;
    QLineEdit first{&window}, second{&window};
    QPushButton button{QStringLiteral("="), &window};
    int pressed = 0;
};

TEST_F(NumberFields, TabAndShiftTabMoveOnEvenFromTheEnterVariant)
{
    QTest::keyClicks(&first, "30");
    QTest::keyClick(&first, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &second);
    QTest::keyClicks(&second, "12.5");
    EXPECT_EQ(first.text(), "30");
    EXPECT_EQ(second.text(), "12.5");
    // The variant presses its button exactly once and keeps focus.
    QTest::keyClick(&second, Qt::Key_Return); // the variant presses its button, nothing more
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(QApplication::focusWidget(), &second);
    QTest::keyClick(&second, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), &first);
}

TEST_F(NumberFields, SelectAllThenTypingReplacesTheNumber)
{
    // A swallowed Ctrl+A left the old number unselected, and the new one was typed after it.
    first.setText("138.00");
    // Ctrl+A must reach the line edit; "138.00" is then selected and typing "100" replaces it.
    QTest::keyClick(&first, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(&first, "100");
    EXPECT_EQ(first.text(), "100");
    QTest::keyClick(&first, Qt::Key_A, Qt::ControlModifier);
    // Cut and undo also pass through the filter: the text empties, then "100" comes back.
    QTest::keyClick(&first, Qt::Key_X, Qt::ControlModifier); // cut
    EXPECT_EQ(first.text(), "");
    QTest::keyClick(&first, Qt::Key_Z, Qt::ControlModifier); // undo
    EXPECT_EQ(first.text(), "100");
}

TEST_F(NumberFields, APasteKeepsWhatTypingWouldHaveLetThrough)
{
    first.setText("12.5");
    QTest::keyClick(&first, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&first, Qt::Key_C, Qt::ControlModifier);
    second.setFocus();
    QTest::keyClick(&second, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(second.text(), "12.5");
    // Pasting "-3元" after "12.5" keeps only the 3, since typing would drop "-" and "元", which
    // gives "12.53".
    QApplication::clipboard()->setText(QStringLiteral("-3元"));
    QTest::keyClick(&second, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(second.text(), "12.53");
    // Ctrl+V in the Enter variant does not press the button.
    EXPECT_EQ(pressed, 0);
}

// One committed text and what an empty field must hold afterwards.
struct Commit {
    const char *text;
    const char *kept;
};

// Lets gtest show the committed text in failure messages instead of raw bytes.
void PrintTo(const Commit &c, std::ostream *os)
{
    *os << c.text;
}

class CommittedText : public NumberFields, public ::testing::WithParamInterface<Commit> {};

TEST_P(CommittedText, PassesAsTypedKeysWould)
{
    const Commit c = GetParam();
    commit(first, QString::fromUtf8(c.text));
    EXPECT_EQ(first.text(), QString::fromUtf8(c.kept));
}

// Full-width digits and dots and "。" become ASCII; "-", "e", tabs and Chinese numerals are
// dropped; "1.2.3" stays whole. Cases are named by index because the texts are not valid
// identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, CommittedText,
                         ::testing::Values(Commit{"12.5", "12.5"}, Commit{"1.2.3", "1.2.3"}, Commit{"12元", "12"},
                                           Commit{"-5", "5"}, Commit{"三十", ""}, Commit{"１２", "12"}, Commit{"１２．５", "12.5"}, Commit{"12。5", "12.5"},
                                           Commit{"3e5", "35"}, Commit{"1\t2", "12"}),
                         [](const ::testing::TestParamInfo<Commit> &info) { return std::to_string(info.index); });

TEST_F(NumberFields, ACompositionInProgressIsShownAndOnlyItsCommitIsFiltered)
{
    first.setText("1");
    // A preedit of "shi" leaves the text at "1"; the later commit "十0" drops 十, keeps 0 and gives
    // "10".
    commit(first, QString(), QStringLiteral("shi"));
    EXPECT_EQ(first.text(), "1"); // the preedit is not part of the text yet
    commit(first, QStringLiteral("十0"));
    EXPECT_EQ(first.text(), "10");
}

} // namespace
