#include "postgres/servertexts.h"

QString servertext::OthersOpen(int others, const QString &action)
{
    return QStringLiteral("另有 ") + QString::number(others) + QStringLiteral(" 个柜台正在使用这套账，不能") + action +
           QStringLiteral("。请先关闭其他柜台的程序。");
}

QString servertext::LockTimedOut(int seconds)
{
    return QStringLiteral("另一柜台正在修改同一批数据（例如同一批货），本柜台等了 ") + QString::number(seconds) +
           QStringLiteral(" 秒仍未等到，这一步没有写入。请稍后再试。");
}

QString servertext::StatementTimedOut(int seconds)
{
    return QStringLiteral("数据库服务器做这一步超过了 ") + QString::number(seconds) +
           QStringLiteral(" 秒，已停止，这一步没有写入。请稍后再试；一直如此请联系管理员。");
}

QString servertext::LinkSilent(int seconds)
{
    return QStringLiteral("与数据库服务器的连接中断了：") + QString::number(seconds) +
           QStringLiteral(" 秒没有收到服务器的回音（网线、交换机或服务器出了问题）。程序会自动重新连接；"
                          "这一步是否已写入，请在重新连接后查看。");
}

QString servertext::CountersNotBack(int counters, const QString &action)
{
    return QStringLiteral("刚才还有 ") + QString::number(counters) + QStringLiteral(" 个柜台在使用这套账，现在还没有重新连上，不能") +
           action + QStringLiteral("。请等这些柜台重新连上后关闭它们的程序，或等一分钟后再试。");
}
