/*
 * Damages real pages of an encrypted database and checks how the damage is found, reported and
 * repaired. Books fills a connection with 3000 journal rows and 400 lots, so that each table and
 * each index has pages of its own; damageRootOf then closes that connection and overwrites 64
 * bytes inside the root page of one object. The first test damages an index of the stock journal
 * and lets a sale fail. It shows that the error box alone names the damage, and that a damage
 * handler installed on Dialogs calls RepairDamage, which rebuilds the file from its intact rows
 * and keeps the damaged copy. The second test damages the lots table itself, so RepairDamage
 * offers the checked backups in RecoverWindow and restores one of them.
 */
#include "datalayer/connection.h"
#include "datalayer/databasecheck.h"
#include "datalayer/databasecopy.h"
#include "datalayer/dberror.h"
#include "maintenance/damagerepair.h"
#include "maintenance/recoverwindow.h"
#include "tests/maintenance/dbfiles.h"
#include "tests/support/testfolder.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The books as the data module holds them, with enough stock journal and lots that each table
// and index has pages of its own.
struct Books {
    TestFolder folder;
    Connection live{QStringLiteral("ADOConnection1")};

    Books()
    {
        live.SetDatabase(folder.DatabasePath());
        live.SetExclusive(true);
        // The journal rows get 库存ID 1 to 3000, so the row of the sale, with ID 3001, can be
        // counted on its own afterwards.
        live.ExecuteNative("INSERT INTO 库存变动(库存ID, 编号, 时间, 用户, 类型, 变动量, 变动后) WITH RECURSIVE n(i) AS "
                           "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "SELECT i, 'L' || i, '2026-12-01 08:00:00', 'admin', '销售', 1, 2 FROM n");
        // hex(randomblob(200)) gives 400 characters per remark, which spreads the lots table over
        // pages of its own.
        live.ExecuteNative("INSERT INTO 库存管理(编号, 备注) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                           "WHERE i < 400) SELECT 'F' || i, hex(randomblob(200)) FROM n");
    }
    QString path(const QString &relative) const { return folder.Path(relative); }
    // Bytes written into the root page of the object named, as a failing disk leaves them.
    void damageRootOf(const QString &name)
    {
        // Closing releases the exclusive lock, so that dbfiles::Scalar can read sqlite_master and
        // the file can then be written directly.
        live.Close();
        const int root = dbfiles::Scalar(folder.DatabasePath(),
                                         "SELECT rootpage FROM sqlite_master WHERE name = '" + name + "'")
                             .toInt();
        // Page 1 holds the file header and the schema, so a root above 1 keeps the damage inside
        // the named object.
        ASSERT_GT(root, 1);
        QFile f(folder.DatabasePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Pages are 4096 bytes and numbered from 1. For root 7 the bytes start at 6 * 4096 + 300 =
        // 24876 and end at 24939.
        f.seek(qint64(root - 1) * 4096 + 300);
        f.write(QByteArray(64, '\x5a'));
    }
    // What a sale writes into the stock journal; the engine's text when it is refused.
    QString sell()
    {
        // When the engine refuses the insert, the DbError text is returned; an empty string means
        // the sale was stored.
        try {
            live.Execute("INSERT INTO 库存变动(库存ID, 编号, 时间, 用户, 类型, 变动量, 变动后) "
                         "VALUES(3001, 'S1', '2026-12-02 09:00:00', 'admin', '销售', -1.5, 8.5)");
        } catch (const DbError &e) {
            return e.text();
        }
        return QString();
    }
};

QString journalIndex(Connection &conn)
{
    Query q(&conn, "index");
    // sql IS NOT NULL skips the automatic indexes the engine makes for constraints, since they
    // have no CREATE statement, so an explicitly created index is returned.
    q.SetSQL("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = '库存变动' AND sql IS NOT NULL");
    q.Open();
    return q.Text(0, 0);
}

TEST(DamageRepair, AStockJournalIndexDamagedUnderASaleIsRebuiltFromTheRowsAndSaid)
{
    Books b;
    const QString index = journalIndex(b.live);
    b.damageRootOf(index);
    const QString engineText = b.sell();
    // The damage must surface through the sale and its error text must count as damage, otherwise
    // the rest of the test proves nothing.
    ASSERT_TRUE(MeansDamage(engineText)) << engineText.toStdString();

    Dialogs::Script dialogs;
    // Without the program's handler the box names the damage and the way back, in Chinese.
    Dialogs::ShowError(nullptr, engineText);
    ASSERT_EQ(dialogs.Texts().size(), 1);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith("数据库文件已损坏，刚才的操作没有完成")) << dialogs.Texts()[0].toStdString();
    EXPECT_TRUE(dialogs.Texts()[0].contains("备份与还原"));
    dialogs.Clear();

    b.live.Close();
    // The rows still read, so FindDamage must class this as damage a rebuild can mend.
    EXPECT_EQ(FindDamage(b.folder.DatabasePath()), Damage::RowsIntact);
    // The handler replaces the plain box; the only dialog request left is expected to be the
    // notice raised by RepairDamage.
    Dialogs::SetDamageHandler([&](QWidget *owner, const QString &text) {
        EXPECT_EQ(RepairDamage(b.live, b.path("bakdata"), text, owner), DamageRepair::Rebuilt);
    });
    Dialogs::ShowError(nullptr, engineText);
    // Removed again so that later ShowError calls get the plain box.
    Dialogs::SetDamageHandler(nullptr);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_EQ(dialogs.Requests()[0].kind, Dialogs::Kind::Notice);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith("数据库文件的索引已损坏，记录都完好")) << dialogs.Texts()[0].toStdString();

