/*
 * Builds the SQL text for stock look-ups and sale inserts, checks a sale's typed fields and works
 * out what it owes, then records the sale. RecordSale and RecordCounterSale both go through
 * recordSale. On a server, a sale without labelled bags first tries RecordSaleAtOnce; otherwise
 * recordStepByStep runs the same steps inside one RunTogether. Those steps are the counter-key
 * look-up, the closed-day check, the insert, the stock move, label marks, a debt row when money is
 * owed, and the member's part. A counter key makes a retried sale harmless: the same key with the
 * same contents counts as already stored, and different contents are refused. RecordRememberedSale
 * keeps the key in a file during the sale, so UnfinishedSaleNotice can tell on the next start
 * whether an interrupted sale was stored.
 */
#include "sales/salestatements.h"

#include "datalayer/closeddays.h"
#include "datalayer/dialect.h"
#include "datalayer/inifile.h"
#include "widgets/dialogs.h"
#include "datalayer/numbertext.h"
#include "datalayer/programfolder.h"
#include "datalayer/connection.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/teakinds.h"
#include "datalayer/schema.h"
#include "datalayer/query.h"
#include "finance/dayclose.h"
#include "finance/debtstatements.h"
#include "labels/labelstore.h"
#include "members/memberledger.h"
#include "sales/memberpayment.h"
#include "finance/statisticsstatements.h"
#include "sales/saleserver.h"

#include <QFile>
#include <QSaveFile>
#include <QUuid>

// The 库存管理 columns that the lot look-ups and the lot list select, in this order.
QString SaleColumnList()
{
    return QStringLiteral("ID,编号,品种,产地,毛净茶,剩余重量,销售单价,包装,入库日期,经办人,备注");
}

// The column list and the value list are built in the same order and must stay aligned. The five
// member columns are added to both only when memberId is 0 or more. Numbers go in trimmed and
// unquoted, and the weight is rounded to the gram. The lot key goes in as quoted text, and an
// empty counter key becomes NULL. The stored owed amount is SaleOwed, not the bare difference of
// the typed texts.
QString SaleInsertStatement(const SaleFields &s, qint64 lotId)
{
    return QStringLiteral(
               "insert into 销售记录(编号,品种,产地,客户,客户类型,日期,单价,重量,总金额,备注,毛净茶,实收款,") +
           columns::SaleLotKey + QStringLiteral(",称重,付款方式,") + columns::SaleCounterKey + u',' +
           columns::SaleOwed +
           (s.memberId >= 0
                ? u',' + QStringList{columns::SaleMember, columns::SaleFromBalance, columns::SalePointsRedeemed,
                                     columns::SaleRedeemedMoney, columns::SalePointsEarned}
                             .join(u',')
                : QString()) +
           QStringLiteral(")values(") +
           QStringList{QuotedStr(s.lotNumber),
                       QuotedStr(s.variety),
                       QuotedStr(s.origin),
                       QuotedStr(s.customer),
                       QuotedStr(s.customerType),
                       QuotedStr(DateToStr(s.date)),
                       s.unitPrice.trimmed(),
                       FormatGeneral(RoundToGram(StrToFloat(s.weight))),
                       s.amount.trimmed(),
                       QuotedStr(s.remark),
                       QuotedStr(s.rawNet),
                       s.received.trimmed(),
                       QuotedStr(QString::number(lotId)),
                       QLatin1String(s.weighed ? "true" : "false"),
                       QuotedStr(s.paymentMethod),
                       s.counterKey.isEmpty() ? QStringLiteral("NULL") : QuotedStr(s.counterKey),
                       FormatGeneral(SaleOwed(s))}
               .join(',') +
           (s.memberId >= 0
                ? u',' + QStringList{QString::number(s.memberId), FormatGeneral(ToFen(s.fromBalance)),
                                     QString::number(s.pointsRedeemed), FormatGeneral(ToFen(s.redeemedMoney)),
                                     QString::number(MemberPartOf(s).PointsEarned())}
                             .join(u',')
                : QString()) +
           ')';
}

