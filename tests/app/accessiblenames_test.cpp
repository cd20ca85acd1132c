/*
 * Checks that every input control in the program's windows carries an accessible name matching its
 * caption. violationsIn walks a window's children and, for each line edit, combo box, spin box,
 * check box or text edit, compares its accessible name with the text of the label whose buddy it
 * is, or with a check box's own text. Failing those, a caption standing beside the control is
 * reported as one that does not name it, and a control with neither is reported as unnamed.
 * describe builds the path printed in each report.
 */
#include "inventory/cleaningwindow.h"
#include "app/logindialog.h"
#include "widgets/labelfor.h"
#include "tests/app/everywindow.h"
#include "tests/support/testfolder.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

bool isInputControl(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QCheckBox *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

// A caption standing just left of the control, or just above it, in the same panel: it reads
// as the control's label whatever its buddy says.
QLabel *labelBeside(const QWidget *control, const QList<QLabel *> &labels)
{
    const QRect c = control->geometry();
    for (QLabel *l : labels) {
        // Only non-empty labels sharing the control's parent count, and the first match in the
        // list wins.
        if (l->parentWidget() != control->parentWidget() || l->text().trimmed().isEmpty())
            continue;
        const QRect g = l->geometry();
        // Left: a gap of at most 16 px, vertical overlap, and centres no further apart than half
        // the control's height, so a 20 px high box allows 10 px.
        const bool left = g.right() < c.left() && c.left() - g.right() <= 16 && g.top() < c.bottom() &&
                          c.top() < g.bottom() && qAbs(g.center().y() - c.center().y()) <= c.height() / 2;
        // Above: a gap of at most 8 px, horizontal overlap, and left edges within 8 px of each
        // other.
        const bool above = g.bottom() < c.top() && c.top() - g.bottom() <= 8 && g.left() < c.right() &&
                           c.left() < g.right() && qAbs(g.left() - c.left()) <= 8;
        if (left || above)
            return l;
    }
    return nullptr;
}

QString describe(const QWidget *w)
{
    QString path = QString::fromLatin1(w->metaObject()->className());
    // Appends the widget's own object name, if set, then stops at the first named ancestor above
    // it.
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (!p->objectName().isEmpty()) {
            path += QStringLiteral(" ") + p->objectName();
            if (p != w)
                break;
        }
    return path;
}

// Every input control of the window: named by the label that points to it, or by its role.
QStringList violationsIn(const QWidget *window)
{
    QStringList found;
    const QList<QLabel *> labels = window->findChildren<QLabel *>();
    for (QWidget *control : window->findChildren<QWidget *>()) {
        if (!isInputControl(control))
            continue;
        QLabel *label = nullptr;
        // No break, so when several labels name the same buddy, the last one found decides.
        for (QLabel *l : labels)
            if (l->buddy() == control)
                label = l;
        const QString name = control->accessibleName();
        if (label) {
            // A control with a buddy label is judged by that label alone, whatever caption sits
            // beside it.
            if (name != LabelName(label->text()))
                found << describe(control) + QStringLiteral(": named \"") + name + QStringLiteral("\", its label says \"") +
                             LabelName(label->text()) + u'"';
            continue;
        }
        // A check box's caption is its own text; a label above or beside it belongs to another control.
        const auto *check = qobject_cast<QCheckBox *>(control);
        if (check && !LabelName(check->text()).isEmpty()) {
            // An empty name passes here, since the caption alone serves as the name.
            if (!name.isEmpty() && name != LabelName(check->text()))
                found << describe(control) + QStringLiteral(": named \"") + name +
                             QStringLiteral("\", its caption says \"") + LabelName(check->text()) + u'"';
            continue;
        }
        // Reported even when the control has a name, because the nearby caption points elsewhere.
        if (QLabel *beside = labelBeside(control, labels)) {
            found << describe(control) + QStringLiteral(": the label \"") + beside->text() +
                         QStringLiteral("\" beside it does not name it (buddy ") +
                         (beside->buddy() ? describe(beside->buddy()) : QStringLiteral("none")) + u')';
            continue;
        }
        // A name of only whitespace counts as no name.
        if (name.trimmed().isEmpty())
            found << describe(control) + QStringLiteral(": no label and no name");
    }
    return found;
}

TEST(AccessibleNames, EveryInputControlOfEveryWindowTheMainWindowOpensIsNamedByItsLabel)
{
    QStringList violations;
    const int tried = ForEveryWindow([&](const OpenedWindow &opened) {
        for (const QString &v : violationsIn(opened.window))
            violations << opened.trigger + u' ' + opened.window->objectName() + QStringLiteral(": ") + v;
    });
    // At least 8 windows must have been opened, so a walk that opens nothing cannot pass
    // vacuously.
    EXPECT_GE(tried, 8);
    EXPECT_TRUE(violations.isEmpty()) << violations.join(u'\n').toStdString();
}

TEST(AccessibleNames, TheLoginWindowsBoxesAreNamedByTheirLabels)
{
    TestFolder folder;
    LoginDialog login;
    login.show();
    // violationsIn runs a second time only to print the list when the check fails.
    EXPECT_TRUE(violationsIn(&login).isEmpty()) << violationsIn(&login).join(u'\n').toStdString();
}

// The cleaning dialog opens from the inventory screen, not from the main window.
TEST(AccessibleNames, TheCleaningDialogsBoxesAreNamedByTheirLabels)
{
    CleaningWindow cleaning;
    cleaning.show();
    EXPECT_TRUE(violationsIn(&cleaning).isEmpty()) << violationsIn(&cleaning).join(u'\n').toStdString();
}

} // namespace
