/*
 * Checks that a click into a date or time picker's text puts the cursor in the section at that
 * position, so that typed digits replace that section. clickAndType finds the first x where the
 * line edit's cursor position reaches the wanted one and clicks one pixel to the right of it, then
 * types into the focused widget.
 */
#include "widgets/datepicker.h"
#include "widgets/formparts.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Clicks the picker's text so that the cursor lands at `position`, then types `digits`.
void clickAndType(QAbstractSpinBox *picker, int position, const QString &digits)
{
    auto *edit = picker->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    const int y = edit->height() / 2;
    int x = 0;
    // Scans right from x = 0 to the first pixel whose cursor position is at least `position`; the
    // assertion fails if no pixel of the width gets there.
    while (x < edit->width() && edit->cursorPositionAt(QPoint(x, y)) < position)
        ++x;
    ASSERT_LT(x, edit->width());
    // One pixel further in, so the click lands inside the section rather than on its edge.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(x + 1, y));
    QTest::keyClicks(QApplication::focusWidget(), digits);
}

struct Typed {
    int position; // where the click puts the cursor: inside a section, never at its start
    QString digits;
    QDate expected;
};

TEST(DatePicker, AClickAndTypedDigitsChangeThatSection)
{
    // From 26 April 2009: 05 at the day gives 5 April, 11 at the month gives 26 November, and 2012
    // at the year keeps 26 April.
    const Typed cases[] = {{9, "05", QDate(2009, 4, 5)},     // day
                           {6, "11", QDate(2009, 11, 26)},   // month
                           {2, "2012", QDate(2012, 4, 26)}}; // year
    for (const Typed &c : cases) {
        // A new window for each case, so every case starts from the same date with fresh focus.
        QWidget window;
        window.resize(300, 80);
        QDateEdit *picker = MakeDatePicker(&window, "DateTimePicker1");
        picker->setGeometry(10, 10, 140, 26);
        picker->setDate(QDate(2009, 4, 26));
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        clickAndType(picker, c.position, c.digits);
        EXPECT_EQ(picker->date(), c.expected) << c.digits.toStdString();
    }
}

TEST(DatePicker, ATimePickerTakesAClickAndTypingAlike)
{
    QWidget window;
    auto *picker = new TimePicker(QTime(10, 30), &window);
    picker->setDisplayFormat("HH:mm");
    picker->setGeometry(10, 10, 100, 26);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Position 4 is in the minutes of 10:30 shown as HH:mm, so 45 replaces 30.
    clickAndType(picker, 4, "45");
    EXPECT_EQ(picker->time(), QTime(10, 45));
}

} // namespace
