/*
 * Builds and runs the day close window: a left column of figures read for the chosen day, the
 * fields the clerk types (float, counted cash, float left) and a note-by-note count, and on the
 * right what left the drawer that day and the list of stored closes. The shared state is
 * m_takings, the figures last read, and m_selected, the close picked in the list. Changing the day
 * reads m_takings again and carries the last close's 留底 into the float. Any change to the float or
 * the counted cash recomputes the expected cash and the difference from m_takings. Closing
 * re-reads the figures, asks, and stores the close in a transaction. Printing and reopening act on
 * m_selected.
 */
#include "finance/dayclosewindow.h"

#include "datalayer/clientstate.h"
#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "widgets/labelededit.h"
#include "widgets/labelfor.h"
#include "datalayer/numbertext.h"
#include "widgets/numerickeyfilter.h"
#include "datalayer/paymentmethods.h"
#include "datalayer/query.h"
#include "datalayer/changelog.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "datalayer/transaction.h"
#include "printing/receiptsend.h"
#include "reporting/exportgrid.h"
#include "widgets/reportedwrites.h"
#include "widgets/formpreparation.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

DayCloseWindow *g_dayCloseWindow = nullptr;

namespace {

// Fixed two decimals, as every figure in the column shows them: 3 gives "3.00" and 12.5 gives
// "12.50".
QString moneyText(double v)
{
    return FormatFloat(QStringLiteral("0.00"), v);
}

// A typed amount, or the notice that names its field.
QString amountProblem(const QString &field, const QString &text)
{
    // Zero is accepted, since a float or a float left of 0 is a real answer. Text that does not
    // parse, or a negative amount, gives the notice: a blank 实点现金 gives "请输入正确的实点现金!".
    double v = 0;
    return TryStrToFloat(text, v) && v >= 0 ? QString() : QStringLiteral("请输入正确的") + field + u'!';
}

QString denominationCaption(double d)
{
    return FormatGeneral(d) + QStringLiteral("元：");
}

} // namespace

