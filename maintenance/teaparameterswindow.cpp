/*
 * Runs the tea parameters window over the global data module's connection. The constructor builds
 * three alike group boxes from one table, each with an edit, "+" and "-" buttons and a list. It
 * records each box's edit and list in m_groups under the index TeaLists uses for the same list,
 * and the per-group slots only pass that index to addEntry, removeEntry and copySelection. Each
 * list item carries its row ID in Qt::UserRole, which deletions and the minimum stock use. Every
 * show reloads all three lists; only the variety box also holds the minimum stock edit and its
 * "设定" button.
 */
#include "maintenance/teaparameterswindow.h"

#include "datalayer/clientstate.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "widgets/labelfor.h"
#include "widgets/numerickeyfilter.h"
#include "datalayer/runsql.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "maintenance/teaparameters.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

TeaParametersWindow *g_teaParametersWindow = nullptr;

namespace {

// All reads and writes here go through the data module's one connection, so g_dataModule must
// exist before any of them runs.
Connection &conn()
{
    return g_dataModule->connection;
}

} // namespace

TeaParametersWindow::TeaParametersWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, "Form_tea_config", QStringLiteral("茶叶相关参数管理"), {484, 470}, {.fixedSize = true});

    // One row per group box, in TeaLists order: member pointers to fill, object names, caption,
    // initial edit text and the three slots to connect.
    const struct {
        QGroupBox **box;
        QLineEdit **edit;
        QToolButton **add, **remove;
        QListWidget **list;
        const char *names[5];
        const char *caption;
        const char *initial;
        void (TeaParametersWindow::*addClick)();
        void (TeaParametersWindow::*removeClick)();
        void (TeaParametersWindow::*listClick)();
    } groups[] = {
        {&varietyBox, &varietyEdit, &addVarietyButton, &removeVarietyButton, &varietyList,
         {"GroupBox1", "Edit1", "SpeedButton1", "SpeedButton2", "ListBox1"}, "品种管理", "铁观音",
         &TeaParametersWindow::SpeedButton1Click, &TeaParametersWindow::SpeedButton2Click, &TeaParametersWindow::ListBox1Click},
        {&originBox, &originEdit, &addOriginButton, &removeOriginButton, &originList,
         {"GroupBox2", "Edit2", "SpeedButton3", "SpeedButton4", "ListBox2"}, "产地管理", "感德",
         &TeaParametersWindow::SpeedButton3Click, &TeaParametersWindow::SpeedButton4Click, &TeaParametersWindow::ListBox2Click},
        {&packagingBox, &packagingEdit, &addPackagingButton, &removePackagingButton, &packagingList,
         {"GroupBox3", "Edit3", "SpeedButton5", "SpeedButton6", "ListBox3"}, "包装管理", "散装",
         &TeaParametersWindow::SpeedButton5Click, &TeaParametersWindow::SpeedButton6Click, &TeaParametersWindow::ListBox3Click},
    };
    for (int i = 0; i < 3; ++i) {
        const auto &g = groups[i];
        // The list's column name, reused in the accessible names of the edit, both buttons and the
        // list.
        const QString what = TeaLists()[size_t(i)].column;
        // Boxes step 158 pixels across, at x = 8, 166 and 324, each 152 wide, which leaves a
        // 6-pixel gap.
        QGroupBox *box = MakeGroupBox(this, g.names[0], {8 + i * 158, 6, 152, 456});
        box->setTitle(QString::fromUtf8(g.caption));
        auto *edit = new QLineEdit(QString::fromUtf8(g.initial), box);
        edit->setObjectName(QString::fromLatin1(g.names[1]));
        edit->setAccessibleName(what);
        edit->setGeometry(8, 22, 86, 24);
        QToolButton *add = MakeToolButton(box, g.names[2], QStringLiteral("+"), {98, 22, 22, 24});
        add->setAccessibleName(QStringLiteral("添加") + what);
        QToolButton *remove = MakeToolButton(box, g.names[3], QStringLiteral("-"), {122, 22, 22, 24});
        remove->setAccessibleName(QStringLiteral("删除") + what);
        auto *list = new QListWidget(box);
        list->setObjectName(QString::fromLatin1(g.names[4]));
        list->setAccessibleName(what + QStringLiteral("列表"));
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setGeometry(8, 52, 136, 396);
        *g.box = box;
        *g.edit = edit;
        *g.add = add;
        *g.remove = remove;
        *g.list = list;
        // Index i must equal the TeaLists index, since the helpers use one number both for these
        // widgets and for the table.
        m_groups[size_t(i)] = {edit, list};
        connect(add, &QToolButton::clicked, this, g.addClick);
        connect(remove, &QToolButton::clicked, this, g.removeClick);
        // A click or a key that moves the selection alike.
        connect(list, &QListWidget::itemSelectionChanged, this, g.listClick);
    }

    // The minimum stock of the variety chosen in the list, below which it counts as running low.
    varietyList->setGeometry(8, 52, 136, 336);
    // The variety list above was cut to end at 388 so this label at 394 and the edit at 420 fit
    // below it inside the 456-high box.
    auto *minimum = new QLabel(QStringLiteral("最低库存(Kg)："), varietyBox);
    minimum->setObjectName(QStringLiteral("Label1"));
    minimum->setGeometry(8, 394, 136, 22);
    minimumStockEdit = new QLineEdit(varietyBox);
    minimumStockEdit->setObjectName(QStringLiteral("Edit4"));
    minimumStockEdit->setGeometry(8, 420, 86, 24);
    LabelFor(minimum, minimumStockEdit);
    InstallNumericFilter(minimumStockEdit);
    setMinimumStockButton = MakeToolButton(varietyBox, "SpeedButton7", QStringLiteral("设定"), {98, 420, 46, 24});
    setMinimumStockButton->setAccessibleName(QStringLiteral("设定最低库存"));
    connect(setMinimumStockButton, &QToolButton::clicked, this, &TeaParametersWindow::setMinimumStockClicked);

    PrepareLabels(this);
    // The lists are read again on every show, not only the first, so they match the tables each
    // time the window appears.
    OnShow(this, [this] { FormShow(); });
}

