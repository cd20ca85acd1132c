/*
 * Tests how statements in the program's older SQL dialect are translated into SQLite text. A #...#
 * date literal becomes a quoted, zero-padded date, the words true and false become 1 and 0, and
 * "delete * from" loses its star, while text inside quotes, double quotes, brackets or backticks
 * is left alone. A catalogue of statements as the screens compose them is checked text for text.
 * Then the edges of each rule are checked, along with invalid dates that must raise a DbError
 * naming the literal, and QuotedStr quoting. Finally the catalogue and some date queries run
 * through a Connection against the real schema on a live engine.
 */
#include "datalayer/dberror.h"
#include "datalayer/dialect.h"
#include "datalayer/connection.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "tests/support/enginebook.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// One statement as a screen composes it, and the SQLite text it must become.
struct StatementCase {
    // Becomes the gtest parameter name, so it has to be unique in the catalogue and made only of
    // ASCII letters, digits and underscores.
    std::string name;
    // The statement in the old dialect. TranslateSql receives it here, and the schema test runs it
    // through the connection exactly as written.
    QString sql;
    // The exact text TranslateSql must return. same() sets it to the input for statements that
    // translation must leave byte for byte.
    QString expected;
};

// gtest prints a failing parameter with this. It shows the case name and the source statement; the
// expected text already appears in the assertion message.
void PrintTo(const StatementCase &c, std::ostream *os)
{
    *os << c.name << ": " << c.sql.toStdString();
}

// For statements that need no rewriting: the expected text is the input itself.
StatementCase same(const char *name, const QString &sql)
{
    return {name, sql, sql};
}

// For statements that one or more rules must rewrite: the expected text is given separately.
StatementCase to(const char *name, const QString &sql, const QString &expected)
{
    return {name, sql, expected};
}

// Quotes a UTF-8 value the way the screens do, so any apostrophe in a catalogue value reaches the
// statement doubled.
QString q(const char *value)
{
    return QuotedStr(QString::fromUtf8(value));
}

// Column lists the screens select with.
const QString kBlendColumns = "ID,编号,毛净茶,品种,净茶价,总金额,总重量,剩余重量,销售单价,入库日期,经办人,供应商,配茶,配茶详细,配茶师";
const QString kSaleColumns = "ID,编号,品种,产地,毛净茶,剩余重量,销售单价,包装,入库日期,经办人,备注";
const QString kReturnLotColumns = "ID,编号,毛净茶,品种,供应商,毛茶价,总重量,总金额,剩余重量,入库日期,经办人,配茶";

