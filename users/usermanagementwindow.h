#pragma once
#include "users/accounts.h"

#include <QWidget>
#include <optional>

class DBGrid;
class LabeledEdit;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class Query;

// User management ("用户管理"): the accounts of 用户管理, added, changed and deleted.
class UserManagementWindow : public QWidget {
    Q_OBJECT
public:
    explicit UserManagementWindow(QWidget *parent = nullptr);
    ~UserManagementWindow() override;

    LabeledEdit *userNameEdit; // 用户名
    LabeledEdit *passwordEdit; // 密码
    QLabel *permissionLabel;
    QComboBox *permissionCombo;      // 权限
    QPushButton *addButton, *changeButton, *deleteButton;
    QPlainTextEdit *remarkText;
    DBGrid *userGrid;
    QMenu *gridMenu;
    QAction *addUserAction, *deleteAction, *changeUserAction;
    Query *UserList; // the window's own list of the accounts

public slots:
    void FormShow();
    void gridCellClicked();
    void addClicked();
    void changeClicked();
    void deleteClicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormClose();
    bool mayManage();
    // The account a change or delete of the typed name acts on; a notice when none.
    std::optional<Account> accountToWrite(const QString &name);
    bool refused(const QString &why);
    void clearNameAndPassword();

    qint64 m_loadedId = -1; // the account the last row click loaded
};

extern UserManagementWindow *g_userManagementWindow;
