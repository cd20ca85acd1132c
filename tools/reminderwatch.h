#pragma once
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <map>

class Connection;
class ReminderNotice;

// Shows the current user's notes whose reminder time has come while the program runs: first
// right after login (reminders missed while it was closed), then at every full minute. Each due
// note gets one notice at a time (ReminderNotice), and counts as shown only once the clerk has
// dismissed that notice; a notice still open when the program ends comes back at the next
// start. A check is one small query of its own; when the database cannot be read or written
// (a restore under way, the file closed, a screen's write) the check waits for the next minute;
// a reason it keeps failing for is told once, in the status bar and the diagnostic log. Stock running low is told the same way, once a day: one notice naming the
// varieties below their minimum that have not been told that day.
class ReminderWatch : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;

    explicit ReminderWatch(QObject *parent = nullptr, Clock clock = &QDateTime::currentDateTime);
    ~ReminderWatch() override;

    // The first check once the event loop runs, then one each minute.
    void Start();
    // One check now: a notice for every due note that has none open. Gives how many it showed.
    int Check();
    // When the next check comes, in milliseconds from the clock's now.
    int NextInterval() const;
    const QTimer &Timer() const { return m_timer; }
    // The notices open now, oldest first.
    QList<ReminderNotice *> OpenNotices() const;

    // The notice of stock running low stands where a note's key would (notes' keys are above 0).
    static constexpr qint64 kLowStockNotice = -1;
    inline static const QString kLowStockCaption = QStringLiteral("库存提醒");

    // What the status bar says once when the low-stock check fails; the reason goes to the
    // diagnostic log.
    static QString LowStockCheckFailedText();

    // What the notice of a note says.
    static QString NoticeText(const QString &title, const QString &remindAt, const QString &text);

private:
    void tick();
    void dismissed(qint64 id, const QString &remindAt);
    void markDismissed();
    bool isOpen(qint64 id) const;
    int checkLowStock(Connection &conn);
    void lowStockFailed(const QString &reason);
    void present(ReminderNotice *notice);

    Clock m_clock;
    QTimer m_timer;
    QList<QPointer<ReminderNotice>> m_open; // in the order they came
    std::map<qint64, QString> m_unmarked; // dismissed, with the reminder time, not yet marked
    int m_shownCount = 0;
    QStringList m_lowStockShown; // the varieties the low-stock notice named
    QString m_lowStockFailure;   // why the last check failed, told once
};
