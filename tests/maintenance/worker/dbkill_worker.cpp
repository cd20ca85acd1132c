// Works on the database named on the command line the way the program does, on one exclusive
// connection: writes, backups (every other one made step by step, with writes between its steps,
// as the day's copy is), restores and compactions in a random order, reporting each one on stdout
// before it starts and after it is done. A few writes come first, then the kind of
// work named (0 write, 1 backup, 2 restore, 3 compaction), so that the test's kill can aim at
// it. The kill test ends it with SIGKILL; given a step, a compaction ends itself with SIGKILL
// when its progress reaches that step.
//   dbkill_worker <database> <backup folder> <first number> <seed> <kind> [step]
#include "datalayer/connection.h"
#include "datalayer/runsql.h"
#include "datalayer/databasecopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <random>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

int fail(const QString &what)
{
    std::fprintf(stderr, "%s\n", what.toUtf8().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 6)
        return fail(QStringLiteral("usage: dbkill_worker <database> <backup folder> <first number> <seed> <kind>"));
    const QString database = QString::fromLocal8Bit(argv[1]);
    const QDir backups(QString::fromLocal8Bit(argv[2]));
    qint64 next = QByteArray(argv[3]).toLongLong();
    std::mt19937 rng(QByteArray(argv[4]).toUInt());
    std::uniform_int_distribution<int> choose(0, 99);
    const QString padding(1500, QChar(u'茶'));

    Connection conn(QStringLiteral("worker"));
    conn.SetDatabase(database);
    conn.SetExclusive(true);
    try {
        conn.Open();
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    say(QStringLiteral("open"));
    QStringList made; // the backups of this run, each reported whole
    // The kinds by the number drawn: below 50 a write, then backup, restore, compaction.
    const int aimed[] = {0, 50, 70, 85};
    int aim = aimed[QByteArray(argv[5]).toInt() & 3];
    const int dieAt = argc > 6 ? QByteArray(argv[6]).toInt() : -1;
    const int before = std::uniform_int_distribution<int>(0, 2)(rng);
    auto write = [&] {
        say(QStringLiteral("writing %1").arg(next));
        if (!RunSQL(QStringLiteral("insert into 支出管理(日期, 金额, 事项) values(#2026-12-10#, %1, '%2')")
                        .arg(next)
                        .arg(padding),
                    conn))
            return false;
        say(QStringLiteral("commit %1").arg(next++));
        // Rows that come and go leave free pages for a compaction to give back.
        return RunSQL(QStringLiteral("insert into 销售统计(毛净茶) values('%1')").arg(padding), conn) &&
               RunSQL(QStringLiteral("delete from 销售统计"), conn);
    };
    for (int op = 0; op < 100000; ++op) {
        const int c = op < before ? 0 : aim >= 0 ? aim : choose(rng);
        // A restore needs a backup of this run first; the aimed work comes right after it.
        if (op >= before && !(aim == aimed[2] && made.isEmpty()))
            aim = -1;
        if (c < 50) {
            if (!write())
                return fail(conn.LastError());
        } else if (c < 70 || (c < 85 && made.isEmpty())) {
            const QString name = QStringLiteral("b%1-%2.mdb").arg(next).arg(op);
            say(QStringLiteral("backing-up ") + name);
            QString problem;
            if (op % 2) {
                problem = BackupDatabase(conn, backups.filePath(name));
            } else {
                // The day's copy, step by step, with writes in between that go into it too.
                SteppedBackup copy(conn, backups.filePath(name));
                for (int step = 1; copy.Step(16) != SteppedBackup::Stepped::Done; ++step) {
                    if (step % 4 == 0) {
                        if (!write())
                            return fail(conn.LastError());
                        say(QStringLiteral("copying ") + name);
                    }
                }
                problem = copy.Finish();
            }
            if (!problem.isEmpty())
                return fail(problem);
            made << name;
            say(QStringLiteral("backup ") + name);
        } else if (c < 85) {
            const QString name = made[std::uniform_int_distribution<int>(0, int(made.size()) - 1)(rng)];
            say(QStringLiteral("restoring ") + name);
            const QString problem = RestoreDatabase(conn, backups.filePath(name));
            if (!problem.isEmpty())
                return fail(problem);
            say(QStringLiteral("restore ") + name);
        } else {
            say(QStringLiteral("compacting"));
            const QString problem = CompactDatabase(conn, database, [dieAt](int step) {
                if (step == dieAt)
                    std::raise(SIGKILL);
            });
            if (!problem.isEmpty())
                return fail(problem);
            say(QStringLiteral("compact"));
        }
    }
    return 0;
}
