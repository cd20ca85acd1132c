/*
 * Makes one automatic copy of the book a day and prunes old copies. PlanAutoBackup, which
 * PlanDailyBackup calls with the settings, checks the folders and names today's file, leaving the
 * target empty when that copy already exists. AutoBackupRun then copies the book. A server book is
 * copied on a worker thread with a read-only connection of its own; otherwise SteppedBackup copies
 * it in timed slices on the GUI thread. Only when the copy stands does finish prune: first copies
 * outside the kept days and months, then more by ThinToBudget until the byte budget fits. Progress
 * goes to a status-bar label and StatusChanged.
 */
#include "maintenance/autobackup.h"

#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "datalayer/connection.h"
#include "datalayer/diaglog.h"
#include "datalayer/inifile.h"
#include "datalayer/settings.h"
#include "maintenance/backupfolders.h"
#include "datalayer/databasecopy.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QSet>
#include <QStatusBar>
#include <QStorageInfo>
#include <QThread>

namespace {
const QString kMdb = QStringLiteral(".mdb");

int monthNumber(const QDate &day)
{
    // Months are numbered continuously, so December of one year and January of the next are
    // consecutive numbers.
    return day.year() * 12 + day.month() - 1;
}

// The newest copy of each month among the days.
QMap<int, QDate> newestOfMonths(const QList<QDate> &days)
{
    QMap<int, QDate> newestOfMonth;
    for (const QDate &day : days) {
        // operator[] inserts an invalid date for a new month, so the first day seen there always
        // takes it.
        QDate &newest = newestOfMonth[monthNumber(day)];
        if (!newest.isValid() || day > newest)
            newest = day;
    }
    return newestOfMonth;
}

bool isMonthly(const QMap<int, QDate> &newestOfMonth, const QDate &day, const QDate &today, int keepMonths)
{
    // A copy is monthly when it is its month's newest and its month lies fewer than keepMonths
    // months back. With keepMonths 3, that covers this month and the two before. With keepMonths
    // 0, no copy is monthly.
    return newestOfMonth.value(monthNumber(day)) == day && monthNumber(today) - monthNumber(day) < keepMonths;
}

const constexpr qint64 kGigabyte = 1024LL * 1024 * 1024;
} // namespace

QString AutoBackupFolder(const QString &backupFolder)
{
    return QDir(backupFolder).filePath(QStringLiteral("自动备份"));
}

QString AutoBackupFileName(const QDate &day)
{
    return DayFolderName(day) + kMdb;
}

QList<QDate> AutoBackupDates(const QString &backupFolder)
{
    QList<QDate> days;
    const QStringList files = QDir(AutoBackupFolder(backupFolder)).entryList({QStringLiteral("*.mdb")}, QDir::Files);
    for (const QString &name : files) {
        // A file name that parses but is not written exactly the way AutoBackupFileName writes it
        // is skipped. Only files this code makes are ever counted or deleted.
        const QDate day = QDate::fromString(name.chopped(kMdb.size()), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid() && AutoBackupFileName(day) == name)
            days << day;
    }
    return days;
}

QList<QDate> ExpiredAutoBackups(const QList<QDate> &days, const QDate &today, int keepDays, int keepMonths)
{
    const QMap<int, QDate> newestOfMonth = newestOfMonths(days);
    // With keepDays 7, today and the six days before are recent. With keepDays 0, the first kept
    // day is tomorrow, so no day is recent.
    const QDate firstKeptDay = today.addDays(1 - keepDays);
    QList<QDate> expired;
    for (const QDate &day : days) {
        const bool recent = day >= firstKeptDay;
        if (!recent && !isMonthly(newestOfMonth, day, today, keepMonths))
            expired << day;
    }
    return expired;
}