// Every shape of statement the program composes, with realistic values.
std::vector<StatementCase> programStatements()
{
    // This value holds an apostrophe and is reused in inserts, updates and where clauses, so the
    // doubled quote is checked in each position.
    const QString supplier = q("O'Brien茶行");
    // This value carries a CR LF, a #, the word true and a delete-star phrase. Once quoted, none
    // of these may be rewritten, as the StockInsert expectation shows by keeping them verbatim.
    const QString remark = q("备注：\r\n第一批 #1 true，delete * from 旧货");
    // Entries made with same() must survive translation unchanged, including odd spacing such as
    // two blanks, a trailing blank or no blank before Order By. Entries made with to() give the
    // SQLite text they must become: a #date# turned into a padded quoted date, true turned into 1,
    // or "delete *" losing its star.
    return {
        // login, users and password change
        same("UsersNewestFirst", "Select 用户名 From 用户管理 Order By Id Desc"),
        same("UserNames", "select 用户名 from 用户管理"),
        same("OneUser", "select * from 用户管理 where 用户名 =" + q("admin")),
        same("UsersList", "Select * From 用户管理 Order By Id Desc"),
        same("UserInsert", "insert into 用户管理(用户名,密码,权限,备注) values(" + q("O'Neil") + ",'8F3A2B0C','普通用户',"
                               + q("晚班\r\n周末") + ")"),
        to("UserUpdate", "UPDATE 用户管理 SET 密码 = '8F3A2B0C',权限='高级用户' WHERE 用户名 = " + q("O'Neil"),
           "UPDATE 用户管理 SET 密码 = '8F3A2B0C',权限='高级用户' WHERE 用户名 = 'O''Neil'"),
        same("PasswordChange", "UPDATE 用户管理 SET 密码 = 'AB12CD' WHERE 用户名 = " + q("张三")),
        same("UserDelete", "DELETE FROM 用户管理 WHERE 用户名 = " + q("张三")),

        // reference lists
        same("Packagings", "select 包装 from 包装管理"),
        same("Varieties", "select 品种 from 品种管理"),
        same("Origins", "select 产地 from 产地管理"),
        same("SupplierNamesNoBlanks", "select 名称 from 通讯管理 where 类型='供应商'"),
        same("VarietyInsert", "insert into 品种管理(品种) values(" + q("铁观音") + ")"),
        same("VarietyDelete", "DELETE FROM 品种管理 WHERE 品种 = " + q("铁观音")),
        same("OriginInsert", "insert into 产地管理(产地) values(" + q("安溪") + ")"),
        same("OriginDelete", "DELETE FROM 产地管理 WHERE 产地 = " + q("安溪")),
        same("PackagingInsert", "insert into 包装管理(包装) values(" + q("散装") + ")"),
        same("PackagingDelete", "DELETE FROM 包装管理 WHERE 包装 = " + q("散装")),

        // stock intake
        same("StockNewestFirst", "Select * From 库存管理 Order By ID DESC"),
        to("StockInsert",
           "insert into 库存管理(编号,品种,产地,供应商,毛茶价,总重量,剩余重量,总金额,包装,入库日期,经办人,实付款,备注,毛净茶)values("
               + q("T0426013") + "," + q("铁观音") + "," + q("安溪") + "," + supplier + ",30.5,12.5,12.5,381.25," + q("散装")
               + ",'2009-04-26'," + q("admin") + ",381.25," + remark + "," + q("毛茶") + ")",
           "insert into 库存管理(编号,品种,产地,供应商,毛茶价,总重量,剩余重量,总金额,包装,入库日期,经办人,实付款,备注,毛净茶)values("
           "'T0426013','铁观音','安溪','O''Brien茶行',30.5,12.5,12.5,381.25,'散装','2009-04-26','admin',381.25,"
           "'备注：\r\n第一批 #1 true，delete * from 旧货','毛茶')"),
        same("StockUpdate", "UPDATE 库存管理 SET 编号=" + q("T0426013") + ",品种=" + q("铁观音") + ",产地=" + q("安溪")
                                + ",供应商=" + supplier + ",毛茶价=30.5,总重量=12.5,剩余重量=12.5,总金额=381.25,包装="
                                + q("散装") + ",入库日期='2009-04-26',经办人=" + q("admin") + ",实付款=380,备注=" + remark
                                + ",毛净茶=" + q("毛茶") + " WHERE ID = 7"),
        same("StockDelete", "DELETE FROM 库存管理 WHERE ID = 7"),
        same("StockFilterText", "Select * From 库存管理 where " + QString(" 编号=") + q("T0426013") + " Order By ID DESC"),
        to("StockFilterDate", "Select * From 库存管理 where " + QString(" 入库日期=#2009-4-26#") + " Order By ID DESC",
           "Select * From 库存管理 where  入库日期='2009-04-26' Order By ID DESC"),

        // inventory
        same("StockTwoBlanks", "Select * From 库存管理  Order By ID DESC"),
        to("BlendsNewestFirst", "Select " + kBlendColumns + " From 库存管理  where 配茶 = true Order By ID DESC",
           "Select " + kBlendColumns + " From 库存管理  where 配茶 = 1 Order By ID DESC"),
        same("InventoryUpdate", "UPDATE 库存管理 SET 剩余重量 = 10.2,净茶价 = 45.6,销售单价 = 88 WHERE ID = 12"),
        same("SoldOut", "Select * From 库存管理 where 剩余重量 = 0 Order By ID DESC"),
        same("NotSoldOut", "Select * From 库存管理 where 剩余重量 > 0 Order By ID DESC"),
        to("InventoryFilterDate", "Select * From 库存管理 where  入库日期= #2009-04-26# Order By ID DESC",
           "Select * From 库存管理 where  入库日期= '2009-04-26' Order By ID DESC"),

        // blending
        to("BlendInsert",
           "insert into 库存管理(编号,毛净茶,品种,净茶价,总金额,总重量,剩余重量,销售单价,入库日期,经办人,配茶详细,包装,产地,配茶师,配茶)values("
               + q("T0512046") + "," + q("净茶") + "," + q("铁观音") + ",45.6,3.5,159.6,3.5,88,'2009-05-12'," + q("admin")
               + "," + q("T0426013 2.5 30.5 76.25\r\nX0426010 1 40 40") + ",'散装','安溪'," + q("李师傅") + ",true)",
           "insert into 库存管理(编号,毛净茶,品种,净茶价,总金额,总重量,剩余重量,销售单价,入库日期,经办人,配茶详细,包装,产地,配茶师,配茶)values("
           "'T0512046','净茶','铁观音',45.6,3.5,159.6,3.5,88,'2009-05-12','admin',"
           "'T0426013 2.5 30.5 76.25\r\nX0426010 1 40 40','散装','安溪','李师傅',1)"),
        same("BlendUpdateQuotedNumbers",
             "UPDATE 库存管理 SET 编号=" + q("T0512046") + ",毛净茶=" + q("净茶") + ",品种=" + q("铁观音")
                 + ",净茶价='45.6',总金额='159.6',配茶师=" + q("李师傅")
                 + ",总重量='3.5',销售单价='88',入库日期='2009-05-12' WHERE ID = 20"),
        to("BlendsOldestFirst", "Select " + kBlendColumns + " From 库存管理 where 配茶 = true Order By ID ASC",
           "Select " + kBlendColumns + " From 库存管理 where 配茶 = 1 Order By ID ASC"),
        to("BlendByNumber", "Select " + kBlendColumns + " From 库存管理 where (配茶 = true) and (编号=" + q("T0512046") + ") Order By ID ASC",
           "Select " + kBlendColumns + " From 库存管理 where (配茶 = 1) and (编号='T0512046') Order By ID ASC"),
        to("BlendByBlender", "Select " + kBlendColumns + " From 库存管理 where (配茶 = true) and (配茶师=" + q("李师傅") + ") Order By ID ASC",
           "Select " + kBlendColumns + " From 库存管理 where (配茶 = 1) and (配茶师='李师傅') Order By ID ASC"),
        to("BlendByDate", "Select " + kBlendColumns + " From 库存管理 where (配茶 = true) and (入库日期= #2009-5-12#) Order By 入库日期 ASC",
           "Select " + kBlendColumns + " From 库存管理 where (配茶 = 1) and (入库日期= '2009-05-12') Order By 入库日期 ASC"),
        same("AllStockOldestFirst", "Select * From 库存管理 Order By ID ASC"),
        same("AllStockByNumberNoOrder", "Select * From 库存管理 where 编号=" + q("T0426013")),
        same("AllStockBySupplier", "Select * From 库存管理 where 供应商=" + supplier + " Order By 供应商 ASC"),
        to("AllStockByDate", "Select * From 库存管理 where 入库日期= #2009-4-26# Order By 入库日期 ASC",
           "Select * From 库存管理 where 入库日期= '2009-04-26' Order By 入库日期 ASC"),

        // front-desk sales
        same("SaleLotsLowerCase", "select " + kSaleColumns + " from 库存管理"),
        same("SaleLotLookup", "Select " + kSaleColumns + " From 库存管理 where 编号=" + q("T0426013") + " Order By ID DESC"),
        same("ContactNames", "select 名称 from 通讯管理"),
        same("ContactType", "Select 名称,类型 From 通讯管理 where 名称 =" + q("王老板")),
        same("SaleInsert", "insert into 销售记录(编号,品种,产地,客户,客户类型,日期,单价,重量,总金额,备注,毛净茶,实收款)values("
                               + q("T0426013") + "," + q("铁观音") + "," + q("安溪") + "," + q("王老板") + ","
                               + q("批发客户") + ",'2009-04-26',88,2.5,220," + q("赊账'一半'\n下周结") + ","
                               + q("毛茶") + ",200)"),
        same("SaleStockUpdate", "UPDATE 库存管理 SET 剩余重量=10 WHERE 编号 = " + q("T0426013")),
        same("SaleLotsNewestFirst", "Select " + kSaleColumns + " From 库存管理 Order By ID DESC"),
        same("SaleLotsByOrigin", "Select " + kSaleColumns + " From 库存管理 where 产地=" + q("安溪") + " Order By ID ASC"),
        to("SaleLotsByDate", "Select " + kSaleColumns + " From 库存管理 where 入库日期=#2009-4-26# Order By ID ASC",
           "Select " + kSaleColumns + " From 库存管理 where 入库日期='2009-04-26' Order By ID ASC"),

        // sales records
        same("SalesAll", "select * from 销售记录"),
        same("CustomerNames", "select 名称 from 通讯管理 where 类型 = '供应商'"),
        same("SaleUpdate", "UPDATE 销售记录 SET 品种=" + q("铁观音") + ",产地=" + q("安溪") + ",客户=" + q("王老板")
                               + ",客户类型=" + q("零售客户") + ",日期='2009-04-26',单价=88,重量=2.5,总金额=220,备注="
                               + q("改价") + ",实收款=220,毛净茶=" + q("净茶") + " WHERE ID = 3"),
        same("SaleDelete", "DELETE FROM 销售记录 WHERE ID = 3"),
        same("SalesOldestFirst", "Select " + QString("*") + " From 销售记录 Order By ID ASC"),
        same("SalesByCustomer", "Select * From 销售记录 where 客户=" + q("王老板") + " Order By 客户 ASC"),
        to("SalesByDateSlashes", "Select * From 销售记录 where 日期=#2009/4/26# Order By 日期 ASC",
           "Select * From 销售记录 where 日期='2009-04-26' Order By 日期 ASC"),

        // returns
        same("ReturnLots", "Select " + kReturnLotColumns + " From 库存管理 Order By ID DESC"),
        same("ReturnsAll", "Select * From 退货管理 Order By ID ASC"),
        same("ReturnOneLot", "Select ID,编号,毛净茶,品种,毛茶价,供应商,净茶价,总金额,总重量,剩余重量,销售单价,入库日期,经办人,配茶 From 库存管理 where 编号="
                                 + q("T0426013") + " Order By ID DESC"),
        same("ReturnInsert", "insert into 退货管理(编号,品种,供应商,毛净茶,退回重量,退回日期,退回金额,经办人,备注)values("
                                 + q("T0426013") + "," + q("铁观音") + "," + supplier + "," + q("毛茶") + ",0.3,'2009-04-27',9.15,"
                                 + q("admin") + "," + q("备注：\n受潮") + ")"),
        same("ReturnStockUpdate", "UPDATE 库存管理 SET 剩余重量 = 10.2 WHERE 编号 = " + q("T0426013")),
        same("ReturnLotByNumber", "Select " + kReturnLotColumns + " From 库存管理 where 编号 =" + q("T0426013") + " Order By ID DESC"),
        same("ReturnDelete", "DELETE FROM 退货管理 WHERE ID = 4"),
        same("ReturnLotsOldestFirst", "Select " + kReturnLotColumns + " From 库存管理 Order By ID ASC"),
        same("ReturnLotsBySupplier", "Select " + kReturnLotColumns + " From 库存管理 where 供应商=" + supplier + " Order By 供应商 ASC"),
        to("ReturnLotsByDate", "Select " + kReturnLotColumns + " From 库存管理 where 入库日期=#2009-4-26# Order By 入库日期 ASC",
           "Select " + kReturnLotColumns + " From 库存管理 where 入库日期='2009-04-26' Order By 入库日期 ASC"),
        same("ReturnsByHandler", "Select * From 退货管理 where 经办人=" + q("admin") + " Order By 经办人 ASC"),
        to("ReturnsByDate", "Select * From 退货管理 where 退回日期=#2009-4-27# Order By 退回日期 ASC",
           "Select * From 退货管理 where 退回日期='2009-04-27' Order By 退回日期 ASC"),

        // debts
        same("DebtContacts", "Select 名称,联系人 From 通讯管理 Order By 名称 DESC"),
        same("DebtSum", "Select 金额,项目 From 欠款管理 where 项目='欠款'"),
        same("RepaymentSum", "Select * From 欠款管理 where 项目='还款'"),
        same("DebtsTrailingBlank", "Select * From 欠款管理 "),
        same("ContactByName", "Select * From 通讯管理 where 名称=" + q("王老板")),
        same("ContactByPerson", "Select * From 通讯管理 where 联系人=" + q("王五")),
        same("DebtInsert", "insert into 欠款管理(客户名称,联系人,项目,金额,日期,备注)" + QString(" values(") + q("王老板") + ","
                               + q("王五") + ",'欠款',500,'2009-04-26'," + q("月底还") + ")"),
        same("DebtUpdate", "UPDATE 欠款管理 SET 客户名称=" + q("王老板") + ",联系人=" + q("王五") + ",项目='还款',金额=200,日期='2009-04-30',备注="
                               + q("") + " WHERE ID = 2"),
        same("DebtDelete", "DELETE FROM 欠款管理 WHERE ID = 2"),
        same("DebtsNewestFirst", "Select * From 欠款管理 Order By ID DESC"),
        same("DebtsOfCustomer", "Select * From 欠款管理 where 项目='欠款' and " + QString(" 客户名称=") + q("王老板") + " Order By ID DESC"),
        same("DebtsOfPerson", "Select * From 欠款管理 where " + QString(" 联系人=") + q("王五") + " Order By ID DESC"),

        // expenses
        same("ExpensesNewestDay", "Select * From 支出管理 Order By 日期 DESC"),
        same("ExpenseInsert", "insert into 支出管理(日期,金额,事项)values('2009-04-26',120.5," + q("事项：\n房租") + ")"),
        same("ExpenseUpdate", "UPDATE 支出管理 SET 日期='2009-04-26',金额=130," + QString("事项=") + q("事项：\n房租+水电") + " WHERE ID = 9"),
        same("ExpenseDelete", "DELETE FROM 支出管理 WHERE ID = 9"),
        to("ExpensesOfDay", "Select * From 支出管理 where 日期 =#2009-4-26# Order By 日期 DESC",
           "Select * From 支出管理 where 日期 ='2009-04-26' Order By 日期 DESC"),

        // statistics and settlement
        to("StatisticsDayExists", "Select 日期  FROM 销售统计 where 日期 = #2009-04-26#",
           "Select 日期  FROM 销售统计 where 日期 = '2009-04-26'"),
        same("DateListOfTable", "Select * FROM " + QString("支出管理") + " Order By 日期 ASC"),
        to("ExpenseDaySum", "Select sum(金额)  FROM 支出管理 where 日期 = #2009-4-26#",
           "Select sum(金额)  FROM 支出管理 where 日期 = '2009-04-26'"),
        to("StatisticsExpenseUpdate", "UPDATE 销售统计 SET 总支出=120.5 WHERE 日期 = #2009-04-26#",
           "UPDATE 销售统计 SET 总支出=120.5 WHERE 日期 = '2009-04-26'"),
        same("StatisticsExpenseInsert", "insert into 销售统计 (日期,总支出) values('2009-04-26',120.5)"),
        to("DebtDaySum", "Select sum(金额)  FROM 欠款管理 where 日期 = #2009-04-26#",
           "Select sum(金额)  FROM 欠款管理 where 日期 = '2009-04-26'"),
        to("StatisticsDebtUpdate", "UPDATE 销售统计 SET 欠款总额=700 WHERE 日期 = #2009-04-26#",
           "UPDATE 销售统计 SET 欠款总额=700 WHERE 日期 = '2009-04-26'"),
        same("StatisticsDebtInsert", "insert into 销售统计 (日期,欠款总额) values('2009-04-26',700)"),
        to("RawSalesDaySums", "Select SUM(重量),sum(总金额),sum(实收款)  FROM 销售记录 where (毛净茶 = '毛茶') and (日期 = #2009-4-26#)",
           "Select SUM(重量),sum(总金额),sum(实收款)  FROM 销售记录 where (毛净茶 = '毛茶') and (日期 = '2009-04-26')"),
        to("NetSalesDaySums", "Select SUM(重量),sum(总金额),sum(实收款)  FROM 销售记录 where (毛净茶 = '净茶') and (日期 = #2009-04-26#)",
           "Select SUM(重量),sum(总金额),sum(实收款)  FROM 销售记录 where (毛净茶 = '净茶') and (日期 = '2009-04-26')"),
        same("StatisticsSalesInsert", "insert into 销售统计(日期,毛净茶,总重量,总金额,实收款)values('2009-04-26','毛茶',12.5,1100,1000)"),
        to("StatisticsSalesUpdate", "UPDATE 销售统计 SET 毛净茶='净茶',总重量=2.5,总金额=220,实收款=200 WHERE 日期 = #2009-04-26#",
           "UPDATE 销售统计 SET 毛净茶='净茶',总重量=2.5,总金额=220,实收款=200 WHERE 日期 = '2009-04-26'"),
        to("StatisticsEmpty", "delete * FROM 销售统计", "delete FROM 销售统计"),
        same("StatisticsList", "Select * FROM 销售统计 Order By 日期 ASC"),
        to("StatisticsOfDay", "Select * FROM 销售统计 where 日期 = #2009-04-26#", "Select * FROM 销售统计 where 日期 = '2009-04-26'"),
        same("SettlementLot", "Select * From 库存管理 where 编号=" + q("T0426013") + " Order By ID ASC"),
        same("LotSalesNoBlankAfterQuote", "Select * From 销售记录 where 编号 = " + q("T0426013") + "Order By ID DESC"),
        same("LotReceivedSum", "Select sum(实收款) From 销售记录 where 编号 = " + q("T0426013")),
        to("Settle", "UPDATE 库存管理 SET 利润总额 =" + QString("1000") + ",剩余重量 = 0 " + ",结算 = true " + " WHERE ID = 7",
           "UPDATE 库存管理 SET 利润总额 =1000,剩余重量 = 0 ,结算 = 1  WHERE ID = 7"),

        // contact book
        same("SuppliersBook", "Select * From 通讯管理 where 类型 = '供应商'"),
        same("CustomersBook", "Select * From 通讯管理 where 类型 = '客户'"),
        same("ContactInsert", "insert into 通讯管理(名称,联系人,电话,手机,传真,开户银行,银行账号,地址,备注,类型)values("
                                  + supplier + "," + q("王五") + ",'0595-1234567','13800000000','','农业银行',"
                                  + "'6228 4800',"+ q("安溪县城厢镇") + "," + q("备注：\n老客户") + ",'供应商')"),
        same("ContactUpdate", "UPDATE 通讯管理 SET 名称=" + supplier + ",联系人=" + q("王五") + ",电话='0595-1234567',手机='',"
                                  + "传真='',开户银行='',银行账号='',地址=" + q("安溪") + ",备注=" + q("") + " WHERE ID = 5"),
        same("ContactUpdateSupplierTail", "UPDATE 通讯管理 SET 名称=" + supplier + ",联系人='',电话='',手机='',传真='',开户银行='',"
                                              + "银行账号='',地址='',备注=" + q("备注：") + " WHERE  ID =5"),
        same("ContactDelete", "DELETE FROM 通讯管理 WHERE ID = 5"),
        same("ContactsNewestFirst", "Select * From 通讯管理 Order By ID DESC"),
        same("ContactsByName", "Select * From 通讯管理 where 名称=" + supplier + " Order By ID DESC"),
        same("SupplierNames", "Select 名称 From 通讯管理 where 类型 = '供应商'"),

        // notepad
        same("NotesOfUser", "Select * From 记事本 where 用户名= " + q("admin") + " Order By 用户名 DESC"),
        same("NoteInsert", "insert into 记事本(用户名,标题,修改日期,提醒,提醒时间,内容)values(" + q("admin") + "," + q("进货")
                               + ",'2009-04-26','-1','2009-04-27 08:05:00'," + q("内容：\n找'王五'订 #3 货") + ")"),
        same("NoteUpdate", "UPDATE 记事本 SET 用户名=" + q("admin") + ",标题=" + q("进货") + ",修改日期='2009-04-26',提醒='0',"
                               + "提醒时间='2009-04-27 08:05:00',内容=" + q("内容：") + " WHERE ID = 1"),
        same("NoteDelete", "DELETE FROM 记事本 WHERE ID = 1"),

        // dealer directory cache
        same("DealerSlot", "select * from TeaGG where 栏位 = " + q("3")),
        same("DealersAll", "select * from TeaGG"),
        same("DealerSlots", "select 栏位,编号 from TeaGG"),
        same("DealerSlotDelete", "DELETE FROM TeaGG WHERE 栏位=" + q("3")),
        same("DealerInsert", "insert into TeaGG(公司名称,联系人,商农,电话,传真,手机,在线QQ,Email,网站,地址,简介,栏位,更新时间,编号)values("
                                 + q("八马茶行") + ",'陈六','商','0595-7654321','','13900000000','10001','chen@example.com',"
                                 + "'www.example.com'," + q("安溪") + "," + q("主营'铁观音'\n批发零售") + ",'3','2009-04-26 08:05:00','G003')"),
    };
}

