/*
 * Tests the reminder watch. On each check it finds due, ticked notes of the current user that are
 * not yet marked as shown for their reminder time, opens one notice for each and returns how many
 * it opened. The fixture's clock returns the test's own now, which starts one minute before the
 * due time, so tests step time by assigning it. A note is marked only when its notice is
 * dismissed; an open notice blocks repeats, a mark that could not be written is written at a later
 * check, and unreadable databases are skipped.
 */
#include "datalayer/clientstate.h"
#include "datalayer/connection.h"
#include "datalayer/dialect.h"
#include "widgets/labelededit.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/datamodule.h"
#include "tests/support/screentest.h"
#include "tools/notepadwindow.h"
#include "tools/notestatements.h"
#include "tools/remindernotice.h"
#include "tools/reminderwatch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QDateEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>

namespace {

// The due time of every added note unless a test passes another.
const QDateTime kDue(QDate(2009, 4, 30), QTime(14, 5, 0));

class Reminders : public ScreenTest {
protected:
    static qint64 addNote(const QString &owner, const QString &title, bool remind = true, const QDateTime &at = kDue)
    {
        // The change date is the due date, and the content is the label line plus the title, which
        // notice() repeats to build the expected text.
        Run(AddNoteSql(owner, {title, "内容：" + title, remind, at}, at.date()));
        return Scalar("Select max(ID) From 记事本").toLongLong();
    }

    // The texts of the watch's notices open now, in the order they came.
    static QStringList shown(const ReminderWatch &w)
    {
        QStringList out;
        for (const ReminderNotice *n : w.OpenNotices()) {
            // Every notice is also checked for the fixed caption and for being visible.
            EXPECT_EQ(n->windowTitle(), ReminderNotice::kCaption);
            EXPECT_TRUE(n->isVisible());
            out << n->Text();
        }
        return out;
    }
    QStringList shown() const { return shown(watch); }
    // The clerk presses "知道了" on every notice of the watch.
    static void dismissAll(const ReminderWatch &w)
    {
        for (ReminderNotice *n : w.OpenNotices())
            n->dismissButton->click();
    }
    void dismissAll() { dismissAll(watch); }
    // The reminder time a note was last marked as shown for; empty when never.
    static QString marked(qint64 id)
    {
        return Scalar("Select coalesce(已提醒时间, '') From 记事本 Where ID = " + QString::number(id));
    }

    static QString notice(const QString &title, const QDateTime &at = kDue)
    {
        return ReminderWatch::NoticeText(title, DateTimeToStr(at), "内容：" + title);
    }

