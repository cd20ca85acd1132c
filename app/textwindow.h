#pragma once
#include <QString>

class QPlainTextEdit;
class QPushButton;
class QWidget;

// The body of a window that shows a fixed text: the read-only text (Memo1, named `name`) over
// one button (Button1) on the right that closes the window.
void LayOutTextWindow(QWidget *window, const QString &text, const QString &name, const QString &buttonCaption,
                      QPlainTextEdit *&memo, QPushButton *&button);
