#pragma once
#include <QString>

// The amount a customer hands over at the counter and the change due; nothing of it is stored.

// Why a tendered amount cannot stand against the amount received, or empty. An empty
// tendered text is fine: the box is optional.
QString TenderedProblem(const QString &tendered, const QString &received);
// 找零 in "0.00", or empty while either text is not a number or too little is tendered.
QString ChangeDue(const QString &tendered, const QString &received);
