#pragma once
#include <QString>

class Connection;
class RowAsLoaded;
struct BlendFields;

// How blends move stock, each inside the caller's transaction (RunTogether). A blend takes its
// portions out of their lots (配茶出 on each, guarded like a sale) and holds them as a lot of its
// own (配茶入). Which lots gave how much is read back from the journal, so a change moves only
// the differences and a deletion puts back exactly what was taken. A blend made before the
// journal took nothing from its lots: its change and deletion move nothing but itself.

// Stores a new blend; WriteRefused("编号 X: 库存量不足!") when a lot lacks its portion.
void MakeBlend(Connection &conn, const BlendFields &blend);
// The writes of a blend or lot as the screen loaded it: one changed since (sold from, changed,
// settled) is refused with WriteRefused(kLotChanged); 0 when it is gone.
// Changes a stored blend (change-logged).
int ChangeBlend(Connection &conn, const BlendFields &blend, const RowAsLoaded &loaded);
// Deletes a blend (change-logged) and puts its portions back; WriteRefused(kBlendSoldFrom) once
// anything but the blend itself has moved its stock.
int DeleteBlend(Connection &conn, const RowAsLoaded &loaded);
// Deletes a lot from the stock tab: a blend by the blend's rule, any other lot outright.
int DeleteStockLot(Connection &conn, const RowAsLoaded &loaded);

inline const QString kBlendSoldFrom = QStringLiteral("此配茶已有售出、退货或修改，不能删除!");
inline const QString kPortionLotGone = QStringLiteral("配茶所用的商品已不存在: ");
