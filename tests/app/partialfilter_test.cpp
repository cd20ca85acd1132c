// The lists' text filters: the whole value first; when that finds nothing, the values that hold
// the typed text, with %, _, \ and quotes taken as typed. Lot numbers compare whole only.

#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/textmatch.h"
#include "finance/debtstatements.h"
#include "inventory/blendstatements.h"
#include "inventory/stockstatements.h"
#include "purchasing/intakestatements.h"
#include "returns/returnstatements.h"
#include "sales/salerecordstatements.h"
#include "sales/salestatements.h"
#include "tests/support/testfolder.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Builder = std::function<QString(const QString &typed, TextMatch match)>;

// One statement builder of each kind, with the table and column its typed value is compared with.
struct BuilderKind {
    // Test name suffix and label in failure messages.
    const char *name;
    // Table the values are seeded into and the statement lists from.
    QString table;
    // Column seeded with kValues and read back by listed().
    QString column;
    QString extraColumns; // set on every seeded row, e.g. a blend's flag
    // Values for extraColumns, likewise with a leading comma, appended after the quoted seed
    // value.
    QString extraValues;
    // Builds the list statement for a typed text and a match mode.
    Builder build;
};

// Built once as a function-local static; the lambdas capture the local day by value, so they stay
// valid after this call returns.
const std::vector<BuilderKind> &kinds()
{
    const QDate day(2026, 3, 1);
    static const std::vector<BuilderKind> all = {
        {"intake_supplier", "库存管理", "供应商", {}, {},
         [=](const QString &t, TextMatch m) { return IntakeListStatement(4, t, day, m); }},
        {"inventory_handler", "库存管理", "经办人", {}, {},
         [=](const QString &t, TextMatch m) { return InventoryListStatement(InventoryFilterEntry::Handler, t, day, m); }},
        {"front_desk_variety", "库存管理", "品种", {}, {},
         [=](const QString &t, TextMatch m) { return SaleListStatement(2, t, day, m); }},
        {"return_lots_supplier", "库存管理", "供应商", {}, {},
         [=](const QString &t, TextMatch m) { return ReturnLotListStatement(3, t, day, m); }},
        {"all_stock_supplier", "库存管理", "供应商", {}, {},
         [=](const QString &t, TextMatch m) { return AllStockStatement(AllStockEntry::Supplier, t, day, m); }},
        {"blend_blender", "库存管理", "配茶师", ",配茶", ",true",
         [=](const QString &t, TextMatch m) { return BlendListStatement(BlendEntry::Blender, t, day, m); }},
        {"sale_record_customer", "销售记录", "客户", {}, {},
         [=](const QString &t, TextMatch m) { return SaleRecordListStatement(5, t, day, m); }},
        {"returns_handler", "退货管理", "经办人", {}, {},
         [=](const QString &t, TextMatch m) { return ReturnsListStatement(4, t, day, m); }},
        {"debt_customer", "欠款管理", "客户名称", {}, {},
         [=](const QString &t, TextMatch m) { return DebtListStatement(2, t, m); }},
    };
    return all;
}

// The values every kind's column holds.
const QStringList kValues{"悦来茶庄", "100%纯", "100 纯", "a_b", "axb", "C:\\茶", "房东's", "Fujian", ""};

struct Typed {
    const char *typed;
    QStringList listed; // the column's values, sorted
    // Expected result of ReopenMatching. In this table it is true only where no whole value
    // matched and a value holding the text did. For example, 悦来 finds 悦来茶庄 only as a part, so the
    // result is true.
    bool partial;
};

// Worked rows: " 悦来 " still lists 悦来茶庄, so padding spaces are trimmed for the contains pass.
// FUJIAN matches Fujian whole, ignoring case. % lists only 100%纯 and _ only a_b, not axb, so both
// are taken literally. 东'S finds 房东's ignoring case. An empty filter matches the empty value
// whole.
const Typed kTyped[] = {
    {"悦来茶庄", {"悦来茶庄"}, false},
    {"悦来", {"悦来茶庄"}, true},
    {" 悦来 ", {"悦来茶庄"}, true},
    {"%", {"100%纯"}, true},
    {"100%", {"100%纯"}, true},
    {"_", {"a_b"}, true},
    {"\\", {"C:\\茶"}, true},
    {"'", {"房东's"}, true},
    {"东'S", {"房东's"}, true},
    {"fuj", {"Fujian"}, true},
    {"FUJIAN", {"Fujian"}, false},
    {"无此", {}, false},
    {"", {""}, false},
};

// Each instance seeds kValues into its kind's table in its own database folder, then runs every
// kTyped row against one query.
class PartialFilter : public ::testing::TestWithParam<BuilderKind> {
protected:
    PartialFilter()
    {
        // The connection opens the folder's own database, so instances do not see each other's
        // rows.
        conn.SetDatabase(folder.DatabasePath());
        const BuilderKind &k = GetParam();
        for (const QString &v : kValues)
            EXPECT_TRUE(RunSQL("insert into " + k.table + '(' + k.column + k.extraColumns + ") values(" + QuotedStr(v) +
                                   k.extraValues + ')',
                               conn))
                << conn.LastError().toStdString();
    }

