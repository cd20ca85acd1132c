#include "widgets/formpreparation.h"

#include "widgets/dbgrid.h"
#include "widgets/formparts.h"

#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace {

void MakeTransparent(QLabel *label)
{
    label->setAutoFillBackground(false);
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    label->setPalette(palette);
}

// A caption as wide as its text: larger fonts (the desktop's text scaling) cut captions laid
// out at design widths. The control a caption names stands right of it and gives up the
// difference; a caption in a layout just asks for the room.
void FitCaption(QLabel *label)
{
    if (label->text().isEmpty() || label->wordWrap() || label->textFormat() == Qt::RichText)
        return;
    QString text = label->text();
    if (label->buddy())
        text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    const int needed =
        label->fontMetrics().boundingRect(QRect(0, 0, 10000, 100), int(label->alignment()), text).width() +
        2 * label->margin() + 2 * label->frameWidth();
    QWidget *parent = label->parentWidget();
    if (parent && parent->layout() && parent->layout()->indexOf(label) >= 0) {
        label->setMinimumWidth(std::max(label->minimumWidth(), needed));
        return;
    }
    const int delta = needed - label->width();
    if (delta <= 0)
        return;
    QWidget *named = label->buddy();
    if (!named || named->parentWidget() != parent || named->x() < label->geometry().right() ||
        named->geometry().top() > label->geometry().bottom() || named->geometry().bottom() < label->y())
        return;
    label->resize(label->width() + delta, label->height());
    named->setGeometry(named->x() + delta, named->y(), std::max(named->width() - delta, 24), named->height());
}

} // namespace

void PrepareLabels(QWidget *form)
{
    // Recursive, so labels on panels and tabs count, and so does the label inside every
    // LabeledEdit.
    for (QLabel *label : form->findChildren<QLabel *>()) {
        MakeTransparent(label);
        FitCaption(label);
    }
    TabThroughTypedFields(form);
}

void PrepareForm(QWidget *form)
{
    PrepareLabels(form);
    // Grid step: every column right-aligned, titles, cells and footers, on an olive footer row.
    for (DBGrid *grid : form->findChildren<DBGrid *>()) {
        if (grid->Columns().empty())
            continue; // a grid with no columns keeps its footer colour
        grid->SetCellAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->SetFooterColour(QColor(128, 128, 0));
    }
}
