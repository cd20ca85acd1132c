/*
 * Opens every window through ForEveryWindow and checks keyboard and stacking behaviour across the
 * program. Tab must leave multi-line text boxes without inserting a tab, and a window shown while
 * the main window is disabled must stay on top. Escape must close every tool window, Tab and
 * Shift+Tab must reach every field, and Tab must skip read-only line edits. Each test gathers
 * offenders into a list and asserts it empty at the end, so one run reports all of them; most also
 * require a minimum count of what they met, so a walk that reaches too little fails. The last two
 * tests share isField and pass seedEveryList to ForEveryWindow.
 */
#include "tests/app/everywindow.h"

#include "app/mainwindow.h"
#include "datalayer/runsql.h"
#include "datalayer/datamodule.h"

#include <QApplication>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSet>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// A template so QPlainTextEdit and QTextEdit go through the same steps. Hidden or read-only boxes
// are skipped, and the box's top window must become active before the key press; a window that
// never activates is reported rather than passed. A box swallows Tab when its text changed or
// focus stayed on it.
template <typename Box>
void tabFrom(Box *box, const OpenedWindow &opened, QStringList &swallowed)
{
    const QString where = opened.trigger + u' ' + opened.window->objectName() + u' ' + box->objectName();
    if (!box->isVisible() || box->isReadOnly())
        return;
    QWidget *top = box->window();
    QApplication::setActiveWindow(top);
    if (!QTest::qWaitForWindowActive(top)) {
        swallowed << where + QStringLiteral(": its window never became active");
        return;
    }
    box->setFocus();
    box->setPlainText(QStringLiteral("备注：x"));
    QTest::keyClick(box, Qt::Key_Tab);
    if (box->toPlainText() != QStringLiteral("备注：x") || QApplication::focusWidget() == box)
        swallowed << where;
}

TEST(EveryWindow, TabLeavesEveryTextBoxAndPutsNoTabIntoIt)
{
    QStringList swallowed;
    int boxes = 0;
    ForEveryWindow([&](const OpenedWindow &opened) {
        for (QPlainTextEdit *box : opened.window->findChildren<QPlainTextEdit *>()) {
            // Only visible, editable QPlainTextEdits count toward the minimum of eight; QTextEdits
            // are tried but not counted.
            boxes += box->isVisible() && !box->isReadOnly();
            tabFrom(box, opened, swallowed);
        }
        for (QTextEdit *box : opened.window->findChildren<QTextEdit *>())
            tabFrom(box, opened, swallowed);
    });
    EXPECT_GE(boxes, 8);
    EXPECT_TRUE(swallowed.isEmpty()) << "Tab stays in:\n" << swallowed.join(u'\n').toStdString();
}

TEST(EveryWindow, AWindowThatDisablesTheMainWindowStaysAboveIt)
{
    // A click on the disabled main window raises it over a window that is not kept on top,
    // and the program then looks locked.
    QStringList hidden;
    int disabling = 0;
    ForEveryWindow([&](const OpenedWindow &opened) {
        // Only top-level windows open while the main window is disabled are checked.
        if (opened.main->isEnabled() || !opened.window->isWindow())
            return;
        ++disabling;
        if (!opened.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            hidden << opened.trigger + u' ' + opened.window->objectName();
    });
    EXPECT_GE(disabling, 8);
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u'\n').toStdString();
}

TEST(EveryWindow, EscapeClosesEveryToolWindowFromItsFocusedField)
{
    QStringList stays;
    int windows = 0;
    ForEveryWindow([&](const OpenedWindow &opened) {
        if (!opened.window->isWindow())
            return; // a list screen closes by its button or F-key
        ++windows;
        QApplication::setActiveWindow(opened.window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(opened.window)) << opened.trigger.toStdString();
        const QPointer<QWidget> window = opened.window; // closing may destroy it
        QWidget *focus = QApplication::focusWidget();
        // Escape goes to the focused widget when it belongs to this window, otherwise to the
        // window itself.
        QTest::keyClick(focus && focus->window() == window ? focus : window.data(), Qt::Key_Escape);
        QApplication::processEvents();
        // A null QPointer (the window was destroyed) or a hidden window both count as closed.
        if (window && window->isVisible())
            stays << opened.trigger + u' ' + opened.window->objectName();
    });
    EXPECT_GE(windows, 10);
    EXPECT_TRUE(stays.isEmpty()) << "Escape leaves open:\n" << stays.join(u'\n').toStdString();
}

