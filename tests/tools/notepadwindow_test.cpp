/*
 * Tests the notepad window against the 记事本 table. Notes are inserted through AddNoteSql and read
 * back row by row as StoredNote values. The window is driven through its date and time pickers,
 * reminder tick, title and content boxes, grid clicks, and the add, change and delete buttons.
 * Each write first asks a confirming question, which the dialog script answers or cancels.
 * Parameterised suites run the same checks across all three buttons, or only across change and
 * delete where a loaded note is needed.
 */
#include "datalayer/clientstate.h"
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "widgets/labelededit.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/datamodule.h"
#include "tests/support/screentest.h"
#include "tools/notepadwindow.h"
#include "tools/notestatements.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

namespace {

// The reminder time each added note gets unless a test passes another.
const QDateTime kAt(QDate(2009, 4, 30), QTime(14, 5, 0));

// One row of 记事本 as the tests read it.
struct StoredNote {
    // Every field is kept as the text the query returns, so a comparison also checks how dates and
    // the reminder flag are formatted.
    QString owner, saved, flag, at, title, text;
    bool operator==(const StoredNote &) const = default;
};

void PrintTo(const StoredNote &n, std::ostream *os)
{
    *os << QStringList{n.owner, n.saved, n.flag, n.at, n.title, n.text}.join(" | ").toStdString();
}

class Notepad : public ScreenTest {
protected:
    // Windows closed during a test have already deleted themselves and left their QPointer null,
    // and deleting null does nothing.
    ~Notepad() override
    {
        for (const QPointer<NotepadWindow> &w : windows)
            delete w.data();
    }

    NotepadWindow *open()
    {
        // Each new window becomes the global one and lists the notes of whoever is the current
        // user at this moment.
        auto *w = g_notepadWindow = new NotepadWindow();
        windows << w;
        w->show();
        QCoreApplication::processEvents();
        return w;
    }

    static qint64 addNote(const QString &owner, const QString &title, bool remind = true, const QDateTime &at = kAt,
                          const QString &text = "内容：\n给供应商打电话")
    {
        // The change date is fixed to an old day so that a save by the window visibly replaces it
        // with today. Max(ID) is taken as the id of the row just inserted.
        Run(AddNoteSql(owner, {title, text, remind, at}, QDate(2001, 1, 1)));
        return Scalar("Select max(ID) From 记事本").toLongLong();
    }

    static std::vector<StoredNote> stored()
    {
        Query q(&conn(), "check");
        // The reminder flag is cast to integer so the tests compare it as 1 or 0.
        q.SetSQL("Select 用户名, 修改日期, cast(提醒 as integer), 提醒时间, 标题, 内容 From 记事本 Order By ID");
        q.Open();
        std::vector<StoredNote> out;
        for (int r = 0; r < q.RecordCount(); ++r)
            out.push_back({q.Text(r, 0), q.Text(r, 1), q.Text(r, 2), q.Text(r, 3), q.Text(r, 4), q.Text(r, 5)});
        return out;
    }

    static QString storedFlag(qint64 id)
    {
        return Scalar(QString("Select 提醒 From 记事本 where ID=%1").arg(id));
    }

    static QStringList titles(NotepadWindow *w) { return Listed(w->noteGrid, "标题"); }

    static void fill(NotepadWindow *w, const QString &title, const QString &text)
    {
        w->titleEdit->setText(title);
        w->contentText->setPlainText(text);
    }

    static QString today() { return DateToStr(QDate::currentDate()); }

    // Buttons are found by object name: 1 is add, 2 change and 3 delete, matching the numbers in
    // kAdd, kChange and kDelete.
    static QPushButton *button(NotepadWindow *w, int n) { return w->findChild<QPushButton *>(QString("Button%1").arg(n)); }

