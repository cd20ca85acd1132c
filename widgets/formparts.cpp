/*
 * Builds and wires the parts that screens are made of: labelled form rows, fields, choice boxes,
 * date pickers, group boxes, buttons, menu items, grid column descriptions and tool-window
 * settings. Small QObject helpers are parented to their widget and install event filters that
 * react to showing, to focus arriving and to read-only changes, so each one lives and dies with
 * its widget. One program-wide hook, kept in a function-local static, adds shared items to grid
 * popups; it is set by SetListPopupItems and applied by AttachPopup. The layout helpers put a new
 * layout on the widget they fill, so that widget must not have one yet.
 */
#include "widgets/formparts.h"
#include "widgets/textcolour.h"

#include "widgets/datepicker.h"
#include "widgets/labelededit.h"
#include "widgets/labelfor.h"
#include "widgets/numerickeyfilter.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Runs a handler when its window is shown by the program, but not for spontaneous Show events that
// the window system sends, for example after a minimized window is restored. It is owned by the
// window; in once mode it unhooks itself after the first call.
class ShowHandler : public QObject {
public:
    ShowHandler(QWidget *window, std::function<void()> handler, bool once)
        : QObject(window), m_handler(std::move(handler)), m_once(once)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            if (m_once)
                watched->removeEventFilter(this);
            m_handler();
        }
        // Returning false lets the window handle the Show as usual.
        return false;
    }

private:
    std::function<void()> m_handler;
    bool m_once;
};

// Puts the caret at the end when Tab or Backtab brings the focus into the remark box, so typing
// continues the text. A click leaves the caret where it was clicked.
class RemarkFocus : public QObject {
public:
    explicit RemarkFocus(QPlainTextEdit *box) : QObject(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
                static_cast<QPlainTextEdit *>(watched)->moveCursor(QTextCursor::End);
        }
        return false;
    }
};

// A box that only shows a figure takes the focus by a click (to copy its text), never by Tab,
// and follows the box when it turns editable or read-only later.
class ReadOnlyFocus : public QObject {
public:
    explicit ReadOnlyFocus(QObject *parent) : QObject(parent) {}
    // A read-only box gets ClickFocus. A box that turns editable again returns to StrongFocus only
    // if it still has ClickFocus, so any other policy set elsewhere is kept.
    static void follow(QLineEdit *box)
    {
        if (box->isReadOnly())
            box->setFocusPolicy(Qt::ClickFocus);
        else if (box->focusPolicy() == Qt::ClickFocus)
            box->setFocusPolicy(Qt::StrongFocus);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ReadOnlyChange)
            follow(static_cast<QLineEdit *>(watched));
        return false;
    }
};

} // namespace

void TabThroughTypedFields(QWidget *window)
{
    auto *filter = new ReadOnlyFocus(window);
    // One filter, owned by the window, serves every box. Only line edits that exist at this call
    // are covered.
    for (QLineEdit *box : window->findChildren<QLineEdit *>()) {
        // The line edit inside a choice box or a picker goes with its owner.
        const QWidget *owner = box->parentWidget();
        // QDateEdit is a QAbstractSpinBox, so the inner edits of date pickers are skipped too.
        if (qobject_cast<const QComboBox *>(owner) || qobject_cast<const QAbstractSpinBox *>(owner))
            continue;
        ReadOnlyFocus::follow(box);
        box->installEventFilter(filter);
    }
}

QGroupBox *FillWithGroupBox(QWidget *screen, const char *name)
{
    auto *box = new QGroupBox(screen);
    box->setObjectName(QString::fromLatin1(name));
    // Built with screen as its parent, the layout is installed on screen; zero margins let the
    // group box fill the whole screen.
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    return box;
}

