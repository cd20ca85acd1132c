#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/schema.h"
#include "maintenance/databasecheck.h"
#include "postgres/bookmove.h"
#include "postgres/servertexts.h"
#include "postgres/sessionlock.h"
#include "tests/postgres/serverbook.h"

#include <QTemporaryDir>
#include <sqlite3.h>

namespace {
// One stored value as the file engine gives it back: its storage class and its bytes.
struct Stored {
    int type;
    QByteArray bytes;
    bool operator==(const Stored &) const = default;
};

using Rows = std::vector<std::vector<Stored>>;

Rows readTable(const QString &path, const TableDef &t)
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

void bindSample(sqlite3_stmt *stmt, int index, ColumnType type, int row)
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
void fillBook(const QString &path)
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
                bindSample(stmt, int(c) + 1, t.columns[c].type, row);
            ASSERT_EQ(sqlite3_step(stmt), SQLITE_DONE) << t.name.toStdString() << ": " << sqlite3_errmsg(db);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }
}

class BookMoveTest : public ServerBook {
protected:
    QTemporaryDir dir;
    QString file(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
};
} // namespace

TEST_F(BookMoveTest, AFilledBookGoesToTheServerAndBackRowForRow)
{
    fillBook(file("datas.mdb"));
    auto server = connect(false);
    ASSERT_EQ(ImportFileToServer(file("datas.mdb"), *server), QString());

    // Keys came along, and new rows go on after the largest.
    EXPECT_EQ(server->Select("select ID from 库存管理 order by ID").rows.back()[0].toLongLong(), 68);
    server->Execute("insert into 品种管理(品种) values('新')");
    EXPECT_EQ(server->LastInsertId(), 69);
    server->Execute("delete from 品种管理 where ID = 69");
    // On the server the texts compare as on the file.
    EXPECT_EQ(server->Select("select count(*) from 销售记录 where 编号 = 'o''BRIEN \"X\" 100%'").rows[0][0].toLongLong(), 1);

    ASSERT_EQ(ExportServerToFile(*server, file("back.mdb")), QString());
    EXPECT_EQ(CheckDatabaseFile(file("back.mdb")), QString());
    for (const TableDef &t : SchemaTables()) {
        const Rows before = readTable(file("datas.mdb"), t);
        EXPECT_EQ(before.size(), 4u) << t.name.toStdString();
        EXPECT_TRUE(before == readTable(file("back.mdb"), t)) << t.name.toStdString();
    }
    // No temporary is left beside the copy.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(BookMoveTest, ABookIsImportedOnlyIntoAnEmptyServerBookWithNoOtherCounterOpen)
{
    fillBook(file("datas.mdb"));
    auto server = connect();
    auto other = connect(false);
    TakeSharedBookLock(*other);
    EXPECT_EQ(ImportFileToServer(file("datas.mdb"), *server), servertext::OthersOpen(1, exclusiveaction::Import));
    other->Close();

    server->Execute("insert into 品种管理(品种) values('已有')");
    EXPECT_EQ(ImportFileToServer(file("datas.mdb"), *server), servertext::NotEmpty);
    EXPECT_EQ(server->Select("select count(*) from 库存管理").rows[0][0].toLongLong(), 0);

    // A file that is not a book is refused before anything is read.
    QFile junk(file("junk.mdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    server->Execute("delete from 品种管理");
    EXPECT_NE(ImportFileToServer(file("junk.mdb"), *server), QString());
    EXPECT_EQ(server->Select("select count(*) from 品种管理").rows[0][0].toLongLong(), 0);
}

TEST_F(BookMoveTest, AnExportNeverReplacesAFile)
{
    auto server = connect();
    QFile existing(file("taken.mdb"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    existing.close();
    EXPECT_NE(ExportServerToFile(*server, file("taken.mdb")), QString());
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "keep");
    // An empty book exports to an empty file the file engine accepts.
    ASSERT_EQ(ExportServerToFile(*server, file("empty.mdb")), QString());
    EXPECT_EQ(CheckDatabaseFile(file("empty.mdb")), QString());
}
