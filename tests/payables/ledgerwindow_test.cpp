// The 供应商往来 window driven through its controls: a payment as the clerk makes it, the statement
// of a period read back from its PDF, and the day close that counts a supplier paid from the drawer.

#include "datalayer/clientstate.h"
#include "datalayer/datamodule.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/transaction.h"
#include "finance/dayclosewindow.h"
#include "payables/ledgerstatements.h"
#include "payables/supplierledger.h"
#include "payables/supplierledgerwindow.h"
#include "purchasing/intakestatements.h"
#include "returns/returnstatements.h"
#include "sales/salestatements.h"
#include "tests/support/screentest.h"
#include "widgets/dbgrid.h"
#include "widgets/labelededit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const QString kSupplier = QStringLiteral("甲茶厂");

class LedgerWindow : public ScreenTest {
protected:
    ~LedgerWindow() override { delete window; }

    static qint64 buy(const QString &number, const QString &amount, const QString &paid, const QDate &day)
    {
        IntakeFields f;
        f.lotNumber = number;
        f.variety = QStringLiteral("铁观音");
        f.supplier = kSupplier;
        f.rawPrice = QStringLiteral("1");
        f.totalWeight = f.remaining = QStringLiteral("50");
        f.amount = amount;
        f.paid = paid;
        f.date = day;
        f.rawNet = QStringLiteral("毛茶");
        EXPECT_EQ(RunTogether(conn(), [&] { RecordIntake(conn(), f); }), Together::Done) << conn().LastError().toStdString();
        return NewestLot();
    }

    void open()
    {
        window = new SupplierLedgerWindow();
        window->show();
    }

    // A payment typed into the window and confirmed.
    void payInWindow(const QString &amount, const QDate &day, const QString &method, bool fromDrawer)
    {
        window->supplierCombo->setCurrentText(kSupplier);
        window->payDayPicker->setDate(day);
        window->Edit_amount->setText(amount);
        window->ComboBox_pay->setCurrentText(method);
        window->CheckBox_drawer->setChecked(fromDrawer);
        window->payButton->click();
    }

    SupplierLedgerWindow *window = nullptr;
};

QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s")));
}

QString yuan(double v)
{
    return FormatFloat(QStringLiteral("￥,0.00"), v);
}

TEST_F(LedgerWindow, APaymentAboveTheBalanceIsAskedAboutAndThePickedLotIsPaidFirst)
{
    const qint64 older = buy("P1", "800", "0", QDate(2026, 3, 1));
    const qint64 newer = buy("P2", "300", "0", QDate(2026, 4, 1));
    open();
    EXPECT_EQ(window->Supplier(), kSupplier);
    EXPECT_EQ(Listed(window->lotsGrid), (QStringList{"P1", "P2"}));

    // The newer lot picked: it is paid before the older one.
    window->pages->setCurrentWidget(window->lotsGrid);
    ClickRow(window->lotsGrid, 1);
    window->pickLotButton->click();
    payInWindow("400", QDate(2026, 4, 2), QStringLiteral("银行卡"), false);
    EXPECT_DOUBLE_EQ(LotOwed(conn(), kSupplier, newer), 0);
    EXPECT_DOUBLE_EQ(LotOwed(conn(), kSupplier, older), 700);
    EXPECT_EQ(window->pickedList->count(), 0);

    // More than the 700 owed: asked; cancelled, nothing is paid.
    dialogs.Clear();
    dialogs.Cancel();
    payInWindow("750", QDate(2026, 4, 2), QStringLiteral("现金"), true);
    EXPECT_TRUE(dialogs.Texts().first().startsWith(kAboveBalanceQuestion));
    EXPECT_DOUBLE_EQ(SupplierBalance(conn(), kSupplier), 700);
    // Cash from the drawer only: a transfer cannot come out of it.
    dialogs.Clear();
    payInWindow("100", QDate(2026, 4, 2), QStringLiteral("微信"), true);
    EXPECT_DOUBLE_EQ(SupplierBalance(conn(), kSupplier), 600);
    EXPECT_EQ(Scalar("Select 从钱箱 From 供应商往来 where 付款方式 = '微信'"), "False");
}

