/*
 * Turns a chart query's rows into plotted series, then into a Qt chart. ChartDataOf picks a
 * builder by the definition's shape and fills a ChartData. Periods and rankings put category
 * labels along the bottom, with x as the category's position. A timeline leaves categories empty
 * and uses the day's start in milliseconds as x. DrawChart then clears the chart and rebuilds it:
 * a value axis fitted to every point, then either a date axis with lines, or a category axis with
 * bars or lines.
 */
#include "charts/chartdrawing.h"

#include "datalayer/query.h"
#include "datalayer/numbertext.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>
#include <QCursor>
#include <QToolTip>
#include <map>

namespace {

// The label text of a row. A blank cell, or a negative field when there is no label column, shows
// as （未填）, so no category or series name is empty.
QString labelOf(const Query &rows, int row, int field)
{
    const QString text = field >= 0 ? rows.Text(row, field) : QString();
    return text.isEmpty() ? QStringLiteral("（未填）") : text;
}

void periods(ChartData &out, const Query &rows, const ChartDefinition &d)
{
    // One category per row, in the rows' order, so each drawn column's point at x = r sits on that
    // row's category. Columns not drawn stay in the list but add no series.
    const int label = rows.FieldIndex(d.label);
    for (int r = 0; r < rows.RecordCount(); ++r)
        out.categories << labelOf(rows, r, label);
    for (const ChartColumn &c : d.columns) {
        if (!c.drawn)
            continue;
        DrawnSeries s{c.name, {}};
        const int field = rows.FieldIndex(c.name);
        for (int r = 0; r < rows.RecordCount(); ++r)
            s.points << QPointF(r, rows.Number(r, field));
        out.series << s;
    }
}

// Takes the rows in the order given: the first kRankingBars become bars and the rest collapse into
// one point at x = kRankingBars. For 13 rows, points 0 to 9 are rows 0 to 9, and point 10 holds
// rows 10 + 11 + 12.
void ranking(ChartData &out, const Query &rows, const ChartDefinition &d)
{
    const int label = rows.FieldIndex(d.label);
    for (const ChartColumn &c : d.columns) {
        if (!c.drawn)
            continue;
        DrawnSeries s{c.name, {}};
        const int field = rows.FieldIndex(c.name);
        double rest = 0;
        for (int r = 0; r < rows.RecordCount(); ++r) {
            if (r < kRankingBars)
                s.points << QPointF(r, rows.Number(r, field));
            else
                rest += rows.Number(r, field);
        }
        if (rows.RecordCount() > kRankingBars)
            s.points << QPointF(kRankingBars, rest);
        out.series << s;
    }
    // Built after the series but matching them: at most kRankingBars labels, plus 其他 exactly when
    // the rest point was added.
    for (int r = 0; r < qMin(rows.RecordCount(), kRankingBars); ++r)
        out.categories << labelOf(rows, r, label);
    if (rows.RecordCount() > kRankingBars)
        out.categories << QStringLiteral("其他");
}

void timeline(ChartData &out, const Query &rows, const ChartDefinition &d)
{
    const int date = rows.FieldIndex(d.dateColumn);
    // Without a label each drawn column is one series named after it; -1 also keeps labelOf from
    // reading any field.
    const int label = d.label.isEmpty() ? -1 : rows.FieldIndex(d.label);
    QStringList drawn;
    for (const ChartColumn &c : d.columns)
        if (c.drawn)
            drawn << c.name;
    // One series per drawn column, or per label and drawn column when the rows carry a label,
    // in the order they first appear.
    std::map<QString, int> index;
    for (int r = 0; r < rows.RecordCount(); ++r) {
        // Only the first ten characters are read, so a stored date with a time of day still
        // parses; a row whose date does not parse adds no point at all.
        const QDate day = StrToDate(rows.Text(r, date).left(10));
        if (!day.isValid())
            continue;
        const double x = double(day.startOfDay().toMSecsSinceEpoch());
        for (const QString &column : drawn) {
            const int field = rows.FieldIndex(column);
            if (rows.IsNull(r, field))
                continue; // a lot without that price has no point for it
            QString name = column;
            // One drawn column is named by the label alone; with several, label 甲 and columns X
            // and Y give series 甲 X and 甲 Y.
            if (label >= 0)
                name = drawn.size() == 1 ? labelOf(rows, r, label) : labelOf(rows, r, label) + u' ' + column;
            // emplace leaves an existing name alone, so fresh is true only on its first row. The
            // stored value is the series' position, which keeps series in order of first
            // appearance while the map only looks names up.
            auto [it, fresh] = index.emplace(name, int(out.series.size()));
            if (fresh)
                out.series << DrawnSeries{name, {}};
            out.series[it->second].points << QPointF(x, rows.Number(r, field));
        }
    }
}

QValueAxis *valueAxis(const ChartDefinition &d)
{
    auto *axis = new QValueAxis;
    axis->setTitleText(d.valueAxis);
    axis->setLabelFormat(QStringLiteral("%.2f"));
    return axis;
}

void fitValues(QValueAxis *axis, const ChartData &data)
{
    // Both bounds start at 0, so the axis always includes zero: values 5 to 20 give 0 to 20 before
    // nice numbers, and -5 to 20 give -5 to 20.
    double low = 0, high = 0;
    for (const DrawnSeries &s : data.series)
        for (const QPointF &p : s.points) {
            low = qMin(low, p.y());
            high = qMax(high, p.y());
        }
    // No points, or only zeros, would give a range of no length; this makes it 0 to 1.
    if (high <= low)
        high = low + 1;
    axis->setRange(low, high);
    axis->applyNiceNumbers();
}

void addLines(QChart &chart, const ChartData &data, QAbstractAxis *along, QValueAxis *values)
{
    for (const DrawnSeries &s : data.series) {
        auto *line = new QLineSeries;
        line->setName(s.name);
        line->append(s.points);
        line->setPointsVisible(true);
        chart.addSeries(line);
        line->attachAxis(along);
        line->attachAxis(values);
    }
}

// The figure of a bar as its column's list shows it.
QString figureOf(const ChartDefinition &d, const QString &series, double value)
{
    // With no matching column, or a column without a format, the figure gets thousands separators
    // and two decimals.
    for (const ChartColumn &c : d.columns)
        if (c.name == series && !c.format.isEmpty())
            return FormatFloat(c.format, value);
    return FormatFloat(QStringLiteral(",0.00"), value);
}

} // namespace

