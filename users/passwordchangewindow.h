#pragma once
#include <QWidget>

class LabeledEdit;
class QPushButton;

// Password change ("密码修改"): the current user gives the old password and a new one twice.
class PasswordChangeWindow : public QWidget {
    Q_OBJECT
public:
    explicit PasswordChangeWindow(QWidget *parent = nullptr);
    ~PasswordChangeWindow() override;

    LabeledEdit *userNameEdit; // 用户名, read-only
    LabeledEdit *oldPasswordEdit; // 旧密码
    LabeledEdit *newPasswordEdit; // 新密码
    LabeledEdit *confirmPasswordEdit; // 密码确认
    QPushButton *okButton, *cancelButton;

public slots:
    void FormShow();
    void okClicked();
    void cancelClicked();

};

extern PasswordChangeWindow *g_passwordChangeWindow;