    // Reads the kind's column from every row the query returned and sorts it, so the comparison
    // does not depend on the statement's row order.
    QStringList listed()
    {
        QStringList out;
        // Located by name, since the statements of different kinds return different column sets.
        const int c = q.FieldIndex(GetParam().column);
        for (int r = 0; r < q.RecordCount(); ++r)
            out << q.Text(r, c);
        std::sort(out.begin(), out.end());
        return out;
    }

    // Declared in dependency order: members are destroyed in reverse, so the query goes before the
    // connection and the connection before the folder.
    TestFolder folder;
    Connection conn;
    Query q{&conn, QStringLiteral("list")};
};

TEST_P(PartialFilter, ExactFirstThenWhatHoldsTheTypedTextAsTyped)
{
    const BuilderKind &k = GetParam();
    for (const Typed &t : kTyped) {
        const QString typed = QString::fromUtf8(t.typed);
        // ReopenMatching picks the match mode and leaves q holding the listed rows; its result is
        // checked against the row's partial flag.
        const bool partial = ReopenMatching(q, [&](TextMatch m) { return k.build(typed, m); });
        EXPECT_EQ(listed(), t.listed) << k.name << " typed «" << t.typed << "»";
        EXPECT_EQ(partial, t.partial) << k.name << " typed «" << t.typed << "»";
    }
}

// One instance per builder kind, named by the kind's name.
INSTANTIATE_TEST_SUITE_P(EveryList, PartialFilter, ::testing::ValuesIn(kinds()),
                         [](const ::testing::TestParamInfo<BuilderKind> &info) { return std::string(info.param.name); });

// A lot number is a key: a part of one finds nothing, in every list that filters by it.
TEST(LotNumberFilter, ComparesWholeNumbersOnly)
{
    const QDate day(2026, 3, 1);
    const std::vector<std::pair<const char *, Builder>> builders = {
        {"intake", [&](const QString &t, TextMatch m) { return IntakeListStatement(1, t, day, m); }},
        {"inventory", [&](const QString &t, TextMatch m) { return InventoryListStatement(InventoryFilterEntry::Number, t, day, m); }},
        {"front desk", [&](const QString &t, TextMatch m) { return SaleListStatement(1, t, day, m); }},
        {"return lots", [&](const QString &t, TextMatch m) { return ReturnLotListStatement(1, t, day, m); }},
        {"all stock", [&](const QString &t, TextMatch m) { return AllStockStatement(AllStockEntry::Number, t, day, m); }},
        {"blends", [&](const QString &t, TextMatch m) { return BlendListStatement(BlendEntry::Number, t, day, m); }},
    };
    TestFolder folder;
    Connection conn;
    conn.SetDatabase(folder.DatabasePath());
    // One lot row with 配茶 set, as the blend kind's seeds have, so each list reads the same row.
    ASSERT_TRUE(RunSQL("insert into 库存管理(编号,配茶) values('T0426010',true)", conn));
    Query q(&conn, QStringLiteral("list"));
    for (const auto &[name, build] : builders) {
        // A prefix of the whole number lists nothing, and no partial pass is reported.
        EXPECT_FALSE(ReopenMatching(q, [&](TextMatch m) { return build("T0426", m); })) << name;
        EXPECT_EQ(q.RecordCount(), 0) << name;
        // The whole number in lower case lists the row, so the comparison ignores case, again
        // without a partial pass.
        EXPECT_FALSE(ReopenMatching(q, [&](TextMatch m) { return build("t0426010", m); })) << name;
        EXPECT_EQ(q.RecordCount(), 1) << name;
    }
}

// Worked conditions: Exact gives column='text'. Contains wraps the text in % for LIKE with ESCAPE
// '\'. In 5%_a\b, each %, _ and backslash gets a backslash in front. A quote is doubled. Text of
// spaces only becomes an exact comparison with the spaces kept.
TEST(TextCondition, EscapesWhatLikeWouldReadAndQuotesTheRest)
{
    const struct {
        const char *typed;
        TextMatch match;
        const char *condition;
    } cases[] = {
        {"悦来", TextMatch::Exact, "客户='悦来'"},
        {"悦来", TextMatch::Contains, "客户 LIKE '%悦来%' ESCAPE '\\'"},
        {"5%_a\\b", TextMatch::Contains, "客户 LIKE '%5\\%\\_a\\\\b%' ESCAPE '\\'"},
        {"房东's", TextMatch::Contains, "客户 LIKE '%房东''s%' ESCAPE '\\'"},
        {"  ", TextMatch::Contains, "客户='  '"},
    };
    // Both sides are decoded from UTF-8 so the Chinese column name and text compare as QStrings.
    for (const auto &c : cases)
        EXPECT_EQ(TextCondition("客户", QString::fromUtf8(c.typed), c.match), QString::fromUtf8(c.condition)) << c.typed;
}

} // namespace