QString LotLookupStatement(const QString &lotNumber)
{
    // Newest lot first when several share one number.
    return QStringLiteral("Select ") + SaleColumnList() + QStringLiteral(" From 库存管理 where 编号=") +
           QuotedStr(lotNumber) + QStringLiteral(" Order By ID DESC");
}

QString LotByKeyStatement(qint64 lotId)
{
    return QStringLiteral("Select ") + SaleColumnList() + QStringLiteral(" From 库存管理 where ID = ") + QString::number(lotId);
}

// Choices 1 to 3 filter a text column, with 编号 always matched exactly. Choice 4 filters on the
// stock-in date. Filtered lists run oldest first, while any other choice, 0 included, lists every
// lot newest first.
QString SaleListStatement(int choice, const QString &value, const QDate &date, TextMatch match)
{
    const QString head = QStringLiteral("Select ") + SaleColumnList() + QStringLiteral(" From 库存管理");
    static const QStringList columns{QString(), QStringLiteral("编号"), QStringLiteral("品种"), QStringLiteral("产地")};
    if (choice >= 1 && choice <= 3)
        return head + QStringLiteral(" where ") + TextCondition(columns[choice], value, choice == 1 ? TextMatch::Exact : match) +
               QStringLiteral(" Order By ID ASC");
    if (choice == 4)
        return head + QStringLiteral(" where 入库日期=") + DateLiteral(date) + QStringLiteral(" Order By ID ASC");
    return head + QStringLiteral(" Order By ID DESC");
}

// The checks run in this order and the first problem found is returned. A remaining weight that is
// not a number means no lot row has been chosen.
QString PricingInputProblem(const QString &unitPrice, const QString &remaining, const QString &weight)
{
    if (!IsNumberText(remaining))
        return Dialogs::kChooseRow;
    if (!IsNumberText(unitPrice))
        return QStringLiteral("请输入正确的单价!");
    if (!IsWeightText(weight))
        return QStringLiteral("请输入正确的重量!");
    return {};
}

QString SaleAmount(const QString &unitPrice, const QString &weight)
{
    // For example, price 12.5 and weight 4 give "50.00", always with two decimals.
    return FormatFloat(QStringLiteral("0.00"), StrToFloat(unitPrice) * StrToFloat(weight));
}

// For example, price 10 and weight 2.5 against a typed total of 24.00 with 24.00 received: the
// totals differ, so both become 25.00 and the result is FollowedTheWeight. Had 20.00 been
// received, received still becomes 25.00, but the result is ReceivedToCheck. On credit, only the
// total changes.
Repriced RepriceStaleTotal(SaleFields &sale)
{
    const QString amount = SaleAmount(sale.unitPrice, sale.weight);
    // compared in whole fen: "62.25" and "62.250" are the same total
    const auto fen = [](const QString &money) { return ToFen(StrToFloat(money)); };
    if (fen(sale.amount) == fen(amount))
        return Repriced::Current;
    const bool paidInFull = fen(sale.received) == fen(sale.amount);
    sale.amount = amount;
    if (sale.paymentMethod == kCredit)
        return Repriced::FollowedTheWeight; // nothing received; the debt follows the total
    sale.received = amount;
    return paidInFull ? Repriced::FollowedTheWeight : Repriced::ReceivedToCheck;
}

// The first problem found is returned. A credit sale must receive exactly 0, and any owed amount
// needs a customer.
QString SaleInputProblem(const SaleFields &s, const QString &remaining)
{
    if (const QString p = PricingInputProblem(s.unitPrice, remaining, s.weight); !p.isEmpty())
        return p;
    if (!IsNumberText(s.amount))
        return QStringLiteral("请输入正确的总金额!");
    if (!IsNumberText(s.received))
        return QStringLiteral("请输入正确的实收款!");
    if (const QString p = RawNetProblem(s.rawNet); !p.isEmpty())
        return p;
    if (const QString p = SalePaymentMethodProblem(s.paymentMethod); !p.isEmpty())
        return p;
    if (s.paymentMethod == kCredit && StrToFloat(s.received) != 0)
        return kCreditReceivesNothing;
    if (SaleOwed(s) > 0 && s.customer.trimmed().isEmpty())
        return kOwedNeedsCustomer;
    return {};
}

