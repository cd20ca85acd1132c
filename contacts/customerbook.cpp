/*
 * Sets up the customer book: a ContactBook configured for 类型 客户, with its edits numbered in column
 * order and the customer-kind choice. The popup's delete item is wired to the delete button. The
 * destructor clears the global pointer only while it still points at this instance.
 */
#include "contacts/customerbook.h"

#include <QAction>
#include <QPushButton>

CustomerBook *g_customerBook = nullptr;

namespace {

ContactBook::Config customerBook()
{
    ContactBook::Config c;
    c.formName = QStringLiteral("Form_uses");
    c.caption = QStringLiteral("客户管理");
    c.type = QStringLiteral("客户");
    c.subject = QStringLiteral("客户资料");
    // 名称, 联系人, 电话, 手机, 传真, 开户银行, 银行账号, 地址
    c.fields = {{{1, QStringLiteral("客户名称：")},
                 {2, QStringLiteral("联系人：")},
                 {3, QStringLiteral("电    话：")},
                 {4, QStringLiteral("手    机：")},
                 {5, QStringLiteral("传    真：")},
                 {6, QStringLiteral("开户银行：")},
                 {7, QStringLiteral("银行账号：")},
                 {8, QStringLiteral("地    址：")}}};
    c.nameItem = QStringLiteral("客户名称");
    c.narrowNumbersOnShow = true;
    // After a change only name and contact are emptied; the rest stays on screen.
    c.clearedOnChange = {QStringLiteral("名称"), QStringLiteral("联系人")};
    c.keptOnDelete = {QStringLiteral("地址")};
    c.deleteItem = QStringLiteral("D1");
    c.customerKind = true;
    return c;
}

} // namespace

// DeleteItem() is created by the base constructor, which runs first, so deleteAction is valid when
// it is connected.
CustomerBook::CustomerBook(QWidget *parent) : ContactBook(customerBook(), parent), deleteAction(DeleteItem())
{
    connect(deleteAction, &QAction::triggered, this, &CustomerBook::deleteTriggered);
}

CustomerBook::~CustomerBook()
{
    if (g_customerBook == this)
        g_customerBook = nullptr;
}

// Clicking the button sends the popup through deleteClicked, with its checks and confirmation.
void CustomerBook::deleteTriggered()
{
    deleteButton->click();
}
