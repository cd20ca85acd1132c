// Spreadsheets as a shop brings them, written by LibreOffice or as csv in either encoding, go into
// the books with every figure as the file says, or not at all.

#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/gbk.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/transaction.h"
#include "importing/importplan.h"
#include "importing/importwindow.h"
#include "importing/sheetreader.h"
#include "payables/supplierledger.h"
#include "tests/importing/workbook.h"
#include "tests/support/screentest.h"
#include "tests/support/stockcheck.h"
#include "tests/support/testfolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QFileInfo>
#include <cmath>
#include <map>
#include <tuple>

namespace {

// Thirteen columns, in the order generatedLot fills them; the sheet's header reads 毛/净茶 where the
// stored column is 毛净茶.
const QStringList kLotHeader{"编号", "品种", "产地", "供应商", "毛/净茶", "重量", "剩余重量", "毛茶价", "净茶价", "销售单价",
                             "总金额", "实付款", "日期"};

// Lot i of a generated stock: figures that differ from lot to lot, to the gram and the fen.
QStringList generatedLot(int i)
{
    // 1 to 97 kilos plus thousandths, e.g. i = 1234: 1234 % 97 = 70 gives 71, 1234 % 1000 = 234
    // gives 0.234, so 71.234.
    const double kilos = (i % 97) + 1 + (i % 1000) / 1000.0;
    // e.g. i = 1234: 1234 % 300 = 34 gives 84, and 1234 % 7 = 2 adds 0.02, so 84.02.
    const double price = 50 + (i % 300) + (i % 7) / 100.0;
    const double amount = std::round(kilos * price * 100) / 100;
    // Every third lot is paid in full; the others pay (i % 5)/5 of the amount rounded to the fen,
    // nothing when i % 5 is 0.
    const double paid = i % 3 == 0 ? amount : std::round(amount * (i % 5) / 5 * 100) / 100;
    // The lot number is G with five zero-padded digits, e.g. G01234, so string order matches
    // number order.
    return {QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0')),
            i % 4 == 0 ? QStringLiteral("大红袍") : QStringLiteral("铁观音"),
            QStringLiteral("安溪"),
            QStringLiteral("茶厂%1").arg(i % 17),
            i % 2 ? QStringLiteral("毛茶") : QStringLiteral("净茶"),
            FormatGeneral(kilos),
            FormatGeneral(std::round(kilos * (i % 10) / 10 * 1000) / 1000),
            FormatGeneral(price),
            FormatGeneral(price + 20),
            FormatGeneral(price * 2),
            FormatGeneral(amount),
            FormatGeneral(paid),
            QDate(2025, 1, 1).addDays(i % 700).toString(QStringLiteral("yyyy-MM-dd"))};
}

class Import : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn.SetDatabase(folder.DatabasePath());
        conn.SetExclusive(true);
        conn.Open();
        Client().currentUser = QStringLiteral("张三");
    }

    // Reads and plans the file, writes it; the refusal's text, or empty when written.
    QString import(const QString &path, ImportKind kind, bool addVarieties = false)
    {
        // A file that cannot be read returns its problem without being planned.
        const Sheet sheet = ReadSheet(path);
        if (!sheet.problem.isEmpty())
            return sheet.problem;
        const ImportPlan plan = PlanImport(conn, kind, sheet.rows);
        // The whole write runs through RunTogether; any outcome but Done returns the connection's
        // last error as the refusal.
        const Together t = RunTogether(conn, [&] { WriteImport(conn, plan, addVarieties, QFileInfo(path).fileName(), FileHash(path)); });
        return t == Together::Done ? QString() : conn.LastError();
    }

    // Each row as its cells joined by '|'; non-null numbers go through FormatGeneral so they match
    // the text generatedLot wrote.
    QStringList column(const QString &sql)
    {
        Query q(&conn, QStringLiteral("column"));
        q.Reopen(sql);
        QStringList out;
        for (int r = 0; r < q.RecordCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < q.FieldCount(); ++c)
                cells << (q.Kind(c) == FieldKind::Number && !q.IsNull(r, c) ? FormatGeneral(q.Number(r, c)) : q.Text(r, c));
            out << cells.join(u'|');
        }
        return out;
    }

    TestFolder folder;
    Connection conn;
    QTemporaryDir files;
    // Declared after files so that files.path() already exists when books is built.
    Workbooks books{files.path()};
};

