#pragma once
#include "datalayer/paymentmethods.h"

#include <QString>

struct MemberInfo;
struct MemberSettings;

// How a member pays at the counter: a part of 实收款 from the stored value (储值), the rest by a
// money method; points redeemed take money off the total; points are earned on the money part
// only. Plain rules, no window and no books.

// Money compared and kept in whole fen.
qint64 MoneyFen(double yuan);

// The price the member's level gives for a lot's list price ("0.00"); the list price as it
// stands for no member, a disabled one or a price that is no number.
QString MemberPriceText(const QString &variety, const QString &listPrice, const MemberInfo *member);

// Why this part from the stored value (as typed; empty is none) cannot be paid, or empty: a number
// not below zero, not above 实收款, only for a member found and not disabled, not above the balance
// shown (the store checks again against the balance stored); a sale on credit takes none, and 储值
// as the method means the stored value pays all of 实收款.
QString BalancePartProblem(const QString &fromBalance, const QString &received, const QString &method,
                           const MemberInfo *member);
// The part typed, to the fen; 0 for none or a text that is no number.
double BalancePart(const QString &fromBalance);
// 实收款 less the part from stored value: the money the method takes, to the fen.
double MoneyPart(double received, double fromBalance);
// The method stored: 储值 when the stored value pays all of 实收款, else the method of the money part.
QString StoredMethod(const QString &method, double received, double fromBalance);

// Why these points (as typed; empty is none) cannot be redeemed on a sale of this total, or empty.
QString RedeemProblem(const QString &points, const QString &amount, const MemberInfo *member,
                      const MemberSettings &settings);

// The refusal when the stored value is too small, naming the balance to the fen.
QString BalanceTooSmallText(double balance, double wanted);
QString MemberDisabledText(const QString &name);
inline const QString kBalanceNeedsMember = QStringLiteral("储值支付需要先在客户框刷会员卡或输入会员手机号!");
inline const QString kPointsNeedMember = QStringLiteral("积分抵扣需要先在客户框刷会员卡或输入会员手机号!");
inline const QString kBalancePartWrong = QStringLiteral("请输入正确的储值支付金额!");
inline const QString kPointsWrong = QStringLiteral("请输入正确的抵扣积分（整数）!");
inline const QString kBalanceAboveReceived = QStringLiteral("储值支付不能超过实收款!");
inline const QString kStoredValueIsWhole =
    QStringLiteral("付款方式为储值时实收款全部由储值支付；只用一部分储值时，请选择其余部分的付款方式!");
inline const QString kCreditTakesNoBalance = QStringLiteral("赊账的销售不能用储值支付!");
