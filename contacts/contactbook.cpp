/*
 * Builds and runs a contact book window over the contacts table, shaped by a Config that sets the
 * captions, which numbered LabeledEdit shows which column, and what is emptied after each write.
 * The constructor lays out eight edits, the remark, the buttons, the filter bar and the grid.
 * FormShow binds the grid to the book's own query and loads only rows of the configured 类型. A grid
 * click loads the current row into the fields and keeps its ID and a RowAsLoaded snapshot, which
 * change and delete need before they run; both go through writeOnSelected, which refuses a row
 * changed since it was loaded and reloads it.
 */
#include "contacts/contactbook.h"

#include "datalayer/changelog.h"
#include "datalayer/clientstate.h"
#include "widgets/dbgrid.h"
#include "datalayer/dialect.h"
#include "widgets/dialogs.h"
#include "widgets/filterbar.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "widgets/labelededit.h"
#include "widgets/labelfor.h"
#include "datalayer/query.h"
#include "datalayer/runsql.h"
#include "datalayer/schema.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each button gets an object name and an accessible name with the mnemonic ampersand removed, so
// "添加(&A)" is announced as "添加(A)".
QPushButton *makeButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAccessibleName(QString(text).remove(u'&'));
    return b;
}

// Header of the customer-kind column, used as a grid column and as the column name in the insert,
// the update and the load.
const QString kKindColumn = QStringLiteral("客户类型");

// kColumns as a QStringList in table order, for the insert's column list and for clearing every
// field.
QStringList allColumns()
{
    return QStringList(ContactBook::kColumns.begin(), ContactBook::kColumns.end());
}

} // namespace

