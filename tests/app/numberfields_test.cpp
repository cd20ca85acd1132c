/*
 * Drives real key presses through several screens to check keyboard focus order. Tab from a
 * filtered number field must land on the expected next control, and Shift+Tab must return. Tab
 * must leave date and time pickers instead of walking their sections. Tab must leave a remark box
 * without storing a tab. Each fixture holds the opened screen in a QPointer and deletes it in its
 * destructor; if the screen is already gone, the pointer is null and the delete does nothing.
 * Every test shows the screen and waits for it to become the active window before sending keys,
 * because the checks read QApplication::focusWidget.
 */
#include "datalayer/clientstate.h"
#include "widgets/labelededit.h"
#include "finance/expenseswindow.h"
#include "inventory/inventoryscreen.h"
#include "inventory/blendportiondialog.h"
#include "purchasing/intakescreen.h"
#include "returns/returnsscreen.h"
#include "sales/frontdeskscreen.h"
#include "tools/notepadwindow.h"
#include "tests/support/screentest.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A number field of a screen and the control that Tab reaches from it.
struct TabCase {
    // Label used in failure messages and as the generated test name, so it must be unique among
    // the cases and a valid googletest name.
    const char *screen;
    // Opener that builds the screen; the fixture takes ownership of the widget it returns.
    QWidget *(*open)();
    // Looked up by object name among the screen's descendants; keys go to its inner line edit from
    // Edit(), not to the wrapper.
    const char *field; // a LabeledEdit with the numeric key filter
    const char *next;  // object name of the control after it
};

// Lets googletest print a failing case by its screen label and field name instead of raw bytes.
void PrintTo(const TabCase &c, std::ostream *os)
{
    *os << c.screen << ' ' << c.field;
}

// Each opener returns the new screen as a QWidget and also stores it in that screen's global
// pointer.
QWidget *intake() { return g_intakeScreen = new IntakeScreen(); }
QWidget *inventory() { return g_inventoryScreen = new InventoryScreen(); }
// The blend fields sit on a page of the inventory screen's tab widget, so that page is made
// current to make its fields visible and able to take focus.
QWidget *blending()
{
    inventory();
    g_inventoryScreen->screenTabs->setCurrentWidget(g_inventoryScreen->blendPage);
    return g_inventoryScreen;
}
QWidget *frontDesk() { return g_frontDeskScreen = new FrontDeskScreen(); }
QWidget *returns() { return g_returnsScreen = new ReturnsScreen(); }

// The QPointer becomes null if the screen destroyed itself, so the destructor's delete is then a
// no-op.
class NumberFieldTab : public ScreenTest, public ::testing::WithParamInterface<TabCase> {
protected:
    ~NumberFieldTab() override { delete screen.data(); }
    QPointer<QWidget> screen;
};

TEST_P(NumberFieldTab, MovesTheFocusOnAndBack)
{
    const TabCase c = GetParam();
    screen = c.open();
    screen->show();
    QApplication::setActiveWindow(screen);
    // A window that never becomes active stops the case here, since focus checks would be
    // meaningless.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    auto *field = screen->findChild<LabeledEdit *>(c.field);
    QWidget *next = screen->findChild<QWidget *>(c.next);
    // A renamed control fails here with the screen label instead of crashing on a null pointer
    // below.
    ASSERT_TRUE(field && next) << c.screen;
    auto *nextEdit = qobject_cast<QLineEdit *>(next);
    // Only an editable line edit has its text checked afterwards; buttons, pickers and read-only
    // edits are checked just for where focus went.
    const bool typable = nextEdit && !nextEdit->isReadOnly();
    // Cleared so the later comparison sees only the digits typed in this test.
    if (typable)
        nextEdit->clear();
    QLineEdit *edit = field->Edit();
    edit->clear();
    // The number field starts empty and focused, so its text afterwards is exactly what was typed
    // before Tab.
    edit->setFocus();

    QTest::keyClicks(edit, "30");
    // Tab after 30 must move focus on rather than be swallowed or inserted by the field's key
    // filter.
    QTest::keyClick(edit, Qt::Key_Tab);
    QWidget *focus = QApplication::focusWidget();
    // Focus may sit in a child of the next control, as with a composite widget, so an ancestor
    // match also counts.
    EXPECT_TRUE(focus == next || next->isAncestorOf(focus)) << c.screen;
    QTest::keyClicks(focus, "12.5"); // goes wherever the focus is, as from a keyboard
    // Still 30: none of 12.5 typed after Tab may land in the number field.
    EXPECT_EQ(edit->text(), "30") << c.screen;
    if (typable)
        EXPECT_EQ(nextEdit->text(), "12.5") << c.screen;
    // Shift+Tab from wherever focus is must come back to the inner line edit itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), edit) << c.screen;
}