DayCloseWindow::DayCloseWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, QStringLiteral("Form_rj"), QStringLiteral("日结"), {980, 620});
    m_list = new Query(&g_dataModule->connection, QStringLiteral("DayCloseList"), this);
    m_drawer = new Query(&g_dataModule->connection, QStringLiteral("DrawerOut"), this);

    auto *outer = new QHBoxLayout(this);
    auto *panel = new QGroupBox(QStringLiteral("当日收款与现金"), this);
    panel->setObjectName(QStringLiteral("GroupBox1"));
    outer->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    // Tight rows: with the members' four lines the column still fits a 768-pixel screen.
    column->setSpacing(2);

    auto *dateRow = new QHBoxLayout;
    auto *dateLabel = new QLabel(QStringLiteral("日期："), panel);
    dayPicker = MakeDatePicker(panel, "DateTimePicker1");
    LabelFor(dateLabel, dayPicker);
    dateRow->addWidget(dateLabel);
    dateRow->addWidget(dayPicker, 1);
    column->addLayout(dateRow);

    // Each call appends to the column, so the order of the calls below is the order on screen.
    // Only the three typed fields get the numeric key filter.
    auto field = [&](const char *name, const QString &caption, bool editable) {
        LabeledEdit *e = MakeField(panel, name, caption, 0, editable, {}, 200);
        e->setLabelPosition(LabeledEdit::Left);
        e->EditLabel()->setMinimumWidth(80);
        if (editable)
            InstallNumericFilter(e->Edit());
        else // figures the books give: Tab goes from the date straight to what the clerk types
            e->Edit()->setFocusPolicy(Qt::ClickFocus);
        column->addWidget(e);
        return e;
    };
    Edit_cash = field("Edit_cash", QStringLiteral("现金收款："), false);
    Edit_wechat = field("Edit_wechat", QStringLiteral("微信收款："), false);
    Edit_alipay = field("Edit_alipay", QStringLiteral("支付宝收款："), false);
    Edit_card = field("Edit_card", QStringLiteral("银行卡收款："), false);
    Edit_stored = field("Edit_stored", QStringLiteral("储值消费："), false);
    Edit_stored->Edit()->setToolTip(QStringLiteral("会员用储值支付的销售：计入收款，不进钱箱"));
    Edit_total = field("Edit_total", QStringLiteral("收款合计："), false);
    Edit_repaid = field("Edit_repaid", QStringLiteral("现金还款："), false);
    Edit_spent = field("Edit_spent", QStringLiteral("现金支出："), false);
    Edit_suppliers = field("Edit_suppliers", QStringLiteral("付供应商："), false);
    Edit_suppliers->Edit()->setToolTip(QStringLiteral("从钱箱里以现金付给供应商的款项（见“供应商往来”）"));
    Edit_cashTopUps = field("Edit_cashTopUps", QStringLiteral("现金充值："), false);
    Edit_cashTopUps->Edit()->setToolTip(QStringLiteral("会员现金充值（减退充值）：进钱箱，不计收款"));
    Edit_topUps = field("Edit_topUps", QStringLiteral("充值合计："), false);
    Edit_topUps->Edit()->setToolTip(QStringLiteral("当日各种方式的会员充值（减退充值），不计收款"));
    Edit_outstanding = field("Edit_outstanding", QStringLiteral("储值余额："), false);
    Edit_outstanding->Edit()->setToolTip(QStringLiteral("当日结束时全部会员的储值余额（店里欠会员的钱）"));
    Edit_float = field("Edit_float", QStringLiteral("备用金："), true);
    Edit_expected = field("Edit_expected", QStringLiteral("应有现金："), false);
    Edit_counted = field("Edit_counted", QStringLiteral("实点现金："), true);
    Edit_counted->Edit()->setToolTip(QStringLiteral("点清的现金总数；也可在右边按面额填张数"));

    auto *countBox = new QGroupBox(QStringLiteral("按面额清点（张/枚）"), panel);
    countBox->setObjectName(QStringLiteral("GroupBox2"));
    auto *counts = new QGridLayout(countBox);
    counts->setVerticalSpacing(2);
    // Two denominations per grid row. Index i goes to row i/2 and to columns (i%2)*2 and the one
    // after it, so i = 5 (1 元) lands in row 2, columns 2 and 3.
    for (size_t i = 0; i < kDenominations.size(); ++i) {
        auto *label = new QLabel(denominationCaption(kDenominations[i]), countBox);
        auto *spin = new QSpinBox(countBox);
        spin->setObjectName(QStringLiteral("Spin_count") + QString::number(i + 1));
        spin->setRange(0, 99999);
        LabelFor(label, spin);
        counts->addWidget(label, int(i / 2), int(i % 2) * 2);
        counts->addWidget(spin, int(i / 2), int(i % 2) * 2 + 1);
        Spin_counts[i] = spin;
        // Any spin change rewrites 实点现金 from all eight counts, which replaces a total typed by
        // hand.
        connect(spin, &QSpinBox::valueChanged, this, &DayCloseWindow::CountChanged);
    }
    column->addWidget(countBox);

    Edit_difference = field("Edit_difference", QStringLiteral("差额："), false);
    Edit_left = field("Edit_left", QStringLiteral("留底："), true);
    Edit_left->Edit()->setToolTip(QStringLiteral("留在钱箱里作为明天备用金的现金"));
    auto *buttons = new QHBoxLayout;
    closeDayButton = MakeButton(panel, "Button1", QStringLiteral("日结"), {0, 0, 75, 30});
    printButton = MakeButton(panel, "Button2", QStringLiteral("打印"), {0, 0, 75, 30});
    exportButton = MakeButton(panel, "Button3", QStringLiteral("导出"), {0, 0, 75, 30});
    for (QPushButton *b : {closeDayButton, printButton, exportButton}) {
        b->setMinimumSize(75, 30);
        buttons->addWidget(b);
    }
    column->addLayout(buttons);
    column->addStretch();

    auto *right = new QVBoxLayout;
    outer->addLayout(right, 1);
    auto *drawerBox = new QGroupBox(QStringLiteral("当日钱箱支出"), this);
    drawerBox->setObjectName(QStringLiteral("GroupBox3"));
    auto *drawerLayout = new QVBoxLayout(drawerBox);
    drawerGrid = new DBGrid(drawerBox);
    drawerGrid->setObjectName(QStringLiteral("DBGrid2"));
    // The 金额 column carries a footer sum, so the grid also shows the day's total out of the
    // drawer.
    drawerGrid->SetColumns({MakeColumn(QStringLiteral("项目")), MakeColumn(QStringLiteral("摘要")),
                            WithSum(MakeColumn(QStringLiteral("金额"), QStringLiteral("￥,0.00")), QStringLiteral("￥,0.00")),
                            MakeColumn(QStringLiteral("用户")), MakeColumn(QStringLiteral("时间"))});
    drawerGrid->SetFooterVisible(true);
    drawerGrid->setMaximumHeight(160);
    drawerLayout->addWidget(drawerGrid);
    right->addWidget(drawerBox);
    closesGrid = new DBGrid(this);
    closesGrid->setObjectName(QStringLiteral("DBGrid1"));
    const QString money = QStringLiteral("￥,0.00");
    // The figure columns are the payment methods followed by the five drawer figures, all in the
    // same money format.
    std::vector<GridColumn> columns{MakeColumn(QStringLiteral("序号"), {}, 40), MakeColumn(QStringLiteral("日期"))};
    for (const QString &c : kPaymentMethods + QStringList{QStringLiteral("备用金"), QStringLiteral("应有现金"),
                                                          QStringLiteral("实点现金"), QStringLiteral("差额"),
                                                          QStringLiteral("留底")})
        columns.push_back(MakeColumn(c, money));
    for (const char *c : {"用户", "时间", "已撤销"})
        columns.push_back(MakeColumn(QString::fromUtf8(c)));
    closesGrid->SetColumns(columns);
    // At 1024 pixels the figures alone overfill the list: the close's time and user, then the
    // methods a shop takes least, step aside before 差额 or 已撤销 would scroll out of sight.
    closesGrid->SetNarrowOrder({QStringLiteral("时间"), QStringLiteral("用户"), QStringLiteral("银行卡"),
                                QStringLiteral("支付宝"), QStringLiteral("备用金")});
    right->addWidget(closesGrid, 1);
    auto *reopenRow = new QHBoxLayout;
    Edit_reason = MakeField(this, "Edit_reason", QStringLiteral("撤销原因："), 0, true, {}, 300);
    Edit_reason->setLabelPosition(LabeledEdit::Left);
    reopenRow->addWidget(Edit_reason, 1);
    reopenDayButton = MakeButton(this, "Button4", QStringLiteral("撤销日结"), {0, 0, 90, 30});
    reopenDayButton->setMinimumSize(90, 30);
    reopenDayButton->setToolTip(QStringLiteral("重新打开所选日结的那一天（仅高级用户）"));
    reopenRow->addWidget(reopenDayButton);
    right->addLayout(reopenRow);

    connect(dayPicker, &QDateEdit::dateChanged, this, &DayCloseWindow::DateChanged);
    // setText emits textChanged as well. CountChanged writing 实点现金, and DateChanged writing the
    // float, therefore both recompute the difference without a call of their own.
    for (LabeledEdit *e : {Edit_float, Edit_counted})
        connect(e->Edit(), &QLineEdit::textChanged, this, &DayCloseWindow::ShowDifference);
    // The float typed is, unless changed, what stays for tomorrow.
    connect(Edit_float->Edit(), &QLineEdit::textEdited, Edit_left, &LabeledEdit::setText);
    connect(closeDayButton, &QPushButton::clicked, this, &DayCloseWindow::closeDayClicked);
    connect(printButton, &QPushButton::clicked, this, &DayCloseWindow::printClicked);
    connect(exportButton, &QPushButton::clicked, this, &DayCloseWindow::exportClicked);
    connect(reopenDayButton, &QPushButton::clicked, this, &DayCloseWindow::reopenDayClicked);
    connect(closesGrid, &DBGrid::CellClick, this, &DayCloseWindow::gridCellClicked);
    ForgetWhenGone(closesGrid, m_selected);

    PrepareForm(this);
    // The queries are attached and run only on the first show, not when the window is built.
    OnFirstShow(this, [this] {
        Guarded(this, [this] {
            closesGrid->SetQuery(m_list);
            drawerGrid->SetQuery(m_drawer);
            // With -1 the list's cursor rests on the first row, but m_selected stays -1 until a
            // row is clicked, so printing or reopening first asks for a row.
            loadList(-1);
            dayPicker->setDate(QDate::currentDate());
            // The explicit call loads the figures even when setDate leaves the date as it was and
            // emits no dateChanged.
            DateChanged();
        });
    });
}

