#pragma once
#include "mail/mailsettings.h"

#include <QElapsedTimer>
#include <QWidget>

class LabeledEdit;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

// The feedback window: name, contact details and a suggestion, sent by mail to the maker.
// Sending runs on a worker thread; meanwhile the fields and the button are disabled and Label1
// says that it is sending and for how long. The result is shown also when the window was
// closed meanwhile.
class FeedbackWindow : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackWindow(QWidget *parent = nullptr);
    ~FeedbackWindow() override;

    LabeledEdit *LabeledEdit1; // user name
    LabeledEdit *LabeledEdit2; // telephone
    LabeledEdit *LabeledEdit3; // mobile
    LabeledEdit *LabeledEdit4; // e-mail
    LabeledEdit *LabeledEdit5; // QQ number
    LabeledEdit *LabeledEdit6; // address
    QPlainTextEdit *Memo1;
    QPushButton *Button1;
    QLabel *Label1; // the sending notice

    // The result box's text: a failure's reason on a second line.
    static QString ResultText(bool ok, const QString &reason);

    // Where the mail goes; the build's settings unless a test points it elsewhere.
    MailSettings Settings = BuiltInMailSettings();

    // The mail's seven body lines, each ended by CR LF, and its subject.
    QString MailBody() const;
    QString MailSubject() const;

public slots:
    void Button1Click();

private:
    void setSending(bool sending);
    void showWaited();

    QTimer *m_waiting;
    QElapsedTimer m_sendClock;
};

extern FeedbackWindow *g_feedbackWindow;
