#pragma once
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

class Connection;
class IniFile;

// Members (会员) and their two ledgers: stored value (储值流水, in fen) and points (积分流水). A
// balance is the sum of its member's rows; rows are written in the transaction of their cause and
// never changed or deleted: a mistake is undone by a row of its own naming it in 关联ID.
//
// Every write takes the member's row first (FOR UPDATE on the server; the file's write
// transaction holds other writers off already), so that the sum read inside it is the balance it
// writes against. A take (a spend, a redemption, a refund, an adjustment down) is a guarded insert:
// nothing is written when the balance would fall below zero, and the refusal names the balance.
// Every function runs inside the caller's transaction (RunTogether) and throws WriteRefused.

namespace storedkind {
inline const QString TopUp = QStringLiteral("充值本金");
inline const QString Bonus = QStringLiteral("赠送");         // + with a top-up; − taken back by its refund
inline const QString Spend = QStringLiteral("消费");         // − paid on a sale
inline const QString Refund = QStringLiteral("退款");        // + a spend reversed (sale corrected or deleted)
inline const QString TopUpRefund = QStringLiteral("退充值"); // − principal of a top-up given back
inline const QString Adjustment = QStringLiteral("调整");    // a senior user's, with a reason
} // namespace storedkind

namespace pointkind {
inline const QString Earned = QStringLiteral("获得");
inline const QString Redeemed = QStringLiteral("抵扣");
inline const QString Adjustment = QStringLiteral("调整");
inline const QString Expired = QStringLiteral("过期");
} // namespace pointkind

// Shop-wide rules kept in config.ini [会员] and set in 系统选项.
struct MemberSettings {
    qint64 pointsPerYuanRedeemed = 100;   // 100 积分 = ¥1 off
    int redeemSharePercent = 50;          // points pay at most this share of a sale
    qint64 registeredLimitFen = 500000;   // a registered card holds at most ¥5000 (0: no limit)
    qint64 unregisteredLimitFen = 100000; // an unregistered one ¥1000
};
MemberSettings ReadMemberSettings(const IniFile &ini);
// False when config.ini could not be written.
bool WriteMemberSettings(IniFile &ini, const MemberSettings &settings);
// config.ini of the program folder.
MemberSettings CurrentMemberSettings();

struct MemberLevel {
    qint64 id = -1;
    QString name;
    double discountPercent = 100;       // the share of the list price a member pays
    double pointsPerYuan = 1;           // points per yuan paid in money
    QMap<QString, double> memberPrices; // per variety, a price per kg instead of the discount
};

struct MemberInfo {
    qint64 id = -1;
    qint64 customerId = -1;
    QString customer; // 通讯管理.名称
    QString cardCode, mobile, phone;
    MemberLevel level;
    QDate birthday;
    bool registered = false;
    bool disabled = false;
    qint64 balanceFen = 0;
    qint64 points = 0;
    // The member's price per kg of the variety: its member price where the level sets one, else
    // the list price times the discount, to the fen.
    double PriceFor(const QString &variety, double listPrice) const;
};

// A member by card code, or else by the customer's mobile or phone, exactly (indexed); nullopt
// when none. A code wins over a phone; of several members with one phone, the first made.
std::optional<MemberInfo> FindMember(Connection &conn, const QString &text);
std::optional<MemberInfo> ReadMember(Connection &conn, qint64 memberId);
qint64 MemberBalanceFen(Connection &conn, qint64 memberId);
qint64 MemberPoints(Connection &conn, qint64 memberId);

// ---- at a sale ----

// Points a payment in money earns: floor(yuan × rate), whole points (nothing for a part paid from
// the balance or with points: the caller gives the money part alone).
qint64 EarnedPoints(double pointsPerYuan, qint64 moneyFen);
// What redeeming these points takes off a sale, in fen (whole points of the rule, floor).
qint64 RedemptionFen(qint64 points, const MemberSettings &settings);
// Why these points cannot be redeemed on a sale of saleFen while the member holds `held`, or empty.
QString RedemptionProblem(qint64 points, qint64 saleFen, qint64 held, const MemberSettings &settings);

// A member's part of a sale: what the balance paid, the points redeemed and the money part that
// earns points at the level's rate.
struct MemberSalePart {
    qint64 memberId = -1;
    qint64 balanceFen = 0;     // paid from stored value (消费)
    qint64 pointsRedeemed = 0; // given for a discount (抵扣)
    qint64 moneyFen = 0;       // paid by 现金/微信/支付宝/银行卡: earns points
    double pointsPerYuan = 0;  // the member's level's rate (MemberInfo::level.pointsPerYuan)
    QString counterKey;        // the sale's counter key, written on the rows
    qint64 PointsEarned() const { return EarnedPoints(pointsPerYuan, moneyFen); }
    bool Empty() const { return balanceFen == 0 && pointsRedeemed == 0 && PointsEarned() == 0; }
};

