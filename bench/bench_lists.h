#pragma once

class Connection;
class Report;

// The sales records as a list grid shows them, read in batches and (for comparison in the
// same run) read whole: open, title sorts, a jump to the last row, a row refresh.
void BenchLists(Connection &conn, Report &report);
