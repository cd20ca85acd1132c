#pragma once
#include <QString>

// The cost a lot carries after tea moved between lots: what came in less what left into blends
// and cleanings. Tea leaving a lot takes the lot's cost per kg along (its cost as stored over
// 总重量), each movement (a journal line, a cleaning) to the fen, and the lot it enters counts
// the very same amount, so that over all lots each yuan counts once. What came in: a purchased
// lot its 总金额; a net lot the raw tea of its cleanings; a blend under the journal its
// portions (配茶出 lines it caused); a blend stored before the journal its 总金额. A purchased lot
// costs its 总金额 whenever and however it is paid: the supplier ledger keeps what is still owed.

// The expression over the 库存管理 row named by this alias.
QString LotCostAfterMoves(const QString &lot);

// The lot's cost per kg, the price tea leaving it takes along; NULL when it weighs nothing.
QString LotCostPerKg(const QString &lot);