TimelineSpan TimelineSpanOf(const ChartData &data)
{
    // Unlike fitValues, the bounds are seeded from the first point, since starting at 0 would
    // stretch the axis back to the epoch.
    bool any = false;
    double low = 0, high = 0;
    for (const DrawnSeries &s : data.series)
        for (const QPointF &p : s.points) {
            low = any ? qMin(low, p.x()) : p.x();
            high = any ? qMax(high, p.x()) : p.x();
            any = true;
        }
    if (!any)
        return {};
    TimelineSpan span{QDateTime::fromMSecsSinceEpoch(qint64(low)), QDateTime::fromMSecsSinceEpoch(qint64(high))};
    if (span.from == span.to) {
        span.from = span.from.addDays(-1);
        span.to = span.to.addDays(1);
    }
    return span;
}

ChartData ChartDataOf(const Query &rows, const ChartDefinition &definition)
{
    ChartData out;
    switch (definition.shape) {
    case ChartShape::Periods:
        periods(out, rows, definition);
        break;
    case ChartShape::Ranking:
        ranking(out, rows, definition);
        break;
    case ChartShape::Timeline:
        timeline(out, rows, definition);
        break;
    }
    return out;
}

void DrawChart(QChart &chart, const ChartData &data, const ChartDefinition &definition, ChartStyle style)
{
    // Every call starts from an empty chart, so drawing another kind leaves no series or axis of
    // the last one behind.
    chart.removeAllSeries();
    for (QAbstractAxis *axis : chart.axes())
        chart.removeAxis(axis);
    chart.setTitle(definition.title);
    chart.legend()->setVisible(true);
    chart.legend()->setAlignment(Qt::AlignBottom);

    QValueAxis *values = valueAxis(definition);
    fitValues(values, data);
    chart.addAxis(values, Qt::AlignLeft);

    if (definition.shape == ChartShape::Timeline) {
        auto *dates = new QDateTimeAxis;
        dates->setFormat(QStringLiteral("yyyy-MM-dd"));
        dates->setTitleText(QStringLiteral("日期"));
        chart.addAxis(dates, Qt::AlignBottom);
        addLines(chart, data, dates, values);
        // With no points the span is invalid and the axis keeps its own range.
        if (const TimelineSpan span = TimelineSpanOf(data); span.from.isValid())
            dates->setRange(span.from, span.to);
        return;
    }

    auto *categories = new QBarCategoryAxis;
    categories->append(data.categories);
    categories->setTitleText(definition.shape == ChartShape::Ranking ? definition.label : QStringLiteral("期间"));
    if (data.categories.size() > 12)
        categories->setLabelsAngle(-90); // many periods: upright labels still fit
    chart.addAxis(categories, Qt::AlignBottom);
    // A ranking is drawn as bars whatever style was chosen.
    if (style == ChartStyle::Bars || definition.shape == ChartShape::Ranking) {
        auto *bars = new QBarSeries;
        for (const DrawnSeries &s : data.series) {
            auto *set = new QBarSet(s.name);
            // Only y is kept: a bar set places values by order, so the k-th value stands on the
            // k-th category, a ranking's 其他 included.
            for (const QPointF &p : s.points)
                set->append(p.y());
            bars->append(set);
        }
        chart.addSeries(bars);
        bars->attachAxis(categories);
        bars->attachAxis(values);
        // Up to kLabelledBars categories, such as a month by day, carry figures on the bars.
        if (data.categories.size() <= kLabelledBars) {
            bars->setLabelsVisible(true);
            bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        }
        // The handler keeps its own copies of the definition and names, because it runs on hover
        // long after this call has returned.
        const QStringList names = data.categories;
        QObject::connect(bars, &QBarSeries::hovered, bars, [definition, names](bool on, int index, QBarSet *set) {
            if (!on || !set) {
                QToolTip::hideText();
                return;
            }
            const QString category = index >= 0 && index < names.size() ? names[index] : QString();
            QToolTip::showText(QCursor::pos(), category + u' ' + set->label() + QStringLiteral("：") +
                                                   figureOf(definition, set->label(), set->at(index)));
        });
        return;
    }
    // Periods as lines share the category axis; x = row index puts each point on its period.
    addLines(chart, data, categories, values);
}
