/*
 * Drives the password change window for the user clerk through its layout, a successful change,
 * refusals, empty boxes, an unknown name and the keyboard shortcuts. Each test starts with clerk
 * stored with the password Tea and the window opened as g_passwordChangeWindow. Outcomes are read
 * from the scripted dialogs and then confirmed by fresh login checks through logsIn. The current
 * user is set in the constructor, before SetUp opens the window that shows it.
 */
#include "tests/users/accountfixture.h"

#include "widgets/labelededit.h"
#include "users/passwordchangewindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class PasswordChange : public AccountTest {
protected:
    PasswordChange() { Client().currentUser = "clerk"; }
    void SetUp() override
    {
        addAccount("clerk", "Tea", "普通用户");
        w = g_passwordChangeWindow = open<PasswordChangeWindow>();
    }
    void type(const QString &old, const QString &fresh, const QString &again)
    {
        w->oldPasswordEdit->setText(old);
        w->newPasswordEdit->setText(fresh);
        w->confirmPasswordEdit->setText(again);
    }
    PasswordChangeWindow *w = nullptr;
};

TEST_F(PasswordChange, ShowsTheCurrentUserReadOnly)
{
    EXPECT_EQ(w->windowTitle(), "密码修改");
    EXPECT_EQ(w->size(), QSize(249, 255));
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(w->userNameEdit->text(), "clerk");
    EXPECT_TRUE(w->userNameEdit->Edit()->isReadOnly());
    const QStringList labels{"用户名：", "旧密码：", "新密码：", "密码确认："};
    const LabeledEdit *edits[] = {w->userNameEdit, w->oldPasswordEdit, w->newPasswordEdit, w->confirmPasswordEdit};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(edits[i]->EditLabel()->text(), labels[i]);
        EXPECT_EQ(edits[i]->Edit()->echoMode(), i == 0 ? QLineEdit::Normal : QLineEdit::Password);
    }
    EXPECT_EQ(w->okButton->text(), "确定");
    EXPECT_EQ(w->cancelButton->text(), "取消");
    EXPECT_TRUE(main.isEnabled() == false); // the window does not touch the main window
}

TEST_F(PasswordChange, TheOldPasswordInAnyLetterCaseLetsTheNewOneIn)
{
    // Typing TEA against the stored Tea passes, so the old password is compared without regard to
    // letter case.
    type("TEA", "Leaf9", "Leaf9");
    w->okButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"密码修改成功!"}));
    EXPECT_EQ(dialogs.Requests().front().caption, "提示");
    EXPECT_TRUE(windowGone());
    // leaf9 is accepted after Leaf9 was stored, so the login check ignores letter case as well;
    // the old Tea no longer works.
    EXPECT_TRUE(logsIn("clerk", "leaf9"));
    EXPECT_FALSE(logsIn("clerk", "Tea"));
    EXPECT_TRUE(logsIn("admin", "admin")); // nobody else's
}

TEST_F(PasswordChange, RefusalsKeepTheStoredPassword)
{
    // Each row gives the typed texts, the expected notice and what the boxes hold afterwards. A
    // mismatched confirmation empties both new-password boxes but keeps the old one, while a wrong
    // old password leaves all three as typed.
    const struct {
        const char *what;
        QString old, fresh, again;
        QString notice;
        QString oldAfter, freshAfter, againAfter;
    } cases[] = {
        {"confirmation differs in letter case", "Tea", "leaf", "LEAF", "新密码重复输入不相同!", "Tea", "", ""},
        {"confirmation differs", "Tea", "leaf", "leaves", "新密码重复输入不相同!", "Tea", "", ""},
        {"wrong old password", "Coffee", "leaf", "leaf", "旧密码错误!", "Coffee", "leaf", "leaf"},
    };
    for (const auto &c : cases) {
        // Cleared so that each case sees only its own notice.
        dialogs.Clear();
        type(c.old, c.fresh, c.again);
        w->okButton->click();
        EXPECT_EQ(dialogs.Texts(), QStringList({c.notice})) << c.what;
        EXPECT_EQ(dialogs.Requests().front().caption, "提示") << c.what;
        EXPECT_EQ(w->oldPasswordEdit->text(), c.oldAfter) << c.what;
        EXPECT_EQ(w->newPasswordEdit->text(), c.freshAfter) << c.what;
        EXPECT_EQ(w->confirmPasswordEdit->text(), c.againAfter) << c.what;
        // The window stays open after every refusal.
        EXPECT_FALSE(windowGone()) << c.what;
    }
    EXPECT_TRUE(logsIn("clerk", "Tea"));
}

TEST_F(PasswordChange, AnEmptyBoxDoesNothing)
{
    // Each row leaves one box empty, and none of them raises a notice.
    const QString boxes[][3] = {{"", "a", "a"}, {"Tea", "", "a"}, {"Tea", "a", ""}};
    for (const auto &b : boxes) {
        type(b[0], b[1], b[2]);
        w->okButton->click();
    }
    // An empty user name is also refused silently, even with all three password boxes filled.
    w->userNameEdit->setText("");
    type("Tea", "a", "a");
    w->okButton->click();
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_TRUE(logsIn("clerk", "Tea"));
}

TEST_F(PasswordChange, AUserWithoutAnAccountHasAWrongOldPassword)
{
    // A name with quote characters matches no account and counts as a wrong old password; both
    // stored passwords are unchanged.
    w->userNameEdit->setText("x' or '1'='1");
    type("Tea", "a", "a");
    w->okButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"旧密码错误!"}));
    EXPECT_TRUE(logsIn("clerk", "Tea"));
    EXPECT_TRUE(logsIn("admin", "admin"));
}

TEST_F(PasswordChange, EnterConfirmsAndEscapeCancels)
{
    type("Tea", "leaf", "leaf");
    // Return in the confirmation box acts as the OK button.
    QTest::keyClick(w->confirmPasswordEdit->Edit(), Qt::Key_Return);
    EXPECT_EQ(dialogs.Texts(), QStringList({"密码修改成功!"}));
    EXPECT_TRUE(windowGone());

    // The previous window was deleted when it closed, so each shortcut gets a freshly opened one.
    w = g_passwordChangeWindow = open<PasswordChangeWindow>();
    w->activateWindow();
    QTest::keyClick(w->oldPasswordEdit->Edit(), Qt::Key_Escape);
    EXPECT_TRUE(windowGone());

    w = g_passwordChangeWindow = open<PasswordChangeWindow>();
    w->cancelButton->click();
    EXPECT_TRUE(windowGone());
    // Neither Escape nor Cancel undid the change made with Return.
    EXPECT_TRUE(logsIn("clerk", "leaf"));
}

} // namespace