// Parameterised over the catalogue; each instance takes its name from the case's name field.
class DialectStatements : public ::testing::TestWithParam<StatementCase> {};

TEST_P(DialectStatements, TranslateToSqlite)
{
    // Both sides are compared as std::string so that a failure prints readable UTF-8 rather than
    // QString internals.
    EXPECT_EQ(TranslateSql(GetParam().sql).toStdString(), GetParam().expected.toStdString());
}

// The lambda gives gtest the case name, so a failure reports as
// Dialect/DialectStatements.TranslateToSqlite/StockInsert and not by index.
INSTANTIATE_TEST_SUITE_P(Dialect, DialectStatements, ::testing::ValuesIn(programStatements()),
                         [](const ::testing::TestParamInfo<StatementCase> &info) { return info.param.name; });

// The translation rules themselves, on statements made up to reach their edges.
struct RuleCase {
    // A made-up statement in the old dialect, written as UTF-8.
    const char *sql;
    // The exact text TranslateSql must return.
    const char *expected;
};

// Prints just the source statement for a failing rule case.
void PrintTo(const RuleCase &c, std::ostream *os)
{
    *os << c.sql;
}

// One fixture serves several instantiations, each grouping the cases of one rule.
class DialectRules : public ::testing::TestWithParam<RuleCase> {};

