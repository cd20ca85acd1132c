#pragma once
#include <QPageLayout>
#include <QString>
#include <functional>

class QPrinter;
class QWidget;

// Lays a document out on the printer's pages; empty, or why nothing was printed.
using PagePainter = std::function<QString(QPrinter &printer)>;

// A print preview on the system's printers, titled "打印预览 - <title>"; the painter runs
// whenever the preview or the printer asks for the pages.
void PreviewPages(QWidget *owner, const QString &title, QPageLayout::Orientation orientation, PagePainter paint);

// Asks for a PDF file (named after the title in the documents folder) and writes the pages
// there, then says "导出成功!". False when cancelled or not written.
bool ExportPagesPdf(QWidget *owner, const QString &title, QPageLayout::Orientation orientation, PagePainter paint);
