/*
 * Prints a grid's contents as a paged list. A grid is first copied into a ListPrintout: column
 * titles, alignments, the shown text of every row and the footer rows, along with the screen's
 * caption and its query bar's filter. PrintList then paints that copy with a QPainter on any
 * QPrinter. Preview and PDF export both run PrintList through a PagePainter, and lists with many
 * columns are turned to landscape. InstallListPrinting puts both entry points into every grid's
 * popup menu.
 */
#include "printing/listprint.h"

#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/filterbar.h"
#include "widgets/formparts.h"
#include "datalayer/gridcontent.h"
#include "datalayer/numbertext.h"
#include "printing/pagepreview.h"

#include <QComboBox>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPageLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QStackedWidget>
#include <QTabWidget>
#include <memory>

namespace {

// A list with this many columns or more is printed in landscape.
constexpr int kLandscapeFrom = 8; // columns

// The screen's caption, with the caption of the page the grid stands on.
QString screenTitle(const QWidget *grid)
{
    QString page;
    // Walks up from the grid; a widget whose parent is a QStackedWidget inside a QTabWidget is a
    // tab page, and only the innermost one's tab text is kept, with its & mnemonic removed.
    for (const QWidget *w = grid; w; w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        if (parent && page.isEmpty())
            if (auto *tabs = qobject_cast<const QTabWidget *>(parent->parentWidget());
                tabs && qobject_cast<const QStackedWidget *>(parent))
                page = tabs->tabText(tabs->indexOf(const_cast<QWidget *>(w))).remove(QLatin1Char('&'));
        // Stops at the first window, or at the widget an MDI subwindow holds. Screen "销售" on tab
        // "明细" gives "销售 - 明细"; a tab named like the screen adds nothing.
        if (w->isWindow() || qobject_cast<const QMdiSubWindow *>(parent)) {
            const QString title = w->windowTitle();
            return page.isEmpty() || page == title ? title : title + QStringLiteral(" - ") + page;
        }
    }
    return QString();
}

// The query bar nearest to the grid on its screen.
const FilterBar *nearestFilter(const QWidget *grid)
{
    const QWidget *screen = grid->window();
    // For each ancestor w from the grid's parent up to its window, looks at the direct-child
    // FilterBars of w and of w's ancestors. It takes the first bar whose choice box lies inside w,
    // so the bar sharing the smallest enclosing widget with the grid wins.
    for (const QWidget *w = grid->parentWidget(); w; w = w->parentWidget()) {
        for (const QWidget *s = w; s; s = s->parentWidget())
            for (const FilterBar *bar : s->findChildren<FilterBar *>(Qt::FindDirectChildrenOnly))
                if (w->isAncestorOf(bar->ChoiceBox()))
                    return bar;
        if (w == screen)
            break;
    }
    return nullptr;
}

// Where each column starts and how wide it is, from its widest text; a list wider than the
// page is narrowed to it and its texts elided.
QList<double> columnWidths(const ListPrintout &list, const QFontMetricsF &plain, const QFontMetricsF &bold, double pad,
                           double pageWidth)
{
    QList<double> widths;
    double total = 0;
    // The column count comes from the titles; a row with fewer cells measures and prints an empty
    // text there.
    for (int c = 0; c < list.titles.size(); ++c) {
        double w = bold.horizontalAdvance(list.titles.at(c));
        for (const QStringList &row : list.rows)
            w = qMax(w, plain.horizontalAdvance(row.value(c)));
        for (const QStringList &row : list.footers)
            w = qMax(w, bold.horizontalAdvance(row.value(c)));
        widths << w + 2 * pad;
        total += w + 2 * pad;
    }
    // Too wide a list is scaled down in proportion: widths 300, 500 and 200 on a 800-wide page
    // scale by 0.8 to 240, 400 and 160.
    if (total > pageWidth)
        for (double &w : widths)
            w *= pageWidth / total;
    return widths;
}

void drawRow(QPainter &painter, const QStringList &cells, const QList<double> &widths,
             const QList<Qt::Alignment> &alignments, double y, double height, double pad)
{
    const QFontMetricsF m(painter.font(), painter.device());
    double x = 0;
    for (int c = 0; c < widths.size(); ++c) {
        const QRectF cell(x, y, widths.at(c), height);
        painter.drawRect(cell);
        // Only the horizontal part of the column's alignment is kept, and text is always centred
        // vertically. A missing alignment means left, so the title row, which passes none, is
        // left-aligned.
        const Qt::Alignment a = (alignments.value(c, Qt::AlignLeft) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        painter.drawText(cell.adjusted(pad, 0, -pad, 0), int(a),
                         m.elidedText(cells.value(c), Qt::ElideRight, qMax(0.0, cell.width() - 2 * pad)));
        x += widths.at(c);
    }
}

} // namespace

ListPrintout MakeListPrintout(const GridContent &content, const QString &title, const QString &filter,
                              const QDateTime &printed)
{
    // Titles, alignments, rows and footers start empty and are filled below.
    ListPrintout list{title, filter, printed, {}, {}, {}, {}};
    for (int c = 0; c < content.ColumnCount(); ++c) {
        list.titles << content.Title(c);
        list.alignments << content.Alignment(c);
    }
    for (int r = 0; r < content.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < content.ColumnCount(); ++c) {
            // A page is read by a person, as the grid is: 是/否, not a file's True/False.
            const ContentCell cell = content.Cell(r, c);
            cells << (cell.shown.isEmpty() ? cell.text : cell.shown);
        }
        list.rows << cells;
    }
    for (int f = 0; f < content.FooterRowCount(); ++f) {
        QStringList cells;
        for (int c = 0; c < content.ColumnCount(); ++c)
            cells << content.FooterCell(f, c).text;
        list.footers << cells;
    }
    return list;
}

