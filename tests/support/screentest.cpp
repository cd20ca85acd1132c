/*
 * Sets up and tears down the global data module for each screen test and gives tests small helpers
 * to run SQL, read values and work grids. The constructor creates g_dataModule and sets the
 * current user; the destructor clears both, so nothing may use the module after the test ends.
 */
#include "tests/support/screentest.h"

#include "datalayer/clientstate.h"
#include "widgets/dbgrid.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/datamodule.h"
#include "tests/support/stockcheck.h"

#include <QTest>

ScreenTest::ScreenTest(const QString &user)
{
    g_dataModule = new DataModule();
    g_dataModule->FormCreate();
    Client().currentUser = user;
}

ScreenTest::~ScreenTest()
{
    Client().currentUser.clear();
    delete g_dataModule;
    g_dataModule = nullptr;
}

Connection &ScreenTest::conn()
{
    return g_dataModule->connection;
}

void ScreenTest::Run(const QString &sql)
{
    EXPECT_TRUE(RunSQL(sql, conn())) << sql.toStdString() << ": " << conn().LastError().toStdString();
    // A lot a test stores by hand starts its journal where a lot of an older file would.
    JournalStoredLots(conn());
}

QString ScreenTest::Scalar(const QString &sql)
{
    Query q(&conn(), QStringLiteral("check"));
    q.SetSQL(sql);
    q.Open();
    // An empty result gives an empty string, which NewestLot turns into 0 through toLongLong.
    return q.IsEmpty() ? QString() : q.Fields(0).AsString();
}

qint64 ScreenTest::NewestLot()
{
    return Scalar(QStringLiteral("Select max(ID) From 库存管理")).toLongLong();
}

QStringList ScreenTest::Listed(const DBGrid *grid, const QString &column)
{
    QStringList out;
    // ColumnIndex maps the column name to the grid's column, and CellText gives each row's shown
    // text.
    const int c = grid->ColumnIndex(column);
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->CellText(r, c);
    return out;
}

void ScreenTest::ClickRow(DBGrid *grid, int row)
{
    // Any bound column will do; the first one past the row numbers.
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    // A row past the end of the model gives an invalid index and so an invalid rectangle; the test
    // stops there rather than clicking elsewhere.
    ASSERT_TRUE(cell.isValid()) << "row " << row << " is not on the grid";
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}
