#include "app/serverwatch.h"

#include "datalayer/connection.h"
#include "postgres/pgtimeouts.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace {
// An answer quicker than this is waited for without a notice (and without drawing).
constexpr int kQuietMs = 400;
bool waiting = false;

QString noticeText(qint64 waitedMs, const QDeadlineTimer &deadline)
{
    QString text = QStringLiteral("正在等待数据库服务器回答，已等 ") + QString::number(waitedMs / 1000) +
                   QStringLiteral(" 秒。");
    if (!deadline.isForever())
        text += QStringLiteral("\n服务器一直没有回音时，程序在 ") +
                QString::number(std::max<qint64>(0, deadline.remainingTime() / 1000)) +
                QStringLiteral(" 秒后自动放弃这一步。");
    text += QStringLiteral("\n按“取消”现在放弃：这一步是否已写入，请在重新连接后查看。");
    return text;
}

PgWaitEnd waitOnWindowThread(int socket, QDeadlineTimer deadline)
{
    // Off the window's thread, or a wait inside this one's loop (another connection): plain.
    if (waiting || !qApp || QThread::currentThread() != qApp->thread())
        return PollSocket(socket, deadline);
    QDeadlineTimer quiet(kQuietMs);
    if (!deadline.isForever() && deadline.deadline() < quiet.deadline())
        quiet = deadline;
    if (PollSocket(socket, quiet) == PgWaitEnd::Ready)
        return PgWaitEnd::Ready;
    if (deadline.hasExpired())
        return PgWaitEnd::TimedOut;
    // A list that reads its rows while a grid paints them: no other event may run inside a
    // paint, so that wait stays plain (bounded by the deadline all the same).
    const QWidgetList widgets = QApplication::allWidgets();
    if (std::any_of(widgets.begin(), widgets.end(), [](QWidget *w) { return w->testAttribute(Qt::WA_WState_InPaintEvent); }))
        return PollSocket(socket, deadline);

    waiting = true;
    QDialog notice(QApplication::activeWindow());
    notice.setObjectName(QStringLiteral("serverWaitNotice"));
    notice.setWindowTitle(QStringLiteral("等待数据库服务器"));
    notice.setWindowModality(Qt::ApplicationModal);
    auto *label = new QLabel(&notice);
    label->setObjectName(QStringLiteral("serverWaitText"));
    auto *giveUp = new QPushButton(QStringLiteral("取消"), &notice);
    giveUp->setObjectName(QStringLiteral("serverWaitGiveUp"));
    auto *layout = new QVBoxLayout(&notice);
    layout->addWidget(label);
    layout->addWidget(giveUp, 0, Qt::AlignRight);
    QElapsedTimer waited;
    waited.start();
    label->setText(noticeText(kQuietMs, deadline));

    QEventLoop loop;
    QSocketNotifier readable(qintptr(socket), QSocketNotifier::Read);
    QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] { loop.exit(int(PgWaitEnd::Ready)); });
    QObject::connect(giveUp, &QPushButton::clicked, &loop, [&] { loop.exit(int(PgWaitEnd::GaveUp)); });
    // Closing the notice is giving up too.
    QObject::connect(&notice, &QDialog::rejected, &loop, [&] { loop.exit(int(PgWaitEnd::GaveUp)); });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (deadline.hasExpired())
            loop.exit(int(PgWaitEnd::TimedOut));
        label->setText(noticeText(kQuietMs + waited.elapsed(), deadline));
    });
    tick.start(200);
    notice.show();
    const auto end = PgWaitEnd(loop.exec());
    waiting = false;
    return end;
}
} // namespace

void InstallServerWaitNotice()
{
    SetPgWaiter(waitOnWindowThread);
}

ServerWatch::ServerWatch(Connection &conn, QObject *parent) : QObject(parent), m_conn(conn), m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &ServerWatch::beat);
}

void ServerWatch::Start()
{
    if (!m_conn.OnServer())
        return;
    m_timer->start(ServerTimeouts().heartbeatMs);
}

void ServerWatch::beat()
{
    if (!m_conn.Heartbeat())
        return;
    // Lists read by position read their rows again when drawn (datalayer/serverlist).
    for (QWidget *window : QApplication::topLevelWidgets())
        window->update();
    emit Reconnected();
}