// Every figure of 5,000 lots saved by LibreOffice as xlsx (and 300 of them as xls) is stored as
// the file says, each lot with its 期初 journal line, its change-log line and what it still owes.
TEST_F(Import, AWorkbookOfFiveThousandLotsKeepsEveryFigure)
{
    NEEDS_OFFICE();
    // Kept across both files, because the xls lots share suppliers (i % 17) with the xlsx lots,
    // and balances add up.
    std::map<QString, qint64> owed;
    int imported = 0, journalled = 0; // a lot that holds nothing has no journal line
    for (const auto &[ext, count] : {std::pair{QStringLiteral("xlsx"), 5000}, std::pair{QStringLiteral("xls"), 300}}) {
        SCOPED_TRACE(ext.toStdString());
        QList<QStringList> rows{kLotHeader};
        QStringList expected;
        // The xls lots start at 10000 so their numbers never clash with the xlsx lots already
        // stored.
        const int first = ext == QLatin1String("xls") ? 10000 : 0;
        for (int i = first; i < first + count; ++i) {
            const QStringList lot = generatedLot(i);
            rows << lot;
            // The last column is 否 because the query maps a 配茶 of zero to 否.
            expected << lot.join(u'|') + QStringLiteral("|否");
            // What each supplier is still owed: amount minus paid, in fen.
            owed[lot[3]] += Fen(lot[10].toDouble()) - Fen(lot[11].toDouble());
            journalled += lot[6] != QLatin1String("0");
        }
        imported += count;
        const QString path = books.Convert(QStringLiteral("stock-") + ext, rows, ext);
        ASSERT_FALSE(path.isEmpty());
        ASSERT_EQ(import(path, ImportKind::Lots), QString());
        // Limits the comparison to this file's lots by text order, e.g. from G10000 up to, but not
        // including, G10300.
        const QString range = QStringLiteral(" where 编号 >= 'G") + QStringLiteral("%1").arg(first, 5, 10, QLatin1Char('0')) +
                              QStringLiteral("' and 编号 < 'G") + QStringLiteral("%1").arg(first + count, 5, 10, QLatin1Char('0')) + u'\'';
        QStringList stored = column(QStringLiteral("Select 编号,品种,产地,供应商,毛净茶,总重量,剩余重量,毛茶价,净茶价,销售单价,总金额,实付款,入库日期,"
                                                   "CASE WHEN 配茶 <> 0 THEN '是' ELSE '否' END From 库存管理") +
                                    range + QStringLiteral(" Order By 编号"));
        EXPECT_EQ(stored, expected);
        EXPECT_EQ(column(QStringLiteral("Select count(*) From 库存变动 where 类型 = '期初'")).first().toInt(), journalled);
        // The change log keeps the first file's lines, so it is compared with the running total
        // imported.
        EXPECT_EQ(column(QStringLiteral("Select count(*) From 修改记录 where 表名 = '库存管理' and 操作 = '新增'")).first().toInt(),
                  imported);
        for (const auto &[supplier, fen] : owed)
            EXPECT_EQ(Fen(SupplierBalance(conn, supplier)), fen) << supplier.toStdString();
    }
    ExpectStockJournalBalanced(conn);
}

