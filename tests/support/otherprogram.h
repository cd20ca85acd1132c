#pragma once
#include "datalayer/connection.h"
#include "datalayer/dberror.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QThread>

// Another program on a database file: the engine's own shell, holding the file until the
// object goes. Exclusive holds it as a second copy of this program does; Reading keeps a read
// open, as a program in the middle of reading does, so that others may read but not have the
// file to themselves.
class OtherProgram {
public:
    enum Hold { Exclusive, Reading };

    OtherProgram(const QString &database, Hold hold) : m_database(database), m_hold(hold)
    {
        m_shell.start(QStringLiteral("sqlcipher"), {database});
        if (!m_shell.waitForStarted(5000))
            return;
        QByteArray script = "PRAGMA key = '" + kDatabasePassword.toUtf8() + "';\n";
        script += "PRAGMA cipher_page_size = 4096;\n"; // the page size of every file the program makes
        script += hold == Exclusive ? "PRAGMA locking_mode = EXCLUSIVE;\nBEGIN EXCLUSIVE;\nCOMMIT;\n"
                                    : "BEGIN;\nSELECT count(*) FROM 用户管理;\n";
        m_shell.write(script);
        m_shell.waitForBytesWritten(5000);
        QElapsedTimer clock;
        clock.start();
        // A loaded machine may take seconds to derive the key.
        while (!Holding() && clock.elapsed() < 30000)
            QThread::msleep(20);
    }
    ~OtherProgram()
    {
        m_shell.closeWriteChannel();
        if (!m_shell.waitForFinished(5000)) {
            m_shell.kill();
            m_shell.waitForFinished();
        }
    }
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    // Whether the hold is in place, as this process's engine sees it.
    bool Holding() const
    {
        Connection probe(QStringLiteral("probe"));
        probe.SetDatabase(m_database);
        probe.SetExclusive(m_hold == Reading);
        try {
            probe.Open();
        } catch (const DbError &e) {
            return e.text() == QLatin1String("database is locked");
        }
        return false;
    }

private:
    QString m_database;
    Hold m_hold;
    QProcess m_shell;
};
