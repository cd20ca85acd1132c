#pragma once
#include "printing/receiptdoc.h"

#include <optional>

class Connection;

// The customer's ledger up to one row: rows of earlier dates, and on its date the rows
// entered before it and itself.
QString DebtBalanceStatement(const QString &customer, const QDate &date, qint64 id);
// The slip of one ledger row with the customer's balance after it; nothing when the row is gone.
std::optional<DebtSlip> DebtSlipFor(qint64 id, Connection &conn, const QString &handler, const QDateTime &printed);
