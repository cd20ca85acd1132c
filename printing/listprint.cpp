#include "printing/listprint.h"

#include "datalayer/dbgrid.h"
#include "datalayer/dialogs.h"
#include "datalayer/filterbar.h"
#include "datalayer/formparts.h"
#include "datalayer/gridcontent.h"
#include "datalayer/numbertext.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {

constexpr int kLandscapeFrom = 8; // columns

// The screen's caption, with the caption of the page the grid stands on.
QString screenTitle(const QWidget *grid)
{
    QString page;
    for (const QWidget *w = grid; w; w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        if (parent && page.isEmpty())
            if (auto *tabs = qobject_cast<const QTabWidget *>(parent->parentWidget());
                tabs && qobject_cast<const QStackedWidget *>(parent))
                page = tabs->tabText(tabs->indexOf(const_cast<QWidget *>(w))).remove(QLatin1Char('&'));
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

void addRow(QTextTable *table, int row, const QStringList &cells, const QList<Qt::Alignment> &alignments, bool bold)
{
    for (int c = 0; c < cells.size(); ++c) {
        QTextCursor cursor = table->cellAt(row, c).firstCursorPosition();
        QTextBlockFormat block;
        block.setAlignment((alignments.value(c, Qt::AlignLeft) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
        cursor.setBlockFormat(block);
        QTextCharFormat chars;
        if (bold)
            chars.setFontWeight(QFont::Bold);
        cursor.insertText(cells.at(c), chars);
    }
}

void buildDocument(QTextDocument &doc, const ListPrintout &list)
{
    QTextCursor cursor(&doc);
    // One layout at the end instead of one after every cell.
    cursor.beginEditBlock();
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    QTextCharFormat heading;
    heading.setFontPointSize(14);
    heading.setFontWeight(QFont::Bold);
    cursor.setBlockFormat(centred);
    cursor.insertText(list.title, heading);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QString info = QStringLiteral("查询：") + (list.filter.isEmpty() ? QStringLiteral("全部") : list.filter);
    info += QStringLiteral("    共 ") + QString::number(list.rows.size()) + QStringLiteral(" 条");
    info += QStringLiteral("    打印时间：") + DateTimeToStr(list.printed);
    cursor.insertText(info);

    const int columns = qMax(1, int(list.titles.size()));
    QTextTableFormat format;
    format.setHeaderRowCount(1);
    format.setCellPadding(2);
    format.setCellSpacing(0);
    format.setBorder(0.5);
    format.setBorderCollapse(true);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    const int rowCount = 1 + int(list.rows.size()) + int(list.footers.size());
    QTextTable *table = cursor.insertTable(rowCount, columns, format);
    addRow(table, 0, list.titles, {}, true);
    int row = 1;
    for (const QStringList &cells : list.rows)
        addRow(table, row++, cells, list.alignments, false);
    for (const QStringList &cells : list.footers)
        addRow(table, row++, cells, list.alignments, true);
    cursor.endEditBlock();
}

std::shared_ptr<QPrinter> pdfPrinter(const QString &file)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    return printer;
}

} // namespace

ListPrintout MakeListPrintout(const GridContent &content, const QString &title, const QString &filter,
                              const QDateTime &printed)
{
    ListPrintout list{title, filter, printed, {}, {}, {}, {}};
    for (int c = 0; c < content.ColumnCount(); ++c) {
        list.titles << content.Title(c);
        list.alignments << content.Alignment(c);
    }
    for (int r = 0; r < content.RowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < content.ColumnCount(); ++c)
            cells << content.Cell(r, c).text;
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
    QTextDocument doc;
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSizeF(9);
    doc.setDefaultFont(font);
    doc.documentLayout()->setPaintDevice(&printer);
    buildDocument(doc, list);

    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("无法打开打印机");
    const QRectF page(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    const double band = QFontMetricsF(font, &printer).height() * 2;
    doc.setPageSize(QSizeF(page.width(), page.height() - band));
    const int pages = doc.pageCount();
    const double height = page.height() - band;
    painter.setFont(font);
    for (int p = 0; p < pages; ++p) {
        if (p > 0 && !printer.newPage())
            return QStringLiteral("打印机未能换页");
        painter.save();
        painter.translate(0, -p * height);
        doc.drawContents(&painter, QRectF(0, p * height, page.width(), height));
        painter.restore();
        painter.drawText(QRectF(0, height, page.width(), band), Qt::AlignCenter,
                         QStringLiteral("第 ") + QString::number(p + 1) + QStringLiteral(" 页 / 共 ") +
                             QString::number(pages) + QStringLiteral(" 页"));
    }
    if (!painter.end())
        return QStringLiteral("打印机未能完成打印");
    return QString();
}

namespace {

void orient(QPrinter &printer, const ListPrintout &list)
{
    printer.setPageOrientation(list.titles.size() >= kLandscapeFrom ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setDocName(list.title);
}

} // namespace

void PreviewList(DBGrid *grid)
{
    auto list = std::make_shared<ListPrintout>(GridPrintout(grid));
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    orient(*printer, *list);
    auto *preview = new QPrintPreviewDialog(printer.get(), grid->window());
    preview->setObjectName(QStringLiteral("ListPreview"));
    preview->setWindowTitle(QStringLiteral("打印预览 - ") + list->title);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview, [list, printer, preview](QPrinter *p) {
        const QString problem = PrintList(*p, *list);
        if (!problem.isEmpty())
            Dialogs::ShowError(preview, problem);
    });
    preview->open();
}

bool ExportListPdf(DBGrid *grid)
{
    const ListPrintout list = GridPrintout(grid);
    Dialogs::Request request{Dialogs::Kind::SaveFile, Dialogs::kCaption, QStringLiteral("导出PDF")};
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    request.fileName = QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(list.title + QStringLiteral(".pdf"));
    request.filters = {QStringLiteral("PDF 文件 (*.pdf)")};
    const Dialogs::Answer answer = Dialogs::SaveFile(grid->window(), request);
    if (!answer.ok || answer.path.isEmpty())
        return false;
    QString file = answer.path;
    if (QFileInfo(file).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".pdf");
    auto printer = pdfPrinter(file);
    orient(*printer, list);
    const QString problem = PrintList(*printer, list);
    if (!problem.isEmpty()) {
        Dialogs::ShowError(grid->window(), QStringLiteral("无法导出PDF: ") + file);
        return false;
    }
    Dialogs::Notice(grid->window(), QStringLiteral("导出成功!"));
    return true;
}

void InstallListPrinting()
{
    SetListPopupItems([](DBGrid *grid, QMenu *menu) {
        menu->addSeparator();
        AddMenuItem(menu, "PrintList", QStringLiteral("打印"), [grid] { PreviewList(grid); });
        AddMenuItem(menu, "ExportListPdf", QStringLiteral("导出PDF"), [grid] { ExportListPdf(grid); });
    });
}