// Intake, front desk and returns each appear twice, the second case starting from a later field;
// the test names come from the labels, so these must stay distinct.
INSTANTIATE_TEST_SUITE_P(
    EveryFilteredScreen, NumberFieldTab,
    ::testing::Values(TabCase{"intake", intake, "LabeledEdit1", "LabeledEdit7Edit"},
                      TabCase{"intakeWeight", intake, "LabeledEdit7", "SpeedButton3"},
                      TabCase{"inventory", inventory, "LabeledEdit13", "LabeledEdit2Edit"},
                      TabCase{"blending", blending, "LabeledEdit11", "Button2"},
                      TabCase{"frontDesk", frontDesk, "LabeledEdit2", "LabeledEdit7Edit"}, // past 剩余重量, read-only
                      TabCase{"frontDeskWeight", frontDesk, "LabeledEdit7", "SpeedButton1"},
                      TabCase{"returns", returns, "LabeledEdit2", "SpeedButton1"},
                      TabCase{"returnsAmount", returns, "LabeledEdit10", "DateTimePicker2"}),
    [](const ::testing::TestParamInfo<TabCase> &info) { return std::string(info.param.screen); });

// A date or time picker walks its own sections with Tab, so a number typed after Tab went
// into the date instead of the next field. Tab must leave it like any other field.
struct PickerCase {
    const char *screen;
    QWidget *(*open)();
    // Object name of a QDateTimeEdit, or of any subclass of it, in the opened screen.
    const char *picker;
};

// Prints a failing case by screen label and picker name.
void PrintTo(const PickerCase &c, std::ostream *os)
{
    *os << c.screen << ' ' << c.picker;
}

QWidget *expenses() { return g_expensesWindow = new ExpensesWindow(); }
QWidget *notepad()
{
    // Sets the client's current user before the window is constructed.
    Client().currentUser = QStringLiteral("admin");
    return g_notepadWindow = new NotepadWindow();
}

class PickerTab : public ScreenTest, public ::testing::WithParamInterface<PickerCase> {
protected:
    // Same ownership as NumberFieldTab: a screen already destroyed leaves a null pointer and the
    // delete does nothing.
    ~PickerTab() override { delete screen.data(); }
    QPointer<QWidget> screen;
};

TEST_P(PickerTab, LeavesThePickerAndComesBack)
{
    const PickerCase c = GetParam();
    screen = c.open();
    screen->show();
    QApplication::setActiveWindow(screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    auto *picker = screen->findChild<QDateTimeEdit *>(c.picker);
    ASSERT_TRUE(picker) << c.screen;
    picker->setFocus();
    // Kept so any change after Tab shows that the typed digits reached the picker.
    const QDateTime before = picker->dateTime();

    QTest::keyClick(picker, Qt::Key_Tab);
    QWidget *focus = QApplication::focusWidget();
    // One Tab must leave the picker entirely; focus on any child of it counts as staying.
    EXPECT_TRUE(focus != picker && !picker->isAncestorOf(focus)) << c.screen;
    // Typed wherever focus went; if Tab had only stepped to the next section, 12 would rewrite
    // part of the date or time.
    QTest::keyClicks(focus, "12");
    EXPECT_EQ(picker->dateTime(), before) << c.screen;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    focus = QApplication::focusWidget();
    // Shift+Tab back may land on the picker or on one of its children.
    EXPECT_TRUE(focus == picker || picker->isAncestorOf(focus)) << c.screen;
}

// Front desk reuses its opener from the number field cases; the notepad cases cover two pickers of
// one window.
INSTANTIATE_TEST_SUITE_P(EveryKindOfPicker, PickerTab,
                         ::testing::Values(PickerCase{"expenses", expenses, "DateTimePicker1"},
                                           PickerCase{"frontDesk", frontDesk, "DateTimePicker1"},
                                           PickerCase{"notepadDate", notepad, "DateTimePicker1"},
                                           PickerCase{"notepadTime", notepad, "DateTimePicker2"}),
                         [](const ::testing::TestParamInfo<PickerCase> &info) { return std::string(info.param.screen); });

// Tab into a remark box types after its starter text, and Tab leaves it without a tab stored.
class RemarkTab : public ScreenTest {
protected:
    ~RemarkTab() override { delete screen.data(); }
    QPointer<QWidget> screen;
};

TEST_F(RemarkTab, TypesAfterTheStarterTextAndLeavesWithoutATab)
{
    screen = expenses();
    screen->show();
    QApplication::setActiveWindow(screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    // The remark box must come up holding starter text, or the test stops here.
    auto *memo = screen->findChild<QPlainTextEdit *>("Memo1");
    ASSERT_TRUE(memo);
    const QString start = memo->toPlainText();
    ASSERT_FALSE(start.isEmpty());
    // Focused with the reason Tab would give, so the box handles focus as if Tab reached it; the
    // next check needs typed text to follow the starter text, not replace it.
    memo->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(memo, "power");
    EXPECT_EQ(memo->toPlainText(), start + "power");
    // Tab must move focus away and leave the text as it was, with no tab character added.
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->toPlainText(), start + "power");
}

} // namespace
