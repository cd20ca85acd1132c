/*
 * Prints a sample receipt and the sales-record list to PDF and reads the files back through
 * pdftotext to check what reaches the paper. ReceiptPdf prints the receipt page at 58 and 80 mm.
 * The ListOnPaper tests seed 销售记录 rows, open SalesRecordsScreen and trigger its grid menu actions
 * by object name. The fixture's dialogs answer the save dialog with a path in the test folder, or
 * cancel it.
 */
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "widgets/formparts.h"
#include "printing/listprint.h"
#include "printing/receiptdoc.h"
#include "printing/receiptpage.h"
#include "printing/receiptsettings.h"
#include "sales/salesrecordsscreen.h"
#include "tests/printing/printingtest.h"
#include "tests/printing/samplereceipt.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// The text of a PDF as pdftotext reads it, in its layout.
QString pdfText(const QString &file)
{
    QProcess p;
    // -layout keeps each printed line together, and "-" sends the text to standard output.
    p.start(QStringLiteral(PDFTOTEXT_PATH), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // EXPECT rather than ASSERT, so whatever was read is still returned for the caller's checks.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// pdftotext keeps a blank between words only where the gap is wide.
QString solid(QString text)
{
    // Removing all whitespace lets a phrase match however pdftotext spaced it, e.g. "共 2 条"
    // becomes "共2条".
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

TEST(ReceiptPdf, ReceiptPrintedThroughQtPrintSupportReadsBack)
{
    TestFolder folder(false);
    ReceiptSettings s = SampleShop(58);
    s.mode = ReceiptMode::SystemPrinter;
    SaleReceipt r = SampleSale();
    r.customer = QStringLiteral("张三");
    r.received = 90;
    // Only the paper width changes between the two passes.
    for (int paper : {58, 80}) {
        s.paperWidth = paper;
        const QString file = folder.Path(QStringLiteral("receipt%1.pdf").arg(paper));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        // An empty returned text means the page printed.
        ASSERT_EQ(PrintReceiptPage(printer, SaleReceiptDoc(r, s), paper), QString());
        // The page is as wide as the paper.
        EXPECT_NEAR(printer.pageLayout().fullRect(QPageLayout::Millimeter).width(), paper, 0.5);
        const QString text = pdfText(file);
        for (const char *line : {"清风茶庄", "电话：0571-88886666", "销售小票", "2026-03-01 10:20:30", "LJ-001",
                                 "西湖龙井", "2.500 Kg", "￥95.00", "￥90.00", "张三", "谢谢惠顾，欢迎再来！"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(line))) << line << "\n" << text.toStdString();
        // Label and value on one line, in that order.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("金额：\\s+￥95.00"))));
    }
}

class ListOnPaper : public PrintingTest {
protected:
    // List printing is installed before any screen is opened, so the grid menu carries the print
    // items.
    ListOnPaper() { InstallListPrinting(); }
    ~ListOnPaper() override
    {
        // Deleting the screen and clearing the popup items keeps one test's menu out of the next.
        delete records;
        SetListPopupItems({});
    }

    static void sale(const QString &lot, const QString &customer, double amount)
    {
        // Weight 1 and unit price 40 are fixed; amount fills both the total and the received
        // column.
        Run("insert into 销售记录(编号,品种,产地,客户,客户类型,日期,单价,重量,总金额,备注,毛净茶,实收款) values(" +
            QuotedStr(lot) + ",'龙井','杭州'," + QuotedStr(customer) + ",'零售客户','2026-03-02',40,1," +
            QString::number(amount) + ",'','净茶'," + QString::number(amount) + ')');
    }
    void open()
    {
        // Also sets the global screen pointer.
        records = g_salesRecordsScreen = new SalesRecordsScreen();
        records->show();
        // Lets the shown screen handle queued events before the test drives it.
        QCoreApplication::processEvents();
    }
    // Yields null when no action has that name, which the first list test checks.
    QAction *item(const char *name) { return records->gridMenu->findChild<QAction *>(QString::fromLatin1(name)); }
    QString exportPdf()
    {
        const QString file = folder.Path(QStringLiteral("list.pdf"));
        dialogs.SaveAs(file, 1);
        item("ExportListPdf")->trigger();
        EXPECT_EQ(dialogs.Texts().last(), QStringLiteral("导出成功!"));
        return pdfText(file);
    }

    SalesRecordsScreen *records = nullptr;
};

TEST_F(ListOnPaper, PdfHoldsTheTitleTheFilterEveryRowShownAndTheFooterTotals)
{
    sale("LJ-11", "张三", 50);
    sale("LJ-12", "李四", 70);
    sale("LJ-13", "张三", 100.5);
    open();
    records->filterFieldCombo->setCurrentIndex(5); // 客户
    records->filterEdit->setText("张三");
    records->queryButton->click();
    ASSERT_EQ(Listed(records->salesGrid), QStringList({"LJ-11", "LJ-13"}));
    ASSERT_NE(item("PrintList"), nullptr);
    EXPECT_EQ(item("PrintList")->text(), QStringLiteral("打印"));
    EXPECT_EQ(item("ExportListPdf")->text(), QStringLiteral("导出PDF"));
    const QString text = exportPdf();
    // The total is 50 + 100.5 = 150.50; LJ-12's 70 is filtered out.
    for (const char *shown : {"销售记录", "客户：张三", "LJ-11", "LJ-13", "总计：", "￥150.50"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
    EXPECT_TRUE(solid(text).contains(QStringLiteral("共2条")));
    EXPECT_TRUE(solid(text).contains(QStringLiteral("第1页/共1页")));
    EXPECT_FALSE(text.contains(QStringLiteral("LJ-12")));
    EXPECT_FALSE(text.contains(QStringLiteral("李四")));
}

TEST_F(ListOnPaper, PdfShowsWeightsToTheGramAndYesNoAsTheGridDoes)
{
    sale("LJ-21", "张三", 30);
    sale("LJ-22", "李四", 40);
    Run("update 销售记录 set 重量=0.842, 称重=true where 编号='LJ-21'");
    Run("update 销售记录 set 重量=5.95 where 编号='LJ-22'");
    open();
    const QString text = exportPdf();
    // 0.842 + 5.95 = 6.792 kg total, and 5.95 is printed with three decimals; 称重 true reads 是,
    // while the row left unset reads 否.
    for (const char *shown : {"0.842 Kg", "5.950 Kg", "6.792 Kg", "是", "否"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(shown))) << shown << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("True")));
    EXPECT_FALSE(text.contains(QStringLiteral("False")));
}

TEST_F(ListOnPaper, LongListRunsOverPagesWithTitlesOnEachAndNumberedPages)
{
    // 120 rows of 10 give the ￥1,200.00 total. Zero padding makes each lot text distinct, so no
    // lot is found inside another.
    for (int i = 1; i <= 120; ++i)
        sale(QStringLiteral("P-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("王五"), 10);
    open();
    const QString text = exportPdf();
    // The page count comes from the first "/共N页" footer.
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("/共(\\d+)页")).match(solid(text));
    ASSERT_TRUE(pages.hasMatch()) << text.toStdString();
    const int count = pages.captured(1).toInt();
    EXPECT_GE(count, 2);
    for (int p = 1; p <= count; ++p)
        EXPECT_TRUE(solid(text).contains(QStringLiteral("第%1页/共%2页").arg(p).arg(count))) << p;
    for (int i = 1; i <= 120; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("P-%1").arg(i, 3, 10, QLatin1Char('0')))) << i;
    // At least one set of column titles per page.
    EXPECT_GE(text.count(QStringLiteral("客户类型")), count); // the column titles head every page
    EXPECT_TRUE(text.contains(QStringLiteral("￥1,200.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("查询：全部")));
}

TEST_F(ListOnPaper, PrintOpensThePreviewOfTheList)
{
    sale("LJ-21", "张三", 50);
    open();
    item("PrintList")->trigger();
    // The preview is found by its object name among the window's children.
    QPrintPreviewDialog *preview = records->window()->findChild<QPrintPreviewDialog *>(QStringLiteral("ListPreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("打印预览 - 销售记录"));
    preview->close();
}

TEST_F(ListOnPaper, CancelledPdfWritesNothing)
{
    sale("LJ-31", "张三", 50);
    open();
    dialogs.Cancel();
    item("ExportListPdf")->trigger();
    // One save dialog was shown, and no notice followed the cancel.
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::SaveFile), 1);
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Notice), 0);
}

} // namespace
