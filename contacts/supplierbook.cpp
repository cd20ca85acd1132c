/*
 * Configures the supplier book (类型 供应商) and extends closing: after the common close it reads every
 * supplier name and passes the list to SupplierNamesChanged when that callback is set. Its edits
 * are numbered out of column order, so FieldOf maps 联系人 to edit 5 and 手机 to edit 8.
 */
#include "contacts/supplierbook.h"

#include "widgets/guards.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/datamodule.h"

#include <QAction>
#include <QPushButton>

SupplierBook *g_supplierBook = nullptr;
std::function<void(const QStringList &)> SupplierBook::SupplierNamesChanged;

namespace {

ContactBook::Config supplierBook()
{
    ContactBook::Config c;
    c.formName = QStringLiteral("Form_jh_user");
    c.caption = QStringLiteral("进货渠道管理");
    c.type = QStringLiteral("供应商");
    c.subject = QStringLiteral("渠道商信息");
    // 名称, 联系人, 电话, 手机, 传真, 开户银行, 银行账号, 地址
    c.fields = {{{1, QStringLiteral("名    称：")},
                 {5, QStringLiteral("联系人：")},
                 {2, QStringLiteral("电    话：")},
                 {8, QStringLiteral("手    机：")},
                 {3, QStringLiteral("传    真：")},
                 {4, QStringLiteral("开户银行：")},
                 {6, QStringLiteral("银行账号：")},
                 {7, QStringLiteral("地    址：")}}};
    c.nameItem = QStringLiteral("名称");
    c.rowColours = false;
    c.remarkColumn = true;
    // Every field is emptied after a change, and the remark goes back to its initial line.
    c.clearedOnChange = QStringList(ContactBook::kColumns.begin(), ContactBook::kColumns.end());
    c.remarkResetOnChange = true;
    c.deleteItem = QStringLiteral("E1");
    return c;
}

} // namespace

SupplierBook::SupplierBook(QWidget *parent) : ContactBook(supplierBook(), parent), deleteAction(DeleteItem())
{
    connect(deleteAction, &QAction::triggered, this, &SupplierBook::deleteTriggered);
}

SupplierBook::~SupplierBook()
{
    if (g_supplierBook == this)
        g_supplierBook = nullptr;
}

void SupplierBook::deleteTriggered()
{
    deleteButton->click();
}

void SupplierBook::FormClose()
{
    ContactBook::FormClose();
    // Stock intake may not be open, or the read may fail: the close goes on regardless.
    Silently([] {
        // A local query, not the book's list, so the list's current filter does not limit the
        // names.
        Query q(&g_dataModule->connection, QStringLiteral("SupplierNames"));
        q.Reopen(QStringLiteral("Select 名称 From ") + tables::Contacts + QStringLiteral(" where 类型 = '供应商'"));
        QStringList names;
        for (int r = 0; r < q.RecordCount(); ++r)
            names << q.Text(r, 0);
        // If the table has no supplier rows, names is empty and the callback still gets that empty
        // list.
        if (SupplierNamesChanged)
            SupplierNamesChanged(names);
    });
}
