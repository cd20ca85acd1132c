/*
 * Builds the 会员 options page from four spin boxes and keeps it tied to the MemberSettings in
 * config.ini. The constructor sets the boxes' ranges and form rows. load then fills them from
 * CurrentMemberSettings with their signals blocked, and only after that are the valueChanged
 * signals wired to save. Each committed change writes all four settings together, with yuan turned
 * into fen. A failed write is reported with the file's name.
 */
#include "members/memberoptions.h"

#include "datalayer/inifile.h"
#include "datalayer/programfolder.h"
#include "members/memberledger.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cmath>

MemberOptionsPage::MemberOptionsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet_members"));
    QFormLayout *form = ScrollingForm(this);
    SpinBox_rate = new QSpinBox(this);
    // setValue clamps to this range, so a rate in config.ini outside 1..100000 shows clamped, and
    // the next save of any box writes the clamped value back.
    SpinBox_rate->setRange(1, 100000);
    SpinBox_rate->setSuffix(QStringLiteral(" 积分抵 1 元"));
    SpinBox_share = new QSpinBox(this);
    SpinBox_share->setRange(0, 100);
    SpinBox_share->setSuffix(QStringLiteral(" %"));
    Edit_registered = new QDoubleSpinBox(this);
    Edit_unregistered = new QDoubleSpinBox(this);
    for (QDoubleSpinBox *box : {Edit_registered, Edit_unregistered}) {
        box->setRange(0, 10000000);
        box->setDecimals(2);
        box->setPrefix(QStringLiteral("¥"));
        // The special text replaces the number only at the minimum, 0, which the settings read as
        // no limit.
        box->setSpecialValueText(QStringLiteral("不限"));
        box->setToolTip(QStringLiteral("充值后的储值余额（本金加赠送）不能超过此数；0 为不限"));
    }
    // With keyboard tracking off, valueChanged fires only when an entry is committed (Enter,
    // arrows or leaving the box), not on each digit, so save does not write config.ini while a
    // number is half typed.
    for (QAbstractSpinBox *box :
         std::initializer_list<QAbstractSpinBox *>{SpinBox_rate, SpinBox_share, Edit_registered, Edit_unregistered})
        box->setKeyboardTracking(false);
    AddFormRow(form, QStringLiteral("积分抵扣比例："), SpinBox_rate, "SpinBox_rate");
    AddFormRow(form, QStringLiteral("积分抵扣上限（占销售金额）："), SpinBox_share, "SpinBox_share");
    AddFormRow(form, QStringLiteral("实名卡储值上限："), Edit_registered, "Edit_registered");
    AddFormRow(form, QStringLiteral("非实名卡储值上限："), Edit_unregistered, "Edit_unregistered");
    // load runs before the connects below, so filling the boxes from the file cannot call save.
    load();
    connect(SpinBox_rate, &QSpinBox::valueChanged, this, &MemberOptionsPage::save);
    connect(SpinBox_share, &QSpinBox::valueChanged, this, &MemberOptionsPage::save);
    connect(Edit_registered, &QDoubleSpinBox::valueChanged, this, &MemberOptionsPage::save);
    connect(Edit_unregistered, &QDoubleSpinBox::valueChanged, this, &MemberOptionsPage::save);
}

void MemberOptionsPage::load()
{
    const MemberSettings s = CurrentMemberSettings();
    // Even without the connects, blocking keeps the four setValue calls from emitting valueChanged
    // while the page fills.
    const QSignalBlocker a(SpinBox_rate), b(SpinBox_share), c(Edit_registered), d(Edit_unregistered);
    SpinBox_rate->setValue(int(s.pointsPerYuanRedeemed));
    SpinBox_share->setValue(s.redeemSharePercent);
    // Fen to yuan for display: 500000 fen shows as ¥5000.00.
    Edit_registered->setValue(double(s.registeredLimitFen) / 100);
    Edit_unregistered->setValue(double(s.unregisteredLimitFen) / 100);
}

void MemberOptionsPage::save()
{
    MemberSettings s;
    s.pointsPerYuanRedeemed = SpinBox_rate->value();
    s.redeemSharePercent = SpinBox_share->value();
    // Rounding rather than truncating the product: ¥4999.99 × 100 may come out a hair under 499999
    // as a double, and llround still gives 499999 fen.
    s.registeredLimitFen = std::llround(Edit_registered->value() * 100);
    s.unregisteredLimitFen = std::llround(Edit_unregistered->value() * 100);
    // Each save opens config.ini of the data folder afresh and writes all four values, not only
    // the one that changed.
    IniFile ini(DataPath(QStringLiteral("config.ini")));
    if (!WriteMemberSettings(ini, s))
        Dialogs::ShowError(this, QStringLiteral("无法保存设置：") + ini.FileName());
}