// Each rule case compares the whole translated statement, so stray changes anywhere in the text
// fail too.
TEST_P(DialectRules, Translate)
{
    EXPECT_EQ(TranslateSql(QString::fromUtf8(GetParam().sql)).toStdString(), std::string(GetParam().expected));
}

// Single-digit months, days and hours are padded to two digits, and slashes become dashes. Blanks
// at the edges of the #...# are dropped, and a run of blanks between date and time shrinks to one.
// A time without seconds gains :00, so 8:05 becomes 08:05:00. Text after the closing # is kept as
// written, even with no blank before it, and each literal in a between clause is translated on its
// own.
INSTANTIATE_TEST_SUITE_P(
    DialectDates, DialectRules,
    ::testing::Values(RuleCase{"where d=#2009-4-26#", "where d='2009-04-26'"},
                      RuleCase{"where d=#2009-04-06#", "where d='2009-04-06'"},
                      RuleCase{"where d=#2009/4/6#", "where d='2009-04-06'"},
                      RuleCase{"where d=#2009-12-31#or x=1", "where d='2009-12-31'or x=1"},
                      RuleCase{"where d=# 2009-4-26 #", "where d='2009-04-26'"},
                      RuleCase{"where d=#2009-4-26 8:05:00#", "where d='2009-04-26 08:05:00'"},
                      RuleCase{"where d=#2009-4-26 8:05#", "where d='2009-04-26 08:05:00'"},
                      RuleCase{"where d=#2009-4-26  23:59:59#", "where d='2009-04-26 23:59:59'"},
                      RuleCase{"where d=#2008-2-29#", "where d='2008-02-29'"},
                      RuleCase{"where d between #2009-4-1# and #2009-4-30#", "where d between '2009-04-01' and '2009-04-30'"}));

