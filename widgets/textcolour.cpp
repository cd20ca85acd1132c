/*
 * Computes WCAG relative luminance and contrast, and steps a text colour's HSL lightness until it
 * reaches kReadableContrast on a background.
 */
#include "widgets/textcolour.h"

#include <cmath>

namespace {
double linear(double channel)
{
    // Turns a 0..1 sRGB channel into linear light: a straight line at the dark end, a 2.4 power
    // curve above.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}
} // namespace

double RelativeLuminance(const QColor &colour)
{
    const QColor c = colour.toRgb();
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

double ContrastRatio(const QColor &a, const QColor &b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // The 0.05 keeps black from dividing by zero. Black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor &text, const QColor &background)
{
    // Walk the lightness only, so red stays red and green stays green.
    const bool darken = RelativeLuminance(background) > 0.18;
    QColor c = text.toHsl();
    int lightness = c.lightness();
    // Stops at lightness 0 or 255 even when the ratio is still short, so the loop always ends.
    while (ContrastRatio(c, background) < kReadableContrast && lightness > 0 && lightness < 255) {
        lightness += darken ? -1 : 1;
        c = QColor::fromHsl(c.hslHue(), c.hslSaturation(), lightness, c.alpha());
    }
    return c.toRgb();
}
