/*
 * Drives the compaction screen as a user would. Each test opens a CompactionWindow through the
 * fixture, clicks its buttons and then reads the window's status text and the files on disk. One
 * test compacts the live database while the data module's shared query stays open, then checks
 * that the query can be requeried and can still write. Another points the window at files with
 * another key or with no key, and checks that both are refused and left byte for byte unchanged.
 * The last names a file that does not exist.
 */
#include "widgets/labelededit.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "maintenance/compactionwindow.h"
#include "tests/maintenance/dbfiles.h"
#include "tests/support/screentest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>

namespace {

class CompactWindow : public ScreenTest {
protected:
    // Closes the window that open() stored in g_compactionWindow, when there is one, as the test
    // ends.
    ~CompactWindow() override
    {
        if (g_compactionWindow)
            g_compactionWindow->close();
    }
    CompactionWindow *open()
    {
        // The window is kept in the global so that the destructor can find it and close it.
        g_compactionWindow = new CompactionWindow();
        g_compactionWindow->show();
        return g_compactionWindow;
    }
};

TEST_F(CompactWindow, TheLiveDatabaseShrinksKeepsItsRowsAndKeyAndTheListsGoOn)
{
    // Adds 1500 rows, each with a 1000-character remark: hex(zeroblob(500)) gives 1000 characters
    // and substr keeps all of them. The table therefore spans many pages, which the delete below
    // frees.
    conn().ExecuteNative("INSERT INTO 库存管理(编号, 备注) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                         "FROM n WHERE i < 1500) SELECT 'L' || i, substr(hex(zeroblob(500)), 1, 1000) FROM n");
    // Only IDs 1 to 5 stay, so most pages become free; that is what lets the file fall below a
    // quarter of its size.
    Run("delete from 库存管理 where ID > 5");
    // A list screen's shared query, open across the compaction.
    Query *list = g_dataModule->sharedQuery;
    list->Close();
    list->SetSQL("select * from 库存管理 order by ID");
    list->Open();
    const qint64 before = QFileInfo(folder.DatabasePath()).size();

    CompactionWindow *w = open();
    EXPECT_EQ(w->windowTitle(), "数据库压缩");
    EXPECT_EQ(w->pathEdit->text(), folder.DatabasePath());
    w->compactButton->click();
    EXPECT_EQ(w->StatusText(), "数据库压缩修复成功");
    // The shrinking shows the free pages went away, and the failed plain read shows the rewritten
    // file is still encrypted.
    EXPECT_LT(QFileInfo(folder.DatabasePath()).size(), before / 4);
    EXPECT_FALSE(dbfiles::PlainReaderOpens(folder.DatabasePath()));
    w->compactButton->click(); // twice in a row
    EXPECT_EQ(w->StatusText(), "数据库压缩修复成功");

    // After the compaction the open query must requery to the five rows that are left, and its
    // current key must drive an update that is stored.
    list->Requery();
    EXPECT_EQ(list->RecordCount(), 5);
    Run("update 库存管理 set 编号 = 'X1' where ID = " + QString::number(list->CurrentKey()));
    EXPECT_EQ(Scalar("select 编号 from 库存管理 where ID = 1"), "X1");
}

TEST_F(CompactWindow, AnotherKeyOrAForeignFileIsRefusedAndLeftAsItWas)
{
    // other.mdb has a key that is not ours; foreign.mdb has no key and holds only a table the
    // schema does not know.
    ASSERT_TRUE(dbfiles::MakeFile(folder.Path("other.mdb"), {"CREATE TABLE t (a)"}, "another"));
    ASSERT_TRUE(dbfiles::MakeFile(folder.Path("foreign.mdb"), {"CREATE TABLE t (a)", "INSERT INTO t VALUES (1)"}));
    CompactionWindow *w = open();
    for (const char *name : {"other.mdb", "foreign.mdb"}) {
        SCOPED_TRACE(name);
        const QByteArray digest = dbfiles::Digest(folder.Path(name));
        // The scripted dialogs answer the next file request with this path, and the browse click
        // takes that answer.
        dialogs.Answer({true, folder.Path(name), 1});
        w->browseButton->click(); // ...
        EXPECT_EQ(dialogs.Requests().back().kind, Dialogs::Kind::OpenFile);
        EXPECT_EQ(w->pathEdit->text(), folder.Path(name));
        w->compactButton->click();
        EXPECT_TRUE(w->StatusText().startsWith("数据库压缩修复失败：")) << w->StatusText().toStdString();
        EXPECT_EQ(dbfiles::Digest(folder.Path(name)), digest);
    }
    // A cancelled browse keeps the last chosen path, and the default button then brings back the
    // live path.
    dialogs.Cancel();
    w->browseButton->click();
    EXPECT_EQ(w->pathEdit->text(), folder.Path("foreign.mdb"));
    w->defaultPathButton->click(); // 默认
    EXPECT_EQ(w->pathEdit->text(), folder.DatabasePath());
}

TEST_F(CompactWindow, AMissingFileIsSaidSo)
{
    CompactionWindow *w = open();
    w->pathEdit->setText(folder.Path("none.mdb"));
    w->compactButton->click();
    EXPECT_EQ(w->StatusText(), "数据库压缩修复失败：文件不存在");
    // The failed attempt must not create the missing file.
    EXPECT_FALSE(QFileInfo::exists(folder.Path("none.mdb")));
}

} // namespace
