/*
 * A window with two tabbed lists, the stock journal and the change log, each under a filter bar of
 * the same shape. A query button reads its bar through filterOf, the statement builders turn that
 * into SQL, and the page's Query is reopened with it. The grids are bound to their queries and
 * first filled only when the window is first shown. ShowLot switches the journal to one lot by id,
 * and typing in the number box drops that id again.
 */
#include "audit/stockhistorywindow.h"

#include "audit/auditstatements.h"
#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "widgets/labelfor.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "datalayer/numbertext.h"
#include "datalayer/sysfun.h"
#include "reporting/exportgrid.h"
#include "widgets/formpreparation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

StockHistoryWindow *g_stockHistoryWindow = nullptr;

namespace {

// This is always the first item of each kind and table box, so index 0 means no filter.
const QString kAll = QStringLiteral("全部");

template <class T>
T *named(T *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

// For example, numbered("Button", 3) gives Button3.
QString numbered(const char *stem, int n)
{
    return QString::fromLatin1(stem) + QString::number(n);
}

} // namespace

StockHistoryWindow::StockHistoryWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, QStringLiteral("Form_kcbd"), QStringLiteral("库存变动与修改记录"), {900, 560});
    // Both lists read through the data module's shared connection, and the queries are children of
    // the window.
    m_journal = new Query(&g_dataModule->connection, QStringLiteral("StockJournal"), this);
    m_log = new Query(&g_dataModule->connection, QStringLiteral("ChangeLog"), this);

    auditTabs = FillWithPages(this, {QStringLiteral("库存变动"), QStringLiteral("修改记录")});
    QWidget *journalPage = auditTabs->widget(0);
    QWidget *logPage = auditTabs->widget(1);

    // The subject widgets are made before buildBar because the bar places them in its first
    // label-and-control pair.
    lotNumberEdit = named(new QLineEdit(journalPage), QStringLiteral("Edit1"));
    m_journalBar = buildBar(journalPage, 1, QStringLiteral("编号："), lotNumberEdit, StockJournalKinds());
    logTableCombo = named(new QComboBox(logPage), QStringLiteral("ComboBox2"));
    logTableCombo->addItems(QStringList{kAll} + ChangeLogTables());
    m_logBar = buildBar(logPage, 2, QStringLiteral("表名："), logTableCombo, ChangeLogOperations());

    journalByDateCheck = m_journalBar.byDate;
    journalFromPicker = m_journalBar.from;
    journalToPicker = m_journalBar.to;
    journalUserEdit = m_journalBar.user;
    journalKindCombo = m_journalBar.kind;
    journalQueryButton = m_journalBar.query;
    journalExportButton = m_journalBar.exporter;
    logByDateCheck = m_logBar.byDate;
    logFromPicker = m_logBar.from;
    logToPicker = m_logBar.to;
    logUserEdit = m_logBar.user;
    logOperationCombo = m_logBar.kind;
    logQueryButton = m_logBar.query;
    logExportButton = m_logBar.exporter;

    // The weight columns share one display pattern. The footer, shown only for the journal,
    // carries the sum of 变动量.
    const QString kg = QString::fromLatin1(kWeightPattern);
    journalGrid = named(new DBGrid(journalPage), QStringLiteral("DBGrid1"));
    journalGrid->SetColumns({MakeColumn(QStringLiteral("序号"), {}, 40), WithTotalText(MakeColumn(QStringLiteral("时间"), {}, 140)),
                         MakeColumn(QStringLiteral("编号")), MakeColumn(QStringLiteral("类型")),
                         WithSum(MakeColumn(QStringLiteral("变动量"), kg), kg), MakeColumn(QStringLiteral("变动后"), kg),
                         MakeColumn(QStringLiteral("用户")), MakeColumn(QStringLiteral("来源表")),
                         MakeColumn(QStringLiteral("来源ID"))});
    journalGrid->SetFooterVisible(true);
    // page->layout() is the column layout that buildBar set on the page, so the grid lands below
    // the filter row; this is why the bar must be built first.
    journalPage->layout()->addWidget(journalGrid);
    logGrid = named(new DBGrid(logPage), QStringLiteral("DBGrid2"));
    logGrid->SetColumns({MakeColumn(QStringLiteral("序号"), {}, 40), MakeColumn(QStringLiteral("时间"), {}, 140),
                         MakeColumn(QStringLiteral("用户")), MakeColumn(QStringLiteral("表名")),
                         MakeColumn(QStringLiteral("记录ID")), MakeColumn(QStringLiteral("操作")),
                         MakeColumn(QStringLiteral("内容"), {}, 360)});
    logPage->layout()->addWidget(logGrid);

    // textEdited fires only on user typing, so ShowLot's own setText keeps the id, while a typed
    // number makes the journal filter by the text again.
    connect(lotNumberEdit, &QLineEdit::textEdited, this, [this] { m_lotId = -1; });
    connect(journalQueryButton, &QPushButton::clicked, this, &StockHistoryWindow::journalQueryClicked);
    connect(logQueryButton, &QPushButton::clicked, this, &StockHistoryWindow::logQueryClicked);
    connect(journalExportButton, &QPushButton::clicked, this, [this] { exportGrid(journalGrid); });
    connect(logExportButton, &QPushButton::clicked, this, [this] { exportGrid(logGrid); });

    PrepareForm(this);
    // The grids get their queries, and both lists are first read, only on first show, so building
    // the window runs no SQL. ShowLot uses journalGrid->query() to tell whether this has happened
    // yet.
    OnFirstShow(this, [this] {
        journalGrid->SetQuery(m_journal);
        logGrid->SetQuery(m_log);
        journalQueryClicked();
        logQueryClicked();
    });
}