// The statement printed to PDF reads back with the ledger's figures: the opening balance, the
// period's purchases, returns, payments and adjustments, and the closing balance.
TEST_F(LedgerWindow, TheStatementsPdfReadsBackWithTheLedgersTotals)
{
    buy("S0", "1234.5", "234.5", QDate(2026, 2, 10)); // before the period: 1,000 owed
    const qint64 lot = buy("S1", "2000", "300", QDate(2026, 3, 5));
    buy("S2", "456.78", "0", QDate(2026, 3, 20));
    ReturnFields r;
    r.lotNumber = "S1";
    r.supplier = kSupplier;
    r.weight = "2";
    r.amount = "88.8";
    r.date = QDate(2026, 3, 22);
    ASSERT_EQ(RecordReturn(r, lot, conn()), Together::Done) << conn().LastError().toStdString();
    ASSERT_EQ(RunTogether(conn(), [&] { AdjustSupplier(conn(), {kSupplier, QDate(2026, 3, 25), -11.11, -1, "折让"}); }),
              Together::Done);
    buy("S3", "999", "0", QDate(2026, 4, 2)); // after it
    open();
    payInWindow("1500", QDate(2026, 3, 28), QStringLiteral("现金"), false);

    window->pages->setCurrentIndex(2);
    window->fromPicker->setDate(QDate(2026, 3, 1));
    window->toPicker->setDate(QDate(2026, 3, 31));
    window->statementButton->click();
    const StatementFigures f = ReadStatementFigures(conn(), kSupplier, QDate(2026, 3, 1), QDate(2026, 3, 31));
    // The figures from the ledger's rows, summed apart from the statement's own reading.
    auto sum = [](const QString &where) { return Scalar("Select round(sum(金额), 2) From 供应商往来 where " + where).toDouble(); };
    EXPECT_DOUBLE_EQ(f.opening, sum("日期 < '2026-03-01'"));
    EXPECT_DOUBLE_EQ(f.opening, 1000);
    EXPECT_DOUBLE_EQ(f.purchases, 2456.78);
    EXPECT_DOUBLE_EQ(f.returns, 88.8);
    EXPECT_DOUBLE_EQ(f.payments, 1800);
    EXPECT_DOUBLE_EQ(f.adjustments, -11.11);
    EXPECT_DOUBLE_EQ(f.closing, sum("日期 < '2026-04-01'"));
    EXPECT_DOUBLE_EQ(f.closing, 1000 + 2456.78 - 88.8 - 1800 - 11.11);
    // The list opens and closes with the balances; its footer sums the period's columns.
    const QStringList kinds = Listed(window->statementGrid, "类型");
    EXPECT_EQ(kinds.first(), "期初余额");
    EXPECT_EQ(kinds.last(), "期末余额");
    const DBGrid *g = window->statementGrid;
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("进货")), yuan(f.purchases));
    EXPECT_EQ(g->FooterCellText(g->ColumnIndex("付款")), yuan(f.payments));

    QTemporaryDir dir;
    const QString pdf = dir.filePath("statement.pdf");
    dialogs.SaveAs(pdf, 1);
    window->pdfButton->click();
    const QString text = pdfText(pdf);
    for (const QString &shown : {QStringLiteral("供应商对账单"), kSupplier, QStringLiteral("2026-03-01至2026-03-31"),
                                 QStringLiteral("期初余额") , QStringLiteral("期末余额")})
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << "\n" << text.toStdString();
    for (const double figure : {f.opening, f.purchases, f.returns, f.payments, f.adjustments, f.closing})
        EXPECT_TRUE(text.contains(yuan(figure))) << yuan(figure).toStdString() << "\n" << text.toStdString();
}

// A supplier paid in cash from the drawer leaves the expected cash and stands in the list of what
// left the drawer; paid otherwise, or reversed, it does not.
TEST_F(LedgerWindow, TheDayCloseCountsASupplierPaidInCashFromTheDrawer)
{
    const QDate day = QDate::currentDate().addDays(-1);
    Run("insert into 库存管理(编号,品种,毛净茶,总重量,剩余重量,入库日期) values('R1','龙井','净茶',100,100,'2026-01-01')");
    SaleFields s;
    s.lotNumber = "R1";
    s.date = day;
    s.unitPrice = "100";
    s.weight = "5";
    s.amount = s.received = "500";
    s.rawNet = "净茶";
    s.paymentMethod = "现金";
    ASSERT_EQ(RecordSale(s, NewestLot(), conn()), Together::Done) << conn().LastError().toStdString();
    buy("C1", "1000", "0", day.addDays(-3));
    open();
    payInWindow("120", day, QStringLiteral("现金"), true);
    payInWindow("80", day, QStringLiteral("现金"), false);
    payInWindow("50", day, QStringLiteral("银行卡"), false);
    const qint64 drawerPayment = qint64(Scalar("Select ID From 供应商往来 where 从钱箱 <> 0").toLongLong());

    auto close = std::make_unique<DayCloseWindow>();
    close->show();
    close->dayPicker->setDate(day);
    close->Edit_float->setText("200");
    close->DateChanged();
    close->Edit_float->setText("200");
    EXPECT_EQ(close->Edit_suppliers->text(), "120.00");
    EXPECT_EQ(close->Edit_expected->text(), "580.00"); // 200 + 500 − 120
    EXPECT_EQ(Listed(close->drawerGrid, "项目"), QStringList{"付供应商"});
    EXPECT_EQ(Listed(close->drawerGrid, "摘要"), QStringList{kSupplier});

    // Reversed, the cash is back in the drawer.
    ASSERT_EQ(RunTogether(conn(), [&] { ReverseSupplierRow(conn(), drawerPayment, "付错"); }), Together::Done);
    close->DateChanged();
    close->Edit_float->setText("200");
    EXPECT_EQ(close->Edit_suppliers->text(), "0.00");
    EXPECT_EQ(close->Edit_expected->text(), "700.00");
}

} // namespace