BudgetOutcome ThinToBudget(const QList<BackupCopy> &copies, qint64 budgetBytes)
{
    BudgetOutcome out;
    QList<BackupCopy> counted;
    QDate newest;
    for (const BackupCopy &c : copies) {
        // Hand-made copies count neither toward the bytes nor among the candidates for removal.
        if (c.kind == BackupCopy::Kind::HandMade)
            continue;
        counted << c;
        out.keptBytes += c.bytes;
        if (!newest.isValid() || c.day > newest)
            newest = c.day;
    }
    // A budget of zero or less means no limit.
    if (budgetBytes <= 0 || out.keptBytes <= budgetBytes)
        return out;
    // Copies are sorted oldest first, so both removal passes begin with the oldest.
    std::sort(counted.begin(), counted.end(), [](const BackupCopy &a, const BackupCopy &b) { return a.day < b.day; });
    const auto weekOf = [](const QDate &day) { return day.addDays(1 - day.dayOfWeek()); }; // its Monday
    // The one copy a thinned week keeps: one that stays anyway (monthly, the newest), else its newest.
    const auto stays = [&newest](const BackupCopy &c) { return c.kind != BackupCopy::Kind::Daily || c.day == newest; };
    QMap<QDate, BackupCopy> keeper;
    for (const BackupCopy &c : counted) {
        const auto it = keeper.constFind(weekOf(c.day));
        // As the copies run oldest first, a later copy replaces the keeper unless the keeper stays
        // and the later copy does not. For a week with a daily, a monthly and then a daily copy,
        // the monthly one ends as keeper. For a week of daily copies only, the newest does.
        if (it == keeper.constEnd() || stays(c) || !stays(*it))
            keeper[weekOf(c.day)] = c;
    }
    QSet<QDate> removed;
    const auto take = [&](const BackupCopy &c) {
        removed.insert(c.day);
        out.remove << c.day;
        out.keptBytes -= c.bytes;
        return out.keptBytes <= budgetBytes;
    };
    const auto mayGo = [&](const BackupCopy &c) { return !stays(c) && !removed.contains(c.day); };
    // The first pass removes the copies that are not their week's keeper, oldest first, stopping
    // as soon as the bytes fit.
    for (const BackupCopy &c : counted)
        if (mayGo(c) && keeper.value(weekOf(c.day)).day != c.day && take(c))
            return out;
    // The second pass also takes the week keepers, again oldest first. Copies that stay are never
    // taken.
    for (const BackupCopy &c : counted)
        if (mayGo(c) && take(c))
            return out;
    // The budget is not met even with everything removable gone: only monthly copies and the
    // newest are left.
    out.fits = false;
    return out;
}

QList<BackupCopy> AutoBackupCopies(const QString &backupFolder, const QDate &today, int keepMonths)
{
    const QList<QDate> days = AutoBackupDates(backupFolder);
    const QMap<int, QDate> newestOfMonth = newestOfMonths(days);
    const QDir folder(AutoBackupFolder(backupFolder));
    QList<BackupCopy> copies;
    for (const QDate &day : days)
        copies << BackupCopy{day, QFileInfo(folder.filePath(AutoBackupFileName(day))).size(),
                             isMonthly(newestOfMonth, day, today, keepMonths) ? BackupCopy::Kind::Monthly
                                                                              : BackupCopy::Kind::Daily};
    return copies;
}

qint64 AutoBackupBytes(const QString &backupFolder)
{
    qint64 total = 0;
    // keepMonths 0 makes every copy daily. Only the sizes are used here.
    for (const BackupCopy &c : AutoBackupCopies(backupFolder, QDate::currentDate(), 0))
        total += c.bytes;
    return total;
}

QString BackupSizeText(qint64 bytes)
{
    // 1.5 GiB gives "1.5 GB". MB rounds to the nearest whole, so 3.6 MiB gives "4 MB". KB rounds
    // up, so 1 byte gives "1 KB".
    if (bytes >= kGigabyte)
        return QString::number(double(bytes) / kGigabyte, 'f', 1) + QStringLiteral(" GB");
    if (bytes >= 1024 * 1024)
        return QString::number((bytes + 512 * 1024) / (1024 * 1024)) + QStringLiteral(" MB");
    return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
}

bool BackupDiskShort(qint64 freeBytes, qint64 bookBytes)
{
    // A negative free size means unknown and is never short. A 3 GB book with 5 GB free is short.
    return freeBytes >= 0 && freeBytes < 2 * bookBytes;
}

AutoBackupPlan PlanAutoBackup(const QString &backupFolder, bool mayMakeFolder, const QDate &today, int keepDays,
                              int keepMonths, qint64 budgetBytes)
{
    AutoBackupPlan plan{QString(), QString(), backupFolder, today, keepDays, keepMonths, budgetBytes};
    if (backupFolder.trimmed().isEmpty()) {
        plan.problem = QStringLiteral("请先选择备份目录");
        return plan;
    }
    // The backup folder, with its parents, is made only when mayMakeFolder is set. A missing
    // folder otherwise becomes the plan's problem.
    if (!QFileInfo(backupFolder).isDir() && !(mayMakeFolder && QDir().mkpath(backupFolder))) {
        plan.problem = QStringLiteral("备份目录不存在：") + backupFolder;
        return plan;
    }
    const QString folder = AutoBackupFolder(backupFolder);
    // The automatic subfolder is always made when it is missing.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder)) {
        plan.problem = QStringLiteral("无法创建备份目录 ") + folder;
        return plan;
    }
    const QString target = QDir(folder).filePath(AutoBackupFileName(today));
    // When today's file already exists, the target stays empty and nothing is copied today.
    if (!QFileInfo(target).isFile())
        plan.target = target;
    return plan;
}