StockHistoryWindow::~StockHistoryWindow()
{
    // The grids are detached from their queries here, while both still exist, before Qt deletes
    // the window's children.
    journalGrid->SetQuery(nullptr);
    logGrid->SetQuery(nullptr);
    // The global is cleared only when it still names this window.
    if (g_stockHistoryWindow == this)
        g_stockHistoryWindow = nullptr;
}

// Object names follow the bar number n: n=1 gives CheckBox1, DateTimePicker1 and 2, Edit2,
// ComboBox1, Button1 and 2; n=2 gives CheckBox2, DateTimePicker3 and 4, Edit3, ComboBox3, Button3
// and 4. This leaves Edit1 and ComboBox2 to the subject widgets.
StockHistoryWindow::Bar StockHistoryWindow::buildBar(QWidget *page, int n, const QString &subjectCaption, QWidget *subject,
                                     const QStringList &kinds)
{
    Bar bar{};
    bar.subject = subject;
    auto *column = new QVBoxLayout(page);
    auto *row = new QGridLayout;
    column->addLayout(row);
    // Puts a caption label in grid column at and its control in at + 1. The single row holds
    // subject, check box, from, to, user, kind and the two buttons across columns 0 to 12.
    auto labelled = [&](int at, const QString &caption, QWidget *control) {
        auto *label = new QLabel(caption, page);
        LabelFor(label, control);
        row->addWidget(label, 0, at);
        row->addWidget(control, 0, at + 1);
    };
    labelled(0, subjectCaption, subject);
    bar.byDate = named(new QCheckBox(QStringLiteral("按日期"), page), numbered("CheckBox", n));
    bar.byDate->setAccessibleName(bar.byDate->text());
    row->addWidget(bar.byDate, 0, 2);
    bar.from = MakeDatePicker(page, numbered("DateTimePicker", 2 * n - 1).toLatin1().constData());
    bar.to = MakeDatePicker(page, numbered("DateTimePicker", 2 * n).toLatin1().constData());
    labelled(3, QStringLiteral("从："), bar.from);
    labelled(5, QStringLiteral("到："), bar.to);
    bar.user = named(new QLineEdit(page), numbered("Edit", n + 1));
    labelled(7, QStringLiteral("用户："), bar.user);
    bar.kind = named(new QComboBox(page), numbered("ComboBox", 2 * n - 1));
    bar.kind->addItems(QStringList{kAll} + kinds);
    labelled(9, n == 1 ? QStringLiteral("类型：") : QStringLiteral("操作："), bar.kind);
    bar.query = new QPushButton(QStringLiteral("查询"), page);
    bar.query->setObjectName(numbered("Button", 2 * n - 1));
    bar.exporter = new QPushButton(QStringLiteral("导出"), page);
    bar.exporter->setObjectName(numbered("Button", 2 * n));
    row->addWidget(bar.query, 0, 11);
    row->addWidget(bar.exporter, 0, 12);
    return bar;
}

// Dates filter only while 按日期 is checked, and the kind only when something past 全部 is chosen. The
// lot id stays -1 for the caller to set.
AuditFilter StockHistoryWindow::filterOf(const Bar &bar, const QString &subject) const
{
    AuditFilter f;
    f.subject = subject.trimmed();
    if (bar.byDate->isChecked()) {
        f.from = bar.from->date();
        f.to = bar.to->date();
    }
    f.user = bar.user->text().trimmed();
    if (bar.kind->currentIndex() > 0)
        f.kind = bar.kind->currentText();
    return f;
}

// Shows one lot's whole journal: the other filters are reset, and the number is only displayed,
// since the query filters by lotId.
void StockHistoryWindow::ShowLot(qint64 lotId, const QString &lotNumber)
{
    auditTabs->setCurrentIndex(0);
    lotNumberEdit->setText(lotNumber);
    m_lotId = lotId;
    journalByDateCheck->setChecked(false);
    journalUserEdit->clear();
    journalKindCombo->setCurrentIndex(0);
    if (journalGrid->query()) // shown already: the list follows at once
        journalQueryClicked();
}

void StockHistoryWindow::journalQueryClicked()
{
    Guarded(this, [this] {
        AuditFilter f = filterOf(m_journalBar, lotNumberEdit->text());
        // A lot id from ShowLot takes over from the number text, which is dropped from the filter.
        if (m_lotId >= 0) {
            f.lotId = m_lotId;
            f.subject.clear();
        }
        m_journal->Reopen(StockJournalStatement(f));
    });
}

void StockHistoryWindow::logQueryClicked()
{
    Guarded(this, [this] {
        // Index 0 of the table box is 全部 and is passed as an empty subject, so no table filter
        // applies.
        m_log->Reopen(ChangeLogStatement(filterOf(m_logBar, logTableCombo->currentIndex() > 0 ? logTableCombo->currentText() : QString())));
    });
}

void StockHistoryWindow::exportGrid(DBGrid *grid)
{
    Guarded(this, [this, grid] {
        // When ExportGrid returns false, no notice is shown.
        if (ExportGrid(grid, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}
