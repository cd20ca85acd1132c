#include "printing/receiptpage.h"

#include "printing/receiptdoc.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace {

constexpr double kLineFactor = 1.25; // line height per character height
constexpr double kMarginMm = 4;

// The character cell: half as wide as it is high, as a receipt printer's font.
double cellWidth(const ReceiptDoc &doc, double width)
{
    return width / qMax(1, doc.columns);
}

// The largest font whose ASCII and Chinese characters fit one and two cells of the printer.
QFont receiptFont(const QPaintDevice *device, double cell, bool bold)
{
    QFont font(QStringLiteral("WenQuanYi Micro Hei Mono"));
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(bold);
    font.setPixelSize(qMax(1, qRound(cell * 2)));
    const QFontMetricsF m(font, device);
    const double fit = qMin(cell / m.horizontalAdvance(QLatin1Char('0')), 2 * cell / m.horizontalAdvance(QChar(0x8336)));
    font.setPixelSize(qMax(1, int(cell * 2 * qMin(1.0, fit))));
    return font;
}

int columnsOf(QChar c)
{
    return DisplayWidth(QString(c));
}

} // namespace

double ReceiptHeight(const ReceiptDoc &doc, double width)
{
    const double line = cellWidth(doc, width) * 2 * kLineFactor;
    double h = 0;
    for (const ReceiptLine &l : doc.lines)
        h += l.big ? 2 * line : line;
    return h;
}

void PaintReceipt(QPainter &painter, const ReceiptDoc &doc, const QRectF &area)
{
    const double cw = cellWidth(doc, area.width());
    double y = area.top();
    for (const ReceiptLine &line : doc.lines) {
        const double scale = line.big ? 2 : 1;
        const double cell = cw * scale;
        const double height = cell * 2 * kLineFactor;
        painter.setFont(receiptFont(painter.device(), cell, line.bold));
        const int used = DisplayWidth(line.text);
        const int across = static_cast<int>(area.width() / cell);
        double x = area.left();
        if (line.align == ReceiptLine::Align::Centre)
            x += (across - used) / 2 * cell;
        else if (line.align == ReceiptLine::Align::Right)
            x += (across - used) * cell;
        // Runs of characters start at their own column, so padded values line up in any font.
        QString run;
        double runX = x;
        auto flush = [&] {
            if (!run.isEmpty())
                painter.drawText(QRectF(runX, y, area.right() - runX, height), Qt::AlignLeft | Qt::AlignVCenter,
                                 run);
            run.clear();
        };
        const QString &t = line.text;
        for (int i = 0; i < t.size(); ++i) {
            // A single blank belongs to its words ("2.500 Kg"); padding starts the next run afresh.
            const auto blank = [&t](int at) { return at >= 0 && at < t.size() && t[at] == QLatin1Char(' '); };
            if (blank(i) && (run.isEmpty() || blank(i - 1) || blank(i + 1))) {
                flush();
            } else {
                if (run.isEmpty())
                    runX = x;
                run += t[i];
            }
            x += columnsOf(t[i]) * cell;
        }
        flush();
        y += height;
    }
}

QString PrintReceiptPage(QPrinter &printer, const ReceiptDoc &doc, int paperWidth)
{
    // The printable width of a thermal head: 48 mm on 58 mm paper, 72 mm on 80 mm paper.
    const double widthMm = paperWidth - 2 * (paperWidth == 80 ? 4 : 5);
    const double heightMm = ReceiptHeight(doc, widthMm) + 2 * kMarginMm;
    printer.setFullPage(false);
    const bool laid = printer.setPageLayout(QPageLayout(
        QPageSize(QSizeF(paperWidth, heightMm), QPageSize::Millimeter, QStringLiteral("小票"), QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF((paperWidth - widthMm) / 2, kMarginMm, (paperWidth - widthMm) / 2, kMarginMm),
        QPageLayout::Millimeter));
    if (!laid)
        return QStringLiteral("打印机不支持小票纸张");
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("无法打开打印机");
    const QRectF area = printer.pageLayout().paintRectPixels(printer.resolution()).translated(
        -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
    PaintReceipt(painter, doc, area);
    if (!painter.end())
        return QStringLiteral("打印机未能完成打印");
    return QString();
}
