/*
 * Checks that the program's text colours meet the contrast-ratio threshold. Two tests pin
 * ContrastRatio and ReadableOn to worked values. The other two walk real windows through
 * unreadableIn. unreadableIn polishes a window, visits its enabled child widgets, and picks a text
 * colour and a background colour for each by its widget kind, using groundOf for see-through
 * captions. It returns one line for each pair below kReadableContrast. The whole-program test
 * gives it every window ForEveryWindow opens, plus the main window once; the cleaning dialog is
 * shown and scanned on its own.
 */
#include "app/mainwindow.h"
#include "inventory/cleaningwindow.h"
#include "widgets/dbgrid.h"
#include "widgets/textcolour.h"
#include "tests/app/everywindow.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

QString describe(const QWidget *w)
{
    // Gives the class name, a space, then the objectName, so a failure line points at the widget;
    // an unnamed widget gives the class name and a trailing space.
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
}

QString ratioText(double ratio)
{
    // Two decimals and a " : 1" suffix, so 4.5412 prints as "4.54 : 1".
    return QString::number(ratio, 'f', 2) + QStringLiteral(" : 1");
}

// What a control is drawn on: its own background when it paints one, else its parent's, up to
// the window (captions are see-through).
QColor groundOf(const QWidget *w)
{
    // Starts at the widget itself and climbs. The first level wins if its Window colour is fully
    // opaque and it either fills its background or is a top-level window. A translucent colour, or
    // a parent that does not fill, is passed over, because the pixels behind it come from further
    // up.
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        const QColor c = p->palette().color(QPalette::Window);
        if (c.alpha() == 255 && (p->autoFillBackground() || p->isWindow()))
            return c;
    }
    // Reached only when no level qualifies, for instance when every Window colour up the chain is
    // translucent; the widget's own Window colour is then used as it is.
    return w->palette().color(QPalette::Window);
}

// Every text of the window against what it is drawn on: captions and buttons on the window,
// typed text on its box, grid cells on their row colours and totals on the footer.
QStringList unreadableIn(QWidget *window)
{
    QStringList found;
    // Records a line only for pairs below the threshold: widget, kind, both colours as #rrggbb and
    // the ratio.
    auto check = [&](const QWidget *w, const QColor &text, const QColor &ground, const QString &what) {
        const double ratio = ContrastRatio(text, ground);
        if (ratio < kReadableContrast)
            found << describe(w) + u' ' + what + QStringLiteral(": ") + text.name() + QStringLiteral(" on ") +
                         ground.name() + u' ' + ratioText(ratio);
    };
    // Polishing applies the style and any style sheet to the palette; reading colours before that
    // could measure defaults rather than what is drawn.
    window->ensurePolished();
    // findChildren is recursive, so widgets nested in layouts and group boxes are visited too; the
    // window itself is not measured.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        w->ensurePolished();
        // A control that cannot be used is greyed on purpose; contrast rules leave it out.
        if (!w->isEnabled())
            continue;
        const QPalette p = w->palette();
        // The first matching kind decides which palette roles are compared. A widget of any other
        // kind, such as a QComboBox, is not measured itself, but the loop still reaches its child
        // widgets, such as an editable combo's line edit.
        if (qobject_cast<QLabel *>(w))
            check(w, p.color(QPalette::WindowText), groundOf(w), QStringLiteral("caption"));
        else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w))
            check(w, p.color(QPalette::Text), p.color(QPalette::Base), QStringLiteral("text"));
        else if (qobject_cast<QAbstractButton *>(w))
            check(w, p.color(QPalette::ButtonText), p.color(QPalette::Button), QStringLiteral("caption"));
        else if (auto *grid = qobject_cast<DBGrid *>(w)) {
            // Cell text is taken as black; only the colours RowColour gives for rows 0 and 1 are
            // measured.
            for (int row : {0, 1})
                check(w, Qt::black, grid->RowColour(row), QStringLiteral("cells"));
            // A hidden footer is not drawn, so it is not measured.
            if (grid->FooterVisible())
                check(w, Qt::black, grid->FooterColour(), QStringLiteral("footer"));
        }
    }
    return found;
}

