// Typed text reaches the database exactly as typed, whatever placeholders of a format
// routine it holds, through every statement builder that takes typed text.

#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/transaction.h"
#include "directory/dealercards.h"
#include "finance/debtstatements.h"
#include "finance/expensestatements.h"
#include "inventory/blendstatements.h"
#include "maintenance/teaparameters.h"
#include "purchasing/intakestatements.h"
#include "returns/returnstatements.h"
#include "sales/salerecordstatements.h"
#include "sales/salestatements.h"
#include "tests/support/screentest.h"
#include "tools/notestatements.h"
#include "users/accounts.h"

#include <functional>

namespace {

// One fixed day for every dated field, so rows differ only in the typed text.
const QDate kDay(2009, 4, 26);

struct BuilderCase {
    // Label in failure messages; spaces become underscores in the test name.
    const char *name;
    QStringList seed;                                   // run first: the row an update changes
    std::function<QStringList(const QString &, qint64)> build; // typed text, newest key of the table
    // Table whose newest row, by largest ID, is read back.
    QString table;
    QString readBack; // the column that must hold the typed text
};

// Puts the typed text in every text field and fixed, consistent numbers elsewhere: unit price 100
// times weight 10 gives amount 1000, fully paid, with remaining equal to total weight.
IntakeFields intake(const QString &t)
{
    IntakeFields f;
    f.lotNumber = t;
    f.variety = t;
    f.origin = t;
    f.supplier = t;
    f.rawPrice = "100";
    f.totalWeight = "10";
    f.remaining = "10";
    f.amount = "1000";
    f.packaging = t;
    f.date = kDay;
    f.handler = t;
    f.paid = "1000";
    f.remark = t;
    f.rawNet = "毛茶";
    return f;
}

BlendFields blend(const QString &t)
{
    // Positional: the typed text fills each slot given t, and the numbers keep 100 times 10 equal
    // to 1000.
    return {t, "净茶", t, "100", "10", "1000", "150", kDay, t, t, t, t};
}

DebtFields debt(const QString &t)
{
    // Recorded with the kDebt payment method.
    return {t, t, kDebt, "10", kDay, t};
}

SaleFields sale(const QString &t)
{
    // Price 100 times weight 1 gives amount 100, all received.
    SaleFields s;
    s.lotNumber = t;
    s.variety = t;
    s.origin = t;
    s.customer = t;
    s.customerType = t;
    s.date = kDay;
    s.unitPrice = "100";
    s.weight = "1";
    s.amount = "100";
    s.remark = t;
    s.rawNet = "毛茶";
    s.received = "100";
    return s;
}

SaleRecordFields saleRecord(const QString &t)
{
    return {"净茶", t, t, t, t, kDay, "100", "1", "100", "100", t};
}

ReturnFields returned(const QString &t)
{
    return {t, t, t, "毛茶", "1", kDay, "100", t, t};
}

NotepadNote note(const QString &t)
{
    // Typed text as both strings, the true flag, and a fixed time on kDay.
    return {t, t, true, QDateTime(kDay, QTime(9, 30))};
}

// The lot a sale or a return is taken from: the one the case's seed put in.
qint64 newestLot()
{
    // Called inside a sale or return build, after that case's seed has inserted one intake, so the
    // largest ID is that lot.
    Query q(&g_dataModule->connection, QStringLiteral("lot"));
    q.SetSQL(QStringLiteral("Select max(ID) From 库存管理"));
    q.Open();
    return q.Fields(0).AsString().toLongLong();
}

QStringList dealer(const QString &t)
{
    QStringList values;
    // One typed value per column the dealer insert names, so the value count always matches the
    // column count.
    for (int i = 0; i < DealerInsertColumns().size(); ++i)
        values << t;
    return values;
}

const std::vector<BuilderCase> &builders()
{
    // Update cases seed a row and change it through the newest key the test passes in. The sale
    // and return cases record through the data module's connection themselves, check for
    // Together::Done and return no statements.
    static const std::vector<BuilderCase> cases = {
        {"expense insert", {}, [](const QString &t, qint64) { return QStringList{ExpenseInsertStatement(kDay, 12.5, t, kCash)}; },
         "支出管理", "事项"},
        {"expense update", {ExpenseInsertStatement(kDay, 1, "电费", kCash)},
         [](const QString &t, qint64 id) { return QStringList{ExpenseUpdateStatement(id, kDay, 12.5, t, kCash)}; }, "支出管理",
         "事项"},
        {"intake insert", {}, [](const QString &t, qint64) { return QStringList{IntakeInsertStatement(intake(t))}; },
         "库存管理", "备注"},
        {"intake update", {IntakeInsertStatement(intake("T0426010"))},
         [](const QString &t, qint64 id) { return QStringList{IntakeUpdateStatement(intake(t), id, 10)}; }, "库存管理",
         "供应商"},
        {"blend insert", {}, [](const QString &t, qint64) { return QStringList{BlendInsertStatement(blend(t))}; },
         "库存管理", "配茶详细"},
        {"blend update", {BlendInsertStatement(blend("B0426100"))},
         [](const QString &t, qint64 id) { return QStringList{BlendUpdateStatement(blend(t), QString::number(id))}; },
         "库存管理", "配茶师"},
        {"sale", {IntakeInsertStatement(intake("T0426010"))},
         [](const QString &t, qint64) {
             // Sells from the intake lot the seed put in.
             EXPECT_EQ(RecordSale(sale(t), newestLot(), g_dataModule->connection), Together::Done);
             return QStringList{};
         },
         "销售记录", "备注"},
        {"sale record update", {SaleInsertStatement(sale("T0426010"), 1)},
         [](const QString &t, qint64 id) { return QStringList{SaleRecordUpdateStatement(saleRecord(t), id)}; },
         "销售记录", "客户"},
        {"return", {IntakeInsertStatement(intake("T0426010"))},
         [](const QString &t, qint64) {
             EXPECT_EQ(RecordReturn(returned(t), newestLot(), g_dataModule->connection), Together::Done);
             return QStringList{};
         },
         "退货管理", "备注"},
        {"debt insert", {}, [](const QString &t, qint64) { return QStringList{DebtInsertStatement(debt(t))}; },
         "欠款管理", "备注"},
        {"debt update", {DebtInsertStatement(debt("王"))},
         [](const QString &t, qint64 id) { return QStringList{DebtUpdateStatement(debt(t), id)}; }, "欠款管理",
         "客户名称"},
        {"tea parameter", {}, [](const QString &t, qint64) { return QStringList{AddTeaEntryStatement(TeaLists()[0], t)}; },
         "品种管理", "品种"},
        {"note insert", {}, [](const QString &t, qint64) { return QStringList{AddNoteSql("admin", note(t), kDay)}; },
         "记事本", "内容"},
        {"note update", {AddNoteSql("admin", note("备忘"), kDay)},
         [](const QString &t, qint64 id) { return QStringList{ChangeNoteSql("admin", id, note(t), kDay)}; }, "记事本",
         "标题"},
        {"account insert", {},
         [](const QString &t, qint64) { return QStringList{AddAccountStatement(t, "pw", kOrdinaryUser, t)}; }, "用户管理",
         "备注"},
        {"account update", {AddAccountStatement("clerk", "pw", kOrdinaryUser, "")},
         [](const QString &t, qint64 id) { return QStringList{ChangeAccountStatement(id, "pw", t)}; }, "用户管理",
         "权限"},
        {"dealer card", {}, [](const QString &t, qint64) { return QStringList{DealerInsertStatement(dealer(t))}; },
         "TeaGG", "简介"},
    };
    return cases;
}

// Run and Scalar come from ScreenTest and execute SQL against its database.
class TypedText : public ScreenTest, public ::testing::WithParamInterface<BuilderCase> {};

TEST_P(TypedText, IsStoredAsTyped)
{
    const BuilderCase &c = GetParam();
    // Seeds run once, before all three typed texts.
    for (const QString &sql : c.seed)
        Run(sql);
    // Re-read before each typed text, so updates always target the newest row while insert cases
    // ignore the key.
    const QString keyOf = "Select max(ID) From " + c.table;
    // Each text mixes %1-style placeholders, a localized %L1, a doubled %%, a bare % and a quote;
    // any substitution or collapsing on the way to the database would change the readback.
    for (const QString typed : {QStringLiteral("满%4减"), QStringLiteral("税费%1笔"),
                                QStringLiteral("%1%2%9 %L1 100%% 5% 房东's")}) {
        for (const QString &sql : c.build(typed, Scalar(keyOf).toLongLong()))
            Run(sql);
        // The first row by descending ID is the newest; for update cases that is the seeded row.
        EXPECT_EQ(Scalar("Select " + c.readBack + " From " + c.table + " Order By ID DESC"), typed) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryBuilder, TypedText, ::testing::ValuesIn(builders()),
                         [](const ::testing::TestParamInfo<BuilderCase> &info) {
                             // Spaces become underscores, since googletest accepts only letters,
                             // digits and underscores in parameter names.
                             return QString::fromLatin1(info.param.name).replace(' ', '_').toStdString();
                         });

} // namespace
