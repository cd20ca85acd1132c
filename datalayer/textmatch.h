#pragma once
#include <QString>
#include <functional>

class Query;

// How a list's text filter compares: the whole value, or any value that holds the typed text.
enum class TextMatch { Exact, Contains };

// "col=<text>", or "col LIKE '%<text>%' ESCAPE '\'" with the typed %, _ and \ taken literally
// (case aside). An empty text, trimmed, compares exactly: it holds nothing to look for.
QString TextCondition(const QString &column, const QString &typed, TextMatch match);

// Opens statement(Exact) on the query; when that gives no rows and statement(Contains) differs
// (a lot number never does), opens that instead. True when the rows shown are partial matches.
bool ReopenMatching(Query &query, const std::function<QString(TextMatch)> &statement);

// The one notice for a list of partial matches.
QString PartialMatchNotice(const QString &typed);
