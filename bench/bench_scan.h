#pragma once
#include <QString>

class Report;

// A packed bag sold by a scan: from Enter on the scanned code in 编号 to the sale panel filled
// (lot, weight, total) and drawn, in the real front desk offscreen on a copy of the shop's books, for the
// program's own labels and a label scale's code, next to a lookup by lot number; and a member's card
// scanned into 客户 among 50,000 members, Enter to the member and the level's price shown.
void BenchScan(const QString &shopPath, Report &report);
