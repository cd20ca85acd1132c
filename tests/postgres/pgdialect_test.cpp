/*
 * Table-driven tests of TranslateForPostgres, which rewrites file-engine SQL for PostgreSQL.
 * #date# literals become quoted ISO text, delete * loses its star, and quoted or bracketed names
 * fold to lowercase double-quoted names. datetime('now','localtime') becomes localtimestamp(0),
 * LIMIT -1 becomes LIMIT ALL, and an unnamed subquery in FROM or JOIN gets an alias. Text inside
 * single quotes is never touched, and a # that opens no valid date makes the translation throw
 * DbError.
 */
#include "datalayer/dberror.h"
#include "postgres/pgdialect.h"

#include <gtest/gtest.h>

namespace {
// name becomes the gtest parameter suffix, so it must be a valid identifier; in and out are UTF-8.
struct DialectCase {
    const char *name;
    const char *in;
    const char *out;
};

class PostgresDialect : public ::testing::TestWithParam<DialectCase> {};
} // namespace

TEST_P(PostgresDialect, TranslatesOutsideQuotedTextOnly)
{
    const DialectCase &c = GetParam();
    // Compared as std::string, so a mismatch prints the whole output.
    EXPECT_EQ(TranslateForPostgres(QString::fromUtf8(c.in)).toStdString(), c.out);
}

// Only LIMIT -1 becomes LIMIT ALL, while offset -1 is left as it is; datetime(x) stays, because
// only the now/localtime form is rewritten. An alias is added only where a subquery has none, as
// sub1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PostgresDialect,
    ::testing::Values(
        DialectCase{"DateLiteral", "select * from 销售记录 where 日期=#2009-4-26#",
                    "select * from 销售记录 where 日期='2009-04-26'"},
        DialectCase{"DateTimeLiteral", "where 时间 < #2009/04/26 8:05#", "where 时间 < '2009-04-26 08:05:00'"},
        DialectCase{"TrueAndFalseStay", "UPDATE 库存管理 SET 结算 = true where 配茶 = FALSE",
                    "UPDATE 库存管理 SET 结算 = true where 配茶 = FALSE"},
        DialectCase{"DeleteStar", "delete * FROM 销售统计", "delete FROM 销售统计"},
        DialectCase{"QuotedTextUntouched", "insert into 通讯管理(名称) values('#x# delete * from \"ID\" (select 1)')",
                    "insert into 通讯管理(名称) values('#x# delete * from \"ID\" (select 1)')"},
        DialectCase{"DoubledQuoteInText", "where 名称='O''Brien [ID]'", "where 名称='O''Brien [ID]'"},
        DialectCase{"QuotedNamesFold", "select \"ID\", [Email], `LogoImg` from \"TeaGG\"",
                    "select \"id\", \"email\", \"logoimg\" from \"teagg\""},
        DialectCase{"ChineseNameInQuotes", "select * from \"库存变动\"", "select * from \"库存变动\""},
        DialectCase{"Now", "select datetime( 'now' , 'localtime' ), datetime(x)",
                    "select localtimestamp(0), datetime(x)"},
        DialectCase{"NoLimitIsLimitAll", "select [ID] from (select * from 库存管理\nLIMIT -1 OFFSET 0) limit 5 offset -1",
                    "select \"id\" from (select * from 库存管理\nLIMIT ALL OFFSET 0) AS sub1 limit 5 offset -1"},
        DialectCase{"SubqueryGetsAName", "select count(*) from (select 编号 from 库存管理 group by 编号)",
                    "select count(*) from (select 编号 from 库存管理 group by 编号) AS sub1"},
        DialectCase{"SubqueryBeforeWhere", "select * FROM (select 1 as a) where a = 1 and b in (select 2)",
                    "select * FROM (select 1 as a) AS sub1 where a = 1 and b in (select 2)"},
        DialectCase{"NamedSubqueryKept", "select * from (select 1) t join (select 2) AS u on true",
                    "select * from (select 1) t join (select 2) AS u on true"},
        DialectCase{"JoinedSubquery", "select * from a join (select 2 as x) on true",
                    "select * from a join (select 2 as x) AS sub1 on true"},
        DialectCase{"FunctionsNotSubqueries", "select sum(金额) from 支出管理 where 日期 in (#2009-1-1#)",
                    "select sum(金额) from 支出管理 where 日期 in ('2009-01-01')"},
        DialectCase{"UnterminatedLeftForServer", "select 'abc from x", "select 'abc from x"}),
    [](const auto &info) { return std::string(info.param.name); });

// Refused are both a well-formed but impossible date and a # that is never closed.
TEST(PostgresDialectErrors, AHashThatIsNoDateIsRefused)
{
    EXPECT_THROW(TranslateForPostgres(QStringLiteral("where 日期 = #2009-02-30#")), DbError);
    EXPECT_THROW(TranslateForPostgres(QStringLiteral("where 编号 = #abc")), DbError);
}
