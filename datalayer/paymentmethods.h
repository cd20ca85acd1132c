#pragma once
#include <QString>
#include <QStringList>

// How money changed hands: a sale, a repayment, an expense. Rows stored before the method was
// kept (NULL or empty) count as cash everywhere.
inline const QString kCash = QStringLiteral("现金");
inline const QStringList kPaymentMethods{kCash, QStringLiteral("微信"), QStringLiteral("支付宝"),
                                         QStringLiteral("银行卡")};

// A sale on credit: nothing is received now, what is owed goes to the customer's debts. Only a
// sale takes it; F12 steps through the money methods only, so credit is never one key away.
inline const QString kCredit = QStringLiteral("赊账");
inline const QStringList kSaleMethods = kPaymentMethods + QStringList{kCredit};

// A sale paid wholly from a member's stored value (储值): no money changes hands, and it needs the
// member. Chosen in the box only: F12 steps through the money methods, so a member's balance is
// never taken by one key too many. Not a method of debts or expenses.
inline const QString kStoredValue = QStringLiteral("储值");
inline const QStringList kCounterMethods = kSaleMethods + QStringList{kStoredValue};

// The column that holds it, appended to 销售记录, 欠款管理 and 支出管理.
inline const QString kPaymentColumn = QStringLiteral("付款方式");

// Why a method text cannot be stored, or empty.
QString PaymentMethodProblem(const QString &method);
// The same for a sale, which may also be on credit or from stored value.
QString SalePaymentMethodProblem(const QString &method);
// A stored method as the books count it: empty reads 现金.
QString PaymentMethodOf(const QString &stored);
// The column as an expression that reads 现金 for rows without a method.
QString PaymentMethodSql();
// The method after this one, for the key that steps through them.
QString NextPaymentMethod(const QString &method);
