#pragma once
#include <QWidget>

class LabeledEdit;
class QComboBox;
class QLabel;
class QPushButton;

// User switch ("用户切换"): another account takes over the running program.
class UserSwitchWindow : public QWidget {
    Q_OBJECT
public:
    explicit UserSwitchWindow(QWidget *parent = nullptr);
    ~UserSwitchWindow() override;

    QLabel *userNameLabel;
    QComboBox *userNameCombo;      // 用户名
    LabeledEdit *passwordEdit; // 密码
    QPushButton *loginButton, *cancelButton;

public slots:
    void FormShow();
    void loginClicked();
    void cancelClicked();

};

extern UserSwitchWindow *g_userSwitchWindow;