    QDateTime now = kDue.addSecs(-60);
    ReminderWatch watch{nullptr, [this] { return now; }};
};

TEST_F(Reminders, ANoteRemindsOnceWhenItsTimeComes)
{
    addNote("admin", "给供应商打电话");
    // One minute and then one second before the due time nothing is due; at exactly the due time
    // the note counts.
    EXPECT_EQ(watch.Check(), 0);
    now = kDue.addSecs(-1);
    EXPECT_EQ(watch.Check(), 0);
    now = kDue;
    EXPECT_EQ(watch.Check(), 1);
    EXPECT_EQ(shown(), QStringList({notice("给供应商打电话")}));
    EXPECT_EQ(shown().at(0), "给供应商打电话\n提醒时间：2009-04-30 14:05:00\n\n内容：给供应商打电话");
    // Its notice is still up: no second one, and not shown until dismissed.
    now = kDue.addSecs(60);
    // The open notice alone keeps the note from showing again, since nothing is marked in the
    // table until it is dismissed.
    EXPECT_EQ(watch.Check(), 0);
    EXPECT_EQ(shown().size(), 1);
    EXPECT_EQ(Scalar("Select count(*) From 记事本 Where 已提醒时间 is not null"), "0");
    dismissAll();
    EXPECT_TRUE(shown().isEmpty());
    // The mark is the reminder time the notice was for, not the time it was dismissed.
    EXPECT_EQ(Scalar("Select 已提醒时间 From 记事本"), "2009-04-30 14:05:00");
    now = kDue.addSecs(120);
    EXPECT_EQ(watch.Check(), 0);
}

struct WhoseCase {
    const char *name;
    QString owner;
    bool ticked;
    bool reminds;
};

void PrintTo(const WhoseCase &c, std::ostream *os)
{
    *os << c.name;
}

class Whose : public Reminders, public ::testing::WithParamInterface<WhoseCase> {};

TEST_P(Whose, OnlyTheCurrentUsersTickedNotesRemind)
{
    addNote(GetParam().owner, "便条", GetParam().ticked);
    now = kDue.addDays(3);
    // Only ticked notes of the current user remind, and the owner match ignores letter case.
    EXPECT_EQ(watch.Check(), GetParam().reminds ? 1 : 0);
    EXPECT_EQ(shown().size(), GetParam().reminds ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Whose,
                         ::testing::Values(WhoseCase{"Own", "admin", true, true},
                                           WhoseCase{"OwnUnticked", "admin", false, false},
                                           WhoseCase{"Another", "李四", true, false},
                                           WhoseCase{"OwnerNamedInAnotherCase", "ADMIN", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Reminders, MissedRemindersShowOnceAtLoginOldestFirst)
{
    addNote("admin", "后");
    addNote("admin", "先", true, kDue.addDays(-1));
    addNote("admin", "将来", true, kDue.addDays(10));
    now = kDue.addDays(1);
    // Start checks at once: notes already due show oldest reminder first, the later one waits, and
    // the minute timer runs.
    watch.Start();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), QStringList({notice("先", kDue.addDays(-1)), notice("后")}));
    EXPECT_TRUE(watch.Timer().isActive());

    // Once dismissed, the next login finds nothing new.
    dismissAll();
    // A second watch stands for the next login; the dismissals are already in the table, so it
    // opens nothing.
    ReminderWatch next{nullptr, [this] { return now; }};
    next.Start();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown(next).isEmpty());
}

TEST_F(Reminders, RemindersFollowTheCurrentUserAtCheckTime)
{
    addNote("李四", "李四的");
    now = kDue;
    EXPECT_EQ(watch.Check(), 0);
    // The user is read at each check rather than when the watch was made, and with no user nothing
    // is due.
    Client().currentUser = "李四";
    EXPECT_EQ(watch.Check(), 1);
    EXPECT_EQ(shown(), QStringList({notice("李四的")}));
    Client().currentUser.clear();
    EXPECT_EQ(watch.Check(), 0);
}

TEST_F(Reminders, AChangedReminderTimeRemindsAgainAndOtherChangesDoNot)
{
    addNote("admin", "乌龙");
    now = kDue;
    ASSERT_EQ(watch.Check(), 1);
    dismissAll();

    auto *w = new NotepadWindow();
    QPointer<NotepadWindow> window(w);
    w->show();
    QCoreApplication::processEvents();
    ClickRow(w->noteGrid, 0);
    // Editing only the title keeps the stored reminder time equal to the mark, so the note stays
    // shown.
    w->titleEdit->setText("乌龙，文字改了");
    w->changeButton->click();
    dialogs.Clear(); // the question
    now = kDue.addSecs(120);
    EXPECT_EQ(watch.Check(), 0);

    ClickRow(w->noteGrid, 0);
    // A new reminder time no longer equals the mark, so the note is due again at 16:00 and not a
    // second before.
    w->reminderTimePicker->setTime(QTime(16, 0, 0));
    w->changeButton->click();
    dialogs.Clear();
    now = QDateTime(kDue.date(), QTime(15, 59, 59));
    EXPECT_EQ(watch.Check(), 0);
    now = QDateTime(kDue.date(), QTime(16, 0, 0));
    EXPECT_EQ(watch.Check(), 1);
    EXPECT_TRUE(shown().at(0).startsWith("乌龙，文字改了\n提醒时间：2009-04-30 16:00:00"));
    delete window.data();
}

TEST_F(Reminders, ACheckWhileANoticeIsOpenShowsNothingTwice)
{
    const qint64 one = addNote("admin", "一");
    addNote("admin", "二");
    now = kDue;
    EXPECT_EQ(watch.Check(), 2);
    // Two open notices block both notes, even though neither is marked yet.
    now = kDue.addSecs(60); // the next minute's check, both notices still up
    EXPECT_EQ(watch.Check(), 0);
    EXPECT_EQ(shown(), QStringList({notice("一"), notice("二")}));
    watch.OpenNotices().at(0)->dismissButton->click();
    EXPECT_EQ(marked(one), "2009-04-30 14:05:00");
    // Only the dismissed note is marked; the other note's open notice still keeps it from showing
    // twice.
    EXPECT_EQ(watch.Check(), 0);
    EXPECT_EQ(shown(), QStringList({notice("二")}));
}

// The clerk is typing in another window when the notice comes up. The keys go on to the field;
// the notice stays and the note is not marked until the clerk, having seen it, dismisses it.
TEST_F(Reminders, KeysTypedAsTheNoticeComesUpDoNotDismissIt)
{
    const qint64 id = addNote("admin", "给供应商打电话");
    QWidget counter;
    auto *field = new QLineEdit(&counter);
    counter.resize(300, 80);
    counter.show();
    counter.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&counter));
    field->setFocus();

    now = kDue;
    ASSERT_EQ(watch.Check(), 1);
    const QPointer<ReminderNotice> shownNotice = watch.OpenNotices().value(0);
    ASSERT_FALSE(shownNotice.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shownNotice.data()));
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space, Qt::Key_Enter}) {
        // Keys go to whatever has focus, as a clerk's typing would, so they would reach the notice
        // only if it had taken the focus.
        QWidget *keyboard = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        ASSERT_NE(keyboard, nullptr);
        QTest::keyClick(keyboard, key);
    }
    QTest::qWait(50);
    ASSERT_FALSE(shownNotice.isNull());
    EXPECT_TRUE(shownNotice->isVisible());
    EXPECT_EQ(marked(id), "");
    EXPECT_EQ(QApplication::activeWindow(), &counter); // the keyboard stayed, or came back at once
    EXPECT_EQ(field->text(), "  ");                    // and the clerk's typing went where it was meant
    EXPECT_EQ(watch.Check(), 0);

    // Seen, it is dismissed by Enter on it, and then counts as shown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNotice->TakesKeys(); }, 5000));
    shownNotice->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shownNotice.data()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : shownNotice.data(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownNotice.isNull(); }, 5000));
    EXPECT_EQ(marked(id), "2009-04-30 14:05:00");
    now = kDue.addSecs(60);
    EXPECT_EQ(watch.Check(), 0);
}