TEST(Contrast, RatiosAsWcagDefinesThem)
{
    // Black has luminance 0 and white 1, so (1 + 0.05) / (0 + 0.05) = 21. The order of the
    // arguments must not matter.
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(QColor(0, 255, 0), Qt::white), 1.37, 0.01);
    EXPECT_NEAR(ContrastRatio(Qt::red, Qt::white), 4.0, 0.01);
    // A mid grey of 118 on white comes out just above 4.5, at 4.54.
    EXPECT_NEAR(ContrastRatio(QColor(118, 118, 118), Qt::white), 4.54, 0.01);
}

TEST(Contrast, ReadableOnDarkensInItsHueOnlyAsFarAsNeeded)
{
    // Each case is a text colour and the ground it sits on. The grounds are white, a light grey of
    // 239 and a near-black of 20, so the colour is moved both darker and lighter.
    struct Case {
        QColor text, ground;
    } cases[] = {{QColor(0, 255, 0), Qt::white}, {Qt::red, Qt::white}, {Qt::red, QColor(239, 239, 239)},
                 {Qt::blue, QColor(20, 20, 20)}, {QColor(128, 128, 0), Qt::white}};
    for (const Case &c : cases) {
        const QColor readable = ReadableOn(c.text, c.ground);
        EXPECT_GE(ContrastRatio(readable, c.ground), kReadableContrast) << c.text.name().toStdString();
        // The hue may drift only 0.01, so the fix changes lightness and keeps the colour
        // recognisable.
        EXPECT_NEAR(readable.hslHueF(), c.text.hslHueF(), 0.01) << c.text.name().toStdString();
        // One step less would not do: no darker than needed.
        const QColor lighter = QColor::fromHsl(readable.hslHue(), readable.hslSaturation(),
                                               readable.lightness() + (RelativeLuminance(c.ground) > 0.18 ? 1 : -1));
        // The step back goes one HSL lightness unit toward the ground's side. It is +1 when the
        // ground's luminance is above 0.18, where the text was darkened, and -1 otherwise, where
        // it was lightened.
        EXPECT_LT(ContrastRatio(lighter, c.ground), kReadableContrast) << c.text.name().toStdString();
    }
    EXPECT_EQ(ReadableOn(Qt::black, Qt::white), QColor(Qt::black)); // already readable: unchanged
    // A dark blue that already passes on white is also returned unchanged.
    EXPECT_EQ(ReadableOn(QColor(0, 0, 160), Qt::white), QColor(0, 0, 160));
}

TEST(Contrast, EveryTextOfEveryWindowTheMainWindowOpensIsReadable)
{
    QStringList unreadable;
    // The main window comes with every callback. The flag scans it only once, and the later check
    // fails if no callback ever ran.
    bool mainChecked = false;
    ForEveryWindow([&](const OpenedWindow &opened) {
        if (!mainChecked) {
            mainChecked = true;
            for (const QString &u : unreadableIn(opened.main))
                unreadable << QStringLiteral("main window: ") + u;
        }
        // Each failure is prefixed with the trigger and the window's objectName, so the report
        // says how the window was reached.
        for (const QString &u : unreadableIn(opened.window))
            unreadable << opened.trigger + u' ' + opened.window->objectName() + QStringLiteral(": ") + u;
    });
    EXPECT_TRUE(mainChecked);
    // All failures are reported together, one per line.
    EXPECT_TRUE(unreadable.isEmpty()) << unreadable.join(u'\n').toStdString();
}

TEST(Contrast, TheCleaningDialogsTextsAreReadable)
{
    CleaningWindow cleaning;
    // Shown first so the dialog is polished and laid out as a user sees it.
    cleaning.show();
    // gtest builds the streamed message only on failure, so the second scan runs only then.
    EXPECT_TRUE(unreadableIn(&cleaning).isEmpty()) << unreadableIn(&cleaning).join(u'\n').toStdString();
}

} // namespace
