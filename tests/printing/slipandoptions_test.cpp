/*
 * Tests debt slips and the receipt options page. The Slips tests insert rows into 欠款管理, read them
 * back through DebtSlipFor and check the balance after each row, then print a slip from
 * DebtsWindow to a PrinterPeer. The ReceiptOptions tests open SystemOptionsWindow, find the page
 * named TabSheet_receipt, change each control, read the stored settings back with
 * CurrentReceiptSettings, and reopen the window to check that the values are shown again. The test
 * page goes either to a peer or to a closed port.
 */
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "datalayer/gbk.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "finance/debtslip.h"
#include "finance/debtswindow.h"
#include "maintenance/systemoptionswindow.h"
#include "printing/escpos.h"
#include "printing/receiptoptions.h"
#include "tests/printing/printingtest.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

class Slips : public PrintingTest {
protected:
    static qint64 row(const QString &customer, const QString &kind, double amount, const QString &date)
    {
        Run("insert into 欠款管理(客户名称,联系人,项目,金额,日期,备注) values(" + QuotedStr(customer) + ",''," +
            QuotedStr(kind) + ',' + QString::number(amount) + ",'" + date + "','')");
        // The new row's id is read as max(ID) after the insert.
        return Scalar("Select max(ID) From 欠款管理").toLongLong();
    }
    static double balance(qint64 id)
    {
        // Dereferences the optional, so the row must exist.
        return DebtSlipFor(id, conn(), "admin", QDateTime::currentDateTime())->balance;
    }
};

TEST_F(Slips, BalanceAfterARowCountsEarlierDatesAndEarlierRowsOfItsDay)
{
    const qint64 late = row("张三", "欠款", 200, "2026-03-03");
    const qint64 first = row("张三", "欠款", 300, "2026-03-01");
    const qint64 repay = row("张三", "还款", 120.5, "2026-03-02");
    const qint64 sameDay = row("张三", "还款", 50, "2026-03-02");
    row("李四", "欠款", 999, "2026-03-01");
    EXPECT_DOUBLE_EQ(balance(first), 300);
    // Only the earlier debt and this row count: 300 - 120.5 = 179.5. The late row was inserted
    // first but has a later date, so it is not counted.
    EXPECT_DOUBLE_EQ(balance(repay), 179.5);
    // This row shares repay's date but was inserted after it, so repay counts as well: 179.5 - 50
    // = 129.5.
    EXPECT_DOUBLE_EQ(balance(sameDay), 129.5);
    // 129.5 + 200 = 329.5; 李四's 999 belongs to another customer and is never counted.
    EXPECT_DOUBLE_EQ(balance(late), 329.5);
    const DebtSlip slip = *DebtSlipFor(repay, conn(), "admin", QDateTime::currentDateTime());
    EXPECT_EQ(slip.customer, "张三");
    EXPECT_EQ(slip.item, "还款");
    EXPECT_DOUBLE_EQ(slip.amount, 120.5);
    EXPECT_EQ(slip.date, QDate(2026, 3, 2));
    Run("delete from 欠款管理 where ID = " + QString::number(repay));
    // Once its row is deleted, DebtSlipFor returns an empty optional.
    EXPECT_FALSE(DebtSlipFor(repay, conn(), "admin", QDateTime::currentDateTime()).has_value());
}

TEST_F(Slips, DebtsWindowPrintsTheSlipOfTheLoadedRow)
{
    PrinterPeer printer(PrinterPeer::Behaviour::Answers);
    SendTo(printer.Port());
    Set(ReceiptKey::PaperWidth, "80");
    row("张三", "欠款", 300, "2026-03-01");
    const qint64 repay = row("张三", "还款", 120.5, "2026-03-02");
    auto *window = g_debtsWindow = new DebtsWindow();
    window->show();
    QCoreApplication::processEvents();
    window->printSlipAction->trigger();
    // Before a row is loaded, the action only asks the user to choose one.
    EXPECT_EQ(dialogs.Texts(), QStringList({Dialogs::kChooseRow}));
    const Query *q = window->ListQuery;
    // The grid row is found by its ID because the order of the listed rows is not fixed here.
    for (int r = 0; r < q->RecordCount(); ++r)
        if (q->Text(r, q->FieldIndex("ID")) == QString::number(repay))
            ClickRow(window->debtsGrid, r);
    ASSERT_EQ(window->RowId(), repay);
    window->printSlipAction->trigger();
    ASSERT_TRUE(WaitFor([&] { return printer.Received().endsWith(EscPos::StatusQuery); }));
    const QByteArray bytes = printer.Received();
    for (const char *text : {"还款单", "张三", "￥120.50", "2026-03-02", "尚欠款：", "￥179.50", "admin"})
        EXPECT_TRUE(bytes.contains(ToGbk(QString::fromUtf8(text)))) << text;
    // On 80 mm paper the label takes 6 columns and 张三 takes 4, so 48 - 6 - 4 = 38 spaces come
    // between them.
    EXPECT_TRUE(bytes.contains(ToGbk(QStringLiteral("客户：")) + QByteArray(48 - 6 - 4, ' ') + ToGbk("张三")));
    delete window;
}