// Owed is amount minus received minus redeemed money, passed through ToFen, and never below 0;
// unreadable text owes 0. For example, 50.00, 42.00 and 3.00 redeemed give 5.00, while 50.00 with
// 60.00 received gives 0.
double OwedOn(const QString &amountText, const QString &receivedText, double redeemedMoney)
{
    double amount = 0, received = 0;
    if (!TryStrToFloat(amountText, amount) || !TryStrToFloat(receivedText, received))
        return 0;
    const double owed = ToFen(amount - received - redeemedMoney);
    return owed > 0 ? owed : 0;
}

double SaleOwed(const SaleFields &s)
{
    return OwedOn(s.amount, s.received, s.redeemedMoney);
}

MemberSalePart MemberPartOf(const SaleFields &s)
{
    MemberSalePart part;
    part.memberId = s.memberId;
    part.balanceFen = MoneyFen(s.fromBalance);
    part.pointsRedeemed = s.pointsRedeemed;
    // points are earned on money received now: nothing on credit, nothing on the stored value's part
    double received = 0;
    // For example, 50.00 received with 20.00 taken from the balance earns on 30.00. A balance part
    // larger than what was received earns on 0.
    if (s.paymentMethod != kCredit && TryStrToFloat(s.received, received))
        part.moneyFen = std::max<qint64>(0, MoneyFen(received) - part.balanceFen);
    part.pointsPerYuan = s.pointsPerYuan;
    part.counterKey = s.counterKey;
    return part;
}

// The mark is made once and kept in the ini file. An empty or missing entry gets the first 8
// characters of a new UUID, written back so that later keys from this counter share it.
QString CounterMark(IniFile &ini)
{
    const QString section = QStringLiteral("前台销售"), key = QStringLiteral("柜台标识");
    QString mark = ini.ReadString(section, key).trimmed();
    if (mark.isEmpty()) {
        mark = QUuid::createUuid().toString(QUuid::Id128).left(8);
        ini.WriteString(section, key, mark);
    }
    return mark;
}