TeaParametersWindow::~TeaParametersWindow()
{
    if (g_teaParametersWindow == this)
        g_teaParametersWindow = nullptr;
}

void TeaParametersWindow::FormShow()
{
    for (int i = 0; i < 3; ++i)
        reload(i);
}

void TeaParametersWindow::addEntry(int group)
{
    const Group &g = m_groups[size_t(group)];
    const QString text = g.edit->text();
    // An empty edit adds nothing; the text is not trimmed, and nothing here looks for an entry
    // already in the list.
    if (text.isEmpty())
        return;
    // When the insert fails the runner reports it, and the typed text stays in the edit for
    // another try.
    if (!RunSQLOrReport(AddTeaEntryStatement(TeaLists()[size_t(group)], text), conn(), this))
        return;
    g.edit->clear();
    reload(group);
}

void TeaParametersWindow::removeEntry(int group)
{
    const Group &g = m_groups[size_t(group)];
    const TeaList &list = TeaLists()[size_t(group)];
    const QList<QListWidgetItem *> selected = g.list->selectedItems();
    // The entry picked in the list goes; with none picked, the typed name.
    QString sql, name;
    if (!selected.isEmpty()) {
        // A picked item is deleted by its row ID, so only that row goes even when others share its
        // text; a typed name instead deletes every row holding it.
        sql = DeleteTeaEntryStatement(list, selected.first()->data(Qt::UserRole).toLongLong());
        name = selected.first()->text();
    } else if (!g.edit->text().isEmpty()) {
        name = g.edit->text();
        sql = DeleteTeaEntriesStatement(list, name);
    } else {
        return;
    }
    if (!RunSQLOrReport(sql, conn(), this))
        return;
    // No row matched, as with a typed name not in the table: the user is told and the edit keeps
    // the name; otherwise the edit is cleared.
    if (conn().RowsAffected() == 0)
        Dialogs::Notice(this, QStringLiteral("列表中没有“") + name + QStringLiteral("”!"));
    else
        g.edit->clear();
    reload(group);
}

void TeaParametersWindow::copySelection(int group)
{
    const Group &g = m_groups[size_t(group)];
    const QList<QListWidgetItem *> selected = g.list->selectedItems();
    if (!selected.isEmpty())
        g.edit->setText(selected.first()->text());
    // Only the variety group has a minimum: the edit shows the picked variety's stored minimum, or
    // is emptied when nothing is picked, with the read run inside Guarded.
    if (group == 0)
        Guarded(this, [&] {
            minimumStockEdit->setText(selected.isEmpty() ? QString()
                                              : MinimumStockOf(conn(), selected.first()->data(Qt::UserRole).toLongLong()));
        });
}

void TeaParametersWindow::setMinimumStockClicked()
{
    // The variety picked in the list: a minimum belongs to the entry on screen or to none.
    const QList<QListWidgetItem *> selected = varietyList->selectedItems();
    // RowLoaded is given whether a variety is picked; when it returns false nothing is written, so
    // a minimum is never set from the typed name.
    if (!Dialogs::RowLoaded(this, !selected.isEmpty()))
        return;
    const QString problem = MinimumStockProblem(minimumStockEdit->text());
    if (!problem.isEmpty()) {
        Dialogs::Notice(this, problem);
        return;
    }
    // The confirmation appears only when RunSQLOnRowOrReport returns RowWrite::Done; any other
    // outcome is left to it.
    if (RunSQLOnRowOrReport(SetMinimumStockStatement(selected.first()->data(Qt::UserRole).toLongLong(), minimumStockEdit->text()),
                            conn(), this) == RowWrite::Done)
        Dialogs::Notice(this, QStringLiteral("“") + selected.first()->text() + QStringLiteral("”的最低库存已设定!"));
}

void TeaParametersWindow::reload(int group)
{
    QListWidget *list = m_groups[size_t(group)].list;
    // The list is emptied before the read, so a read failing inside Guarded leaves it empty rather
    // than showing old entries.
    list->clear();
    Guarded(this, [&] {
        for (const TeaEntry &e : ReadTeaList(conn(), TeaLists()[size_t(group)])) {
            auto *item = new QListWidgetItem(e.text, list);
            item->setData(Qt::UserRole, e.id);
        }
    });
}

void TeaParametersWindow::closeEvent(QCloseEvent *event)
{
    // The main window, when there is one, is enabled again as this window closes.
    if (QWidget *main = Client().mainWindow)
        main->setEnabled(true);
    QWidget::closeEvent(event);
}
