#pragma once
#include <QString>

// The stock journal's cost: a front-desk sale with its journal line against the same sale
// without one, and the journal list opened at 1,000,000 lines against the raw engine fetch.
void BenchJournal(const QString &folder);