ContactBook::ContactBook(const Config &config, QWidget *parent) : QWidget(parent), m_config(config)
{
    MakeToolWindow(this, m_config.formName, m_config.caption, {820, 560});
    m_list = new Query(g_dataModule ? &g_dataModule->connection : nullptr, QStringLiteral("ContactList"), this);

    auto *fieldsBox = new QGroupBox(this);
    auto *fieldGrid = new QGridLayout(fieldsBox);
    for (int n = 1; n <= 8; ++n) {
        auto *edit = new LabeledEdit(fieldsBox);
        edit->setObjectName(QStringLiteral("LabeledEdit%1").arg(n));
        edit->setLabelPosition(LabeledEdit::Left);
        // m_edits is indexed by edit number minus one, so edit 1 sits at index 0 in grid row 0,
        // column 0, and edit 8 at index 7 in row 3, column 1.
        m_edits[size_t(n - 1)] = edit;
        // Numbered left to right, two to a row, as the fields stand on the form.
        fieldGrid->addWidget(edit, (n - 1) / 2, (n - 1) % 2);
    }
    // Each config entry names its edit by a number from 1 to 8, so the labels follow the config:
    // in the supplier book the 联系人 label lands on edit 5.
    for (const Field &f : m_config.fields)
        m_edits[size_t(f.edit - 1)]->setLabelText(f.label);
    // Only the customer book gets the kind combo, placed in grid row 4 under the four rows of
    // edits; otherwise ComboBox_kind stays null, and every later use checks for that.
    if (m_config.customerKind) {
        auto *kind = new QWidget(fieldsBox);
        auto *kindLayout = new QHBoxLayout(kind);
        kindLayout->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(QStringLiteral("客户类型："), kind);
        ComboBox_kind = new QComboBox(kind);
        ComboBox_kind->setObjectName(QStringLiteral("ComboBox_kind"));
        ComboBox_kind->addItems(kCustomerKinds);
        LabelFor(label, ComboBox_kind);
        kindLayout->addWidget(label);
        kindLayout->addWidget(ComboBox_kind, 1);
        fieldGrid->addWidget(kind, 4, 0);
    }
    // These members alias m_edits by position, not by column: which column an edit shows depends
    // on the config.
    nameEdit = m_edits[0];
    row1RightEdit = m_edits[1];
    row2LeftEdit = m_edits[2];
    row2RightEdit = m_edits[3];
    row3LeftEdit = m_edits[4];
    row3RightEdit = m_edits[5];
    row4LeftEdit = m_edits[6];
    row4RightEdit = m_edits[7];

    memo1 = new QPlainTextEdit(this);
    TabThroughRemark(memo1);
    memo1->setObjectName(QStringLiteral("memo1"));
    memo1->setAccessibleName(QStringLiteral("备注"));
    memo1->setPlainText(kRemarkStart);

    addButton = makeButton(QStringLiteral("Button1"), QStringLiteral("添加(&A)"), this);
    changeButton = makeButton(QStringLiteral("Button2"), QStringLiteral("修改(&E)"), this);
    deleteButton = makeButton(QStringLiteral("Button3"), QStringLiteral("删除(&D)"), this);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(addButton);
    buttons->addWidget(changeButton);
    buttons->addWidget(deleteButton);
    buttons->addStretch();

    auto *top = new QHBoxLayout;
    top->addWidget(fieldsBox, 3);
    top->addWidget(memo1, 2);
    top->addLayout(buttons);

    filterCombo = new QComboBox(this);
    filterCombo->setObjectName(QStringLiteral("ComboBox7"));
    filterCombo->setAccessibleName(QStringLiteral("查询条件"));
    // Not editable: the filter goes by the chosen position, so a typed text could only fail.
    filterCombo->addItems({QStringLiteral("全部"), m_config.nameItem, QStringLiteral("联系人")});
    filterCombo->setCurrentIndex(0);
    filterEdit = new QLineEdit(this);
    filterEdit->setObjectName(QStringLiteral("Edit1"));
    filterEdit->setAccessibleName(QStringLiteral("查询内容"));
    searchButton = makeButton(QStringLiteral("Button4"), QStringLiteral("查询"), this);
    auto *filter = new QHBoxLayout;
    filter->addWidget(filterCombo);
    filter->addWidget(filterEdit, 1);
    filter->addWidget(searchButton);
    filter->addStretch(1); // room for the partial-match notice right of "查询"
    Filter = new FilterBar(filterCombo, filterEdit, nullptr, searchButton, this);

    contactGrid = new DBGrid(this);
    contactGrid->setObjectName(QStringLiteral("DBGrid1"));
    // Grid columns: 序号 first, then the eight kColumns, then 备注 and 客户类型 only where the config asks
    // for them.
    QStringList fieldNames{QStringLiteral("序号")};
    fieldNames.append(allColumns());
    if (m_config.remarkColumn)
        fieldNames << QStringLiteral("备注");
    if (m_config.customerKind)
        fieldNames << kKindColumn;
    std::vector<GridColumn> columns;
    for (const QString &name : fieldNames) {
        GridColumn column;
        column.fieldName = name;
        columns.push_back(column);
    }
    contactGrid->SetColumns(columns);
    contactGrid->SetRowColours(m_config.rowColours);

    gridMenu = new QMenu(this);
    gridMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // The popup's delete item gets only its object name here; each derived book connects it to its
    // delete button.
    m_deleteItem = gridMenu->addAction(QStringLiteral("删除(&D)"));
    m_deleteItem->setObjectName(m_config.deleteItem);
    AttachPopup(contactGrid, gridMenu);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(filter);
    layout->addWidget(contactGrid, 1);

    connect(contactGrid, &DBGrid::CellClick, this, &ContactBook::gridCellClicked);
    ForgetWhenGone(contactGrid, m_selected);
    connect(addButton, &QPushButton::clicked, this, &ContactBook::addClicked);
    connect(changeButton, &QPushButton::clicked, this, &ContactBook::changeClicked);
    connect(deleteButton, &QPushButton::clicked, this, &ContactBook::deleteClicked);
    connect(searchButton, &QPushButton::clicked, this, &ContactBook::searchClicked);

    PrepareForm(this);
    OnShow(this, [this] { FormShow(); });
}

ContactBook::~ContactBook() = default;

// Finds the column's index in kColumns and maps it through the config's edit number: in the
// supplier book 联系人 is index 1, fields[1].edit is 5, so m_edits[4] comes back.
LabeledEdit *ContactBook::FieldOf(const QString &column) const
{
    for (size_t i = 0; i < kColumns.size(); ++i)
        if (kColumns[i] == column)
            return m_edits[size_t(m_config.fields[i].edit - 1)];
    return nullptr;
}

