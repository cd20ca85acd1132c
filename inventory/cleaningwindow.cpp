#include "inventory/cleaningwindow.h"

#include "datalayer/clientstate.h"
#include "datalayer/dialogs.h"
#include "datalayer/formparts.h"
#include "datalayer/guards.h"
#include "datalayer/labelededit.h"
#include "datalayer/numbertext.h"
#include "datalayer/numerickeyfilter.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "datalayer/transaction.h"
#include "inventory/cleaning.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CleaningWindow *g_cleaningWindow = nullptr;

CleaningWindow::CleaningWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, QStringLiteral("Form_kcjg"), QStringLiteral("毛茶加工"), {300, 420}, {.fixedSize = true});
    int top = 10;
    const int step = 31;
    LabeledEdit1 = MakeField(this, "LabeledEdit1", QStringLiteral("毛茶编号："), top, false, {}, 284);
    LabeledEdit2 = MakeField(this, "LabeledEdit2", QStringLiteral("品种："), top += step, false, {}, 284);
    LabeledEdit3 = MakeField(this, "LabeledEdit3", QStringLiteral("供应商："), top += step, false, {}, 284);
    LabeledEdit4 = MakeField(this, "LabeledEdit4", QStringLiteral("剩余重量："), top += step, false, {}, 284);
    LabeledEdit5 = MakeField(this, "LabeledEdit5", QStringLiteral("毛茶价："), top += step, false, {}, 284);
    LabeledEdit6 = MakeField(this, "LabeledEdit6", QStringLiteral("毛茶重量："), top += step, true, {}, 284);
    LabeledEdit7 = MakeField(this, "LabeledEdit7", QStringLiteral("净茶重量："), top += step, true, {}, 284);
    LabeledEdit8 = MakeField(this, "LabeledEdit8", QStringLiteral("净茶编号："), top += step, true, {}, 284);
    LabeledEdit9 = MakeField(this, "LabeledEdit9", QStringLiteral("销售单价："), top += step, true, {}, 284);
    for (LabeledEdit *e : {LabeledEdit6, LabeledEdit7, LabeledEdit9})
        InstallNumericFilter(e->Edit());
    for (LabeledEdit *e : {LabeledEdit6, LabeledEdit7})
        SetTextColour(e, Qt::red);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, top += step + 2, 284, 22);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, top += 24, 284, 22);
    Label2->setWordWrap(true);
    Button1 = MakeButton(this, "Button1", QStringLiteral("加工(&J)"), {40, top += 40, 100, 30});
    Button2 = MakeButton(this, "Button2", QStringLiteral("取消"), {160, top, 100, 30});
    connect(Button1, &QPushButton::clicked, this, &CleaningWindow::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QWidget::close);
    for (LabeledEdit *e : {LabeledEdit6, LabeledEdit7})
        connect(e->Edit(), &QLineEdit::textChanged, this, &CleaningWindow::ShowYield);
    PrepareLabels(this);
}

CleaningWindow::~CleaningWindow()
{
    if (g_cleaningWindow == this)
        g_cleaningWindow = nullptr;
}

void CleaningWindow::Offer(qint64 lotId)
{
    m_lotId = lotId;
    Guarded(this, [this] {
        Query q(&g_dataModule->connection, QStringLiteral("CleaningLot"));
        q.Reopen(QStringLiteral("Select 编号, 品种, 供应商, 剩余重量, 毛茶价 From 库存管理 Where ID = ") + QString::number(m_lotId));
        const std::pair<LabeledEdit *, const char *> fields[] = {
            {LabeledEdit1, "编号"}, {LabeledEdit2, "品种"}, {LabeledEdit3, "供应商"}, {LabeledEdit4, "剩余重量"}, {LabeledEdit5, "毛茶价"}};
        for (const auto &[edit, column] : fields)
            edit->setText(q.IsEmpty() ? QString() : q.FieldByName(QString::fromUtf8(column)).AsString());
        LabeledEdit8->setText(LabeledEdit1->text().isEmpty() ? QString() : LabeledEdit1->text() + QStringLiteral("J"));
        Label2->setText(AverageYieldNote(AverageYieldOf(g_dataModule->connection, LabeledEdit3->text(), LabeledEdit2->text())));
    });
    ShowYield();
    LabeledEdit6->Edit()->setFocus(); // the first thing to type is the weight taken
}

void CleaningWindow::ShowYield()
{
    double raw = 0, net = 0, price = 0;
    if (!TryStrToFloat(LabeledEdit6->text(), raw) || !TryStrToFloat(LabeledEdit7->text(), net) || raw <= 0 || net <= 0) {
        Label1->setText(QStringLiteral("出成率：—"));
        return;
    }
    QString text = QStringLiteral("出成率：") + YieldAsPercent(net / raw);
    if (TryStrToFloat(LabeledEdit5->text(), price) && price > 0)
        text += QStringLiteral("　净茶价：") + FormatFloat(QStringLiteral("￥,0.00"), price * raw / net);
    Label1->setText(text);
}

void CleaningWindow::Button1Click()
{
    Guarded(this, [this] {
        CleaningInput in{m_lotId, LabeledEdit6->text(), LabeledEdit7->text(), LabeledEdit8->text(), LabeledEdit9->text(),
                         Client().currentUser, QDate::currentDate()};
        const QString problem = CleaningProblem(in.rawWeight, in.netWeight, in.netNumber, in.salePrice);
        if (!problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        if (!Dialogs::Confirm(this, QStringLiteral("是否确定加工此毛茶!")))
            return;
        CleaningResult result;
        Connection &conn = g_dataModule->connection;
        if (!RunTogetherOrReport(conn, this, [&] { result = CleanRawTea(conn, in); }))
            return;
        emit Cleaned(result.netLotId);
        close();
    });
}
