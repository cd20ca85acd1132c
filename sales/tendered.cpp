/*
 * Checks the amount a customer hands over against 实收款 and works out the change, comparing money in
 * whole fen; ChangeDue gives empty wherever TenderedProblem objects, and also for an empty
 * tendered text or a 实收款 that is not a number.
 */
#include "sales/tendered.h"

#include "datalayer/numbertext.h"

#include <cmath>

namespace {

// Money compared in whole fen, so 95.1 - 95.1 is never a hair below zero.
qint64 fen(double yuan)
{
    return std::llround(yuan * 100);
}

} // namespace

QString TenderedProblem(const QString &tendered, const QString &received)
{
    if (tendered.trimmed().isEmpty())
        return {};
    double t = 0, r = 0;
    if (!TryStrToFloat(tendered, t) || t < 0)
        return QStringLiteral("请输入正确的付款!");
    if (TryStrToFloat(received, r) && fen(t) < fen(r))
        return QStringLiteral("付款少于实收款，请核对付款!");
    return {};
}

QString ChangeDue(const QString &tendered, const QString &received)
{
    double t = 0, r = 0;
    if (tendered.trimmed().isEmpty() || !TryStrToFloat(tendered, t) || !TryStrToFloat(received, r) || t < 0 ||
        fen(t) < fen(r))
        return {};
    // Subtracting in fen before dividing keeps the change exact: tendered 100 and received 95.1
    // give 10000 − 9510 = 490 fen, shown as 4.90.
    return FormatFloat(QStringLiteral("0.00"), double(fen(t) - fen(r)) / 100);
}