ListPrintout GridPrintout(const DBGrid *grid)
{
    const FilterBar *bar = nearestFilter(grid);
    return MakeListPrintout(*grid->Content(), screenTitle(grid), bar ? bar->Applied() : QString(),
                            QDateTime::currentDateTime());
}

QString PrintList(QPrinter &printer, const ListPrintout &list)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("无法打开打印机");
    // Every size below is measured with these fonts against the printer's resolution, so the
    // layout follows the printer's pixels.
    QFont plain(QStringLiteral("WenQuanYi Micro Hei"));
    plain.setPointSizeF(9);
    QFont bold = plain;
    bold.setBold(true);
    QFont heading = bold;
    heading.setPointSizeF(14);
    const QFontMetricsF mPlain(plain, &printer), mBold(bold, &printer), mHeading(heading, &printer);
    // The paintable area in device pixels; coordinates start at its top left.
    const QSizeF page = printer.pageLayout().paintRectPixels(printer.resolution()).size();
    const double rowHeight = mPlain.height() * 1.5;
    const double pad = mPlain.averageCharWidth() * 0.6;
    const QList<double> widths = columnWidths(list, mPlain, mBold, pad, page.width());

    // The title block heads the first page, the column titles every page, the page number the foot.
    const double top = mHeading.height() * 1.6 + rowHeight;
    const double bottom = page.height() - rowHeight * 1.5;
    // Rows per page, minus one for the column-title row, and at least one so printing always moves
    // forward. With rowHeight 20, page height 1000 and top 60, bottom is 970, firstPage is
    // int(910/20)-1 = 44 and laterPage is int(970/20)-1 = 47.
    const int firstPage = qMax(1, int((bottom - top) / rowHeight) - 1);
    const int laterPage = qMax(1, int(bottom / rowHeight) - 1);
    const int lines = int(list.rows.size() + list.footers.size());
    // With those numbers, 100 lines need 1 + (100-44+46)/47 = 3 pages: 44, 47 and 9. An empty list
    // still prints one page with the heading and the titles.
    const int pages = lines <= firstPage ? 1 : 1 + (lines - firstPage + laterPage - 1) / laterPage;

    painter.setPen(QPen(Qt::black, 0));
    int line = 0;
    for (int p = 0; p < pages; ++p) {
        // Each page after the first needs newPage; if it fails, the rest is abandoned with that
        // message.
        if (p > 0 && !printer.newPage())
            return QStringLiteral("打印机未能换页");
        double y = 0;
        if (p == 0) {
            painter.setFont(heading);
            painter.drawText(QRectF(0, 0, page.width(), mHeading.height() * 1.6), Qt::AlignCenter, list.title);
            painter.setFont(plain);
            // The count is of data rows only; footer rows are not counted.
            const QString info = QStringLiteral("查询：") + (list.filter.isEmpty() ? QStringLiteral("全部") : list.filter) +
                                 QStringLiteral("    共 ") + QString::number(list.rows.size()) +
                                 QStringLiteral(" 条    打印时间：") + DateTimeToStr(list.printed);
            painter.drawText(QRectF(0, mHeading.height() * 1.6, page.width(), rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             info);
            y = top;
        }
        painter.setFont(bold);
        drawRow(painter, list.titles, widths, {}, y, rowHeight, pad);
        y += rowHeight;
        // Stops when the page is full or the lines run out. Footer rows follow the data rows, so
        // they are indexed from line minus the row count.
        for (int n = 0; n < (p == 0 ? firstPage : laterPage) && line < lines; ++n, ++line, y += rowHeight) {
            const bool footer = line >= list.rows.size();
            painter.setFont(footer ? bold : plain);
            drawRow(painter, footer ? list.footers.at(line - list.rows.size()) : list.rows.at(line), widths,
                    list.alignments, y, rowHeight, pad);
        }
        painter.setFont(plain);
        painter.drawText(QRectF(0, bottom, page.width(), page.height() - bottom), Qt::AlignCenter,
                         QStringLiteral("第 ") + QString::number(p + 1) + QStringLiteral(" 页 / 共 ") +
                             QString::number(pages) + QStringLiteral(" 页"));
    }
    // end() finishes the job, and a failure there is reported like any other.
    if (!painter.end())
        return QStringLiteral("打印机未能完成打印");
    return QString();
}