// Should the keyboard reach the notice in its first second all the same, the keys are dropped.
TEST_F(Reminders, KeysReachingTheNoticeInItsFirstSecondAreIgnored)
{
    const qint64 id = addNote("admin", "对账");
    now = kDue;
    ASSERT_EQ(watch.Check(), 1);
    const QPointer<ReminderNotice> shownNotice = watch.OpenNotices().value(0);
    ASSERT_FALSE(shownNotice.isNull());
    shownNotice->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shownNotice.data()));
    // Right after opening, the notice does not take keys, so no key sent to it or to its button
    // dismisses it.
    ASSERT_FALSE(shownNotice->TakesKeys());
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(shownNotice->dismissButton, key);
        QTest::keyClick(shownNotice.data(), key);
    }
    QTest::qWait(50);
    ASSERT_FALSE(shownNotice.isNull());
    EXPECT_TRUE(shownNotice->isVisible());
    EXPECT_EQ(marked(id), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownNotice->TakesKeys(); }, 5000));
    QTest::keyClick(shownNotice->dismissButton, Qt::Key_Space); // "知道了" pressed with Space
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownNotice.isNull(); }, 5000));
    EXPECT_EQ(marked(id), "2009-04-30 14:05:00");
}

TEST_F(Reminders, ANoticeStillOpenWhenTheProgramEndsComesBackAtTheNextStart)
{
    const qint64 id = addNote("admin", "月底盘点");
    now = kDue;
    {
        ReminderWatch first{nullptr, [this] { return now; }};
        ASSERT_EQ(first.Check(), 1);
        ASSERT_EQ(first.OpenNotices().size(), 1);
        first.OpenNotices().at(0)->close(); // its close box dismisses it too
        EXPECT_TRUE(first.OpenNotices().isEmpty());
        EXPECT_EQ(marked(id), "2009-04-30 14:05:00");
    }
    // Clears the mark left by the first run so the second run can show the note again.
    Run("UPDATE 记事本 SET 已提醒时间 = NULL");
    {
        ReminderWatch first{nullptr, [this] { return now; }};
        ASSERT_EQ(first.Check(), 1);
    } // the program ends with the notice open
    // A watch destroyed with its notice open leaves the note unmarked, so the fixture's watch
    // shows it again.
    EXPECT_EQ(marked(id), "");
    EXPECT_EQ(watch.Check(), 1);
    EXPECT_EQ(shown(), QStringList({notice("月底盘点")}));
}

