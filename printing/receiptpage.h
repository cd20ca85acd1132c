#pragma once
#include <QRectF>
#include <QString>

class QPainter;
class QPrinter;
struct ReceiptDoc;

// A receipt on a page printer: the raw printer's lines drawn on a narrow page of the paper's
// width, each character in its column, so the page reads as the slip does.

// Height of the receipt's lines for a width (both in the painter's units).
double ReceiptHeight(const ReceiptDoc &doc, double width);
// Draws the lines from the top of area across its width.
void PaintReceipt(QPainter &painter, const ReceiptDoc &doc, const QRectF &area);
// Prints on a printer the caller chose (a system printer, or a PDF file) on a page paperWidth
// millimetres wide and as long as the receipt; empty, or why it was not printed.
QString PrintReceiptPage(QPrinter &printer, const ReceiptDoc &doc, int paperWidth);
