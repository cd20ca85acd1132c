/*
 * Money rules for member sales: prices at a member's level, and checks and splits of the received
 * amount between stored value, points and the payment method. Comparisons are made in whole fen
 * through MoneyFen, so amounts typed with differing decimals compare exactly. The functions return
 * either a value or the text of the first problem found, empty when none.
 */
#include "sales/memberpayment.h"

#include "datalayer/numbertext.h"
#include "members/memberledger.h"

#include <cmath>

qint64 MoneyFen(double yuan)
{
    // Rounds to the nearest fen, halves away from zero, so a float such as 19.999 becomes 2000.
    return std::llround(yuan * 100);
}

QString MemberPriceText(const QString &variety, const QString &listPrice, const MemberInfo *member)
{
    double price = 0;
    // a disabled member buys as anyone does: the list price, no points
    if (!member || member->disabled || !TryStrToFloat(listPrice, price))
        return listPrice;
    // The level's price is reformatted to two decimals; unparsable list text is returned
    // unchanged.
    return FormatFloat(QStringLiteral("0.00"), member->PriceFor(variety, price));
}

double BalancePart(const QString &fromBalance)
{
    double v = 0;
    // Unparsable or empty input counts as nothing from stored value, and a parsed value is rounded
    // to fen.
    return TryStrToFloat(fromBalance, v) ? double(MoneyFen(v)) / 100 : 0;
}

QString BalancePartProblem(const QString &fromBalance, const QString &received, const QString &method,
                           const MemberInfo *member)
{
    double part = 0, paid = 0;
    // Empty text is a zero part, which is allowed, while negative or unparsable text is refused.
    if (!fromBalance.trimmed().isEmpty() && (!TryStrToFloat(fromBalance, part) || part < 0))
        return kBalancePartWrong;
    // With no stored-value part, the stored-value method itself is the problem: it needs a member,
    // and with one it needs the whole amount taken from the balance.
    if (MoneyFen(part) == 0)
        return method == kStoredValue ? (member ? kStoredValueIsWhole : kBalanceNeedsMember) : QString();
    if (!member)
        return kBalanceNeedsMember;
    if (member->disabled)
        return MemberDisabledText(member->customer);
    if (method == kCredit)
        return kCreditTakesNoBalance;
    // For example, received 100 and balance part 60 passes this check. If the member's balance is
    // 5000 fen, the last check then refuses 6000 fen.
    if (TryStrToFloat(received, paid) && MoneyFen(part) > MoneyFen(paid))
        return kBalanceAboveReceived;
    if (method == kStoredValue && MoneyFen(part) != MoneyFen(paid))
        return kStoredValueIsWhole;
    if (MoneyFen(part) > member->balanceFen)
        return BalanceTooSmallText(double(member->balanceFen) / 100, part);
    return {};
}

double MoneyPart(double received, double fromBalance)
{
    // Subtracting in fen keeps results exact: 100 received less 60.10 from the balance gives
    // 39.90.
    return double(MoneyFen(received) - MoneyFen(fromBalance)) / 100;
}

QString StoredMethod(const QString &method, double received, double fromBalance)
{
    // When the balance pays all of a nonzero amount received, the sale is stored under the
    // stored-value method, whatever method was chosen.
    return MoneyFen(fromBalance) > 0 && MoneyFen(received) == MoneyFen(fromBalance) ? kStoredValue : method;
}

QString RedeemProblem(const QString &points, const QString &amount, const MemberInfo *member,
                      const MemberSettings &settings)
{
    if (points.trimmed().isEmpty())
        return {};
    bool ok = false;
    const qint64 n = points.trimmed().toLongLong(&ok);
    // Points must be a whole, non-negative number. Empty and zero both mean no redemption.
    if (!ok || n < 0)
        return kPointsWrong;
    if (n == 0)
        return {};
    if (!member)
        return kPointsNeedMember;
    if (member->disabled)
        return MemberDisabledText(member->customer);
    double total = 0;
    // An unparsable amount leaves total at 0, and RedemptionProblem then judges the points against
    // a zero amount.
    TryStrToFloat(amount, total);
    return RedemptionProblem(n, MoneyFen(total), member->points, settings);
}

QString BalanceTooSmallText(double balance, double wanted)
{
    return QStringLiteral("会员储值余额不足：余额 ￥") + FormatFloat(QStringLiteral("0.00"), balance) +
           QStringLiteral("，本次储值支付 ￥") + FormatFloat(QStringLiteral("0.00"), wanted) +
           QStringLiteral("。请少用储值，其余用其他方式付款!");
}

QString MemberDisabledText(const QString &name)
{
    return QStringLiteral("会员“") + name + QStringLiteral("”已停用，不能使用储值和积分!");
}
