#pragma once
#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class Connection;
class IniFile;
class QLabel;
class QStatusBar;
class QThread;
class QWidget;
class SteppedBackup;

// The automatic copies: one a day, made at the day's first start once the main window shows, as
// "<date>.mdb" in a folder of their own inside the backup folder, so that pruning them can never
// reach a copy the user made (those live in the day folders).

// "自动备份": the automatic copies' folder inside the backup folder.
QString AutoBackupFolder(const QString &backupFolder);
// The automatic copy of a day inside that folder, such as "2026-12-13.mdb".
QString AutoBackupFileName(const QDate &day);
// The days whose automatic copies a backup folder holds; files named otherwise are not ours.
QList<QDate> AutoBackupDates(const QString &backupFolder);

// Of the automatic copies of the given days, those to delete on today: kept are the copies of
// the last keepDays days (today included), the newest copy of each of the last keepMonths
// months (this month included) and any dated after today.
QList<QDate> ExpiredAutoBackups(const QList<QDate> &days, const QDate &today, int keepDays, int keepMonths);

// One copy as the disk budget sees it. Hand-made copies (the day folders) neither count against
// the budget nor are ever deleted; monthly ones (the newest of a kept month) count but stay.
struct BackupCopy {
    enum class Kind { Daily, Monthly, HandMade };
    QDate day;
    qint64 bytes = 0;
    Kind kind = Kind::Daily;
};

struct BudgetOutcome {
    QList<QDate> remove;  // daily copies to delete, oldest first
    qint64 keptBytes = 0; // what the automatic copies take once they are gone
    bool fits = true;     // false: over the budget even so; the rest is kept and the user warned
};

// Which automatic copies go so that they fit budgetBytes (0: no budget). First the oldest weeks
// are thinned to one copy a week (the week's newest), week by week from the oldest; still over,
// the daily copies left go one by one from the oldest. Never the newest copy, a monthly or a
// hand-made one.
BudgetOutcome ThinToBudget(const QList<BackupCopy> &copies, qint64 budgetBytes);

// The automatic copies of a backup folder with their sizes, those the keeping rule makes monthly
// marked so (newest of its month within keepMonths).
QList<BackupCopy> AutoBackupCopies(const QString &backupFolder, const QDate &today, int keepMonths);
// Their total size in bytes.
qint64 AutoBackupBytes(const QString &backupFolder);
// "350 MB", "2.4 GB": a size as the user reads it.
QString BackupSizeText(qint64 bytes);
// Whether a backup disk with freeBytes left is running short for a book of bookBytes: below
// twice its size, the next copies may not fit.
bool BackupDiskShort(qint64 freeBytes, qint64 bookBytes);

struct AutoBackupOutcome {
    bool made = false;    // today's copy was written now
    QString problem;      // why today's copy is missing, in the user's words; empty when none
    QStringList deleted;  // the expired copies removed (and those thinned to fit the budget)
    QString warning;      // over the budget or the disk running short, in the user's words
};

// What today's automatic copy is to be, found before anything is copied.
struct AutoBackupPlan {
    QString target;  // today's copy, still to be made; empty when there is one or it cannot be made
    QString problem; // why it cannot be made, in the user's words
    QString backupFolder;
    QDate today;
    int keepDays = 0;
    int keepMonths = 0;
    qint64 budgetBytes = 0; // what the automatic copies may take; 0: no limit
};

// Today's copy in the backup folder, unless there is one. A backup folder that is not there is
// made only when mayMakeFolder (the program's own bakdata/); otherwise it is a problem (a stick
// not plugged in).
AutoBackupPlan PlanAutoBackup(const QString &backupFolder, bool mayMakeFolder, const QDate &today, int keepDays,
                              int keepMonths, qint64 budgetBytes = 0);
// Deletes the expired automatic copies, then thins the rest to the budget; only once today's copy
// stands. Gives those deleted; *budget, when given, how the rest stands against the budget.
QStringList PruneAutoBackups(const AutoBackupPlan &plan, BudgetOutcome *budget = nullptr);

// The start-up part with the settings of config.ini, before the main window shows: a problem is
// shown at most once a day and the program goes on either way; when today's copy stands already,
// the expired ones go now.
AutoBackupPlan PlanDailyBackup(IniFile &settings, QWidget *owner);

// Makes today's copy while the program is in use, then deletes the expired copies. On the file the
// GUI thread copies a few pages at a time between the clerk's actions (SteppedBackup) and a worker
// checks the copy; on a server a worker writes the book over a connection of its own. A status
// bar, when given, shows how far it is in a panel of its own ("AutoBackupPanel") and the result;
// a copy that failed is also written to the diagnostic log. Deleted before it is done (the program
// ends), it stops and leaves nothing under today's name; the next start makes the copy.
class AutoBackupRun : public QObject {
    Q_OBJECT
public:
    AutoBackupRun(Connection &live, AutoBackupPlan plan, QStatusBar *statusBar = nullptr, QObject *parent = nullptr);
    ~AutoBackupRun() override;

    // The first step comes from the event loop.
    void Start();
    // How much the GUI thread copies at a time before the clerk's events come in again.
    void SetSlice(int pages, int milliseconds);
    bool Done() const { return m_done; }
    AutoBackupOutcome Outcome() const { return m_outcome; }
    QString StatusText() const { return m_status; }

signals:
    void StatusChanged(const QString &text);
    void Finished();

private:
    void step();
    void copied(int percent);
    void checking();
    void startWorker(std::function<QString()> work);
    void finish(const QString &problem);
    void setStatus(const QString &text);

    Connection &m_live;
    AutoBackupPlan m_plan;
    QPointer<QLabel> m_panel;
    QTimer m_timer;
    int m_pages = 200;
    int m_milliseconds = 15;
    std::unique_ptr<SteppedBackup> m_stepped;
    QThread *m_worker = nullptr;
    QString m_workerProblem; // written by the worker, read once it has finished
    std::atomic<bool> m_stop{false};
    bool m_done = false;
    QString m_status;
    AutoBackupOutcome m_outcome;
};
