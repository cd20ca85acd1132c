#pragma once

class Connection;
class Report;

// The daily statistics of the shop in conn: the full rebuild and the passes next to their
// floor (the engine's best plan for the same sums), one day's refresh after a write, and the
// statistics screen's lists.
void BenchStatistics(Connection &conn, Report &report);
