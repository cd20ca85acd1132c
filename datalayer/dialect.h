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

// The value between single quotes with every embedded quote doubled: O'Brien -> 'O''Brien'.
QString QuotedStr(const QString &value);

// The date as a literal for conditions: #yyyy-MM-dd# ("##", refused by TranslateSql, when invalid).
QString DateLiteral(const QDate &date);
