/*
 * Builds and drives the system options window. The constructor lays out the skin list, the backup
 * and log options, and tabs for receipt printing, labels, members and the scale, then connects
 * each control to a handler. FormShow runs on the first show: it opens config.ini from the data
 * folder into m_settings and fills the controls from it with their change signals blocked, so
 * showing values writes nothing. Each handler then writes one setting through m_settings and
 * passes the setter's result to ReportUnsaved. Closing drops m_settings, and after that the
 * handlers write nothing.
 */
#include "maintenance/systemoptionswindow.h"

#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "datalayer/inifile.h"
#include "widgets/labelfor.h"
#include "datalayer/programfolder.h"
#include "datalayer/settings.h"
#include "maintenance/scalepage.h"
#include "maintenance/skin.h"
#include "maintenance/unsaved.h"
#include "printing/receiptoptions.h"
#include "labels/labeloptions.h"
#include "members/memberoptions.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

// Points at the open window, if any; the destructor clears it only when it still names this
// window.
SystemOptionsWindow *g_systemOptionsWindow = nullptr;

SystemOptionsWindow::SystemOptionsWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, "Form_config", QStringLiteral("系统选项"), {331, 369});

    optionTabs = new QTabWidget(this);
    optionTabs->setObjectName(QStringLiteral("PageControl1"));
    skinPage = new QWidget();
    skinPage->setObjectName(QStringLiteral("TabSheet1"));
    optionsPage = new QWidget();
    optionsPage->setObjectName(QStringLiteral("TabSheet2"));
    optionTabs->addTab(skinPage, QStringLiteral("皮肤选择"));
    optionTabs->addTab(optionsPage, QStringLiteral("选项设置"));
    optionTabs->addTab(new ReceiptOptionsPage(), QStringLiteral("小票打印"));
    optionTabs->addTab(new LabelOptionsPage(), QStringLiteral("标签"));
    optionTabs->addTab(new MemberOptionsPage(), QStringLiteral("会员"));

    auto *skins = new QGroupBox(QStringLiteral("界面皮肤选择"), skinPage);
    skinList = new QListWidget(skins);
    skinList->setObjectName(QStringLiteral("ListBox1"));
    skinList->setAccessibleName(skins->title());
    (new QVBoxLayout(skins))->addWidget(skinList);
    (new QVBoxLayout(skinPage))->addWidget(skins);

    auto *options = new QGroupBox(optionsPage);
    backupOnExitCheck = new QCheckBox(QStringLiteral("退出时自动备份数据库"), options);
    backupOnExitCheck->setObjectName(QStringLiteral("CheckBox1"));
    backupOnExitCheck->setAccessibleName(backupOnExitCheck->text());
    diagnosticLogCheck = new QCheckBox(QStringLiteral("自动记录日志"), options);
    diagnosticLogCheck->setObjectName(QStringLiteral("CheckBox2"));
    diagnosticLogCheck->setAccessibleName(diagnosticLogCheck->text());
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(backupOnExitCheck);
    auto *keeping = new QFormLayout();
    // Creates a labelled spin box in the keeping form, bounded by the setting range's low and
    // high, so a value outside that range cannot be entered.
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
    backupDaysSpin = makeSpin("SpinEdit1", QStringLiteral("每日自动备份保留天数："), AutoBackupDaysRange);
    backupMonthsSpin = makeSpin("SpinEdit2", QStringLiteral("每月自动备份保留月数："), AutoBackupMonthsRange);
    optionsLayout->addLayout(keeping);
    optionsLayout->addWidget(diagnosticLogCheck);
    optionsLayout->addStretch(1);
    (new QVBoxLayout(optionsPage))->addWidget(options);

    TabSheet_scale = new ScalePage();
    optionTabs->addTab(TabSheet_scale, QStringLiteral("电子秤"));

    (new QVBoxLayout(this))->addWidget(optionTabs);
    skinList->setFocus();

    // currentRowChanged reports -1 when the list has no current row; only a real row is taken as a
    // skin choice.
    connect(skinList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            skinSelected();
    });
    connect(backupOnExitCheck, &QCheckBox::clicked, this, &SystemOptionsWindow::backupOnExitClicked);
    connect(backupDaysSpin, &QSpinBox::valueChanged, this, &SystemOptionsWindow::backupDaysChanged);
    connect(backupMonthsSpin, &QSpinBox::valueChanged, this, &SystemOptionsWindow::backupMonthsChanged);
    connect(diagnosticLogCheck, &QCheckBox::clicked, this, &SystemOptionsWindow::diagnosticLogClicked);
    // FormShow needs every widget above, so it is hooked up last and runs when the window first
    // appears.
    OnFirstShow(this, [this] { FormShow(); });
}

