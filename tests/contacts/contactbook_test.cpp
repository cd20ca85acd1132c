/*
 * Drives the supplier and customer contact books through the same tests, each parameterised by a
 * BookCase that records where the two screens differ. Each test writes rows straight into 通讯管理
 * with insert(), opens the book, clicks its rows and buttons, and then compares the table
 * (rows()), the fields (shown()) and the list (listedNames()) with what is expected. The scripted
 * dialogs record every question and notice, and they answer each confirmation unless Cancel() is
 * set first. Later tests check how the screen registry opens both books, and the customer-kind
 * combo that only the customer book has.
 */
#include "tests/contacts/contactfixture.h"

#include "app/screenregistry.h"
#include "app/screens.h"
#include "contacts/supplierbook.h"
#include "contacts/customerbook.h"
#include "datalayer/textmatch.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// Selects which book openBook() creates and which global pointer it sets.
enum class Kind { Supplier, Customer };

// What tells the two books apart, written down from the screens' description.
struct BookCase {
    // Used as the test-name suffix, both by PrintTo and by the INSTANTIATE_TEST_SUITE_P lambda.
    const char *name;
    Kind kind;
    // The 类型 value the book writes into each row it adds; sample() and the expected rows carry it
    // so they compare equal to rows().
    QString type;
    QString caption;
    // Goes into the confirmation text that question() builds.
    QString subject;
    // The second item of the filter combo, after 全部 and before 联系人.
    QString nameItem;
    // The object name of the popup menu's delete action.
    QString deleteItem;
    // The field of each column of 通讯管理, in the order 名称 联系人 电话 手机 传真 开户银行 银行账号 地址.
    std::array<const char *, 8> edits;
    // The expected label texts, in the same order as edits.
    std::array<const char *, 8> labels;
    bool rowColours;
    bool remarkColumn;
    // Holds kAll names. After a change, each field named here is expected to be empty.
    QStringList clearedByChange; // the other fields keep their texts
    bool remarkResetByChange;    // else it keeps its text
    // Holds kAll names. After a delete, each field named here is expected to keep its text, and
    // every other field is expected to be empty.
    QStringList keptByDelete;
};

// Lets gtest print a case by its name instead of dumping the struct.
void PrintTo(const BookCase &c, std::ostream *os)
{
    *os << c.name;
}

// The column order shared by edits, labels and the Contact field pointers in the change test.
const QStringList kAll{"名称", "联系人", "电话", "手机", "传真", "开户银行", "银行账号", "地址"};

// The supplier's edits are not numbered in column order: LabeledEdit5 holds 联系人 and LabeledEdit8
// holds 手机. The supplier row expects a change to empty all eight fields and reset the remark, and
// a delete to keep nothing. The customer row expects a change to empty only 名称 and 联系人, and a
// delete to keep 地址.
const BookCase kBooks[] = {
    {"Supplier", Kind::Supplier, kSupplier, "进货渠道管理", "渠道商信息", "名称", "E1",
     {"LabeledEdit1", "LabeledEdit5", "LabeledEdit2", "LabeledEdit8", "LabeledEdit3", "LabeledEdit4", "LabeledEdit6",
      "LabeledEdit7"},
     {"名    称：", "联系人：", "电    话：", "手    机：", "传    真：", "开户银行：", "银行账号：", "地    址："},
     false, true, kAll, true, {}},
    {"Customer", Kind::Customer, kCustomer, "客户管理", "客户资料", "客户名称", "D1",
     {"LabeledEdit1", "LabeledEdit2", "LabeledEdit3", "LabeledEdit4", "LabeledEdit5", "LabeledEdit6", "LabeledEdit7",
      "LabeledEdit8"},
     {"客户名称：", "联系人：", "电    话：", "手    机：", "传    真：", "开户银行：", "银行账号：", "地    址："},
     true, false, {"名称", "联系人"}, false, {"地址"}},
};

