#include "bench/bench_autobackup.h"

#include "bench/benchdata.h"
#include "bench/report.h"
#include "datalayer/connection.h"
#include "datalayer/databasecopy.h"
#include "datalayer/transaction.h"
#include "maintenance/autobackup.h"
#include "sales/salestatements.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// A sale at the counter, as the bench's round trip makes it.
void sell(Connection &conn)
{
    if (RecordSale(BenchSale(), 101, conn) != Together::Done)
        std::fprintf(stderr, "sale refused: %s\n", qPrintable(conn.LastError()));
}

// A sale every 100 ms while the event loop runs, from start until the loop is told to quit: for
// each, how long it waited for its turn (whatever held the GUI thread) and then took, sorted.
std::vector<double> salesWhile(Connection &conn, const std::function<void(QEventLoop &)> &start)
{
    QEventLoop loop;
    std::vector<double> pauses;
    QTimer clerk;
    clerk.setTimerType(Qt::PreciseTimer);
    QElapsedTimer since;
    qint64 due = 100;
    QObject::connect(&clerk, &QTimer::timeout, [&] {
        const qint64 late = std::max<qint64>(since.elapsed() - due, 0);
        QElapsedTimer own;
        own.start();
        sell(conn);
        pauses.push_back(double(late) + own.nsecsElapsed() / 1e6);
        due = since.elapsed() + 100;
    });
    since.start();
    clerk.start(100);
    start(loop);
    loop.exec();
    std::sort(pauses.begin(), pauses.end());
    return pauses;
}

void reportSales(Report &report, const QString &when, const std::vector<double> &pauses)
{
    auto at = [&pauses](double share) {
        return pauses.empty() ? 0 : pauses[size_t(share * double(pauses.size() - 1))];
    };
    report.Line(QStringLiteral("  a sale ") + when + QStringLiteral(", median wait + sale (") +
                    QString::number(pauses.size()) + QStringLiteral(" sales)"),
                at(0.5));
    report.Line(QStringLiteral("  a sale ") + when + QStringLiteral(", 95th percentile"), at(0.95));
    report.Line(QStringLiteral("  a sale ") + when + QStringLiteral(", longest"), at(1));
}

} // namespace

void BenchAutoBackup(Connection &conn, const QString &folder, Report &report)
{
    const QDir dir(folder);
    const QDate today = QDate::currentDate();
    auto clear = [&] { QDir(dir.filePath(QStringLiteral("自动备份"))).removeRecursively(); };

    // Before: the whole copy (the engine's export, then its check) ahead of the main window.
    clear();
    QElapsedTimer t;
    t.start();
    AutoBackupPlan plan = PlanAutoBackup(folder, true, today, 30, 12);
    const QString problem = BackupDatabase(conn, plan.target);
    report.Line(QStringLiteral("day's first start, copy made before the window (before): the window waits"),
                t.nsecsElapsed() / 1e6);
    if (!problem.isEmpty())
        std::printf("copy failed: %s\n", qPrintable(problem));

    // Now: the window waits for the plan only; the copy runs while a sale comes every 100 ms.
    clear();
    t.restart();
    plan = PlanAutoBackup(folder, true, today, 30, 12);
    report.Line(QStringLiteral("day's first start, copy made after the window (now): the window waits"),
                t.nsecsElapsed() / 1e6);
    reportSales(report, QStringLiteral("with no copy running (5 s)"),
                salesWhile(conn, [](QEventLoop &loop) { QTimer::singleShot(5000, &loop, &QEventLoop::quit); }));
    AutoBackupRun run(conn, plan);
    t.restart();
    const std::vector<double> during = salesWhile(conn, [&run](QEventLoop &loop) {
        QObject::connect(&run, &AutoBackupRun::Finished, &loop, &QEventLoop::quit);
        run.Start();
    });
    report.Line(QStringLiteral("  the copy while the clerk sells, start to checked copy"), t.nsecsElapsed() / 1e6);
    if (!run.Outcome().made)
        std::printf("copy failed: %s\n", qPrintable(run.Outcome().problem));
    reportSales(report, QStringLiteral("during the copy"), during);
    clear();
}
