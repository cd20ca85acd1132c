/*
 * Tests the three lists of the tea parameters window (varieties, origins and packaging) against
 * the tables behind them. Each Group row names a table and column and holds member pointers to its
 * edit box, plus and minus buttons and list, so one set of parameterised tests runs against all
 * three lists. The fixture shows a disabled main widget and registers it in the client state.
 * open() replaces any earlier window with one that deletes itself on close, and stored() reads a
 * table in ID order to compare with what is shown. The last test checks that the intake screen
 * picks up list changes when it opens.
 */
#include "contacts/supplierbook.h"
#include "datalayer/clientstate.h"
#include "datalayer/dialect.h"
#include "datalayer/query.h"
#include "maintenance/teaparameterswindow.h"
#include "maintenance/teaparameters.h"
#include "purchasing/intakescreen.h"
#include "tests/support/screentest.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

// One of the three lists with the controls that keep it.
struct Group {
    // Used as the instantiated test's name and by PrintTo in failure messages.
    const char *name;
    QString table, column;
    QString caption, initial;
    // Member pointers let one Group reach the same control on whichever window is open, as
    // w->*edit.
    QLineEdit *TeaParametersWindow::*edit;
    QToolButton *TeaParametersWindow::*add;
    QToolButton *TeaParametersWindow::*remove;
    QListWidget *TeaParametersWindow::*list;
};

// gtest finds this overload by argument-dependent lookup and prints the Group's name. Without it,
// a failing parameter would print as raw bytes.
void PrintTo(const Group &g, std::ostream *os)
{
    *os << g.name;
}

// caption is the group box title, and initial is the text each edit box starts with.
const Group kGroups[] = {
    {"Varieties", "品种管理", "品种", "品种管理", "铁观音", &TeaParametersWindow::varietyEdit, &TeaParametersWindow::addVarietyButton,
     &TeaParametersWindow::removeVarietyButton, &TeaParametersWindow::varietyList},
    {"Origins", "产地管理", "产地", "产地管理", "感德", &TeaParametersWindow::originEdit, &TeaParametersWindow::addOriginButton,
     &TeaParametersWindow::removeOriginButton, &TeaParametersWindow::originList},
    {"Packaging", "包装管理", "包装", "包装管理", "散装", &TeaParametersWindow::packagingEdit, &TeaParametersWindow::addPackagingButton,
     &TeaParametersWindow::removePackagingButton, &TeaParametersWindow::packagingList},
};

