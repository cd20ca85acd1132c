#pragma once
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The help text: what each screen is for, the keys, where the books and the copies are, and
// how to go back to a copy. `backupFolder` is the folder the copies go to now.
QString HelpText(const QString &backupFolder);

// The help window: the help text and "关闭"; Escape closes it too.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget *parent = nullptr);
    ~HelpWindow() override;
    QPlainTextEdit *helpBodyText;
    QPushButton *closeButton;
};

extern HelpWindow *g_helpWindow;
