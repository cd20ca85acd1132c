/*
 * Checks that the background daily check tells sound books from a file with a damaged page, and
 * reports Stopped when asked to stop before it runs. After each run, an exclusive connection must
 * still open, so the check holds no lock once it ends. fill() adds 400 lots with 400-character
 * remarks, so the damaged region falls inside lot data.
 */
#include "datalayer/connection.h"
#include "datalayer/dailycheck.h"
#include "tests/support/testfolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Books with lots enough that their pages lie beyond the users' and the schema's.
void fill(const QString &path)
{
    Connection c(QStringLiteral("fill"));
    c.SetDatabase(path);
    // Each remark is the hex of 200 random bytes, which is 400 characters per row.
    c.ExecuteNative("INSERT INTO 库存管理(编号, 备注) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                    "WHERE i < 400) SELECT 'F' || i, hex(randomblob(200)) FROM n");
}

struct CheckCase {
    const char *what;
    bool damaged;
    bool stoppedFirst;
    DailyCheck::Result expected;
};

TEST(DailyCheck, FindsDamageAtRestAndLeavesTheFileFreeForTheExclusiveOpen)
{
    const CheckCase cases[] = {
        {"sound books", false, false, DailyCheck::Result::Sound},
        {"a lots page damaged at rest", true, false, DailyCheck::Result::Damaged},
        {"stopped before it ran", true, true, DailyCheck::Result::Stopped},
    };
    for (const CheckCase &c : cases) {
        SCOPED_TRACE(c.what);
        TestFolder folder;
        fill(folder.DatabasePath());
        if (c.damaged) {
            QFile f(folder.DatabasePath());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // Overwrites 64 bytes at offset 300 inside the third 4096-byte block from the end of
            // the file.
            f.seek(f.size() - 3 * 4096 + 300);
            f.write(QByteArray(64, '\x5a'));
        }
        DailyCheck check(folder.DatabasePath());
        if (c.stoppedFirst)
            check.Stop();
        check.start();
        if (!c.stoppedFirst)
            check.wait();
        // Stop() is called again after the run has ended, and the result must still be the
        // expected one.
        check.Stop();
        EXPECT_EQ(check.result(), c.expected);
        // The data module's exclusive open follows the login: no read lock of the check is left.
        Connection live(QStringLiteral("ADOConnection1"));
        live.SetDatabase(folder.DatabasePath());
        live.SetExclusive(true);
        EXPECT_NO_THROW(live.Open());
    }
}

} // namespace
