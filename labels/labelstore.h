#pragma once
#include "datalayer/transaction.h"
#include "labels/labelcodes.h"

#include <QString>
#include <vector>

class Connection;
class QIODevice;

// What a label is printed from: one lot as the books hold it now.
struct LabelLot {
    qint64 id = -1;
    QString number, variety;
    double price = 0;     // 销售单价 a kg
    double remaining = 0; // 剩余重量, kg
    qint64 labelCode = 0; // 0: none given yet
    int shelfLifeMonths = 0;
};

// The lot with this key; id -1 when it is gone.
LabelLot ReadLabelLot(Connection &conn, qint64 lotId);
// The lot's label code, given now (the largest given so far plus one) when it has none. A code
// two counters took at once is refused by the unique index and taken again. Throws the engine's
// error, or WriteRefused(kRowGone) for a lot that is gone.
qint64 EnsureLabelCode(Connection &conn, qint64 lotId);
// The lot a label code names, -1 when none.
qint64 LotWithLabelCode(Connection &conn, qint64 labelCode);

// Bags packed from a lot and not sold yet.
struct PackedStock {
    int bags = 0;
    qint64 grams = 0;
};
PackedStock UnsoldBags(Connection &conn, qint64 lotId);

// Why a bag of this weight cannot be labelled from the lot, or empty: the lot needs a sale
// price, and its remaining weight must hold the bag besides the bags packed and not sold yet.
QString PackingProblem(const LabelLot &lot, qint64 grams, const PackedStock &packed);
inline const QString kNoSalePrice = QStringLiteral("此批茶叶没有销售单价，请先在“库存管理”中填写销售单价!");

// One stored label: its row (the serial) and the code printed on it.
struct PackedLabel {
    qint64 serial = -1;
    QString code;
    qint64 fen = 0;
};
// Stores the label of one bag in one transaction: the row with lot, weight, amount, price, time and
// user, and its code in the own layout (the serial goes into a Code 128). Refused (WriteRefused)
// with the reason (in conn.LastError()) when PackingProblem has one now or the code cannot hold
// the values. The lot needs its label code already (EnsureLabelCode).
Together PackLabel(Connection &conn, qint64 lotId, qint64 grams, const ScanRule &own, const QString &user,
                   PackedLabel &out);

// A stored label as a scan finds it.
struct LabelRow {
    qint64 serial = -1, lotId = -1, grams = 0, fen = 0, saleId = 0; // saleId 0: not sold
    QString code;
};
// Every label printed with this code, oldest first.
std::vector<LabelRow> LabelsWithCode(Connection &conn, const QString &code);

// Marks the label sold by a sale inside the sale's transaction, only while no sale holds it:
// WriteRefused(kLabelSold) otherwise, so that two counters never both sell one bag.
void MarkLabelSold(Connection &conn, qint64 serial, qint64 saleId);
inline const QString kLabelSold = QStringLiteral("此标签已经售出（可能刚由其他柜台售出），一袋茶不能出售两次!");
inline const QString kLabelInSale = QStringLiteral("这个标签已在本笔销售中，一袋茶不能出售两次!");
// The labels a deleted sale had sold are on the shelf again.
void ReleaseLabelsOfSale(Connection &conn, qint64 saleId);

// The variety's shelf life in months (0: none) and a new one for it.
int ShelfLifeOf(Connection &conn, const QString &variety);
void SetShelfLife(Connection &conn, const QString &variety, int months);

// The price list a label scale's own software imports: every lot in stock with a sale price, its
// label code (given now where it has none), lot number, variety and price a kg; GBK CSV with a
// header row. Empty, or why it was not written.
QString WritePriceList(Connection &conn, QIODevice &out);
