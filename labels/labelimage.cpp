/*
 * Renders one weight label: text lines describing the bag, a barcode under them and its digits
 * below the bars. BarsOf asks zint for the code's bars and turns its vector rectangles into
 * whole-module positions, so DrawLabel can put each bar on whole printer dots. DrawLabel works in
 * millimetres scaled by unitsPerMm and can paint on any device. LabelImage gives it an image at
 * kDotsPerMm with antialiasing off, then thresholds the result to one bit per pixel.
 */
#include "labels/labelimage.h"

#include "datalayer/numbertext.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <memory>
#include <zint.h>

namespace {

QString kg(qint64 grams)
{
    return FormatFloat(QStringLiteral("0.000"), double(grams) / 1000);
}

QString yuan(double v)
{
    return FormatFloat(QStringLiteral("0.00"), v);
}

// Draws a line of text centred in its box, in a font made smaller until the line fits across.
void fitLine(QPainter &painter, const QRectF &box, const QString &text, bool bold)
{
    QFont font = painter.font();
    font.setBold(bold);
    // The font starts at 82% of the box height and shrinks by 6% a step while the line is wider
    // than the box; it stops once the size is no longer above 4 pixels, even if the text still
    // overflows.
    double size = box.height() * 0.82;
    font.setPixelSize(std::max(1, int(size)));
    while (size > 4 && QFontMetricsF(font, painter.device()).horizontalAdvance(text) > box.width()) {
        size *= 0.94;
        font.setPixelSize(int(size));
    }
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, text);
}

} // namespace

QString JinLiangText(qint64 grams)
{
    // 500 g make a jin and 50 g a liang. Worked example: 1275 g gives 2斤 and 275 / 50 = 5.5两, so
    // 2斤5.5两.
    const qint64 jin = grams / 500;
    const double liang = double(grams % 500) / 50;
    QString out;
    if (jin > 0)
        out += QString::number(jin) + QStringLiteral("斤");
    // The liang part is left out when it is 0 and there are whole jin, so 1000 g reads 2斤; liang
    // are rounded to two decimals.
    if (liang > 0 || jin == 0)
        out += FormatGeneral(std::round(liang * 100) / 100) + QStringLiteral("两");
    return out;
}

QStringList LabelLines(const LabelContent &l)
{
    QStringList lines;
    // The shop name is a line only when it is set; otherwise the label starts with the variety
    // line, which DrawLabel relies on when it picks the bold lines.
    if (!l.shopName.isEmpty())
        lines << l.shopName;
    lines << QStringLiteral("品名：") + l.variety + QStringLiteral("  批号：") + l.lotNumber;
    QString weight = QStringLiteral("净重：") + kg(l.grams) + QStringLiteral("kg");
    if (l.jinLiang)
        weight += QStringLiteral("（") + JinLiangText(l.grams) + QStringLiteral("）");
    lines << weight;
    // The price per 500 g is half the price per kg.
    lines << QStringLiteral("单价：") + yuan(l.pricePerKg) + QStringLiteral("元/kg  ") + yuan(l.pricePerKg / 2) +
                 QStringLiteral("元/500g");
    lines << QStringLiteral("金额：￥") + yuan(double(l.fen) / 100);
    QString dates = QStringLiteral("分装：") + DateToStr(l.packed);
    if (l.shelfLifeMonths > 0)
        dates += QStringLiteral("  保质期：") + QString::number(l.shelfLifeMonths) + QStringLiteral("个月");
    lines << dates;
    return lines;
}

BarPattern BarsOf(const QString &code, LabelSymbology symbology)
{
    BarPattern out;
    // The symbol is freed by ZBarcode_Delete on every return path.
    const std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> symbol(ZBarcode_Create(), ZBarcode_Delete);
    symbol->symbology = symbology == LabelSymbology::Ean13 ? BARCODE_EANX : BARCODE_CODE128;
    // zint draws no digits; DrawLabel writes them itself under the bars.
    symbol->show_hrt = 0;
    const QByteArray data = code.toLatin1();
    // zint checks an EAN-13's check digit itself: a code this program got wrong is refused, not printed
    if (ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()),
                                          int(data.size()), 0) >= ZINT_ERROR) {
        out.problem = QString::fromLatin1(symbol->errtxt);
        return out;
    }
    const zint_vector_rect *first = symbol->vector->rectangles;
    if (!first) {
        out.problem = QStringLiteral("zint gave no bars");
        return out;
    }
    // The rightmost bar edge and the first bar's left edge give the span zint drew for
    // symbol->width modules.
    float right = first->x;
    for (const zint_vector_rect *r = first; r; r = r->next)
        right = std::max(right, r->x + r->width);
    out.modules = symbol->width;
    // That span divided by the module count is zint's size of one module, so each rectangle
    // converts back to a start and a width in whole modules.
    const double unit = (right - first->x) / symbol->width;
    for (const zint_vector_rect *r = first; r; r = r->next)
        out.bars.emplace_back(int(std::lround((r->x - first->x) / unit)), int(std::lround(r->width / unit)));
    // EAN-13: 11 modules before (the first digit's place) and 7 after; Code 128: 10 either side
    out.quietLeft = symbology == LabelSymbology::Ean13 ? 11 : 10;
    out.quietRight = symbology == LabelSymbology::Ean13 ? 7 : 10;
    return out;
}

