/*
 * Turns a spreadsheet's rows into a checked plan for importing stock lots, customers or suppliers,
 * and writes an accepted plan into the books. PlanImport takes the first row that is not blank as
 * the title row and finds each known column by any of its titles. It then copies and normalises
 * each later non-blank row, recording per-row problems, keys repeated in the sheet or already
 * stored, and varieties not yet known. WriteImport refuses any plan with a problem; otherwise it
 * may add the unknown varieties, inserts each row with a logged insert, journals and opens the new
 * lots, and records the import with its file hash. FileHash and FindEarlierImport let a caller
 * warn before the same file goes in twice.
 */
#include "importing/importplan.h"

#include "datalayer/changelog.h"
#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/schema.h"
#include "datalayer/stockjournal.h"
#include "datalayer/teakinds.h"
#include "datalayer/transaction.h"
#include "payables/supplierledger.h"
#include "purchasing/intakestatements.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace {

// A sheet's column: the stored column it fills and the titles a shop may give it.
struct Column {
    // The column's name in the table, also the key of each row's values and of plan.columns.
    const char *stored;
    QStringList titles;
    // A title row without this column refuses the whole sheet.
    bool needed;
    // A filled cell must read as a finite number of at least 0, checked in checkLot.
    bool number;
};

const QList<Column> &lotColumns()
{
    // This order is the order of plan.columns and so of the insert's column list; each column's
    // first title is the one named in messages.
    static const QList<Column> columns{
        {"编号", {QStringLiteral("编号")}, false, false},
        {"品种", {QStringLiteral("品种")}, true, false},
        {"产地", {QStringLiteral("产地")}, false, false},
        {"供应商", {QStringLiteral("供应商")}, false, false},
        {"毛净茶", {QStringLiteral("毛/净茶"), QStringLiteral("毛净茶")}, true, false},
        {"总重量", {QStringLiteral("重量"), QStringLiteral("总重量")}, true, true},
        {"剩余重量", {QStringLiteral("剩余重量")}, false, true},
        {"毛茶价", {QStringLiteral("毛茶价")}, false, true},
        {"净茶价", {QStringLiteral("净茶价")}, false, true},
        {"销售单价", {QStringLiteral("销售单价")}, false, true},
        {"总金额", {QStringLiteral("总金额")}, false, true},
        {"实付款", {QStringLiteral("实付款")}, false, true},
        {"入库日期", {QStringLiteral("日期"), QStringLiteral("入库日期")}, true, false},
        {"包装", {QStringLiteral("包装")}, false, false},
        {"经办人", {QStringLiteral("经办人")}, false, false},
        {"备注", {QStringLiteral("备注")}, false, false},
    };
    return columns;
}

const QList<Column> &contactColumns(ImportKind kind)
{
    static const QList<Column> customers{
        {"名称", {QStringLiteral("名称"), QStringLiteral("客户名称"), QStringLiteral("客户")}, true, false},
        {"联系人", {QStringLiteral("联系人")}, false, false},
        {"电话", {QStringLiteral("电话")}, false, false},
        {"手机", {QStringLiteral("手机")}, false, false},
        {"传真", {QStringLiteral("传真")}, false, false},
        {"开户银行", {QStringLiteral("开户银行")}, false, false},
        {"银行账号", {QStringLiteral("银行账号")}, false, false},
        {"地址", {QStringLiteral("地址")}, false, false},
        {"备注", {QStringLiteral("备注")}, false, false},
        {"客户类型", {QStringLiteral("客户类型")}, false, false},
    };
    // The supplier columns are the customer columns without the last one (客户类型), with supplier
    // titles for the name.
    static const QList<Column> suppliers = [] {
        QList<Column> c = customers.mid(0, customers.size() - 1);
        c[0].titles = QStringList{QStringLiteral("名称"), QStringLiteral("供应商名称"), QStringLiteral("供应商")};
        return c;
    }();
    return kind == ImportKind::Customers ? customers : suppliers;
}

const QList<Column> &columnsOf(ImportKind kind)
{
    return kind == ImportKind::Lots ? lotColumns() : contactColumns(kind);
}

QString contactType(ImportKind kind)
{
    return kind == ImportKind::Customers ? QStringLiteral("客户") : QStringLiteral("供应商");
}

// The texts of a column of a table, folded as the books compare them (ASCII case aside).
QSet<QString> storedTexts(Connection &conn, const QString &sql)
{
    // Each text is trimmed and lowered so that PlanImport can compare it with a sheet's key
    // lowered the same way.
    Query q(&conn, QStringLiteral("import lookup"));
    q.Reopen(sql);
    QSet<QString> out;
    for (int r = 0; r < q.RecordCount(); ++r)
        out.insert(q.Text(r, 0).trimmed().toLower());
    return out;
}

