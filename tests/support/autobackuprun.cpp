/*
 * Waits on a local event loop for AutoBackupRun's Finished signal, or at most 60 seconds, and
 * skips the loop if Start already finished.
 */
#include "tests/support/autobackuprun.h"

#include <QEventLoop>
#include <QTimer>

AutoBackupOutcome RunAutoBackup(AutoBackupRun &run)
{
    QEventLoop loop;
    QObject::connect(&run, &AutoBackupRun::Finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    run.Start();
    if (!run.Done())
        loop.exec();
    return run.Outcome();
}
