/*
 * Exercises PgConnection against a live PostgreSQL server through the ServerBook fixture. The
 * areas covered are opening and its error texts, password lookup, typed values coming back from
 * Select, the file engine's text and type rules, statement counting and transactions, and
 * RunAtOnce batches, including one whose reply is lost. Each test gets a fresh database from the
 * fixture's SetUp, and connect() also lays down the schema unless told not to. problemOf turns an
 * Open failure into its DbError text, so tests compare texts directly; an empty QString means the
 * open succeeded.
 */
#include "datalayer/dberror.h"
#include "datalayer/dialect.h"
#include "postgres/servertexts.h"
#include "tests/postgres/serverbook.h"
#include "tests/support/linkproxy.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
// Adds nothing to ServerBook; the tests share the one server and still each get their own
// database.
class PgConnectionTest : public ServerBook {};

// Returns the text of the DbError that Open throws, or an empty string when Open succeeds; an
// exception of any other type passes through and fails the test.
QString problemOf(const QString &conninfo)
{
    PgConnection conn(conninfo);
    try {
        conn.Open();
    } catch (const DbError &e) {
        return e.text();
    }
    // Empty means connected; callers compare against QString() to check for success.
    return QString();
}
} // namespace

TEST_F(PgConnectionTest, AServerThatCannotBeReachedIsNamedInChinese)
{
    // The port comes from FreePort and the expected text is the refusal text, so nothing may
    // listen there; connect_timeout=5 bounds the attempt if it hangs instead.
    const int port = PostgresServer::FreePort();
    const QString info = QStringLiteral("host=127.0.0.1 port=%1 dbname=x user=y connect_timeout=5").arg(port);
    const QString problem = problemOf(info);
    EXPECT_EQ(problem, QStringLiteral("数据库服务器（127.0.0.1:%1/x）拒绝了连接：服务器上的数据库没有运行，或 config.ini "
                                      "[数据库服务器] 的端口不对。")
                           .arg(port));
    // ProbeServer must give the very text that Open throws, so a probe and a real open report a
    // refusal the same way.
    EXPECT_EQ(ProbeServer(info), problem);
}

