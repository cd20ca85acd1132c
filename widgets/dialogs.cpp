/*
 * Routes the program's questions, notices, error boxes and file and folder pickers through one
 * place. Confirm, Notice, ShowError, SaveFile, PickFolder and OpenFile first look for a live
 * Script; when there is one, they record the request and return the scripted answer without
 * opening a window. Scripts form a stack through a function-local static pointer, each one
 * remembering the Script it hid. Without a Script, each call builds a modal Qt box or file dialog,
 * parents it to the owner or the active window, keeps it on top and runs it. Error texts that mean
 * damage go to a handler set once through SetDamageHandler.
 */
#include "widgets/dialogs.h"

#include "datalayer/databasecheck.h"
#include "datalayer/diaglog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace Dialogs {
namespace {
// The innermost live Script, or null when there is none. It is returned by reference so that the
// Script constructor and destructor can swap it.
Script *&current()
{
    static Script *script = nullptr;
    return script;
}

QWidget *ownerOr(QWidget *owner)
{
    return owner ? owner : QApplication::activeWindow();
}

// The program's tool windows stay on top of the others; a question or a file dialog under one
// of them would block the program without being seen.
void keepOnTop(QWidget *dialog)
{
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
}

// The number of the chosen type; a dialog that hides the patterns names the type without them.
int filterNumber(const QStringList &filters, const QString &chosen)
{
    // Example: filters {"Text file (*.txt)", "CSV (*.csv)"} and chosen "CSV". The last " (" sits
    // at 3, the text ends with ')', and the part before it, "CSV", matches, so 2 is returned. No
    // match gives 0.
    for (int i = 0; i < filters.size(); ++i) {
        const QString &f = filters[i];
        const qsizetype patterns = f.lastIndexOf(QLatin1String(" ("));
        const bool named = patterns > 0 && f.endsWith(QLatin1Char(')')) && f.left(patterns).trimmed() == chosen.trimmed();
        if (f == chosen || named)
            return i + 1;
    }
    return 0;
}
} // namespace

// Pushes this Script: it keeps the Script it hides and becomes current, so the innermost Script
// answers.
Script::Script() : m_previous(current())
{
    current() = this;
}

// Restores the hidden Script, so Scripts must end in the reverse order of their creation, as
// scoped objects do.
Script::~Script()
{
    current() = m_previous;
}

// Records the request, lets onRequest look at it, then hands out the oldest queued answer. With
// the queue empty, the default Answer is returned: ok true, an empty path and filter 1.
Answer Script::take(const Request &request)
{
    m_requests.push_back(request);
    if (onRequest)
        onRequest(request);
    if (m_answers.empty())
        return {};
    Dialogs::Answer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

QStringList Script::Texts() const
{
    QStringList out;
    for (const Request &r : m_requests)
        out << r.text;
    return out;
}

int Script::Count(Kind kind) const
{
    return int(std::count_if(m_requests.begin(), m_requests.end(), [&](const Request &r) { return r.kind == kind; }));
}

bool Confirm(QWidget *owner, const QString &text, const QString &caption)
{
    // An empty scripted queue therefore confirms.
    if (Script *s = current())
        return s->take({Kind::Confirm, caption, text}).ok;
    // The program's questions and notices carry no icon.
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok | QMessageBox::Cancel, ownerOr(owner));
    keepOnTop(&box);
    return box.exec() == QMessageBox::Ok;
}

void Notice(QWidget *owner, const QString &text, const QString &caption)
{
    if (Script *s = current()) {
        s->take({Kind::Notice, caption, text});
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, ownerOr(owner));
    keepOnTop(&box);
    box.exec();
}

bool RowLoaded(QWidget *owner, bool loaded)
{
    if (!loaded)
        Notice(owner, kChooseRow);
    return loaded;
}

namespace {
DamageHandler &damageHandler()
{
    static DamageHandler handler;
    return handler;
}
} // namespace

void SetDamageHandler(DamageHandler handler)
{
    damageHandler() = std::move(handler);
}

void ShowError(QWidget *owner, const QString &engineOrUserText)
{
    QString text = engineOrUserText;
    // The handler's own boxes may carry the engine's words again: they are shown as they are.
    static bool handling = false;
    // The static flag stops a damage text raised while the handler runs from re-entering it; such
    // a text is logged and shown as a plain error box. With no handler set, the text is replaced
    // by DamageText before it is logged.
    if (!handling && MeansDamage(text)) {
        if (damageHandler()) {
            LogProblem(text);
            handling = true;
            damageHandler()(owner, text);
            handling = false;
            return;
        }
        text = DamageText(text);
    }
    LogProblem(text);
    const QString caption = QApplication::applicationName();
    // The problem is logged before the scripted check, so scripted runs log it too.
    if (Script *s = current()) {
        s->take({Kind::Error, caption, text});
        return;
    }
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, ownerOr(owner));
    keepOnTop(&box);
    box.exec();
}

std::unique_ptr<QFileDialog> MakeSaveDialog(QWidget *owner, const Request &r)
{
    auto dialog = std::make_unique<QFileDialog>(ownerOr(owner), r.text);
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails |
                       QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    keepOnTop(dialog.get());
    dialog->setNameFilters(r.filters);
    // filterIndex is 1-based. A value outside 1..filters.size() leaves the dialog's own choice of
    // filter.
    if (r.filterIndex >= 1 && r.filterIndex <= r.filters.size())
        dialog->selectNameFilter(r.filters[r.filterIndex - 1]);
    // The proposed name is split into folder and file name, so the dialog opens in that folder
    // with the name filled in. A relative name resolves against the working directory.
    const QFileInfo proposed(r.fileName);
    dialog->setDirectory(proposed.absolutePath());
    dialog->selectFile(proposed.fileName());
    return dialog;
}

Answer SaveFile(QWidget *owner, const Request &request)
{
    Request r = request;
    r.kind = Kind::SaveFile;
    if (Script *s = current())
        return s->take(r);
    const std::unique_ptr<QFileDialog> dialog = MakeSaveDialog(owner, r);
    // On cancel, the request's filter index is handed back unchanged, so the caller keeps its
    // earlier choice.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {false, {}, r.filterIndex};
    // The chosen filter is reported by its 1-based number, or 0 when the dialog's filter text
    // matches none of the given ones.
    return {true, dialog->selectedFiles().first(), filterNumber(r.filters, dialog->selectedNameFilter())};
}

Answer PickFolder(QWidget *owner, const QString &title, const QString &startFolder)
{
    if (Script *s = current())
        return s->take({Kind::Folder, QString(), title, startFolder});
    QFileDialog dialog(ownerOr(owner), title, startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    keepOnTop(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {false, {}, 1};
    return {true, dialog.selectedFiles().first(), 1};
}

Answer OpenFile(QWidget *owner, const QString &title, const QString &startFolder)
{
    if (Script *s = current())
        return s->take({Kind::OpenFile, QString(), title, startFolder});
    QFileDialog dialog(ownerOr(owner), title, startFolder);
    dialog.setFileMode(QFileDialog::ExistingFile);
    keepOnTop(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {false, {}, 1};
    return {true, dialog.selectedFiles().first(), 1};
}

} // namespace Dialogs
