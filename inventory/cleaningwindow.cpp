/*
 * A tool window that cleans part of one raw lot into a new net lot. Offer loads the lot's number,
 * variety, supplier, remaining weight and raw price by its key, proposes a net lot number and
 * shows that supplier's and variety's average yield. ShowYield reworks the yield and net price
 * line whenever either typed weight changes. cleanClicked checks the typed texts, asks for
 * confirmation, runs CleanRawTea in one transaction, emits Cleaned with the new lot's key and
 * closes. g_cleaningWindow points to the one open window until it is destroyed.
 */
#include "inventory/cleaningwindow.h"

#include "datalayer/clientstate.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "widgets/labelededit.h"
#include "datalayer/numbertext.h"
#include "widgets/numerickeyfilter.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "datalayer/transaction.h"
#include "inventory/cleaning.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CleaningWindow *g_cleaningWindow = nullptr;

CleaningWindow::CleaningWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, QStringLiteral("Form_kcjg"), QStringLiteral("毛茶加工"), {300, 420}, {.fixedSize = true});
    int top = 10;
    const int step = 31;
    // Fields are stacked 31 px apart; each later call adds the step to top before placing its
    // field.
    rawLotNumberEdit = MakeField(this, "LabeledEdit1", QStringLiteral("毛茶编号："), top, false, {}, 284);
    varietyEdit = MakeField(this, "LabeledEdit2", QStringLiteral("品种："), top += step, false, {}, 284);
    supplierEdit = MakeField(this, "LabeledEdit3", QStringLiteral("供应商："), top += step, false, {}, 284);
    remainingEdit = MakeField(this, "LabeledEdit4", QStringLiteral("剩余重量："), top += step, false, {}, 284);
    rawPriceEdit = MakeField(this, "LabeledEdit5", QStringLiteral("毛茶价："), top += step, false, {}, 284);
    rawWeightEdit = MakeField(this, "LabeledEdit6", QStringLiteral("毛茶重量："), top += step, true, {}, 284);
    netWeightEdit = MakeField(this, "LabeledEdit7", QStringLiteral("净茶重量："), top += step, true, {}, 284);
    netLotNumberEdit = MakeField(this, "LabeledEdit8", QStringLiteral("净茶编号："), top += step, true, {}, 284);
    salePriceEdit = MakeField(this, "LabeledEdit9", QStringLiteral("销售单价："), top += step, true, {}, 284);
    // The net lot number gets no numeric filter because a lot number is text.
    for (LabeledEdit *e : {rawWeightEdit, netWeightEdit, salePriceEdit})
        InstallNumericFilter(e->Edit());
    for (LabeledEdit *e : {rawWeightEdit, netWeightEdit})
        SetTextColour(e, Qt::red);
    yieldLabel = new QLabel(this);
    yieldLabel->setObjectName(QStringLiteral("Label1"));
    yieldLabel->setGeometry(8, top += step + 2, 284, 22);
    averageYieldLabel = new QLabel(this);
    averageYieldLabel->setObjectName(QStringLiteral("Label2"));
    averageYieldLabel->setGeometry(8, top += 24, 284, 22);
    averageYieldLabel->setWordWrap(true);
    cleanButton = MakeButton(this, "Button1", QStringLiteral("加工(&J)"), {40, top += 40, 100, 30});
    cancelButton = MakeButton(this, "Button2", QStringLiteral("取消"), {160, top, 100, 30});
    connect(cleanButton, &QPushButton::clicked, this, &CleaningWindow::cleanClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QWidget::close);
    // Both weights re-run ShowYield on every keystroke, so the yield line always matches what is
    // typed.
    for (LabeledEdit *e : {rawWeightEdit, netWeightEdit})
        connect(e->Edit(), &QLineEdit::textChanged, this, &CleaningWindow::ShowYield);
    PrepareLabels(this);
}

