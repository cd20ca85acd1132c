// Permission texts are read trimmed, the user window offers exactly the two permissions, and
// its actions are refused at the press once an ordinary user is at work.

#include "tests/users/accountfixture.h"

#include "widgets/dbgrid.h"
#include "widgets/labelededit.h"
#include "users/usermanagementwindow.h"

#include <QComboBox>
#include <QPushButton>

namespace {

// One permission text and whether it must count as ordinary.
struct PermissionText {
    const char *text;
    bool ordinary;
};

class PermissionTexts : public ::testing::TestWithParam<PermissionText> {};

TEST_P(PermissionTexts, AreComparedTrimmed)
{
    EXPECT_EQ(IsOrdinaryUser(QString::fromUtf8(GetParam().text)), GetParam().ordinary) << GetParam().text;
}

// Leading and trailing whitespace, including a tab, is ignored. A blank inside the text, a shorter
// text or an empty text is not ordinary.
INSTANTIATE_TEST_SUITE_P(Texts, PermissionTexts,
                         ::testing::Values(PermissionText{"普通用户", true}, PermissionText{"普通用户 ", true},
                                           PermissionText{" 普通用户\t", true}, PermissionText{"高级用户", false},
                                           PermissionText{"", false}, PermissionText{"普通", false},
                                           PermissionText{"普通 用户", false}));

class PermissionChoice : public AccountTest {
protected:
    // Stores the newly opened window in both the member and the global.
    UserManagementWindow *openAdmin() { return w = g_userManagementWindow = open<UserManagementWindow>(); }
    void clickName(const QString &name)
    {
        // Looks the row up in the grid's name column; a missing name fails the test before any
        // click.
        const int row = int(Listed(w->userGrid, "用户名").indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        ClickRow(w->userGrid, row);
    }
    UserManagementWindow *w = nullptr;
};

TEST_F(PermissionChoice, IsAFixedChoiceOfTheTwoPermissions)
{
    openAdmin();
    EXPECT_FALSE(w->permissionCombo->isEditable());
    QStringList items;
    for (int i = 0; i < w->permissionCombo->count(); ++i)
        items << w->permissionCombo->itemText(i);
    EXPECT_EQ(items, QStringList({"普通用户", "高级用户"}));
    // A new entry starts with the ordinary permission selected.
    EXPECT_EQ(w->permissionCombo->currentText(), "普通用户");
}

TEST_F(PermissionChoice, AStoredVariantShowsAsTheRightsItGives)
{
    // These stored permissions fall outside the two fixed texts: one has a trailing blank, the
    // other is unknown.
    addAccount("blank", "pw", "普通用户 ");
    addAccount("boss", "pw", "店长");
    openAdmin();
    clickName("blank");
    EXPECT_EQ(w->permissionCombo->currentText(), "普通用户");
    clickName("boss");
    // The unknown text shows as senior, since only a trimmed match of the ordinary text counts as
    // ordinary.
    EXPECT_EQ(w->permissionCombo->currentText(), "高级用户");
    // A change stores one of the two values.
    w->passwordEdit->setText("pw");
    w->changeButton->click();
    // After the change, the last account, boss, holds the exact senior text instead of its old
    // value.
    EXPECT_EQ(accounts().back().permission, "高级用户");
}

TEST_F(PermissionChoice, AnOrdinaryUserWithATrailingBlankCannotManageAccounts)
{
    addAccount("clerk", "tea", "普通用户");
    openAdmin();
    const auto before = accounts();
    // clerk becomes the current user with a trailing-blank ordinary permission after the window is
    // already open. That way all three buttons must check at the press.
    TakeOverAccount({-1, "clerk", QString(), "普通用户 "});
    w->userNameEdit->setText("new");
    w->passwordEdit->setText("pw");
    w->addButton->click(); // 添加
    clickName("clerk");
    w->changeButton->click(); // 修改
    w->deleteButton->click(); // 删除
    EXPECT_EQ(dialogs.Texts(), QStringList({"普通用户不能管理用户资料!", "普通用户不能管理用户资料!",
                                            "普通用户不能管理用户资料!"}));
    // No account row changed.
    EXPECT_EQ(accounts(), before);
}

TEST_F(PermissionChoice, TheLastSeniorIsKeptWhateverBlanksSurroundItsPermission)
{
    // The only senior account gets blanks around its permission.
    Run("UPDATE 用户管理 SET 权限 = ' 高级用户 ' WHERE 用户名 = 'admin'");
    addAccount("clerk", "tea", "普通用户");
    openAdmin();
    clickName("admin");
    w->permissionCombo->setCurrentText("普通用户");
    w->changeButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"不能修改最后一个高级用户的权限!"}));
    // The refusal leaves the stored text as it was, blanks included.
    EXPECT_EQ(accounts().front().permission, " 高级用户 ");
}

} // namespace
