/*
 * Lets another account take over the running program. Showing the window fills the editable name
 * box from AccountNames. loginClicked checks the typed name and password with CheckAccount and, on
 * success, hands the account to TakeOverAccount and closes. A wrong password leaves the window
 * open with the password box cleared.
 */
#include "users/userswitchwindow.h"

#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "widgets/labelededit.h"
#include "widgets/labelfor.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "users/accounts.h"
#include "widgets/formpreparation.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

UserSwitchWindow *g_userSwitchWindow = nullptr;

UserSwitchWindow::UserSwitchWindow(QWidget *parent) : QWidget(parent)
{
    // No buttons in the title bar: its own "取消" closes it, and so does Escape.
    MakeToolWindow(this, "Form_adminqh", QStringLiteral("用户切换"), {225, 187},
                   {.titleBar = ToolWindowLook::TitleBar::NoButtons, .fixedSize = true, .closedByEscape = true});

    userNameLabel = new QLabel(QStringLiteral("用户名："), this);
    userNameLabel->setObjectName(QStringLiteral("Label1"));
    userNameLabel->setGeometry(8, 24, 70, 26);
    userNameCombo = new QComboBox(this);
    userNameCombo->setObjectName(QStringLiteral("ComboBox1"));
    // Editable so that an unlisted name can be typed; NoInsert keeps a typed name out of the list.
    // CheckAccount alone decides whether it exists.
    userNameCombo->setEditable(true);
    userNameCombo->setInsertPolicy(QComboBox::NoInsert);
    userNameCombo->setGeometry(82, 24, 126, 26);
    LabelFor(userNameLabel, userNameCombo);
    passwordEdit = MakeField(this, "LabeledEdit1", QStringLiteral("密  码："), 66, true, QString(), 200);
    passwordEdit->Edit()->setEchoMode(QLineEdit::Password);
    loginButton = MakeButton(this, "Button1", QStringLiteral("登陆"), {30, 120, 75, 28});
    cancelButton = MakeButton(this, "Button2", QStringLiteral("取消"), {120, 120, 75, 28});
    connect(passwordEdit->Edit(), &QLineEdit::returnPressed, this, &UserSwitchWindow::loginClicked);
    connect(loginButton, &QPushButton::clicked, this, &UserSwitchWindow::loginClicked);
    connect(cancelButton, &QPushButton::clicked, this, &UserSwitchWindow::cancelClicked);
    PrepareLabels(this);
    OnShow(this, [this] { FormShow(); });
}

UserSwitchWindow::~UserSwitchWindow()
{
    // Cleared only while the global still points here, so a newer window stored in it is kept.
    if (g_userSwitchWindow == this)
        g_userSwitchWindow = nullptr;
}

void UserSwitchWindow::FormShow()
{
    Guarded(this, [this] {
        // Every account in the list; the box shows the last one.
        for (const QString &name : AccountNames(g_dataModule->connection)) {
            userNameCombo->addItem(name);
            userNameCombo->setEditText(name);
        }
    });
    // Outside Guarded, so the password box gets focus even when reading the names fails.
    passwordEdit->Edit()->setFocus();
}

void UserSwitchWindow::loginClicked()
{
    Guarded(this, [this] {
        // For an editable box, currentText is the text in its edit, so a typed name is checked as
        // typed.
        const std::optional<Account> account =
            CheckAccount(g_dataModule->connection, userNameCombo->currentText(), passwordEdit->text());
        if (!account) {
            Dialogs::Notice(this, QStringLiteral("登陆密码错误!"), QStringLiteral("提示"));
            passwordEdit->setText(QString());
            return;
        }
        // The program switches accounts before the window closes; on failure of CheckAccount
        // nothing is handed over.
        TakeOverAccount(*account);
        close();
    });
}

void UserSwitchWindow::cancelClicked()
{
    close();
}
