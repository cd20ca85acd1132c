#include "tools/remindernotice.h"

#include "widgets/formparts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

ReminderNotice::ReminderNotice(qint64 id, const QString &remindAt, const QString &text, QWidget *parent)
    : QWidget(parent), m_id(id), m_remindAt(remindAt)
{
    // Its own keys: none counts in the first second.
    MakeToolWindow(this, QStringLiteral("ReminderNotice"), kCaption, {360, 220}, {.closedByEscape = false});
    setAttribute(Qt::WA_ShowWithoutActivating);

    noteLabel = new QLabel(text, this);
    noteLabel->setObjectName(QStringLiteral("Label1"));
    noteLabel->setWordWrap(true);
    noteLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    noteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dismissButton = new QPushButton(QStringLiteral("知道了"), this);
    dismissButton->setObjectName(QStringLiteral("Button1"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(noteLabel, 1);
    layout->addWidget(dismissButton, 0, Qt::AlignRight);

    dismissButton->installEventFilter(this);
    connect(dismissButton, &QPushButton::clicked, this, &QWidget::close);
}

QString ReminderNotice::Text() const
{
    return noteLabel->text();
}

bool ReminderNotice::TakesKeys() const
{
    return m_shown.isValid() && m_shown.elapsed() >= kIgnoreKeysMs;
}

bool ReminderNotice::eventFilter(QObject *watched, QEvent *event)
{
    // Keys meant for another window (a Space or Enter typed as the notice came up) are dropped.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        if (!TakesKeys())
            return true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ReminderNotice::showEvent(QShowEvent *event)
{
    if (!m_shown.isValid()) {
        m_shown.start();
        if (QApplication::activeWindow() != this)
            m_typing = QApplication::activeWindow();
        QTimer::singleShot(kIgnoreKeysMs, this, [this] { m_typing = nullptr; });
    }
    QWidget::showEvent(event);
}

void ReminderNotice::changeEvent(QEvent *event)
{
    // A window system that activates every new window: the keyboard goes back at once.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_typing)
        std::exchange(m_typing, nullptr)->activateWindow();
    QWidget::changeEvent(event);
}

void ReminderNotice::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        if (TakesKeys())
            close();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ReminderNotice::closeEvent(QCloseEvent *event)
{
    // A close the window system sends at once (a key it took for us) does not count either.
    if (event->spontaneous() && !TakesKeys()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    emit Dismissed(m_id, m_remindAt);
}
