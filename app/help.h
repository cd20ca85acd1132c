#pragma once
#include <QWidget>

class QPlainTextEdit;
class QPushButton;

// The help text: what each screen is for, the keys, where the books and the copies are, and
// how to go back to a copy. `backupFolder` is the folder the copies go to now.
QString HelpText(const QString &backupFolder);

// The help window: the help text and "关闭"; Escape closes it too.
class TForm_help : public QWidget {
    Q_OBJECT
public:
    explicit TForm_help(QWidget *parent = nullptr);
    ~TForm_help() override;
    QPlainTextEdit *Memo1;
    QPushButton *Button1;
};

extern TForm_help *Form_help;