QTabWidget *FillWithPages(QWidget *screen, const QStringList &captions)
{
    auto *pages = new QTabWidget(screen);
    pages->setObjectName(QStringLiteral("PageControl1"));
    pages->setDocumentMode(true); // flat tab buttons
    for (const QString &caption : captions) {
        auto *page = new QWidget;
        // count() is read before the page is added, so pages are named TabSheet1, TabSheet2 and so
        // on, in caption order.
        page->setObjectName(QStringLiteral("TabSheet%1").arg(pages->count() + 1));
        pages->addTab(page, caption);
    }
    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages);
    return pages;
}

void TabThroughRemark(QPlainTextEdit *box)
{
    // Tab moves the focus on instead of typing a tab character; RemarkFocus then puts the caret at
    // the end when the focus arrives.
    box->setTabChangesFocus(true);
    new RemarkFocus(box);
}

QFormLayout *ScrollingForm(QWidget *page)
{
    auto *scroll = new QScrollArea(page);
    // The resizable area stretches the panel to the visible size and scrolls only once the panel's
    // minimum size no longer fits.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *panel = new QWidget(scroll);
    // The form's parent widget is this panel, and AddFormRow and AddFormCheck use it as the parent
    // of the labels and check boxes they create.
    auto *form = new QFormLayout(panel);
    scroll->setWidget(panel);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return form;
}

void AddFormRow(QFormLayout *form, const QString &caption, QWidget *control, const char *name)
{
    control->setObjectName(QString::fromLatin1(name));
    auto *label = new QLabel(caption, form->parentWidget());
    LabelFor(label, control);
    form->addRow(label, control);
}

QCheckBox *AddFormCheck(QFormLayout *form, const QString &caption, const char *name)
{
    auto *box = new QCheckBox(caption, form->parentWidget());
    box->setObjectName(QString::fromLatin1(name));
    // A check box row has no separate label, so its caption also serves as its accessible name.
    box->setAccessibleName(caption);
    form->addRow(box);
    return box;
}

QScrollArea *ScrollablePanel(QWidget *parent, QWidget *panel)
{
    auto *area = new QScrollArea(parent);
    area->setObjectName(panel->objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    // The panel's minimum width is read once here, so it must be set before this call.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setWidget(panel);
    // Room for the scroll bar, so the panel is never cut at its right edge.
    area->setFixedWidth(panel->minimumWidth() + area->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    return area;
}

QGroupBox *MakeGroupBox(QWidget *parent, const char *name, const QRect &geometry)
{
    auto *box = new QGroupBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    return box;
}

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &caption, const QRect &geometry)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    return b;
}

QToolButton *MakeToolButton(QWidget *parent, const char *name, const QString &text, const QRect &geometry)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setGeometry(geometry);
    return b;
}

QAction *AddMenuItem(QMenu *menu, const char *name, const QString &caption, std::function<void()> action)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QString::fromLatin1(name));
    QObject::connect(item, &QAction::triggered, menu, std::move(action));
    return item;
}

LabeledEdit *MakeField(QWidget *parent, const char *name, const QString &label, int top, bool editable,
                       const QString &initial, int width)
{
    auto *e = new LabeledEdit(label, parent);
    e->setObjectName(QString::fromLatin1(name));
    e->Edit()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Edit"));
    e->setLabelPosition(LabeledEdit::Left);
    e->EditLabel()->setMinimumWidth(70);
    // The field sits at x 8 with height 26, and its label is at least 70 pixels wide. A layout
    // that later takes the field overrides this geometry.
    e->setGeometry(8, top, width, 26);
    e->Edit()->setReadOnly(!editable);
    e->setText(initial);
    return e;
}

QComboBox *MakeChoice(QWidget *parent, const char *name, const QString &label, int top, const QStringList &items,
                      const QString &initial)
{
    auto *l = new QLabel(label, parent);
    // The label spans x 8 to 77 and the box starts at 82, leaving a 4-pixel gap; both share the
    // given top and a height of 26.
    l->setGeometry(8, top, 70, 26);
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    // The list holds the stored values; Enter on a typed one does not add it.
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    // On an editable box, setCurrentText puts the text into the edit field even when it is not
    // among the items.
    c->setCurrentText(initial);
    c->setGeometry(82, top, 111, 26);
    LabelFor(l, c);
    return c;
}

