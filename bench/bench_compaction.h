#pragma once
#include <QString>

class Connection;
class Report;

// Compaction (数据库压缩) of a file made before the larger pages: a copy of the shop in conn
// with the engine's former 1 KB pages, in folder, compacted as the live database; its page
// size and file size before and after, the time and the peak memory.
void BenchCompaction(Connection &conn, const QString &folder, Report &report);
