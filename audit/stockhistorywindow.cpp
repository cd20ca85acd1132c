#include "audit/stockhistorywindow.h"

#include "audit/auditstatements.h"
#include "datalayer/dbgrid.h"
#include "datalayer/dialogs.h"
#include "datalayer/formparts.h"
#include "datalayer/guards.h"
#include "datalayer/labelfor.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "reporting/exportgrid.h"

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

const QString kAll = QStringLiteral("全部");

template <class T>
T *named(T *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

QString numbered(const char *stem, int n)
{
    return QString::fromLatin1(stem) + QString::number(n);
}

} // namespace

StockHistoryWindow::StockHistoryWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, QStringLiteral("Form_kcbd"), QStringLiteral("库存变动与修改记录"), {900, 560});
    m_journal = new Query(&g_dataModule->connection, QStringLiteral("StockJournal"), this);
    m_log = new Query(&g_dataModule->connection, QStringLiteral("ChangeLog"), this);

    PageControl1 = FillWithPages(this, {QStringLiteral("库存变动"), QStringLiteral("修改记录")});
    QWidget *journalPage = PageControl1->widget(0);
    QWidget *logPage = PageControl1->widget(1);

    Edit1 = named(new QLineEdit(journalPage), QStringLiteral("Edit1"));
    m_journalBar = buildBar(journalPage, 1, QStringLiteral("编号："), Edit1, StockJournalKinds());
    ComboBox2 = named(new QComboBox(logPage), QStringLiteral("ComboBox2"));
    ComboBox2->addItems(QStringList{kAll} + ChangeLogTables());
    m_logBar = buildBar(logPage, 2, QStringLiteral("表名："), ComboBox2, ChangeLogOperations());

    CheckBox1 = m_journalBar.byDate;
    DateTimePicker1 = m_journalBar.from;
    DateTimePicker2 = m_journalBar.to;
    Edit2 = m_journalBar.user;
    ComboBox1 = m_journalBar.kind;
    Button1 = m_journalBar.query;
    Button2 = m_journalBar.exporter;
    CheckBox2 = m_logBar.byDate;
    DateTimePicker3 = m_logBar.from;
    DateTimePicker4 = m_logBar.to;
    Edit3 = m_logBar.user;
    ComboBox3 = m_logBar.kind;
    Button3 = m_logBar.query;
    Button4 = m_logBar.exporter;

    const QString kg = QStringLiteral("0.000, Kg");
    DBGrid1 = named(new DBGrid(journalPage), QStringLiteral("DBGrid1"));
    DBGrid1->SetColumns({MakeColumn(QStringLiteral("序号"), {}, 40), WithTotalText(MakeColumn(QStringLiteral("时间"), {}, 140)),
                         MakeColumn(QStringLiteral("编号")), MakeColumn(QStringLiteral("类型")),
                         WithSum(MakeColumn(QStringLiteral("变动量"), kg), kg), MakeColumn(QStringLiteral("变动后"), kg),
                         MakeColumn(QStringLiteral("用户")), MakeColumn(QStringLiteral("来源表")),
                         MakeColumn(QStringLiteral("来源ID"))});
    DBGrid1->SetFooterVisible(true);
    journalPage->layout()->addWidget(DBGrid1);
    DBGrid2 = named(new DBGrid(logPage), QStringLiteral("DBGrid2"));
    DBGrid2->SetColumns({MakeColumn(QStringLiteral("序号"), {}, 40), MakeColumn(QStringLiteral("时间"), {}, 140),
                         MakeColumn(QStringLiteral("用户")), MakeColumn(QStringLiteral("表名")),
                         MakeColumn(QStringLiteral("记录ID")), MakeColumn(QStringLiteral("操作")),
                         MakeColumn(QStringLiteral("内容"), {}, 360)});
    logPage->layout()->addWidget(DBGrid2);

    connect(Edit1, &QLineEdit::textEdited, this, [this] { m_lotId = -1; });
    connect(Button1, &QPushButton::clicked, this, &StockHistoryWindow::Button1Click);
    connect(Button3, &QPushButton::clicked, this, &StockHistoryWindow::Button3Click);
    connect(Button2, &QPushButton::clicked, this, [this] { exportGrid(DBGrid1); });
    connect(Button4, &QPushButton::clicked, this, [this] { exportGrid(DBGrid2); });

    PrepareForm(this);
    OnFirstShow(this, [this] {
        DBGrid1->SetQuery(m_journal);
        DBGrid2->SetQuery(m_log);
        Button1Click();
        Button3Click();
    });
}

StockHistoryWindow::~StockHistoryWindow()
{
    DBGrid1->SetQuery(nullptr);
    DBGrid2->SetQuery(nullptr);
    if (g_stockHistoryWindow == this)
        g_stockHistoryWindow = nullptr;
}

StockHistoryWindow::Bar StockHistoryWindow::buildBar(QWidget *page, int n, const QString &subjectCaption, QWidget *subject,
                                     const QStringList &kinds)
{
    Bar bar{};
    bar.subject = subject;
    auto *column = new QVBoxLayout(page);
    auto *row = new QGridLayout;
    column->addLayout(row);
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

void StockHistoryWindow::ShowLot(qint64 lotId, const QString &lotNumber)
{
    PageControl1->setCurrentIndex(0);
    Edit1->setText(lotNumber);
    m_lotId = lotId;
    CheckBox1->setChecked(false);
    Edit2->clear();
    ComboBox1->setCurrentIndex(0);
    if (DBGrid1->query()) // shown already: the list follows at once
        Button1Click();
}

void StockHistoryWindow::Button1Click()
{
    Guarded(this, [this] {
        AuditFilter f = filterOf(m_journalBar, Edit1->text());
        if (m_lotId >= 0) {
            f.lotId = m_lotId;
            f.subject.clear();
        }
        m_journal->Reopen(StockJournalStatement(f));
    });
}

void StockHistoryWindow::Button3Click()
{
    Guarded(this, [this] {
        m_log->Reopen(ChangeLogStatement(filterOf(m_logBar, ComboBox2->currentIndex() > 0 ? ComboBox2->currentText() : QString())));
    });
}

void StockHistoryWindow::exportGrid(DBGrid *grid)
{
    Guarded(this, [this, grid] {
        if (ExportGrid(grid, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}
