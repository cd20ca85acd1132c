/*
 * Tests the user management window against the accounts table through the AccountTest fixture:
 * listing, adding, changing and deleting accounts, the questions and notices each step shows, and
 * the rules that keep the logged-in account and the last senior one. Each test opens the window
 * with openAdmin, types into its boxes, clicks a button or action, and then compares the stored
 * accounts, the recorded dialog texts and the boxes. accounts() gives the stored rows with
 * readable passwords, while the grid lists them enciphered. logsIn shows which password an account
 * takes afterwards.
 */
#include "tests/users/accountfixture.h"

#include "widgets/dbgrid.h"
#include "widgets/labelededit.h"
#include "users/usermanagementwindow.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// admin with password admin, the senior permission and a remark over two lines.
const StoredAccount kAdmin{"admin", "admin", "高级用户", "备注：\n系统管理员"};

class UserManagement : public AccountTest {
protected:
    // Also stores the window in g_userManagementWindow, which the window clears when it closes, as
    // the last test shows.
    UserManagementWindow *openAdmin() { return g_userManagementWindow = open<UserManagementWindow>(); }
    void type(const QString &name, const QString &password, const QString &permission)
    {
        w->userNameEdit->setText(name);
        w->passwordEdit->setText(password);
        w->permissionCombo->setCurrentText(permission);
    }
    // Loads the listed row that holds the name, as a click on it does.
    void clickName(const QString &name)
    {
        // Looks the name up exactly in the 用户名 column; indexOf gives -1 when it is not listed, and
        // the assertion then stops the test.
        const int row = int(Listed(w->userGrid, "用户名").indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        ClickRow(w->userGrid, row);
    }
    QStringList names() { return Listed(w->userGrid, "用户名"); }
    UserManagementWindow *w = nullptr;
};

TEST_F(UserManagement, ListsTheAccountsNewestFirstWithTheirCiphertext)
{
    // One extra account so the order shows: clerk, added last, is listed first.
    addAccount("clerk", "tea", "普通用户");
    w = openAdmin();
    EXPECT_EQ(w->windowTitle(), "用户管理");
    // A fixed size, and a title bar with a close button but no minimise or maximise button.
    EXPECT_EQ(w->size(), QSize(521, 334));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(w->userNameEdit->EditLabel()->text(), "用户名：");
    EXPECT_EQ(w->passwordEdit->EditLabel()->text(), "密    码：");
    EXPECT_EQ(w->passwordEdit->Edit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->permissionLabel->text(), "权   限：");
    EXPECT_EQ(w->permissionLabel->buddy(), w->permissionCombo);
    EXPECT_FALSE(w->permissionCombo->isEditable()); // a fixed choice of the two permissions
    // The combo starts on the ordinary permission, item 0; the senior one is item 1.
    EXPECT_EQ(w->permissionCombo->currentText(), "普通用户");
    ASSERT_EQ(w->permissionCombo->count(), 2);
    EXPECT_EQ(w->permissionCombo->itemText(1), "高级用户");
    EXPECT_EQ(w->remarkText->toPlainText(), "备注：");
    EXPECT_EQ(w->addButton->text(), "添加(&A)");
    EXPECT_EQ(w->changeButton->text(), "修改(&E)");
    EXPECT_EQ(w->deleteButton->text(), "删除(&D)");
    EXPECT_EQ(w->addUserAction->text(), "添加(&A)");
    EXPECT_EQ(w->deleteAction->text(), "删除(&D)");
    EXPECT_EQ(w->changeUserAction->text(), "修改(&E)");

    QStringList columns;
    for (const GridColumn &c : w->userGrid->Columns())
        columns << c.fieldName;
    // The record number, name, enciphered password and permission; the remark is not a column.
    EXPECT_EQ(columns, QStringList({"序号", "用户名", "密码", "权限"}));
    // 30 pixels as set, or as wide as the title when that needs more.
    EXPECT_EQ(w->userGrid->columnWidth(0), std::max(30, w->userGrid->fontMetrics().horizontalAdvance("序号") + 12));
    EXPECT_EQ(names(), QStringList({"clerk", "admin"}));
    // Every password cell is upper-case hex with an even number of digits, and never the plain
    // password.
    for (const QString &cipher : Listed(w->userGrid, "密码")) {
        EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2})+$").match(cipher).hasMatch()) << cipher.toStdString();
        EXPECT_NE(cipher, "tea");
    }
    EXPECT_EQ(Listed(w->userGrid, "权限"), QStringList({"普通用户", "高级用户"}));
}

