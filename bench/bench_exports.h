#pragma once
#include "widgets/dbgrid.h"

#include <QString>
#include <vector>

class Connection;
class Report;

// The sales-records screen's grid, column for column.
std::vector<GridColumn> SalesRecordsColumns();

// The sales records exported in every type as ExportGrid writes them (without the row-number
// column), each with its peak memory, and csv next to the engine's own CSV of the same columns
// (the command-line tool's .mode csv). csvOnly: csv and its floor alone, for a profiler. The
// files go to folder; database is conn's file, which the tool reads while conn is closed.
void BenchExports(Connection &conn, const QString &database, const QString &folder, Report &report, bool csvOnly);
