/*
 * The business-charts window: a row of range, grouping, kind, style and variety pickers, a row of
 * buttons, and a splitter with the chart above a data grid. A query click checks the range, builds
 * the definition with DefineChart, keeps it in m_shown, and sets the grid's columns from it. It
 * then reopens the single Query m_rows on that statement and draws the chart from the same rows,
 * so grid and chart show one result. The image, print and PDF buttons render the chart view as it
 * stands, titled from m_shown.
 */
#include "charts/chartswindow.h"

#include "widgets/dbgrid.h"
#include "widgets/dialogs.h"
#include "widgets/formparts.h"
#include "widgets/guards.h"
#include "widgets/labelfor.h"
#include "datalayer/numbertext.h"
#include "datalayer/query.h"
#include "datalayer/datamodule.h"
#include "datalayer/sysfun.h"
#include "printing/pagepreview.h"
#include "widgets/formpreparation.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QVBoxLayout>

ChartsWindow *g_chartsWindow = nullptr;

namespace {

// Sets the object name and hands the widget back, so a widget is created, named and stored in one
// expression.
template <class T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

ChartsWindow::ChartsWindow(QWidget *parent) : QWidget(parent)
{
    MakeToolWindow(this, QStringLiteral("Form_chart"), QStringLiteral("经营图表"), {1000, 700}, {.onTop = false});
    // The one query behind both the variety choices and every chart's rows; the grid is bound to
    // it only on first show.
    m_rows = new Query(&g_dataModule->connection, QStringLiteral("ChartRows"), this);

    auto *column = new QVBoxLayout(this);
    auto *bar = new QGridLayout;
    column->addLayout(bar);
    // The next free grid column: each labelled pair takes two, label then control, so the six
    // pairs fill columns 0 to 11 and the stretch goes to column 12.
    int at = 0;
    auto labelled = [&](const QString &caption, QWidget *control) {
        auto *label = new QLabel(caption, this);
        LabelFor(label, control);
        bar->addWidget(label, 0, at++);
        bar->addWidget(control, 0, at++);
    };
    fromPicker = MakeDatePicker(this, "DateTimePicker1");
    fromPicker->setDate(QDate::currentDate().addMonths(-1));
    toPicker = MakeDatePicker(this, "DateTimePicker2");
    labelled(QStringLiteral("开始日期："), fromPicker);
    labelled(QStringLiteral("结束日期："), toPicker);
    groupingCombo = named(new QComboBox(this), "ComboBox1");
    groupingCombo->addItems(GroupingNames());
    labelled(QStringLiteral("分组："), groupingCombo);
    chartKindCombo = named(new QComboBox(this), "ComboBox2");
    chartKindCombo->addItems(ChartKindNames());
    labelled(QStringLiteral("图表："), chartKindCombo);
    styleCombo = named(new QComboBox(this), "ComboBox3");
    styleCombo->addItems({QStringLiteral("柱形图"), QStringLiteral("折线图")});
    labelled(QStringLiteral("样式："), styleCombo);
    varietyCombo = named(new QComboBox(this), "ComboBox4");
    varietyCombo->setMinimumContentsLength(6);
    labelled(QStringLiteral("品种："), varietyCombo);
    bar->setColumnStretch(at, 1);
    // The buttons on a row of their own, so that the window fits a screen 1024 pixels wide.
    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    queryButton = named(new QPushButton(QStringLiteral("查询"), this), "Button1");
    exportImageButton = named(new QPushButton(QStringLiteral("导出图片"), this), "Button2");
    printButton = named(new QPushButton(QStringLiteral("打印"), this), "Button3");
    exportPdfButton = named(new QPushButton(QStringLiteral("导出PDF"), this), "Button4");
    buttons->addWidget(queryButton);
    buttons->addStretch(1);
    for (QPushButton *b : {exportImageButton, printButton, exportPdfButton})
        buttons->addWidget(b);

    auto *split = named(new QSplitter(Qt::Vertical, this), "Splitter1");
    column->addWidget(split, 1);
    ChartView1 = named(new QChartView(split), "ChartView1");
    ChartView1->setRenderHint(QPainter::Antialiasing);
    ChartView1->setMinimumHeight(260);
    rowsGrid = named(new DBGrid(split), "DBGrid1");
    split->addWidget(ChartView1);
    split->addWidget(rowsGrid);
    split->setSizes({430, 200}); // the chart first; the list below it shows a few rows and the totals

    connect(queryButton, &QPushButton::clicked, this, &ChartsWindow::queryClicked);
    connect(exportImageButton, &QPushButton::clicked, this, &ChartsWindow::exportImageClicked);
    connect(printButton, &QPushButton::clicked, this, &ChartsWindow::printClicked);
    connect(exportPdfButton, &QPushButton::clicked, this, &ChartsWindow::exportPdfClicked);
    // A kind change only enables or disables pickers; nothing is redrawn until 查询.
    connect(chartKindCombo, &QComboBox::currentIndexChanged, this, &ChartsWindow::chartKindChanged);
    // The connection was made after the items were added, so the first kind's picker state is set
    // here by hand.
    chartKindChanged();

    PrepareForm(this);
    // The variety list is filled through m_rows, which is then closed before the grid is bound to
    // it and the first chart is queried.
    OnFirstShow(this, [this] {
        Guarded(this, [this] { FillChoice(varietyCombo, m_rows, QStringLiteral("select 品种 from 品种管理")); });
        m_rows->Close();
        rowsGrid->SetQuery(m_rows);
        queryClicked();
    });
}

ChartsWindow::~ChartsWindow()
{
    // Unbinds the grid before the window's children and the query are destroyed, so the grid keeps
    // no pointer to m_rows.
    rowsGrid->SetQuery(nullptr);
    if (g_chartsWindow == this)
        g_chartsWindow = nullptr;
}

QChart *ChartsWindow::Chart() const
{
    return ChartView1->chart();
}

ChartRange ChartsWindow::range() const
{
    // qMax turns an empty combo's -1 into Day; trimming makes a variety of spaces alone count as
    // none.
    return {fromPicker->date(), toPicker->date(), Grouping(qMax(0, groupingCombo->currentIndex())),
            varietyCombo->currentText().trimmed()};
}

void ChartsWindow::chartKindChanged()
{
    // Grouping and style mean something for the periods only; the variety for the prices only.
    const auto kind = ChartKind(qMax(0, chartKindCombo->currentIndex()));
    // A definition is built only to read its shape, so the enabling follows DefineChart. Ranking
    // and timeline both disable grouping and style, matching DrawChart, which always draws a
    // ranking as bars.
    const bool periods = DefineChart(kind, range()).shape == ChartShape::Periods;
    groupingCombo->setEnabled(periods);
    styleCombo->setEnabled(periods);
    varietyCombo->setEnabled(kind == ChartKind::PriceHistory);
}

void ChartsWindow::queryClicked()
{
    Guarded(this, [this] {
        const ChartRange r = range();
        const QString problem = ChartRangeProblem(r);
        if (!problem.isEmpty()) {
            Dialogs::Notice(this, problem);
            return;
        }
        const auto kind = ChartKind(qMax(0, chartKindCombo->currentIndex()));
        // PriceHistory filters on the variety, so an empty one is refused before any query runs.
        if (kind == ChartKind::PriceHistory && r.variety.isEmpty()) {
            Dialogs::Notice(this, QStringLiteral("请选择品种!"));
            return;
        }
        // Kept after this call for the print and PDF titles.
        m_shown = DefineChart(kind, r);
        // Columns in order: 序号 at width 40, the timeline's date column, the label column, then the
        // definition's columns. Summed ones get a footer sum in their own format, or 0 when
        // unformatted.
        std::vector<GridColumn> columns{MakeColumn(QStringLiteral("序号"), {}, 40)};
        if (!m_shown.dateColumn.isEmpty())
            columns.push_back(MakeColumn(m_shown.dateColumn));
        if (!m_shown.label.isEmpty())
            columns.push_back(MakeColumn(m_shown.label));
        for (const ChartColumn &c : m_shown.columns)
            columns.push_back(c.summed ? WithSum(MakeColumn(c.name, c.format), c.format.isEmpty() ? QStringLiteral("0") : c.format)
                                       : MakeColumn(c.name, c.format));
        // The column after 序号 carries the footer's total text: 日期 for Yield, 品种 for BestSellers,
        // 期间 for the periods kinds.
        columns[1] = WithTotalText(columns[1]);
        rowsGrid->SetColumns(columns);
        rowsGrid->SetFooterVisible(true);
        // The statement runs once; the grid and ChartDataOf both read these rows.
        m_rows->Reopen(m_shown.statement);
        // Index 1 is 折线图; any other index, -1 included, draws bars.
        DrawChart(*Chart(), ChartDataOf(*m_rows, m_shown), m_shown,
                  styleCombo->currentIndex() == 1 ? ChartStyle::Lines : ChartStyle::Bars);
    });
}

QString ChartsWindow::subtitle() const
{
    // Grouping is named only while its box is enabled, that is for a periods kind.
    return DateToStr(fromPicker->date()) + QStringLiteral(" 至 ") + DateToStr(toPicker->date()) +
           (groupingCombo->isEnabled() ? QStringLiteral("，") + groupingCombo->currentText() : QString());
}

QImage ChartsWindow::ChartImage() const
{
    // Renders the view at its on-screen size over white, so the saved and printed image has a
    // white background; export and print both use it.
    QImage image(ChartView1->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    ChartView1->render(&painter);
    return image;
}

void ChartsWindow::exportImageClicked()
{
    Guarded(this, [this] {
        Dialogs::Request request{Dialogs::Kind::SaveFile, Dialogs::kCaption, QStringLiteral("导出图片")};
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        request.fileName = QDir(folder.isEmpty() ? QDir::homePath() : folder)
                               .filePath(QStringLiteral("经营图表-") + chartKindCombo->currentText() + QStringLiteral(".png"));
        request.filters = {QStringLiteral("PNG 图片 (*.png)")};
        const Dialogs::Answer answer = Dialogs::SaveFile(this, request);
        if (!answer.ok || answer.path.isEmpty())
            return;
        QString file = answer.path;
        // The suffix is matched without case: 图表 becomes 图表.png, while a.PNG is kept.
        if (QFileInfo(file).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) != 0)
            file += QStringLiteral(".png");
        if (!ChartImage().save(file, "PNG")) {
            Dialogs::ShowError(this, QStringLiteral("无法保存图片: ") + file);
            return;
        }
        Dialogs::Notice(this, QStringLiteral("导出成功!"));
    });
}

QString ChartsWindow::PaintPage(QPrinter &printer) const
{
    // Returns an error text when the printer cannot be opened, or an empty string once the page is
    // painted.
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("无法打印: 打印机不可用");
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    // The printable size at origin 0,0, where the painter's coordinates on the printer start.
    const QRectF area(0, 0, page.width(), page.height());
    QFont title = painter.font();
    title.setPointSizeF(14);
    title.setBold(true);
    painter.setFont(title);
    // Heights come from the printer's own metrics, so the title and subtitle rows keep their point
    // sizes at any resolution.
    const double line = QFontMetricsF(title, &printer).height();
    painter.drawText(QRectF(0, 0, area.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("经营图表 - ") + m_shown.title);
    QFont plain = painter.font();
    plain.setPointSizeF(10);
    plain.setBold(false);
    painter.setFont(plain);
    const double small = QFontMetricsF(plain, &printer).height();
    painter.drawText(QRectF(0, line, area.width(), small), Qt::AlignLeft | Qt::AlignVCenter,
                     subtitle() + QStringLiteral("　打印时间：") + DateTimeToStr(QDateTime::currentDateTime()));
    // The chart keeps the proportions it has on screen, as large as the page allows.
    const QRectF room(0, line + small * 1.5, area.width(), area.height() - line - small * 1.5);
    const QImage image = ChartImage();
    // Scaled to fit, anchored top left: a 1000×600 view in a room of 3000×2000 becomes 3000×1800.
    // The room starts half a subtitle line below the subtitle, leaving a gap.
    QSizeF size = QSizeF(image.size()).scaled(room.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(room.topLeft(), size), image);
    painter.end();
    return QString();
}

void ChartsWindow::printClicked()
{
    // Print preview and PDF export both take PaintPage as the painter of a landscape page.
    PreviewPages(this, QStringLiteral("经营图表 - ") + m_shown.title, QPageLayout::Landscape,
                 [this](QPrinter &p) { return PaintPage(p); });
}

void ChartsWindow::exportPdfClicked()
{
    Guarded(this, [this] {
        ExportPagesPdf(this, QStringLiteral("经营图表-") + m_shown.title, QPageLayout::Landscape,
                       [this](QPrinter &p) { return PaintPage(p); });
    });
}