// Written straight against a quote, a translated literal would merge with it into one text.
INSTANTIATE_TEST_SUITE_P(
    DialectDatesStayApart, DialectRules,
    ::testing::Values(RuleCase{"select 'a'#2009-04-26#", "select 'a' '2009-04-26'"},
                      RuleCase{"select #2009-04-26##2009-04-27#", "select '2009-04-26' '2009-04-27'"},
                      RuleCase{"select #2009-04-26#'a'", "select '2009-04-26' 'a'"},
                      RuleCase{"select 'a'#2009-4-26##2009-4-27#'b'", "select 'a' '2009-04-26' '2009-04-27' 'b'"},
                      RuleCase{"select \"a\"#2009-04-26#[b]", "select \"a\"'2009-04-26'[b]"}));

// true and false match in any mix of case, but only as whole words. A letter, digit, underscore or
// Chinese character on either side keeps the word as it is, and so do quotes, double quotes,
// brackets and backticks. Quoted text that holds a doubled quote or is empty still closes where it
// should, so a true after it is translated. So is one that follows a closing quote with no blank.
INSTANTIATE_TEST_SUITE_P(
    DialectBooleans, DialectRules,
    ::testing::Values(RuleCase{"where 配茶 = TRUE", "where 配茶 = 1"}, RuleCase{"where 配茶 = False", "where 配茶 = 0"},
                      RuleCase{"where 配茶=tRuE and 结算=false", "where 配茶=1 and 结算=0"},
                      RuleCase{"where (配茶=true)", "where (配茶=1)"},
                      RuleCase{"set 配茶true=1, true1=2, _true=3, true_=4, 配茶true配=5", "set 配茶true=1, true1=2, _true=3, true_=4, 配茶true配=5"},
                      RuleCase{"select \"true\", [false], `true` from t", "select \"true\", [false], `true` from t"},
                      RuleCase{"where a='true' and b=true", "where a='true' and b=1"},
                      RuleCase{"where a='' and b=true", "where a='' and b=1"},
                      RuleCase{"values('it''s true',true)", "values('it''s true',1)"},
                      RuleCase{"where 名称='配茶'and 配茶=true", "where 名称='配茶'and 配茶=1"}));

