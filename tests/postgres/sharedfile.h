#pragma once
#include "datalayer/connection.h"

#include "datalayer/dberror.h"

#include <QThread>
#include <sqlite3.h>

// Counters sharing a file (the program holds its file alone; the tests share one to run the
// same rules on both engines) wait for each other's write transactions instead of failing.
inline void WaitForOtherWriters(Connection &fileConn)
{
    sqlite3_busy_timeout(fileConn.Handle(), 30000);
}

// Opens a counter's connection; on a file, one that the other counter is writing (or whose
// journal a killed counter left) is tried again until it opens, as its first read must wait.
inline void OpenSharedBook(Connection &conn)
{
    for (int tries = 0;; ++tries) {
        try {
            conn.Open();
            break;
        } catch (const DbError &) {
            if (conn.OnServer() || tries == 200)
                throw;
            QThread::msleep(50);
        }
    }
    if (!conn.OnServer())
        WaitForOtherWriters(conn);
}
