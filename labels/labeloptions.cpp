/*
 * A settings page whose widgets mirror the 标签 section and the scan rules of the settings file,
 * writing each change as soon as the user makes it. The constructor builds the form, calls load to
 * fill it from the file, and only then connects the signals, so the initial filling writes
 * nothing. Single values go through save; the rules table is backed by m_rules, and every change
 * to it goes through storeRules, which writes the whole list, reads it back and redraws the table.
 * The m_showing flag keeps that redraw from feeding back into ruleEdited through cellChanged.
 */
#include "labels/labeloptions.h"

#include "datalayer/inifile.h"
#include "datalayer/settings.h"
#include "labels/labelsend.h"
#include "labels/labelsettings.h"
#include "printing/receiptsettings.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/labelfor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>

namespace {
// The column order must match the header labels and the texts array in showRules, whose first five
// entries are indexed by these values; Enabled holds a check box, and ColumnCount sizes the table.
enum RuleColumn { Name, Prefixes, Layout, WeightDecimals, AmountDecimals, Enabled, ColumnCount };
}

LabelOptionsPage::LabelOptionsPage(QWidget *parent)
    : QWidget(parent), m_settings(std::make_unique<IniFile>(ReceiptSettingsFile()))
{
    setObjectName(QStringLiteral("TabSheet_labels"));
    QFormLayout *form = ScrollingForm(this);
    QWidget *panel = form->parentWidget();
    ComboBox_mode = new QComboBox(panel);
    ComboBox_mode->addItems(LabelModeNames());
    AddFormRow(form, QStringLiteral("方式："), ComboBox_mode, "ComboBox_mode");
    Edit_host = new QLineEdit(panel);
    AddFormRow(form, QStringLiteral("地址："), Edit_host, "Edit_host");
    SpinBox_port = new QSpinBox(panel);
    SpinBox_port->setRange(1, 65535);
    AddFormRow(form, QStringLiteral("端口："), SpinBox_port, "SpinBox_port");
    Edit_printer = new QLineEdit(panel);
    Edit_printer->setPlaceholderText(QStringLiteral("空：系统默认打印机"));
    AddFormRow(form, QStringLiteral("打印机："), Edit_printer, "Edit_printer");
    Edit_pdfFolder = new QLineEdit(panel);
    Edit_pdfFolder->setPlaceholderText(QStringLiteral("空：数据目录的 labels"));
    AddFormRow(form, QStringLiteral("PDF目录："), Edit_pdfFolder, "Edit_pdfFolder");
    ComboBox_size = new QComboBox(panel);
    ComboBox_size->addItems(LabelSizeNames());
    AddFormRow(form, QStringLiteral("尺寸(mm)："), ComboBox_size, "ComboBox_size");
    ComboBox_symbology = new QComboBox(panel);
    ComboBox_symbology->addItems({QStringLiteral("EAN-13"), QStringLiteral("Code 128")});
    AddFormRow(form, QStringLiteral("条码："), ComboBox_symbology, "ComboBox_symbology");
    ComboBox_content = new QComboBox(panel);
    ComboBox_content->addItems({QStringLiteral("重量"), QStringLiteral("金额")});
    ComboBox_content->setToolTip(QStringLiteral("EAN-13 中的 5 位数：重量（克）或金额（分）"));
    AddFormRow(form, QStringLiteral("条码内容："), ComboBox_content, "ComboBox_content");
    Edit_prefix = new QLineEdit(panel);
    Edit_prefix->setToolTip(QStringLiteral("本店标签条码的开头，1 到 2 位，以 2 开头（20–29 是店内码）"));
    AddFormRow(form, QStringLiteral("前缀："), Edit_prefix, "Edit_prefix");
    CheckBox_jinLiang = AddFormCheck(form, QStringLiteral("净重同时印斤两"), "CheckBox_jinLiang");
    Button_testLabel = new QPushButton(QStringLiteral("打印测试标签"), panel);
    Button_testLabel->setObjectName(QStringLiteral("Button_testLabel"));
    form->addRow(Button_testLabel);

    auto *rulesCaption = new QLabel(QStringLiteral("扫码规则（从上到下，先符合者为准）："), panel);
    form->addRow(rulesCaption);
    Table_rules = new QTableWidget(0, ColumnCount, panel);
    Table_rules->setObjectName(QStringLiteral("Table_rules"));
    Table_rules->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("前缀"), QStringLiteral("格式"),
                                            QStringLiteral("重量小数"), QStringLiteral("金额小数"), QStringLiteral("启用")});
    Table_rules->setToolTip(QStringLiteral("格式：P 前缀，I 货号（标签码），W 重量，A 金额，S 序号，C 校验位"));
    Table_rules->horizontalHeader()->setStretchLastSection(true);
    Table_rules->setMinimumHeight(150);
    LabelFor(rulesCaption, Table_rules);
    form->addRow(Table_rules);
    auto *ruleButtons = new QHBoxLayout;
    Button_ruleUp = new QPushButton(QStringLiteral("上移"), panel);
    Button_ruleUp->setObjectName(QStringLiteral("Button_ruleUp"));
    Button_ruleDown = new QPushButton(QStringLiteral("下移"), panel);
    Button_ruleDown->setObjectName(QStringLiteral("Button_ruleDown"));
    Button_presets = new QPushButton(QStringLiteral("恢复预设"), panel);
    Button_presets->setObjectName(QStringLiteral("Button_presets"));
    for (QPushButton *b : {Button_ruleUp, Button_ruleDown, Button_presets})
        ruleButtons->addWidget(b);
    form->addRow(ruleButtons);

    // Filling the widgets here, before any connect, means the setText and setCurrentIndex calls
    // below cannot trigger a save.
    load();

    // activated fires only on a user's choice, not on setCurrentIndex; the mode is stored as its
    // name, which ReadLabelSettings maps back by its place in LabelModeNames.
    connect(ComboBox_mode, &QComboBox::activated, this, [this] {
        save(LabelKey::Mode, ComboBox_mode->currentText());
        showMode();
    });
    // Each of these is stored as its visible text, which ReadLabelSettings compares against "Code
    // 128", "金额" or the size names; showMode follows, because the symbology decides whether 条码内容
    // is enabled.
    const std::pair<QComboBox *, QString> choices[] = {
        {ComboBox_size, LabelKey::Size}, {ComboBox_symbology, LabelKey::Symbology}, {ComboBox_content, LabelKey::EanContent}};
    for (const auto &[box, key] : choices)
        connect(box, &QComboBox::activated, this, [this, box = box, key = key] {
            save(key, box->currentText());
            showMode();
        });
    // valueChanged fires on every step and typed digit, so each one is written; load blocks this
    // signal while setting the stored port.
    connect(SpinBox_port, &QSpinBox::valueChanged, this, [this](int port) { save(LabelKey::Port, QString::number(port)); });
    const std::pair<QLineEdit *, QString> edits[] = {
        {Edit_host, LabelKey::Host}, {Edit_printer, LabelKey::Printer}, {Edit_pdfFolder, LabelKey::PdfFolder}};
    for (const auto &[edit, key] : edits)
        connect(edit, &QLineEdit::textEdited, this, [this, key = key](const QString &text) { save(key, text.trimmed()); });
    // editingFinished also fires on losing focus with nothing changed, so an unchanged prefix is
    // skipped; a refused one is replaced in the field by the stored prefix before the notice,
    // leaving the file as it was.
    connect(Edit_prefix, &QLineEdit::editingFinished, this, [this] {
        const QString prefix = Edit_prefix->text().trimmed();
        if (prefix == ReadLabelSettings(*m_settings).prefix)
            return;
        if (const QString problem = OwnPrefixProblem(prefix); !problem.isEmpty()) {
            Edit_prefix->setText(ReadLabelSettings(*m_settings).prefix);
            Dialogs::Notice(this, problem);
            return;
        }
        save(LabelKey::Prefix, prefix);
    });
    // Stored as "1" or "0", which ReadLabelSettings reads back with ReadBool.
    connect(CheckBox_jinLiang, &QCheckBox::clicked, this,
            [this](bool on) { save(LabelKey::JinLiang, on ? QStringLiteral("1") : QStringLiteral("0")); });
    connect(Button_testLabel, &QPushButton::clicked, this, &LabelOptionsPage::TestLabelClick);
    // The column is ignored because ruleEdited rereads the whole row; this also fires when the 启用
    // box is toggled and during showRules, where m_showing stops it.
    connect(Table_rules, &QTableWidget::cellChanged, this, [this](int r, int) { ruleEdited(r); });
    connect(Button_ruleUp, &QPushButton::clicked, this, [this] { moveRule(-1); });
    connect(Button_ruleDown, &QPushButton::clicked, this, [this] { moveRule(1); });
    // The presets replace the whole list, dropping any rule the user added.
    connect(Button_presets, &QPushButton::clicked, this, [this] { storeRules(PresetRules()); });
}