SystemOptionsWindow::~SystemOptionsWindow()
{
    if (g_systemOptionsWindow == this)
        g_systemOptionsWindow = nullptr;
}

void SystemOptionsWindow::FormShow()
{
    // A fresh IniFile on each FormShow; every handler checks it first, so a signal arriving before
    // this line or after closeEvent changes nothing.
    m_settings = std::make_unique<IniFile>(DataPath(QStringLiteral("config.ini")));
    backupOnExitCheck->setChecked(BackupOnExit(*m_settings));
    TabSheet_scale->Load();
    // Each spin gets its stored value with its own signals blocked; otherwise setValue would fire
    // valueChanged and write the value straight back as if the user had changed it.
    for (auto [spin, value] : {std::pair{backupDaysSpin, AutoBackupDays(*m_settings)}, {backupMonthsSpin, AutoBackupMonths(*m_settings)}}) {
        const QSignalBlocker showing(spin);
        spin->setValue(value);
    }
    diagnosticLogCheck->setChecked(DiagnosticLogOn(*m_settings));
    // The skin in use stands selected; selecting it here is not a choice.
    const QSignalBlocker quiet(skinList);
    // The list is rebuilt from the skin files in the program's skins folder; the stored skin name
    // is matched exactly, and if no file has that name no item is made current.
    skinList->clear();
    skinList->addItems(SkinFiles(ProgramPath(QStringLiteral("skins"))));
    const QList<QListWidgetItem *> current = skinList->findItems(SkinFileName(*m_settings), Qt::MatchExactly);
    if (!current.isEmpty())
        skinList->setCurrentItem(current.first());
}

void SystemOptionsWindow::skinSelected()
{
    const QListWidgetItem *item = skinList->currentItem();
    if (!item || !m_settings)
        return;
    const QString path = SkinPath(item->text());
    // The skin is applied before it is stored: when the file cannot be read, an error is shown and
    // config.ini keeps the previous skin name.
    if (!ApplySkin(path)) {
        Dialogs::ShowError(this, QStringLiteral("无法读取皮肤文件: ") + path);
        return;
    }
    ReportUnsaved(this, *m_settings, SetSkinFileName(*m_settings, item->text()));
}

void SystemOptionsWindow::backupOnExitClicked()
{
    if (m_settings)
        ReportUnsaved(this, *m_settings, SetBackupOnExit(*m_settings, backupOnExitCheck->isChecked()));
}

void SystemOptionsWindow::backupDaysChanged()
{
    if (m_settings)
        ReportUnsaved(this, *m_settings, SetAutoBackupDays(*m_settings, backupDaysSpin->value()));
}

void SystemOptionsWindow::backupMonthsChanged()
{
    if (m_settings)
        ReportUnsaved(this, *m_settings, SetAutoBackupMonths(*m_settings, backupMonthsSpin->value()));
}

void SystemOptionsWindow::diagnosticLogClicked()
{
    if (m_settings)
        ReportUnsaved(this, *m_settings, SetDiagnosticLogOn(*m_settings, diagnosticLogCheck->isChecked()));
}

void SystemOptionsWindow::closeEvent(QCloseEvent *event)
{
    // Dropping the settings file here makes later signals from the controls do nothing until
    // FormShow runs again.
    m_settings.reset();
    QWidget::closeEvent(event);
}