QString NewCounterKey(const QString &counterMark)
{
    // The result is the mark, a dash, then a new UUID without braces. The mark-and-dash prefix is
    // what LastCounterSaleStatement matches.
    return counterMark + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString LastCounterSaleStatement(const QString &counterMark)
{
    // keys made before counters had marks are plain UUIDs and belong to no counter
    return QStringLiteral("Select * From 销售记录 where ID = (Select max(ID) From 销售记录 where ") +
           columns::SaleCounterKey + QStringLiteral(" LIKE ") + QuotedStr(counterMark + QStringLiteral("-%")) + ')';
}

QString SaleUnderKeyStatement(const QString &counterKey)
{
    return QStringLiteral("Select * From 销售记录 where ") + columns::SaleCounterKey + QStringLiteral(" = ") +
           QuotedStr(counterKey);
}

// Decides whether the row already stored under a counter key is this same sale retried. Texts must
// match exactly. The member id, balance in fen and points redeemed must match, with no member (-1)
// and a missing or NULL column both counting as 0. Lot and date must match, weight to the gram and
// money in fen. A typed number that does not parse, or a NULL stored value, counts as different;
// for example, typed "62.250" equals a stored 62.25.
bool SameSale(const Query &stored, const SaleFields &sale, qint64 lotId)
{
    const auto field = [&](const char *column) { return stored.FieldByName(QString::fromUtf8(column)); };
    // Numbers as typed count by their value: grams for the weight, fen for money.
    const auto same = [&](const char *column, const QString &typed, double (*unit)(double)) {
        double value = 0;
        return TryStrToFloat(typed, value) && !field(column).IsNull() && unit(field(column).AsFloat()) == unit(value);
    };
    for (const auto &[column, typed] : {std::pair{"客户", sale.customer},
                                        {"客户类型", sale.customerType},
                                        {"备注", sale.remark},
                                        {"毛净茶", sale.rawNet},
                                        {"付款方式", sale.paymentMethod}})
        if (field(column).AsString() != typed)
            return false;
    const auto storedNumber = [&](const QString &column) {
        const int i = stored.FieldIndex(column);
        return i < 0 || stored.Fields(i).IsNull() ? 0.0 : stored.Fields(i).AsFloat();
    };
    if (qint64(storedNumber(columns::SaleMember)) != std::max<qint64>(sale.memberId, 0) ||
        ToFen(storedNumber(columns::SaleFromBalance)) != ToFen(sale.fromBalance) ||
        qint64(storedNumber(columns::SalePointsRedeemed)) != sale.pointsRedeemed)
        return false;
    return field("备用1").AsString() == QString::number(lotId) && field("日期").AsDateTime().date() == sale.date &&
           same("重量", sale.weight, RoundToGram) && same("单价", sale.unitPrice, ToFen) &&
           same("总金额", sale.amount, ToFen) && same("实收款", sale.received, ToFen);
}

// A short summary of a stored sale for notices: number, variety, weight to the gram, and total
// with two decimals.
QString StoredSaleText(const Query &stored)
{
    const auto text = [&](const char *column) { return stored.FieldByName(QString::fromUtf8(column)).AsString(); };
    return QStringLiteral("编号 ") + text("编号") + u' ' + text("品种") + QStringLiteral("，") +
           FormatGeneral(RoundToGram(stored.FieldByName(QStringLiteral("重量")).AsFloat())) +
           QStringLiteral("Kg，总金额 ") +
           FormatFloat(QStringLiteral("0.00"), stored.FieldByName(QStringLiteral("总金额")).AsFloat());
}

QString KeyTakenNotice(const QString &storedSale)
{
    return QStringLiteral("这笔销售上次出售时已经记下（") + storedSale +
           QStringLiteral("），改动后的内容没有记下。如要按现在的内容另卖一笔，请再按一次“出售”。");
}

// The debt row for a sale's unpaid part: the owed amount under the trimmed customer, with a remark
// naming the lot, weight, total and received.
DebtFields DebtOfSale(const SaleFields &sale)
{
    DebtFields debt;
    debt.customer = sale.customer.trimmed();
    debt.kind = kDebt;
    debt.amount = FormatGeneral(SaleOwed(sale));
    debt.date = sale.date;
    debt.remark = QStringLiteral("销售 ") + sale.lotNumber + u' ' + sale.variety + u' ' +
                  FormatGeneral(RoundToGram(StrToFloat(sale.weight))) + QStringLiteral("Kg，总金额 ") +
                  sale.amount.trimmed() + QStringLiteral("，实收 ") + sale.received.trimmed();
    debt.paymentMethod = kCredit;
    return debt;
}

namespace {
// The sale statement by statement in one transaction: on the file, and on a server without
// the guard helper.
SaleResult recordStepByStep(const SaleFields &sale, qint64 lotId, Connection &conn)
{
    SaleResult result;
    result.outcome = RunTogether(conn, [&] {
        // A stored row under the key that matches this sale ends the run with nothing written,
        // since an earlier attempt got through. Any other row under the key refuses the sale, and
        // keyTaken tells the caller why.
        if (!sale.counterKey.isEmpty()) {
            Query stored(&conn, QStringLiteral("counter key"));
            stored.Reopen(SaleUnderKeyStatement(sale.counterKey));
            if (!stored.IsEmpty()) {
                if (SameSale(stored, sale, lotId))
                    return;
                result.keyTaken = true;
                throw WriteRefused(KeyTakenNotice(StoredSaleText(stored)));
            }
        }
        // Closed days are checked before anything is written.
        RefuseClosedDays(conn, {sale.date});
        conn.Execute(SaleInsertStatement(sale, lotId));
        // The new ID ties together the stock move, the label marks and the member's part.
        const qint64 saleId = conn.LastInsertId();
        // Stock goes down by the typed weight.
        MoveStock(conn, lotId, -StrToFloat(sale.weight), stockkind::Sale, {tables::Sales, saleId});
        for (const qint64 label : sale.labels)
            MarkLabelSold(conn, label, saleId);
        if (SaleOwed(sale) > 0)
            AddDebtRow(conn, DebtOfSale(sale));
        // the member's balance and points move with the sale, or the whole sale is refused
        if (sale.memberId >= 0)
            ApplyMemberSale(conn, saleId, MemberPartOf(sale));
    });
    // A server link that broke on the way may have taken the commit along.
    result.unsure = result.outcome == Together::Failed && conn.OnServer() && !conn.Connected();
    return result;
}

SaleResult recordSale(const SaleFields &sale, qint64 lotId, Connection &conn, bool keepStatistics)
{
    // Labelled bags are marked sold by statements of their own, step by step.
    if (conn.OnServer() && sale.labels.empty())
        if (std::optional<SaleResult> atOnce = RecordSaleAtOnce(sale, lotId, conn, keepStatistics))
            return *atOnce;
    // Reached on the file, for sales with labels, or when RecordSaleAtOnce returns nullopt because
    // the server lacks its helper.
    SaleResult result = recordStepByStep(sale, lotId, conn);
    // Statistics are refreshed here only after a step-by-step sale is done; the at-once path
    // handles them itself when keepStatistics is set.
    if (keepStatistics && result.outcome == Together::Done)
        KeepStatisticsCurrent(conn, {sale.date});
    return result;
}
} // namespace

Together RecordSale(const SaleFields &sale, qint64 lotId, Connection &conn)
{
    // Records without refreshing statistics; RecordCounterSale is the same sale with the refresh.
    return recordSale(sale, lotId, conn, false).outcome;
}

SaleResult RecordCounterSale(const SaleFields &sale, qint64 lotId, Connection &conn)
{
    return recordSale(sale, lotId, conn, true);
}

namespace {
QString unfinishedSaleFile()
{
    return DataPath(QStringLiteral("unfinished-sale"));
}
} // namespace

SaleResult RecordRememberedSale(const SaleFields &sale, qint64 lotId, Connection &conn)
{
    // Replaced whole and synced before the sale goes; a key that cannot be written leaves only
    // the next start unknowing, and the sale goes ahead.
    QSaveFile file(unfinishedSaleFile());
    if (file.open(QIODevice::WriteOnly) && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        file.write(sale.counterKey.toUtf8());
    file.commit();
    // An unsure result keeps the file, so the next start looks the key up.
    const SaleResult result = RecordCounterSale(sale, lotId, conn);
    // Not synced: a removal lost to a power cut only has the next start say again what it knows.
    if (!result.unsure)
        QFile::remove(unfinishedSaleFile());
    return result;
}

QString UnfinishedSaleKey()
{
    // Returns empty when the file is missing or cannot be opened.
    QFile file(unfinishedSaleFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

QString UnfinishedSaleNotice(Connection &conn)
{
    const QString key = UnfinishedSaleKey();
    if (key.isEmpty())
        return {};
    Query stored(&conn, QStringLiteral("unfinished sale"));
    stored.Reopen(SaleUnderKeyStatement(key));
    // The file is removed whatever the look-up found, so the notice is given only once.
    QFile::remove(unfinishedSaleFile());
    return stored.IsEmpty() ? kUnfinishedSaleNotStored
                            : kUnfinishedSaleStored + StoredSaleText(stored) + QStringLiteral("。");
}
