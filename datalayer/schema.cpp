#include "datalayer/schema.h"

#include "datalayer/paymentmethods.h"

#include <iterator>

namespace {
using T = ColumnType;

std::vector<TableDef> makeTables()
{
    return {
        {tables::Stock,
         {{"ID", T::Key},        {"编号", T::Text},       {"品种", T::Text},     {"产地", T::Text},
          {"供应商", T::Text},   {"毛茶价", T::Number},   {"总重量", T::Number}, {"剩余重量", T::Number},
          {"总金额", T::Number}, {"包装", T::Text},       {"入库日期", T::Date}, {"经办人", T::Text},
          {"实付款", T::Number}, {"备注", T::LongText},   {"毛净茶", T::Text},   {"销售单价", T::Number},
          {"配茶", T::YesNo},    {"配茶详细", T::LongText}, {"配茶师", T::Text}, {"净茶价", T::Number},
          {"利润总额", T::Number}, {"结算", T::YesNo},
          // The day the lot was settled, so that its margin stays in that day's period; NULL on lots
          // not settled and on those settled before it was kept.
          {"结算日期", T::Date},
          // The lot's numeric code on weight labels and label scales (unique where set); NULL until
          // its first label or price list.
          {"标签码", T::Number}}},
        {tables::Sales,
         {{"ID", T::Key},       {"编号", T::Text},     {"品种", T::Text},   {"产地", T::Text},
          {"备用1", T::Text},   {"备用2", T::Text},    {"客户", T::Text},   {"客户类型", T::Text},
          {"日期", T::Date},    {"单价", T::Number},   {"重量", T::Number}, {"总金额", T::Number},
          {"备注", T::LongText}, {"实收款", T::Number}, {"毛净茶", T::Text},
          // Whether the weight sold was read from the scale rather than typed.
          {"称重", T::YesNo},
          // 现金, 微信, 支付宝 or 银行卡; NULL (older rows) counts as 现金.
          {"付款方式", T::Text},
          // The key the counter made for the sale, so that a retry finds it stored; NULL on older rows.
          {"柜台键", T::Text},
          // What the customer still owed when the sale was made (credit or part paid): the sale's
          // 欠款 row in 欠款管理 was written with it. NULL or 0: paid in full.
          {"赊欠", T::Number},
          // The member the sale was made to (NULL: none), the part of 实收款 paid from the member's
          // stored value, the points redeemed and the money they took off, and the points earned:
          // what a correction or deletion reverses through the member's ledgers.
          {"会员ID", T::Number}, {"储值支付", T::Number}, {"积分抵扣", T::Number}, {"抵扣金额", T::Number},
          {"积分", T::Number}}},
        {tables::Returns,
         {{"ID", T::Key},         {"编号", T::Text},       {"供应商", T::Text},   {"毛净茶", T::Text},
          {"退回重量", T::Number}, {"退回金额", T::Number}, {"退回日期", T::Date}, {"备注", T::LongText},
          {"品种", T::Text},      {"经办人", T::Text},     {"库存ID", T::Number}}},
        {tables::Debts,
         {{"ID", T::Key}, {"客户名称", T::Text}, {"联系人", T::Text}, {"项目", T::Text},
          {"金额", T::Number}, {"日期", T::Date}, {"备注", T::LongText}, {"付款方式", T::Text},
          // Who wrote the row and when: money in and out of the drawer carries a name.
          {"用户", T::Text}, {"时间", T::Date}}},
        {tables::Expenses,
         {{"ID", T::Key}, {"日期", T::Date}, {"金额", T::Number}, {"事项", T::LongText}, {"付款方式", T::Text},
          {"用户", T::Text}, {"时间", T::Date}}},
        {tables::Statistics,
         {{"ID", T::Key}, {"日期", T::Date}, {"毛净茶", T::Text}, {"总重量", T::Number}, {"总金额", T::Number},
          {"实收款", T::Number}, {"总支出", T::Number}, {"欠款总额", T::Number}}},
        {tables::Contacts,
         {{"ID", T::Key},     {"名称", T::Text},     {"联系人", T::Text},   {"电话", T::Text},
          {"手机", T::Text},  {"传真", T::Text},     {"开户银行", T::Text}, {"银行账号", T::Text},
          {"地址", T::Text},  {"备注", T::LongText}, {"类型", T::Text},
          // A customer's kind, 批发客户 or 零售客户; empty for suppliers and older rows.
          {"客户类型", T::Text}}},
        {tables::Users,
         {{"ID", T::Key}, {"用户名", T::Text}, {"密码", T::Text}, {"权限", T::Text}, {"备注", T::LongText}}},
        {tables::Varieties,
         {{"ID", T::Key}, {"品种", T::Text},
          // The stock in hand below which the variety counts as running low (kg; empty: no minimum),
          // and the day the reminder watch last said so.
          {"最低库存", T::Number}, {"低库存提醒日期", T::Date},
          // Months the variety keeps, printed on its bags' labels; NULL: not printed.
          {"保质期", T::Number}}},
        {tables::Origins, {{"ID", T::Key}, {"产地", T::Text}}},
        {tables::Packaging, {{"ID", T::Key}, {"包装", T::Text}}},
        {tables::Notepad,
         {{"ID", T::Key}, {"用户名", T::Text}, {"修改日期", T::Date}, {"提醒", T::YesNo},
          {"提醒时间", T::Date}, {"标题", T::Text}, {"内容", T::LongText},
          // The reminder time a notice was last shown for: a changed time reminds again.
          {"已提醒时间", T::Date}}},
        {tables::DealerCache,
         {{"ID", T::Key},      {"公司名称", T::Text}, {"联系人", T::Text},   {"商农", T::Text},
          {"电话", T::Text},   {"传真", T::Text},     {"手机", T::Text},     {"在线QQ", T::Text},
          {"Email", T::Text},  {"网站", T::Text},     {"地址", T::Text},     {"简介", T::LongText},
          {"logoimg", T::Image}, {"栏位", T::Text},   {"更新时间", T::Text}, {"编号", T::Text}}},
        // Every change of a lot's 剩余重量, one line each, never changed or deleted afterwards.
        {tables::StockJournal,
         {{"ID", T::Key},       {"库存ID", T::Number}, {"编号", T::Text},     {"时间", T::Date},
          {"用户", T::Text},    {"类型", T::Text},     {"变动量", T::Number}, {"变动后", T::Number},
          {"来源表", T::Text},  {"来源ID", T::Number}}},
        // Who changed or deleted which row, with the old and new values.
        {tables::ChangeLog,
         {{"ID", T::Key}, {"时间", T::Date}, {"用户", T::Text}, {"表名", T::Text},
          {"记录ID", T::Number}, {"操作", T::Text}, {"内容", T::LongText}}},
        // The day close: the day's takings by method, the drawer counted against them, and the
        // float left for tomorrow. A day with a close not 已撤销 takes no more writes.
        {tables::DayClose,
         {{"ID", T::Key},       {"日期", T::Date},     {"现金", T::Number},   {"微信", T::Number},
          {"支付宝", T::Number}, {"银行卡", T::Number}, {"备用金", T::Number}, {"应有现金", T::Number},
          {"实点现金", T::Number}, {"差额", T::Number},  {"留底", T::Number},   {"用户", T::Text},
          {"时间", T::Date},     {"已撤销", T::YesNo},
          // Takings paid from stored value (no drawer money), top-ups in cash (drawer money, no
          // takings), all top-ups, and the stored value outstanding at the close (NULL on older closes).
          {"储值", T::Number}, {"现金充值", T::Number}, {"充值合计", T::Number}, {"储值余额", T::Number}}},
        // Every cleaning of raw tea into net tea: the raw lot taken from, the net lot made, the yield.
        {tables::Cleaning,
         {{"ID", T::Key},         {"日期", T::Date},       {"毛茶ID", T::Number},  {"毛茶编号", T::Text},
          {"净茶ID", T::Number},  {"净茶编号", T::Text},   {"品种", T::Text},      {"供应商", T::Text},
          {"毛茶重量", T::Number}, {"净茶重量", T::Number}, {"出成率", T::Number},  {"毛茶价", T::Number},
          {"净茶价", T::Number},  {"经办人", T::Text}}},
        // A stock count: who opened it over which lots, and whether it was posted or cancelled.
        // 保存次数 goes up with every line saved, which also holds the count's row while it is.
        {tables::Counts,
         {{"ID", T::Key},       {"开单时间", T::Date}, {"开单人", T::Text},   {"范围", T::Text},
          {"品种", T::Text},    {"状态", T::Text},     {"过账时间", T::Date}, {"过账人", T::Text},
          {"未盘处理", T::Text}, {"保存次数", T::Number}}},
        // The lots a count covers, fixed when it is opened.
        {tables::CountScope, {{"ID", T::Key}, {"盘点ID", T::Number}, {"库存ID", T::Number}, {"编号", T::Text}}},
        // Each lot weighed in a count, with the book as the journal stood at that moment (its sum
        // and its last line's key), so that posting moves only the difference found then.
        {tables::CountLines,
         {{"ID", T::Key},          {"盘点ID", T::Number},  {"库存ID", T::Number},   {"编号", T::Text},
          {"品种", T::Text},       {"盘点重量", T::Number}, {"账面重量", T::Number}, {"变动键", T::Number},
          {"差异", T::Number},     {"成本单价", T::Number}, {"差异金额", T::Number}, {"方式", T::Text},
          {"容器", T::Text},       {"皮重", T::Number},     {"毛重", T::Number},     {"称重次数", T::Number},
          {"原始帧", T::LongText}, {"用户", T::Text},       {"时间", T::Date},       {"已替换", T::YesNo}}},
        // The containers tea is weighed in, with their tare.
        {tables::Containers, {{"ID", T::Key}, {"名称", T::Text}, {"皮重", T::Number}}},
        // What the shop owes each supplier, one signed row per cause (+ owed more), never changed or
        // deleted: a mistake is reversed by a row naming it in 冲销ID. 库存ID names the lot a row
        // belongs to; payments and adjustments of the whole account have none.
        {tables::SupplierLedger,
         {{"ID", T::Key},       {"日期", T::Date},     {"供应商", T::Text},   {"类型", T::Text},
          {"金额", T::Number},  {"库存ID", T::Number}, {"编号", T::Text},     {"付款方式", T::Text},
          {"从钱箱", T::YesNo}, {"冲销ID", T::Number}, {"来源表", T::Text},   {"来源ID", T::Number},
          {"用户", T::Text},    {"时间", T::Date},     {"备注", T::LongText}}},
        // Which credit paid which lot: a payment or credit adjustment (付款ID) or a lot whose own rows
        // left it in credit (来源库存ID), into a lot (库存ID). Negative rows give an amount back.
        {tables::SupplierAllocations,
         {{"ID", T::Key},        {"供应商", T::Text}, {"付款ID", T::Number}, {"来源库存ID", T::Number},
          {"库存ID", T::Number}, {"金额", T::Number}, {"用户", T::Text},     {"时间", T::Date}}},
        // Every spreadsheet imported: a second import of the same file is warned of by its hash.
        {tables::Imports,
         {{"ID", T::Key},     {"时间", T::Date}, {"用户", T::Text}, {"内容", T::Text},
          {"文件", T::Text},  {"哈希", T::Text}, {"行数", T::Number}}},
        // Every label printed for a packed bag: the bag is still its lot's tea until a sale takes
        // it (销售ID, set once by the sale, guarded, and cleared again when that sale is deleted).
        {tables::Labels,
         {{"ID", T::Key},       {"库存ID", T::Number}, {"编号", T::Text},    {"品种", T::Text},
          {"重量", T::Number},  {"金额", T::Number},   {"单价", T::Number},  {"时间", T::Date},
          {"用户", T::Text},    {"条码", T::Text},     {"销售ID", T::Number}}},
        // A member level: the share of the price a member pays (折扣, percent: 95 pays 95%), the
        // points a yuan paid in money earns, and member prices per variety (会员价).
        {tables::MemberLevels,
         {{"ID", T::Key}, {"名称", T::Text}, {"折扣", T::Number}, {"积分比例", T::Number}, {"备注", T::LongText}}},
        {tables::MemberPrices, {{"ID", T::Key}, {"等级ID", T::Number}, {"品种", T::Text}, {"会员价", T::Number}}},
        // A customer of the customer book (客户ID, 通讯管理) holding a member card; never deleted once
        // it has a ledger row, only disabled (停用).
        {tables::Members,
         {{"ID", T::Key},       {"客户ID", T::Number}, {"卡号", T::Text},     {"等级ID", T::Number},
          {"生日", T::Date},    {"实名", T::YesNo},    {"停用", T::YesNo},    {"开卡日期", T::Date},
          {"备注", T::LongText}, {"用户", T::Text},    {"时间", T::Date}}},
        // A member's stored value, one signed row per cause (+ the member holds more), never changed
        // or deleted; its sum is the balance. 关联ID names the row a row answers: the top-up of a
        // bonus or a top-up refund, the row a reversal undoes.
        {tables::StoredValue,
         {{"ID", T::Key},       {"会员ID", T::Number}, {"时间", T::Date},     {"类型", T::Text},
          {"金额", T::Number},  {"销售ID", T::Number}, {"柜台键", T::Text},   {"付款方式", T::Text},
          {"关联ID", T::Number}, {"用户", T::Text},    {"备注", T::LongText}}},
        // A member's points, kept as the stored value is.
        {tables::Points,
         {{"ID", T::Key},       {"会员ID", T::Number}, {"时间", T::Date},     {"类型", T::Text},
          {"积分", T::Number},  {"销售ID", T::Number}, {"柜台键", T::Text},   {"关联ID", T::Number},
          {"用户", T::Text},    {"备注", T::LongText}}},
    };
}

// Lookups and daily sums filter by these. Append only: an index is known by its position.
const char *const kIndexes[][2] = {
    {"库存管理", "编号"},     {"库存管理", "入库日期"}, {"库存管理", "配茶"},
    {"销售记录", "编号"},     {"销售记录", "日期"},     {"退货管理", "编号"},
    {"退货管理", "退回日期"}, {"欠款管理", "客户名称"}, {"欠款管理", "日期"},
    {"支出管理", "日期"},     {"销售统计", "日期"},     {"通讯管理", "名称"},
    {"通讯管理", "类型"},     {"用户管理", "用户名"},   {"记事本", "用户名"},
    {"TeaGG", "栏位"},        {"销售记录", "备用1"}, // a lot's sales, by the lot's key
    {"库存变动", "库存ID"},   {"库存变动", "时间"},     {"修改记录", "时间"},
    {"库存变动", "来源ID"},   {"日结", "日期"},
    {"毛茶加工", "日期"},     {"毛茶加工", "毛茶ID"},   {"库存管理", "品种"},
    {"销售记录", "客户"}, // the sales sorted or found by customer
    {"盘点范围", "盘点ID"},   {"盘点范围", "库存ID"},   {"盘点明细", "盘点ID"},
    {"盘点明细", "库存ID"},
    {"供应商往来", "供应商"}, {"供应商往来", "库存ID"}, {"供应商往来", "日期"},
    {"供应商往来", "冲销ID"}, {"供应商往来", "来源ID"}, {"供应商分摊", "供应商"},
    {"导入记录", "哈希"},
    {"分装标签", "条码"},     {"分装标签", "库存ID"},   {"分装标签", "销售ID"}, // a scan, a lot's bags, a sale's bags
    {"通讯管理", "手机"},     {"通讯管理", "电话"}, // a member found by phone
    {"会员", "等级ID"},       {"会员价", "等级ID"},
    {"储值流水", "会员ID"},   {"储值流水", "时间"},     {"储值流水", "销售ID"},   {"储值流水", "关联ID"},
    {"积分流水", "会员ID"},   {"积分流水", "时间"},     {"积分流水", "销售ID"},   {"积分流水", "关联ID"},
};

// Columns whose values never repeat where set (NULLs may), known by position as ux1, ux2, ...
const char *const kUniqueIndexes[][2] = {
    {"销售记录", "柜台键"}, // a sale retried after its commit's reply was lost is not stored twice
    {"库存管理", "标签码"}, // one lot for each code a label or a label scale carries
    {"会员", "卡号"},       // a card finds one member
    {"会员", "客户ID"},     // a customer holds one membership
};

// Indexes that hold a long list's key and summed columns, known by position as cx1, cx2, ...:
// the list's totals read these few pages instead of every page of the table. The key leads,
// so the index gives the rows in the table's own order. On the file only: a server sums by itself.
const char *const kCoveringIndexes[][2] = {
    {"销售记录", "\"ID\", \"重量\", \"总金额\", \"实收款\""}, // the sales records' footer
    {"储值流水", "\"会员ID\", \"时间\", \"ID\", \"金额\""}, // a member's balance after each row of a statement
};

std::vector<std::pair<QString, QString>> indexList(const char *const (*list)[2], size_t count)
{
    std::vector<std::pair<QString, QString>> out;
    for (size_t i = 0; i < count; ++i)
        out.emplace_back(QString::fromUtf8(list[i][0]), QString::fromUtf8(list[i][1]));
    return out;
}

QString quoteName(const QString &name)
{
    return '"' + name + '"';
}

QString columnSql(const ColumnDef &c)
{
    const QString n = quoteName(c.name);
    switch (c.type) {
    case T::Key:
        return n + " INTEGER PRIMARY KEY AUTOINCREMENT";
    case T::Text:
        // Rows stored before the payment method was kept read 现金, in every list and sum.
        if (c.name == kPaymentColumn)
            return n + " TEXT COLLATE NOCASE DEFAULT '" + kCash + "'";
        return n + " TEXT COLLATE NOCASE";
    case T::LongText:
        return n + " TEXT COLLATE NOCASE";
    case T::Number:
        // REAL affinity turns '12.5' into 12.5; what stays text ('abc', '') fails the check.
        return n + QString(" REAL CHECK(%1 IS NULL OR CAST(%1 AS REAL) = %1)").arg(n);
    case T::Date:
        // The '+0 days' modifier makes the engine normalise, so 2009-02-30 no longer equals itself.
        return n + QString(" DATE CHECK(%1 IS NULL OR coalesce(date(%1, '+0 days')=%1 OR datetime(%1, '+0 days')=%1, 0))").arg(n);
    case T::YesNo:
        return n + " BOOLEAN NOT NULL DEFAULT 0";
    case T::Image:
        return n + " BLOB";
    }
    return n;
}
} // namespace

