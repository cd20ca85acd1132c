/*
 * Ties a choice box, a value box, an optional date box and the screen's query button into one
 * filter bar. The screen's own query handler reads Choice() and Value(). The bar swaps the date
 * box in for the value box when DateChosen() holds and records the applied filter text at each
 * press. Menu items set the choice and value and then click the button, which runs that same press
 * path.
 */
#include "datalayer/filterbar.h"

#include "datalayer/guards.h"
#include "datalayer/labelfor.h"
#include "datalayer/numbertext.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

FilterBar::FilterBar(QComboBox *choice, QLineEdit *edit, QDateEdit *date, QPushButton *query, QObject *parent)
    : QObject(parent), m_choice(choice), m_edit(edit), m_date(date), m_query(query)
{
    // The bar's boxes have no labels; their roles name them.
    NameFor(m_choice, QStringLiteral("查询条件"));
    NameFor(m_edit, QStringLiteral("查询内容"));
    if (m_date) {
        NameFor(m_date, QStringLiteral("查询日期"));
        m_date->hide();
        m_date->setDisplayFormat(QString::fromLatin1(kShortDateFormat));
        m_date->setDate(QDate::currentDate());
    }
    // The box swap follows every change of choice, including those made by Reload and FilterThis.
    connect(m_choice, &QComboBox::currentIndexChanged, this, &FilterBar::ChoiceChanged);
    // Taken at the press, before the screen's own handler (some empty the value box).
    connect(m_query, &QPushButton::pressed, this, [this] {
        // Choice 0 records its caption alone; any other choice records caption, a full-width
        // colon, then the value.
        m_applied = Choice() <= 0 ? m_choice->currentText() : m_choice->currentText() + QStringLiteral("：") + Value();
    });
}

int FilterBar::Choice() const
{
    return m_choice->currentIndex();
}

QString FilterBar::Value() const
{
    // Without a date box the text box is read even when DateChosen() holds.
    return DateChosen() && m_date ? DateToStr(m_date->date()) : m_edit->text();
}

void FilterBar::ChoiceChanged()
{
    if (!m_date)
        return;
    const bool date = DateChosen();
    // Without a stored position, the date box takes the value box's place.
    if (date)
        m_date->move(m_hasDatePosition ? m_datePosition : m_edit->pos());
    m_date->setVisible(date);
    m_edit->setVisible(!date);
}

void FilterBar::Reload()
{
    m_choice->setCurrentIndex(0);
    // click() emits pressed too, so the recorded filter text is refreshed before the screen's
    // handler runs.
    m_query->click();
}

void FilterBar::FilterThis(int item, const QString &value)
{
    m_choice->setCurrentIndex(item);
    if (DateChosen() && m_date) {
        // Only the first ten characters are read, so anything after the date part is ignored.
        const QDate d = StrToDate(value.left(10));
        if (!d.isValid())
            return; // an empty date (an empty list) filters nothing
        m_date->setDate(d);
    } else {
        m_edit->setText(value);
    }
    // Clicking, rather than calling the handler, keeps the recorded filter text in step with what
    // was queried.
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
    connect(action, &QAction::triggered, this, [this, item, currentValue] {
        // currentValue is called when the item is triggered, so it reads the value at that moment.
        Silently([&] { FilterThis(item, currentValue()); });
    });
    return action;
}
