#pragma once
#include "maintenance/autobackup.h"

// Starts the day's automatic copy and runs the event loop until it is done (a minute at most),
// as the program does once its main window shows; gives what came of it.
AutoBackupOutcome RunAutoBackup(AutoBackupRun &run);