TEST_F(UserManagement, AddStoresTheTypedPasswordEncipheredAndTheRemarkBox)
{
    w = openAdmin();
    // A quote in the password must be stored exactly as typed.
    type("clerk", "Tea'Pot", "普通用户");
    w->addButton->click();
    // Exactly one question is asked before the add, under its own caption.
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定添加此用户资料!"}));
    EXPECT_EQ(dialogs.Requests().front().caption, "提示!");
    ASSERT_EQ(accounts().size(), 2u);
    // The remark stored is the remark box's default text.
    EXPECT_EQ(accounts().back(), (StoredAccount{"clerk", "Tea'Pot", "普通用户", "备注："}));
    // An add empties the name and password boxes.
    EXPECT_EQ(w->userNameEdit->text(), "");
    EXPECT_EQ(w->passwordEdit->text(), "");
    EXPECT_EQ(w->remarkText->toPlainText(), "备注："); // the remark stays for the next one
    EXPECT_EQ(names(), QStringList({"clerk", "admin"}));
    EXPECT_TRUE(logsIn("clerk", "tea'pot")); // letter case aside, as every check
}

TEST_F(UserManagement, ANameThatExistsInAnyLetterCaseIsNotAddedTwice)
{
    w = openAdmin();
    // Three letter cases of the existing name; each one is refused.
    for (const char *name : {"admin", "ADMIN", "Admin"}) {
        dialogs.Clear();
        type(name, "other", "普通用户");
        w->addButton->click();
        EXPECT_EQ(dialogs.Texts(), QStringList({"此用户名已存在!"})) << name; // no question first
        // After the refusal, the typed name stays in its box.
        EXPECT_EQ(w->userNameEdit->text(), name);
    }
    // Nothing was added, and admin's password still works.
    ASSERT_EQ(accounts().size(), 1u);
    EXPECT_TRUE(logsIn("admin", "admin"));
}

// An empty required box asks nothing; Cancel at the question leaves everything as it was.
TEST_F(UserManagement, EmptyBoxesAndCancelChangeNothing)
{
    addAccount("clerk", "tea", "普通用户");
    w = openAdmin();
    const QString add = "是否确定添加此用户资料!", change = "是否确定修改此用户资料!",
                  remove = "是否确定删除此用户资料!";
    // Each case holds the boxes' contents, the button as a member pointer and the expected
    // question. Delete needs only a name, so its cancelled case asks even though the password is
    // empty.
    const struct {
        const char *what;
        QString name, password, permission;
        QPushButton *UserManagementWindow::*button;
        QString question; // empty: none is asked
    } cases[] = {
        {"add without a name", "", "pw", "普通用户", &UserManagementWindow::addButton, ""},
        {"add without a password", "new", "", "普通用户", &UserManagementWindow::addButton, ""},
        {"change without a name", "", "pw", "高级用户", &UserManagementWindow::changeButton, ""},
        {"delete without a name", "", "pw", "普通用户", &UserManagementWindow::deleteButton, ""},
        {"add cancelled", "new", "pw", "普通用户", &UserManagementWindow::addButton, add},
        {"change cancelled", "clerk", "pw", "高级用户", &UserManagementWindow::changeButton, change},
        {"delete cancelled", "clerk", "", "普通用户", &UserManagementWindow::deleteButton, remove},
    };
    // A snapshot of the table, compared after every case.
    const auto before = accounts();
    for (const auto &c : cases) {
        dialogs.Clear();
        // The recorder answers the question with Cancel.
        dialogs.Cancel();
        type(c.name, c.password, c.permission);
        (w->*c.button)->click();
        // A missing required box shows no dialog at all; the other cases show only their question.
        EXPECT_EQ(dialogs.Texts(), c.question.isEmpty() ? QStringList() : QStringList({c.question})) << c.what;
        EXPECT_EQ(accounts(), before) << c.what;
        // Refused or cancelled, the boxes keep what was typed.
        EXPECT_EQ(w->userNameEdit->text(), c.name) << c.what;
        EXPECT_EQ(w->passwordEdit->text(), c.password) << c.what;
        EXPECT_EQ(w->permissionCombo->currentText(), c.permission) << c.what;
    }
}

TEST_F(UserManagement, ARowClickLoadsTheAccountButLeavesThePasswordBoxEmpty)
{
    addAccount("clerk", "tea", "普通用户", "备注：\n早班");
    w = openAdmin();
    // The text typed earlier is cleared by the row click; the stored password is never put into
    // the box.
    w->passwordEdit->setText("typed before");
    clickName("clerk");
    EXPECT_EQ(w->userNameEdit->text(), "clerk");
    EXPECT_EQ(w->passwordEdit->text(), "");
    EXPECT_EQ(w->permissionCombo->currentText(), "普通用户");
    // The remark is loaded together with its line break.
    EXPECT_EQ(w->remarkText->toPlainText(), "备注：\n早班");
}

