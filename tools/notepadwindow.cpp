/*
 * Builds and runs the notepad window: a form on the left for a note's reminder date and time,
 * title and text with add, change and delete buttons, and a grid on the right listing the owner's
 * notes through the window's own query. Clicking a row copies it into the controls and remembers
 * its key in m_id. Change and delete act on that key, while add ignores it. Every write builds its
 * statement with the owner fixed at construction, runs it with error reporting, then requeries the
 * list. The query is bound to the grid and opened on show, and unbound on close.
 */
#include "tools/notepadwindow.h"

#include "datalayer/clientstate.h"
#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/datepicker.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "widgets/labelededit.h"
#include "widgets/labelfor.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "tools/notestatements.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

// The destructor clears this only when it still points to the window being destroyed.
NotepadWindow *g_notepadWindow = nullptr;

// The owner is read once here, so a later user switch does not change whose notes this window
// lists or writes.
NotepadWindow::NotepadWindow(QWidget *parent) : QWidget(parent), m_owner(Client().currentUser)
{
    MakeToolWindow(this, "Form_js", QStringLiteral("记事本"), {699, 414});

    noteQuery = new Query(g_dataModule ? &g_dataModule->connection : nullptr, QStringLiteral("ADOQuery1"), this);

    reminderDateLabel = new QLabel(QStringLiteral("提醒日期："), this);
    reminderDateLabel->setObjectName(QStringLiteral("Label1"));
    reminderDatePicker = MakeDatePicker(this, "DateTimePicker1");
    LabelFor(reminderDateLabel, reminderDatePicker);
    const QTime now = QTime::currentTime();
    // Seconds and milliseconds are dropped: opened at 14:05:37, the picker starts at 14:05:00.
    reminderTimePicker = new TimePicker(QTime(now.hour(), now.minute()), this);
    reminderTimePicker->setObjectName(QStringLiteral("DateTimePicker2"));
    reminderTimePicker->setDisplayFormat(QString::fromLatin1(kLongTimeFormat));
    NameFor(reminderTimePicker, QStringLiteral("提醒时间"));
    reminderCheck = new QCheckBox(QStringLiteral("提醒"), this);
    reminderCheck->setObjectName(QStringLiteral("CheckBox1"));
    auto *reminder = new QHBoxLayout;
    reminder->addWidget(reminderDateLabel);
    reminder->addWidget(reminderDatePicker, 1);
    reminder->addWidget(reminderTimePicker);
    reminder->addWidget(reminderCheck);

    titleEdit = new LabeledEdit(QStringLiteral("标题："), this);
    titleEdit->setObjectName(QStringLiteral("LabeledEdit2"));
    titleEdit->setLabelPosition(LabeledEdit::Left);

    contentText = new QPlainTextEdit(kTextStart, this);
    contentText->setObjectName(QStringLiteral("Memo1"));
    contentText->setAccessibleName(QStringLiteral("内容"));
    TabThroughRemark(contentText);
    contentText->moveCursor(QTextCursor::End); // typing goes after the first line

    addButton = MakeButton(this, "Button1", QStringLiteral("添加"), {});
    changeButton = MakeButton(this, "Button2", QStringLiteral("修改"), {});
    deleteButton = MakeButton(this, "Button3", QStringLiteral("删除"), {});
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(changeButton);
    buttons->addWidget(deleteButton);

    auto *left = new QVBoxLayout;
    left->addLayout(reminder);
    left->addWidget(titleEdit);
    left->addWidget(contentText, 1);
    left->addLayout(buttons);

    noteGrid = new DBGrid(this);
    noteGrid->setObjectName(QStringLiteral("DBGrid1"));
    noteGrid->SetColumns({MakeColumn(QStringLiteral("标题"), {}, 103), MakeColumn(QStringLiteral("修改日期")),
                         MakeColumn(QStringLiteral("提醒")), MakeColumn(QStringLiteral("提醒时间"))});
    noteGrid->SetTitleSort(false);
    noteGrid->setAccessibleName(QStringLiteral("记事列表"));

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addWidget(noteGrid, 1); // the list takes what the controls leave

    connect(noteGrid, &DBGrid::CellClick, this, &NotepadWindow::gridCellClicked);
    ForgetWhenGone(noteGrid, m_id);
    connect(addButton, &QPushButton::clicked, this, &NotepadWindow::addClicked);
    connect(changeButton, &QPushButton::clicked, this, &NotepadWindow::changeClicked);
    connect(deleteButton, &QPushButton::clicked, this, &NotepadWindow::deleteClicked);
    PrepareForm(this);
    // The list is loaded by FormShow when the window is shown, not during construction.
    OnShow(this, [this] { FormShow(); });
}