// Adds parameter-aware helpers on top of ContactBookFixture.
class Books : public ContactBookFixture, public ::testing::WithParamInterface<BookCase> {
protected:
    // The global is set here, not by the book, so ClosingGivesTheMainWindowBackAndUnbindsTheList
    // can check that closing clears it.
    ContactBook *openBook()
    {
        // As the main window opens them: the global names the newest.
        if (GetParam().kind == Kind::Supplier)
            return g_supplierBook = open<SupplierBook>();
        return g_customerBook = open<CustomerBook>();
    }
    // Every field is filled, and the remark spans two lines, so a field loaded from the wrong
    // column shows up as a mismatch.
    Contact sample(const QString &name = "茶源行") const
    {
        return {name, "王五", "0595-1234567", "13800000001", "0595-7654321", "农业银行", "6228 0001", "安溪县城厢镇",
                "备注：\n老客户", GetParam().type};
    }
    // A row written behind the book's back, then listed and loaded into the fields.
    ContactBook *openWithLoadedRow()
    {
        // The row is inserted before the book opens, so it appears in the list that is built on
        // open.
        insert(sample());
        ContactBook *b = openBook();
        // Clicking row 0 loads it into the fields and makes it the selected record that change and
        // delete use.
        clickRow(b, 0);
        EXPECT_EQ(shown(b).name, sample().name);
        return b;
    }
    // With the supplier case and verb 添加, this gives 是否确定添加此渠道商信息!.
    QString question(const char *verb) const { return QString("是否确定") + verb + "此" + GetParam().subject + "!"; }
    // Button1 to Button4 are add, change, delete and search, as the text checks in the first test
    // show.
    static QPushButton *button(ContactBook *b, int n) { return b->findChild<QPushButton *>(QString("Button%1").arg(n)); }
};

