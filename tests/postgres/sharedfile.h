#pragma once
#include "datalayer/connection.h"

#include <sqlite3.h>

// Counters sharing a file (the program holds its file alone; the tests share one to run the
// same rules on both engines) wait for each other's write transactions instead of failing.
inline void WaitForOtherWriters(Connection &fileConn)
{
    sqlite3_busy_timeout(fileConn.Handle(), 30000);
}
