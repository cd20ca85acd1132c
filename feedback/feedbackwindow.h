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
// Sending runs on a worker thread; meanwhile the fields and the button are disabled and sendingLabel
// says that it is sending and for how long. The result is shown also when the window was
// closed meanwhile.
class FeedbackWindow : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackWindow(QWidget *parent = nullptr);
    ~FeedbackWindow() override;

    LabeledEdit *userNameEdit; // user name
    LabeledEdit *phoneEdit; // telephone
    LabeledEdit *mobileEdit; // mobile
    LabeledEdit *emailEdit; // e-mail
    LabeledEdit *qqEdit; // QQ number
    LabeledEdit *addressEdit; // address
    QPlainTextEdit *suggestionText;
    QPushButton *submitButton;
    QLabel *sendingLabel; // the sending notice

    // The result box's text: a failure's reason on a second line.
    static QString ResultText(bool ok, const QString &reason);

    // Where the mail goes; the build's settings unless a test points it elsewhere.
    MailSettings Settings = BuiltInMailSettings();

    // The mail's seven body lines, each ended by CR LF, and its subject.
    QString MailBody() const;
    QString MailSubject() const;

public slots:
    void submitClicked();

private:
    void setSending(bool sending);
    void showWaited();

    QTimer *m_waiting;
    QElapsedTimer m_sendClock;
};

extern FeedbackWindow *g_feedbackWindow;