DayCloseWindow::~DayCloseWindow()
{
    // The queries are detached while both grids still exist, before the children are destroyed.
    closesGrid->SetQuery(nullptr);
    drawerGrid->SetQuery(nullptr);
    // The global is cleared only when it still points at this window.
    if (g_dayCloseWindow == this)
        g_dayCloseWindow = nullptr;
}

void DayCloseWindow::DateChanged()
{
    Guarded(this, [this] {
        Connection &conn = g_dataModule->connection;
        // The figures are read before the fields are set. Setting the float below already triggers
        // ShowDifference, and that call must not use the previous day's takings.
        m_takings = ReadDayTakings(conn, dayPicker->date());
        // Float and float left both start from the last close's 留底: a close before this day that
        // left 200 fills both with "200.00".
        const QString carried = moneyText(FloatLeftBefore(conn, dayPicker->date()));
        Edit_float->setText(carried);
        Edit_left->setText(carried);
        showTakings();
    });
}

void DayCloseWindow::showTakings()
{
    // The edits follow the order of byMethod, in which index 0 is cash. topUps[0] is shown as the
    // cash top-ups on the same basis.
    const std::array<LabeledEdit *, 4> byMethod{Edit_cash, Edit_wechat, Edit_alipay, Edit_card};
    for (size_t m = 0; m < byMethod.size(); ++m)
        byMethod[m]->setText(moneyText(m_takings.byMethod[m]));
    Edit_stored->setText(moneyText(m_takings.storedValue));
    Edit_total->setText(moneyText(m_takings.Total()));
    Edit_cashTopUps->setText(moneyText(m_takings.topUps[0]));
    Edit_topUps->setText(moneyText(m_takings.TopUpTotal()));
    Edit_outstanding->setText(moneyText(m_takings.outstanding));
    Edit_repaid->setText(moneyText(m_takings.cashRepayments));
    Edit_spent->setText(moneyText(m_takings.cashExpenses));
    Edit_suppliers->setText(moneyText(m_takings.cashToSuppliers));
    // The drawer list follows the day the figures were read for, so it always matches the column
    // beside it.
    m_drawer->Reopen(DrawerOutStatement(m_takings.day));
    ShowDifference();
}