CleaningWindow::~CleaningWindow()
{
    // The global is cleared only while it still points to this window, so a newer window's pointer
    // is left alone.
    if (g_cleaningWindow == this)
        g_cleaningWindow = nullptr;
}

void CleaningWindow::Offer(qint64 lotId)
{
    // Kept for cleanClicked, which sends this key to CleanRawTea even if the lookup below finds
    // nothing.
    m_lotId = lotId;
    Guarded(this, [this] {
        Query q(&g_dataModule->connection, QStringLiteral("CleaningLot"));
        q.Reopen(QStringLiteral("Select 编号, 品种, 供应商, 剩余重量, 毛茶价 From 库存管理 Where ID = ") + QString::number(m_lotId));
        const std::pair<LabeledEdit *, const char *> fields[] = {
            {rawLotNumberEdit, "编号"}, {varietyEdit, "品种"}, {supplierEdit, "供应商"}, {remainingEdit, "剩余重量"}, {rawPriceEdit, "毛茶价"}};
        for (const auto &[edit, column] : fields)
            edit->setText(q.IsEmpty() ? QString() : q.FieldByName(QString::fromUtf8(column)).AsString());
        // The proposed net number is the raw number with "J" appended, e.g. "M101" gives "M101J";
        // an empty raw number proposes nothing.
        netLotNumberEdit->setText(rawLotNumberEdit->text().isEmpty() ? QString() : rawLotNumberEdit->text() + QStringLiteral("J"));
        // Uses the supplier and variety just loaded, so the note belongs to this lot.
        averageYieldLabel->setText(AverageYieldNote(AverageYieldOf(g_dataModule->connection, supplierEdit->text(), varietyEdit->text())));
    });
    // Runs after the guarded lookup so the yield line is reset for the new lot whatever the typed
    // weights now are.
    ShowYield();
    rawWeightEdit->Edit()->setFocus(); // the first thing to type is the weight taken
}

void CleaningWindow::ShowYield()
{
    double raw = 0, net = 0, price = 0;
    // A weight that does not parse or is zero or negative shows a dash, which also keeps the
    // division below from dividing by zero.
    if (!TryStrToFloat(rawWeightEdit->text(), raw) || !TryStrToFloat(netWeightEdit->text(), net) || raw <= 0 || net <= 0) {
        yieldLabel->setText(QStringLiteral("出成率：—"));
        return;
    }
    // Yield is net over raw: 10 kg raw giving 8.25 kg net is 0.825, shown as "82.5%".
    QString text = QStringLiteral("出成率：") + YieldAsPercent(net / raw);
    // Net price is raw price × raw ÷ net, the raw price divided by the yield: 40 per kg, 10 kg
    // raw, 8 kg net gives ￥50.00; left out when the raw price is missing or not positive.
    if (TryStrToFloat(rawPriceEdit->text(), price) && price > 0)
        text += QStringLiteral("　净茶价：") + FormatFloat(QStringLiteral("￥,0.00"), price * raw / net);
    yieldLabel->setText(text);
}

void CleaningWindow::cleanClicked()
{
    Guarded(this, [this] {
        CleaningInput in{m_lotId, rawWeightEdit->text(), netWeightEdit->text(), netLotNumberEdit->text(), salePriceEdit->text(),
                         Client().currentUser, QDate::currentDate()};
        // Checked before the confirmation, so bad input never reaches the question or the
        // database.
        const QString problem = CleaningProblem(in.rawWeight, in.netWeight, in.netNumber, in.salePrice);
        if (!problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定加工此毛茶!")))
            return;
        CleaningResult result;
        Connection &conn = g_dataModule->connection;
        // When the transaction fails the window stays open with the typed values.
        if (!RunTogetherOrReport(conn, this, [&] { result = CleanRawTea(conn, in); }))
            return;
        // Emitted only after the write succeeded; the inventory screen listens to clear its panel
        // and requery.
        emit Cleaned(result.netLotId);
        close();
    });
}