const std::vector<TableDef> &SchemaTables()
{
    static const std::vector<TableDef> tables = makeTables();
    return tables;
}

const TableDef *FindTable(const QString &name)
{
    for (const TableDef &t : SchemaTables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

std::vector<std::pair<QString, QString>> SchemaIndexes()
{
    return indexList(kIndexes, std::size(kIndexes));
}

std::vector<std::pair<QString, QString>> SchemaUniqueIndexes()
{
    return indexList(kUniqueIndexes, std::size(kUniqueIndexes));
}

namespace {
QString createTableSql(const TableDef &t)
{
    QStringList cols;
    for (const ColumnDef &c : t.columns)
        cols << columnSql(c);
    return "CREATE TABLE " + quoteName(t.name) + " (" + cols.join(", ") + ")";
}

QStringList indexStatements(const QString &ifNotExists)
{
    QStringList out;
    int n = 0;
    for (const auto &[table, column] : SchemaIndexes())
        out << QString("CREATE INDEX %1ix%2 ON %3 (%4)").arg(ifNotExists).arg(++n).arg(quoteName(table), quoteName(column));
    n = 0;
    for (const auto &[table, column] : SchemaUniqueIndexes())
        out << QString("CREATE UNIQUE INDEX %1ux%2 ON %3 (%4)").arg(ifNotExists).arg(++n).arg(quoteName(table), quoteName(column));
    n = 0;
    for (const auto &[table, columns] : indexList(kCoveringIndexes, std::size(kCoveringIndexes)))
        out << QString("CREATE INDEX %1cx%2 ON %3 (%4)").arg(ifNotExists).arg(++n).arg(quoteName(table), columns);
    return out;
}
} // namespace

QStringList SchemaStatements()
{
    QStringList out;
    for (const TableDef &t : SchemaTables())
        out << createTableSql(t);
    return out + indexStatements(QString());
}

QString OpeningJournalStatement()
{
    return QStringLiteral("INSERT INTO \"库存变动\"(库存ID,编号,时间,用户,类型,变动量,变动后,来源表,来源ID) "
                          "SELECT ID,编号,datetime('now','localtime'),'系统','期初',剩余重量,剩余重量,'库存管理',ID "
                          "FROM \"库存管理\" WHERE 剩余重量 IS NOT NULL "
                          "AND ID NOT IN (SELECT 库存ID FROM \"库存变动\" WHERE 库存ID IS NOT NULL) ORDER BY ID");
}

QString OpeningSupplierLedgerStatement()
{
    // 从钱箱 keeps its default: the file's engine reads no true/false, the server's no 0 for it.
    return QStringLiteral("INSERT INTO \"供应商往来\"(日期,供应商,类型,金额,库存ID,编号,付款方式,来源表,来源ID,用户,时间,备注) "
                          "SELECT coalesce(入库日期,datetime('now','localtime')),coalesce(供应商,''),'期初',"
                          "round(coalesce(总金额,0)-coalesce(实付款,0),2),ID,编号,NULL,'库存管理',ID,'系统',"
                          "datetime('now','localtime'),'总金额−实付款' FROM \"库存管理\" lot WHERE 配茶 = 0 "
                          "AND NOT EXISTS (SELECT 1 FROM \"毛茶加工\" made WHERE made.净茶ID = lot.ID) "
                          "AND round(coalesce(总金额,0)-coalesce(实付款,0),2) <> 0 ORDER BY ID");
}

QStringList OpeningStatementsOf(const QString &table)
{
    // A file from before the journal: each lot's weight then is where its journal starts; from
    // before the ledger: what each lot still owes is its supplier's opening balance.
    if (table == tables::StockJournal)
        return {OpeningJournalStatement()};
    if (table == tables::SupplierLedger)
        return {OpeningSupplierLedgerStatement()};
    return {};
}

QStringList SchemaUpgradeStatements(const std::function<QStringList(const QString &table)> &columnsOf)
{
    QStringList out;
    for (const TableDef &t : SchemaTables()) {
        const QStringList present = columnsOf(t.name);
        if (present.isEmpty()) {
            out << createTableSql(t) << OpeningStatementsOf(t.name);
            continue;
        }
        for (const ColumnDef &c : t.columns)
            if (!present.contains(c.name, Qt::CaseInsensitive))
                out << "ALTER TABLE " + quoteName(t.name) + " ADD COLUMN " + columnSql(c);
    }
    return out + indexStatements(QStringLiteral("IF NOT EXISTS "));
}
