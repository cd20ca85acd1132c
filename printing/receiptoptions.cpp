/*
 * A settings page for the receipt printer, covering mode, connection, paper width, shop texts and
 * two switches. load fills the controls from the receipt settings file. Each control writes its
 * own key back as soon as the user changes it, and a failed write shows an error. The mode decides
 * which connection fields are enabled, and the test button reads the saved settings again and
 * sends a test page.
 */
#include "printing/receiptoptions.h"

#include "widgets/dialogs.h"
#include "datalayer/inifile.h"
#include "widgets/formparts.h"
#include "datalayer/settings.h"
#include "printing/receiptdoc.h"
#include "printing/receiptsend.h"
#include "printing/receiptsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

ReceiptOptionsPage::ReceiptOptionsPage(QWidget *parent)
    : QWidget(parent), m_settings(std::make_unique<IniFile>(ReceiptSettingsFile()))
{
    setObjectName(QStringLiteral("TabSheet_receipt"));
    QFormLayout *form = ScrollingForm(this);
    QWidget *panel = form->parentWidget();
    ComboBox_mode = new QComboBox(panel);
    ComboBox_mode->addItems(ReceiptModeNames());
    AddFormRow(form, QStringLiteral("方式："), ComboBox_mode, "ComboBox_mode");
    Edit_host = new QLineEdit(panel);
    AddFormRow(form, QStringLiteral("地址："), Edit_host, "Edit_host");
    SpinBox_port = new QSpinBox(panel);
    SpinBox_port->setRange(1, 65535);
    AddFormRow(form, QStringLiteral("端口："), SpinBox_port, "SpinBox_port");
    Edit_device = new QLineEdit(panel);
    Edit_device->setPlaceholderText(QStringLiteral("/dev/usb/lp0"));
    AddFormRow(form, QStringLiteral("设备："), Edit_device, "Edit_device");
    ComboBox_paper = new QComboBox(panel);
    ComboBox_paper->addItems({QStringLiteral("58"), QStringLiteral("80")});
    AddFormRow(form, QStringLiteral("纸宽(mm)："), ComboBox_paper, "ComboBox_paper");
    Edit_shopName = new QLineEdit(panel);
    AddFormRow(form, QStringLiteral("店名："), Edit_shopName, "Edit_shopName");
    Edit_address = new QLineEdit(panel);
    AddFormRow(form, QStringLiteral("店址："), Edit_address, "Edit_address");
    Edit_phone = new QLineEdit(panel);
    AddFormRow(form, QStringLiteral("电话："), Edit_phone, "Edit_phone");
    Edit_footer = new QLineEdit(panel);
    AddFormRow(form, QStringLiteral("页脚："), Edit_footer, "Edit_footer");
    CheckBox_afterSale = AddFormCheck(form, QStringLiteral("出售后打印小票"), "CheckBox_afterSale");
    CheckBox_drawer = AddFormCheck(form, QStringLiteral("出售时打开钱箱"), "CheckBox_drawer");
    Button_testPage = new QPushButton(QStringLiteral("打印测试页"), panel);
    Button_testPage->setObjectName(QStringLiteral("Button_testPage"));
    form->addRow(Button_testPage);

    // Runs before the connections below; setValue fires valueChanged, which would otherwise write
    // every loaded value straight back.
    load();

    // activated fires only on the user's choice, never on setCurrentIndex in load.
    connect(ComboBox_mode, &QComboBox::activated, this, [this] {
        save(ReceiptKey::Mode, ComboBox_mode->currentText());
        showMode();
    });
    connect(ComboBox_paper, &QComboBox::activated, this,
            [this] { save(ReceiptKey::PaperWidth, ComboBox_paper->currentText()); });
    connect(SpinBox_port, &QSpinBox::valueChanged, this,
            [this](int port) { save(ReceiptKey::Port, QString::number(port)); });
    const std::pair<QLineEdit *, QString> edits[] = {
        {Edit_host, ReceiptKey::Host},          {Edit_device, ReceiptKey::Device},
        {Edit_shopName, ReceiptKey::ShopName},  {Edit_address, ReceiptKey::ShopAddress},
        {Edit_phone, ReceiptKey::Phone},        {Edit_footer, ReceiptKey::Footer}};
    for (const auto &[edit, key] : edits)
        connect(edit, &QLineEdit::textEdited, this, [this, key = key](const QString &text) { save(key, text.trimmed()); });
    connect(CheckBox_afterSale, &QCheckBox::clicked, this,
            [this](bool on) { save(ReceiptKey::PrintAfterSale, on ? QStringLiteral("1") : QStringLiteral("0")); });
    connect(CheckBox_drawer, &QCheckBox::clicked, this,
            [this](bool on) { save(ReceiptKey::Drawer, on ? QStringLiteral("1") : QStringLiteral("0")); });
    connect(Button_testPage, &QPushButton::clicked, this, &ReceiptOptionsPage::TestPageClick);
}

ReceiptOptionsPage::~ReceiptOptionsPage() = default;

void ReceiptOptionsPage::load()
{
    const ReceiptSettings s = ReadReceiptSettings(*m_settings);
    // The combo index and ReceiptMode convert both ways, so the combo's names must stay in the
    // enum's order.
    ComboBox_mode->setCurrentIndex(static_cast<int>(s.mode));
    Edit_host->setText(s.host);
    SpinBox_port->setValue(s.port);
    Edit_device->setText(s.device);
    // A non-editable combo only selects a matching item, so a width other than 58 or 80 leaves the
    // selection unchanged.
    ComboBox_paper->setCurrentText(QString::number(s.paperWidth));
    Edit_shopName->setText(s.shopName);
    Edit_address->setText(s.shopAddress);
    Edit_phone->setText(s.phone);
    Edit_footer->setText(s.footer);
    CheckBox_afterSale->setChecked(s.printAfterSale);
    CheckBox_drawer->setChecked(s.drawer);
    showMode();
}

void ReceiptOptionsPage::save(const QString &key, const QString &value)
{
    if (!WriteReceiptSetting(*m_settings, key, value))
        Dialogs::ShowError(this, SettingsNotSaved(*m_settings));
}

void ReceiptOptionsPage::showMode()
{
    // Fields the chosen mode does not use are disabled rather than cleared, so their saved values
    // stay.
    const auto mode = static_cast<ReceiptMode>(ComboBox_mode->currentIndex());
    Edit_host->setEnabled(mode == ReceiptMode::Network);
    SpinBox_port->setEnabled(mode == ReceiptMode::Network);
    // 设备 names a device file, or for the system's printers one of them (empty: the default).
    Edit_device->setEnabled(mode == ReceiptMode::Device || mode == ReceiptMode::SystemPrinter);
}

void ReceiptOptionsPage::TestPageClick()
{
    // Reads the file rather than the controls; the two match because every change is saved as it
    // is made.
    const ReceiptSettings s = ReadReceiptSettings(*m_settings);
    if (s.mode == ReceiptMode::Off) {
        Dialogs::Notice(this, QStringLiteral("请先选择小票的打印方式!"));
        return;
    }
    SendReceipt(this, TestPageDoc(s, QDateTime::currentDateTime()), s, ReceiptKind::TestPage);
}