void DayCloseWindow::CountChanged()
{
    std::array<int, 8> counts{};
    for (size_t i = 0; i < counts.size(); ++i)
        counts[i] = Spin_counts[i]->value();
    // Eight counts give one total: 2×100, 1×50 and 3×0.1 give "250.30".
    Edit_counted->setText(moneyText(CountedCash(counts)));
}

void DayCloseWindow::ShowDifference()
{
    double opening = 0, counted = 0;
    // An unreadable float blanks both the expected cash and the difference. A negative float still
    // shows figures here and is caught only when closing.
    const bool floatOk = TryStrToFloat(Edit_float->text(), opening);
    Edit_expected->setText(floatOk ? moneyText(ExpectedCash(opening, m_takings)) : QString());
    if (!floatOk || !TryStrToFloat(Edit_counted->text(), counted)) {
        Edit_difference->setText(QString());
        return;
    }
    // Rounding to the fen keeps floating-point remnants out of the difference. With a float of
    // 200, cash sales of 850, repayments of 100, cash top-ups of 50, expenses of 30 and 120 paid
    // to suppliers, the expected cash is 1050. A count of 1048.50 then shows "-1.50", and a count
    // of 1050.10 shows "+0.10".
    const double difference = ToFen(counted - ExpectedCash(opening, m_takings));
    Edit_difference->setText((difference > 0 ? QStringLiteral("+") : QString()) + moneyText(difference));
}

// Re-reads the list and puts the cursor on the close with key `current`, walking the rows by their
// 1-based record numbers. m_selected is set only when that close is found. Otherwise, or with -1,
// the cursor rests on the first row and nothing is selected.
void DayCloseWindow::loadList(qint64 current)
{
    m_list->Reopen(DayCloseListStatement());
    m_selected = -1;
    for (int r = 0; current >= 0 && r < m_list->RecordCount(); ++r) {
        m_list->SetRecNo(r + 1);
        if (m_list->CurrentKey() == current) {
            m_selected = current;
            return;
        }
    }
    m_list->First();
}

