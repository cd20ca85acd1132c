#pragma once
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QTimeEdit>
#include <utility>

// A date or time picker that Tab and Shift+Tab leave, as every other field. Qt's own walk
// through the picker's sections instead, so a number typed after Tab went into the date.
// The arrow keys and the separators still move between the sections.
// A click selects the section under the mouse: with only the cursor in it, typed digits do not
// fit and Qt drops them without a sign; selected, they replace it, as after Tab.
template <class Picker>
class LeavingOnTab : public Picker {
public:
    template <class... Args>
    explicit LeavingOnTab(Args &&...args) : Picker(std::forward<Args>(args)...)
    {
        this->lineEdit()->installEventFilter(this);
    }

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const bool handled = Picker::eventFilter(watched, event);
        if (watched == this->lineEdit() && event->type() == QEvent::MouseButtonRelease &&
            !this->lineEdit()->hasSelectedText())
            this->setSelectedSection(this->currentSection());
        return handled;
    }
};

using DatePicker = LeavingOnTab<QDateEdit>;
using TimePicker = LeavingOnTab<QTimeEdit>;