TEST_P(Books, ShowsItsOwnControlsAndOnlyItsOwnContacts)
{
    const BookCase &c = GetParam();
    // One row of each type, so the final check proves that each book lists only rows of its own
    // type when it opens.
    insert({"甲供应商", {}, {}, {}, {}, {}, {}, {}, {}, kSupplier});
    insert({"乙客户", {}, {}, {}, {}, {}, {}, {}, {}, kCustomer});
    ContactBook *b = openBook();
    EXPECT_EQ(b->windowTitle(), c.caption);
    // Top-level window that stays on top and has only a close box. WA_DeleteOnClose is what lets
    // closeBook() leave the QPointer null.
    EXPECT_EQ(b->parentWidget(), nullptr);
    EXPECT_TRUE(b->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(b->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(b->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(b->testAttribute(Qt::WA_DeleteOnClose));
    // Each column's edit is found by its object name and must carry that book's label text.
    for (size_t i = 0; i < kAll.size(); ++i) {
        auto *edit = b->findChild<LabeledEdit *>(c.edits[i]);
        ASSERT_NE(edit, nullptr) << c.edits[i];
        EXPECT_EQ(edit->EditLabel()->text(), QString(c.labels[i])) << c.edits[i];
    }
    // A new book's remark box starts with the remark heading alone.
    EXPECT_EQ(b->findChild<QPlainTextEdit *>("memo1")->toPlainText(), "备注：");
    EXPECT_EQ(button(b, 1)->text(), "添加(&A)");
    EXPECT_EQ(button(b, 2)->text(), "修改(&E)");
    EXPECT_EQ(button(b, 3)->text(), "删除(&D)");
    EXPECT_EQ(button(b, 4)->text(), "查询");
    auto *choice = b->findChild<QComboBox *>("ComboBox7");
    EXPECT_EQ(choice->currentText(), "全部");
    QStringList items;
    for (int i = 0; i < choice->count(); ++i)
        items << choice->itemText(i);
    EXPECT_EQ(items, QStringList({"全部", c.nameItem, "联系人"}));
    ASSERT_NE(b->findChild<QLineEdit *>("Edit1"), nullptr);
    auto *item = b->findChild<QAction *>(c.deleteItem);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "删除(&D)");
    // Only the customer book colours its rows, and only the supplier book lists a 备注 column.
    EXPECT_EQ(b->contactGrid->RowColours(), c.rowColours);
    EXPECT_EQ(b->contactGrid->ColumnIndex("备注") >= 0, c.remarkColumn);
    EXPECT_EQ(b->contactGrid->ColumnIndex("序号"), 0);
    EXPECT_EQ(listedNames(b), QStringList({c.kind == Kind::Supplier ? "甲供应商" : "乙客户"}));
}

// Only the name is typed, so every other column is stored as an empty string, and the remark is
// stored as the heading that the memo starts with.
TEST_P(Books, AddingOnlyANameStoresEmptyTextsAndTheRemarkLine)
{
    ContactBook *b = openBook();
    b->nameEdit->setText("茶源行");
    b->addButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({question("添加")}));
    EXPECT_EQ(dialogs.Requests().at(0).caption, "提示!");
    const std::vector<Contact> expected{{"茶源行", "", "", "", "", "", "", "", "备注：", GetParam().type}};
    EXPECT_EQ(rows(), expected);
    // After adding, the fields are emptied and the memo goes back to its heading. Type is empty
    // here because shown() never reads it.
    EXPECT_EQ(shown(b), (Contact{"", "", "", "", "", "", "", "", "备注：", ""}));
    EXPECT_EQ(listedNames(b), QStringList({"茶源行"}));
}

// The book does not refuse duplicates: the same contact added twice gives two identical rows.
TEST_P(Books, AddingStoresEveryFieldAndTheSameNameTwiceIsListedTwice)
{
    ContactBook *b = openBook();
    for (int i = 0; i < 2; ++i) {
        fill(b, sample());
        b->addButton->click();
    }
    EXPECT_EQ(rows(), std::vector<Contact>(2, sample()));
    EXPECT_EQ(listedNames(b), QStringList({"茶源行", "茶源行"}));
}

TEST_P(Books, LoadingARowPutsEachColumnIntoItsOwnField)
{
    const BookCase &c = GetParam();
    insert(sample());
    ContactBook *b = openBook();
    clickRow(b, 0);
    const QStringList values{sample().name, sample().person, sample().phone, sample().mobile,
                             sample().fax,  sample().bank,   sample().account, sample().address};
    for (size_t i = 0; i < kAll.size(); ++i)
        EXPECT_EQ(b->findChild<LabeledEdit *>(c.edits[i])->text(), values[int(i)]) << kAll[int(i)].toStdString();
    EXPECT_EQ(b->memo1->toPlainText(), sample().remark);
    // A non-empty selected record is what lets change and delete act without the "select a row
    // first" notice.
    EXPECT_FALSE(b->SelectedRecord().isEmpty());
}

TEST_P(Books, ChangeWritesEveryFieldKeepsTheTypeAndEmptiesWhatTheBookEmpties)
{
    ContactBook *b = openWithLoadedRow();
    // Every field differs from sample(), so a column that is not written back is caught by the
    // rows() check.
    const Contact changed{"茶源行二号", "李四", "1", "2", "3", "工商银行", "4", "泉州", "备注：改", GetParam().type};
    fill(b, changed);
    b->changeButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({question("修改")}));
    EXPECT_EQ(rows(), std::vector<Contact>({changed}));

    // Builds what the fields should show after the change: type is always empty in shown(), and
    // then each column in clearedByChange is emptied. For the customer case, 名称 and 联系人 end empty,
    // the other six keep the changed values, and the remark stays 备注：改.
    Contact expected = changed;
    expected.type.clear();
    QString *fields[] = {&expected.name, &expected.person, &expected.phone,   &expected.mobile,
                         &expected.fax,  &expected.bank,   &expected.account, &expected.address};
    for (int i = 0; i < kAll.size(); ++i)
        if (GetParam().clearedByChange.contains(kAll[i]))
            fields[i]->clear();
    if (GetParam().remarkResetByChange)
        expected.remark = "备注：";
    EXPECT_EQ(shown(b), expected);
    EXPECT_EQ(listedNames(b), QStringList({"茶源行二号"}));

    // The change used the loaded row: a second one must load it again.
    fill(b, sample("第三个名字"));
    dialogs.Clear();
    b->changeButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"请先在列表中选择一条记录!"}));
    EXPECT_EQ(rows(), std::vector<Contact>({changed}));
}