// One row of each kind that cannot go in: each is named with its reason and nothing is written.
TEST_F(Import, AWorkbookWithBadRowsSaysWhyForEachAndWritesNothing)
{
    NEEDS_OFFICE();
    // An existing lot, so that one row can clash with the stock already there.
    conn.Execute(QStringLiteral("insert into 库存管理(编号,品种) values('OLD1','铁观音')"));
    // A row that passes; its blank cells are columns that may stay empty.
    const QStringList good{"A1", "铁观音", "安溪", "甲", "毛茶", "10", "", "100", "", "", "", "200", "2026-05-01"};
    // A copy of the good row with its own lot number and one cell replaced.
    auto with = [&](int column, const QString &value, const QString &number) {
        QStringList row = good;
        row[0] = number;
        row[column] = value;
        return row;
    };
    const struct {
        QStringList row;
        QString reason;
    } cases[] = {
        {good, QString()},
        {with(1, "金骏眉", "A2"), "未知品种：金骏眉"},
        {with(5, "十斤", "A3"), "重量不是数字：十斤"},
        {with(7, "12元", "A4"), "毛茶价不是数字：12元"},
        {with(12, "2026-02-30", "A5"), "日期不是有效的日期：2026-02-30"},
        {with(12, "下周一", "A6"), "日期不是有效的日期：下周一"},
        {with(0, "A1", "A1"), "编号 A1 与第 2 行重复"},
        {with(0, "OLD1", "OLD1"), "编号 OLD1 已在库存中"},
        {with(5, "-2", "A7"), "重量小于0：-2"},
        {with(6, "12", "A8"), "剩余重量大于重量"},
        {with(4, "红茶", "A9"), "毛/净茶只能是毛茶或净茶：红茶"},
    };
    QList<QStringList> rows{kLotHeader};
    for (const auto &c : cases)
        rows << c.row;
    const QString path = books.Convert(QStringLiteral("bad"), rows, QStringLiteral("xlsx"));
    ASSERT_FALSE(path.isEmpty());

    const Sheet sheet = ReadSheet(path);
    ASSERT_EQ(sheet.problem, QString());
    const ImportPlan plan = PlanImport(conn, ImportKind::Lots, sheet.rows);
    ASSERT_EQ(plan.rows.size(), std::size(cases));
    for (int i = 0; i < plan.rows.size(); ++i) {
        const ImportRow &r = plan.rows[i];
        EXPECT_EQ(r.line, i + 2);
        // The unknown variety is reported in its own field, so it is added in the same form as the
        // expected reason before comparing.
        const QString said = r.problems.join(u';') + (r.unknownVariety.isEmpty() ? QString() : QStringLiteral("未知品种：") + r.unknownVariety);
        if (cases[i].reason.isEmpty())
            EXPECT_EQ(said, QString()) << "line " << r.line;
        else
            EXPECT_TRUE(said.contains(cases[i].reason)) << "line " << r.line << ": " << said.toStdString();
    }
    EXPECT_EQ(plan.unknownVarieties, QStringList{"金骏眉"});
    // Two rows are not counted: the good one and, with true passed, the one whose only problem is
    // its unknown variety.
    EXPECT_EQ(plan.Refused(true), int(std::size(cases)) - 2);

    // Six counts in one string, so a single comparison shows whether any of these tables changed.
    const QString everything = QStringLiteral("Select (Select count(*) From 库存管理) || '|' || (Select count(*) From 库存变动) || '|' || "
                                              "(Select count(*) From 修改记录) || '|' || (Select count(*) From 供应商往来) || '|' || "
                                              "(Select count(*) From 品种管理) || '|' || (Select count(*) From 导入记录)");
    const QStringList before = column(everything);
    // Even with new varieties allowed, one refused row keeps the whole file out.
    EXPECT_EQ(import(path, ImportKind::Lots, true), kImportHasProblems);
    EXPECT_EQ(column(everything), before);
}

