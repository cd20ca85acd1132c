#pragma once
#include <QString>
#include <QThread>
#include <mutex>

struct sqlite3;

// The engine's quick check of the books on a thread with a read-only connection of its own,
// run while the login window waits at the day's first start: damage at rest is found that day,
// not at a sale. The data module's exclusive open must not meet its read lock: Stop() comes
// first.
class DailyCheck : public QThread {
    Q_OBJECT
public:
    enum class Result { Stopped, Sound, Damaged };

    explicit DailyCheck(const QString &database, QObject *parent = nullptr);
    ~DailyCheck() override;

    // Interrupts a check still running and waits for the thread; a check cut short is Stopped.
    void Stop();
    // What the check found; read after Stop() or once the thread has finished.
    Result result() const { return m_result; }

protected:
    void run() override;

private:
    QString m_path;
    std::mutex m_mutex;
    sqlite3 *m_running = nullptr; // the worker's handle while the check runs, for the interrupt
    bool m_stopping = false;
    Result m_result = Result::Stopped;
};
