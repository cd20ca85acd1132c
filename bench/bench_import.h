#pragma once
#include <QString>

class Report;

// A workbook of 5,000 lots as LibreOffice saves it, imported into a new book: read, checked and
// written with every journal, change-log and ledger line (goal: 5 s), and each step alone.
void BenchImport(const QString &folder, Report &report);