// Writes the part's rows for sale saleId in the caller's transaction, on either engine, statement
// by statement. Refused (WriteRefused): the member gone or disabled, too little balance or too
// few points (named).
void ApplyMemberSale(Connection &conn, qint64 saleId, const MemberSalePart &part);

// The same rows as PostgreSQL statements for a sale sent in one round trip (PgConnection::RunAtOnce),
// after the sale's insert: saleKeySql is the sale's key there (kSaleKeyAtOnce). Each guard stops
// through tessaly_stop with a state of MemberStopText's.
QStringList MemberSaleStatementsAtOnce(const MemberSalePart &part, const QString &saleKeySql);
// The sale's key as its insert just drew it on the server.
inline const QString kSaleKeyAtOnce = QStringLiteral("currval(pg_get_serial_sequence('销售记录', 'id'))");
// The refusal a stop of those statements means (TS101..TS104), or nullopt for another state.
std::optional<QString> MemberStopText(const QString &sqlState, const QString &words);

// Writes the exact opposite of every row of the sale not reversed yet (消费 -> 退款, points the
// same kind with the other sign), naming the row in 关联ID. Refused when the member has already
// used the points the sale earned (the points would fall below zero). Rows of no member: nothing.
void ReverseSaleMemberRows(Connection &conn, qint64 saleId);

// ---- at the desk of 会员管理 ----

struct TopUp {
    qint64 memberId = -1;
    qint64 principalFen = 0;
    qint64 bonusFen = 0;
    QString method; // one of kPaymentMethods
    QString remark;
};
// Why these texts are no top-up, or empty (amount above 0, bonus 0 or above, a method).
QString TopUpProblem(const QString &amount, const QString &bonus, const QString &method);
// Writes 充值本金 and, when there is one, 赠送 (关联ID the top-up); gives the top-up's key. Refused:
// a closed day, a disabled member, a balance after it above the card's limit (named).
qint64 RecordTopUp(Connection &conn, const TopUp &topUp, const MemberSettings &settings);

// Gives principalFen of the top-up back (by method) and takes its bonus back in proportion: after
// the refund the bonus kept is round(bonus × principal kept / principal). Refused: more than the
// principal not yet refunded, a balance that cannot cover both, a closed day.
qint64 RefundTopUp(Connection &conn, qint64 topUpId, qint64 principalFen, const QString &method, const QString &remark);
// What the top-up's refund of principalFen takes back of its bonus.
qint64 BonusTakenBack(qint64 principal, qint64 bonus, qint64 refundedBefore, qint64 refundNow);

// A senior user's adjustment with a reason (±), guarded: never below zero.
qint64 AdjustStoredValue(Connection &conn, qint64 memberId, qint64 fen, const QString &reason);
qint64 AdjustPoints(Connection &conn, qint64 memberId, qint64 points, const QString &reason);
// Points that lapse (过期), taken as a guarded row.
qint64 ExpirePoints(Connection &conn, qint64 memberId, qint64 points, const QString &remark);

// ---- figures ----

struct MethodTopUps {
    QString method;
    qint64 toppedUpFen = 0; // 充值本金 received
    qint64 refundedFen = 0; // 退充值 paid back (positive)
    qint64 NetFen() const { return toppedUpFen - refundedFen; }
};
// Money received and paid back for stored value on a day, by method (every method of
// kPaymentMethods, in its order): the drawer's, not the takings.
QList<MethodTopUps> TopUpsByMethod(Connection &conn, const QDate &day);
// Stored value the shop owes its members at a moment: the sum of every row up to it.
qint64 StoredValueLiabilityAt(Connection &conn, const QDateTime &at);
qint64 PointsOutstandingAt(Connection &conn, const QDateTime &at);

// Texts of money in fen as the lists show it: "1234.50".
QString FenText(qint64 fen);
QString FenSqlText(qint64 fen);

inline const QString kMemberGone = QStringLiteral("此会员已不存在!");
inline const QString kMemberDisabled = QStringLiteral("此会员已停用，不能使用储值和积分!");
QString BalanceShortText(qint64 balanceFen);
QString PointsShortText(qint64 points);
