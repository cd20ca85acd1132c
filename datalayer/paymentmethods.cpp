/*
 * Checks payment-method texts against the header's lists, reads stored blanks as cash in C++ and
 * SQL, and cycles through the money methods.
 */
#include "datalayer/paymentmethods.h"

QString PaymentMethodProblem(const QString &method)
{
    return kPaymentMethods.contains(method) ? QString()
                                            : QStringLiteral("付款方式只能选择现金、微信、支付宝或银行卡!");
}

QString SalePaymentMethodProblem(const QString &method)
{
    return kCounterMethods.contains(method) ? QString()
                                            : QStringLiteral("付款方式只能选择现金、微信、支付宝、银行卡、赊账或储值!");
}

QString PaymentMethodOf(const QString &stored)
{
    return stored.trimmed().isEmpty() ? kCash : stored;
}

QString PaymentMethodSql()
{
    return QStringLiteral("coalesce(nullif(trim(付款方式),''),'现金')");
}

QString NextPaymentMethod(const QString &method)
{
    // An unknown text or 赊账 gives index -1, so the step lands on 现金; after 银行卡, (3 + 1) % 4 = 0
    // wraps to 现金.
    return kPaymentMethods[(kPaymentMethods.indexOf(method) + 1) % kPaymentMethods.size()];
}
