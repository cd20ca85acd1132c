#pragma once
#include <QDate>
#include <QString>

class Connection;

// The clearance settlement: the lots, the sales of one lot and the settling write.
//
// A sale names its lot by the lot's key, recorded by the front desk in the sales table's spare
// column; sales stored before the key was recorded are matched by the lot number only.

// Every lot ("导入"), or the lots with one number ("查询"), oldest first.
QString SettlementLotListStatement();
QString SettlementLotLookupStatement(const QString &lotNumber);

// The sales of one lot, newest first.
QString LotSalesStatement(qint64 lotId, const QString &lotNumber);

// What a lot brought in and cost: takings (the sum of its sales' 实收款 and of what they left owed:
// a sale on credit counts in full when it is made, and its repayments are not counted again), cost
// and the money its returns brought back (their 退回金额). Profit is takings − cost + money back.
// Cost is what came in less what left into blends and cleanings: a purchased lot's 总金额, however
// much of it was paid at intake or later; a net lot made by cleaning, the raw tea as it left the
// raw lot; a blend, its portions as they left their lots (one stored before the journal, its
// 总金额). Tea leaving a lot takes the lot's cost per kg along (总金额 over 总重量), each movement
// to the fen, so that over all lots the costs add up to what the lots cost, each yuan once.
struct LotProfitFigures {
    double takings = 0, cost = 0, moneyBack = 0;
    double Profit() const;
};
// The same figures as expressions over the 库存管理 row named by this alias, so that a statement over
// many lots (the charts' margin of settled lots) counts them as the settlement does. Sales and
// returns stored before they kept the lot's key belong to it by its number.
QString LotTakingsExpression(const QString &lot);
QString LotCostExpression(const QString &lot);
QString LotMoneyBackExpression(const QString &lot);
// The condition that a 销售记录 row (alias sale) is one of the lot's (alias lot) sales.
QString LotSaleMatch(const QString &sale, const QString &lot);
// The figures of the lot with this key; all zero when the lot is gone.
LotProfitFigures LotProfit(Connection &conn, qint64 lotId);

// Settles the lot: the profit as checked, 剩余重量 0, 结算 set; the lot addressed by its key and
// only while it is not settled yet, so that of two counters settling it one changes the row.
// 结算日期 is the day of the settlement: the margin belongs to it, not to the lot's last sale.
QString SettleLotStatement(qint64 lotId, double profit, const QDate &day = QDate::currentDate());

// Settles the lot inside the caller's transaction: change-logged, what it held journalled out as
// 结算. Gives the rows changed (0: the lot is gone); a lot settled already (here or by another
// counter) is refused (WriteRefused) with kLotSettledAlready.
int SettleLot(Connection &conn, qint64 lotId, double profit, const QDate &day = QDate::currentDate());
inline const QString kLotSettledAlready = QStringLiteral("此商品已经结算（可能刚由其他柜台结算），不能再次结算!");

// Why a typed profit cannot be stored, or empty.
QString ProfitProblem(const QString &profit);

// The question before settling, as the shop has always read it.
inline const QString kSettleQuestion = QStringLiteral("是否确定时行清货结算!");
