#pragma once
#include <QString>

class Report;

// The books on a PostgreSQL server on loopback: opening the sales records through the data
// layer against libpq's own fetch of the same rows, and a sale's round trip on the server
// against the same on the file. The shop's file (at path) is moved onto a throwaway server
// started here, or onto the empty database that conninfo names.
void BenchServer(const QString &path, const QString &conninfo, Report &report);