    QList<QPointer<NotepadWindow>> windows;
};

TEST_F(Notepad, ShowsItsControlsAndOnlyTheCurrentUsersNotes)
{
    addNote("admin", "自己的");
    // A note of another user, which this window must leave out.
    addNote("李四", "别人的");
    NotepadWindow *w = open();
    EXPECT_EQ(w->windowTitle(), "记事本");
    EXPECT_EQ(w->size(), QSize(699, 414));
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(w->reminderDateLabel->text(), "提醒日期：");
    EXPECT_EQ(w->reminderDateLabel->buddy(), w->reminderDatePicker);
    EXPECT_EQ(w->reminderTimePicker->accessibleName(), "提醒时间");
    EXPECT_EQ(w->reminderCheck->text(), "提醒");
    EXPECT_EQ(w->titleEdit->EditLabel()->text(), "标题：");
    EXPECT_EQ(w->contentText->toPlainText(), "内容：");
    EXPECT_TRUE(w->contentText->tabChangesFocus());
    EXPECT_EQ(w->addButton->text(), "添加");
    EXPECT_EQ(w->changeButton->text(), "修改");
    EXPECT_EQ(w->deleteButton->text(), "删除");
    QStringList columns;
    for (const GridColumn &c : w->noteGrid->Columns())
        columns << c.fieldName;
    EXPECT_EQ(columns, QStringList({"标题", "修改日期", "提醒", "提醒时间"}));
    EXPECT_EQ(w->noteGrid->columnWidth(0), 103);
    // 30 pixels as set, or as wide as the title when that needs more.
    EXPECT_EQ(w->noteGrid->columnWidth(2), std::max(30, w->noteGrid->fontMetrics().horizontalAdvance("提醒") + 18));
    EXPECT_EQ(titles(w), QStringList({"自己的"}));
    EXPECT_EQ(Listed(w->noteGrid, "提醒时间"), QStringList({"2009-04-30 14:05:00"}));
}

struct AddCase {
    const char *name;
    bool ticked;
    QString flag;
};

void PrintTo(const AddCase &c, std::ostream *os)
{
    *os << c.name;
}

class Adding : public Notepad, public ::testing::WithParamInterface<AddCase> {};

TEST_P(Adding, StoresTheOwnerTodayTheFlagTheTimeTextAndTheUntouchedTextLine)
{
    NotepadWindow *w = open();
    w->reminderDatePicker->setDate(kAt.date());
    w->reminderTimePicker->setTime(kAt.time());
    w->reminderCheck->setChecked(GetParam().ticked);
    w->titleEdit->setText("秋季乌龙");
    // A confirmed add stores the current user as owner, today as the change date, the tick as 1 or
    // 0, the picked time, and the content box as it opened with only its label line. Afterwards
    // both text boxes are empty and the list shows the new note.
    w->addButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定添加!"}));
    EXPECT_EQ(dialogs.Requests().at(0).caption, "提示!");
    EXPECT_EQ(stored(), std::vector<StoredNote>({{"admin", today(), GetParam().flag, "2009-04-30 14:05:00", "秋季乌龙",
                                                  "内容："}}));
    EXPECT_EQ(w->titleEdit->text(), "");
    EXPECT_EQ(w->contentText->toPlainText(), "");
    EXPECT_EQ(titles(w), QStringList({"秋季乌龙"}));
}

INSTANTIATE_TEST_SUITE_P(Flag, Adding,
                         ::testing::Values(AddCase{"Ticked", true, "1"}, AddCase{"Unticked", false, "0"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Notepad, QuotesAndCommentMarksAreStoredAsTyped)
{
    NotepadWindow *w = open();
    // Single quotes, a statement separator and a comment marker must all come back from the table
    // unchanged.
    const QString title = "O'Brien's '); delete from 记事本; --";
    const QString text = "内容：\nit's 100% -- \"fine\"";
    fill(w, title, text);
    w->addButton->click();
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored().at(0).title, title);
    EXPECT_EQ(stored().at(0).text, text);
}

TEST_F(Notepad, AClickFillsEveryControlAndAChangedTimeKeepsTheDate)
{
    const qint64 id = addNote("admin", "乌龙");
    NotepadWindow *w = open();
    ClickRow(w->noteGrid, 0);
    // A row click loads that note's id as the selected record and copies every field into the
    // controls.
    EXPECT_EQ(w->SelectedRecord(), id);
    EXPECT_TRUE(w->reminderCheck->isChecked());
    EXPECT_EQ(w->reminderDatePicker->date(), QDate(2009, 4, 30));
    EXPECT_EQ(w->reminderTimePicker->time(), QTime(14, 5, 0));
    EXPECT_EQ(w->titleEdit->text(), "乌龙");
    EXPECT_EQ(w->contentText->toPlainText(), "内容：\n给供应商打电话");

    // Only the time is changed; the stored reminder time keeps the date the note already had.
    w->reminderTimePicker->setTime(QTime(15, 30, 0));
    w->changeButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定修改!"}));
    EXPECT_EQ(stored(), std::vector<StoredNote>({{"admin", today(), "1", "2009-04-30 15:30:00", "乌龙",
                                                  "内容：\n给供应商打电话"}}));
    EXPECT_EQ(w->titleEdit->text(), "");
    EXPECT_EQ(w->contentText->toPlainText(), "");
    // After a change the boxes are cleared and no note is selected, so another change would need a
    // new click.
    EXPECT_EQ(w->SelectedRecord(), -1);
}

TEST_F(Notepad, AClickOnAnEmptyListChangesNothing)
{
    NotepadWindow *w = open();
    fill(w, "typed", "text");
    // A click at (10, 10) on an empty grid hits no row, so the typed text stays and nothing is
    // selected or asked.
    QTest::mouseClick(w->noteGrid->viewport(), Qt::LeftButton, {}, {10, 10});
    EXPECT_EQ(w->titleEdit->text(), "typed");
    EXPECT_EQ(w->SelectedRecord(), -1);
    EXPECT_TRUE(dialogs.Requests().empty());
}

struct ButtonCase {
    const char *name;
    int button;
    QString question;
};

void PrintTo(const ButtonCase &c, std::ostream *os)
{
    *os << c.name;
}

const ButtonCase kAdd{"Add", 1, "是否确定添加!"};
const ButtonCase kChange{"Change", 2, "是否确定修改!"};
const ButtonCase kDelete{"Delete", 3, "是否确定删除!"};

std::string caseName(const ::testing::TestParamInfo<ButtonCase> &info)
{
    return info.param.name;
}

class Buttons : public Notepad, public ::testing::WithParamInterface<ButtonCase> {
protected:
    QPushButton *pressed(NotepadWindow *w) const { return button(w, GetParam().button); }
};

TEST_P(Buttons, CancelChangesNothingAndKeepsTheTexts)
{
    addNote("admin", "乌龙");
    NotepadWindow *w = open();
    ClickRow(w->noteGrid, 0);
    const auto before = stored();
    fill(w, "新标题", "新内容");
    // Makes the next question answer cancel, so each button stops right after asking.
    dialogs.Cancel();
    pressed(w)->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({GetParam().question}));
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(w->titleEdit->text(), "新标题");
    EXPECT_EQ(w->contentText->toPlainText(), "新内容");
    EXPECT_EQ(titles(w), QStringList({"乌龙"}));
}

TEST_P(Buttons, AnEmptyTitleDoesNothing)
{
    addNote("admin", "乌龙");
    NotepadWindow *w = open();
    ClickRow(w->noteGrid, 0);
    const auto before = stored();
    w->titleEdit->setText("");
    // An empty title stops every button before any question, delete included.
    pressed(w)->click();
    EXPECT_TRUE(dialogs.Requests().empty());
    EXPECT_EQ(stored(), before);
}

INSTANTIATE_TEST_SUITE_P(Each, Buttons, ::testing::Values(kAdd, kChange, kDelete), caseName);

// Change and delete, which need a note loaded.
class WithoutANote : public Buttons {};

// Without a row click there is no selected record, so change and delete ask for a row and pose no
// confirming question.
TEST_P(WithoutANote, ChangeAndDeleteAskForANoteAndKeepTheTexts)
{
    addNote("admin", "乌龙");
    NotepadWindow *w = open();
    fill(w, "打字", "没选记事");
    pressed(w)->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({Dialogs::kChooseRow}));
    EXPECT_EQ(dialogs.Count(Dialogs::Kind::Confirm), 0);
    EXPECT_EQ(titles(w), QStringList({"乌龙"}));
    EXPECT_EQ(w->titleEdit->text(), "打字");
    EXPECT_EQ(w->contentText->toPlainText(), "没选记事");
}

