#pragma once
#include <QDate>
#include <QString>

// Statements are composed in the old engine's dialect and turned into SQLite text here,
// in one place, just before the engine sees them.

// Translates one statement: #date# literals become quoted 'yyyy-MM-dd' (with ' HH:mm:ss'
// when a time is given; a blank keeps one apart from a neighbouring quote), the words
// true/false become 1/0 and "delete * from" becomes "delete from". Quoted text and quoted
// or bracketed names are never changed. A statement with an unterminated quote is returned
// unchanged so that the engine reports it.
// Throws DbError when a # does not start a valid date literal.
QString TranslateSql(const QString &sql);

// The body of a #...# literal as stored date text ('yyyy-MM-dd', with ' HH:mm:ss' when a time
// is given), or an empty text when it is no date. Shared by the translations to each engine.
QString DateLiteralBody(const QString &body);
// Whether the engines read the character as part of a name or number.
bool IsSqlWordChar(QChar c);
// Where the quoted text or name starting at i (', ", ` or [) ends: the index after its closing
// quote, or -1 when it is unterminated. A doubled quote inside stays inside.
qsizetype SqlQuotedEnd(const QString &sql, qsizetype i);
// Where the word (name, number) starting at i ends.
qsizetype SqlWordEnd(const QString &sql, qsizetype i);
// Reads the #...# literal starting at i, appends it to out as quoted date text (a blank keeps it
// apart from a quote beside it) and gives the index after it; throws DbError when it is no date.
qsizetype AppendDateLiteral(QString &out, const QString &sql, qsizetype i);
// After the word "delete" ending at j: where the word "from" starts when "* from" follows, else -1.
qsizetype DeleteStarFrom(const QString &sql, qsizetype j);

// The value between single quotes with every embedded quote doubled: O'Brien -> 'O''Brien'.
QString QuotedStr(const QString &value);

// The date as a literal for conditions: #yyyy-MM-dd# ("##", refused by TranslateSql, when invalid).
QString DateLiteral(const QDate &date);
