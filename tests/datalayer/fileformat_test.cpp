#include "datalayer/connection.h"
#include "datalayer/dberror.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/schema.h"
#include "tests/support/testfolder.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// A file as the program made them before: the engine's 1 KB pages.
void makeOldFile(const QString &path)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), SQLITE_OK);
    QStringList statements{"PRAGMA key = '" + kDatabasePassword + "'", "PRAGMA cipher_page_size = 1024"};
    statements << SchemaStatements();
    statements << QStringLiteral("insert into 库存管理(编号,品种) values('OLD','本山')");
    for (const QString &s : statements)
        ASSERT_EQ(sqlite3_exec(db, s.toUtf8(), nullptr, nullptr, nullptr), SQLITE_OK) << s.toStdString();
    sqlite3_close(db);
}

// Whether the engine reads the file with this page size.
bool readsWithPageSize(const QString &path, int pageSize)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray setup = "PRAGMA key = '" + kDatabasePassword.toUtf8() + "'; PRAGMA cipher_page_size = " +
                             QByteArray::number(pageSize) + ";";
    sqlite3_exec(db, setup, nullptr, nullptr, nullptr);
    const bool ok = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

TEST(FileFormat, NewFilesHaveLargerPagesAndOldFilesKeepWorking)
{
    TestFolder folder;
    EXPECT_TRUE(readsWithPageSize(folder.DatabasePath(), 4096));
    EXPECT_FALSE(readsWithPageSize(folder.DatabasePath(), 1024));

    const QString old = folder.Path("data/old.mdb");
    makeOldFile(old);
    for (bool exclusive : {false, true}) {
        Connection conn;
        conn.SetDatabase(old);
        conn.SetExclusive(exclusive);
        Query q(&conn, QStringLiteral("ADOQuery1"));
        q.Reopen("Select 编号 From 库存管理 Order By ID");
        EXPECT_EQ(q.Text(0, 0), "OLD");
        EXPECT_TRUE(RunSQL("insert into 库存管理(编号) values('NEW')", conn)) << conn.LastError().toStdString();
    }
    // The file stays as it was made: written by the program, still 1 KB pages.
    EXPECT_TRUE(readsWithPageSize(old, 1024));

    Connection wrong;
    wrong.SetDatabase(old);
    wrong.SetPassword("wrong");
    try {
        wrong.Open();
        ADD_FAILURE() << "opened with a wrong password";
    } catch (const DbError &e) {
        EXPECT_EQ(e.text(), "file is encrypted or is not a database");
    }
}

// Each file has a salt of its own: keys derived once per file never mix up two files, and a
// copy made through a connection (ATTACH ... KEY) gets the new pages.
TEST(FileFormat, TwoFilesOpenSideBySideAndCopiesGetTheNewPages)
{
    TestFolder folder;
    const QString old = folder.Path("data/old.mdb");
    makeOldFile(old);
    Connection a, b;
    a.SetDatabase(folder.DatabasePath());
    b.SetDatabase(old);
    EXPECT_TRUE(RunSQL("insert into 库存管理(编号) values('A')", a));
    EXPECT_TRUE(RunSQL("insert into 库存管理(编号) values('B')", b));
    const QString copy = folder.Path("data/copy.mdb");
    QFile(copy).open(QIODevice::WriteOnly); // the connection opens files, it never makes them
    b.ExecuteNative("ATTACH DATABASE '" + copy + "' AS c KEY '" + kDatabasePassword + "'");
    b.ExecuteNative("SELECT sqlcipher_export('c')");
    b.ExecuteNative("DETACH DATABASE c");
    EXPECT_TRUE(readsWithPageSize(copy, 4096));
    Connection c;
    c.SetDatabase(copy);
    Query q(&c, QStringLiteral("ADOQuery1"));
    q.Reopen("Select 编号 From 库存管理 Order By ID");
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.Text(1, 0), "B");
}

} // namespace
