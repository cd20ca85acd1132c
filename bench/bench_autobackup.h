#pragma once
#include <QString>

class Connection;
class Report;

// The day's automatic copy of the shop in conn, into folder: what the main window waited for when
// the copy was made before it showed, what it waits for now (finding that a copy is due), how long
// the copy takes while the clerk works, and the longest a sale waits while it runs (a sale every
// 100 ms: the slice under way, then the sale itself), next to sales with no copy running.
void BenchAutoBackup(Connection &conn, const QString &folder, Report &report);
