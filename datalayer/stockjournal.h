#pragma once
#include <QString>

#include <functional>

class Connection;
class RowAsLoaded;

// The stock journal (库存变动): every change of a lot's 剩余重量 goes through these functions,
// inside the caller's transaction (RunTogether), and writes one line that says who moved how
// much, why and what caused it. For every lot the sum of its lines is its 剩余重量.
namespace stockkind {
inline const QString Intake = QStringLiteral("入库");
inline const QString Sale = QStringLiteral("销售");
inline const QString SaleChange = QStringLiteral("销售修改");
inline const QString SaleDelete = QStringLiteral("销售删除");
inline const QString Return = QStringLiteral("退货");
inline const QString Withdrawal = QStringLiteral("撤回");
inline const QString HandCorrection = QStringLiteral("手改");
inline const QString BlendOut = QStringLiteral("配茶出");
inline const QString BlendIn = QStringLiteral("配茶入");
inline const QString Settlement = QStringLiteral("结算");
inline const QString Opening = QStringLiteral("期初");
inline const QString CleaningOut = QStringLiteral("加工出"); // raw tea taken to be cleaned
inline const QString CleaningIn = QStringLiteral("加工入");  // the net lot it gave
inline const QString Count = QStringLiteral("盘点");       // a posted stock count's difference
} // namespace stockkind

inline const QString kNoStock = QStringLiteral("库存量不足!");
// A lot changed (sold from, corrected, settled) since the screen loaded it.
inline const QString kLotChanged = QStringLiteral("此商品刚被其他柜台修改，请重新选择后再修改!");

// The row that caused a movement.
struct StockSource {
    QString table;
    qint64 id = -1;
};

// A weight as stored: rounded to the gram, so that 0.3 - 0.1 - 0.2 leaves exactly 0.
double RoundToGram(double kilograms);

// The refusal of a take from a lot holding less: kNoStock and what the lot holds, to the gram
// ("库存量不足! 剩余 5.000 Kg"); whether a refusal is one.
QString NoStockText(double remaining);
bool IsNoStock(const QString &refusal);

// Moves the lot's 剩余重量 by delta kilograms and journals it. A take is guarded: when the lot
// holds less, WriteRefused(NoStockText(what it holds)) is thrown and nothing is written. A lot
// that is gone gives WriteRefused(Dialogs::kRowGone). A delta of 0 writes nothing.
void MoveStock(Connection &conn, qint64 lotId, double delta, const QString &kind, const StockSource &source);

// The statements MoveStock runs, on any engine: the relative change of the lot's 剩余重量, which
// a take guards so that it changes no row when the lot holds less; and the journal line for a
// change just made, by user.
QString StockMoveStatement(qint64 lotId, double delta);
// The assignment "剩余重量 = ..." of a relative change by delta, for a statement that changes
// other columns of the lot as well (a correction).
QString RemainingMovedBy(double delta);
QString StockLineStatement(qint64 lotId, double delta, const QString &kind, const StockSource &source,
                           const QString &user);
// The same line for a causing row whose key the engine gives by an SQL expression (a row just
// inserted by a statement sent together with it).
QString StockLineStatement(qint64 lotId, double delta, const QString &kind, const QString &sourceTable,
                           const QString &sourceKey, const QString &user);

// Journals the whole 剩余重量 of a lot just inserted (入库, 配茶入).
void JournalNewLot(Connection &conn, qint64 lotId, const QString &kind, const StockSource &source);

// Runs sql, a change of the lot that may change its 剩余重量 (a hand correction, an intake
// correction, a settlement), change-logs it and journals what it did to 剩余重量 as kind.
// Returns the rows changed: 0 when the lot is gone. A guarded statement that changes nothing on
// a lot still there throws WriteRefused(kLotChanged).
int LoggedLotChange(Connection &conn, qint64 lotId, const QString &sql, const QString &kind);

// A hand correction of the lot as a screen loaded it: refused with WriteRefused(kLotChanged) when
// the lot changed since; the statement made for the 剩余重量 stored (which moves it relatively,
// RemainingMovedBy) runs as LoggedLotChange, journalled as 手改. Gives the rows changed (0: gone).
int CorrectLoadedLot(Connection &conn, const RowAsLoaded &lot, const std::function<QString(double stored)> &statement);

// Deletes the lot, change-logged; what it still held is journalled out first as kind, so that
// its lines end at 0. Returns the rows deleted: 0 when the lot is gone.
int DeleteLot(Connection &conn, qint64 lotId, const QString &kind);

// The lot's 剩余重量 now, read inside the caller's transaction; throws WriteRefused(kRowGone)
// when the lot is gone.
double RemainingWeight(Connection &conn, qint64 lotId);