// The grid is bound before the reopen, and the statement keeps only rows whose 类型 equals the
// book's quoted type.
void ContactBook::FormShow()
{
    Guarded(this, [this] {
        contactGrid->SetQuery(m_list);
        m_list->Reopen(QStringLiteral("Select * From ") + tables::Contacts + QStringLiteral(" where 类型 = ") +
                       QuotedStr(m_config.type));
        if (m_config.narrowNumbersOnShow)
            contactGrid->SetColumnWidth(QStringLiteral("序号"), 30);
    });
}

void ContactBook::gridCellClicked()
{
    // An empty or closed list stops the loading without a word; what was set stays set.
    Silently([this] {
        m_selected = m_list->FieldByName(QStringLiteral("ID")).AsString();
        // This snapshot is what writeOnSelected compares the stored row against before a change or
        // delete.
        m_loaded = RowAsLoaded::FromList(*m_list, tables::Contacts);
        for (const QString &c : kColumns)
            FieldOf(c)->setText(m_list->FieldByName(c).AsString());
        memo1->setPlainText(m_list->FieldByName(QStringLiteral("备注")).AsString());
        // A kind text the combo does not hold makes findText give -1, which qMax turns into 0, the
        // empty kind.
        if (ComboBox_kind)
            ComboBox_kind->setCurrentIndex(qMax(0, ComboBox_kind->findText(m_list->FieldByName(kKindColumn).AsString())));
    });
}

// Adding needs only a name, not a loaded row: the insert quotes the eight fields, the remark, the
// book's 类型 and, for customers, the kind, in the same order as names.
void ContactBook::addClicked()
{
    if (FieldOf(kColumns[0])->text().isEmpty())
        return;
    if (!Dialogs::Confirm(this, QStringLiteral("是否确定添加此") + m_config.subject + u'!'))
        return;
    QStringList values;
    for (const QString &c : kColumns)
        values << QuotedStr(FieldOf(c)->text());
    values << QuotedStr(memo1->toPlainText()) << QuotedStr(m_config.type);
    QStringList names = allColumns() + QStringList{QStringLiteral("备注"), QStringLiteral("类型")};
    if (ComboBox_kind) {
        names << kKindColumn;
        values << QuotedStr(ComboBox_kind->currentText());
    }
    const QString sql = QStringLiteral("insert into ") + tables::Contacts + u'(' + names.join(u',') +
                        QStringLiteral(")values(") + values.join(u',') + u')';
    // On a failed insert the fields keep their text, so the user can correct it and try again.
    if (!RunSQLOrReport(sql, g_dataModule->connection, this))
        return;
    // After a successful insert the fields, the remark and the kind are reset and the list is
    // requeried so the new row shows.
    clearFields(allColumns());
    memo1->setPlainText(kRemarkStart);
    if (ComboBox_kind)
        ComboBox_kind->setCurrentIndex(0);
    requery();
}

// A change needs a name and a loaded row; the update sets every column from the fields, keyed by
// the loaded ID, and leaves 类型 as it was.
void ContactBook::changeClicked()
{
    if (FieldOf(kColumns[0])->text().isEmpty())
        return;
    if (!haveSelection())
        return;
    if (!Dialogs::Confirm(this, QStringLiteral("是否确定修改此") + m_config.subject + u'!'))
        return;
    QStringList sets;
    for (const QString &c : kColumns)
        sets << c + u'=' + QuotedStr(FieldOf(c)->text());
    sets << QStringLiteral("备注=") + QuotedStr(memo1->toPlainText());
    if (ComboBox_kind)
        sets << kKindColumn + u'=' + QuotedStr(ComboBox_kind->currentText());
    const QString sql = QStringLiteral("UPDATE ") + tables::Contacts + QStringLiteral(" SET ") + sets.join(u',') +
                        QStringLiteral(" WHERE ID = ") + m_selected;
    if (!writeOnSelected(sql, changeop::Change))
        return;
    // Which fields are emptied after a change depends on the config: the customer book empties
    // only 名称 and 联系人.
    clearFields(m_config.clearedOnChange);
    if (m_config.remarkResetOnChange)
        memo1->setPlainText(kRemarkStart);
}