TEST_F(UserManagement, ChangeKeepsThePasswordWhenItsBoxIsEmptyAndReplacesItWhenTyped)
{
    // Per case: the password typed into the change, the one that logs in afterwards and the one
    // that no longer does. With nothing typed, tea still works; with New typed, tea fails.
    const struct {
        const char *typed;
        const char *worksAfter;
        const char *failsAfter;
    } cases[] = {{"", "tea", "new"}, {"New", "New", "tea"}};
    for (const auto &c : cases) {
        // Each round starts from a fresh clerk account with password tea.
        Run("delete from 用户管理 where 用户名='clerk'");
        addAccount("clerk", "tea", "普通用户", "备注：原来的");
        w = openAdmin();
        clickName("clerk");
        w->passwordEdit->setText(c.typed);
        w->permissionCombo->setCurrentText("高级用户");
        w->remarkText->setPlainText("备注：改了");
        w->changeButton->click();
        EXPECT_EQ(dialogs.Texts().last(), "是否确定修改此用户资料!");
        // The permission changes; the remark is not written by a change.
        EXPECT_EQ(accounts().back(), (StoredAccount{"clerk", c.worksAfter, "高级用户", "备注：原来的"})) << c.typed;
        // A change empties the name and password boxes.
        EXPECT_EQ(w->userNameEdit->text(), "");
        EXPECT_EQ(w->passwordEdit->text(), "");
        // clerk is the newest account, so it is the first row listed.
        EXPECT_EQ(Listed(w->userGrid, "权限").first(), "高级用户");
        EXPECT_TRUE(logsIn("clerk", c.worksAfter)) << c.typed;
        EXPECT_FALSE(logsIn("clerk", c.failsAfter)) << c.typed;
        // This round's window is deleted, so the next round opens a new one.
        delete w;
    }
}

TEST_F(UserManagement, DeleteRemovesOnlyTheAccountOfThatExactName)
{
    // A name full of quotes, which must be matched as one whole value.
    addAccount("x' or '1'='1", "pw", "普通用户");
    addAccount("clerk", "tea", "普通用户");
    w = openAdmin();
    w->userNameEdit->setText("x' or '1'='1");
    // Only a name is typed, since a delete needs no password.
    w->deleteButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定删除此用户资料!"}));
    EXPECT_EQ(names(), QStringList({"clerk", "admin"}));
    EXPECT_EQ(w->userNameEdit->text(), "");
    ASSERT_EQ(accounts().size(), 2u);

    // The same name typed into a change touches nothing else either.
    addAccount("o'neil", "pw", "普通用户");
    // Typed in another letter case than stored, and the change still finds o'neil.
    w->userNameEdit->setText("O'Neil");
    w->permissionCombo->setCurrentText("高级用户");
    w->changeButton->click();
    // accounts() is in the order the rows were added: 0 admin, 1 clerk, 2 o'neil. Only o'neil
    // becomes senior, and it keeps its stored lowercase name.
    EXPECT_EQ(accounts()[1].permission, "普通用户");
    EXPECT_EQ(accounts()[2], (StoredAccount{"o'neil", "pw", "高级用户", "备注："}));
}

TEST_F(UserManagement, ANameThatIsNoAccountAsksForARow)
{
    w = openAdmin();
    for (QPushButton *b : {w->changeButton, w->deleteButton}) {
        dialogs.Clear();
        // A name with no account; the click shows the choose-row notice instead of a question.
        type("nobody", "", "普通用户");
        b->click();
        EXPECT_EQ(dialogs.Texts(), QStringList({Dialogs::kChooseRow}));
    }
    EXPECT_EQ(accounts().size(), 1u);
}

