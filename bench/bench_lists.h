#pragma once

#include <QString>

class Connection;
class Query;
class Report;

// The sales records as a list grid shows them, read in batches and (for comparison in the
// same run) read whole: open, title sorts, a jump to the last row, a row refresh.
void BenchLists(Connection &conn, Report &report);

// What the sales records do on 修改 and 删除, on a list of sales bound to a grid: the write as
// the screen makes it (lot, stock journal and change log in one transaction), then the row
// read again or leaving the list. Median milliseconds; the deletions take the list's last rows.
double CorrectionMs(Connection &conn, Query &q, int row, int runs);
double DeletionMs(Connection &conn, Query &q, int runs);

// The floor of a list: the engine alone, every column of every row of a statement read once.
void EngineFetch(Connection &conn, const QString &sql);