void ContactBook::deleteClicked()
{
    if (FieldOf(kColumns[0])->text().isEmpty())
        return;
    if (!haveSelection())
        return;
    if (!Dialogs::Confirm(this, QStringLiteral("是否确定删除此") + m_config.subject + u'!'))
        return;
    if (!writeOnSelected(QStringLiteral("DELETE FROM ") + tables::Contacts + QStringLiteral(" WHERE ID = ") + m_selected,
                         changeop::Delete))
        return;
    // Fields not listed in keptOnDelete are emptied (the customer book keeps 地址); the remark is
    // cleared, not set back to kRemarkStart.
    QStringList cleared;
    for (const QString &c : kColumns)
        if (!m_config.keptOnDelete.contains(c))
            cleared << c;
    clearFields(cleared);
    memo1->clear();
}

// Builds the statement for one filter choice and match mode; none of them restrict 类型, so rows of
// both books can show. Choice 1 matches on 名称 and choice 2 on 联系人 through TextCondition.
QString ContactListStatement(int choice, const QString &typed, TextMatch match)
{
    const QString all = QStringLiteral("Select * From ") + tables::Contacts;
    const QString newestFirst = QStringLiteral(" Order By ID DESC");
    switch (choice) {
    case 0:
        return all + newestFirst;
    case 1:
        return all + QStringLiteral(" where ") + TextCondition(QStringLiteral("名称"), typed, match) + newestFirst;
    case 2:
        return all + QStringLiteral(" where ") + TextCondition(QStringLiteral("联系人"), typed, match) + newestFirst;
    default:
        return {}; // nothing chosen: the empty statement fails and the list stays empty
    }
}

// choice and typed are read once, before Run; the builder lambda captures them by reference, so
// every match mode it is asked for uses the same input.
void ContactBook::searchClicked()
{
    contactGrid->SetColumnWidth(QStringLiteral("序号"), 30);
    const int choice = filterCombo->currentIndex();
    const QString typed = filterEdit->text();
    // Whole names first, then names holding the typed text, as every other list.
    Silently([&] { Filter->Run(m_list, [&](TextMatch match) { return ContactListStatement(choice, typed, match); }); });
}

// FormClose is virtual, so the supplier book's override also runs on close.
void ContactBook::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

// The grid is detached from the query, and the main window is enabled again only if the client has
// one.
void ContactBook::FormClose()
{
    contactGrid->SetQuery(nullptr);
    if (QWidget *main = Client().mainWindow)
        main->setEnabled(true);
}

// Every name must be one of kColumns, because FieldOf gives nullptr for any other.
void ContactBook::clearFields(const QStringList &columns)
{
    for (const QString &c : columns)
        FieldOf(c)->setText(QString());
}

// The snapshot is copied so that the write and the later comparison both go by the row as it was
// when loaded.
bool ContactBook::writeOnSelected(const QString &sql, const QString &op)
{
    Connection &conn = g_dataModule->connection;
    const RowAsLoaded loaded = m_loaded;
    const RowWrite done =
        RunRowWriteOrReport(conn, this, [&] { return LoggedWriteAsLoaded(conn, loaded, op, sql, ChangedMeanwhile()); });
    // On refusal the fields are reloaded only if the list's current row differs from the snapshot.
    if (done == RowWrite::Refused) {
        Guarded(this, [&] {
            if (ChangedSinceLoaded(*m_list, loaded))
                gridCellClicked();
        });
        return false;
    }
    // Written, or deleted meanwhile from the other book (the typed texts then stay, unsaved):
    // either way the key has served, and a later write must load a row again.
    m_selected.clear();
    requery();
    // Only Done gives true; the other outcome still clears the key and requeries, but callers then
    // leave the fields as they are.
    return done == RowWrite::Done;
}

// m_selected is set by a grid click and cleared after every write that is not refused, so each
// change or delete needs a fresh click.
bool ContactBook::haveSelection()
{
    if (!m_selected.isEmpty())
        return true;
    Dialogs::Notice(this, Dialogs::kChooseRow);
    return false;
}

void ContactBook::requery()
{
    Guarded(this, [this] { m_list->Requery(); });
}
