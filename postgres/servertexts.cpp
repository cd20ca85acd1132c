#include "postgres/servertexts.h"

QString servertext::OthersOpen(int others, const QString &action)
{
    return QStringLiteral("另有 ") + QString::number(others) + QStringLiteral(" 个柜台正在使用这套账，不能") + action +
           QStringLiteral("。请先关闭其他柜台的程序。");
}
