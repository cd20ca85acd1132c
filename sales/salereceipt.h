#pragma once
#include "printing/receiptdoc.h"

class Query;
struct SaleFields;

// The receipt of a sale just stored at the counter, printed now by handler. Tendered and
// change stay empty unless the counter gives them.
SaleReceipt ReceiptForSale(const SaleFields &sale, const QString &handler, const QDateTime &printed);
// The receipt of a stored sale (the current row of a query over 销售记录), printed again.
SaleReceipt ReceiptForRecord(const Query &record, const QString &handler, const QDateTime &printed);

struct MemberInfo;
struct MemberSalePart;
// The member's lines of a sale just stored: the member as found before the sale, the balance and
// points after what the sale moved.
ReceiptMember ReceiptMemberOf(const MemberInfo &before, const MemberSalePart &part, double redeemedMoney);