// The same rows as a UTF-8 csv and as a GBK csv make the same books.
TEST_F(Import, GbkAndUtf8CsvGiveTheSameBooks)
{
    // The third lot has no number, a supplier with a comma and quotes, a place with a middle dot
    // and a date written with slashes.
    const QList<QStringList> lots{kLotHeader, generatedLot(1), generatedLot(2), {"", "铁观音", "福建·安溪", "O'Brien, \"老周\"", "净茶", "2.5", "", "", "", "", "", "", "2026/5/1"}};
    const QList<QStringList> suppliers{{"名称", "联系人", "电话", "地址", "备注"},
                                       {"甲茶厂", "李四", "0595-1234", "安溪县城厢镇", "老客户"},
                                       {"乙茶行", "王五", "", "福州", "多行\n备注"}};
    QStringList books1, books2;
    // Each encoding goes into a fresh book of its own, so both runs start from the same empty
    // state.
    for (const bool gbk : {false, true}) {
        TestFolder book;
        Connection c;
        c.SetDatabase(book.DatabasePath());
        c.SetExclusive(true);
        c.Open();
        for (const auto &[name, rows, kind] : {std::tuple{QStringLiteral("lots"), lots, ImportKind::Lots},
                                                std::tuple{QStringLiteral("suppliers"), suppliers, ImportKind::Suppliers}}) {
            const QByteArray utf8 = Workbooks::Csv(rows);
            const QByteArray bytes = gbk ? ToGbk(QString::fromUtf8(utf8)) : utf8;
            // Guards against comparing a file with itself: the GBK bytes must really differ.
            if (gbk)
                ASSERT_NE(bytes, utf8) << "the two files must differ in their bytes";
            const QString path = books.Write(name + (gbk ? QStringLiteral("-gbk.csv") : QStringLiteral("-utf8.csv")), bytes);
            const Sheet sheet = ReadSheet(path);
            ASSERT_EQ(sheet.problem, QString());
            const ImportPlan plan = PlanImport(c, kind, sheet.rows);
            ASSERT_EQ(plan.Refused(false), 0) << name.toStdString();
            ASSERT_EQ(RunTogether(c, [&] { WriteImport(c, plan, false, QFileInfo(path).fileName(), FileHash(path)); }), Together::Done)
                << c.LastError().toStdString();
        }
        Query q(&c, QStringLiteral("books"));
        // Every cell of both tables goes into one flat list per book, in ID order.
        QStringList &out = gbk ? books2 : books1;
        for (const char *sql : {"Select 编号,品种,产地,供应商,毛净茶,总重量,剩余重量,总金额,实付款,入库日期 From 库存管理 Order By ID",
                                "Select 名称,联系人,电话,地址,备注,类型 From 通讯管理 where 类型 = '供应商' Order By ID",
                                "Select 供应商,类型,金额,编号 From 供应商往来 Order By ID"}) {
            q.Reopen(QString::fromUtf8(sql));
            for (int r = 0; r < q.RecordCount(); ++r)
                for (int col = 0; col < q.FieldCount(); ++col)
                    out << q.Text(r, col);
        }
    }
    EXPECT_EQ(books1, books2);
    // The quoted supplier and the multi-line note must come through whole.
    EXPECT_TRUE(books1.contains(QStringLiteral("O'Brien, \"老周\"")));
    EXPECT_TRUE(books1.contains(QStringLiteral("多行\n备注")));
}

struct CsvCase {
    const char *text;
    QList<QStringList> rows;
};

TEST(CsvText, QuotesCommasAndLineBreaksAsSpreadsheetsWriteThem)
{
    // CRLF line ends, doubled quotes, a line break inside quotes, empty cells, and a last line
    // without a line break.
    const CsvCase cases[] = {
        {"a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"\"x,y\",\"say \"\"hi\"\"\"\n", {{"x,y", "say \"hi\""}}},
        {"\"two\nlines\",z", {{"two\nlines", "z"}}},
        {"a,,c\n,,\n", {{"a", "", "c"}, {"", "", ""}}},
    };
    for (const CsvCase &c : cases)
        EXPECT_EQ(ParseCsv(QString::fromUtf8(c.text)), c.rows) << c.text;
    // A byte order mark is no part of the first cell; bytes that are not UTF-8 are GBK.
    EXPECT_EQ(DecodeCsvText("\xEF\xBB\xBF\xE5\x93\x81\xE7\xA7\x8D"), QStringLiteral("品种"));
    EXPECT_EQ(DecodeCsvText(ToGbk(QStringLiteral("铁观音,安溪"))), QStringLiteral("铁观音,安溪"));
}

