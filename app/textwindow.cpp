/*
 * Builds the body of a fixed-text window: a read-only plain text editor above a right-aligned
 * button. Both are parented to the window and handed back through the reference arguments, and the
 * button's click closes the window.
 */
#include "app/textwindow.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

void LayOutTextWindow(QWidget *window, const QString &text, const QString &name, const QString &buttonCaption,
                      QPlainTextEdit *&memo, QPushButton *&button)
{
    memo = new QPlainTextEdit(window);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setReadOnly(true);
    memo->setPlainText(text);
    memo->setAccessibleName(name);
    button = new QPushButton(buttonCaption, window);
    button->setObjectName(QStringLiteral("Button1"));
    button->setAccessibleName(buttonCaption);
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(memo);
    layout->addWidget(button, 0, Qt::AlignRight);
    QObject::connect(button, &QPushButton::clicked, window, &QWidget::close);
}
