/*
 * Checks what the supplier book does beyond the shared book tests. When it closes, it passes the
 * current supplier names to a static callback. It still closes when no callback is set. It also
 * works beside an open customer book without either book touching the other's list or rows. The
 * fixture resets the static callback after each test.
 */
#include "tests/contacts/contactfixture.h"

#include "contacts/supplierbook.h"
#include "contacts/customerbook.h"

namespace {

class SupplierBook : public ContactBookFixture {
protected:
    // The callback is static and captures a test's local vector, so it must be cleared before a
    // later test's book could call it.
    ~SupplierBook() override { ::SupplierBook::SupplierNamesChanged = nullptr; }
};

TEST_F(SupplierBook, ClosingGivesStockIntakeTheCurrentSupplierNames)
{
    std::vector<QStringList> calls;
    ::SupplierBook::SupplierNamesChanged = [&calls](const QStringList &names) { calls.push_back(names); };
    insert({"甲茶厂", {}, {}, {}, {}, {}, {}, {}, {}, kSupplier});
    insert({"乙客户", {}, {}, {}, {}, {}, {}, {}, {}, kCustomer});
    ::SupplierBook *b = open<::SupplierBook>();
    b->nameEdit->setText("O'Neil 茶庄");
    b->addButton->click();
    closeBook();
    ASSERT_EQ(calls.size(), 1u);
    // Called once on close, with only supplier-type rows in stored order, including the name added
    // just before and its quote kept.
    EXPECT_EQ(calls[0], QStringList({"甲茶厂", "O'Neil 茶庄"}));
    EXPECT_TRUE(main.isEnabled());
    // Closing must also leave the data module's shared user query inactive.
    EXPECT_FALSE(g_dataModule->userQuery->Active());
}

TEST_F(SupplierBook, ClosingWithoutStockIntakeStillCloses)
{
    open<::SupplierBook>();
    closeBook();
    EXPECT_TRUE(book.isNull());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(g_dataModule->userQuery->Active());
}

// The supplier book stays open beside stock intake while the customer book opens from the menu:
// each lists, loads and writes its own rows.
TEST_F(SupplierBook, TheCustomerBookOpenedBesideItLeavesItsListAndRowsAlone)
{
    insert({"甲茶厂", {}, {}, {}, {}, {}, {}, {}, {}, kSupplier});
    insert({"乙客户", {}, {}, {}, {}, {}, {}, {}, {}, kCustomer});
    ::SupplierBook *suppliers = open<::SupplierBook>();
    // The customer book is not held by the fixture's book pointer, so the test tracks it with its
    // own QPointer and deletes it itself.
    QPointer<CustomerBook> customers = new CustomerBook();
    customers->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(listedNames(suppliers), QStringList({"甲茶厂"}));
    EXPECT_EQ(listedNames(customers), QStringList({"乙客户"}));

    clickRow(suppliers, 0);
    EXPECT_EQ(suppliers->nameEdit->text(), "甲茶厂");
    suppliers->nameEdit->setText("甲茶厂二");
    suppliers->changeButton->click();
    EXPECT_EQ(rows()[0].name, "甲茶厂二");
    EXPECT_EQ(rows()[1].name, "乙客户");

    // Closes only the supplier book; the customer list must stay as it was.
    closeBook(); // the supplier book closes first; the customer book keeps its list
    EXPECT_EQ(listedNames(customers), QStringList({"乙客户"}));
    delete customers.data();
}

} // namespace
