#include "inventory/blendportiondialog.h"

#include "datalayer/dialogs.h"
#include "datalayer/formparts.h"
#include "datalayer/guards.h"
#include "datalayer/labelededit.h"
#include "datalayer/numbertext.h"
#include "datalayer/sysfun.h"
#include "inventory/blendstatements.h"
#include "inventory/inventoryscreen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

BlendPortionDialog *g_blendPortionDialog = nullptr;

BlendPortionDialog::BlendPortionDialog(QWidget *parent) : QWidget(parent)
{
    // Hidden and offered again for every lot, centred each time it shows.
    MakeToolWindow(this, "Form_bcadd", QStringLiteral("配茶"), {220, 150},
                   {.utility = true, .fixedSize = true, .destroyedWhenClosed = false});
    LabeledEdit1 = MakeField(this, "LabeledEdit1", QStringLiteral("库存编号："), 10, true, {}, 204);
    LabeledEdit2 = MakeField(this, "LabeledEdit2", QStringLiteral("成本单价："), 41, true, QStringLiteral("0"), 204);
    LabeledEdit4 = MakeField(this, "LabeledEdit4", QStringLiteral("加入重量："), 72, true, QStringLiteral("0"), 204);
    SetTextColour(LabeledEdit4->EditLabel(), Qt::red);
    Button1 = MakeButton(this, "Button1", QStringLiteral("加入"), {70, 110, 80, 30});
    connect(Button1, &QPushButton::clicked, this, &BlendPortionDialog::Button1Click);
    // Enter in any box presses "加入", as a dialog's default button answers Enter.
    for (LabeledEdit *e : {LabeledEdit1, LabeledEdit2, LabeledEdit4})
        connect(e->Edit(), &QLineEdit::returnPressed, Button1, &QPushButton::click);
    PrepareLabels(this);
}

BlendPortionDialog::~BlendPortionDialog()
{
    if (g_blendPortionDialog == this)
        g_blendPortionDialog = nullptr;
}

void BlendPortionDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_maximum = LabeledEdit4->text();
    CentreOnScreen(this);
}

void BlendPortionDialog::Offer(const QString &lot, const QString &price, const QString &remaining)
{
    LabeledEdit1->setText(lot);
    LabeledEdit2->setText(price);
    LabeledEdit4->setText(remaining);
    // A dialog that is open already gets no new show event, so the new lot's limit is taken here.
    m_maximum = remaining;
    show();
    raise();
    // What is typed next belongs here: the cost price when the lot has none, else the weight.
    activateWindow();
    LabeledEdit *next = price.isEmpty() || price == QStringLiteral("0") ? LabeledEdit2 : LabeledEdit4;
    next->Edit()->setFocus();
    next->Edit()->selectAll();
}

void BlendPortionDialog::Button1Click()
{
    Guarded(this, [this] {
        const QString lot = LabeledEdit1->text(), price = LabeledEdit2->text(), weight = LabeledEdit4->text();
        const PortionCheck check = CheckPortion(lot, price, weight, m_maximum);
        switch (check.verdict) {
        case PortionVerdict::Refused:
            Dialogs::Notice(this, check.problem);
            return;
        case PortionVerdict::TooHeavy:
            LabeledEdit4->setText(m_maximum);
            Dialogs::Notice(this, check.problem);
            return;
        case PortionVerdict::Add:
            break;
        }
        if (!g_inventoryScreen)
            return;
        const double w = StrToFloat(weight), p = StrToFloat(price);
        const BlendTotals t = AddPortion(
            {g_inventoryScreen->LabeledEdit6->text(), g_inventoryScreen->LabeledEdit9->text(), g_inventoryScreen->LabeledEdit4->text()}, w, p);
        g_inventoryScreen->LabeledEdit6->setText(t.weight);
        g_inventoryScreen->LabeledEdit9->setText(t.amount);
        g_inventoryScreen->LabeledEdit4->setText(t.unitPrice);
        new QTreeWidgetItem(g_inventoryScreen->ListView1, {lot, weight.trimmed(), price.trimmed(), PortionAmount(w, p)});
        hide();
    });
}
