/*
 * Runs a PagePainter against one of two printers. One is a print preview dialog, which calls the
 * painter whenever it needs pages and shows any problem returned. The other is a PDF file chosen
 * in a save dialog, painted once before the function returns. Both take the orientation and
 * document name from the caller.
 */
#include "printing/pagepreview.h"

#include "widgets/dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <memory>

void PreviewPages(QWidget *owner, const QString &title, QPageLayout::Orientation orientation, PagePainter paint)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageOrientation(orientation);
    printer->setDocName(title);
    auto *preview = new QPrintPreviewDialog(printer.get(), owner);
    preview->setObjectName(QStringLiteral("ListPreview"));
    preview->setWindowTitle(QStringLiteral("打印预览 - ") + title);
    // The dialog deletes itself on close, and open() returns at once, so this function does not
    // wait for printing.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // The printer lives as long as the preview that prints on it.
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, preview,
                     [paint = std::move(paint), printer, preview](QPrinter *p) {
                         const QString problem = paint(*p);
                         if (!problem.isEmpty())
                             Dialogs::ShowError(preview, problem);
                     });
    preview->open();
}

bool ExportPagesPdf(QWidget *owner, const QString &title, QPageLayout::Orientation orientation, PagePainter paint)
{
    Dialogs::Request request{Dialogs::Kind::SaveFile, Dialogs::kCaption, QStringLiteral("导出PDF")};
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The suggested file is the title plus .pdf, in the documents folder or, when that is unknown,
    // the home folder.
    request.fileName = QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(title + QStringLiteral(".pdf"));
    request.filters = {QStringLiteral("PDF 文件 (*.pdf)")};
    const Dialogs::Answer answer = Dialogs::SaveFile(owner, request);
    if (!answer.ok || answer.path.isEmpty())
        return false;
    QString file = answer.path;
    // "销售" becomes "销售.pdf"; "销售.PDF" is kept as it is.
    if (QFileInfo(file).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageOrientation(orientation);
    printer.setDocName(title);
    // Any problem the painter reports is shown as one message naming the file.
    if (!paint(printer).isEmpty()) {
        Dialogs::ShowError(owner, QStringLiteral("无法导出PDF: ") + file);
        return false;
    }
    Dialogs::Notice(owner, QStringLiteral("导出成功!"));
    return true;
}
