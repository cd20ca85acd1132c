/*
 * Adds one lot's portion to the blend being composed on the inventory screen and writes nothing to
 * the database. Offer fills the three boxes, takes the lot's remaining weight as the limit, shows
 * the dialog and puts the cursor where typing goes next. showEvent takes the limit again from the
 * weight box each time the hidden window is shown. On "加入", addClicked checks the texts with
 * CheckPortion, folds the portion into the screen's three total fields with AddPortion, appends a
 * row to its portion list, tells the screen and hides.
 */
#include "inventory/blendportiondialog.h"

#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "widgets/labelededit.h"
#include "datalayer/numbertext.h"
#include "datalayer/sysfun.h"
#include "inventory/blendstatements.h"
#include "inventory/inventoryscreen.h"
#include "widgets/formpreparation.h"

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
    lotNumberEdit = MakeField(this, "LabeledEdit1", QStringLiteral("库存编号："), 10, true, {}, 204);
    // Price and weight start as "0"; a price still "0" when offered sends the cursor to the price
    // box.
    costPriceEdit = MakeField(this, "LabeledEdit2", QStringLiteral("成本单价："), 41, true, QStringLiteral("0"), 204);
    weightEdit = MakeField(this, "LabeledEdit4", QStringLiteral("加入重量："), 72, true, QStringLiteral("0"), 204);
    SetTextColour(weightEdit->EditLabel(), Qt::red);
    addButton = MakeButton(this, "Button1", QStringLiteral("加入"), {70, 110, 80, 30});
    connect(addButton, &QPushButton::clicked, this, &BlendPortionDialog::addClicked);
    // Enter in any box presses "加入", as a dialog's default button answers Enter.
    for (LabeledEdit *e : {lotNumberEdit, costPriceEdit, weightEdit})
        connect(e->Edit(), &QLineEdit::returnPressed, addButton, &QPushButton::click);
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
    // The limit is whatever the weight box holds when the window shows; Offer fills that box
    // before calling show, so a first showing takes the lot's remaining weight.
    m_maximum = weightEdit->text();
    CentreOnScreen(this);
}

void BlendPortionDialog::Offer(const QString &lot, const QString &price, const QString &remaining)
{
    lotNumberEdit->setText(lot);
    costPriceEdit->setText(price);
    weightEdit->setText(remaining);
    // A dialog that is open already gets no new show event, so the new lot's limit is taken here.
    m_maximum = remaining;
    show();
    raise();
    // What is typed next belongs here: the cost price when the lot has none, else the weight.
    activateWindow();
    // Only an empty text or exactly "0" counts as no price: "0.0" sends the cursor to the weight
    // box.
    LabeledEdit *next = price.isEmpty() || price == QStringLiteral("0") ? costPriceEdit : weightEdit;
    next->Edit()->setFocus();
    next->Edit()->selectAll();
}

void BlendPortionDialog::addClicked()
{
    // The early returns below leave only the callback, and the dialog stays open for another try.
    Guarded(this, [this] {
        const QString lot = lotNumberEdit->text(), price = costPriceEdit->text(), weight = weightEdit->text();
        const PortionCheck check = CheckPortion(lot, price, weight, m_maximum);
        switch (check.verdict) {
        case PortionVerdict::Refused:
            Dialogs::Notice(this, check.problem);
            return;
        case PortionVerdict::TooHeavy:
            // The box is set back to the limit before the notice, so a limit of "3.5" and a typed
            // "5" leave "3.5" and say "加入重量不能大于剩余重量3.5Kg!".
            weightEdit->setText(m_maximum);
            Dialogs::Notice(this, check.problem);
            return;
        case PortionVerdict::Add:
            break;
        }
        // With no inventory screen a valid portion goes nowhere, and the dialog stays open.
        if (!g_inventoryScreen)
            return;
        const double w = StrToFloat(weight), p = StrToFloat(price);
        // The totals are read back from the screen's fields each time, so a total the clerk typed
        // there is summed with the new portion too.
        const BlendTotals t = AddPortion(
            {g_inventoryScreen->blendWeightEdit->text(), g_inventoryScreen->blendTotalEdit->text(), g_inventoryScreen->costPriceEdit->text()}, w, p);
        g_inventoryScreen->blendWeightEdit->setText(t.weight);
        g_inventoryScreen->blendTotalEdit->setText(t.amount);
        g_inventoryScreen->costPriceEdit->setText(t.unitPrice);
        // The row keeps the typed texts trimmed and its amount from the converted numbers: 2 kg at
        // 150 gives the amount "300".
        new QTreeWidgetItem(g_inventoryScreen->portionList, {lot, weight.trimmed(), price.trimmed(), PortionAmount(w, p)});
        g_inventoryScreen->portionsChanged();
        // Hidden, not closed, so the same dialog is offered again for the next lot.
        hide();
    });
}