// The window: the preview names the refusals, 导入 waits for a clean file, a new variety is added
// when ticked, and a file imported before is asked about.
class ImportScreen : public ScreenTest {};

TEST_F(ImportScreen, PreviewsRefusesAndWarnsOfAFileImportedBefore)
{
    QTemporaryDir files;
    Workbooks books(files.path());
    const QString path = books.Write(QStringLiteral("lots.csv"),
                                     Workbooks::Csv({{"品种", "毛/净茶", "重量", "日期", "供应商", "总金额", "实付款"},
                                                     {"金骏眉", "毛茶", "5", "2026-05-01", "甲茶厂", "500", "100"},
                                                     {"铁观音", "毛茶", "abc", "2026-05-01", "甲茶厂", "", ""}}));
    // Deleted at the end of the test by hand.
    auto *window = new ImportWindow();
    window->show();
    dialogs.Answer({true, path, 1});
    window->chooseButton->click();
    ASSERT_EQ(window->previewTable->rowCount(), 2);
    EXPECT_TRUE(window->previewTable->item(0, 1)->text().contains(QStringLiteral("未知品种：金骏眉")));
    EXPECT_TRUE(window->previewTable->item(1, 1)->text().contains(QStringLiteral("重量不是数字：abc")));
    // While any row is refused, 导入 stays disabled; the variety box shows because the file names an
    // unknown variety.
    EXPECT_FALSE(window->importButton->isEnabled());
    EXPECT_TRUE(window->addVarietiesCheck->isVisibleTo(window));

    // Fixed in the file and the new variety ticked: it goes in, once asked.
    books.Write(QStringLiteral("lots.csv"), Workbooks::Csv({{"品种", "毛/净茶", "重量", "日期", "供应商", "总金额", "实付款"},
                                                            {"金骏眉", "毛茶", "5", "2026-05-01", "甲茶厂", "500", "100"}}));
    // The file is read again after being rewritten on disk.
    window->LoadFile(path);
    window->addVarietiesCheck->setChecked(true);
    ASSERT_TRUE(window->importButton->isEnabled());
    dialogs.Clear();
    window->importButton->click();
    EXPECT_EQ(Scalar("Select count(*) From 库存管理 where 品种 = '金骏眉'"), "1");
    EXPECT_EQ(Scalar("Select count(*) From 品种管理 where 品种 = '金骏眉'"), "1");
    // The supplier's ledger gets 500 − 100 = 400 for the lot.
    EXPECT_EQ(Scalar("Select sum(金额) From 供应商往来 where 供应商 = '甲茶厂'"), "400");
    EXPECT_EQ(dialogs.Texts().last(), QStringLiteral("导入成功，共 1 行!"));

    // The same file again: its lot number is in the books now, and the file itself is known.
    EXPECT_FALSE(window->importButton->isEnabled());
    const EarlierImport earlier = FindEarlierImport(conn(), FileHash(path));
    ASSERT_TRUE(earlier.time.isValid());
    EXPECT_EQ(earlier.user, QStringLiteral("admin"));
    EXPECT_EQ(earlier.rows, 1);
    // A file whose rows pass but that was imported before is asked about before anything is written.
    Run("DELETE FROM 库存管理 where 品种 = '金骏眉'");
    window->LoadFile(path);
    ASSERT_TRUE(window->importButton->isEnabled());
    dialogs.Clear();
    // The question about the earlier import is answered with cancel, so nothing may be written.
    dialogs.Cancel();
    window->importButton->click();
    EXPECT_EQ(dialogs.Texts().first(), EarlierImportQuestion(earlier));
    EXPECT_EQ(Scalar("Select count(*) From 库存管理 where 品种 = '金骏眉'"), "0");
    delete window;
}

} // namespace
