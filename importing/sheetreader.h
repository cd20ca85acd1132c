#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The cells of a spreadsheet's first worksheet as text, row by row: .xlsx (the zip read with
// libzip, the sheet's XML with QXmlStreamReader), .xls (FreeXL) and .csv (UTF-8 or GBK, told
// apart by whether the bytes are valid UTF-8). Numbers read in the general number format (12.5,
// not 12.500000), cells formatted as dates as yyyy-MM-dd (with " HH:mm:ss" when they hold a time),
// empty cells as empty texts; trailing empty rows are dropped.
struct Sheet {
    QList<QStringList> rows;
    QString problem; // why the file could not be read, in Chinese; empty when read
};
Sheet ReadSheet(const QString &path);

// The readers behind it, by the file's kind; a csv file's bytes already read.
Sheet ReadXlsx(const QString &path);
Sheet ReadXls(const QString &path);
Sheet ReadCsv(const QByteArray &bytes);

// A csv file's text: UTF-8 (a byte order mark skipped) when its bytes are valid UTF-8, else GBK.
QString DecodeCsvText(const QByteArray &bytes);
// Rows of comma separated cells; a cell in double quotes may hold commas, line breaks and "".
QList<QStringList> ParseCsv(const QString &text);