INSTANTIATE_TEST_SUITE_P(Each, WithoutANote, ::testing::Values(kChange, kDelete), caseName);

TEST_F(Notepad, DeleteForgetsTheNoteSoALaterChangeAsksForOne)
{
    addNote("admin", "留下");
    const qint64 gone = addNote("admin", "删掉");
    NotepadWindow *w = open();
    // The list shows the newest note first, so row 0 is the second note added.
    ClickRow(w->noteGrid, 0); // newest on top
    ASSERT_EQ(w->SelectedRecord(), gone);
    w->deleteButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({"是否确定删除!"}));
    EXPECT_EQ(titles(w), QStringList({"留下"}));
    EXPECT_EQ(w->SelectedRecord(), -1);
    EXPECT_EQ(w->titleEdit->text(), "");

    // Drops the recorded delete question so that the next check sees only what change asks.
    dialogs.Clear();
    fill(w, "删掉", "再改");
    w->changeButton->click();
    EXPECT_EQ(dialogs.Texts(), QStringList({Dialogs::kChooseRow}));
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored().at(0).title, "留下");
    EXPECT_EQ(w->titleEdit->text(), "删掉");
}

class NoteGone : public Buttons {};

TEST_P(NoteGone, AWriteOnANoteDeletedElsewhereSaysSoAndKeepsTheTexts)
{
    addNote("admin", "乌龙");
    NotepadWindow *first = open();
    // Two windows load the same note and the second deletes it, so the first still holds an id
    // that no longer exists.
    NotepadWindow *second = open();
    ClickRow(first->noteGrid, 0);
    ClickRow(second->noteGrid, 0);
    second->deleteButton->click();
    ASSERT_TRUE(stored().empty());
    dialogs.Clear();

    fill(first, "乌龙", "改过的内容");
    pressed(first)->click();
    // The write is confirmed first and only then finds nothing to change or delete. The list
    // reloads empty and the selection is dropped, but the typed texts stay.
    EXPECT_EQ(dialogs.Texts(), QStringList({GetParam().question, Dialogs::kRowGone}));
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(titles(first).isEmpty());
    EXPECT_EQ(first->SelectedRecord(), -1);
    EXPECT_EQ(first->titleEdit->text(), "乌龙");
    EXPECT_EQ(first->contentText->toPlainText(), "改过的内容");
}