NotepadWindow::~NotepadWindow()
{
    if (g_notepadWindow == this)
        g_notepadWindow = nullptr;
}

// The grid is bound to the query again on every show, because closeEvent unbinds it; Reopen then
// reloads the owner's notes.
void NotepadWindow::FormShow()
{
    Guarded(this, [this] {
        noteGrid->SetQuery(noteQuery);
        noteQuery->Reopen(NotesSql(m_owner));
        noteGrid->SetColumnWidth(QStringLiteral("提醒"), 30);
    });
}

void NotepadWindow::gridCellClicked()
{
    // Everything is read before anything is shown, so the controls and the remembered key
    // always describe the same note; an empty list changes nothing.
    if (!noteQuery->Active() || noteQuery->IsEmpty())
        return;
    Silently([this] {
        const qint64 id = noteQuery->FieldByName(QStringLiteral("ID")).AsInteger();
        const bool remind = noteQuery->FieldByName(QStringLiteral("提醒")).AsBoolean();
        const QDateTime at = noteQuery->FieldByName(QStringLiteral("提醒时间")).AsDateTime();
        const QString title = noteQuery->FieldByName(QStringLiteral("标题")).AsString();
        const QString text = noteQuery->FieldByName(QStringLiteral("内容")).AsString();
        m_id = id;
        reminderCheck->setChecked(remind);
        if (at.isValid()) { // a note without a time keeps the pickers as they are
            reminderDatePicker->setDate(at.date());
            reminderTimePicker->setTime(at.time());
        }
        titleEdit->setText(title);
        contentText->setPlainText(text);
        contentText->moveCursor(QTextCursor::End);
    });
}

// The reminder time joins the date picker's day with the time picker's time, and it is kept even
// when the reminder box is unchecked.
NotepadNote NotepadWindow::shownNote() const
{
    return {titleEdit->text(), contentText->toPlainText(), reminderCheck->isChecked(),
            QDateTime(reminderDatePicker->date(), reminderTimePicker->time())};
}

void NotepadWindow::addClicked()
{
    // An empty title ends the add with no message.
    if (titleEdit->text().isEmpty())
        return;
    if (!Dialogs::Confirm(this, QStringLiteral("是否确定添加!")))
        return;
    // The modification date is today's date; on a failed insert the typed texts stay for another
    // try.
    if (!RunSQLOrReport(AddNoteSql(m_owner, shownNote(), QDate::currentDate()), g_dataModule->connection, this))
        return;
    // clearTexts also resets m_id to -1, so after an add no note is loaded for change or delete.
    clearTexts();
    requery();
}

void NotepadWindow::changeClicked()
{
    // The statement is built even when m_id is -1, but writeLoaded returns before running it.
    writeLoaded(QStringLiteral("是否确定修改!"), ChangeNoteSql(m_owner, m_id, shownNote(), QDate::currentDate()));
}

void NotepadWindow::deleteClicked()
{
    writeLoaded(QStringLiteral("是否确定删除!"), DeleteNoteSql(m_owner, m_id));
}

void NotepadWindow::writeLoaded(const QString &question, const QString &sql)
{
    if (titleEdit->text().isEmpty())
        return;
    // -1 means no row has been clicked since the window opened or since the last clear.
    if (m_id < 0) {
        Dialogs::Notice(this, Dialogs::kChooseRow);
        return;
    }
    if (!Dialogs::Confirm(this, question))
        return;
    // Only NoRow forgets the key and only Done clears the texts; any other outcome keeps both.
    const RowWrite done = RunSQLOnRowOrReport(sql, g_dataModule->connection, this);
    if (done == RowWrite::NoRow)
        m_id = -1; // the typed texts stay for another try
    else if (done == RowWrite::Done)
        clearTexts();
    // The list is reread after every confirmed write, whatever its outcome, so it shows what the
    // database now holds.
    requery();
}

void NotepadWindow::clearTexts()
{
    titleEdit->setText(QString());
    contentText->clear();
    m_id = -1; // the note is no longer on screen
}

void NotepadWindow::requery()
{
    Guarded(this, [this] { noteQuery->Requery(); });
}

void NotepadWindow::closeEvent(QCloseEvent *event)
{
    // Unbinding here pairs with the binding in FormShow on the next show.
    noteGrid->SetQuery(nullptr);
    QWidget::closeEvent(event);
}
