#pragma once
#include <QString>

class Report;

// The statistics rebuild on a book on the database server (conninfo names an empty database
// there), filled from the shop file at shopPath, next to its one-pass floor there: the server's
// own GROUP BY of the same sums, read whole.
void BenchServerStatistics(const QString &shopPath, const QString &conninfo, Report &report);
