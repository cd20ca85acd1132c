#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class DBGrid;
class GridContent;
class QPrinter;
class QWidget;

// A list as it stands on screen, copied so that a preview can repaint it later.
struct ListPrintout {
    QString title;  // the screen's caption (and its page's)
    QString filter; // the query bar's last query, e.g. "客户：张三"; empty without a query bar
    QDateTime printed;
    QStringList titles;
    QList<Qt::Alignment> alignments;
    QList<QStringList> rows;
    QList<QStringList> footers;
};

// Copies a list's visible columns, rows in the order shown and footer rows.
ListPrintout MakeListPrintout(const GridContent &content, const QString &title, const QString &filter,
                              const QDateTime &printed);
// The printout of a grid on its screen: the screen's caption and its query bar's last query.
ListPrintout GridPrintout(const DBGrid *grid);

// Lays the list out on the printer's pages: the title, the filter and the time on top, the
// column titles on every page, the footer totals after the last row, "第 n 页 / 共 m 页"
// under each page. Wide lists turn the page to landscape. Empty, or why nothing was printed.
QString PrintList(QPrinter &printer, const ListPrintout &list);

// A printout in a print preview on the system's printers, or written to a PDF file the user names.
void PreviewPrintout(QWidget *owner, const ListPrintout &list);
bool ExportPrintoutPdf(QWidget *owner, const ListPrintout &list);

// The popup items: "打印" opens a print preview on the system's printers; "导出PDF" asks for a
// file and writes the list there, then says "导出成功!".
void PreviewList(DBGrid *grid);
bool ExportListPdf(DBGrid *grid);

// From now on every list popup ends with "打印" and "导出PDF"; the program calls it once.
void InstallListPrinting();