    // The books pass the full check with every row, the sale goes in, and the damaged file is kept.
    b.live.Close();
    EXPECT_EQ(CheckDatabaseFile(b.folder.DatabasePath()), "");
    EXPECT_EQ(dbfiles::Scalar(b.folder.DatabasePath(), "SELECT count(*) FROM 库存变动"), "3000");
    EXPECT_EQ(dbfiles::Scalar(b.folder.DatabasePath(), "SELECT count(*) FROM 库存管理"), "400");
    // The same sale that failed before must now be stored, because the rebuilt index accepts it.
    EXPECT_EQ(b.sell(), "");
    b.live.Close();
    EXPECT_EQ(dbfiles::Scalar(b.folder.DatabasePath(), "SELECT count(*) FROM 库存变动 WHERE 库存ID = 3001"), "1");
    // The damaged file is kept in the data folder under a name matching this pattern.
    const QStringList kept = QDir(b.path("data")).entryList({"损坏的数据库-*.mdb"}, QDir::Files);
    EXPECT_EQ(kept.size(), 1);
}

TEST(DamageRepair, DamagedRowsLeadToTheCheckedBackups)
{
    Books b;
    // The backup sits inside a subfolder of the bakdata folder that is handed to RepairDamage.
    QDir().mkpath(b.path("bakdata/自动备份"));
    ASSERT_EQ(BackupDatabase(b.live, b.path("bakdata/自动备份/2026-12-01.mdb")), "");
    // This damages the table's own root, so rows become unreadable rather than just an index.
    b.damageRootOf("库存管理");
    EXPECT_EQ(FindDamage(b.folder.DatabasePath()), Damage::Rows);

    Dialogs::Script dialogs;
    QStringList offered;
    // RepairDamage shows RecoverWindow modally and blocks. This 10 ms timer runs inside that event
    // loop, records the entries offered and clicks restore.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *w = qobject_cast<RecoverWindow *>(QApplication::activeModalWidget())) {
            poll.stop();
            for (int i = 0; i < w->backupList->count(); ++i)
                offered << w->backupList->item(i)->text().section(' ', 0, 2);
            w->restoreButton->click();
        }
    });
    poll.start(10);
    EXPECT_EQ(RepairDamage(b.live, b.path("bakdata"), "database disk image is malformed", nullptr),
              DamageRepair::Restored);
    EXPECT_EQ(offered, QStringList{"自动备份 / 2026-12-01.mdb"});
    ASSERT_GE(dialogs.Texts().size(), 1);
    EXPECT_TRUE(dialogs.Texts()[0].startsWith("数据库文件已损坏，有记录无法读出")) << dialogs.Texts()[0].toStdString();
    b.live.Close();
    EXPECT_EQ(CheckDatabaseFile(b.folder.DatabasePath()), "");
}

} // namespace
