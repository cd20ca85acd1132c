#pragma once
#include <QString>

// Statements are composed in the old engine's dialect; this turns one into PostgreSQL text,
// as TranslateSql does for the file. Quoted text is never changed. Besides:
// - #date# literals become quoted 'yyyy-MM-dd' (with ' HH:mm:ss' when a time is given);
// - "delete * from" becomes "delete from"; true and false stay (the columns are boolean);
// - quoted or bracketed names ("ID", [ID], `ID`) become double-quoted names in lower case: names
//   are case-insensitive here, and the server's tables carry their ASCII names in lower case,
//   which is what it folds unquoted names to;
// - datetime('now','localtime') becomes localtimestamp(0);
// - a subquery in FROM or JOIN without a name gets one (AS sub1, ...), which PostgreSQL demands.
// An unterminated quote leaves the statement unchanged for the server to report; a # that does
// not start a valid date throws DbError, as on the file.
QString TranslateForPostgres(const QString &sql);