void FillChoice(QComboBox *box, Query *query, const QString &sql)
{
    // Items are appended to whatever the box already holds, one per record, from the first column.
    // The first item is then selected if the box has any.
    query->Reopen(sql);
    for (int r = 0; r < query->RecordCount(); ++r)
        box->addItem(query->Text(r, 0));
    if (box->count() > 0)
        box->setCurrentIndex(0);
}

QDateEdit *MakeDatePicker(QWidget *parent, const char *name)
{
    auto *d = new DatePicker(QDate::currentDate(), parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setDisplayFormat(QString::fromLatin1(kShortDateFormat));
    d->setCalendarPopup(true);
    return d;
}

GridColumn MakeColumn(const QString &name, const QString &format, int width)
{
    GridColumn c;
    c.fieldName = name;
    c.displayFormat = format;
    c.width = width;
    return c;
}

// Each With helper takes the column by value and returns the changed copy, so the helpers nest,
// for example WithSum(WithTotalText(MakeColumn(...)), format).
GridColumn WithTotalText(GridColumn column)
{
    column.footer = FooterKind::Text;
    column.footerText = QStringLiteral("总计：");
    return column;
}

GridColumn WithSum(GridColumn column, const QString &format)
{
    column.footer = FooterKind::Sum;
    column.footerFormat = format;
    return column;
}

GridColumn WithSumOf(GridColumn column, const QString &field, const QString &format)
{
    column = WithSum(column, format);
    // The footer sums a field other than the one shown, in the given format.
    column.footerField = field;
    return column;
}

void SetTextColour(QWidget *widget, const QColor &colour)
{
    if (auto *e = qobject_cast<LabeledEdit *>(widget))
        widget = e->Edit();
    // A caption is drawn on the window, typed text on the box; either way it must stay readable.
    const bool caption = qobject_cast<QLabel *>(widget) != nullptr;
    const QPalette::ColorRole text = caption ? QPalette::WindowText : QPalette::Text;
    const QPalette::ColorRole ground = caption ? QPalette::Window : QPalette::Base;
    QPalette p = widget->palette();
    // ReadableOn gets the wanted colour and the role's current background, and its result is the
    // colour actually set.
    p.setColor(text, ReadableOn(colour, p.color(ground)));
    widget->setPalette(p);
}

namespace {
// Empty until SetListPopupItems is called.
std::function<void(DBGrid *, QMenu *)> &listPopupItems()
{
    static std::function<void(DBGrid *, QMenu *)> add;
    return add;
}
} // namespace

void SetListPopupItems(std::function<void(DBGrid *grid, QMenu *menu)> add)
{
    listPopupItems() = std::move(add);
}

void AttachPopup(DBGrid *grid, QMenu *menu)
{
    // The hook runs once per call, at attach time, so a menu attached before the hook is set does
    // not get its items.
    if (listPopupItems())
        listPopupItems()(grid, menu);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is the connection's context, so the connection ends when the menu is destroyed. The
    // position arrives in viewport coordinates and is mapped from the viewport to the screen.
    QObject::connect(grid, &QWidget::customContextMenuRequested, menu,
                     [grid, menu](const QPoint &p) { menu->popup(grid->viewport()->mapToGlobal(p)); });
}

void MakeToolWindow(QWidget *window, const QString &name, const QString &caption, const QSize &size,
                    const ToolWindowLook &look)
{
    window->setObjectName(name);
    window->setWindowTitle(caption);
    Qt::WindowFlags flags = look.utility ? Qt::Tool : Qt::Window;
    switch (look.titleBar) {
    case ToolWindowLook::TitleBar::CloseBox:
        // CustomizeWindowHint turns off the default title-bar buttons, so only the hints added
        // here appear.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        break;
    case ToolWindowLook::TitleBar::NoButtons:
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        break;
    case ToolWindowLook::TitleBar::None:
        flags |= Qt::FramelessWindowHint;
        break;
    }
    if (look.onTop)
        flags |= Qt::WindowStaysOnTopHint;
    window->setWindowFlags(flags);
    // With destroyedWhenClosed, the window is deleted when it closes, including a close by Escape.
    window->setAttribute(Qt::WA_DeleteOnClose, look.destroyedWhenClosed);
    if (look.fixedSize)
        window->setFixedSize(size);
    else
        window->resize(size);
    // A design position places the window exactly; otherwise the window is centred on the primary
    // screen, not on the screen it is on.
    if (look.designPosition)
        window->setGeometry(QRect(*look.designPosition, size));
    else
        CentreOnScreen(window);
    if (look.closedByEscape) {
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
    }
}

void ShowStatusNotice(QWidget *widget, const QString &text)
{
    if (auto *main = qobject_cast<QMainWindow *>(widget->window()))
        main->statusBar()->showMessage(text, 10000);
}

void CentreOnScreen(QWidget *window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        // Example: a 2000-pixel-wide window on an area from x 0 to 1919 gives 959 - 999 = -40,
        // which is then clamped to 0.
        QPoint corner = available.center() - window->rect().center();
        // Never above or left of the screen, where the title bar could not be reached.
        corner.setX(std::max(corner.x(), available.left()));
        corner.setY(std::max(corner.y(), available.top()));
        window->move(corner);
    }
}

