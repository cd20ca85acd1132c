/*
 * Drives the program as a clerk would, opening each screen the main window offers and passing it
 * to a check. It sets up a fresh test folder, scripted dialogs and the global data module, runs
 * the optional seed, registers the screens and shows a MainWindow. Triggers come from tool buttons
 * and flattened menu items whose objectName has a registered screen. For each trigger it opens the
 * screen, gathers the windows that appeared, calls the check for each, and closes them before the
 * next trigger. At the end it deletes the main window and the data module and resets the global.
 */
#include "tests/app/everywindow.h"

#include "app/mainwindow.h"
#include "app/screenregistry.h"
#include "app/screens.h"
#include "widgets/dialogs.h"
#include "datalayer/datamodule.h"
#include "tests/support/testfolder.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QList<QAction *> menuActions(QMenuBar *bar)
{
    // Depth-first: a submenu's actions are put in front of the pending list, so leaf items come
    // out in menu order; submenu entries and separators are dropped.
    QList<QAction *> out;
    QList<QAction *> pending = bar->actions();
    while (!pending.isEmpty()) {
        QAction *a = pending.takeFirst();
        if (QMenu *menu = a->menu())
            pending = menu->actions() + pending;
        else if (!a->isSeparator())
            out << a;
    }
    return out;
}

} // namespace

int ForEveryWindow(const std::function<void(const OpenedWindow &)> &check, const std::function<void()> &seed)
{
    TestFolder folder;
    Dialogs::Script dialogs;
    // Opened before the seed, so the seed can write to the database through it.
    g_dataModule = new DataModule();
    g_dataModule->FormCreate();
    if (seed)
        seed();
    RegisterScreens();
    // QPointer becomes null if the window is deleted elsewhere, and deleting a null pointer at the
    // end does nothing.
    QPointer<MainWindow> main = new MainWindow();
    main->show();

    // Every button and menu item that has a screen behind it, as the main window offers them.
    QList<QPair<QString, QToolButton *>> triggers;
    // Tool buttons keep their button pointer for OpenScreen; menu items pass nullptr.
    for (QToolButton *b : main->ToolButtons())
        if (FindScreen(b->objectName()))
            triggers.append({b->objectName(), b});
    for (QAction *a : menuActions(main->menuBar()))
        if (FindScreen(a->objectName()))
            triggers.append({a->objectName(), nullptr});

    for (const auto &[trigger, button] : triggers) {
        // A snapshot of the top-level widgets, so the windows this trigger opens can be told apart
        // from those already there.
        const QList<QWidget *> before = QApplication::topLevelWidgets();
        main->OpenScreen(trigger, button);
        // Lets pending show and layout events run before visibility is checked.
        QApplication::processEvents();
        QList<QWidget *> opened;
        // An MDI screen counts by the widget inside its subwindow frame.
        for (QMdiSubWindow *sub : main->MdiArea->subWindowList())
            if (sub->isVisible())
                opened << sub->widget();
        // New visible top-level windows count, except popup menus.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (!before.contains(top) && top->isVisible() && top->isWindow() && !qobject_cast<QMenu *>(top))
                opened << top;
        // A trigger that brings up nothing fails here, and the loop carries on.
        EXPECT_FALSE(opened.isEmpty()) << trigger.toStdString() << " opened no window";
        for (QWidget *w : opened)
            check({trigger, w, main});

        main->MdiArea->closeAllSubWindows();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (!before.contains(top) && top->isVisible())
                top->close();
        // Gives the event loop time to finish the closes before the next snapshot.
        QTest::qWait(20);
        // The next trigger starts from an enabled main window, even if the last window left it
        // disabled.
        main->setEnabled(true);
    }

    delete main.data();
    delete g_dataModule;
    g_dataModule = nullptr;
    // Tool buttons and menu items are counted separately, even when they share a name.
    return int(triggers.size());
}