// A day as a spreadsheet or a person writes it: 2026-05-01, 2026/5/1, 2026.5.1, 2026年5月1日,
// with a time of day after it or not.
QDate dayOf(const QString &text)
{
    // Only year, month and day are captured; a time of day is allowed but dropped. A day that does
    // not exist, such as 2026-02-30, gives an invalid QDate, which checkLot reports.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*(\d{4})\s*[-/.年]\s*(\d{1,2})\s*[-/.月]\s*(\d{1,2})\s*日?(\s+\d{1,2}:\d{2}(:\d{2})?)?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    return m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()) : QDate();
}

QString cellOf(const QStringList &row, int column)
{
    // A column that was not found (-1), or a row shorter than the title row, gives an empty cell.
    return column >= 0 && column < row.size() ? row[column].trimmed() : QString();
}

// Works on the row's values in place, so the stored texts are the normalised ones. For example,
// with 毛茶价 80 and 重量 2.5 and no 总金额, 总金额 becomes FormatFloat of 200, i.e. "200.00"; with no 毛茶价 it
// becomes "0.00".
void checkLot(ImportRow &row, const QSet<QString> &varieties)
{
    QMap<QString, QString> &v = row.values;
    QMap<QString, double> numbers;
    for (const Column &c : lotColumns()) {
        const QString name = QString::fromUtf8(c.stored);
        // Empty number cells are not checked here; an empty 总重量 is reported just below.
        if (!c.number || v.value(name).isEmpty())
            continue;
        double value = 0;
        const QString title = c.titles.first();
        if (!TryStrToFloat(v[name], value) || !std::isfinite(value))
            row.problems << title + QStringLiteral("不是数字：") + v[name];
        else if (value < 0)
            row.problems << title + QStringLiteral("小于0：") + v[name];
        else
            numbers[name] = value;
    }
    const QString weight = QStringLiteral("总重量"), remaining = QStringLiteral("剩余重量");
    if (v.value(weight).isEmpty())
        row.problems << QStringLiteral("重量不能为空");
    if (numbers.contains(weight)) {
        // Stored to the gram, as the intake stores weights.
        numbers[weight] = RoundToGram(numbers[weight]);
        v[weight] = FormatGeneral(numbers[weight]);
        // A filled and valid remaining weight is rounded like the weight and may not exceed it. A
        // filled but invalid one already has its problem and stays as typed. An empty one copies
        // the weight.
        if (!v.value(remaining).isEmpty() && numbers.contains(remaining)) {
            numbers[remaining] = RoundToGram(numbers[remaining]);
            v[remaining] = FormatGeneral(numbers[remaining]);
            if (numbers[remaining] > numbers[weight])
                row.problems << QStringLiteral("剩余重量大于重量");
        } else if (v.value(remaining).isEmpty()) {
            v[remaining] = v[weight];
        }
        if (v.value(QStringLiteral("总金额")).isEmpty())
            v[QStringLiteral("总金额")] = FormatFloat(QStringLiteral("0.00"), numbers.value(QStringLiteral("毛茶价")) * numbers[weight]);
    }
    if (v.value(QStringLiteral("实付款")).isEmpty())
        v[QStringLiteral("实付款")] = QStringLiteral("0");
    // RawNetProblem returns empty text when the value is acceptable.
    if (const QString p = RawNetProblem(v.value(QStringLiteral("毛净茶"))); !p.isEmpty())
        row.problems << QStringLiteral("毛/净茶只能是毛茶或净茶：") + v.value(QStringLiteral("毛净茶"));
    const QString dateText = v.value(QStringLiteral("入库日期"));
    const QDate day = dayOf(dateText);
    if (!day.isValid())
        row.problems << (dateText.isEmpty() ? QStringLiteral("日期不能为空") : QStringLiteral("日期不是有效的日期：") + dateText);
    else
        v[QStringLiteral("入库日期")] = DateToStr(day);
    const QString variety = v.value(QStringLiteral("品种"));
    if (variety.isEmpty())
        row.problems << QStringLiteral("品种不能为空");
    else if (!varieties.contains(variety.toLower()))
        row.unknownVariety = variety;
    // A missing lot number is made only when variety, day and rounded weight are all valid. It is
    // made before PlanImport's key check, so a generated number is also checked for repeats.
    if (v.value(QStringLiteral("编号")).isEmpty() && !variety.isEmpty() && day.isValid() && numbers.contains(weight))
        v[QStringLiteral("编号")] = AutoLotNumber(variety, day, v[weight]);
}

void checkContact(ImportKind kind, ImportRow &row)
{
    if (row.values.value(QStringLiteral("名称")).isEmpty())
        row.problems << QStringLiteral("名称不能为空");
    const QString type = row.values.value(QStringLiteral("客户类型"));
    if (kind == ImportKind::Customers && !type.isEmpty() && type != QStringLiteral("批发客户") && type != QStringLiteral("零售客户"))
        row.problems << QStringLiteral("客户类型只能是批发客户或零售客户：") + type;
}

} // namespace

