#pragma once
#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// A stock count (盘点) by weighing, kept exact while counters go on selling: each line holds the
// book as the journal stood when its lot was weighed, and posting moves each counted lot by the
// difference found then, so what was sold before or after the weighing stays where it is.
// Every function that writes runs inside the caller's transaction (RunTogether) and throws
// WriteRefused with the notice when the books refuse.

namespace countstate {
inline const QString Open = QStringLiteral("盘点中");
inline const QString Posted = QStringLiteral("已过账");
inline const QString Cancelled = QStringLiteral("已作废");
} // namespace countstate

// How a line's weight was found.
namespace countway {
inline const QString Weighed = QStringLiteral("称重");
inline const QString Typed = QStringLiteral("手输");
inline const QString Zeroed = QStringLiteral("未盘清零"); // not counted, set to 0 at posting
} // namespace countway

// Opening, posting and cancelling are a senior user's.
inline const QString kCountSeniorOnly = QStringLiteral("普通用户不能开单、过账或作废盘点单!");

// A weight as the count's notices and labels say it: "1.250 kg".
QString CountKgText(double kg);

enum class CountScopeKind { AllInStock, Variety, Picked };

struct CountScope {
    CountScopeKind kind = CountScopeKind::AllInStock;
    QString variety;         // Variety
    QStringList lotNumbers;  // Picked
};

// The scope's name as the count list shows it: 全部有库存, 品种, 选定批次.
QString ScopeName(CountScopeKind kind);

// Opens a count over the scope's lots and returns its key. Lots with stock (of the variety) or
// the lots picked, none settled; a senior user's; a lot in a count still open is refused.
qint64 OpenCount(Connection &conn, const CountScope &scope);

// Cancels a count still open (a senior user's): nothing is posted, its lots are free again.
void CancelCount(Connection &conn, qint64 countId);

// What the window shows of a lot once its number is scanned or typed. Read outside a transaction.
struct CountLot {
    qint64 lotId = -1;
    QString number;
    QString variety;
    double book = 0;      // 剩余重量 now
    QString container;    // the container the lot was last counted in, and its tare then
    double tare = 0;
    qint64 liveLine = -1; // this count's line of the lot, -1 when not counted yet
    double counted = 0;   // what that line counted
};

// The lot of this count with that number; lotId -1 with the notice in *problem otherwise.
CountLot FindCountLot(Connection &conn, qint64 countId, const QString &number, QString *problem);

// One line as the clerk made it.
struct CountLineInput {
    qint64 countId = -1;
    QString lotNumber;
    QList<double> parts;   // gross weights, one per part of a sack too large for the scale
    QStringList frames;    // the scale frame of each part (FrameText); empty when typed
    bool typed = false;
    QString container;
    double tare = 0;       // of the container, taken off the parts' sum once
    qint64 replaces = -1;  // the lot's earlier line the clerk agreed to replace
};

// What the parts come to less the tare, to the gram.
double CountedWeight(const CountLineInput &line);
// Why the line cannot be saved as typed or weighed, or empty. Checked before any question.
QString CountLineProblem(const CountLineInput &line);

// Saves the line and returns its key. The book is read as the journal stands in this very
// transaction, with the lot's row held, together with the key of the lot's last journal line.
qint64 SaveCountLine(Connection &conn, const CountLineInput &line);

// The lots of the scope not counted, by number, with their 剩余重量 now.
struct UncountedLot {
    qint64 lotId;
    QString number;
    double book;
};
QList<UncountedLot> UncountedLots(Connection &conn, qint64 countId);

enum class Uncounted { Leave, Zero };

struct PostedCount {
    int lines = 0;    // journal lines written
    double kg = 0;    // their sum
};

// Posts the count: one 盘点 journal line per counted lot for counted − book at its weighing, and
// with Zero one per uncounted lot for what it holds, all or none; a senior user's. Refused into a
// closed day, on a count no longer open, on a lot deleted or settled since, and where a lot sold
// more after its weighing than was counted (it would end below zero: weigh it again).
PostedCount PostCount(Connection &conn, qint64 countId, Uncounted uncounted);

// Adds a container or changes its tare (names are compared without case).
void SaveContainer(Connection &conn, const QString &name, double tare);
QString ContainerProblem(const QString &name, const QString &tare);

// The statements of the window's lists.
QString CountListStatement();
QString CountLinesStatement(qint64 countId);
QString ContainerListStatement();
// The variance report of a count: per lot (variety, lot) or per variety, gains and losses apart.
QString CountReportStatement(qint64 countId, bool byVariety);
