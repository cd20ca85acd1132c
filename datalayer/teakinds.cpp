/*
 * Returns empty for 毛茶 or 净茶, and the fixed refusal text for any other kind.
 */
#include "datalayer/teakinds.h"

QString RawNetProblem(const QString &kind)
{
    return kRawNetKinds.contains(kind) ? QString() : QStringLiteral("毛/净茶只能选择毛茶或净茶!");
}