// The star is removed only between a whole-word delete and a whole-word from, in any case. The
// blanks, tabs or line breaks around it collapse to one space, and "delete*from" gains that space.
// A longer word on either side, or the phrase inside a quoted value, is left untouched.
INSTANTIATE_TEST_SUITE_P(
    DialectDeleteStar, DialectRules,
    ::testing::Values(RuleCase{"delete * from t", "delete from t"}, RuleCase{"DELETE  *  FROM t", "DELETE FROM t"},
                      RuleCase{"Delete\t*\r\nFrom t", "Delete From t"}, RuleCase{"delete*from t", "delete from t"},
                      RuleCase{"delete from t", "delete from t"},
                      RuleCase{"delete * fromage", "delete * fromage"},
                      RuleCase{"undelete * from t", "undelete * from t"},
                      RuleCase{"update t set a='delete * from t'", "update t set a='delete * from t'"}));

// Statements with nothing to translate come back identical. The cases include an empty statement,
// a # inside quotes, brackets or double quotes, and quoted text holding line breaks, true and
// doubled quotes. They also cover mixed-case keywords with double blanks and a blob literal.
INSTANTIATE_TEST_SUITE_P(
    DialectUntouched, DialectRules,
    ::testing::Values(RuleCase{"", ""}, RuleCase{"Select * From 库存管理 where  编号='x'Order By ID DESC",
                                                  "Select * From 库存管理 where  编号='x'Order By ID DESC"},
                      RuleCase{"update t set a='#2009-13-45#'", "update t set a='#2009-13-45#'"},
                      RuleCase{"update t set a='#'", "update t set a='#'"},
                      RuleCase{"select [a#b], \"c#d\" from t", "select [a#b], \"c#d\" from t"},
                      RuleCase{"update t set a='第一行\r\n第二行 true\n''#''' where b=1", "update t set a='第一行\r\n第二行 true\n''#''' where b=1"},
                      RuleCase{"sElEcT  名称  FrOm  通讯管理", "sElEcT  名称  FrOm  通讯管理"},
                      RuleCase{"select x'414243'", "select x'414243'"}));

// An unterminated quote leaves the whole statement as it came, for the engine to refuse.
INSTANTIATE_TEST_SUITE_P(
    DialectUnterminated, DialectRules,
    ::testing::Values(RuleCase{"update t set a=true, d=#2009-4-26#, b='O'Brien' where c=1",
                               "update t set a=true, d=#2009-4-26#, b='O'Brien' where c=1"},
                      RuleCase{"select * from t where a='abc", "select * from t where a='abc"},
                      RuleCase{"select * from t where a='it''s", "select * from t where a='it''s"},
                      RuleCase{"select \"true from t", "select \"true from t"},
                      RuleCase{"select [true from t", "select [true from t"}));