TEST_P(Books, DeleteRemovesTheRowAndEmptiesWhatTheBookEmpties)
{
    ContactBook *b = openWithLoadedRow();
    // This row is added after the book listed its contents. It appears in the list afterwards only
    // because the delete refreshes the list.
    insert({"留下", {}, {}, {}, {}, {}, {}, {}, {}, GetParam().type});
    b->deleteButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({question("删除")}));
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows().at(0).name, "留下");
    for (const QString &column : kAll) {
        const bool kept = GetParam().keptByDelete.contains(column);
        // For the supplier, every field is expected empty. For the customer, only 地址 is expected
        // to keep its text.
        EXPECT_EQ(b->FieldOf(column)->text().isEmpty(), !kept) << column.toStdString();
    }
    // After a delete the memo is fully empty, not reset to its heading as it is after an add.
    EXPECT_EQ(b->memo1->toPlainText(), "");
    EXPECT_EQ(listedNames(b), QStringList({"留下"}));
}

TEST_P(Books, ThePopupItemDeletesTheLoadedRow)
{
    ContactBook *b = openWithLoadedRow();
    b->findChild<QAction *>(GetParam().deleteItem)->trigger();
    EXPECT_EQ(dialogs.Texts(), QStringList({question("删除")}));
    EXPECT_TRUE(rows().empty());
}

// For each of add, change and delete, an empty name shows no dialog and writes nothing. The table
// is emptied and the book destroyed at the end of each round, so the next openWithLoadedRow()
// again starts from exactly one row.
TEST_P(Books, AnEmptyNameDoesNothing)
{
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        ContactBook *b = openWithLoadedRow();
        b->nameEdit->setText("");
        button(b, n)->click();
        EXPECT_TRUE(dialogs.Requests().empty());
        EXPECT_EQ(rows(), std::vector<Contact>({sample()}));
        ASSERT_TRUE(RunSQL("delete from 通讯管理", conn()));
        delete book.data();
    }
}

// Cancel() is scripted before the click, so the single confirmation is answered no. Neither the
// table nor the typed fields may change.
TEST_P(Books, CancelAtTheQuestionWritesNothing)
{
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        ContactBook *b = openWithLoadedRow();
        b->nameEdit->setText("别的名字");
        const Contact before = shown(b);
        dialogs.Clear();
        dialogs.Cancel();
        button(b, n)->click();
        EXPECT_EQ(dialogs.Count(Dialogs::Kind::Confirm), 1);
        EXPECT_EQ(rows(), std::vector<Contact>({sample()}));
        EXPECT_EQ(shown(b), before);
        ASSERT_TRUE(RunSQL("delete from 通讯管理", conn()));
        delete book.data();
    }
}