TEST_F(PgConnectionTest, APasswordIsAskedOnlyWhenNeitherPasswordFileNorCertificateGivesOne)
{
    // The password holds a single quote, so that quoting in conninfo and in the password file both
    // take part below.
    ASSERT_TRUE(server().CreateUserAndDatabase("kasse", "s3cret'x")) << server().Error().toStdString();
    const QString info = server().Conninfo("kasse", "kasse");
    QTemporaryDir dir;
    const QString missing = dir.filePath("none");
    // PGPASSFILE names a file that does not exist, so libpq finds no stored password and the probe
    // has to ask for one.
    qputenv("PGPASSFILE", QFile::encodeName(missing));

    bool needs = false;
    // ProbeServer reports through the pointer as well as the text: NeedsPassword comes with needs
    // set to true.
    EXPECT_EQ(ProbeServer(info, &needs), servertext::NeedsPassword);
    EXPECT_TRUE(needs);
    // A wrong password is refused with a text that names the user.
    EXPECT_TRUE(problemOf(info + " password='wrong'").contains("拒绝了用户“kasse”的密码"));
    // Inside a single-quoted conninfo value a quote is escaped by a backslash: the C++ text
    // 's3cret\\'x' reaches libpq as 's3cret\'x', and the server sees s3cret'x.
    EXPECT_EQ(problemOf(info + " password='s3cret\\'x'"), QString());

    // libpq's own password file: host:port:database:user:password, readable by its owner only.
    const QString passfile = dir.filePath("pgpass");
    QFile f(passfile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // In the password file a quote needs no escaping, unlike in conninfo, so the password is
    // written as it is.
    f.write(QStringLiteral("127.0.0.1:%1:kasse:kasse:s3cret'x\n").arg(server().Port()).toUtf8());
    f.close();
    // libpq ignores a password file that group or others can read, so these owner-only permissions
    // are what make the file count.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    qputenv("PGPASSFILE", QFile::encodeName(passfile));
    // With the file in place the probe succeeds and needs is false again, so ProbeServer also
    // clears the flag, not only sets it.
    EXPECT_EQ(ProbeServer(info, &needs), QString());
    EXPECT_FALSE(needs);
    EXPECT_EQ(problemOf(info), QString());
    // Unset so that later tests fall back to libpq's default lookup.
    qunsetenv("PGPASSFILE");
}

TEST_F(PgConnectionTest, ValuesComeBackTypedAsTheFileGivesThem)
{
    auto conn = connect();
    // Written in the file engine's dialect: a doubled quote inside text, a #date# literal, a
    // number given as the text '0.1', and a note with CR LF and a literal backslash-n. Each must
    // survive translation and storage unchanged.
    conn->Execute("insert into 库存管理(编号,品种,剩余重量,总金额,入库日期,配茶,备注) values('A''1','铁观音',12.5,'0.1',"
                  "#2009-4-26#,true,'两行\r\n\\n')");
    // LastInsertId gives the key of the row just inserted, which the select below looks up.
    const qint64 key = conn->LastInsertId();
    EXPECT_GT(key, 0);
    conn->Execute("insert into 记事本(用户名,提醒,提醒时间) values('admin',false,'2026-12-13 08:05:09')");
    // Select * keeps the table's column order, so ID comes first.
    const PgRows lot = conn->Select("Select * From 库存管理 where ID = " + QString::number(key));
    ASSERT_EQ(lot.Count(), 1);
    EXPECT_EQ(lot.names.first(), "ID");
    EXPECT_EQ(lot.At(0, "ID").toLongLong(), key);
    EXPECT_EQ(lot.At(0, "编号").toString(), "A'1");
    EXPECT_EQ(lot.At(0, "剩余重量").toDouble(), 12.5);
    EXPECT_EQ(lot.At(0, "总金额").toDouble(), 0.1);
    // Dates come back as ISO text with zero-padded parts: #2009-4-26# reads as 2009-04-26.
    EXPECT_EQ(lot.At(0, "入库日期").toString(), "2009-04-26");
    EXPECT_EQ(lot.At(0, "配茶").toBool(), true);
    // 结算 was not given in the insert. toBool() gives false both for a stored false and for a null
    // that comes back as an invalid QVariant.
    EXPECT_EQ(lot.At(0, "结算").toBool(), false);
    EXPECT_EQ(lot.At(0, "备注").toString(), "两行\r\n\\n");
    // A column left null comes back as an invalid QVariant, not as an empty string.
    EXPECT_FALSE(lot.At(0, "供应商").isValid());
    // kinds is indexed by the position that Column returns for a name; the lambda does that lookup
    // from a UTF-8 name.
    const auto kind = [&](const char *column) { return lot.kinds[size_t(lot.Column(QString::fromUtf8(column)))]; };
    EXPECT_EQ(kind("ID"), FieldKind::Number);
    EXPECT_EQ(kind("编号"), FieldKind::Text);
    EXPECT_EQ(kind("剩余重量"), FieldKind::Number);
    EXPECT_EQ(kind("入库日期"), FieldKind::Date);
    EXPECT_EQ(kind("配茶"), FieldKind::YesNo);
    const PgRows note = conn->Select("select 提醒, 提醒时间 from 记事本");
    // A timestamp reads back as yyyy-MM-dd HH:mm:ss text, seconds included.
    EXPECT_EQ(note.At(0, "提醒时间").toString(), "2026-12-13 08:05:09");
    EXPECT_EQ(note.At(0, "提醒").toBool(), false);

    // Bytes, with every byte value, go as parameters and come back whole.
    QByteArray bytes;
    // All 256 byte values, including 0 and those above 127, so a text conversion or a cut at the
    // first NUL would show in the comparison.
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    // The bytes are bound to $1 as a parameter and never pass through the SQL text.
    conn->SelectNative("insert into teagg(logoimg) values($1)", {bytes});
    const PgRows image = conn->Select("select logoimg from TeaGG");
    // A bytea column reports FieldKind::Blob, and the bytes compare equal in full.
    EXPECT_EQ(image.kinds[0], FieldKind::Blob);
    EXPECT_EQ(image.At(0, "logoimg").toByteArray(), bytes);
}

TEST_F(PgConnectionTest, TextComparesCaseInsensitivelyAndNumbersAreExact)
{
    auto conn = connect();
    // Stored as Tgy-01 but counted as TGY-01 and through like '%gy-0%', so both = and like must
    // ignore case.
    for (const char *weight : {"0.1", "0.2", "0.7"})
        conn->Execute(QStringLiteral("insert into 销售记录(编号,重量) values('Tgy-01',") + weight + ")");
    EXPECT_EQ(conn->Select("select count(*) from 销售记录 where 编号='TGY-01'").rows[0][0].toLongLong(), 3);
    EXPECT_EQ(conn->Select("select count(*) from 销售记录 where 编号 like '%gy-0%'").rows[0][0].toLongLong(), 3);
    // With a binary floating-point column, 0.1+0.2+0.7 need not equal 1; both checks below require
    // an exact decimal sum.
    const PgRows sum = conn->Select("select sum(重量), sum(重量) = 1 from 销售记录");
    EXPECT_EQ(sum.rows[0][0].toDouble(), 1.0);
    EXPECT_TRUE(sum.rows[0][1].toBool()); // 0.1 + 0.2 + 0.7 is exactly 1 here
    // A sum over no rows is empty, not an error.
    EXPECT_FALSE(conn->Select("select sum(金额) from 支出管理 where 日期 = #2009-1-1#").rows[0][0].isValid());
}

TEST_F(PgConnectionTest, TheFileEnginesTypeRulesHold)
{
    auto conn = connect();
    // Text that is not a number, empty text included, is refused for a money column rather than
    // stored as zero or null.
    EXPECT_THROW(conn->Execute("insert into 支出管理(金额) values('abc')"), DbError);
    EXPECT_THROW(conn->Execute("insert into 支出管理(金额) values('')"), DbError);
    // An impossible date is refused rather than rolled over into March.
    EXPECT_THROW(conn->Execute("insert into 支出管理(日期) values('2009-02-30')"), DbError);
    // Text that does parse is accepted for number and date columns, including a date with unpadded
    // parts such as 2009-2-3.
    conn->Execute("insert into 支出管理(金额,日期) values('12.5','2009-2-3')");
    EXPECT_EQ(conn->Select("select 金额, 日期 from 支出管理").rows[0][0].toDouble(), 12.5);
    // Yes/no compares with whole numbers as on the file ("提醒 <> 0").
    conn->Execute("insert into 记事本(用户名,提醒) values('a',true)");
    // true counts as non-zero, so the one row matches <> 0 and not 0 =, with the literal on either
    // side.
    EXPECT_EQ(conn->Select("select count(*) from 记事本 where 提醒 <> 0").rows[0][0].toLongLong(), 1);
    EXPECT_EQ(conn->Select("select count(*) from 记事本 where 0 = 提醒").rows[0][0].toLongLong(), 0);
}

TEST_F(PgConnectionTest, OneStatementAtATimeRowsAffectedAndTransactions)
{
    auto conn = connect();
    conn->Execute("insert into 品种管理(品种) values('a')");
    conn->Execute("insert into 品种管理(品种) values('b')");
    // RowsAffected reports only the last statement, which inserted one row.
    EXPECT_EQ(conn->RowsAffected(), 1);
    const qint64 b = conn->LastInsertId();
    // Two statements in one text are refused, and the first does not run either: the count stays
    // at 2.
    EXPECT_THROW(conn->Execute("delete from 品种管理 where 品种='a'; delete from 品种管理"), DbError);
    EXPECT_EQ(conn->Select("select count(*) from 品种管理").rows[0][0].toLongLong(), 2);
    // b + 100 names an ID that no row has, so zero rows are affected and no error is raised.
    conn->Execute("UPDATE 品种管理 SET 品种='c' where ID = " + QString::number(b + 100));
    EXPECT_EQ(conn->RowsAffected(), 0);
    // delete * is the file engine's form; it is translated and removes both rows.
    conn->Execute("delete * from 品种管理");
    EXPECT_EQ(conn->RowsAffected(), 2);

    conn->BeginTransaction();
    EXPECT_TRUE(conn->InTransaction());
    conn->Execute("insert into 品种管理(品种) values('x')");
    conn->Rollback();
    EXPECT_FALSE(conn->InTransaction());
    conn->BeginTransaction();
    // QuotedStr has to double the quote, and %1 must stay as text rather than act as a
    // placeholder.
    conn->Execute("insert into 品种管理(品种) values(" + QuotedStr("y'%1") + ")");
    conn->Commit();
    const PgRows rows = conn->Select("select 品种 from 品种管理");
    ASSERT_EQ(rows.Count(), 1);
    EXPECT_EQ(rows.rows[0][0].toString(), "y'%1");
    // Keys keep counting after the rollback: never reused.
    EXPECT_GT(conn->LastInsertId(), b);
}

// Statements sent at once run in order with their own answers; the first that fails skips the
// rest and leaves its transaction to be rolled back; each statement stands alone (a second one
// in a text is refused).
TEST_F(PgConnectionTest, StatementsSentAtOnceRunInOrderUntilOneFails)
{
    auto conn = connect();
    using S = PgStep::State;
    // RunAtOnce returns one PgStep for each statement, in the order given; each step carries its
    // own state, rows and error.
    std::vector<PgStep> steps = conn->RunAtOnce(
        {"BEGIN", "INSERT INTO 品种管理(品种) VALUES ('a') RETURNING id", "SELECT count(*) FROM 品种管理", "COMMIT"});
    ASSERT_EQ(steps.size(), 4u);
    for (const PgStep &step : steps)
        EXPECT_EQ(step.state, S::Ran) << step.error.toStdString();
    // RETURNING id makes the insert yield one row.
    EXPECT_EQ(steps[1].rows.Count(), 1);
    EXPECT_EQ(steps[2].rows.rows[0][0].toLongLong(), 1);
    // COMMIT ran, so no transaction is left open.
    EXPECT_FALSE(conn->InTransaction());

    // The fourth text holds two statements; here it never runs, because the division before it
    // fails first.
    steps = conn->RunAtOnce({"BEGIN", "INSERT INTO 品种管理(品种) VALUES ('b')", "SELECT 1/0",
                             "INSERT INTO 品种管理(品种) VALUES ('c'); SELECT 1", "COMMIT"});
    EXPECT_EQ(steps[1].state, S::Ran);
    EXPECT_EQ(steps[2].state, S::Failed);
    // The SQLSTATE and the server's message come through unchanged.
    EXPECT_EQ(steps[2].sqlState, "22012");
    EXPECT_EQ(steps[2].message, "division by zero");
    // Every step after the failure is Skipped, COMMIT included, so the transaction begun by BEGIN
    // stays open and the caller has to roll it back.
    EXPECT_EQ(steps[3].state, S::Skipped);
    EXPECT_EQ(steps[4].state, S::Skipped);
    EXPECT_TRUE(conn->InTransaction());
    // The rollback discards the insert of b.
    conn->Rollback();
    // Sent on its own, a text with two statements fails.
    steps = conn->RunAtOnce({"INSERT INTO 品种管理(品种) VALUES ('c'); SELECT 1"});
    EXPECT_EQ(steps[0].state, S::Failed);
    // Only a from the first batch remains; neither b nor c was stored.
    EXPECT_EQ(conn->Select("select 品种 from 品种管理").Count(), 1);
}

// A COMMIT whose answer is lost leaves every step unanswered and the connection closed; the
// server stored what it was sent, and the next statement connects again.
TEST_F(PgConnectionTest, StatementsWhoseAnswerIsLostAreUnanswered)
{
    // Called only so that the schema is made in the test's database; the returned connection is
    // dropped at once.
    connect();
    // The proxy sits between the connection and the server, so a single reply can be withheld.
    LinkProxy proxy(server().Port());
    ASSERT_TRUE(proxy.Start());
    PgConnection conn(proxy.Through(conninfo()));
    conn.Open();
    // The COMMIT still reaches the server, as the count at the end shows; only its answer is
    // dropped.
    proxy.DropNextCommitReply();
    const std::vector<PgStep> steps = conn.RunAtOnce({"BEGIN", "INSERT INTO 品种管理(品种) VALUES ('a')", "COMMIT"});
    for (const PgStep &step : steps) {
        // Without the COMMIT's answer the client cannot tell which steps took effect, so every
        // step is Unanswered, not only the last.
        EXPECT_EQ(step.state, PgStep::State::Unanswered);
        EXPECT_TRUE(step.error.startsWith(servertext::Unreachable)) << step.error.toStdString();
    }
    // The lost answer leaves the connection closed.
    EXPECT_FALSE(conn.Connected());
    // Select connects again by itself and finds the row, so the server did commit.
    EXPECT_EQ(conn.Select("select count(*) from 品种管理").rows[0][0].toLongLong(), 1);
}
