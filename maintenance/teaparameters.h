#pragma once
#include <QString>
#include <array>
#include <vector>

class Connection;

// The three reference lists the choice boxes of other screens offer: one text column each.
struct TeaList {
    QString table;
    QString column;
};

// Varieties, origins and packaging, in the order the window shows them.
const std::array<TeaList, 3> &TeaLists();

struct TeaEntry {
    qint64 id;
    QString text;
};

// Every entry in the order stored.
std::vector<TeaEntry> ReadTeaList(Connection &conn, const TeaList &list);

QString AddTeaEntryStatement(const TeaList &list, const QString &text);
// One entry, by its key.
QString DeleteTeaEntryStatement(const TeaList &list, qint64 id);
// Every entry holding the text.
QString DeleteTeaEntriesStatement(const TeaList &list, const QString &text);

// A variety's minimum stock in kilograms: below it the variety counts as running low.
// Why a typed minimum cannot be stored ("请输入正确的最低库存!"); an empty text means no minimum.
QString MinimumStockProblem(const QString &minimum);
// Sets the minimum of the variety entry with that key (an empty text clears it); a variety
// with a new minimum may be told of again the same day.
QString SetMinimumStockStatement(qint64 varietyId, const QString &minimum);
// The minimum of the variety entry with that key, as text; empty when none is set.
QString MinimumStockOf(Connection &conn, qint64 varietyId);