INSTANTIATE_TEST_SUITE_P(Each, NoteGone, ::testing::Values(kChange, kDelete), caseName);

TEST_F(Notepad, TheWindowKeepsItsOwnerAcrossAUserSwitch)
{
    const qint64 id = addNote("admin", "乌龙");
    addNote("李四", "李四的");
    NotepadWindow *w = open();
    ClickRow(w->noteGrid, 0);
    // Switching the current user after opening does not move this window's writes to the new user.
    Client().currentUser = "李四";
    fill(w, "乌龙改", "改");
    w->changeButton->click();
    EXPECT_EQ(Scalar(QString("Select 用户名 From 记事本 where ID=%1").arg(id)), "admin");
    fill(w, "新记事", "新");
    w->addButton->click();
    EXPECT_EQ(Scalar("Select 用户名 From 记事本 where 标题='新记事'"), "admin");
    EXPECT_EQ(titles(w), QStringList({"新记事", "乌龙改"}));
    EXPECT_EQ(w->Owner(), "admin");

    // A notepad opened now is the other user's.
    NotepadWindow *other = open();
    EXPECT_EQ(titles(other), QStringList({"李四的"}));
}

TEST_F(Notepad, ChangeAndDeleteReachOnlyTheOwnersNotes)
{
    const qint64 id = addNote("admin", "乌龙");
    // The statements take the owner as well as the id, so another user's change or delete matches
    // no row yet still runs without failing.
    EXPECT_TRUE(RunSQL(ChangeNoteSql("李四", id, {"改", "改", false, kAt}, QDate::currentDate()), conn()));
    EXPECT_EQ(conn().RowsAffected(), 0);
    EXPECT_TRUE(RunSQL(DeleteNoteSql("李四", id), conn()));
    EXPECT_EQ(conn().RowsAffected(), 0);
    EXPECT_EQ(stored().at(0).title, "乌龙");
}

TEST_F(Notepad, ReadsThroughAQueryOfItsOwnAndIsDestroyedWhenClosed)
{
    addNote("admin", "乌龙");
    NotepadWindow *w = open();
    // The shared query is reopened on another table while the grid still shows the notes, so the
    // grid does not read through that query.
    Query *shared = g_dataModule->sharedQuery;
    shared->Close();
    shared->SetSQL("Select 用户名 From 用户管理");
    shared->Open();
    EXPECT_EQ(titles(w), QStringList({"乌龙"}));
    EXPECT_NE(w->noteGrid->query(), shared);

    QPointer<NotepadWindow> alive(w);
    w->close();
    // Closing schedules the deletion; sending the deferred deletes runs it, after which both the
    // window and the global are gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(g_notepadWindow, nullptr);
}

} // namespace
