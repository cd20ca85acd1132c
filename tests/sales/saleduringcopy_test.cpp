// The day's automatic copy is made while the clerk sells: a sale stored meanwhile stays in the
// books, and the copy passes its check and holds the books either with the whole sale or without
// it (on the file, where the sale goes into the copy too, with it).

#include "datalayer/connection.h"
#include "datalayer/databasecheck.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "maintenance/autobackup.h"
#include "postgres/bookcopies.h"
#include "sales/salestatements.h"
#include "tests/support/autobackuprun.h"
#include "tests/support/enginebook.h"

#include <QDate>

namespace {

class SaleDuringTheDaysCopy : public OnBothEngines {
protected:
    void SetUp() override
    {
        OnBothEngines::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        InstallServerBookCopies();
        Attach(conn);
        conn.SetExclusive(!OnServer());
        run("insert into 库存管理(编号,品种,产地,毛净茶,总重量,剩余重量,销售单价) "
            "values('T1','铁观音','安溪','毛茶',10,10,100)");
        // Enough pages that the copy takes many steps.
        run("insert into 品种管理(品种) values('" + QString(3000, QChar(u'茶')) + "')");
        for (int i = 0; i < 6; ++i)
            run("insert into 品种管理(品种) select 品种 || 'x' from 品种管理");
    }
    void run(const QString &sql) { ASSERT_TRUE(RunSQL(sql, conn)) << conn.LastError().toStdString(); }
    static QString value(Connection &c, const QString &sql)
    {
        Query q(&c, QStringLiteral("value"));
        q.Reopen(sql);
        return q.Text(0, 0);
    }
    // The sales stored and what is left of the lot, in a book.
    static QStringList state(Connection &c)
    {
        return {value(c, "select count(*) from 销售记录"), value(c, "select 剩余重量 from 库存管理 where 编号 = 'T1'")};
    }

    Connection conn;
};
RUN_ON_BOTH_ENGINES(SaleDuringTheDaysCopy);

TEST_P(SaleDuringTheDaysCopy, TheBookHoldsTheSaleAndTheCopyOneStateOfIt)
{
    const AutoBackupPlan plan = PlanAutoBackup(folder.Path("bakdata"), true, QDate::currentDate(), 30, 12);
    AutoBackupRun copy(conn, plan);
    copy.SetSlice(8, 0);
    const qint64 lot = value(conn, "select ID from 库存管理 where 编号 = 'T1'").toLongLong();
    const SaleFields sale{QStringLiteral("T1"),       QStringLiteral("铁观音"),
                          QStringLiteral("安溪"),     QStringLiteral("零售客户"),
                          QStringLiteral("零售客户"), QDate::currentDate(),
                          QStringLiteral("100"),      QStringLiteral("1.5"),
                          QStringLiteral("150"),      QString(),
                          QStringLiteral("毛茶"),     QStringLiteral("150")};
    bool sold = false;
    QObject::connect(&copy, &AutoBackupRun::StatusChanged, [&](const QString &text) {
        // Once part of the book is copied, the clerk sells.
        if (!sold && text.startsWith("自动备份：复制 ") && text != "自动备份：复制 0%" &&
            text != "自动备份：复制 100%") {
            sold = true;
            EXPECT_EQ(RecordSale(sale, lot, conn), Together::Done) << conn.LastError().toStdString();
        }
    });
    const AutoBackupOutcome out = RunAutoBackup(copy);
    ASSERT_TRUE(out.made) << out.problem.toStdString();
    ASSERT_TRUE(sold) << "the copy was done before the sale";

    EXPECT_EQ(state(conn), (QStringList{"1", "8.5"}));
    EXPECT_EQ(CheckDatabaseFile(plan.target), QString());
    Connection copied;
    copied.SetDatabase(plan.target);
    copied.SetReadOnly(true);
    const QStringList held = state(copied);
    if (OnServer())
        EXPECT_TRUE(held == (QStringList{"1", "8.5"}) || held == (QStringList{"0", "10"}))
            << held.join(' ').toStdString();
    else
        EXPECT_EQ(held, (QStringList{"1", "8.5"}));
}

} // namespace