void DayCloseWindow::closeDayClicked()
{
    // A close of a day still to come would lock today's counter.
    if (dayPicker->date() > QDate::currentDate()) {
        Dialogs::Notice(this, QStringLiteral("不能日结今天以后的日期!"));
        return;
    }
    // A closed day's figures no longer describe its drawer: refuse before asking about them, with
    // the close that stands (perhaps another counter's) shown in the list.
    qint64 closed = -1;
    // The check uses the picker's date, so it runs before any amount is checked or any question is
    // asked.
    Guarded(this, [&] { closed = DayCloseOf(g_dataModule->connection, dayPicker->date()); });
    if (closed >= 0) {
        Guarded(this, [&] { loadList(closed); });
        Dialogs::Notice(this, kDayAlreadyClosed);
        return;
    }
    // The fields are checked in screen order, and the first bad one takes the focus.
    for (const auto &[field, edit] : {std::pair{QStringLiteral("备用金"), Edit_float},
                                      std::pair{QStringLiteral("实点现金"), Edit_counted},
                                      std::pair{QStringLiteral("留底"), Edit_left}})
        if (const QString problem = amountProblem(field, edit->text()); !problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            edit->Edit()->setFocus();
            return;
        }
    Guarded(this, [this] {
        Connection &conn = g_dataModule->connection;
        // The figures as they stand now: a sale made since the day was chosen counts too.
        m_takings = ReadDayTakings(conn, dayPicker->date());
        // The difference field is refreshed here because the question below quotes its text, which
        // must match the figures just read.
        showTakings();
        // The amounts were checked above, so StrToFloat reads them as they were typed.
        const DayCloseRecord close =
            MakeDayClose(m_takings, StrToFloat(Edit_float->text()), StrToFloat(Edit_counted->text()),
                         StrToFloat(Edit_left->text()), Client().currentUser, QDateTime::currentDateTime());
        const QString question = QStringLiteral("是否确定日结 ") + DateToStr(m_takings.day) +
                                 QStringLiteral("（应有现金 ") + moneyText(close.expected) + QStringLiteral("，实点 ") +
                                 moneyText(close.counted) + QStringLiteral("，差额 ") + Edit_difference->text() +
                                 QStringLiteral("）？日结后该日及以前的账目不能再录入或修改!");
        // A refusal stores nothing, but the refreshed figures stay on screen.
        if (!Dialogs::Confirm(this, question))
            return;
        qint64 id = -1;
        // StoreDayClose refuses a day already closed, and any error is reported. In either case
        // stored is false and id stays -1.
        const bool stored = RunTogetherOrReport(conn, this, [&] { id = StoreDayClose(conn, close); });
        // Refused: another counter closed the day meanwhile, and its close shows.
        loadList(stored ? id : DayCloseOf(conn, close.takings.day));
    });
}

void DayCloseWindow::printClicked()
{
    // Goes on only when a close was picked from the list.
    if (!Dialogs::RowLoaded(this, m_selected >= 0))
        return;
    Guarded(this, [this] {
        // The close is read again by its key, so a row deleted since it was picked is reported
        // rather than printed.
        const DayCloseRecord close = ReadDayClose(g_dataModule->connection, m_selected);
        if (close.id < 0) {
            Dialogs::Notice(this, Dialogs::kRowGone);
            return;
        }
        // The lambda holds its own copy of the close. The slip is built from the settings
        // PrintOnDemand supplies and is stamped with the time of printing.
        PrintOnDemand(this,
                      [close](const ReceiptSettings &s) { return DayCloseDoc(close, s, QDateTime::currentDateTime()); },
                      ReceiptKind::Slip);
    });
}

void DayCloseWindow::exportClicked()
{
    Guarded(this, [this] {
        // Exports the list of closes, not the drawer grid.
        if (ExportGrid(closesGrid, g_dataModule->saveDialog, this))
            Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}

void DayCloseWindow::reopenDayClicked()
{
    // The checks run in a fixed order: the user's rank, then a picked row, then a reason, then the
    // question.
    if (!SeniorMay(this, QStringLiteral("普通用户不能撤销日结!")))
        return;
    if (!Dialogs::RowLoaded(this, m_selected >= 0))
        return;
    const QString reason = Edit_reason->text().trimmed();
    if (reason.isEmpty()) {
        Dialogs::Notice(this, QStringLiteral("请输入撤销原因!"));
        Edit_reason->Edit()->setFocus();
        return;
    }
    if (!Dialogs::Confirm(this, QStringLiteral("是否确定撤销此日结，重新打开该日的账目!")))
        return;
    Connection &conn = g_dataModule->connection;
    // The key is copied out because loadList resets m_selected before it finds the row again.
    const qint64 key = m_selected;
    const RowWrite done = RunRowWriteOrReport(conn, this, [&] { return ReopenDay(conn, key, reason); });
    // The reason is cleared only after a real reopen; after a refusal or a failure it stays for
    // another try.
    if (done == RowWrite::Done)
        Edit_reason->setText(QString());
    // Refused too: reopened at another counter meanwhile, which the list then shows.
    Guarded(this, [this, key] { loadList(key); });
}

void DayCloseWindow::gridCellClicked()
{
    // An empty list leaves nothing selected; otherwise the clicked row's key becomes the close to
    // print or reopen.
    Silently([this] { m_selected = m_list->IsEmpty() ? -1 : m_list->CurrentKey(); });
}