class ReceiptOptions : public PrintingTest {
protected:
    // Chinese arrives from the input method, as a commit.
    static void typeChinese(QLineEdit *edit, const char *text)
    {
        QInputMethodEvent e;
        e.setCommitString(QString::fromUtf8(text));
        QCoreApplication::sendEvent(edit, &e);
    }
    ~ReceiptOptions() override { delete window; }
    ReceiptOptionsPage *open()
    {
        window = g_systemOptionsWindow = new SystemOptionsWindow();
        window->show();
        QCoreApplication::processEvents();
        // The page is found by its object name, and its tab title is checked next.
        auto *page = window->findChild<ReceiptOptionsPage *>(QStringLiteral("TabSheet_receipt"));
        EXPECT_NE(page, nullptr);
        EXPECT_EQ(window->optionTabs->tabText(window->optionTabs->indexOf(page)), QStringLiteral("小票打印"));
        return page;
    }
    static ReceiptSettings stored() { return CurrentReceiptSettings(); }

    SystemOptionsWindow *window = nullptr;
};

TEST_F(ReceiptOptions, EveryChoiceIsWrittenAtOnceAndShownAgain)
{
    ReceiptOptionsPage *page = open();
    // Printing is off by default, so the host field is disabled.
    EXPECT_EQ(page->ComboBox_mode->currentText(), QStringLiteral("关闭"));
    EXPECT_EQ(page->SpinBox_port->value(), 9100);
    EXPECT_FALSE(page->Edit_host->isEnabled());
    page->ComboBox_mode->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the test emits it to run the page's handling of
    // a user's choice.
    emit page->ComboBox_mode->activated(1);
    EXPECT_TRUE(page->Edit_host->isEnabled());
    QTest::keyClicks(page->Edit_host, "192.0.2.7");
    page->SpinBox_port->setValue(9101);
    page->ComboBox_paper->setCurrentIndex(1);
    emit page->ComboBox_paper->activated(1);
    typeChinese(page->Edit_shopName, "清风茶庄");
    typeChinese(page->Edit_footer, "欢迎再来");
    page->CheckBox_afterSale->click();
    page->CheckBox_drawer->click();
    // The settings are read straight back with no save step, so each change must already have been
    // written.
    const ReceiptSettings s = stored();
    EXPECT_EQ(s.mode, ReceiptMode::Network);
    EXPECT_EQ(s.host, "192.0.2.7");
    EXPECT_EQ(s.port, 9101);
    EXPECT_EQ(s.paperWidth, 80);
    EXPECT_EQ(s.shopName, "清风茶庄");
    EXPECT_EQ(s.footer, "欢迎再来");
    EXPECT_TRUE(s.printAfterSale);
    EXPECT_TRUE(s.drawer);
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Error), 0);
    // Reopening builds the page from the stored file rather than from the old widgets.
    delete window;
    window = nullptr;
    page = open();
    EXPECT_EQ(page->ComboBox_mode->currentText(), QStringLiteral("网络"));
    EXPECT_EQ(page->Edit_host->text(), "192.0.2.7");
    EXPECT_EQ(page->SpinBox_port->value(), 9101);
    EXPECT_EQ(page->ComboBox_paper->currentText(), "80");
    EXPECT_TRUE(page->CheckBox_drawer->isChecked());
    // Every editable control must carry an accessible name.
    for (QWidget *w : page->findChildren<QWidget *>())
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w) || qobject_cast<QSpinBox *>(w) ||
            qobject_cast<QCheckBox *>(w))
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
}

TEST_F(ReceiptOptions, TestPageGoesToThePrinterOrSaysWhyNot)
{
    ReceiptOptionsPage *page = open();
    page->Button_testPage->click();
    // With printing off, the button asks for a printing method instead of sending anything.
    EXPECT_EQ(dialogs.Texts(), QStringList({QStringLiteral("请先选择小票的打印方式!")}));
    dialogs.Clear();

    PrinterPeer printer(PrinterPeer::Behaviour::Answers);
    SendTo(printer.Port());
    page->Button_testPage->click();
    ASSERT_TRUE(WaitFor([&] { return Notices() == 1; }));
    EXPECT_EQ(dialogs.Texts(), QStringList({QStringLiteral("测试页已送到打印机。")}));
    const QByteArray bytes = printer.Received();
    EXPECT_TRUE(bytes.contains(ToGbk(QStringLiteral("打印测试页"))));
    EXPECT_TRUE(bytes.contains(ToGbk(QStringLiteral("清风茶庄"))));
    // On the default 58 mm paper, the 32-digit ruler line fits exactly and a 33-digit one must
    // never appear.
    EXPECT_TRUE(bytes.contains("12345678901234567890123456789012\n"));
    EXPECT_FALSE(bytes.contains("123456789012345678901234567890123"));
    EXPECT_TRUE(bytes.contains(EscPos::FeedAndCut));

    dialogs.Clear();
    // The new port has no listener, so the test page fails with a refused connection.
    const quint16 closed = PrinterPeer::ClosedPort();
    Set(ReceiptKey::Port, QString::number(closed));
    page->Button_testPage->click();
    ASSERT_TRUE(WaitFor([&] { return Notices() == 1; }));
    EXPECT_EQ(dialogs.Texts(), QStringList({QStringLiteral("测试页没有打印（打印机拒绝连接）。")}));
}

} // namespace
