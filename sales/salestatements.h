#pragma once
#include "datalayer/textmatch.h"
#include "datalayer/stockjournal.h"
#include "datalayer/transaction.h"
#include "finance/debtstatements.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>
#include <optional>

class Connection;
class Query;

// What the sale panel holds when "出售(&C)" is pressed, as typed.
struct SaleFields {
    QString lotNumber, variety, origin, customer, customerType;
    QDate date;
    QString unitPrice, weight, amount, remark, rawNet, received;
    bool weighed = false; // the weight was taken from the scale
    QString paymentMethod = QStringLiteral("现金");
    // Made by the counter for this sale and kept for its retries (empty: none): a sale stored
    // already under this key is not stored again.
    QString counterKey;
    // The labels (分装标签) of the packed bags the sale sells, each sold once.
    std::vector<qint64> labels;
    // The member the sale is made to (-1: none), the part of 实收款 from the member's stored value
    // (储值支付; the rest by paymentMethod), the points redeemed and the money they took off the
    // total, and the points the money part earns at the member's level.
    qint64 memberId = -1;
    double fromBalance = 0;
    qint64 pointsRedeemed = 0;
    double redeemedMoney = 0;
    double pointsPerYuan = 0; // the member's level's rate
};

struct MemberSalePart;
// The member's part of a sale: the balance paid, the points redeemed, the money part (实收款 less
// the balance part; nothing on credit) that earns points.
MemberSalePart MemberPartOf(const SaleFields &sale);

// What the customer still owes for a sale, to the fen: 总金额 − 实收款 (− what points took off)
// when that is above zero (a sale on credit, or part paid), else 0. Texts that are no numbers owe 0.
double OwedOn(const QString &amount, const QString &received, double redeemedMoney = 0);
double SaleOwed(const SaleFields &sale);

class IniFile;

// This counter's mark, the start of every counter key it makes: config.ini [前台销售] 柜台标识,
// made (8 hex digits) and stored the first time. A mark that cannot be stored lasts the session.
QString CounterMark(IniFile &ini);
// A key for a new sale, unique across counters: the counter's mark, '-', a UUID.
QString NewCounterKey(const QString &counterMark);
// The newest sale stored under a counter's mark (every column of 销售记录; no row when none).
QString LastCounterSaleStatement(const QString &counterMark);

// The columns every lot query of the sales screen selects.
QString SaleColumnList();

// "insert into 销售记录(...)": texts quoted, numbers as typed, with the key of the lot sold from.
QString SaleInsertStatement(const SaleFields &sale, qint64 lotId);

// The newest-first list of the lots with one number ("查").
QString LotLookupStatement(const QString &lotNumber);
// The lot with one key, as the lookup lists it.
QString LotByKeyStatement(qint64 lotId);

// The query bar: choice 0 "全部" newest first, 1 编号, 2 品种, 3 产地, 4 入库日期 oldest first.
QString SaleListStatement(int choice, const QString &value, const QDate &date, TextMatch match = TextMatch::Exact);

// Why a sale cannot go ahead with these texts, or empty: the notice names the field. A sale
// that leaves money owed needs a customer; a sale on credit receives nothing now.
// remaining and weight hold the shown remaining weight and the typed weight.
QString SaleInputProblem(const SaleFields &sale, const QString &remaining);
inline const QString kOwedNeedsCustomer = QStringLiteral("赊账或少收的销售要记为客户的欠款，请先填写客户!");
inline const QString kCreditReceivesNothing =
    QStringLiteral("赊账的实收款应为0；先付一部分时请选择所付的方式，少收的部分记为欠款!");
// The same check for "=": remaining weight, unit price and weight.
QString PricingInputProblem(const QString &unitPrice, const QString &remaining, const QString &weight);

// 总金额 of a weight at a unit price, in "0.00" (both texts already checked as numbers).
QString SaleAmount(const QString &unitPrice, const QString &weight);
// 总金额 and 实收款 must describe the weight sold: a total worked out for another weight or price
// (typed over after "=" or 称重) is worked out again. 实收款 follows it where the sale was paid in
// full; a credit sale still receives nothing; an amount the clerk agreed for the old total does not
// stand for the new one: it is proposed as the new total and the clerk checks it before selling.
enum class Repriced { Current, FollowedTheWeight, ReceivedToCheck };
Repriced RepriceStaleTotal(SaleFields &sale);
inline const QString kReceivedToCheck = QStringLiteral("重量已改动，总金额已按新重量重新计算，请核对实收款后再出售!");