QStringList PruneAutoBackups(const AutoBackupPlan &plan, BudgetOutcome *budget)
{
    QStringList deleted;
    const QDir folder(AutoBackupFolder(plan.backupFolder));
    const auto remove = [&](const QDate &day) {
        const QString path = folder.filePath(AutoBackupFileName(day));
        if (QFile::remove(path))
            deleted << path;
    };
    // Expired copies are deleted first. AutoBackupCopies then rereads the folder, so the budget
    // sees only what remains.
    for (const QDate &day :
         ExpiredAutoBackups(AutoBackupDates(plan.backupFolder), plan.today, plan.keepDays, plan.keepMonths))
        remove(day);
    // The budget only thins what the keeping rule kept.
    const BudgetOutcome thinned =
        ThinToBudget(AutoBackupCopies(plan.backupFolder, plan.today, plan.keepMonths), plan.budgetBytes);
    for (const QDate &day : thinned.remove)
        remove(day);
    if (budget)
        *budget = thinned;
    return deleted;
}

AutoBackupPlan PlanDailyBackup(IniFile &settings, QWidget *owner)
{
    const QDate today = QDate::currentDate();
    const QString folder = BackupFolder(settings);
    // Only the program's default folder may be created. A chosen folder that is missing is
    // reported instead.
    const bool ownFolder = QDir::cleanPath(folder) == QDir::cleanPath(DefaultBackupFolder());
    const AutoBackupPlan plan = PlanAutoBackup(folder, ownFolder, today, AutoBackupDays(settings),
                                               AutoBackupMonths(settings), AutoBackupBudgetGb(settings) * kGigabyte);
    const QString day = DayFolderName(today);
    // The reported marker holds today's name, so the error box appears at most once a day.
    if (!plan.problem.isEmpty() && AutoBackupReported(settings) != day) {
        SetAutoBackupReported(settings, day);
        Dialogs::ShowError(owner, QStringLiteral("今天的自动备份没有完成：") + plan.problem +
                                      QStringLiteral("\n程序照常运行；请在“数据库 → 备份与还原”中检查备份目录。"));
    }
    // With today's copy already made, no run will reach finish and prune, so pruning is done here.
    if (plan.problem.isEmpty() && plan.target.isEmpty())
        PruneAutoBackups(plan);
    return plan;
}

AutoBackupRun::AutoBackupRun(Connection &live, AutoBackupPlan plan, QStatusBar *statusBar, QObject *parent)
    : QObject(parent), m_live(live), m_plan(std::move(plan))
{
    // The timer is single-shot and re-armed after each slice, so no two slices ever overlap.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &AutoBackupRun::step);
    if (statusBar) {
        m_panel = new QLabel(statusBar);
        m_panel->setObjectName(QStringLiteral("AutoBackupPanel"));
        m_panel->setToolTip(QStringLiteral("今天的自动备份：") + m_plan.target);
        statusBar->addPermanentWidget(m_panel);
    }
}

AutoBackupRun::~AutoBackupRun()
{
    if (m_worker) {
        m_stop = true;
        if (m_stepped)
            m_stepped->Interrupt();
        m_worker->wait();
        delete m_worker;
    }
    // An unfinished copy goes with m_stepped.
}

void AutoBackupRun::SetSlice(int pages, int milliseconds)
{
    // At least one page goes per Step. With 0 ms, each slice makes exactly one Step, because the
    // do-while runs once before checking the time.
    m_pages = std::max(pages, 1);
    m_milliseconds = std::max(milliseconds, 0);
}

void AutoBackupRun::Start()
{
    // No target means no copy. finish reports the plan's problem, which is empty when today's copy
    // already exists.
    if (m_plan.target.isEmpty()) {
        finish(m_plan.problem);
        return;
    }
    copied(0);
    if (m_live.OnServer()) {
        // A connection of the worker's own: the clerk's stays free, and a server book is read as
        // one snapshot however the counters write meanwhile.
        const QString server = m_live.Server();
        startWorker([this, server] {
            Connection own(QStringLiteral("autobackup"));
            own.SetServer(server);
            own.SetReadOnly(true);
            return BackupDatabase(
                own, m_plan.target,
                [this](int value) {
                    // The callback runs on the worker, so the status update is queued to this
                    // object's thread. Values below 60 show copying, scaled to 100, so 30 shows
                    // 50%. Values of 60 and above show checking.
                    QMetaObject::invokeMethod(
                        this, [this, value] { value < 60 ? copied(value * 100 / 60) : checking(); },
                        Qt::QueuedConnection);
                },
                [this] { return m_stop.load(); });
        });
        return;
    }
    m_stepped = std::make_unique<SteppedBackup>(m_live, m_plan.target);
    m_timer.start(0);
}

