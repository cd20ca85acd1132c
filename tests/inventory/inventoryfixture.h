/*
 * Fixture shared by the inventory tests, built on ScreenTest with 张三. lot() inserts a LotRow
 * straight into 库存管理 and returns its id. open() creates the inventory screen and the blend portion
 * dialog, stores both in their globals and shows the screen. The click and choose helpers then
 * drive it as a user would, and portions() and totals() read back the blend tab. The destructor
 * deletes both objects, and TearDown checks the stock journal after every test.
 */
#pragma once
#include "datalayer/clientstate.h"
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "widgets/labelededit.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/connection.h"
#include "datalayer/datamodule.h"
#include "inventory/inventoryscreen.h"
#include "inventory/blendportiondialog.h"
#include "tests/support/screentest.h"
#include "tests/support/stockcheck.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

// One stock lot as a test stores it; an empty number text stores NULL.
struct LotRow {
    // Passed through QuotedStr as text, unlike the weight and price fields.
    QString number;
    // Fills both 剩余重量 and 总重量.
    QString remaining = "10";
    QString rawPrice = "100";
    QString netPrice = "90";
    QString salePrice = "150";
    QString variety = "龙井";
    QString origin = "杭州";
    QString supplier = "甲茶厂";
    QString handler = "李四";
    QString date = "2026-03-01";
    // The tests clean only lots marked 毛茶; 净茶 lots are refused.
    QString rawNet = "毛茶";
    QString remark = "备注：";
};

class InventoryTest : public ScreenTest {
protected:
    // Whatever the test did to stock, every lot's journal adds up to its weight.
    void TearDown() override { ExpectStockJournalBalanced(conn()); }

    InventoryTest() : ScreenTest("张三") {}
    ~InventoryTest() override
    {
        // screen is a QPointer, so it is null if the screen was already deleted, and deleting null
        // does nothing.
        delete screen.data();
        delete g_blendPortionDialog;
    }

    // Empty text becomes the SQL word NULL; any other text goes into the statement unquoted, so it
    // must be a number.
    static QString number(const QString &text) { return text.isEmpty() ? QStringLiteral("NULL") : text; }

    static qint64 lot(const LotRow &r)
    {
        // 总金额 1000 and 实付款 900 are the same for every lot, whatever its weight and price.
        const QString sql = "insert into 库存管理(编号,剩余重量,总重量,毛茶价,净茶价,销售单价,品种,产地,供应商,经办人,入库日期,"
                            "毛净茶,备注,总金额,实付款) values(" +
                            QStringList{QuotedStr(r.number), number(r.remaining), number(r.remaining), number(r.rawPrice),
                                        number(r.netPrice), number(r.salePrice), QuotedStr(r.variety), QuotedStr(r.origin),
                                        QuotedStr(r.supplier), QuotedStr(r.handler), QuotedStr(r.date), QuotedStr(r.rawNet),
                                        QuotedStr(r.remark), "1000", "900"}
                                .join(',') +
                            ')';
        Run(sql);
        // Returns the id that NewestLot reads back for the row just inserted.
        return NewestLot();
    }

    static QString scalar(const QString &sql) { return Scalar(sql); }

    static QString column(qint64 id, const QString &name)
    {
        // Both name and id are pasted into the SQL, so name must be a column name.
        return scalar("Select " + name + " From 库存管理 where ID = " + QString::number(id));
    }

    InventoryScreen *open()
    {
        // The screen is shown and events are processed, so the grids have loaded and laid out
        // before a test clicks them.
        g_blendPortionDialog = new BlendPortionDialog();
        screen = g_inventoryScreen = new InventoryScreen();
        screen->resize(1200, 800);
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }

    static QStringList listed(DBGrid *grid, const QString &name = "编号") { return Listed(grid, name); }

    // Clicks the row of a grid that shows this lot number, on the tab that holds the grid.
    void clickLot(DBGrid *grid, const QString &lotNumber)
    {
        // Any grid other than stockGrid is taken to sit on the blend page, which is brought
        // forward so the row has a visible rectangle.
        screen->screenTabs->setCurrentWidget(grid == screen->stockGrid ? screen->stockPage : screen->blendPage);
        QCoreApplication::processEvents();
        // A number that is not listed gives -1 and fails the assertion; in a void helper that
        // returns from the helper only, not from the test.
        const int row = int(listed(grid).indexOf(lotNumber));
        ASSERT_GE(row, 0) << lotNumber.toStdString();
        const QRect cell = grid->visualRect(grid->model()->index(row, grid->ColumnIndex("编号")));
        ASSERT_TRUE(cell.isValid());
        // Clicks the middle of the 编号 cell, so the grid receives a real mouse press.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    static void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        // setCurrentIndex alone never emits activated, which Qt emits only for a user's choice, so
        // it is emitted here by hand to run the screen's handlers.
        emit box->activated(i);
    }

    // Offers a lot from the all-stock grid and confirms a weight in the component dialog.
    void addPortion(const QString &lotNumber, const QString &weight)
    {
        clickLot(screen->allStockGrid, lotNumber);
        screen->addToBlendAction->trigger();
        ASSERT_TRUE(g_blendPortionDialog && g_blendPortionDialog->isVisible());
        g_blendPortionDialog->weightEdit->setText(weight);
        g_blendPortionDialog->addButton->click();
    }

    // The component list, one "lot|weight|price|amount" text per row.
    QStringList portions() const
    {
        QStringList out;
        for (int r = 0; r < screen->portionList->topLevelItemCount(); ++r) {
            const QTreeWidgetItem *i = screen->portionList->topLevelItem(r);
            out << QStringList{i->text(0), i->text(1), i->text(2), i->text(3)}.join('|');
        }
        return out;
    }

    // The three blend totals: weight, amount, unit price.
    QStringList totals() const
    {
        return {screen->blendWeightEdit->text(), screen->blendTotalEdit->text(), screen->costPriceEdit->text()};
    }

    // A QPointer, so the destructor and the tests see null once the screen has been deleted
    // elsewhere.
    QPointer<InventoryScreen> screen;
};
