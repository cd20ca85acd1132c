#pragma once
#include <QString>
#include <QStringList>

// The two kinds of tea a lot, a sale or a return is. The statistics count only these two,
// so any other text would drop a row out of every total.
inline const QStringList kRawNetKinds{QStringLiteral("毛茶"), QStringLiteral("净茶")};

// Why a 毛/净茶 text cannot be stored ("毛/净茶只能选择毛茶或净茶!"), or empty.
QString RawNetProblem(const QString &kind);
