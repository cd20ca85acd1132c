/*
 * Tests moving a whole book between a database file and the server; ImportFileToServer and
 * ExportServerToFile give an empty string on success and an error text otherwise. A filled file is
 * imported, checked on the server, exported to a second file and compared with the first table by
 * table. An import is refused while another counter holds the shared book lock, when the server
 * book already has rows, or when the file is not a book. An export is refused when its target file
 * exists.
 */
#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/schema.h"
#include "datalayer/databasecheck.h"
#include "postgres/bookmove.h"
#include "postgres/servertexts.h"
#include "postgres/sessionlock.h"
#include "tests/postgres/filledbook.h"
#include "tests/postgres/serverbook.h"

#include <QTemporaryDir>
#include <sqlite3.h>

namespace {
// Each test gets its own temporary directory, so a count of two files after the round trip means
// only the two books are there.
class BookMoveTest : public ServerBook {
protected:
    QTemporaryDir dir;
    QString file(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
};
} // namespace

TEST_F(BookMoveTest, AFilledBookGoesToTheServerAndBackRowForRow)
{
    FillBook(file("datas.mdb"));
    auto server = connect(false);
    ASSERT_EQ(ImportFileToServer(file("datas.mdb"), *server), QString());

    // Keys came along, and new rows go on after the largest.
    EXPECT_EQ(server->Select("select ID from 库存管理 order by ID").rows.back()[0].toLongLong(), 68);
    // The new row takes 69, one past the largest imported key, so new keys go on after the
    // imported ones; deleting it keeps every table at four rows for the export.
    server->Execute("insert into 品种管理(品种) values('新')");
    EXPECT_EQ(server->LastInsertId(), 69);
    server->Execute("delete from 品种管理 where ID = 69");
    // On the server the texts compare as on the file.
    EXPECT_EQ(server->Select("select count(*) from 销售记录 where 编号 = 'o''BRIEN \"X\" 100%'").rows[0][0].toLongLong(), 1);

    ASSERT_EQ(ExportServerToFile(*server, file("back.mdb")), QString());
    EXPECT_EQ(CheckDatabaseFile(file("back.mdb")), QString());
    for (const TableDef &t : SchemaTables()) {
        const Rows before = ReadTable(file("datas.mdb"), t);
        EXPECT_EQ(before.size(), 4u) << t.name.toStdString();
        EXPECT_TRUE(before == ReadTable(file("back.mdb"), t)) << t.name.toStdString();
    }
    // No temporary is left beside the copy.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(BookMoveTest, ABookIsImportedOnlyIntoAnEmptyServerBookWithNoOtherCounterOpen)
{
    FillBook(file("datas.mdb"));
    auto server = connect();
    auto other = connect(false);
    TakeSharedBookLock(*other);
    EXPECT_EQ(ImportFileToServer(file("datas.mdb"), *server), servertext::OthersOpen(1, exclusiveaction::Import));
    other->Close();

    // One row anywhere makes the server book not empty; the stock count staying at 0 shows nothing
    // from the file went in.
    server->Execute("insert into 品种管理(品种) values('已有')");
    EXPECT_EQ(ImportFileToServer(file("datas.mdb"), *server), servertext::NotEmpty);
    EXPECT_EQ(server->Select("select count(*) from 库存管理").rows[0][0].toLongLong(), 0);

    // A file that is not a book is refused before anything is read.
    QFile junk(file("junk.mdb"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // Emptied again, so the import can only be refused because the file is junk.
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