class TeaParameters : public ScreenTest {
protected:
    TeaParameters()
    {
        // The main widget starts disabled so that ClosingGivesTheMainWindowBack can see the window
        // enable it again on close.
        main.show();
        main.setEnabled(false);
        Client().mainWindow = &main;
    }
    ~TeaParameters() override
    {
        delete window.data();
        Client().mainWindow = nullptr;
    }
    TeaParametersWindow *open()
    {
        // Lets a test reopen the window to re-read its tables. The QPointer is null once a closed
        // window has deleted itself, so this then deletes nothing.
        delete window.data();
        window = g_teaParametersWindow = new TeaParametersWindow();
        // With this attribute close() only schedules deletion, which runs when deferred deletes
        // are processed.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QCoreApplication::processEvents();
        return window;
    }
    // A list as its table holds it, in stored order.
    static QStringList stored(const QString &table, const QString &column)
    {
        // Reads through the shared connection. ID order is insertion order, which is the order the
        // lists are expected to show.
        Query q(&conn(), "check");
        q.SetSQL("select " + column + " from " + table + " Order By ID");
        q.Open();
        QStringList out;
        for (int r = 0; r < q.RecordCount(); ++r)
            out << q.Text(r, 0);
        return out;
    }
    static QStringList shown(const QListWidget *list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    QWidget main;
    QPointer<TeaParametersWindow> window;
};

TEST_F(TeaParameters, OpensWithTheDefaultTextsAndTheThreeTables)
{
    TeaParametersWindow *w = open();
    EXPECT_EQ(w->windowTitle(), "茶叶相关参数管理");
    EXPECT_EQ(w->size(), QSize(484, 470));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    int left = -1;
    for (const Group &g : kGroups) {
        // Each edit box's parent is its group box. Requiring x to grow checks that the boxes lie
        // left to right in kGroups order.
        auto *box = (w->*g.edit)->parentWidget();
        EXPECT_EQ(qobject_cast<QGroupBox *>(box)->title(), g.caption);
        EXPECT_GT(box->x(), left) << g.name; // side by side, left to right
        left = box->x();
        EXPECT_EQ((w->*g.edit)->text(), g.initial);
        EXPECT_EQ((w->*g.add)->text(), "+");
        EXPECT_EQ((w->*g.remove)->text(), "-");
        EXPECT_EQ(shown(w->*g.list), stored(g.table, g.column)) << g.name;
        EXPECT_FALSE(stored(g.table, g.column).isEmpty()) << g.name;
        EXPECT_FALSE((w->*g.edit)->accessibleName().isEmpty());
    }
}

TEST_F(TeaParameters, ClosingGivesTheMainWindowBack)
{
    open()->close();
    // The deletion scheduled by close runs only when deferred deletes are flushed, so they are
    // flushed before the QPointer is tested.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(main.isEnabled());
}

class EachList : public TeaParameters, public ::testing::WithParamInterface<Group> {
protected:
    // The parameter's table is emptied and refilled with three rows in a known ID order before the
    // window opens, so its list shows exactly those rows.
    void SetUp() override
    {
        const Group &g = GetParam();
        Run("delete from " + g.table);
        for (const char *v : {"甲", "乙", "丙"})
            Run("insert into " + g.table + "(" + g.column + ") values('" + v + "')");
        w = open();
    }
    QLineEdit *edit() { return w->*GetParam().edit; }
    QListWidget *list() { return w->*GetParam().list; }
    void plus() { (w->*GetParam().add)->click(); }
    void minus() { (w->*GetParam().remove)->click(); }
    QStringList table() { return stored(GetParam().table, GetParam().column); }
    void pick(int row)
    {
        // Clicks the row's rectangle on the viewport instead of setting the current row, so the
        // window reacts to a real mouse press.
        const QRect r = list()->visualItemRect(list()->item(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, r.center());
    }
    TeaParametersWindow *w = nullptr;
};

TEST_P(EachList, AnEmptyBoxDoesNothing)
{
    edit()->clear();
    plus();
    minus();
    EXPECT_EQ(table(), QStringList({"甲", "乙", "丙"}));
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_P(EachList, PlusAddsAtTheBottomAndEmptiesTheBox)
{
    edit()->setText("x' or '1'='1");
    plus();
    EXPECT_EQ(table(), QStringList({"甲", "乙", "丙", "x' or '1'='1"}));
    EXPECT_EQ(shown(list()), table());
    EXPECT_EQ(edit()->text(), "");
    EXPECT_TRUE(dialogs.Requests().empty());
}

TEST_P(EachList, AClickCopiesTheEntryAndMinusRemovesThatEntry)
{
    // The duplicate is inserted after SetUp opened the window, so the window is reopened to show
    // it. Row 1 is then the first of the two equal names.
    Run("insert into " + GetParam().table + "(" + GetParam().column + ") values('乙')"); // a second 乙
    w = open();
    pick(1);
    EXPECT_EQ(edit()->text(), "乙");
    minus();
    // The picked row goes, not every row of that name.
    EXPECT_EQ(table(), QStringList({"甲", "丙", "乙"}));
    EXPECT_EQ(shown(list()), table());
    EXPECT_EQ(edit()->text(), "");

    // The picked entry goes even when the box was typed over since.
    pick(0);
    edit()->setText("丙");
    minus();
    EXPECT_EQ(table(), QStringList({"丙", "乙"}));
    EXPECT_EQ(shown(list()), table());
}

TEST_P(EachList, WithNothingPickedMinusRemovesTheTypedName)
{
    edit()->setText("乙");
    minus();
    EXPECT_EQ(table(), QStringList({"甲", "丙"}));
    EXPECT_EQ(shown(list()), table());
    EXPECT_EQ(edit()->text(), "");

    // A quote is part of the name: nothing else goes.
    edit()->setText("x' or '1'='1");
    minus();
    EXPECT_EQ(dialogs.Texts(), QStringList({"列表中没有“x' or '1'='1”!"}));
    EXPECT_EQ(table(), QStringList({"甲", "丙"}));
    EXPECT_EQ(edit()->text(), "x' or '1'='1");

    // Once added, the quoted name is removed by name with nothing picked, and only its own row
    // goes.
    plus();
    edit()->setText("x' or '1'='1");
    minus();
    EXPECT_EQ(table(), QStringList({"甲", "丙"}));
}

TEST_P(EachList, TheListFollowsItsTableAfterEveryPress)
{
    // Written behind the window's back; the next press shows it.
    Run("insert into " + GetParam().table + "(" + GetParam().column + ") values('丁')");
    edit()->setText("戊");
    plus();
    EXPECT_EQ(shown(list()), QStringList({"甲", "乙", "丙", "丁", "戊"}));
    // The remove press also refreshes the list, so the row deleted behind the window's back
    // disappears too.
    Run("delete from " + GetParam().table + " where " + GetParam().column + "='甲'");
    edit()->setText("乙");
    minus();
    EXPECT_EQ(shown(list()), QStringList({"丙", "丁", "戊"}));
}

// Each instantiation is named from Group::name.
INSTANTIATE_TEST_SUITE_P(TeaParameters, EachList, ::testing::ValuesIn(kGroups),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TeaParameters, StockIntakeOffersWhatTheListsHoldWhenItOpens)
{
    TeaParametersWindow *w = open();
    // The changes are made through the window, and it is closed before the intake screen is built,
    // because that screen fills its combos when it opens.
    w->varietyEdit->setText("龙井");
    w->addVarietyButton->click();
    w->originEdit->setText("杭州");
    w->addOriginButton->click();
    w->packagingEdit->setText("散装");
    w->removePackagingButton->click();
    w->close();

    QPointer<IntakeScreen> intake = g_intakeScreen = new IntakeScreen();
    intake->show();
    QCoreApplication::processEvents();
    auto items = [](const QComboBox *box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    EXPECT_TRUE(items(intake->varietyCombo).contains("龙井"));
    EXPECT_TRUE(items(intake->originCombo).contains("杭州"));
    EXPECT_FALSE(items(intake->packagingCombo).contains("散装"));
    EXPECT_EQ(items(intake->packagingCombo), stored("包装管理", "包装"));
    delete intake.data();
    delete g_supplierBook;
}

} // namespace
