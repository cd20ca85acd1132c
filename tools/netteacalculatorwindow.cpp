/*
 * Builds the net tea ratio calculator window with supplier and variety choices, an average-yield
 * note, weight and price inputs, an editable ratio box and two result fields. The supplier and
 * variety lists are filled from the database on the first show. Changing either choice runs
 * OfferAverageYield, which puts that pair's average yield first in the ratio box. The "=" button,
 * or Enter in any input, copies every box into NetTeaBoxes and runs CalculateNetTea, then writes
 * the two results back. Closing re-enables the main window, and destruction clears the global
 * pointer if it points here.
 */
#include "tools/netteacalculatorwindow.h"

#include "datalayer/clientstate.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "widgets/labelededit.h"
#include "widgets/labelfor.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "inventory/cleaning.h"
#include "tools/nettearatio.h"
#include "widgets/formpreparation.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// Points at the open calculator; the destructor resets it only when it still refers to that
// instance.
NetTeaCalculatorWindow *g_netTeaCalculatorWindow = nullptr;

NetTeaCalculatorWindow::NetTeaCalculatorWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, "Form_jcl", QStringLiteral("净茶率计算工具"), {334, 300}, {.fixedSize = true});

    supplierCombo = MakeChoice(this, "ComboBox1", QStringLiteral("供应商："), 12, {}, {});
    supplierCombo->setGeometry(82, 12, 146, 26);
    varietyCombo = MakeChoice(this, "ComboBox2", QStringLiteral("品种："), 46, {}, {});
    varietyCombo->setGeometry(82, 46, 146, 26);
    averageYieldLabel = new QLabel(this);
    averageYieldLabel->setObjectName(QStringLiteral("Label7"));
    averageYieldLabel->setGeometry(8, 76, 318, 20);
    const int top = 100;
    totalWeightEdit = MakeField(this, "LabeledEdit7", QStringLiteral("总重量："), top, true, {}, 220);
    rawPriceEdit = MakeField(this, "LabeledEdit1", QStringLiteral("毛茶价："), top + 34, true, QStringLiteral("150"), 220);

    netRatioLabel = new QLabel(QStringLiteral("净茶率："), this);
    netRatioLabel->setObjectName(QStringLiteral("Label6"));
    netRatioLabel->setGeometry(8, top + 68, 70, 26);
    netRatioCombo = new QComboBox(this);
    netRatioCombo->setObjectName(QStringLiteral("ComboBox6"));
    netRatioCombo->setEditable(true);
    // Typed ratios such as "82.5%" must include "%"; CalculateNetTea reads a ratio without one as
    // empty.
    netRatioCombo->setInsertPolicy(QComboBox::NoInsert); // a typed ratio is used, not added to the list
    netRatioCombo->addItems(kNetTeaRatios);
    netRatioCombo->setCurrentText(QStringLiteral("80%"));
    netRatioCombo->setGeometry(82, top + 68, 146, 26);
    LabelFor(netRatioLabel, netRatioCombo);

    // The visible text is only "=", so the accessible name gives the button a spoken name.
    calculateButton = MakeToolButton(this, "SpeedButton1", QStringLiteral("="), {236, top + 68, 28, 26});
    calculateButton->setAccessibleName(QStringLiteral("计算"));

    netWeightEdit = MakeField(this, "LabeledEdit8", QStringLiteral("净茶重："), top + 118, false, {}, 220);
    netPriceEdit = MakeField(this, "LabeledEdit6", QStringLiteral("净茶价："), top + 152, false, {}, 220);

    connect(calculateButton, &QToolButton::clicked, this, &NetTeaCalculatorWindow::calculateClicked);
    // At the counter Enter in any input gives the answer.
    for (QLineEdit *input : {totalWeightEdit->Edit(), rawPriceEdit->Edit(), netRatioCombo->lineEdit()})
        connect(input, &QLineEdit::returnPressed, calculateButton, &QToolButton::click);
    PrepareLabels(this);

    // Both choices are needed for a lookup, so a change to either one re-runs the offer.
    connect(supplierCombo, &QComboBox::currentTextChanged, this, &NetTeaCalculatorWindow::OfferAverageYield);
    connect(varietyCombo, &QComboBox::currentTextChanged, this, &NetTeaCalculatorWindow::OfferAverageYield);
    OnFirstShow(this, [this] {
        // With no data module the lists stay empty and no query runs.
        if (!g_dataModule)
            return;
        Guarded(this, [this] {
            Query q(&g_dataModule->connection, QStringLiteral("CalculatorChoices"));
            FillChoice(supplierCombo, &q, QStringLiteral("select 名称 from 通讯管理 where 类型='供应商'"));
            FillChoice(varietyCombo, &q, QStringLiteral("select 品种 from 品种管理"));
        });
        // Nothing chosen yet: the fixed list's 80% stays the first offer until a tea is named.
        supplierCombo->setCurrentIndex(-1);
        varietyCombo->setCurrentIndex(-1);
    });
}

void NetTeaCalculatorWindow::OfferAverageYield()
{
    // Items holding true under UserRole are earlier averages; removing from the end keeps the
    // remaining indexes valid, and the fixed percentages carry no data, so they stay.
    for (int i = netRatioCombo->count() - 1; i >= 0; --i)
        if (netRatioCombo->itemData(i, Qt::UserRole).toBool())
            netRatioCombo->removeItem(i);
    // Cleared first, so an emptied choice leaves no stale note behind.
    averageYieldLabel->clear();
    const QString supplier = supplierCombo->currentText().trimmed(), variety = varietyCombo->currentText().trimmed();
    if (!g_dataModule || supplier.isEmpty() || variety.isEmpty())
        return;
    Guarded(this, [&] {
        const AverageYield average = AverageYieldOf(g_dataModule->connection, supplier, variety);
        averageYieldLabel->setText(AverageYieldNote(average));
        // With no cleanings the note is still shown but no ratio is offered.
        if (average.cleanings == 0)
            return;
        // The third argument stores true under UserRole, which marks this item for removal on the
        // next change; its tooltip repeats the note.
        netRatioCombo->insertItem(0, YieldAsPercent(average.yield), true);
        netRatioCombo->setItemData(0, averageYieldLabel->text(), Qt::ToolTipRole);
        // Selecting index 0 makes the average the ratio the next calculation uses.
        netRatioCombo->setCurrentIndex(0);
    });
}

NetTeaCalculatorWindow::~NetTeaCalculatorWindow()
{
    if (g_netTeaCalculatorWindow == this)
        g_netTeaCalculatorWindow = nullptr;
}

void NetTeaCalculatorWindow::calculateClicked()
{
    // The current results go in too; CalculateNetTea leaves a result unchanged when its input is
    // empty. For example, a weight of 100 at "80%" gives 80, and a price of 150 gives 187.5.
    NetTeaBoxes boxes{totalWeightEdit->text(), rawPriceEdit->text(), netRatioCombo->currentText(), netWeightEdit->text(),
                      netPriceEdit->text()};
    // CalculateNetTea assigns boxes only after both results succeed, so if it throws, boxes still
    // holds the texts read above.
    Guarded(this, [&boxes] { CalculateNetTea(boxes); });
    netWeightEdit->setText(boxes.netWeight);
    netPriceEdit->setText(boxes.netPrice);
}

void NetTeaCalculatorWindow::closeEvent(QCloseEvent *event)
{
    // The main window stays disabled while the calculator is open; it is re-enabled before the
    // normal close handling.
    if (QWidget *main = Client().mainWindow)
        main->setEnabled(true);
    QWidget::closeEvent(event);
}
