/*
 * Exports a grid's contents to a file in the format the user picks in a save dialog. ExportGrid
 * proposes a name from the remembered dialog settings, maps the chosen filter index to a row of
 * kTypes, adds the extension when the name lacks it, and hands over to writeFile. writeFile hides
 * the row-number column and stops repaints, asks the grid for its content, and lets the type's
 * writer fill a QSaveFile that is committed only on success. Any failure, including a thrown
 * std::exception, gives false.
 */
#include "reporting/exportgrid.h"

#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "datalayer/datamodule.h"
#include "reporting/exportwriters.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <array>
#include <exception>

namespace {

struct ExportType {
    const char16_t *filter;
    const char *ext;
    bool (*write)(const GridContent &, QIODevice &);
};

// The order matters: the dialog's filter index 1 to 5 selects the row at that index minus one.
const std::array<ExportType, 5> kTypes{{
    {u"txt(文本文件) (*.txt)", "txt", WriteTxt},
    {u"csv(数据文件) (*.csv)", "csv", WriteCsv},
    {u"htm(网页文件) (*.htm)", "htm", WriteHtm},
    {u"rtf(记事本文件) (*.rtf)", "rtf", WriteRtf},
    {u"xls(Excel文件) (*.xls)", "xls", WriteXls},
}};

const QString kRowNumber = QStringLiteral("序号");

// Lowers only A to Z, so comparing extensions ignores case without depending on the locale.
char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

// Hides the row-number column for the time of the export and stops repainting; both are
// put back however the export ends.
class ExportScope {
public:
    explicit ExportScope(DBGrid *grid) : m_grid(grid), m_updates(grid->updatesEnabled())
    {
        const auto &columns = grid->Columns();
        // Only a visible first column named 序号 is hidden, and this is recorded so the destructor
        // shows only a column it hid itself.
        if (!columns.empty() && columns.front().fieldName == kRowNumber && columns.front().visible &&
            !grid->isColumnHidden(0)) {
            grid->SetColumnVisible(0, false);
            m_hidRowNumber = true;
        }
        grid->setUpdatesEnabled(false);
    }
    ~ExportScope()
    {
        if (m_hidRowNumber)
            m_grid->SetColumnVisible(0, true);
        m_grid->setUpdatesEnabled(m_updates);
    }
    ExportScope(const ExportScope &) = delete;
    ExportScope &operator=(const ExportScope &) = delete;

private:
    DBGrid *m_grid;
    bool m_updates;
    bool m_hidRowNumber = false;
};

bool writeFile(DBGrid *grid, const QString &path, const ExportType &type)
{
    ExportScope scope(grid);
    // Written beside the target and renamed over it at the end, so a failure leaves
    // neither a partial file nor a damaged earlier one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The content is taken inside the scope, when the row-number column is already hidden.
    const std::unique_ptr<GridContent> content = grid->Content();
    if (!type.write(*content, file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QStringList ExportFilters()
{
    QStringList filters;
    for (const ExportType &t : kTypes)
        filters << QString::fromUtf16(t.filter);
    return filters;
}

QString FirstExportFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when no documents folder is known or when it does not exist.
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

QString ExportFileName(const QString &chosen, const QString &ext)
{
    // Compares the last three characters with the extension, ignoring case. "report.XLS" with xls
    // is kept as it is, while "report.xlsx" becomes "report.xlsx.xls".
    const QString tail = chosen.right(3);
    bool same = tail.size() == ext.size();
    for (qsizetype i = 0; same && i < tail.size(); ++i)
        same = asciiLower(tail[i].unicode()) == asciiLower(ext[i].unicode());
    return same ? chosen : chosen + QLatin1Char('.') + ext;
}

bool ExportGrid(DBGrid *grid, SaveDialogSettings &dialog, QWidget *owner)
{
    if (!grid)
        return false;
    // The dialog proposes the file "data" of the type used last, in the folder used last (the
    // user's documents at first): a bare "data" beside the program would open its data folder.
    const QFileInfo last(dialog.fileName);
    const QString folder = last.isAbsolute() ? last.absolutePath() : FirstExportFolder();
    dialog.filters = ExportFilters();
    // A remembered index outside 1 to 5 falls back to the first type, txt.
    const int index = dialog.filterIndex >= 1 && dialog.filterIndex <= int(kTypes.size()) ? dialog.filterIndex : 1;

    Dialogs::Request request{};
    request.kind = Dialogs::Kind::SaveFile;
    request.fileName = QDir(folder).filePath(QStringLiteral("data.") + QString::fromLatin1(kTypes[size_t(index - 1)].ext));
    request.filters = dialog.filters;
    request.filterIndex = index;
    const Dialogs::Answer answer = Dialogs::SaveFile(owner, request);
    if (!answer.ok || answer.path.isEmpty())
        return false;
    // The choice is remembered before its index is checked, so the next dialog starts from it even
    // when this export stops.
    dialog.fileName = answer.path;
    dialog.filterIndex = answer.filterIndex;
    if (answer.filterIndex < 1 || answer.filterIndex > int(kTypes.size()))
        return false;

    const ExportType &type = kTypes[size_t(answer.filterIndex - 1)];
    const QString path = ExportFileName(answer.path, QString::fromLatin1(type.ext));
    // An exception from writing ends as false, and ExportScope's destructor still restores the
    // grid during unwinding.
    try {
        return writeFile(grid, path, type);
    } catch (const std::exception &) {
        return false;
    }
}