TEST_F(Reminders, ADismissalDuringAScreensWriteIsMarkedAtTheNextCheck)
{
    const qint64 id = addNote("admin", "乌龙");
    now = kDue;
    ASSERT_EQ(watch.Check(), 1);
    // A dismissal inside an open transaction leaves no mark after the rollback; the next check
    // writes the mark and does not reopen the notice.
    conn().BeginTransaction();
    dismissAll();
    conn().Rollback();
    EXPECT_EQ(marked(id), "");
    now = kDue.addSecs(60);
    EXPECT_EQ(watch.Check(), 0); // marked now, and not shown again
    EXPECT_EQ(marked(id), "2009-04-30 14:05:00");
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(Reminders, AnUnreadableDatabaseSkipsTheCheckSilentlyAndLeavesAClosedFileClosed)
{
    addNote("admin", "乌龙");
    now = kDue;
    // A restore has the file: the connection is closed.
    conn().Close();
    // With the connection closed, the check returns 0 and does not reopen the connection.
    EXPECT_EQ(watch.Check(), 0);
    EXPECT_FALSE(conn().Connected());

    // The engine refuses the read (the table is not there as the check expects).
    conn().Open();
    conn().ExecuteNative("ALTER TABLE 记事本 RENAME TO 记事本旧");
    // A failing read is skipped without any dialog.
    EXPECT_EQ(watch.Check(), 0);
    EXPECT_TRUE(dialogs.Requests().empty());

    // Inside a screen's write nothing is read or written.
    conn().ExecuteNative("ALTER TABLE 记事本旧 RENAME TO 记事本");
    conn().BeginTransaction();
    EXPECT_EQ(watch.Check(), 0);
    conn().Rollback();
    // After the rollback the same note is found and shown.
    EXPECT_EQ(watch.Check(), 1);
}

TEST_F(Reminders, ChecksComeJustAfterEachFullMinute)
{
    now = QDateTime(kDue.date(), QTime(14, 4, 30));
    // Checks aim 250 ms past each full minute. From 14:04:30 that is 30 s + 250 ms = 30250; from
    // 14:05:00.250 the target is the next minute, 60000 away.
    EXPECT_EQ(watch.NextInterval(), 30250);
    now = QDateTime(kDue.date(), QTime(14, 5, 0, 250));
    EXPECT_EQ(watch.NextInterval(), 60000);
    watch.Start();
    QCoreApplication::processEvents();
    EXPECT_TRUE(watch.Timer().isActive());
    EXPECT_EQ(watch.Timer().interval(), 60000);
}

// A file from before the reminded mark existed: the data module's open adds it, and the
// notes remind as any other.
class OlderNotepad : public ::testing::Test {
protected:
    OlderNotepad()
    {
        {
            Connection old;
            old.SetDatabase(folder.DatabasePath());
            // The note table is rebuilt without the mark column, with the ticked flag stored as
            // -1.
            old.ExecuteNative("DROP TABLE 记事本");
            old.ExecuteNative(
                "CREATE TABLE 记事本 (ID INTEGER PRIMARY KEY AUTOINCREMENT, 用户名 TEXT COLLATE NOCASE, 修改日期 DATE,"
                " 提醒 BOOLEAN NOT NULL DEFAULT 0, 提醒时间 DATE, 标题 TEXT COLLATE NOCASE, 内容 TEXT COLLATE NOCASE)");
            old.Execute("insert into 记事本(用户名,标题,修改日期,提醒,提醒时间,内容)values('admin','旧记事','2009-04-01','-1',"
                        "'2009-04-30 14:05:00','内容：旧')");
        }
        g_dataModule = new DataModule();
        // After FormCreate the missing column is there, as the test below reads.
        g_dataModule->FormCreate();
        Client().currentUser = "admin";
    }
    ~OlderNotepad() override
    {
        Client().currentUser.clear();
        delete g_dataModule;
        g_dataModule = nullptr;
    }

    TestFolder folder;
    Dialogs::Script dialogs;
};

TEST_F(OlderNotepad, GetsTheMarkAndStillRemindsOnce)
{
    Query q(&g_dataModule->connection, "check");
    q.SetSQL("Select * From 记事本");
    q.Open();
    ASSERT_GE(q.FieldIndex("已提醒时间"), 0);
    // The column is appended last and is null for the existing note.
    EXPECT_EQ(q.FieldIndex("已提醒时间"), q.FieldCount() - 1);
    EXPECT_TRUE(q.FieldByName("已提醒时间").IsNull());
    q.Close();

    ReminderWatch watch{nullptr, [] { return kDue.addDays(1); }};
    EXPECT_EQ(watch.Check(), 1);
    ASSERT_EQ(watch.OpenNotices().size(), 1);
    EXPECT_EQ(watch.OpenNotices().at(0)->Text(), ReminderWatch::NoticeText("旧记事", "2009-04-30 14:05:00", "内容：旧"));
    watch.OpenNotices().at(0)->dismissButton->click();
    // Once dismissed, the old note is marked like any other and does not show again.
    EXPECT_EQ(watch.Check(), 0);
}

} // namespace