// One slice of the copy on the GUI thread; the clerk's events come in between slices.
void AutoBackupRun::step()
{
    QElapsedTimer slice;
    slice.start();
    SteppedBackup::Stepped state;
    // Each slice makes at least one Step, then keeps stepping while more remains and the slice's
    // time is not used up.
    do
        state = m_stepped->Step(m_pages);
    while (state == SteppedBackup::Stepped::More && slice.elapsed() < m_milliseconds);
    copied(m_stepped->Percent());
    if (state == SteppedBackup::Stepped::More) {
        m_timer.start(0);
        return;
    }
    if (state == SteppedBackup::Stepped::Busy) {
        m_timer.start(50); // a transaction of the clerk's is open: its end first
        return;
    }
    // A stepped copy that failed is reported at once, without the check.
    if (!m_stepped->Problem().isEmpty()) {
        finish(m_stepped->Problem());
        return;
    }
    checking();
    // The check reads the new copy alone, on a connection of its own: no live connection is used.
    startWorker([this] { return m_stepped->Finish(); });
}

void AutoBackupRun::startWorker(std::function<QString()> work)
{
    // The worker's result goes to m_workerProblem. finish reads it only after the finished signal
    // reaches this object's thread.
    m_worker = QThread::create([this, work = std::move(work)] { m_workerProblem = work(); });
    connect(m_worker, &QThread::finished, this, [this] {
        m_worker->deleteLater();
        // The pointer is cleared before finish, so a destructor running later does not wait for a
        // thread that has already ended.
        m_worker = nullptr;
        finish(m_workerProblem);
    });
    m_worker->start();
}

void AutoBackupRun::copied(int percent)
{
    setStatus(QStringLiteral("自动备份：复制 ") + QString::number(percent) + u'%');
}

void AutoBackupRun::checking()
{
    setStatus(QStringLiteral("自动备份：检查副本…"));
}

void AutoBackupRun::finish(const QString &problem)
{
    m_outcome.problem = problem;
    // A copy counts as made only when there was a target and no problem.
    m_outcome.made = !m_plan.target.isEmpty() && problem.isEmpty();
    if (m_outcome.made) {
        BudgetOutcome budget;
        m_outcome.deleted = PruneAutoBackups(m_plan, &budget); // only now that the new copy stands
        // Said once a day, with the day's copy, in the status bar: a box would take the clerk's next key.
        QStringList warnings;
        if (!budget.fits)
            warnings << QStringLiteral("自动备份共占用 ") + BackupSizeText(budget.keptBytes) +
                            QStringLiteral("，超过上限 ") + BackupSizeText(m_plan.budgetBytes) +
                            QStringLiteral("（每月和最新的副本不删），请在系统选项中调高上限或换更大的备份盘");
        // The disk check measures the new copy's size against the free space on the backup
        // folder's volume.
        const qint64 book = QFileInfo(m_plan.target).size();
        const qint64 free = QStorageInfo(m_plan.backupFolder).bytesAvailable();
        if (BackupDiskShort(free, book))
            warnings << QStringLiteral("备份盘只剩 ") + BackupSizeText(free) + QStringLiteral("，不到账套（") +
                            BackupSizeText(book) + QStringLiteral("）的两倍，请清理备份盘或换更大的");
        m_outcome.warning = warnings.join(QStringLiteral("；"));
    }
    // The stepped backup is released, along with whatever copy it left unfinished.
    m_stepped.reset();
    m_done = true;
    // A problem and a warning both turn the panel red and are logged. A plain success only sets
    // the text, and with no target and no problem the status stays as it was.
    if (!problem.isEmpty()) {
        setStatus(QStringLiteral("今天的自动备份没有完成：") + problem);
        LogProblem(m_status);
        if (m_panel)
            SetTextColour(m_panel, Qt::red);
    } else if (m_outcome.made && !m_outcome.warning.isEmpty()) {
        setStatus(QStringLiteral("今天的自动备份已完成；") + m_outcome.warning);
        LogProblem(m_status);
        if (m_panel)
            SetTextColour(m_panel, Qt::red);
    } else if (m_outcome.made) {
        setStatus(QStringLiteral("今天的自动备份已完成"));
    }
    emit Finished();
}

void AutoBackupRun::setStatus(const QString &text)
{
    // Repeating the same text neither touches the label nor emits StatusChanged.
    if (text == m_status)
        return;
    m_status = text;
    if (m_panel)
        m_panel->setText(text);
    emit StatusChanged(text);
}