void OnShow(QWidget *window, std::function<void()> handler)
{
    // The handler object belongs to the window and lives as long as the window does.
    new ShowHandler(window, std::move(handler), false);
}

void OnFirstShow(QWidget *window, std::function<void()> handler)
{
    new ShowHandler(window, std::move(handler), true);
}

QDateEdit *AddDatePicker(QWidget *parent, const char *name, const QString &caption, QBoxLayout *row)
{
    auto *label = new QLabel(caption, parent);
    QDateEdit *picker = MakeDatePicker(parent, name);
    LabelFor(label, picker);
    row->addWidget(label);
    row->addWidget(picker);
    return picker;
}

StatementBar AddStatementBar(QWidget *page, QBoxLayout *column, const char *fromName, const char *toName)
{
    auto *row = new QHBoxLayout;
    StatementBar bar;
    bar.from = AddDatePicker(page, fromName, QStringLiteral("从："), row);
    bar.to = AddDatePicker(page, toName, QStringLiteral("到："), row);
    bar.make = MakeButton(page, "Button_statement", QStringLiteral("生成对账单"), {0, 0, 90, 28});
    bar.print = MakeButton(page, "Button_print", QStringLiteral("打印"), {0, 0, 75, 28});
    bar.pdf = MakeButton(page, "Button_pdf", QStringLiteral("导出PDF"), {0, 0, 75, 28});
    bar.save = MakeButton(page, "Button_export", QStringLiteral("导出"), {0, 0, 75, 28});
    for (QPushButton *b : {bar.make, bar.print, bar.pdf, bar.save})
        row->addWidget(b);
    // The stretch keeps the pickers and buttons packed to the left of the row.
    row->addStretch();
    column->addLayout(row);
    return bar;
}

LabeledEdit *AddLeftField(QWidget *parent, const char *name, const QString &caption, QBoxLayout *column, bool number,
                          int width)
{
    // Created at top 0; adding it to column then lets the layout place it. When number is set, the
    // edit gets the numeric key filter.
    LabeledEdit *e = MakeField(parent, name, caption, 0, true, {}, width);
    e->setLabelPosition(LabeledEdit::Left);
    e->EditLabel()->setMinimumWidth(70);
    if (number)
        InstallNumericFilter(e->Edit());
    column->addWidget(e);
    return e;
}
