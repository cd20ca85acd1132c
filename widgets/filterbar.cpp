/*
 * Drives a list screen's filter bar. It swaps the edit box for a date picker while the chosen
 * column is a date, and it records the filter text each time the query button is pressed. After a
 * partial match, it places a notice in the free space to the right of that button. Reload,
 * FilterThis and the popup items act by setting the boxes and clicking the button, so the screen's
 * own click handler runs the query. An event filter on the button moves the notice whenever the
 * button moves or is resized.
 */
#include "widgets/filterbar.h"

#include "widgets/guards.h"
#include "widgets/labelfor.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

FilterBar::FilterBar(QComboBox *choice, QLineEdit *edit, QDateEdit *date, QPushButton *query, QObject *parent)
    : QObject(parent), m_choice(choice), m_edit(edit), m_date(date), m_query(query),
      m_notice(new QLabel(query->parentWidget()))
{
    // The notice is a child of the button's parent, so placeNotice can measure the button's
    // siblings on the same row.
    m_notice->setObjectName(choice->objectName() + QStringLiteral("Notice"));
    m_notice->hide();
    // The button moves with the screen's layout; the notice follows it.
    m_query->installEventFilter(this);
    // The bar's boxes have no labels; their roles name them.
    NameFor(m_choice, QStringLiteral("查询条件"));
    NameFor(m_edit, QStringLiteral("查询内容"));
    if (m_date) {
        NameFor(m_date, QStringLiteral("查询日期"));
        m_date->hide();
        m_date->setDisplayFormat(QString::fromLatin1(kShortDateFormat));
        m_date->setDate(QDate::currentDate());
    }
    connect(m_choice, &QComboBox::currentIndexChanged, this, &FilterBar::ChoiceChanged);
    // Taken at the press, before the screen's own handler (some empty the value box).
    connect(m_query, &QPushButton::pressed, this, [this] {
        // pressed is emitted before clicked, so the text is recorded before any handler on clicked
        // runs. click() emits both, so Reload and FilterThis update it too. Index 0, or no choice
        // at all, records the choice text alone.
        m_applied = Choice() <= 0 ? m_choice->currentText() : m_choice->currentText() + QStringLiteral("：") + Value();
    });
}

int FilterBar::Choice() const
{
    return m_choice->currentIndex();
}

QString FilterBar::Value() const
{
    return DateChosen() && m_date ? DateToStr(m_date->date()) : m_edit->text();
}

void FilterBar::ChoiceChanged()
{
    if (!m_date)
        return;
    const bool date = DateChosen();
    if (date)
        m_date->move(m_hasDatePosition ? m_datePosition : m_edit->pos());
    m_date->setVisible(date);
    m_edit->setVisible(!date);
}

void FilterBar::Run(Query *query, const std::function<QString(TextMatch)> &statement)
{
    // Read before the query runs, so the notice names the text as it was typed.
    const QString typed = Value();
    m_notice->hide();
    // The notice is filled and shown only when ReopenMatching returns true; otherwise it stays
    // hidden.
    if (!ReopenMatching(*query, statement))
        return;
    m_noticeText = PartialMatchNotice(typed);
    placeNotice();
    m_notice->show();
}

bool FilterBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_query && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeNotice();
    return QObject::eventFilter(watched, event);
}

// Right of "查询", in the first gap of its row that holds the whole text (other buttons may
// follow "查询"), or else the widest gap, the text elided there and whole in the tooltip.
void FilterBar::placeNotice()
{
    QWidget *row = m_notice->parentWidget();
    const QRect button = m_query->geometry();
    QList<QPair<int, int>> taken; // the controls right of "查询" on its row, left to right
    for (QWidget *w : row->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRect g = w->geometry();
        if (w != m_notice && w->isVisibleTo(row) && g.left() > button.right() && g.top() < button.bottom() &&
            g.bottom() > button.top())
            taken.append({g.left(), g.right()});
    }
    std::sort(taken.begin(), taken.end());
    // A sentinel 8 pixels past the row's right edge closes the last gap at the row's width.
    taken.append({row->width() + 8, row->width() + 8});
    const int wanted = m_notice->fontMetrics().horizontalAdvance(m_noticeText) + 4;
    // Example: the button's right edge is at 300, so left is 310; one control spans 400..475; the
    // row is 800 wide; wanted is 150. The first gap, 400-8-310 = 82, is too small but becomes the
    // best; left moves to 485. The sentinel gap, 808-8-485 = 315, fits, so the notice goes at 485
    // with width 315.
    int left = button.right() + 10, bestLeft = left, bestWidth = 0;
    for (const auto &[from, to] : taken) {
        const int width = from - 8 - left;
        if (width > bestWidth) {
            bestLeft = left;
            bestWidth = width;
        }
        if (width >= wanted)
            break;
        left = std::max(left, to + 10);
    }
    // The notice takes the whole chosen gap, not just the text's width. With no free room,
    // bestWidth stays 0, the text is elided away, and the whole text goes to the tooltip.
    const QString shown = m_notice->fontMetrics().elidedText(m_noticeText, Qt::ElideMiddle, bestWidth);
    m_notice->setText(shown);
    m_notice->setToolTip(shown == m_noticeText ? QString() : m_noticeText);
    m_notice->setGeometry(bestLeft, button.top(), bestWidth, button.height());
}

void FilterBar::Reload()
{
    m_choice->setCurrentIndex(0);
    m_query->click();
}

void FilterBar::FilterThis(int item, const QString &value)
{
    m_choice->setCurrentIndex(item);
    if (DateChosen() && m_date) {
        // Only the first ten characters are read as the date, so a value with a time after it
        // still parses.
        const QDate d = StrToDate(value.left(10));
        if (!d.isValid())
            return; // an empty date (an empty list) filters nothing
        m_date->setDate(d);
    } else {
        m_edit->setText(value);
    }
    m_query->click();
}

QAction *FilterBar::AddReloadItem(QMenu *menu, const QString &objectName)
{
    QAction *action = menu->addAction(QStringLiteral("重新导入"));
    action->setObjectName(objectName);
    connect(action, &QAction::triggered, this, &FilterBar::Reload);
    return action;
}

QAction *FilterBar::AddFilterItem(QMenu *menu, const QString &objectName, const QString &caption, int item,
                                  std::function<QString()> currentValue)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(objectName);
    // currentValue is called when the item is triggered, so it reads whichever row is current at
    // that moment.
    connect(action, &QAction::triggered, this, [this, item, currentValue] {
        Silently([&] { FilterThis(item, currentValue()); });
    });
    return action;
}
