/*
 * Tests the stock history window against journal lines produced by real lots and sales. The
 * fixture runs as user 张三 through ScreenTest: it inserts lots directly, records sales through
 * RecordSale, and then opens the window. The window is kept both in the global
 * g_stockHistoryWindow and in a QPointer that the destructor deletes. The first test checks the
 * listed kinds, the footer total and the filters. The second checks that ShowLot lists one lot's
 * lines until a lot number is typed.
 */
#include "audit/stockhistorywindow.h"
#include "datalayer/connection.h"
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "datalayer/query.h"
#include "datalayer/transaction.h"
#include "sales/salestatements.h"
#include "tests/support/screentest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class JournalWindow : public ScreenTest {
protected:
    JournalWindow() : ScreenTest(QStringLiteral("张三")) {}
    ~JournalWindow() override { delete window.data(); }

    StockHistoryWindow *open()
    {
        window = g_stockHistoryWindow = new StockHistoryWindow();
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    // Inserts a lot whose total and remaining are the given weight and returns its key from
    // NewestLot, so two lots of one number stay apart.
    static qint64 lot(const QString &number, const QString &weight)
    {
        Run("insert into 库存管理(编号,总重量,剩余重量) values(" + QuotedStr(number) + ',' + weight + ',' + weight + ')');
        return NewestLot();
    }

    // ASSERT_EQ in this void helper returns from it on failure, printing the connection's last
    // error.
    static void sell(qint64 lotId, const QString &number, const QString &weight)
    {
        SaleFields s;
        s.lotNumber = number;
        s.date = QDate(2026, 12, 2);
        s.unitPrice = "10";
        s.weight = weight;
        s.amount = "10";
        s.received = "10";
        ASSERT_EQ(RecordSale(s, lotId, conn()), Together::Done) << conn().LastError().toStdString();
    }

    QPointer<StockHistoryWindow> window;
};

// The journal lists every line with the sum of the changes listed; the filters narrow both.
TEST_F(JournalWindow, ListsFiltersAndTotalsTheJournal)
{
    const qint64 a = lot("A1", "5"), b = lot("B1", "2");
    sell(a, "A1", "1.5");
    sell(b, "B1", "0.25");
    open();
    // Two lots give two 期初 lines and two sales two 销售 lines; the footer sums the changes: 5 + 2 −
    // 1.5 − 0.25 = 5.250 Kg.
    EXPECT_EQ(Listed(window->journalGrid, "类型"), (QStringList{"期初", "期初", "销售", "销售"}));
    EXPECT_EQ(window->journalGrid->FooterCellText(window->journalGrid->ColumnIndex("变动量")), "5.250 Kg");

    window->journalKindCombo->setCurrentText("销售");
    window->lotNumberEdit->setText("A1");
    window->journalQueryButton->click();
    // Kind and lot-number filters together leave only A1's sale, and the footer follows the
    // narrowed list.
    EXPECT_EQ(Listed(window->journalGrid, "变动量"), (QStringList{"-1.500 Kg"}));
    EXPECT_EQ(window->journalGrid->FooterCellText(window->journalGrid->ColumnIndex("变动量")), "-1.500 Kg");

    window->journalKindCombo->setCurrentIndex(0);
    window->lotNumberEdit->clear();
    window->journalUserEdit->setText("别人");
    window->journalQueryButton->click();
    // A user who wrote no line leaves the journal empty.
    EXPECT_EQ(window->Journal()->RecordCount(), 0);
}

// The inventory popup opens one lot's journal, by its key: a second lot of the same number stays out.
TEST_F(JournalWindow, ShowsOneLotsJournal)
{
    const qint64 first = lot("D1", "3");
    const qint64 second = lot("D1", "4");
    sell(second, "D1", "1");
    // Only the first lot's opening line of 3 shows; the second lot of the same number, with its 4
    // and its sale, stays out.
    open()->ShowLot(first, "D1");
    EXPECT_EQ(Listed(window->journalGrid, "变动后"), (QStringList{"3.000 Kg"}));
    // Typing a number leaves the lot and lists every lot of that number.
    window->lotNumberEdit->setText("D1");
    // QLineEdit::setText does not emit textEdited, so the signal is emitted by hand as typing
    // would.
    emit window->lotNumberEdit->textEdited("D1");
    window->journalQueryButton->click();
    // Three lines: both D1 lots' opening lines and the sale from the second.
    EXPECT_EQ(window->Journal()->RecordCount(), 3);
}

} // namespace
