// Every window the main window offers, with the main window at 1024 × 768 (less the panel): no
// caption, button or group title narrower than its text, no drop-down list narrower than its
// longest entry.

#include "app/mainwindow.h"
#include "tests/app/everywindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QAbstractButton>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <gtest/gtest.h>

namespace {

// The text a control shows: a mnemonic's "&" is not drawn.
QString shown(QString text)
{
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    return text.replace(u'\x01', u'&');
}

QString where(const QWidget *w)
{
    return w->metaObject()->className() + QStringLiteral(" ") + w->objectName();
}

QString size(int needed, int has)
{
    return QStringLiteral(" needs ") + QString::number(needed) + QStringLiteral(", has ") + QString::number(has);
}

QStringList clippedIn(QWidget *window)
{
    QStringList out;
    auto visible = [window](const QWidget *w) { return w->isVisibleTo(window) && w->width() > 0; };
    for (QLabel *l : window->findChildren<QLabel *>()) {
        if (!visible(l) || l->text().isEmpty() || l->textFormat() == Qt::RichText)
            continue;
        // Measured on the text itself: a label's size hint grows with its minimum size.
        const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        const int flags = int(l->alignment()) | (l->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect text = l->fontMetrics().boundingRect(QRect(room.topLeft(), QSize(room.width(), 10000)), flags,
                                                         shown(l->text()));
        if ((!l->wordWrap() && text.width() > room.width()) || text.height() > room.height())
            out << where(l) + " \"" + l->text() + "\"" + size(text.width(), room.width()) + " wide, " +
                       size(text.height(), room.height()) + " high";
    }
    for (QPushButton *b : window->findChildren<QPushButton *>()) {
        if (!visible(b) || b->text().isEmpty())
            continue;
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
        const int needed = b->fontMetrics().horizontalAdvance(shown(b->text())) + margin +
                           (b->icon().isNull() ? 0 : b->iconSize().width() + 4);
        if (needed > b->width() || b->fontMetrics().height() > b->height())
            out << where(b) + " \"" + b->text() + "\"" + size(needed, b->width());
    }
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!visible(b) || b->text().isEmpty() || !(qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)))
            continue;
        if (b->sizeHint().width() > b->width() || b->sizeHint().height() > b->height())
            out << where(b) + " \"" + b->text() + "\"" + size(b->sizeHint().width(), b->width());
    }
    for (QGroupBox *g : window->findChildren<QGroupBox *>()) {
        if (!visible(g) || g->title().isEmpty())
            continue;
        const int needed = g->fontMetrics().horizontalAdvance(shown(g->title())) + 16;
        if (needed > g->width())
            out << where(g) + " \"" + g->title() + "\"" + size(needed, g->width());
    }
    for (QComboBox *box : window->findChildren<QComboBox *>()) {
        if (!visible(box) || !box->isEnabled() || box->count() == 0)
            continue;
        box->showPopup();
        QApplication::processEvents();
        QAbstractItemView *list = box->view();
        const int needed = list->sizeHintForColumn(0);
        const int has = list->viewport()->width();
        box->hidePopup();
        if (needed > has)
            out << where(box) + " list" + size(needed, has);
    }
    return out;
}

class ClippedText : public ::testing::TestWithParam<double> {};

TEST_P(ClippedText, NoWindowTheMainWindowOpensCutsItsTextsAt1024x768)
{
    // The desktop's text scaling enlarges the fonts, not the windows the program lays out.
    const QFont before = QApplication::font();
    QFont scaled = before;
    scaled.setPointSizeF(before.pointSizeF() * GetParam());
    QApplication::setFont(scaled);
    QStringList clipped;
    bool mainChecked = false;
    ForEveryWindow([&](const OpenedWindow &opened) {
        // A 1024 × 768 screen less a panel; list screens follow the main window's size.
        opened.main->resize(1024, 738);
        QApplication::processEvents();
        if (!mainChecked) {
            mainChecked = true;
            for (const QString &c : clippedIn(opened.main))
                clipped << QStringLiteral("main window: ") + c;
        }
        for (const QString &c : clippedIn(opened.window))
            clipped << opened.trigger + u' ' + opened.window->objectName() + QStringLiteral(": ") + c;
    });
    QApplication::setFont(before);
    EXPECT_TRUE(mainChecked);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(u'\n').toStdString();
}

// A window of its own opens whole on a 1024 × 768 screen, its frame and title bar included
// (盘点 opened 1100 wide, its left edge and 开单 off the screen).
TEST(ScreenSize, EveryWindowOfItsOwnFitsA1024x768Screen)
{
    const QSize room(1024 - 16, 768 - 40);
    QStringList tooLarge;
    ForEveryWindow([&](const OpenedWindow &opened) {
        QWidget *w = opened.window;
        if (w->isWindow() && w != opened.main && (w->width() > room.width() || w->height() > room.height()))
            tooLarge << opened.trigger + u' ' + w->objectName() + QStringLiteral(" %1 × %2").arg(w->width()).arg(w->height());
    });
    EXPECT_TRUE(tooLarge.isEmpty()) << tooLarge.join(u'\n').toStdString();
}

// With the main window at 1024 × 768 (less a panel), no button, field or text box of a window lies
// beyond the box that holds it: the front desk's 出售 and 备注 had slipped below its panel's edge.
TEST(ScreenSize, NoControlLiesBeyondItsBoxAt1024x768)
{
    QStringList outside;
    ForEveryWindow([&](const OpenedWindow &opened) {
        opened.main->resize(1024, 738);
        QApplication::processEvents();
        for (QWidget *w : opened.window->findChildren<QWidget *>()) {
            if (!w->isVisible() || !w->parentWidget() || w->objectName().isEmpty() ||
                !(qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                  qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QComboBox *>(w)))
                continue;
            if (!w->parentWidget()->rect().contains(w->geometry()))
                outside << opened.trigger + u' ' + w->objectName();
        }
    });
    EXPECT_TRUE(outside.isEmpty()) << outside.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(TextScaling, ClippedText, ::testing::Values(1.0, 1.25),
                         [](const ::testing::TestParamInfo<double> &info) {
                             return info.param == 1.0 ? std::string("Default") : std::string("Scaled125");
                         });

} // namespace
