/*
 * Widens the popup list of any combo box in the application as it is shown, so that its longest
 * entry fits while the box keeps its width. One event filter on the application watches Show
 * events and treats a shown window whose parent is a QComboBox as that box's popup.
 */
#include "widgets/dropdownwidth.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QStyle>

namespace {

// Widens a combo box's list as it is shown (Qt sizes an editable box's list to the box).
class DropDownWidth : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *popup = static_cast<QWidget *>(watched);
            if (auto *box = popup->isWindow() ? qobject_cast<QComboBox *>(popup->parentWidget()) : nullptr)
                widen(box, popup);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void widen(QComboBox *box, QWidget *popup)
    {
        QAbstractItemView *list = box->view();
        // The width added to the text: the popup's own frame, the list's frame on both sides, the
        // layout margins, and a scroll bar when there are more items than can be visible at once.
        int frame = popup->width() - popup->contentsRect().width() + 2 * list->frameWidth();
        if (const QLayout *layout = popup->layout())
            frame += layout->contentsMargins().left() + layout->contentsMargins().right();
        if (box->count() > box->maxVisibleItems())
            frame += list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
        const int needed = list->sizeHintForColumn(0) + frame;
        if (needed <= popup->width())
            return;
        QRect g = popup->geometry();
        g.setWidth(needed);
        // Kept on the screen: a box near the right edge opens its list leftwards.
        if (const QScreen *screen = box->screen()) {
            const QRect area = screen->availableGeometry();
            if (g.right() > area.right())
                g.moveRight(std::max(area.right(), area.left() + g.width() - 1));
            if (g.left() < area.left())
                g.moveLeft(area.left());
        }
        popup->setGeometry(g);
    }
};

} // namespace

void WidenDropDownLists()
{
    static DropDownWidth *installed = nullptr;
    // With no application yet, the function returns without marking, so a later call still
    // installs the filter. The filter is owned by the application.
    if (installed || !qApp)
        return;
    installed = new DropDownWidth(qApp);
    qApp->installEventFilter(installed);
}
