/*
 * Lets a senior user add, change and delete the accounts. Showing attaches the UserList query to
 * the grid and reloads it newest id first. A row click copies that row's name, permission and
 * remark into the fields and keeps its id in m_loadedId. Change and delete go through
 * accountToWrite, which checks rights with mayManage and resolves the typed name to one row with
 * TargetAccount. They then pass a refusal check from accounts.h, a confirmation and the write. Add
 * checks rights and AddRefusal only. After add and change the list is requeried whatever the
 * outcome; after delete, only when the delete succeeded.
 */
#include "users/usermanagementwindow.h"

#include "datalayer/changelog.h"
#include "datalayer/clientstate.h"
#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "widgets/labelededit.h"
#include "widgets/labelfor.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/schema.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "users/accounts.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

UserManagementWindow *g_userManagementWindow = nullptr;

namespace {

const QString kRemarkStart = QStringLiteral("备注：");

// Every read and write here goes through the data module's one connection, so g_dataModule must
// exist before the constructor runs, which uses it for UserList.
Connection &conn()
{
    return g_dataModule->connection;
}

} // namespace

UserManagementWindow::UserManagementWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, "Form_admin", QStringLiteral("用户管理"), {521, 334}, {.fixedSize = true});

    userNameEdit = MakeField(this, "LabeledEdit1", QStringLiteral("用户名："), 10, true, QString(), 200);
    passwordEdit = MakeField(this, "LabeledEdit2", QStringLiteral("密    码："), 42, true, QString(), 200);
    passwordEdit->Edit()->setEchoMode(QLineEdit::Password);

    permissionLabel = new QLabel(QStringLiteral("权   限："), this);
    permissionLabel->setObjectName(QStringLiteral("Label1"));
    permissionLabel->setGeometry(8, 74, 70, 26);
    permissionCombo = new QComboBox(this);
    permissionCombo->setObjectName(QStringLiteral("ComboBox1"));
    // A fixed choice: a typed variant ("普通用户 ") would have read as neither permission.
    permissionCombo->addItems({kOrdinaryUser, kSeniorUser});
    permissionCombo->setCurrentIndex(0);
    permissionCombo->setGeometry(82, 74, 126, 26);
    LabelFor(permissionLabel, permissionCombo);

    addButton = MakeButton(this, "Button1", QStringLiteral("添加(&A)"), {8, 108, 64, 26});
    changeButton = MakeButton(this, "Button2", QStringLiteral("修改(&E)"), {76, 108, 64, 26});
    deleteButton = MakeButton(this, "Button3", QStringLiteral("删除(&D)"), {144, 108, 64, 26});

    remarkText = new QPlainTextEdit(kRemarkStart, this);
    remarkText->setObjectName(QStringLiteral("Memo1"));
    remarkText->setAccessibleName(QStringLiteral("备注"));
    TabThroughRemark(remarkText);
    remarkText->setGeometry(8, 142, 200, 184);

    UserList = new Query(&conn(), QStringLiteral("UserList"), this);
    userGrid = new DBGrid(this);
    userGrid->setObjectName(QStringLiteral("DBGrid1"));
    userGrid->setAccessibleName(QStringLiteral("用户列表"));
    userGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    userGrid->SetColumns({MakeColumn(QStringLiteral("序号"), QString(), 30), MakeColumn(QStringLiteral("用户名")),
                         MakeColumn(QStringLiteral("密码")), MakeColumn(QStringLiteral("权限"))});
    userGrid->setGeometry(216, 8, 297, 318);

    gridMenu = new QMenu(this);
    gridMenu->setObjectName(QStringLiteral("PopupMenu1"));
    addUserAction = AddMenuItem(gridMenu, "C1", QStringLiteral("添加(&A)"), [this] { addClicked(); });
    deleteAction = AddMenuItem(gridMenu, "D1", QStringLiteral("删除(&D)"), [this] { deleteClicked(); });
    changeUserAction = AddMenuItem(gridMenu, "E1", QStringLiteral("修改(&E)"), [this] { changeClicked(); });
    AttachPopup(userGrid, gridMenu);

    connect(userGrid, &DBGrid::CellClick, this, &UserManagementWindow::gridCellClicked);
    // When a requery no longer lists the row the grid loaded, for example after a delete,
    // m_loadedId falls back to -1. A later change then no longer points at a vanished row.
    ForgetWhenGone(userGrid, m_loadedId);
    connect(addButton, &QPushButton::clicked, this, &UserManagementWindow::addClicked);
    connect(changeButton, &QPushButton::clicked, this, &UserManagementWindow::changeClicked);
    connect(deleteButton, &QPushButton::clicked, this, &UserManagementWindow::deleteClicked);

    PrepareForm(this);
    OnShow(this, [this] { FormShow(); });
}

UserManagementWindow::~UserManagementWindow()
{
    if (g_userManagementWindow == this)
        g_userManagementWindow = nullptr;
}

void UserManagementWindow::FormShow()
{
    Guarded(this, [this] {
        userGrid->SetQuery(UserList);
        // Reopened on each show, so accounts written elsewhere meanwhile appear.
        UserList->Reopen(QStringLiteral("Select * From ") + tables::Users + QStringLiteral(" Order By Id Desc"));
        // Pins 序号 at 30 pixels once rows exist. fitColumns still widens a row-number column when
        // the row count's digits need more, for example 1000 rows.
        userGrid->SetColumnWidth(QStringLiteral("序号"), 30);
    });
}