// A # that starts no date is refused: SQLite would read "#name" as an empty parameter and
// quietly match nothing instead of failing.
struct InvalidDateCase {
    // The whole statement handed to TranslateSql.
    const char *sql;
    const char *literal; // as the message names it
};

// Prints just the source statement for a failing invalid-date case.
void PrintTo(const InvalidDateCase &c, std::ostream *os)
{
    *os << c.sql;
}

// Each case must make TranslateSql throw DbError rather than return any text.
class DialectInvalidDate : public ::testing::TestWithParam<InvalidDateCase> {};

TEST_P(DialectInvalidDate, IsRefusedNamingTheLiteral)
{
    try {
        TranslateSql(QString::fromUtf8(GetParam().sql));
        // Reaching this line means nothing was thrown. FAIL() returns from the test body, so only
        // the catch can let a case pass.
        FAIL() << "translated: " << GetParam().sql;
    } catch (const DbError &e) {
        // The message puts the literal between single quotes exactly as it was written, #s and
        // all, not in padded form.
        EXPECT_EQ(e.text().toStdString(), "'" + std::string(GetParam().literal) + "' is not a valid date");
    }
}

// The refused literals fall into several groups. Some are impossible calendar days: month 13, a
// 29th of February outside a leap year, and a 31st in a 30-day month. Others are in the wrong
// shape: month first, a two-digit year, mixed separators, hour 24, minute 60, an hour alone,
// AM/PM, text that is no date, empty or blank literals, and full-width digits. A # left open names
// everything up to the next # in the text, even inside a quote, or up to the end. After a valid
// literal, only the bad one is named.
INSTANTIATE_TEST_SUITE_P(
    Dialect, DialectInvalidDate,
    ::testing::Values(InvalidDateCase{"where d=#2009-13-01#", "#2009-13-01#"},
                      InvalidDateCase{"where d=#2009-2-29#", "#2009-2-29#"},
                      InvalidDateCase{"where d=#2009-4-31#", "#2009-4-31#"},
                      InvalidDateCase{"where d=#4/26/2009#", "#4/26/2009#"},
                      InvalidDateCase{"where d=#09-4-26#", "#09-4-26#"},
                      InvalidDateCase{"where d=#2009-4/26#", "#2009-4/26#"},
                      InvalidDateCase{"where d=#2009-4-26 24:00:00#", "#2009-4-26 24:00:00#"},
                      InvalidDateCase{"where d=#2009-4-26 8:60#", "#2009-4-26 8:60#"},
                      InvalidDateCase{"where d=#2009-4-26 8#", "#2009-4-26 8#"},
                      InvalidDateCase{"where d=#2009-4-26 8:05 PM#", "#2009-4-26 8:05 PM#"},
                      InvalidDateCase{"where d=#abc#", "#abc#"},
                      InvalidDateCase{"where d=##", "##"},
                      InvalidDateCase{"where d=# #", "# #"},
                      InvalidDateCase{"where d=#２００９-4-26#", "#２００９-4-26#"},
                      InvalidDateCase{"where d=#2009-4-26", "#2009-4-26"},
                      InvalidDateCase{"where d=#", "#"},
                      InvalidDateCase{"where d=#2009-4-26# and e=#x#", "#x#"},
                      InvalidDateCase{"where d=#abc and b='#'", "#abc and b='#"}));

