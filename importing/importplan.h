#pragma once
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class Connection;

// What a spreadsheet import would write, row by row, before anything is written: each row of the
// sheet (after its header row) with the values it would store and why it would be refused. Nothing
// is written while a row is refused; then every row goes in at once (WriteImport).

enum class ImportKind { Lots, Customers, Suppliers };
QString ImportKindName(ImportKind kind); // 库存, 客户, 供应商

struct ImportRow {
    int line = 0;                  // the row's number in the sheet, as the spreadsheet shows it
    QMap<QString, QString> values; // the table's columns as they would be stored (numbers as text)
    QStringList problems;          // why it would be refused; empty: it can be written
    QString unknownVariety;        // a 品种 the books do not have yet (the only problem then, when set)
};

struct ImportPlan {
    ImportKind kind = ImportKind::Lots;
    QString problem;               // why the whole sheet cannot be read (no header, a column missing)
    QStringList columns;           // the stored columns shown in the preview, in order
    QList<ImportRow> rows;
    QStringList unknownVarieties;  // in the order first met

    // Rows refused, when unknown varieties are added or not.
    int Refused(bool addVarieties) const;
    // What the rows still owe their suppliers (总金额 − 实付款 of the lots), in fen.
    qint64 OwedFen() const;
};

// Reads the sheet's rows against the books: the header row names the columns (any order;
// 毛/净茶 or 毛净茶, 重量 or 总重量, 日期 or 入库日期, 名称 or 客户名称/供应商名称), every other row
// is checked. Lots: 品种, 毛/净茶, 重量 and 日期 are needed; 编号 when empty is made as the intake
// makes it; 剩余重量 defaults to 重量, 总金额 to 毛茶价 × 重量, 实付款 to 0. Refused: an unknown
// variety (unless added), a number that is not one, a number below zero, 剩余重量 above 重量, a
// date that is not a day, a lot number the file or the books hold already. Contacts: 名称 is
// needed and must be new to the book; 客户类型, when given, is 批发客户 or 零售客户.
ImportPlan PlanImport(Connection &conn, ImportKind kind, const QList<QStringList> &sheet);

// Writes every row inside the caller's transaction: lots with their stock journal line (期初),
// their change-log line and what they still owe on the supplier ledger (期初 rows); contacts with
// their change-log line; the unknown varieties when asked to; and the import's entry in 导入记录
// (file name and hash). A plan with a refused row is refused (WriteRefused) and writes nothing.
void WriteImport(Connection &conn, const ImportPlan &plan, bool addVarieties, const QString &fileName,
                 const QString &fileHash);
inline const QString kImportHasProblems = QStringLiteral("文件中还有不能导入的行，请改正后再导入!");

// The SHA-256 of the file's bytes, as hex; empty when it cannot be read.
QString FileHash(const QString &path);
// An earlier import of a file with this hash: when and by whom; time invalid when there is none.
struct EarlierImport {
    QDateTime time;
    QString user, kind, file;
    int rows = 0;
};
EarlierImport FindEarlierImport(Connection &conn, const QString &fileHash);
QString EarlierImportQuestion(const EarlierImport &earlier);