TEST_F(UserManagement, NobodyIsLockedOut)
{
    addAccount("clerk", "tea", "普通用户");
    Client().currentUser = "ADMIN"; // as typed at login
    w = openAdmin();
    // Each refusal gives the permission chosen, the button clicked and the notice shown in place
    // of the question.
    const struct {
        const char *what;
        QString name, permission;
        QPushButton *UserManagementWindow::*button;
        QString notice;
    } refusals[] = {
        {"the logged-in account", "admin", "高级用户", &UserManagementWindow::deleteButton, "不能删除当前登陆的用户!"},
        {"the last senior demoted", "admin", "普通用户", &UserManagementWindow::changeButton, "不能修改最后一个高级用户的权限!"},
    };
    const auto before = accounts();
    // The logged-in account is recognised whatever case currentUser was typed in. The only senior
    // account cannot lose its permission.
    for (const auto &r : refusals) {
        dialogs.Clear();
        // Loads admin's row again before each refusal.
        clickName("admin");
        w->permissionCombo->setCurrentText(r.permission);
        (w->*r.button)->click();
        EXPECT_EQ(dialogs.Texts(), QStringList({r.notice})) << r.what; // no question is asked
        EXPECT_EQ(accounts(), before) << r.what;
    }

    // Someone else at work: the last senior still stays.
    Client().currentUser = "clerk";
    // This permission is neither ordinary nor senior, so the ordinary-user refusal does not apply
    // and the delete reaches the last-senior check.
    Client().currentPermission = "店长";
    dialogs.Clear();
    clickName("admin");
    w->deleteButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"不能删除最后一个高级用户!"}));
    EXPECT_EQ(accounts(), before);

    // With a second senior, either may go or become ordinary.
    addAccount("boss", "b", "高级用户");
    dialogs.Clear();
    clickName("admin");
    w->permissionCombo->setCurrentText("普通用户");
    w->changeButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定修改此用户资料!"}));
    // admin is ordinary now, which leaves boss as the only senior.
    EXPECT_EQ(accounts()[0].permission, "普通用户");
    dialogs.Clear();
    w->userNameEdit->setText("boss");
    w->deleteButton->click();
    // boss has become the last senior, so deleting it is refused.
    EXPECT_EQ(dialogs.Texts(), QStringList({"不能删除最后一个高级用户!"}));
}

TEST_F(UserManagement, ChangingTheLoggedInAccountHandsItsNewPermissionOverAtOnce)
{
    addAccount("boss", "b", "高级用户");
    // Typed in another letter case; after the change the current user holds the stored name.
    Client().currentUser = "Admin";
    w = openAdmin();
    clickName("admin");
    w->permissionCombo->setCurrentText("普通用户");
    w->changeButton->click();
    EXPECT_EQ(Client().currentPermission, "普通用户");
    EXPECT_EQ(Client().currentUser, "admin");
    // The permission rule was applied once, and the status panel was rewritten with the new
    // permission.
    EXPECT_EQ(permissionApplied, 1);
    EXPECT_EQ(statusPanel, "当前用户：admin  普通用户");

    // Another account's change leaves the current one alone.
    Client().currentPermission = "高级用户";
    clickName("boss");
    w->changeButton->click();
    // Still one: the change to boss did not apply a permission again.
    EXPECT_EQ(permissionApplied, 1);
    EXPECT_EQ(Client().currentPermission, "高级用户");
}

TEST_F(UserManagement, AnOrdinaryUserAtWorkChangesNothing)
{
    addAccount("clerk", "tea", "普通用户");
    Client().currentPermission = "普通用户"; // switched to while the window stayed open
    w = openAdmin();
    const auto before = accounts();
    // Each of the three buttons shows the same refusal, with no question before it.
    for (QPushButton *b : {w->addButton, w->changeButton, w->deleteButton}) {
        dialogs.Clear();
        type("clerk", "pw", "高级用户");
        b->click();
        EXPECT_EQ(dialogs.Texts(), QStringList({"普通用户不能管理用户资料!"}));
    }
    EXPECT_EQ(accounts(), before);
}

TEST_F(UserManagement, ThePopupItemsDoWhatTheButtonsDo)
{
    w = openAdmin();
    type("clerk", "tea", "普通用户");
    // The popup actions go through the buttons' steps, questions included, as the list of dialogs
    // at the end shows.
    w->addUserAction->trigger();
    EXPECT_EQ(names(), QStringList({"clerk", "admin"}));
    clickName("clerk");
    w->permissionCombo->setCurrentText("高级用户");
    w->changeUserAction->trigger();
    EXPECT_EQ(accounts().back().permission, "高级用户");
    clickName("clerk");
    w->deleteAction->trigger();
    EXPECT_EQ(names(), QStringList({"admin"}));
    EXPECT_EQ(dialogs.Texts(),
              QStringList({"是否确定添加此用户资料!", "是否确定修改此用户资料!", "是否确定删除此用户资料!"}));
}

TEST_F(UserManagement, ClosingGivesTheMainWindowBack)
{
    w = openAdmin();
    // The main window is disabled while this window is open.
    EXPECT_FALSE(main.isEnabled());
    w->close();
    EXPECT_TRUE(windowGone());
    EXPECT_TRUE(main.isEnabled());
    // Closing clears the global pointer.
    EXPECT_EQ(g_userManagementWindow, nullptr);
}

} // namespace
