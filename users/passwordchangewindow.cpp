/*
 * Lets the logged-in user replace their own password. Showing the window puts Client().currentUser
 * in the name field and focuses the old-password box, and okClicked does the work. okClicked
 * checks the typed old password with CheckAccount, then passes SetPasswordStatement to
 * RunLoggedOrReport together with the users table, the account's id and changeop::Change.
 */
#include "users/passwordchangewindow.h"

#include "datalayer/changelog.h"
#include "datalayer/schema.h"
#include "datalayer/clientstate.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "widgets/labelededit.h"
#include "datalayer/runsql.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "users/accounts.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QLineEdit>
#include <QPushButton>

PasswordChangeWindow *g_passwordChangeWindow = nullptr;

PasswordChangeWindow::PasswordChangeWindow(QWidget *parent) : QWidget(parent)
{
    // No buttons in the title bar: its own "取消" closes it, and so does Escape.
    MakeToolWindow(this, "Form_pwbedit", QStringLiteral("密码修改"), {249, 255},
                   {.titleBar = ToolWindowLook::TitleBar::NoButtons, .fixedSize = true, .closedByEscape = true});

    userNameEdit = MakeField(this, "LabeledEdit1", QStringLiteral("用户名："), 16, false, QString(), 225);
    oldPasswordEdit = MakeField(this, "LabeledEdit2", QStringLiteral("旧密码："), 56, true, QString(), 225);
    newPasswordEdit = MakeField(this, "LabeledEdit3", QStringLiteral("新密码："), 96, true, QString(), 225);
    confirmPasswordEdit = MakeField(this, "LabeledEdit4", QStringLiteral("密码确认："), 136, true, QString(), 225);
    // Return in any of the three password boxes acts as 确定, so the user never needs to reach the
    // button.
    for (LabeledEdit *e : {oldPasswordEdit, newPasswordEdit, confirmPasswordEdit}) {
        e->Edit()->setEchoMode(QLineEdit::Password);
        connect(e->Edit(), &QLineEdit::returnPressed, this, &PasswordChangeWindow::okClicked);
    }
    okButton = MakeButton(this, "Button1", QStringLiteral("确定"), {40, 190, 75, 28});
    cancelButton = MakeButton(this, "Button2", QStringLiteral("取消"), {134, 190, 75, 28});
    connect(okButton, &QPushButton::clicked, this, &PasswordChangeWindow::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &PasswordChangeWindow::cancelClicked);
    PrepareLabels(this);
    OnShow(this, [this] { FormShow(); });
}

PasswordChangeWindow::~PasswordChangeWindow()
{
    // Cleared only while the global still points here, so a newer window stored in it is not
    // forgotten.
    if (g_passwordChangeWindow == this)
        g_passwordChangeWindow = nullptr;
}

void PasswordChangeWindow::FormShow()
{
    userNameEdit->setText(Client().currentUser);
    oldPasswordEdit->Edit()->setFocus();
}

void PasswordChangeWindow::okClicked()
{
    const QString user = userNameEdit->text();
    const QString old = oldPasswordEdit->text();
    const QString fresh = newPasswordEdit->text();
    const QString again = confirmPasswordEdit->text();
    // An empty field ends the click without a notice. The name is filled by FormShow, so it is
    // empty only when Client().currentUser was.
    if (user.isEmpty() || old.isEmpty() || fresh.isEmpty() || again.isEmpty())
        return;
    // The comparison is exact, letter case included, unlike the check of the old password. On a
    // mismatch only the two new boxes are cleared, and the old password stays for the next try.
    if (fresh != again) {
        Dialogs::Notice(this, QStringLiteral("新密码重复输入不相同!"), QStringLiteral("提示"));
        newPasswordEdit->setText(QString());
        confirmPasswordEdit->setText(QString());
        return;
    }
    Guarded(this, [&] {
        Connection &conn = g_dataModule->connection;
        // CheckAccount ignores letter case and returns the first account of that name, so that
        // row's id is the one rewritten.
        const std::optional<Account> account = CheckAccount(conn, user, old);
        if (!account) {
            Dialogs::Notice(this, QStringLiteral("旧密码错误!"), QStringLiteral("提示"));
            return;
        }
        // When the write fails, the window stays open with everything still typed.
        if (!RunLoggedOrReport(conn, this, tables::Users, account->id, changeop::Change, SetPasswordStatement(account->id, fresh)))
            return;
        Dialogs::Notice(this, QStringLiteral("密码修改成功!"), QStringLiteral("提示"));
        close();
    });
}

void PasswordChangeWindow::cancelClicked()
{
    close();
}