void UserManagementWindow::gridCellClicked()
{
    Silently([this] {
        // The row's id, which TargetAccount uses to pick a row when the file holds several
        // accounts with the typed name.
        m_loadedId = UserList->CurrentKey();
        userNameEdit->setText(UserList->FieldByName(QStringLiteral("用户名")).AsString());
        // The stored password stays unseen; an empty box keeps it at a change.
        passwordEdit->setText(QString());
        // A stored text other than the two shows as the rights it gives.
        const bool ordinary = IsOrdinaryUser(UserList->FieldByName(QStringLiteral("权限")).AsString());
        permissionCombo->setCurrentText(ordinary ? kOrdinaryUser : kSeniorUser);
        remarkText->setPlainText(UserList->FieldByName(QStringLiteral("备注")).AsString());
    });
}

void UserManagementWindow::addClicked()
{
    const QString name = userNameEdit->text();
    const QString password = passwordEdit->text();
    const QString permission = permissionCombo->currentText();
    // A new account must have a password; the combo never yields an empty permission.
    if (name.isEmpty() || password.isEmpty() || permission.isEmpty())
        return;
    Guarded(this, [&] {
        // Rights are checked first, so an ordinary user sees kNoManagingRights before the table is
        // consulted about the name.
        if (!mayManage() || refused(AddRefusal(conn(), name)))
            return;
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定添加此用户资料!")))
            return;
        // Only a successful insert clears the name and password; the remark box keeps its text.
        if (RunSQLOrReport(AddAccountStatement(name, password, permission, remarkText->toPlainText()), conn(), this))
            clearNameAndPassword();
        UserList->Requery();
    });
}

void UserManagementWindow::changeClicked()
{
    const QString name = userNameEdit->text();
    const QString password = passwordEdit->text();
    const QString permission = permissionCombo->currentText();
    // The password may be empty here: ChangeAccountStatement then keeps the stored one.
    if (name.isEmpty() || permission.isEmpty())
        return;
    Guarded(this, [&] {
        const std::optional<Account> target = accountToWrite(name);
        if (!target)
            return;
        if (refused(ChangeRefusal(conn(), *target, permission)))
            return;
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定修改此用户资料!")))
            return;
        if (RunLoggedOrReport(conn(), this, tables::Users, target->id, changeop::Change,
                              ChangeAccountStatement(target->id, password, permission))) {
            clearNameAndPassword();
            // Compared without letter case, as the name column compares. Changing "Admin" while
            // logged in as "admin" applies the new permission to the running program at once.
            if (target->name.compare(Client().currentUser, Qt::CaseInsensitive) == 0) {
                // The logged-in account's own rights change now, not at the next login.
                Account changed = *target;
                // The row as read before the write, with only the new permission put in.
                changed.permission = permission;
                TakeOverAccount(changed);
            }
        }
        UserList->Requery();
    });
}

void UserManagementWindow::deleteClicked()
{
    const QString name = userNameEdit->text();
    if (name.isEmpty())
        return;
    Guarded(this, [&] {
        const std::optional<Account> target = accountToWrite(name);
        if (!target)
            return;
        // The current user is passed so that deleting the account in use can be refused.
        if (refused(DeleteRefusal(conn(), *target, Client().currentUser)))
            return;
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定删除此用户资料!")))
            return;
        // A failed delete returns before the requery, leaving the list as it was.
        if (!RunLoggedOrReport(conn(), this, tables::Users, target->id, changeop::Delete, DeleteAccountStatement(target->id)))
            return;
        clearNameAndPassword();
        UserList->Requery();
    });
}

void UserManagementWindow::closeEvent(QCloseEvent *event)
{
    // The event is never ignored, so closing always goes ahead after the cleanup.
    FormClose();
    QWidget::closeEvent(event);
}

void UserManagementWindow::FormClose()
{
    // Detaching the query ends the grid's connections to UserList's signals.
    userGrid->SetQuery(nullptr);
    // The main window is enabled again only when Client() holds one.
    if (QWidget *main = Client().mainWindow)
        main->setEnabled(true);
}

bool UserManagementWindow::mayManage()
{
    // A switch to an ordinary user while this window stays open must not leave its rights here.
    return SeniorMay(this, kNoManagingRights);
}

std::optional<Account> UserManagementWindow::accountToWrite(const QString &name)
{
    if (!mayManage())
        return std::nullopt;
    std::optional<Account> target = TargetAccount(conn(), name, m_loadedId);
    // Nothing comes back when the typed name matches no single row, for instance when several
    // share it and no row was clicked. The notice asks the user to choose a row.
    if (!target)
        Dialogs::Notice(this, Dialogs::kChooseRow);
    return target;
}

bool UserManagementWindow::refused(const QString &why)
{
    // An empty reason means the action may go on.
    if (why.isEmpty())
        return false;
    Dialogs::Notice(this, why);
    return true;
}

void UserManagementWindow::clearNameAndPassword()
{
    userNameEdit->setText(QString());
    passwordEdit->setText(QString());
    m_loadedId = -1; // the next change or delete names its row again
}
