#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

// How a column behaves: the types the old engine enforced, kept by the schema itself.
enum class ColumnType { Key, Text, LongText, Number, Date, YesNo, Image };

struct ColumnDef {
    QString name;
    ColumnType type;
};

struct TableDef {
    QString name;
    std::vector<ColumnDef> columns; // in physical order: rows are read by position
};

// Table names, in one place for the statements and the tests.
namespace tables {
inline const QString Stock = QStringLiteral("库存管理");
inline const QString Sales = QStringLiteral("销售记录");
inline const QString Returns = QStringLiteral("退货管理");
inline const QString Debts = QStringLiteral("欠款管理");
inline const QString Expenses = QStringLiteral("支出管理");
inline const QString Statistics = QStringLiteral("销售统计");
inline const QString Contacts = QStringLiteral("通讯管理");
inline const QString Users = QStringLiteral("用户管理");
inline const QString Varieties = QStringLiteral("品种管理");
inline const QString Origins = QStringLiteral("产地管理");
inline const QString Packaging = QStringLiteral("包装管理");
inline const QString Notepad = QStringLiteral("记事本");
inline const QString DealerCache = QStringLiteral("TeaGG");
inline const QString StockJournal = QStringLiteral("库存变动");
inline const QString ChangeLog = QStringLiteral("修改记录");
inline const QString DayClose = QStringLiteral("日结");
inline const QString Cleaning = QStringLiteral("毛茶加工");
inline const QString Counts = QStringLiteral("盘点单");
inline const QString CountScope = QStringLiteral("盘点范围");
inline const QString CountLines = QStringLiteral("盘点明细");
inline const QString Containers = QStringLiteral("盘点容器");
inline const QString SupplierLedger = QStringLiteral("供应商往来");
inline const QString SupplierAllocations = QStringLiteral("供应商分摊");
inline const QString Imports = QStringLiteral("导入记录");
inline const QString Labels = QStringLiteral("分装标签");
inline const QString MemberLevels = QStringLiteral("会员等级");
inline const QString MemberPrices = QStringLiteral("会员价");
inline const QString Members = QStringLiteral("会员");
inline const QString StoredValue = QStringLiteral("储值流水");
inline const QString Points = QStringLiteral("积分流水");
} // namespace tables

// Columns whose use the program chose.
namespace columns {
// The key of the lot a sale was taken from, in one of 销售记录's spare columns, as text.
inline const QString SaleLotKey = QStringLiteral("备用1");
// The key the counter made for a sale (unique where set): a retry of a sale already stored finds it.
inline const QString SaleCounterKey = QStringLiteral("柜台键");
// What a sale left owed (credit or part paid), written with its 欠款 row.
inline const QString SaleOwed = QStringLiteral("赊欠");
// A sale's member and what it moved in the member's ledgers (NULL on sales without a member).
inline const QString SaleMember = QStringLiteral("会员ID");
inline const QString SaleFromBalance = QStringLiteral("储值支付");
inline const QString SalePointsRedeemed = QStringLiteral("积分抵扣");
inline const QString SaleRedeemedMoney = QStringLiteral("抵扣金额");
inline const QString SalePointsEarned = QStringLiteral("积分");
// A lot's numeric code on weight labels (lot numbers hold letters), given with its first label.
inline const QString LotLabelCode = QStringLiteral("标签码");
// A variety's shelf life in months, printed on its labels.
inline const QString ShelfLife = QStringLiteral("保质期");
} // namespace columns

// Every table of the database with its columns in physical order.
const std::vector<TableDef> &SchemaTables();
const TableDef *FindTable(const QString &name);
// The indexed columns as (table, column), in the order that names them ix1, ix2, ...
std::vector<std::pair<QString, QString>> SchemaIndexes();
// The unique indexes as (table, column), named ux1, ux2, ... in this order; NULLs may repeat.
std::vector<std::pair<QString, QString>> SchemaUniqueIndexes();
// The CREATE TABLE and CREATE INDEX statements (SQLite) that make an empty database.
QStringList SchemaStatements();

// The 期初 lines of the stock journal: every lot without a line yet starts with one equal to its
// 剩余重量. The upgrade runs it once, when it makes the journal.
QString OpeningJournalStatement();

// The supplier ledger's opening rows: every lot bought from a supplier (not a blend, not a net lot
// made by cleaning) that owes something starts with one 期初 row of 总金额 − 实付款 under its
// supplier, dated by its 入库日期. The upgrade runs it once, when it makes the ledger.
QString OpeningSupplierLedgerStatement();

// What a table made afresh in an older book is filled with from the book's other tables (the
// journal's and the ledger's opening rows), in the old dialect; empty for the other tables.
QStringList OpeningStatementsOf(const QString &table);

// The statements that bring an older file up to this schema: missing tables are created,
// columns added since (always at the end of a table) are appended with their type rules,
// missing indexes made. columnsOf gives a table's present column names, empty when absent.
// Nothing is ever dropped or reordered, so stored rows keep their positions.
QStringList SchemaUpgradeStatements(const std::function<QStringList(const QString &table)> &columnsOf);