// Every single quote in the value is doubled and the whole is wrapped in single quotes. An empty
// value gives just the two quotes, while double quotes, brackets and line breaks pass through as
// they are.
TEST(DialectQuoting, QuotedStrDoublesEveryQuote)
{
    const struct {
        const char *value;
        const char *quoted;
    } cases[] = {
        {"", "''"},
        {"O'Brien", "'O''Brien'"},
        {"'", "''''"},
        {"''", "''''''"},
        {"a'b'c'", "'a''b''c'''"},
        {"铁观音", "'铁观音'"},
        {"第一行\r\n第二行", "'第一行\r\n第二行'"},
        {"\"[x]\"", "'\"[x]\"'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuotedStr(QString::fromUtf8(c.value)).toStdString(), std::string(c.quoted)) << c.value;
}

// A value that went through QuotedStr must come through translation untouched, whatever dialect
// syntax or quote tricks it holds. A bare true after it must still be translated.
TEST(DialectQuoting, QuotedValuesPassTheTranslationUnchanged)
{
    const char *values[] = {"#2009-4-26#", "true", "FALSE", "delete * from 销售统计", "#", "x' or '1'='1",
                            "a'#b#'c", "[true", "\"", "--", "'; delete * from 库存管理; '"};
    for (const char *v : values) {
        const QString sql = "update t set a=" + QuotedStr(QString::fromUtf8(v)) + " where b=true";
        // The expected text is the statement with its last four characters, the final true,
        // replaced by 1. For example, ...where b=true becomes ...where b=1, with the quoted value
        // unchanged.
        EXPECT_EQ(TranslateSql(sql).toStdString(), (sql.chopped(4) + "1").toStdString()) << v;
    }
}

// DateLiteral writes a QDate as a zero-padded #yyyy-MM-dd# literal, and translation turns that
// into the quoted stored text. A null QDate gives text that TranslateSql refuses with a DbError.
TEST(DialectQuoting, DateLiteralTranslatesToTheStoredDateText)
{
    EXPECT_EQ(DateLiteral(QDate(2009, 4, 6)).toStdString(), "#2009-04-06#");
    EXPECT_EQ(TranslateSql("where d=" + DateLiteral(QDate(2009, 4, 6))).toStdString(), "where d='2009-04-06'");
    EXPECT_THROW(TranslateSql("where d=" + DateLiteral(QDate())), DbError);
}

// Every translated statement must be one the engine accepts against the real schema:
// invalid SQL, a misspelt column or a value the column types refuse all fail here.
// The program's statements run on a book of either engine, through the connection.
class DialectSchema : public OnBothEngines {
protected:
    // The base sets up a book on the engine for the current parameter.
    void SetUp() override
    {
        OnBothEngines::SetUp();
        // Returning here leaves conn unattached. gtest does not run the test body after SetUp
        // skips or fails fatally, so the body never reaches the unattached connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        Attach(conn);
    }

    // Runs a statement of the old dialect: an empty text when the engine accepted it, else its
    // message. A select gives its first row's first value as the dataset shows it.
    std::string run(const QString &sql, QString *firstValue = nullptr)
    {
        try {
            // A statement is sorted by its first word. One starting with select, in any case and
            // after leading blanks, is opened as a dataset; anything else is executed.
            if (sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
                Query q(&conn, QStringLiteral("probe"));
                q.Reopen(sql);
                // Only the first row's first column is read. An empty dataset gives an empty
                // string, and the sum over no rows, which comes back as one NULL row, is expected
                // below to read as empty as well.
                if (firstValue)
                    *firstValue = q.IsEmpty() ? QString() : q.Text(0, 0);
            } else {
                conn.Execute(sql);
            }
        } catch (const DbError &e) {
            // Only DbError is caught. Its text becomes the result, so a failed assertion prints
            // the engine's message.
            return e.text().toStdString();
        }
        // An empty result means the engine took the statement; tests compare it against "".
        return {};
    }

    // One connection per test, built with the fixture and attached in SetUp once the base setup
    // has succeeded.
    Connection conn;
};

// The catalogue holds the texts the screens composed on the file (the notepad's yes/no as '-1',
// which the server's boolean refuses); on a server, the builders' statements are run by the
// server's own statement test.
class DialectSchemaOnFile : public DialectSchema {};

// Each catalogue statement is run in the old dialect as composed, relying on the connection to
// accept it. Statements run in catalogue order on one book, so updates and deletes by ID meet
// whatever the earlier inserts left. A failure names the case and prints its source text.
TEST_P(DialectSchemaOnFile, EveryProgramStatementRunsOnTheSchema)
{
    for (const StatementCase &c : programStatements())
        EXPECT_EQ(run(c.sql), "") << c.name << ": " << c.sql.toStdString();
}

// Checks on a live engine that a date literal next to a quote stays a separate value. The first
// column must hold only the first literal; merged text such as a'2009... would mean the blank
// between them was lost.
TEST_P(DialectSchema, ADateLiteralBesideAQuoteIsNeverPartOfTheText)
{
    const struct {
        const char *sql;
        const char *first; // the first column, when the engine takes the statement
    } cases[] = {
        {"select 'a'#2009-04-26#", "a"},
        {"select #2009-04-26##2009-04-27#", "2009-04-26"},
        {"select #2009-04-26#'a'", "2009-04-26"},
    };
    for (const auto &c : cases) {
        QString value;
        const std::string error = run(QString::fromUtf8(c.sql), &value);
        // The server refuses two literals side by side instead of reading them as one.
        if (OnServer() && !error.empty())
            continue;
        // On the file engine every case must be accepted; ASSERT stops at the first refusal, since
        // its value would mean nothing.
        ASSERT_EQ(error, "") << c.sql;
        EXPECT_EQ(value.toStdString(), std::string(c.first)) << c.sql;
    }
}

// Dates are stored in padded form and queried with loose literals. Single digits, slashes and a
// greater-than comparison must still find them, because the translated literal is the same padded
// text that was stored.
TEST_P(DialectSchema, LooseDateLiteralsFindTheStoredDates)
{
    // Two rows on one day, 10 and 2.5, make the 12.5 sum. One row ten days later holds 7, which is
    // also the only row the greater-than case finds.
    ASSERT_EQ(run("insert into 支出管理(日期,金额,事项) values('2009-04-06',10,'a')"), "");
    ASSERT_EQ(run("insert into 支出管理(日期,金额,事项) values('2009-04-06',2.5,'b')"), "");
    ASSERT_EQ(run("insert into 支出管理(日期,金额,事项) values('2009-04-16',7,'c')"), "");
    const struct {
        const char *sql;
        const char *sum;
    } cases[] = {
        {"Select sum(金额)  FROM 支出管理 where 日期 = #2009-4-6#", "12.5"},
        {"Select sum(金额)  FROM 支出管理 where 日期 = #2009/04/06#", "12.5"},
        {"Select sum(金额)  FROM 支出管理 where 日期 = #2009-4-16#", "7"},
        {"Select sum(金额)  FROM 支出管理 where 日期 = #2009-4-7#", ""}, // no rows: NULL
        {"Select sum(金额)  FROM 支出管理 where 日期 > #2009-4-6#", "7"},
    };
    for (const auto &c : cases) {
        QString value;
        // ASSERT stops at the first refused query, since its sum would otherwise be compared as
        // empty.
        ASSERT_EQ(run(QString::fromUtf8(c.sql), &value), "") << c.sql;
        EXPECT_EQ(value.toStdString(), std::string(c.sum)) << c.sql;
    }
}

} // namespace

RUN_ON_BOTH_ENGINES(DialectSchema);
// The catalogue run test is instantiated only for the file engine, and BackendName names each
// instance after its backend.
INSTANTIATE_TEST_SUITE_P(File, DialectSchemaOnFile, ::testing::Values(Backend::File), BackendName);