bool DrawLabel(QPainter &painter, const LabelContent &label, const QSizeF &sizeMm, double unitsPerMm, QString *problem)
{
    const BarPattern pattern = BarsOf(label.code, label.symbology);
    const auto refuse = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return false;
    };
    if (!pattern.problem.isEmpty())
        return refuse(QStringLiteral("条码无法生成（") + pattern.problem + QStringLiteral("）：") + label.code);
    // Widths are counted in printer dots at kDotsPerMm, whatever units the painter uses.
    const int widthDots = int(sizeMm.width() * kDotsPerMm);
    const int span = pattern.modules + pattern.quietLeft + pattern.quietRight;
    // the widest whole-dot module that fits with its quiet zones: 3 dots (0.375 mm) or 2 (0.25 mm)
    const int moduleDots = span * 3 <= widthDots ? 3 : 2;
    // Worked example: an EAN-13 spans 95 + 11 + 7 = 113 modules; with 300 dots across, 3-dot
    // modules need 339 and are too wide, while 2-dot modules need 226 and fit.
    if (span * moduleDots > widthDots)
        return refuse(QStringLiteral("条码太长，标签上放不下：") + label.code);

    const double u = unitsPerMm, dot = unitsPerMm / kDotsPerMm;
    const double margin = 1.2, h = sizeMm.height(), w = sizeMm.width();
    const double digitsMm = h * 0.085, barsMm = h * 0.27;
    // The bars sit above the digit strip and the bottom margin: bars take 27% and digits 8.5% of
    // the label height.
    const int barTopDots = int((h - margin - digitsMm - barsMm) * kDotsPerMm);
    // The whole span, quiet zones included, is centred; the bars start after the left quiet zone.
    const int barLeftDots = (widthDots - span * moduleDots) / 2 + pattern.quietLeft * moduleDots;

    // save and restore leave the caller's font and pen as they were after the label is drawn.
    painter.save();
    painter.fillRect(QRectF(0, 0, w * u, h * u), Qt::white);
    painter.setPen(Qt::black);
    const QStringList lines = LabelLines(label);
    // The text lines share equally the height above the bars, less the top margin and a 0.4 mm
    // gap.
    const double lineMm = (barTopDots / double(kDotsPerMm) - margin - 0.4) / lines.size();
    for (int i = 0; i < lines.size(); ++i) {
        // The shop name and the amount line are bold.
        const bool bold = (i == 0 && !label.shopName.isEmpty()) || lines[i].startsWith(QStringLiteral("金额"));
        fitLine(painter, QRectF(margin * u, (margin + i * lineMm) * u, (w - 2 * margin) * u, lineMm * u), lines[i], bold);
    }
    // Each bar's position and width are whole dots, modules times moduleDots, converted to painter
    // units by dot; the bar height is rounded to whole dots too.
    for (const auto &[start, width] : pattern.bars)
        painter.fillRect(QRectF((barLeftDots + start * moduleDots) * dot, barTopDots * dot, width * moduleDots * dot,
                                std::round(barsMm * kDotsPerMm) * dot),
                         Qt::black);
    QFont digits = painter.font();
    digits.setBold(false);
    painter.setFont(digits);
    // The digits go right under the bars, in the strip kept for them.
    fitLine(painter, QRectF(margin * u, barTopDots * dot + barsMm * u, (w - 2 * margin) * u, digitsMm * u), label.code,
            false);
    painter.restore();
    return true;
}

QImage LabelImage(const LabelContent &label, const QSizeF &sizeMm, QString *problem)
{
    // One pixel per printer dot.
    QImage image(int(sizeMm.width() * kDotsPerMm), int(sizeMm.height() * kDotsPerMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // dots are on or off: no grey edges for the threshold to guess at
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    // On failure the image is empty and problem holds DrawLabel's reason.
    if (!DrawLabel(painter, label, sizeMm, kDotsPerMm, problem))
        return {};
    painter.end();
    // Pixels are forced to black or white by a threshold, with no dithering.
    return image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
}