LabelOptionsPage::~LabelOptionsPage() = default;

void LabelOptionsPage::load()
{
    const LabelSettings s = ReadLabelSettings(*m_settings);
    // The index cast relies on the mode combo's items being in the same order as LabelMode, as
    // LabelModeNames lists them.
    ComboBox_mode->setCurrentIndex(static_cast<int>(s.mode));
    Edit_host->setText(s.host);
    {
        const QSignalBlocker quiet(SpinBox_port);
        SpinBox_port->setValue(s.port);
    }
    Edit_printer->setText(s.printer);
    Edit_pdfFolder->setText(s.pdfFolder);
    // setCurrentText selects only a listed name; ReadLabelSettings keeps s.size to those names or
    // its default.
    ComboBox_size->setCurrentText(s.size);
    ComboBox_symbology->setCurrentIndex(s.symbology == LabelSymbology::Ean13 ? 0 : 1);
    ComboBox_content->setCurrentIndex(s.content == EanContent::Weight ? 0 : 1);
    Edit_prefix->setText(s.prefix);
    CheckBox_jinLiang->setChecked(s.jinLiang);
    // m_rules must be set before showRules, which draws from it.
    m_rules = ReadScanRules(*m_settings);
    showRules();
    showMode();
}

void LabelOptionsPage::save(const QString &key, const QString &value)
{
    // On failure only an error is shown; the widget keeps the new value while the file keeps the
    // old one.
    if (!m_settings->WriteString(LabelKey::Section, key, value))
        Dialogs::ShowError(this, SettingsNotSaved(*m_settings));
}

