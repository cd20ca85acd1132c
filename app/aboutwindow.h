#pragma once
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The about text: the program, and where its books and settings are kept.
QString AboutText();

// The about box: a fixed text about the program and "退出".
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);
    ~AboutWindow() override;
    QPlainTextEdit *aboutBodyText;
    QPushButton *exitButton;
};

extern AboutWindow *g_aboutWindow;
