#include "datalayer/clientstate.h"
#include "datalayer/query.h"
#include "datalayer/rowasloaded.h"
#include "datalayer/transaction.h"
#include "finance/dayclose.h"
#include "finance/debtstatements.h"
#include "finance/expensestatements.h"
#include "tests/postgres/counterbook.h"

#include <functional>

namespace {

const QDate kDay(2026, 11, 20);

class MoneyLog : public CounterBook {
protected:
    void SetUp() override
    {
        CounterBook::SetUp();
        Client().currentUser = QStringLiteral("李四");
    }
    void TearDown() override
    {
        Client().currentUser.clear();
        CounterBook::TearDown();
    }
    // Every line of the change log as "表名|操作|用户|内容", oldest first.
    QStringList logLines()
    {
        Query q(&conn(), "log");
        q.Reopen("Select 表名, 操作, 用户, 内容 From 修改记录 Order By ID");
        QStringList out;
        for (int r = 0; r < q.RecordCount(); ++r)
            out << q.Text(r, 0) + '|' + q.Text(r, 1) + '|' + q.Text(r, 2) + '|' + q.Text(r, 3);
        return out;
    }
    QString text(const QString &sql)
    {
        Query q(&conn(), "text");
        q.Reopen(sql);
        return q.IsEmpty() ? QString() : q.Text(0, 0);
    }
    void together(const std::function<void()> &write)
    {
        ASSERT_EQ(RunTogether(conn(), write), Together::Done) << conn().LastError().toStdString();
    }
};
RUN_ON_BOTH_ENGINES(MoneyLog);

} // namespace

// Money taken from the drawer or owed carries the name of who wrote it: the row keeps its user
// and time, and every addition, change and deletion is a line of the change log by that user.
TEST_P(MoneyLog, EveryMoneyRowIsWrittenAndLoggedUnderTheUsersName)
{
    together([&] { AddExpense(conn(), kDay, 45, "买茶杯", QStringLiteral("现金")); });
    DebtFields debt;
    debt.customer = "王五";
    debt.kind = kDebt;
    debt.amount = "300";
    debt.date = kDay;
    together([&] { AddDebtRow(conn(), debt); });
    const qint64 id = text("Select max(ID) From 欠款管理").toLongLong();
    debt.amount = "280";
    together([&] { ChangeDebtRow(conn(), debt, RowAsLoaded::Read(conn(), tables::Debts, id)); });
    together([&] { DeleteDebtRow(conn(), RowAsLoaded::Read(conn(), tables::Debts, id)); });

    EXPECT_EQ(text("Select 用户 From 支出管理"), "李四");
    EXPECT_FALSE(text("Select 时间 From 支出管理").isEmpty());
    const QStringList lines = logLines();
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("支出管理|新增|李四|")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("金额: 45") && lines[0].contains("事项: 买茶杯") && lines[0].contains("用户: 李四"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("欠款管理|新增|李四|") && lines[1].contains("金额: 300")) << lines[1].toStdString();
    EXPECT_EQ(lines[2], "欠款管理|修改|李四|金额: 300 → 280");
    EXPECT_TRUE(lines[3].startsWith("欠款管理|删除|李四|") && lines[3].contains("用户: 李四")) << lines[3].toStdString();
}

// A yes/no in the change log reads 否 → 是 on either engine, not the engine's own words.
TEST_P(MoneyLog, YesAndNoAreLoggedInTheShopsWords)
{
    qint64 close = -1;
    together([&] {
        close = StoreDayClose(conn(), MakeDayClose(ReadDayTakings(conn(), kDay), 0, 0, 0, "李四", QDateTime::currentDateTime()));
    });
    together([&] { ReopenDay(conn(), close, "点错了"); });
    EXPECT_EQ(logLines(), QStringList({"日结|撤销日结|李四|已撤销: 否 → 是; 原因: 点错了"}));
}
