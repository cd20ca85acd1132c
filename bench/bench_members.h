#pragma once
#include <QString>

class Report;

// Members on the file and on a throwaway server on loopback: a member found by card and by phone among
// 50,000, a member's balance and points over five
// years of daily visits, the statement of those five years and of a month, the liability report.
void BenchMembers(const QString &folder, Report &report);
