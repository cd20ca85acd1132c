#pragma once
#include "printing/receiptdoc.h"
#include "printing/receiptsettings.h"

// The shop and the sale the receipt tests print.
inline ReceiptSettings SampleShop(int paperWidth)
{
    ReceiptSettings s;
    s.mode = ReceiptMode::Network;
    s.paperWidth = paperWidth;
    s.shopName = QStringLiteral("清风茶庄");
    s.shopAddress = QStringLiteral("杭州市西湖区龙井路18号");
    s.phone = QStringLiteral("0571-88886666");
    s.footer = QStringLiteral("谢谢惠顾，欢迎再来！");
    return s;
}

// 2.5 kg of 西湖龙井 at 38 a kilogram, paid in full; no customer, tendered or change.
inline SaleReceipt SampleSale()
{
    SaleReceipt r;
    r.date = QDate(2026, 3, 1);
    r.printed = QDateTime(QDate(2026, 3, 1), QTime(10, 20, 30));
    r.handler = QStringLiteral("admin");
    r.lotNumber = QStringLiteral("LJ-001");
    r.variety = QStringLiteral("西湖龙井");
    r.origin = QStringLiteral("杭州");
    r.kind = QStringLiteral("净茶");
    r.weight = 2.5;
    r.unitPrice = 38;
    r.amount = 95;
    r.received = 95;
    return r;
}