void LabelOptionsPage::showMode()
{
    // Same index-to-enum correspondence as in load.
    const auto mode = static_cast<LabelMode>(ComboBox_mode->currentIndex());
    Edit_host->setEnabled(mode == LabelMode::LabelPrinter);
    SpinBox_port->setEnabled(mode == LabelMode::LabelPrinter);
    Edit_printer->setEnabled(mode == LabelMode::SystemPrinter);
    Edit_pdfFolder->setEnabled(mode == LabelMode::Pdf);
    // a Code 128 carries the weight and the serial; only an EAN-13 chooses
    ComboBox_content->setEnabled(ComboBox_symbology->currentIndex() == 0);
}

void LabelOptionsPage::showRules()
{
    // setItem emits cellChanged for every cell; with m_showing set, ruleEdited returns at once
    // instead of reading a half-built row.
    m_showing = true;
    Table_rules->setRowCount(int(m_rules.size()));
    for (int r = 0; r < int(m_rules.size()); ++r) {
        const ScanRule &rule = m_rules[size_t(r)];
        const QString texts[] = {rule.name, rule.prefixes, rule.layout, QString::number(rule.weightDecimals),
                                 QString::number(rule.amountDecimals)};
        // Fills the text columns Name through AmountDecimals from texts, which depends on Name
        // being 0 and the enum's order matching the array.
        for (int c = Name; c < Enabled; ++c)
            Table_rules->setItem(r, c, new QTableWidgetItem(texts[c]));
        auto *enabled = new QTableWidgetItem;
        // Without Qt::ItemIsEditable the 启用 cell can only be checked or unchecked, never typed
        // into.
        enabled->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        enabled->setCheckState(rule.enabled ? Qt::Checked : Qt::Unchecked);
        Table_rules->setItem(r, Enabled, enabled);
    }
    Table_rules->resizeColumnsToContents();
    m_showing = false;
}

