#pragma once
#include <QDate>
#include <QString>

class Connection;

// Cleaning raw tea into net tea (毛茶加工): a weight taken out of a raw lot gives a new net lot,
// and the yield of every cleaning is kept in 毛茶加工, so that what a supplier's raw tea really
// gives can be offered instead of a guess.

struct CleaningInput {
    qint64 rawLotId = -1;
    QString rawWeight; // typed, kilograms taken out of the raw lot
    QString netWeight; // typed, kilograms of net tea obtained
    QString netNumber; // the new lot's number
    QString salePrice; // typed, optional: the new lot's 销售单价
    QString user;
    QDate day;
};

struct CleaningResult {
    qint64 cleaningId = -1;
    qint64 netLotId = -1;
    double yield = 0;    // net ÷ raw
    double netPrice = 0; // the raw price per kg ÷ the yield, to the fen
};

// Why the typed texts cannot be a cleaning ("净茶重量不能大于毛茶重量!"), or empty.
QString CleaningProblem(const QString &rawWeight, const QString &netWeight, const QString &netNumber,
                        const QString &salePrice);

// The cleaning inside the caller's transaction (RunTogether): the raw weight leaves the raw lot
// (加工出, guarded: "库存量不足!"), the net lot is made with 净茶价 = 毛茶价 ÷ yield and its
// 总金额 the cost of the raw tea taken (加工入), and the cleaning is recorded. A lot that is not
// raw tea, has no raw price or is gone, or a net lot number in use, is refused (WriteRefused).
CleaningResult CleanRawTea(Connection &conn, const CleaningInput &input);

// The yield of a supplier's variety over all its cleanings: the net tea they gave over the raw
// tea they took (a large cleaning counts for more than a small trial).
struct AverageYield {
    double yield = 0;
    int cleanings = 0; // 0: no cleaning yet, no average
};
AverageYield AverageYieldOf(Connection &conn, const QString &supplier, const QString &variety);

// The average as the inventory's yield box writes it ("8.25折") and as the calculator does ("82.5%").
QString YieldAsDiscount(double yield);
QString YieldAsPercent(double yield);
// What the boxes say of it: "平均出成率 82.5%（3次加工）", or "尚无加工记录".
QString AverageYieldNote(const AverageYield &average);
