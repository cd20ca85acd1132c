#pragma once
#include <QColor>

// Contrast of coloured text (WCAG 2): relative luminance and the ratio of two colours, 1 to 21.
double RelativeLuminance(const QColor &colour);
double ContrastRatio(const QColor &a, const QColor &b);

// The least readable contrast for text (WCAG AA for normal text).
inline constexpr double kReadableContrast = 4.5;

// The colour of the same hue, made darker (lighter on a dark background) until it stands out
// from the background by kReadableContrast; a colour that already does is returned as it is.
QColor ReadableOn(const QColor &text, const QColor &background);
