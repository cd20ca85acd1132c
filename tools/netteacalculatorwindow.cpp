#include "tools/netteacalculatorwindow.h"

#include "datalayer/clientstate.h"
#include "datalayer/formparts.h"
#include "datalayer/guards.h"
#include "datalayer/labelededit.h"
#include "datalayer/labelfor.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "inventory/cleaning.h"
#include "tools/nettearatio.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

NetTeaCalculatorWindow *g_netTeaCalculatorWindow = nullptr;

NetTeaCalculatorWindow::NetTeaCalculatorWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, "Form_jcl", QStringLiteral("净茶率计算工具"), {334, 300}, {.fixedSize = true});

    ComboBox1 = MakeChoice(this, "ComboBox1", QStringLiteral("供应商："), 12, {}, {});
    ComboBox1->setGeometry(82, 12, 146, 26);
    ComboBox2 = MakeChoice(this, "ComboBox2", QStringLiteral("品种："), 46, {}, {});
    ComboBox2->setGeometry(82, 46, 146, 26);
    Label7 = new QLabel(this);
    Label7->setObjectName(QStringLiteral("Label7"));
    Label7->setGeometry(8, 76, 318, 20);
    const int top = 100;
    LabeledEdit7 = MakeField(this, "LabeledEdit7", QStringLiteral("总重量："), top, true, {}, 220);
    LabeledEdit1 = MakeField(this, "LabeledEdit1", QStringLiteral("毛茶价："), top + 34, true, QStringLiteral("150"), 220);

    Label6 = new QLabel(QStringLiteral("净茶率："), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setGeometry(8, top + 68, 70, 26);
    ComboBox6 = new QComboBox(this);
    ComboBox6->setObjectName(QStringLiteral("ComboBox6"));
    ComboBox6->setEditable(true);
    ComboBox6->setInsertPolicy(QComboBox::NoInsert); // a typed ratio is used, not added to the list
    ComboBox6->addItems(kNetTeaRatios);
    ComboBox6->setCurrentText(QStringLiteral("80%"));
    ComboBox6->setGeometry(82, top + 68, 146, 26);
    LabelFor(Label6, ComboBox6);

    SpeedButton1 = MakeToolButton(this, "SpeedButton1", QStringLiteral("="), {236, top + 68, 28, 26});
    SpeedButton1->setAccessibleName(QStringLiteral("计算"));

    LabeledEdit8 = MakeField(this, "LabeledEdit8", QStringLiteral("净茶重："), top + 118, false, {}, 220);
    LabeledEdit6 = MakeField(this, "LabeledEdit6", QStringLiteral("净茶价："), top + 152, false, {}, 220);

    connect(SpeedButton1, &QToolButton::clicked, this, &NetTeaCalculatorWindow::SpeedButton1Click);
    // At the counter Enter in any input gives the answer.
    for (QLineEdit *input : {LabeledEdit7->Edit(), LabeledEdit1->Edit(), ComboBox6->lineEdit()})
        connect(input, &QLineEdit::returnPressed, SpeedButton1, &QToolButton::click);
    PrepareLabels(this);

    connect(ComboBox1, &QComboBox::currentTextChanged, this, &NetTeaCalculatorWindow::OfferAverageYield);
    connect(ComboBox2, &QComboBox::currentTextChanged, this, &NetTeaCalculatorWindow::OfferAverageYield);
    OnFirstShow(this, [this] {
        if (!g_dataModule)
            return;
        Guarded(this, [this] {
            Query q(&g_dataModule->connection, QStringLiteral("CalculatorChoices"));
            FillChoice(ComboBox1, &q, QStringLiteral("select 名称 from 通讯管理 where 类型='供应商'"));
            FillChoice(ComboBox2, &q, QStringLiteral("select 品种 from 品种管理"));
        });
        // Nothing chosen yet: the fixed list's 80% stays the first offer until a tea is named.
        ComboBox1->setCurrentIndex(-1);
        ComboBox2->setCurrentIndex(-1);
    });
}

void NetTeaCalculatorWindow::OfferAverageYield()
{
    for (int i = ComboBox6->count() - 1; i >= 0; --i)
        if (ComboBox6->itemData(i, Qt::UserRole).toBool())
            ComboBox6->removeItem(i);
    Label7->clear();
    const QString supplier = ComboBox1->currentText().trimmed(), variety = ComboBox2->currentText().trimmed();
    if (!g_dataModule || supplier.isEmpty() || variety.isEmpty())
        return;
    Guarded(this, [&] {
        const AverageYield average = AverageYieldOf(g_dataModule->connection, supplier, variety);
        Label7->setText(AverageYieldNote(average));
        if (average.cleanings == 0)
            return;
        ComboBox6->insertItem(0, YieldAsPercent(average.yield), true);
        ComboBox6->setItemData(0, Label7->text(), Qt::ToolTipRole);
        ComboBox6->setCurrentIndex(0);
    });
}

NetTeaCalculatorWindow::~NetTeaCalculatorWindow()
{
    if (g_netTeaCalculatorWindow == this)
        g_netTeaCalculatorWindow = nullptr;
}

void NetTeaCalculatorWindow::SpeedButton1Click()
{
    NetTeaBoxes boxes{LabeledEdit7->text(), LabeledEdit1->text(), ComboBox6->currentText(), LabeledEdit8->text(),
                      LabeledEdit6->text()};
    Guarded(this, [&boxes] { CalculateNetTea(boxes); });
    LabeledEdit8->setText(boxes.netWeight);
    LabeledEdit6->setText(boxes.netPrice);
}

void NetTeaCalculatorWindow::closeEvent(QCloseEvent *event)
{
    if (QWidget *main = Client().mainWindow)
        main->setEnabled(true);
    QWidget::closeEvent(event);
}