QString ImportKindName(ImportKind kind)
{
    return kind == ImportKind::Lots ? QStringLiteral("库存") : contactType(kind);
}

int ImportPlan::Refused(bool addVarieties) const
{
    int refused = 0;
    for (const ImportRow &r : rows)
        refused += !r.problems.isEmpty() || (!r.unknownVariety.isEmpty() && !addVarieties);
    return refused;
}

qint64 ImportPlan::OwedFen() const
{
    qint64 owed = 0;
    // The amount owed is 总金额 minus 实付款, converted to fen per row before subtracting; contact
    // imports owe nothing.
    if (kind == ImportKind::Lots)
        for (const ImportRow &r : rows)
            owed += Fen(r.values.value(QStringLiteral("总金额")).toDouble()) - Fen(r.values.value(QStringLiteral("实付款")).toDouble());
    return owed;
}

ImportPlan PlanImport(Connection &conn, ImportKind kind, const QList<QStringList> &sheet)
{
    ImportPlan plan;
    plan.kind = kind;
    const QList<Column> &columns = columnsOf(kind);
    int header = 0;
    // Leading rows whose cells are all blank, or that have no cells, are skipped; the first other
    // row is taken as the titles.
    while (header < sheet.size() && std::all_of(sheet[header].begin(), sheet[header].end(), [](const QString &c) { return c.trimmed().isEmpty(); }))
        ++header;
    if (header == sheet.size()) {
        plan.problem = QStringLiteral("文件中没有数据!");
        return plan;
    }
    QList<int> at;
    QStringList missing;
    for (const Column &c : columns) {
        int found = -1;
        // Titles are matched after trimming, case exactly, and the first matching cell wins.
        for (int i = 0; i < sheet[header].size() && found < 0; ++i)
            if (c.titles.contains(sheet[header][i].trimmed()))
                found = i;
        at << found;
        if (found < 0 && c.needed)
            missing << c.titles.first();
        // Every column goes into plan.columns even when not found, so an absent optional column is
        // stored as empty and written as NULL.
        plan.columns << QString::fromUtf8(c.stored);
    }
    if (!missing.isEmpty()) {
        // The sheet row is reported counting from 1.
        plan.problem = QStringLiteral("第 ") + QString::number(header + 1) + QStringLiteral(" 行（标题行）缺少列：") +
                       missing.join(QStringLiteral("、"));
        return plan;
    }

    const QSet<QString> varieties = storedTexts(conn, QStringLiteral("Select 品种 From 品种管理"));
    const QString keyColumn = kind == ImportKind::Lots ? QStringLiteral("编号") : QStringLiteral("名称");
    const QSet<QString> inBooks =
        kind == ImportKind::Lots ? storedTexts(conn, QStringLiteral("Select 编号 From 库存管理"))
                                 : storedTexts(conn, QStringLiteral("Select 名称 From 通讯管理 where 类型 = ") + QuotedStr(contactType(kind)));
    QHash<QString, int> firstLine;
    for (int r = header + 1; r < sheet.size(); ++r) {
        const QStringList &cells = sheet[r];
        if (std::all_of(cells.begin(), cells.end(), [](const QString &c) { return c.trimmed().isEmpty(); }))
            continue;
        ImportRow row;
        row.line = r + 1;
        for (int c = 0; c < columns.size(); ++c)
            row.values[plan.columns[c]] = cellOf(cells, at[c]);
        if (kind == ImportKind::Lots)
            checkLot(row, varieties);
        else
            checkContact(kind, row);
        // The key is read after the checks, so for lots a generated number is checked too.
        const QString key = row.values.value(keyColumn);
        const QString folded = key.toLower();
        if (!key.isEmpty()) {
            // Repeats are found ignoring case; the first occurrence stays clean and each later one
            // names the line of the first.
            if (firstLine.contains(folded))
                row.problems << keyColumn + u' ' + key + QStringLiteral(" 与第 ") + QString::number(firstLine[folded]) +
                                    QStringLiteral(" 行重复");
            else
                firstLine.insert(folded, row.line);
            // A key already in the books refuses the row even if it is the first in the sheet.
            if (inBooks.contains(folded))
                row.problems << keyColumn + u' ' + key + QStringLiteral(" 已在") +
                                    (kind == ImportKind::Lots ? QStringLiteral("库存中") : QStringLiteral("通讯录中"));
        }
        // Each unknown variety is listed once, ignoring case, in the spelling first seen.
        if (!row.unknownVariety.isEmpty() && !plan.unknownVarieties.contains(row.unknownVariety, Qt::CaseInsensitive))
            plan.unknownVarieties << row.unknownVariety;
        plan.rows << row;
    }
    // A title row followed only by blank rows is treated like an empty file.
    if (plan.rows.isEmpty())
        plan.problem = QStringLiteral("文件中没有数据!");
    return plan;
}

