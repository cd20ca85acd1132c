#pragma once
#include <QString>

// The names the sales screens offer as buyers: the contacts kept as customers (类型 客户),
// never suppliers.
QString CustomerListStatement();
// A customer's kind (批发客户 or 零售客户, empty when never set) by name.
QString CustomerKindStatement(const QString &name);
