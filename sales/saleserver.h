#pragma once
#include "sales/salestatements.h"

#include <optional>

class Connection;

// A sale on a book on the server in one round trip (PgConnection::RunAtOnce), with RecordSale's
// rules and texts: the counter key's look-up, the closed day, the sale, the guarded take and its
// journal line, then (keepStatistics) the day's statistics under a savepoint, and the commit, are
// sent together. A guard that fails stops the rest through the server's helper (tessaly_stop)
// with a state of its own, which becomes the refusal. A sale that leaves a debt commits after the
// ledger's row (AddDebtRow), which is written from the row the server stored. nullopt when the
// server lacks the helper: the caller sells step by step.
std::optional<SaleResult> RecordSaleAtOnce(const SaleFields &sale, qint64 lotId, Connection &conn, bool keepStatistics);
