#include "maintenance/systemoptionswindow.h"

#include "datalayer/dialogs.h"
#include "datalayer/formparts.h"
#include "datalayer/inifile.h"
#include "datalayer/labelfor.h"
#include "datalayer/programfolder.h"
#include "datalayer/settings.h"
#include "maintenance/scalepage.h"
#include "maintenance/skin.h"
#include "maintenance/unsaved.h"
#include "printing/receiptoptions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

SystemOptionsWindow *g_systemOptionsWindow = nullptr;

SystemOptionsWindow::SystemOptionsWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, "Form_config", QStringLiteral("系统选项"), {331, 369});

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget();
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget();
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("皮肤选择"));
    PageControl1->addTab(TabSheet2, QStringLiteral("选项设置"));
    PageControl1->addTab(new ReceiptOptionsPage(), QStringLiteral("小票打印"));

    auto *skins = new QGroupBox(QStringLiteral("界面皮肤选择"), TabSheet1);
    ListBox1 = new QListWidget(skins);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(skins->title());
    (new QVBoxLayout(skins))->addWidget(ListBox1);
    (new QVBoxLayout(TabSheet1))->addWidget(skins);

    auto *options = new QGroupBox(TabSheet2);
    CheckBox1 = new QCheckBox(QStringLiteral("退出时自动备份数据库"), options);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setAccessibleName(CheckBox1->text());
    CheckBox2 = new QCheckBox(QStringLiteral("自动记录日志"), options);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox2->setAccessibleName(CheckBox2->text());
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(CheckBox1);
    auto *keeping = new QFormLayout();
    auto makeSpin = [&](const char *name, const QString &caption, const SettingRange &range) {
        auto *spin = new QSpinBox(options);
        spin->setObjectName(QString::fromLatin1(name));
        spin->setRange(range.low, range.high);
        spin->setKeyboardTracking(false); // one write when the number is complete
        auto *label = new QLabel(caption, options);
        LabelFor(label, spin);
        keeping->addRow(label, spin);
        return spin;
    };
    SpinEdit1 = makeSpin("SpinEdit1", QStringLiteral("每日自动备份保留天数："), AutoBackupDaysRange);
    SpinEdit2 = makeSpin("SpinEdit2", QStringLiteral("每月自动备份保留月数："), AutoBackupMonthsRange);
    optionsLayout->addLayout(keeping);
    optionsLayout->addWidget(CheckBox2);
    optionsLayout->addStretch(1);
    (new QVBoxLayout(TabSheet2))->addWidget(options);

    TabSheet_scale = new ScalePage();
    PageControl1->addTab(TabSheet_scale, QStringLiteral("电子秤"));

    (new QVBoxLayout(this))->addWidget(PageControl1);
    ListBox1->setFocus();

    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            ListBox1Click();
    });
    connect(CheckBox1, &QCheckBox::clicked, this, &SystemOptionsWindow::CheckBox1Click);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &SystemOptionsWindow::SpinEdit1Change);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, &SystemOptionsWindow::SpinEdit2Change);
    connect(CheckBox2, &QCheckBox::clicked, this, &SystemOptionsWindow::CheckBox2Click);
    OnFirstShow(this, [this] { FormShow(); });
}

SystemOptionsWindow::~SystemOptionsWindow()
{
    if (g_systemOptionsWindow == this)
        g_systemOptionsWindow = nullptr;
}

void SystemOptionsWindow::FormShow()
{
    m_settings = std::make_unique<IniFile>(DataPath(QStringLiteral("config.ini")));
    CheckBox1->setChecked(BackupOnExit(*m_settings));
    TabSheet_scale->Load();
    for (auto [spin, value] : {std::pair{SpinEdit1, AutoBackupDays(*m_settings)}, {SpinEdit2, AutoBackupMonths(*m_settings)}}) {
        const QSignalBlocker showing(spin);
        spin->setValue(value);
    }
    CheckBox2->setChecked(DiagnosticLogOn(*m_settings));
    // The skin in use stands selected; selecting it here is not a choice.
    const QSignalBlocker quiet(ListBox1);
    ListBox1->clear();
    ListBox1->addItems(SkinFiles(ProgramPath(QStringLiteral("skins"))));
    const QList<QListWidgetItem *> current = ListBox1->findItems(SkinFileName(*m_settings), Qt::MatchExactly);
    if (!current.isEmpty())
        ListBox1->setCurrentItem(current.first());
}

void SystemOptionsWindow::ListBox1Click()
{
    const QListWidgetItem *item = ListBox1->currentItem();
    if (!item || !m_settings)
        return;
    const QString path = SkinPath(item->text());
    if (!ApplySkin(path)) {
        Dialogs::ShowError(this, QStringLiteral("无法读取皮肤文件: ") + path);
        return;
    }
    ReportUnsaved(this, *m_settings, SetSkinFileName(*m_settings, item->text()));
}

void SystemOptionsWindow::CheckBox1Click()
{
    if (m_settings)
        ReportUnsaved(this, *m_settings, SetBackupOnExit(*m_settings, CheckBox1->isChecked()));
}

void SystemOptionsWindow::SpinEdit1Change()
{
    if (m_settings)
        ReportUnsaved(this, *m_settings, SetAutoBackupDays(*m_settings, SpinEdit1->value()));
}

void SystemOptionsWindow::SpinEdit2Change()
{
    if (m_settings)
        ReportUnsaved(this, *m_settings, SetAutoBackupMonths(*m_settings, SpinEdit2->value()));
}

void SystemOptionsWindow::CheckBox2Click()
{
    if (m_settings)
        ReportUnsaved(this, *m_settings, SetDiagnosticLogOn(*m_settings, CheckBox2->isChecked()));
}

void SystemOptionsWindow::closeEvent(QCloseEvent *event)
{
    m_settings.reset();
    QWidget::closeEvent(event);
}
