/*
 * Tests the user switch window over the AccountTest fixture, which starts with admin logged in as
 * senior and records how often a permission is applied and what the status panel shows. SetUp adds
 * two accounts and opens the window. A failed login changes nothing and keeps the window open. A
 * successful one takes the stored name and permission, applies the permission once and closes the
 * window.
 */
#include "tests/users/accountfixture.h"

#include "widgets/labelededit.h"
#include "users/userswitchwindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class UserSwitch : public AccountTest {
protected:
    void SetUp() override
    {
        // Stored in mixed case, so logins typed in other cases can be checked against the stored
        // name.
        addAccount("Clerk", "Tea", "普通用户");
        addAccount("boss", "b", "店长");
        w = g_userSwitchWindow = open<UserSwitchWindow>();
    }
    UserSwitchWindow *w = nullptr;
};

TEST_F(UserSwitch, OffersEveryAccountAndShowsTheLast)
{
    EXPECT_EQ(w->windowTitle(), "用户切换");
    EXPECT_EQ(w->size(), QSize(225, 187));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(w->userNameLabel->text(), "用户名：");
    EXPECT_EQ(w->userNameLabel->buddy(), w->userNameCombo);
    EXPECT_EQ(w->passwordEdit->EditLabel()->text(), "密  码：");
    EXPECT_EQ(w->passwordEdit->Edit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w->loginButton->text(), "登陆");
    EXPECT_EQ(w->cancelButton->text(), "取消");
    QStringList names;
    for (int i = 0; i < w->userNameCombo->count(); ++i)
        names << w->userNameCombo->itemText(i);
    EXPECT_EQ(w->userNameCombo->currentText(), names.last()); // in the order the table gives them
    names.sort();
    // Sorted, since only the set of names is fixed, not their order.
    EXPECT_EQ(names, QStringList({"Clerk", "admin", "boss"}));
}

TEST_F(UserSwitch, AWrongOrEmptyPasswordSwitchesNothing)
{
    const struct {
        QString name, password;
    } cases[] = {{"Clerk", ""}, {"Clerk", "coffee"}, {"nobody", "Tea"}, {"x' or '1'='1", "Tea"}};
    // An empty password, a wrong one, an unknown name and a name full of quotes all give the same
    // notice.
    for (const auto &c : cases) {
        dialogs.Clear();
        w->userNameCombo->setEditText(c.name);
        w->passwordEdit->setText(c.password);
        w->loginButton->click();
        EXPECT_EQ(dialogs.Texts(), QStringList({"登陆密码错误!"})) << c.name.toStdString();
        EXPECT_EQ(dialogs.Requests().front().caption, "提示");
        // The password box is emptied after each failure.
        EXPECT_EQ(w->passwordEdit->text(), "");
        EXPECT_FALSE(windowGone());
    }
    EXPECT_EQ(Client().currentUser, "admin");
    EXPECT_EQ(Client().currentPermission, "高级用户");
    // Nothing was applied, and the status panel was never written.
    EXPECT_EQ(permissionApplied, 0);
    EXPECT_TRUE(statusPanel.isEmpty());
}

TEST_F(UserSwitch, TheAccountTakesOverWithItsStoredNameAndPermission)
{
    w->userNameCombo->setEditText("CLERK");
    w->passwordEdit->setText("tEA");
    // Return in the password box logs in just as the button does.
    QTest::keyClick(w->passwordEdit->Edit(), Qt::Key_Return);
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_TRUE(windowGone());
    // The stored name Clerk, not the typed CLERK.
    EXPECT_EQ(Client().currentUser, "Clerk");
    EXPECT_EQ(Client().currentPermission, "普通用户");
    EXPECT_EQ(permissionApplied, 1);
    EXPECT_EQ(statusPanel, "当前用户：Clerk  普通用户");
}

TEST_F(UserSwitch, CancelAndEscapeCloseIt)
{
    w->cancelButton->click();
    EXPECT_TRUE(windowGone());
    // Opened again for the Escape case.
    w = g_userSwitchWindow = open<UserSwitchWindow>();
    QTest::keyClick(w->passwordEdit->Edit(), Qt::Key_Escape);
    EXPECT_TRUE(windowGone());
    EXPECT_EQ(Client().currentUser, "admin");
}

} // namespace