void LabelOptionsPage::ruleEdited(int row)
{
    // The row check also covers a cellChanged for a row that m_rules no longer has.
    if (m_showing || row < 0 || row >= int(m_rules.size()))
        return;
    // Every cell has an item, since showRules creates one for each column of each row.
    const auto text = [&](int column) { return Table_rules->item(row, column)->text().trimmed(); };
    bool okW = false, okA = false;
    // The layout is upper-cased so lower-case letters typed in 格式 count as the same codes; a
    // non-number decimal count leaves its ok flag false.
    ScanRule rule{text(Name), text(Prefixes), text(Layout).toUpper(), text(WeightDecimals).toInt(&okW),
                  text(AmountDecimals).toInt(&okA), Table_rules->item(row, Enabled)->checkState() == Qt::Checked};
    // The decimal counts are checked first, so RuleProblem only sees a rule whose numbers parsed;
    // an empty name is refused only when the rest stands.
    QString problem = okW && okA ? RuleProblem(rule) : QStringLiteral("小数位应为数字");
    if (problem.isEmpty() && rule.name.isEmpty())
        problem = QStringLiteral("请给规则起个名称");
    if (!problem.isEmpty()) {
        // Redrawing from m_rules puts the whole row back as it was stored, discarding the edit.
        showRules();
        Dialogs::Notice(this, problem);
        return;
    }
    // Only the edited row is replaced in a copy; m_rules changes only when storeRules reads the
    // file back.
    std::vector<ScanRule> rules = m_rules;
    rules[size_t(row)] = rule;
    storeRules(rules);
}

void LabelOptionsPage::moveRule(int by)
{
    // currentRow is -1 with no selection; moving row 0 up gives to = -1 and the last row down
    // gives to = size, and each returns without a change.
    const int row = Table_rules->currentRow(), to = row + by;
    if (row < 0 || to < 0 || to >= int(m_rules.size()))
        return;
    std::vector<ScanRule> rules = m_rules;
    std::swap(rules[size_t(row)], rules[size_t(to)]);
    storeRules(rules);
    // showRules rebuilds every item, so the selection is put back on the row's new place to allow
    // pressing the same button again.
    Table_rules->setCurrentCell(to, Table_rules->currentColumn());
}

void LabelOptionsPage::storeRules(const std::vector<ScanRule> &rules)
{
    // The file is read back even after a failed write, so the table shows what the file holds
    // rather than what was asked for.
    if (!WriteScanRules(*m_settings, rules))
        Dialogs::ShowError(this, SettingsNotSaved(*m_settings));
    // Reading back also applies ReadScanRules' rules, so storing an empty list shows the presets
    // again.
    m_rules = ReadScanRules(*m_settings);
    showRules();
}

void LabelOptionsPage::TestLabelClick()
{
    // The file is read instead of the widgets; every change is already written, and a refused
    // prefix or rule never reached it.
    const LabelSettings s = ReadLabelSettings(*m_settings);
    if (s.mode == LabelMode::Off) {
        Dialogs::Notice(this, QStringLiteral("请先选择标签的打印方式!"));
        return;
    }
    LabelContent label;
    label.shopName = ReadReceiptSettings(*m_settings).shopName;
    label.variety = QStringLiteral("测试");
    label.lotNumber = QStringLiteral("L0000");
    label.grams = 250;
    label.pricePerKg = 400;
    // The amount comes from the same AmountFen as a real bag's, here for 250 g at 400 a kg.
    label.fen = AmountFen(label.pricePerKg, label.grams);
    label.packed = QDate::currentDate();
    label.shelfLifeMonths = 18;
    label.jinLiang = s.jinLiang;
    label.symbology = s.symbology;
    CodeFields fields;
    fields.grams = label.grams;
    fields.fen = label.fen;
    // Serial 0 marks a test label: SendLabel then does not treat it as counted and reports when it
    // went out.
    fields.serial = 0;
    // The code is composed with the page's own rule, so a scanned test label reads like a real
    // one.
    label.code = ComposeWithRule(s.OwnRule(), fields);
    SendLabel(this, label, s);
}