// Records one sale from a lot in one transaction: the sale, the lot's fall by the weight (only
// while the lot still holds it: Refused with kNoStock otherwise) and its journal line; a sale
// dated on or before a closed day is Refused with the day's notice. A sale whose counter key is
// stored already (its first attempt committed, the reply was lost) is Done without a second
// row or a second take when the stored sale is this one (SameSale); one stored with other
// contents is Refused (KeyTakenNotice): the key stood for the contents first sent. A sale that
// leaves money owed (SaleOwed) writes the customer's 欠款 row in the same transaction. Its labels
// are marked sold, each only while no other sale holds it (Refused with kLabelSold). The reason
// for a refusal or failure is in conn.LastError(). On the server the sale goes in one round trip
// (sales/saleserver), or step by step where the server lacks its guard helper or the sale sells
// labelled bags.
Together RecordSale(const SaleFields &sale, qint64 lotId, Connection &conn);

// What became of a sale sent to the books.
struct SaleResult {
    // As RecordSale's; Done also when the sale was found stored under its counter key.
    Together outcome = Together::Failed;
    // Failed after the commit may have reached the server and before its answer came back:
    // the sale may be stored. Sent again under the same key, it is not stored twice.
    bool unsure = false;
    // Refused because another sale is stored under the key: the sale in hand needs a new key.
    bool keyTaken = false;
    // The lot's 剩余重量 after the sale, when the sale's own write read it back.
    std::optional<double> left;
};

// A sale at the counter: RecordSale, then the day's statistics kept current
// (KeepStatisticsCurrent); on the server both go in the one round trip of the sale.
SaleResult RecordCounterSale(const SaleFields &sale, qint64 lotId, Connection &conn);

// The statement that reads the sale stored under a counter key (every column; no row when none).
QString SaleUnderKeyStatement(const QString &counterKey);
// Whether a stored sale (the current row of a query over 销售记录) is this sale of this lot:
// the same customer, kind, day, method, remark, weight to the gram and money to the fen, however
// the numbers were typed ("200" and "200.00" are one price).
bool SameSale(const Query &stored, const SaleFields &sale, qint64 lotId);
// A stored sale as the clerk is told of it: lot number, variety, weight and total.
QString StoredSaleText(const Query &stored);

// The 欠款 row a sale that leaves money owed writes for its customer.
DebtFields DebtOfSale(const SaleFields &sale);

// The notice for a key found holding a sale with other contents (StoredSaleText).
QString KeyTakenNotice(const QString &storedSale);
// The counter's unfinished sale: a sale's key stands in the file unfinished-sale beside
// config.ini from just before the sale is sent until its outcome is known, so that a counter that
// ended in between (killed, the power gone) can say at its next start what became of that sale.
// RecordCounterSale with the key standing so: written through to the disk before the sale is
// sent, taken away once its outcome is known (it stays while the sale may be stored).
SaleResult RecordRememberedSale(const SaleFields &sale, qint64 lotId, Connection &conn);
// The key standing now; empty when none.
QString UnfinishedSaleKey();
// What became of the sale the last run left unfinished, looked up by its key: the notice the
// front desk shows at its start, or empty when none was left. Once read from the books it is
// taken away; a book that cannot be read throws DbError and the key stays for the next start.
QString UnfinishedSaleNotice(Connection &conn);
inline const QString kUnfinishedSaleStored = QStringLiteral("上次关闭前的最后一笔销售已记下：");
inline const QString kUnfinishedSaleNotStored = QStringLiteral("上次关闭前的最后一笔销售没有记下，请重新出售。");

// What the clerk is told when the link broke while the sale was being committed.
inline const QString kSaleMayBeStored = QStringLiteral(
    "与数据库服务器的连接在提交时中断，这笔销售可能已经记下。再按一次“出售”是安全的：已记下的销售不会重复记录。");
