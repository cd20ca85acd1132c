#pragma once
#include "datalayer/connection.h"
#include "datalayer/schema.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <vector>

// A file book filled with every kind of value, and its tables read back as the file engine
// stores them, to compare books row for row.
// One stored value as the file engine gives it back: its storage class and its bytes.
struct Stored {
    int type;
    QByteArray bytes;
    bool operator==(const Stored &) const = default;
};

using Rows = std::vector<std::vector<Stored>>;

inline Rows ReadTable(const QString &path, const TableDef &t)
{
    Connection conn;
    conn.SetDatabase(path);
    conn.SetReadOnly(true);
    sqlite3 *db = conn.Handle();
    sqlite3_stmt *stmt = nullptr;
    const QByteArray sql = ("SELECT * FROM \"" + t.name + "\" ORDER BY ID").toUtf8();
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK);
    Rows rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        std::vector<Stored> row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const int type = sqlite3_column_type(stmt, c);
            if (t.columns[size_t(c)].type == ColumnType::YesNo) // any non-zero value is true
                row.push_back({type, sqlite3_column_int64(stmt, c) ? "true" : "false"});
            else if (type == SQLITE_FLOAT) // the value, not how the engine prints it
                row.push_back({type, QByteArray::number(sqlite3_column_double(stmt, c), 'g', 17)});
            else
                row.push_back({type, QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)),
                                                sqlite3_column_bytes(stmt, c))});
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    return rows;
}

inline void BindSample(sqlite3_stmt *stmt, int index, ColumnType type, int row)
{
    static const QByteArray texts[] = {"O'Brien \"x\" 100%", "两行\r\n第二行\t制表\\反斜杠", ""};
    static const double numbers[] = {0.1, 12345.678, -3};
    static const char *const dates[] = {"2009-04-26", "2026-12-13 08:05:09", "2000-02-29"};
    QByteArray image;
    for (int b = 0; b < 256; ++b)
        image += char((b + row) % 256);
    if (row == 3 && type != ColumnType::Key && type != ColumnType::YesNo) {
        sqlite3_bind_null(stmt, index); // a row of empty columns
        return;
    }
    switch (type) {
    case ColumnType::Key:
        sqlite3_bind_int64(stmt, index, 5 + row * row * 7); // keys with gaps: 5, 12, 33, 68
        break;
    case ColumnType::Text:
    case ColumnType::LongText:
        sqlite3_bind_text(stmt, index, texts[row].constData(), int(texts[row].size()), SQLITE_TRANSIENT);
        break;
    case ColumnType::Number:
        sqlite3_bind_double(stmt, index, numbers[row]);
        break;
    case ColumnType::Date:
        sqlite3_bind_text(stmt, index, dates[row], -1, SQLITE_STATIC);
        break;
    case ColumnType::YesNo:
        sqlite3_bind_int(stmt, index, row == 0 ? -1 : row % 2); // -1: the old engine's true
        break;
    case ColumnType::Image:
        sqlite3_bind_blob(stmt, index, image.constData(), int(image.size()), SQLITE_TRANSIENT);
        break;
    }
}

// A file book with four rows in every table, every kind of value in every column.
inline void FillBook(const QString &path)
{
    CreateDatabaseFile(path);
    Connection conn;
    conn.SetDatabase(path);
    sqlite3 *db = conn.Handle();
    for (const TableDef &t : SchemaTables()) {
        QStringList marks;
        for (size_t c = 0; c < t.columns.size(); ++c)
            marks << "?";
        const QByteArray sql = ("INSERT INTO \"" + t.name + "\" VALUES (" + marks.join(',') + ")").toUtf8();
        sqlite3_stmt *stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr), SQLITE_OK) << sql.constData();
        for (int row = 0; row < 4; ++row) {
            for (size_t c = 0; c < t.columns.size(); ++c)
                BindSample(stmt, int(c) + 1, t.columns[c].type, row);
            ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE) << t.name.toStdString() << ": " << sqlite3_errmsg(db);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }
}