namespace {

QString valueSql(const QString &column, const QString &value)
{
    // An empty value is NULL whatever the column.
    if (value.isEmpty())
        return QStringLiteral("NULL");
    // Numbers were checked and are stored as numbers; the rest as quoted text.
    static const QSet<QString> numbers{QStringLiteral("总重量"), QStringLiteral("剩余重量"), QStringLiteral("毛茶价"),
                                       QStringLiteral("净茶价"), QStringLiteral("销售单价"), QStringLiteral("总金额"),
                                       QStringLiteral("实付款")};
    // Number columns are read back and reformatted, so they go in unquoted.
    return numbers.contains(column) ? FormatGeneral(StrToFloat(value)) : QuotedStr(value);
}

} // namespace

void WriteImport(Connection &conn, const ImportPlan &plan, bool addVarieties, const QString &fileName, const QString &fileHash)
{
    // Throws before anything is written, so a refused plan leaves the books as they were.
    if (!plan.problem.isEmpty() || plan.Refused(addVarieties) > 0)
        throw WriteRefused(kImportHasProblems);
    // Varieties go in before the rows.
    if (addVarieties)
        for (const QString &v : plan.unknownVarieties)
            conn.Execute(QStringLiteral("insert into 品种管理(品种) values(") + QuotedStr(v) + u')');
    const QString table = plan.kind == ImportKind::Lots ? tables::Stock : tables::Contacts;
    // One extra column follows the sheet's: lots get 配茶 as false, contacts their 类型.
    QStringList names = plan.columns;
    if (plan.kind == ImportKind::Lots)
        names << QStringLiteral("配茶");
    else
        names << QStringLiteral("类型");
    const QString head = QStringLiteral("insert into ") + table + u'(' + names.join(u',') + QStringLiteral(") values(");
    QList<qint64> lots;
    for (const ImportRow &row : plan.rows) {
        QStringList values;
        for (const QString &c : plan.columns)
            values << valueSql(c, row.values.value(c));
        values << (plan.kind == ImportKind::Lots ? QStringLiteral("false") : QuotedStr(contactType(plan.kind)));
        // The new row's id is what the stock journal and the ledger are given.
        const qint64 id = LoggedRowInsert(conn, table, head + values.join(u',') + u')');
        if (plan.kind == ImportKind::Lots) {
            JournalNewLot(conn, id, stockkind::Opening, {tables::Stock, id});
            lots << id;
        }
    }
    // Called with all imported lots at once; for contacts the list is empty.
    LedgerLotsOpened(conn, lots);
    // The record of this import, whose hash FindEarlierImport looks up later.
    conn.Execute(QStringLiteral("insert into 导入记录(时间,用户,内容,文件,哈希,行数) values(") +
                 QuotedStr(DateTimeToStr(QDateTime::currentDateTime())) + u',' + QuotedStr(Client().currentUser) + u',' +
                 QuotedStr(ImportKindName(plan.kind)) + u',' + QuotedStr(fileName) + u',' + QuotedStr(fileHash) + u',' +
                 QString::number(plan.rows.size()) + u')');
}

QString FileHash(const QString &path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A file that cannot be read gives an empty hash.
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

EarlierImport FindEarlierImport(Connection &conn, const QString &fileHash)
{
    EarlierImport e;
    Query q(&conn, QStringLiteral("earlier import"));
    // Newest first, so row 0 is the most recent import of this file.
    q.Reopen(QStringLiteral("Select 时间, 用户, 内容, 文件, 行数 From 导入记录 where 哈希 = ") + QuotedStr(fileHash) +
             QStringLiteral(" Order By ID DESC"));
    // An empty hash never matches, even if such rows exist; an empty result means no earlier
    // import.
    if (q.IsEmpty() || fileHash.isEmpty())
        return e;
    e.time = q.Cell(0, 0).AsDateTime();
    e.user = q.Text(0, 1);
    e.kind = q.Text(0, 2);
    e.file = q.Text(0, 3);
    e.rows = int(q.Number(0, 4));
    return e;
}

QString EarlierImportQuestion(const EarlierImport &e)
{
    // Asks the user to confirm, naming when, by whom, what kind and how many rows the earlier
    // import was.
    return QStringLiteral("此文件已于 ") + DateTimeToStr(e.time) + QStringLiteral(" 由 ") + e.user + QStringLiteral(" 导入过（") + e.kind +
           u' ' + QString::number(e.rows) + QStringLiteral(" 行），再次导入会重复记入。是否仍要导入?");
}