// No row is clicked, so there is no selected record. Both change and delete must show one notice,
// write nothing, and keep the typed name.
TEST_P(Books, AChangeOrDeleteBeforeAnyRowWasLoadedIsReported)
{
    struct Case {
        int button;
        QString notice;
    };
    // The shared notice, as on every other screen.
    const Case cases[] = {{2, "请先在列表中选择一条记录!"}, {3, "请先在列表中选择一条记录!"}};
    insert(sample());
    ContactBook *b = openBook();
    fill(b, sample("新名字"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        dialogs.Clear();
        button(b, c.button)->click();
        ASSERT_EQ(dialogs.Requests().size(), 1u);
        EXPECT_EQ(dialogs.Requests()[0].kind, Dialogs::Kind::Notice);
        EXPECT_EQ(dialogs.Requests()[0].caption, "提示!");
        EXPECT_EQ(dialogs.Requests()[0].text, c.notice);
        EXPECT_EQ(rows(), std::vector<Contact>({sample()}));
        EXPECT_EQ(shown(b).name, "新名字");
    }
}

// A trigger makes the engine abort the one kind of write that the pressed button performs. The
// error box must carry the engine's message, the table must be unchanged, and the typed fields
// must be kept.
TEST_P(Books, AWriteTheEngineRefusesShowsItsReasonAndKeepsTheFields)
{
    struct Case {
        const char *event;
        int button;
    };
    const Case cases[] = {{"INSERT", 1}, {"UPDATE", 2}, {"DELETE", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.event);
        ContactBook *b = openWithLoadedRow();
        conn().ExecuteNative(QString("CREATE TRIGGER refuse BEFORE %1 ON 通讯管理 BEGIN SELECT RAISE(ABORT,'磁盘已满'); END")
                                 .arg(c.event));
        fill(b, sample("新名字"));
        dialogs.Clear();
        button(b, c.button)->click();
        ASSERT_EQ(dialogs.Count(Dialogs::Kind::Error), 1);
        EXPECT_TRUE(dialogs.Requests().back().text.contains("磁盘已满")) << dialogs.Requests().back().text.toStdString();
        EXPECT_EQ(rows(), std::vector<Contact>({sample()}));
        Contact expected = sample("新名字");
        // shown() never fills type, so the expected contact drops it too.
        expected.type.clear();
        EXPECT_EQ(shown(b), expected);
        // The trigger must go before the cleanup delete; otherwise, in the DELETE round, the
        // cleanup itself would be refused.
        conn().ExecuteNative("DROP TRIGGER refuse");
        ASSERT_TRUE(RunSQL("delete from 通讯管理", conn()));
        delete book.data();
    }
}

// The loaded row is deleted behind the book's back. Both change and delete must report it gone,
// reload an empty list, drop the selection, and keep what was typed.
TEST_P(Books, AChangeOrDeleteOfARowDeletedMeanwhileIsReportedAndKeepsTheFields)
{
    for (const bool change : {true, false}) {
        SCOPED_TRACE(change ? "修改" : "删除");
        ContactBook *b = openWithLoadedRow();
        ASSERT_TRUE(RunSQL("delete from 通讯管理", conn()));
        fill(b, sample("新名字"));
        dialogs.Clear();
        (change ? b->changeButton : b->deleteButton)->click();
        EXPECT_EQ(dialogs.Texts().last(), "所选记录已不存在，请在列表中重新选择!");
        EXPECT_TRUE(rows().empty());
        EXPECT_EQ(shown(b).name, "新名字");
        EXPECT_TRUE(listedNames(b).isEmpty());
        EXPECT_TRUE(b->SelectedRecord().isEmpty());
        // Closed through the close event, so the next round opens a fresh book and the globals are
        // reset.
        closeBook();
    }
}

// Quotes appear in the name, the contact and the remark. The remark also contains statement-like
// text, which must be stored as plain text.
TEST_P(Books, QuotesInTextsAreStoredFilteredAndReadBack)
{
    ContactBook *b = openBook();
    Contact obrien = sample("O'Brien");
    obrien.person = "D'Arcy";
    obrien.remark = "备注：it's '; drop table 通讯管理; --";
    fill(b, obrien);
    b->addButton->click();
    EXPECT_EQ(rows(), std::vector<Contact>({obrien}));

    struct Case {
        int item;
        QString value;
    };
    // Item 1 filters on the name and item 2 on the contact, and both must match text that contains
    // a quote.
    for (const Case &c : {Case{1, "O'Brien"}, Case{2, "D'Arcy"}}) {
        b->filterCombo->setCurrentIndex(c.item);
        b->filterEdit->setText(c.value);
        b->searchButton->click();
        EXPECT_EQ(listedNames(b), QStringList({"O'Brien"})) << c.item;
    }
    clickRow(b, 0);
    obrien.type.clear();
    EXPECT_EQ(shown(b), obrien);
    // A change whose name has a quote and an ampersand must be written as typed.
    b->nameEdit->setText("O'Brien & Sons");
    b->changeButton->click();
    EXPECT_EQ(rows().at(0).name, "O'Brien & Sons");
}

// IDs 1 to 4 follow the insert order, and a search lists by ID descending. So the 全部 case gives
// 甲(王五), 丙, 乙, 甲(供应商), taking rows of both types whatever the value typed.
TEST_P(Books, TheFilterCoversBothKindsNewestFirst)
{
    insert({"甲", "张三", {}, {}, {}, {}, {}, {}, {}, kSupplier});
    insert({"乙", "李四", {}, {}, {}, {}, {}, {}, {}, kCustomer});
    insert({"丙", "张三", {}, {}, {}, {}, {}, {}, {}, kCustomer});
    insert({"甲", "王五", {}, {}, {}, {}, {}, {}, {}, kCustomer});
    ContactBook *b = openBook();
    struct Case {
        int item;
        QString value;
        QStringList names;
    };
    const Case cases[] = {
        {0, "", {"甲", "丙", "乙", "甲"}},
        {0, "whatever", {"甲", "丙", "乙", "甲"}},
        {1, "甲", {"甲", "甲"}},
        {2, "张三", {"丙", "甲"}},
        {1, "没有", {}},
    };
    for (const Case &c : cases) {
        b->filterCombo->setCurrentIndex(c.item);
        b->filterEdit->setText(c.value);
        b->searchButton->click();
        EXPECT_EQ(listedNames(b), c.names) << c.item << " " << c.value.toStdString();
        // 30 pixels as set, or as wide as the title when that needs more.
        EXPECT_EQ(b->contactGrid->columnWidth(0), std::max(30, b->contactGrid->fontMetrics().horizontalAdvance("序号") + 12));
    }
}

// 西湖茶庄 holds 茶庄, yet searching 茶庄 lists only the exact name. A partial match is made, and the
// notice shown, only when no name matches exactly.
TEST_P(Books, APartOfANameListsTheContactsHoldingItAndSaysSo)
{
    insert({"西湖茶庄", "张三丰", {}, {}, {}, {}, {}, {}, {}, kCustomer});
    insert({"茶庄", "李四", {}, {}, {}, {}, {}, {}, {}, kSupplier});
    insert({"悦来客栈", "王五", {}, {}, {}, {}, {}, {}, {}, kCustomer});
    ContactBook *b = openBook();
    const QLabel *notice = b->findChild<QLabel *>("ComboBox7Notice");
    ASSERT_NE(notice, nullptr);
    struct Case {
        int item;
        QString value;
        QStringList names;
        bool partial;
    };
    const Case cases[] = {
        {1, "茶庄", {"茶庄"}, false},            // a whole name lists only itself
        {1, "西湖", {"西湖茶庄"}, true},
        {2, "张三", {"西湖茶庄"}, true},
        {1, "50%_", {}, false},                  // typed wildcards are taken literally
    };
    for (const Case &c : cases) {
        b->filterCombo->setCurrentIndex(c.item);
        b->filterEdit->setText(c.value);
        b->searchButton->click();
        EXPECT_EQ(listedNames(b), c.names) << c.value.toStdString();
        EXPECT_EQ(notice->isVisible(), c.partial) << c.value.toStdString();
        if (c.partial)
            EXPECT_EQ(notice->toolTip().isEmpty() ? notice->text() : notice->toolTip(), PartialMatchNotice(c.value));
    }
}

// The fixture starts with the main window disabled, as opening a book leaves it. Closing must
// enable it again, destroy the book and clear both global pointers.
TEST_P(Books, ClosingGivesTheMainWindowBackAndUnbindsTheList)
{
    openBook();
    ASSERT_NE(GetParam().kind == Kind::Supplier ? static_cast<QWidget *>(g_supplierBook) : g_customerBook, nullptr);
    ASSERT_FALSE(main.isEnabled());
    closeBook();
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(book.isNull());
    EXPECT_EQ(g_supplierBook, nullptr);
    EXPECT_EQ(g_customerBook, nullptr);
}

// Names the instances after BookCase::name, giving ContactBook/Books.X/Supplier and
// ContactBook/Books.X/Customer.
INSTANTIATE_TEST_SUITE_P(ContactBook, Books, ::testing::ValuesIn(kBooks),
                         [](const auto &info) { return std::string(info.param.name); });

// This test uses no fixture, so it builds its own data module over a test folder before the
// screens are created, and deletes it afterwards.
TEST(ContactBookScreens, TheMainWindowOpensBothBooksAsDisablingTools)
{
    RegisterScreens();
    TestFolder folder;
    g_dataModule = new DataModule();
    g_dataModule->FormCreate();
    struct Case {
        const char *trigger;
        const char *objectName;
    };
    // Each menu trigger name must map to a registry entry that opens as a disabling tool and
    // creates a widget with the given object name.
    const Case cases[] = {{"N19", "Form_jh_user"}, {"N15", "Form_uses"}};
    for (const Case &c : cases) {
        const ScreenEntry *entry = FindScreen(c.trigger);
        ASSERT_NE(entry, nullptr) << c.trigger;
        EXPECT_EQ(entry->way, OpenWay::DisablingTool);
        QWidget *w = entry->create();
        EXPECT_EQ(w->objectName(), c.objectName);
        delete w;
    }
    delete g_dataModule;
    g_dataModule = nullptr;
}

class CustomerKind : public ContactBookFixture {
protected:
    static QString kindOf(const QString &name)
    {
        Query q(&conn(), "kind");
        q.Reopen("Select 客户类型 From 通讯管理 where 名称=" + QuotedStr(name));
        return q.IsEmpty() ? "<none>" : q.FieldByName("客户类型").AsString();
    }
};

TEST_F(CustomerKind, TheCustomerBookKeepsAndListsEachCustomersKind)
{
    // Inserted without a kind, like a row written before the column existed. Its kind must read
    // back as empty, both in the combo and from kindOf.
    insert({"老客户", {}, {}, {}, {}, {}, {}, {}, {}, kCustomer}); // from before kinds existed
    auto *b = open<CustomerBook>();
    ASSERT_NE(b->ComboBox_kind, nullptr);
    EXPECT_EQ(b->ComboBox_kind->accessibleName(), "客户类型：");
    EXPECT_FALSE(b->ComboBox_kind->isEditable());
    EXPECT_GE(b->contactGrid->ColumnIndex("客户类型"), 0);
    b->nameEdit->setText("茶楼");
    b->ComboBox_kind->setCurrentText("批发客户");
    b->addButton->click();
    EXPECT_EQ(kindOf("茶楼"), "批发客户");
    // After adding, the kind combo is emptied along with the other fields.
    EXPECT_EQ(b->ComboBox_kind->currentText(), "");
    // Loading a row shows its kind; an old row shows none.
    ASSERT_EQ(listedNames(b), QStringList({"老客户", "茶楼"}));
    clickRow(b, 0);
    EXPECT_EQ(b->ComboBox_kind->currentText(), "");
    clickRow(b, 1);
    EXPECT_EQ(b->ComboBox_kind->currentText(), "批发客户");
    b->ComboBox_kind->setCurrentText("零售客户");
    b->changeButton->click();
    EXPECT_EQ(kindOf("茶楼"), "零售客户");
    // The change writes only the loaded row's kind, so the old row stays empty.
    EXPECT_EQ(kindOf("老客户"), "");
}

// The supplier book has no kind combo and no 客户类型 column, and the rows it adds leave the kind
// empty.
TEST_F(CustomerKind, TheSupplierBookHasNone)
{
    auto *b = open<SupplierBook>();
    EXPECT_EQ(b->ComboBox_kind, nullptr);
    EXPECT_LT(b->contactGrid->ColumnIndex("客户类型"), 0);
    b->nameEdit->setText("茶厂");
    b->addButton->click();
    EXPECT_EQ(kindOf("茶厂"), "");
}

} // namespace
