#pragma once
#include <QString>

class Report;

// The books on a PostgreSQL server on loopback: opening the sales records through the data
// layer against libpq's own fetch of the same rows, and a sale's round trip on the server
// against one INSERT committed and against the same sale on the file; then, through a proxy that
// adds 20 ms to every round trip, the list opens and the sale again with the round trips each
// makes. The shop's file (at path) is moved onto a throwaway server started here (fsync on), or
// onto the empty database that conninfo names.
void BenchServer(const QString &path, const QString &conninfo, Report &report);
