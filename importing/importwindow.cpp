/*
 * Builds the import tool window and drives it from file to write. Choosing a file reads it into a
 * Sheet, plans it against the books for the chosen kind and shows every planned row with its
 * problems. The plan and the file's hash stay in m_plan and m_hash: changing the kind re-plans the
 * same file, and ticking the varieties box only redraws. 导入 checks rights and the plan again,
 * rereads the file when its hash has changed, asks about an earlier import with the same hash,
 * writes the whole plan through RunTogetherOrReport, then reloads the file so the preview is
 * checked against the books as they now stand.
 */
#include "importing/importwindow.h"

#include "datalayer/datamodule.h"
#include "datalayer/numbertext.h"
#include "importing/sheetreader.h"
#include "reporting/exportgrid.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/formpreparation.h"
#include "widgets/guards.h"
#include "widgets/labelfor.h"
#include "widgets/reportedwrites.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The destructor clears this pointer only when it still points at the window being destroyed.
ImportWindow *g_importWindow = nullptr;

namespace {
// Same order as the combo's items, so the combo's index picks the kind; LoadFile clamps that index
// to 0..2.
const ImportKind kKinds[] = {ImportKind::Lots, ImportKind::Customers, ImportKind::Suppliers};
// Background given to every cell of a row that has any problem, including an unknown variety not
// being added.
const QColor kRefused(255, 220, 220);
} // namespace

ImportWindow::ImportWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, QStringLiteral("Form_import"), QStringLiteral("数据导入"), {960, 620});
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *kindLabel = new QLabel(QStringLiteral("导入内容："), this);
    kindCombo = new QComboBox(this);
    kindCombo->setObjectName(QStringLiteral("ComboBox1"));
    for (const ImportKind k : kKinds)
        kindCombo->addItem(ImportKindName(k));
    LabelFor(kindLabel, kindCombo);
    auto *fileLabel = new QLabel(QStringLiteral("文件："), this);
    fileEdit = new QLineEdit(this);
    fileEdit->setObjectName(QStringLiteral("Edit_file"));
    fileEdit->setReadOnly(true);
    LabelFor(fileLabel, fileEdit);
    chooseButton = MakeButton(this, "Button1", QStringLiteral("选择文件…"), {0, 0, 90, 28});
    top->addWidget(kindLabel);
    top->addWidget(kindCombo);
    top->addWidget(fileLabel);
    top->addWidget(fileEdit, 1);
    top->addWidget(chooseButton);
    outer->addLayout(top);

    auto *hint = new QLabel(QStringLiteral("第一行为标题行。库存须有 品种、毛/净茶、重量、日期 列，可有 编号、产地、供应商、剩余重量、毛茶价、"
                                           "净茶价、销售单价、总金额、实付款、包装、经办人、备注；客户、供应商须有 名称 列。支持 xlsx、xls、"
                                           "csv（UTF-8 或 GBK）。"),
                            this);
    hint->setWordWrap(true);
    outer->addWidget(hint);

    previewTable = new QTableWidget(this);
    previewTable->setObjectName(QStringLiteral("StringGrid1"));
    previewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    previewTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    previewTable->verticalHeader()->setVisible(false);
    NameFor(previewTable, QStringLiteral("预览"));
    outer->addWidget(previewTable, 1);

    summaryLabel = new QLabel(this);
    summaryLabel->setObjectName(QStringLiteral("Label_summary"));
    summaryLabel->setWordWrap(true);
    outer->addWidget(summaryLabel);
    auto *bottom = new QHBoxLayout;
    addVarietiesCheck = new QCheckBox(QStringLiteral("添加文件中的新品种"), this);
    addVarietiesCheck->setObjectName(QStringLiteral("CheckBox_varieties"));
    addVarietiesCheck->setVisible(false);
    importButton = MakeButton(this, "Button2", QStringLiteral("导入"), {0, 0, 90, 30});
    importButton->setEnabled(false);
    bottom->addWidget(addVarietiesCheck);
    bottom->addStretch();
    bottom->addWidget(importButton);
    outer->addLayout(bottom);

    connect(chooseButton, &QPushButton::clicked, this, &ImportWindow::chooseClicked);
    connect(importButton, &QPushButton::clicked, this, &ImportWindow::importClicked);
    // Columns and checks differ by kind, so a new kind re-reads and re-plans the file already
    // chosen; with no file yet nothing happens.
    connect(kindCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_path.isEmpty())
            LoadFile(m_path);
    });
    // Only a redraw: the plan keeps unknownVariety apart from problems, so Refused(add) and the
    // preview can count it in or out without re-planning.
    connect(addVarietiesCheck, &QCheckBox::toggled, this, &ImportWindow::showPlan);
    PrepareForm(this);
}

ImportWindow::~ImportWindow()
{
    if (g_importWindow == this)
        g_importWindow = nullptr;
}

void ImportWindow::chooseClicked()
{
    // A cancelled dialog or an empty path leaves the current file and preview as they are.
    const Dialogs::Answer a = Dialogs::OpenFile(this, QStringLiteral("选择要导入的文件（xlsx、xls、csv）"), FirstExportFolder());
    if (a.ok && !a.path.isEmpty())
        LoadFile(a.path);
}

