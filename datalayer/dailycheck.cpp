/*
 * Runs the engine's quick check on a thread of its own, through a read-only connection, and
 * records Sound, Damaged or Stopped. The worker publishes its engine handle under the mutex so
 * that Stop can interrupt it. The stop flag is read under the same lock before the handle is
 * published, so a stop that comes first ends the thread before any check.
 */
#include "datalayer/dailycheck.h"

#include "datalayer/connection.h"
#include "datalayer/databasecheck.h"
#include "datalayer/dberror.h"
#include "datalayer/query.h"

#include <sqlite3.h>

DailyCheck::DailyCheck(const QString &database, QObject *parent) : QThread(parent), m_path(database) {}

DailyCheck::~DailyCheck()
{
    Stop();
}

void DailyCheck::Stop()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        if (m_running)
            sqlite3_interrupt(m_running); // the one call the engine allows from another thread
    }
    wait();
}

void DailyCheck::run()
{
    Connection conn(QStringLiteral("dailycheck"));
    conn.SetDatabase(m_path);
    conn.SetReadOnly(true);
    Result result = Result::Stopped;
    try {
        sqlite3 *db = conn.Handle();
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                return;
            m_running = db;
        }
        Query check(&conn, QStringLiteral("quick"));
        check.SetSQL(QStringLiteral("PRAGMA quick_check"));
        check.Open();
        // Only a single row reading ok counts as sound.
        result = check.RecordCount() == 1 && check.Text(0, 0) == QLatin1String("ok") ? Result::Sound : Result::Damaged;
    } catch (const DbError &e) {
        // Interrupted, or the file busy: nothing is known. A page it could not read is damage.
        if (MeansDamage(e.text()))
            result = Result::Damaged;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_running = nullptr;
    // A sound or damaged finding is kept even when a stop came in meanwhile.
    if (!m_stopping || result != Result::Stopped)
        m_result = result;
}