namespace {

QPageLayout::Orientation orientationFor(const ListPrintout &list)
{
    return list.titles.size() >= kLandscapeFrom ? QPageLayout::Landscape : QPageLayout::Portrait;
}

} // namespace

void PreviewPrintout(QWidget *owner, const ListPrintout &printout)
{
    // The preview repaints long after this returns, so the lambda shares ownership of its own copy
    // of the list.
    auto list = std::make_shared<ListPrintout>(printout);
    PreviewPages(owner, list->title, orientationFor(*list), [list](QPrinter &p) { return PrintList(p, *list); });
}

bool ExportPrintoutPdf(QWidget *owner, const ListPrintout &list)
{
    // By-reference capture suffices here, because ExportPagesPdf runs the painter before it
    // returns.
    return ExportPagesPdf(owner, list.title, orientationFor(list), [&list](QPrinter &p) { return PrintList(p, list); });
}

void PreviewList(DBGrid *grid)
{
    PreviewPrintout(grid->window(), GridPrintout(grid));
}

bool ExportListPdf(DBGrid *grid)
{
    return ExportPrintoutPdf(grid->window(), GridPrintout(grid));
}

void InstallListPrinting()
{
    // Each item's action captures the grid the menu was built for.
    SetListPopupItems([](DBGrid *grid, QMenu *menu) {
        menu->addSeparator();
        AddMenuItem(menu, "PrintList", QStringLiteral("打印"), [grid] { PreviewList(grid); });
        AddMenuItem(menu, "ExportListPdf", QStringLiteral("导出PDF"), [grid] { ExportListPdf(grid); });
    });
}