// A row in every list, so that each grid has cells for Tab to walk.
void seedEveryList()
{
    // One row for each list table: a raw lot A1, a blend lot P1 (配茶 1), a sale, a return, a debt,
    // an expense and two contacts.
    for (const char *sql : {
             "insert into 库存管理(编号,品种,产地,毛茶价,总重量,剩余重量,总金额,入库日期,毛净茶,配茶) "
             "values('A1','铁观音','安溪',30,10,10,300,'2026-01-01','毛茶',0)",
             "insert into 库存管理(编号,品种,净茶价,总重量,剩余重量,总金额,入库日期,毛净茶,配茶) "
             "values('P1','铁观音',40,5,5,200,'2026-01-01','净茶',1)",
             "insert into 销售记录(编号,品种,客户,日期,单价,重量,总金额,实收款,毛净茶) "
             "values('A1','铁观音','王五','2026-01-02',60,1,60,60,'毛茶')",
             "insert into 退货管理(编号,品种,毛净茶,退回重量,退回日期,退回金额) values('A1','铁观音','毛茶',1,'2026-01-03',30)",
             "insert into 欠款管理(客户名称,项目,金额,日期) values('王五','欠款',50,'2026-01-02')",
             "insert into 支出管理(日期,金额,事项) values('2026-01-02',20,'电费')",
             "insert into 通讯管理(名称,类型) values('王五','客户')",
             "insert into 通讯管理(名称,类型) values('张三','供应商')",
         })
        ASSERT_TRUE(RunSQL(QString::fromUtf8(sql), g_dataModule->connection)) << sql;
}

bool isField(const QWidget *w)
{
    // The box itself, not the line edit inside a choice box or a date picker.
    const QWidget *p = w->parentWidget();
    if (qobject_cast<const QComboBox *>(p) || qobject_cast<const QAbstractSpinBox *>(p))
        return false;
    // Line edits, combo boxes, spin boxes (date editors included), plain-text boxes and check
    // boxes count as fields; buttons and grids do not.
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QCheckBox *>(w);
}

TEST(EveryWindow, TabAndShiftTabReachEveryFieldWithRowsInTheLists)
{
    QStringList missed;
    ForEveryWindow(
        [&](const OpenedWindow &opened) {
            QWidget *top = opened.window->window();
            QApplication::setActiveWindow(top);
            ASSERT_TRUE(QTest::qWaitForWindowActive(top));
            QList<QWidget *> fields;
            // Fields are gathered before any key press: visible, enabled, reachable by Tab and a
            // field by isField.
            for (QWidget *w : opened.window->findChildren<QWidget *>())
                if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && isField(w))
                    fields << w;
            for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
                // A window without such fields is skipped for both directions.
                if (fields.isEmpty())
                    return;
                // Each direction starts again from the first field found.
                fields.first()->setFocus();
                QSet<QWidget *> seen;
                // At most 200 presses, ending early if no widget has focus; every widget focused
                // is recorded, so passing through grids or buttons on the way does no harm.
                for (int i = 0; i < 200 && QApplication::focusWidget(); ++i) {
                    seen.insert(QApplication::focusWidget());
                    QTest::keyClick(QApplication::focusWidget(), key,
                                    key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                }
                // A field never focused is reported once for each direction that missed it.
                for (QWidget *w : fields)
                    if (!seen.contains(w))
                        missed << opened.trigger + u' ' + opened.window->objectName() + u' ' + w->objectName() +
                                      (key == Qt::Key_Tab ? QStringLiteral(" by Tab") : QStringLiteral(" by Shift+Tab"));
            }
        },
        seedEveryList);
    EXPECT_TRUE(missed.isEmpty()) << missed.join(u'\n').toStdString();
}

// A read-only box only shows a figure: Tab passes it by on every window, while a click still
// puts the cursor in it to select and copy the text.
TEST(EveryWindow, TabPassesTheBoxesThatOnlyShowFigures)
{
    QStringList stops, tabbable;
    int readOnlyBoxes = 0;
    ForEveryWindow(
        [&](const OpenedWindow &opened) {
            QWidget *top = opened.window->window();
            QApplication::setActiveWindow(top);
            ASSERT_TRUE(QTest::qWaitForWindowActive(top));
            QWidget *first = nullptr;
            // One pass counts read-only line edits, notes those whose policy is not exactly
            // Qt::ClickFocus, and picks the first other field Tab can reach as the walk's start.
            for (QWidget *w : opened.window->findChildren<QWidget *>()) {
                if (!w->isVisible() || !w->isEnabled() || !isField(w))
                    continue;
                const auto *box = qobject_cast<QLineEdit *>(w);
                if (box && box->isReadOnly()) {
                    ++readOnlyBoxes;
                    if (w->focusPolicy() != Qt::ClickFocus)
                        tabbable << opened.trigger + u' ' + w->objectName();
                } else if (!first && (w->focusPolicy() & Qt::TabFocus)) {
                    first = w;
                }
            }
            if (!first)
                return;
            first->setFocus();
            // Up to 100 Tab presses; each read-only field box that receives focus is recorded.
            for (int i = 0; i < 100 && QApplication::focusWidget(); ++i) {
                const auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
                if (box && box->isReadOnly() && isField(box))
                    stops << opened.trigger + u' ' + opened.window->objectName() + u' ' + box->objectName();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
        },
        seedEveryList);
    EXPECT_GT(readOnlyBoxes, 0) << "the walk met no read-only box to pass";
    // A box met on several laps of the focus cycle is listed once.
    stops.removeDuplicates();
    EXPECT_TRUE(stops.isEmpty()) << "Tab stops in read-only boxes:\n" << stops.join(u'\n').toStdString();
    EXPECT_TRUE(tabbable.isEmpty()) << "read-only boxes without a click-only focus:\n"
                                    << tabbable.join(u'\n').toStdString();
}

} // namespace
