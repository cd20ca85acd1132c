#include "tools/reminderwatch.h"

#include "datalayer/clientstate.h"
#include "datalayer/dberror.h"
#include "datalayer/diaglog.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/datamodule.h"
#include "inventory/lowstock.h"
#include "tools/notestatements.h"
#include "tools/remindernotice.h"
#include "widgets/formparts.h"

#include <QApplication>
#include <algorithm>
#include <vector>

namespace {
struct DueNote {
    qint64 id;
    QString title;
    QString text;
    QString remindAt;
};

// The user's due notes, or nothing when the database cannot be read just now.
std::vector<DueNote> dueNotes(Connection &conn, const QString &user, const QDateTime &now)
{
    std::vector<DueNote> due;
    try {
        Query q(&conn, QStringLiteral("ReminderQuery"));
        q.SetSQL(DueRemindersSql(user, now));
        q.Open();
        for (q.First(); !q.Eof(); q.Next()) {
            auto text = [&q](const char *column) { return q.FieldByName(QString::fromUtf8(column)).AsString(); };
            due.push_back({q.FieldByName(QStringLiteral("ID")).AsInteger(), text("标题"), text("内容"), text("提醒时间")});
        }
    } catch (const std::exception &) {
        due.clear();
    }
    return due;
}

// The data module's connection when a check may use it: open and not inside a screen's write.
// A closed connection is left closed, since whoever closed it is working on the file.
Connection *idleConnection()
{
    if (!g_dataModule)
        return nullptr;
    Connection &conn = g_dataModule->connection;
    return conn.Connected() && !conn.InTransaction() ? &conn : nullptr;
}
} // namespace

ReminderWatch::ReminderWatch(QObject *parent, Clock clock) : QObject(parent), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("ReminderWatch"));
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ReminderWatch::tick);
}

ReminderWatch::~ReminderWatch()
{
    // Not dismissed: those notes come back at the next start.
    for (const QPointer<ReminderNotice> &notice : std::as_const(m_open))
        delete notice.data();
}

void ReminderWatch::Start()
{
    m_timer.start(0);
}

void ReminderWatch::tick()
{
    Check();
    m_timer.start(NextInterval());
}

int ReminderWatch::NextInterval() const
{
    // Just past the next full minute, so a note due at 14:05:00 shows at 14:05:00 and not
    // up to a minute late; a timer that fires a little early must not find it not yet due.
    const QTime now = m_clock().time();
    const int intoMinute = now.second() * 1000 + now.msec();
    return 60000 - intoMinute + 250;
}

int ReminderWatch::Check()
{
    markDismissed();
    const QString user = Client().currentUser;
    Connection *conn = idleConnection();
    if (user.isEmpty() || !conn)
        return 0;
    int shown = 0;
    for (const DueNote &note : dueNotes(*conn, user, m_clock())) {
        if (isOpen(note.id) || m_unmarked.count(note.id))
            continue; // its notice is up, or was dismissed and waits to be marked
        present(new ReminderNotice(note.id, note.remindAt, NoticeText(note.title, note.remindAt, note.text),
                                   Client().mainWindow));
        ++shown;
    }
    shown += checkLowStock(*conn);
    if (shown > 0)
        if (QWidget *main = Client().mainWindow)
            QApplication::alert(main);
    return shown;
}

int ReminderWatch::checkLowStock(Connection &conn)
{
    if (isOpen(kLowStockNotice) || m_unmarked.count(kLowStockNotice))
        return 0;
    const QDate today = m_clock().date();
    QList<LowStock> low;
    try {
        low = LowStockToTell(conn, today);
        m_lowStockFailure.clear();
    } catch (const DbError &e) {
        lowStockFailed(e.text());
        return 0; // the next minute tries again
    } catch (const std::exception &e) {
        lowStockFailed(QString::fromUtf8(e.what()));
        return 0;
    }
    if (low.isEmpty())
        return 0;
    m_lowStockShown.clear();
    for (const LowStock &l : low)
        m_lowStockShown << l.variety;
    auto *notice = new ReminderNotice(kLowStockNotice, DateToStr(today),
                                      QStringLiteral("以下品种的库存低于最低库存，请及时进货：\n\n") + LowStockText(low),
                                      Client().mainWindow);
    notice->setWindowTitle(kLowStockCaption);
    present(notice);
    return 1;
}

// A check that keeps failing for the same reason is told once, in the status bar and the
// diagnostic log, not every minute and not never.
void ReminderWatch::lowStockFailed(const QString &reason)
{
    if (reason == m_lowStockFailure)
        return;
    m_lowStockFailure = reason;
    LogProblem(QStringLiteral("库存提醒无法检查：") + reason);
    if (QWidget *main = Client().mainWindow)
        ShowStatusNotice(main, LowStockCheckFailedText());
}

QString ReminderWatch::LowStockCheckFailedText()
{
    return QStringLiteral("库存提醒暂时无法检查，原因已记入诊断日志；下一分钟再试。");
}

void ReminderWatch::present(ReminderNotice *notice)
{
    connect(notice, &ReminderNotice::Dismissed, this, &ReminderWatch::dismissed);
    // Several notices fan out instead of hiding each other.
    notice->move(notice->pos() + QPoint(24, 24) * (m_shownCount++ % 8));
    m_open << notice;
    notice->show();
}

QList<ReminderNotice *> ReminderWatch::OpenNotices() const
{
    QList<ReminderNotice *> out;
    for (const QPointer<ReminderNotice> &notice : m_open)
        if (notice)
            out << notice.data();
    return out;
}

bool ReminderWatch::isOpen(qint64 id) const
{
    const QList<ReminderNotice *> open = OpenNotices();
    return std::any_of(open.begin(), open.end(), [id](const ReminderNotice *n) { return n->Id() == id; });
}

void ReminderWatch::dismissed(qint64 id, const QString &remindAt)
{
    m_open.removeIf([id](const QPointer<ReminderNotice> &n) { return !n || n->Id() == id; });
    m_unmarked[id] = remindAt;
    markDismissed();
}

void ReminderWatch::markDismissed()
{
    // For the reminder time it was shown with: a note whose time was changed meanwhile reminds
    // again at its new time.
    for (auto it = m_unmarked.begin(); it != m_unmarked.end();) {
        Connection *conn = idleConnection();
        const QString sql = it->first == kLowStockNotice ? MarkLowStockToldStatement(m_lowStockShown, StrToDate(it->second))
                                                         : MarkRemindedSql(it->first, it->second);
        if (!conn || !RunSQL(sql, *conn))
            return; // tried again at the next check
        it = m_unmarked.erase(it);
    }
}

QString ReminderWatch::NoticeText(const QString &title, const QString &remindAt, const QString &text)
{
    return title + QStringLiteral("\n提醒时间：") + remindAt + QStringLiteral("\n\n") + text;
}