void ImportWindow::LoadFile(const QString &path)
{
    Guarded(this, [&] {
        m_path = path;
        fileEdit->setText(QDir::toNativeSeparators(path));
        const Sheet sheet = ReadSheet(path);
        // Reset first, so an unreadable sheet shows only its own problem and none of the previous
        // file's rows.
        m_plan = ImportPlan();
        if (!sheet.problem.isEmpty()) {
            m_plan.problem = sheet.problem;
        } else {
            // qBound keeps the index inside kKinds even when the combo has no current item (-1),
            // which then plans as Lots.
            m_plan = PlanImport(g_dataModule->connection, kKinds[qBound(0, kindCombo->currentIndex(), 2)], sheet.rows);
            // Taken with the plan; importClicked compares the file's hash at write time against
            // this one.
            m_hash = FileHash(path);
        }
        // Each load starts with new varieties not added, so they go into the books only when
        // ticked for this file.
        addVarietiesCheck->setChecked(false);
        showPlan();
    });
}

void ImportWindow::showPlan()
{
    const bool add = addVarietiesCheck->isChecked();
    // Shown only when the plan met varieties the books lack; its text lists them, joined by 、.
    addVarietiesCheck->setVisible(!m_plan.unknownVarieties.isEmpty());
    addVarietiesCheck->setText(QStringLiteral("添加文件中的新品种：") + m_plan.unknownVarieties.join(QStringLiteral("、")));
    previewTable->clear();
    previewTable->setColumnCount(int(m_plan.columns.size()) + 2);
    previewTable->setHorizontalHeaderLabels(QStringList{QStringLiteral("行号"), QStringLiteral("问题")} + m_plan.columns);
    previewTable->setRowCount(int(m_plan.rows.size()));
    for (int r = 0; r < m_plan.rows.size(); ++r) {
        const ImportRow &row = m_plan.rows[r];
        QStringList problems = row.problems;
        // An unknown variety counts as a problem only while the box is unticked: a row whose only
        // issue is its variety turns from red to plain when the box is ticked.
        if (!row.unknownVariety.isEmpty() && !add)
            problems << QStringLiteral("未知品种：") + row.unknownVariety + QStringLiteral("（可勾选下方“添加文件中的新品种”）");
        // Cells are the sheet line, the problems joined by ；, then each stored column in plan
        // order; a column the row lacks shows empty.
        QStringList cells{QString::number(row.line), problems.join(QStringLiteral("；"))};
        for (const QString &c : m_plan.columns)
            cells << row.values.value(c);
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (!problems.isEmpty())
                item->setBackground(kRefused);
            previewTable->setItem(r, c, item);
        }
    }
    previewTable->resizeColumnsToContents();
    const int refused = m_plan.Refused(add);
    QString summary;
    if (!m_plan.problem.isEmpty()) {
        summary = m_plan.problem;
    } else {
        summary = QStringLiteral("共 ") + QString::number(m_plan.rows.size()) + QStringLiteral(" 行，不能导入的 ") +
                  QString::number(refused) + QStringLiteral(" 行。");
        // OwedFen is in fen, shown as yuan: 123456 fen gives "1234.56".
        if (m_plan.kind == ImportKind::Lots)
            summary += QStringLiteral("导入后记入供应商往来的应付款（总金额−实付款）共 ") +
                       FormatFloat(QStringLiteral("0.00"), m_plan.OwedFen() / 100.0) + QStringLiteral(" 元。");
        if (refused)
            summary += QStringLiteral("有问题的行改正后才能导入，此前不写入任何内容。");
    }
    summaryLabel->setText(summary);
    // Enabled only for a readable sheet with at least one row and no refused row under the current
    // tick.
    importButton->setEnabled(m_plan.problem.isEmpty() && !m_plan.rows.isEmpty() && refused == 0);
}

void ImportWindow::importClicked()
{
    if (!SeniorMay(this, kNoRights))
        return;
    // The same rule as the button's state, checked again against the plan and tick as they are
    // now.
    if (!m_plan.problem.isEmpty() || m_plan.Refused(addVarietiesCheck->isChecked()) > 0) {
        Dialogs::Notice(this, kImportHasProblems);
        return;
    }
    Guarded(this, [&] {
        Connection &conn = g_dataModule->connection;
        // The file as it is now: a file changed since its preview is read and checked again first.
        if (FileHash(m_path) != m_hash) {
            // LoadFile re-plans and redraws, so the user sees the changed rows before any write.
            LoadFile(m_path);
            Dialogs::Notice(this, QStringLiteral("文件在预览后已被修改，已重新读取，请核对后再导入!"));
            return;
        }
        // A matching hash means the same bytes were imported before; the user may still go on.
        const EarlierImport earlier = FindEarlierImport(conn, m_hash);
        if (earlier.time.isValid() && !Dialogs::Confirm(this, EarlierImportQuestion(earlier)))
            return;
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定导入 ") + QString::number(m_plan.rows.size()) + QStringLiteral(" 行") +
                                        ImportKindName(m_plan.kind) + QStringLiteral("?")))
            return;
        // The tick is read once and passed to WriteImport, matching the Refused count just
        // checked.
        const bool add = addVarietiesCheck->isChecked();
        // Only the file name, not its folder, goes into the import's record.
        const QString name = QFileInfo(m_path).fileName();
        // When the transaction fails, no success notice is given and the preview is left as it
        // was.
        if (!RunTogetherOrReport(conn, this, [&] { WriteImport(conn, m_plan, add, name, m_hash); }))
            return;
        Dialogs::Notice(this, QStringLiteral("导入成功，共 ") + QString::number(m_plan.rows.size()) + QStringLiteral(" 行!"));
        // Reloading re-plans against the books as they now stand and refreshes m_hash.
        LoadFile(m_path);
    });
}
