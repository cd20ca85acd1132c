#pragma once
#include "charts/chartstatements.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>

class QChart;
class Query;

// One series as drawn: its legend text and its points (x is the category's position, or the
// date in milliseconds on a timeline).
struct DrawnSeries {
    QString name;
    QList<QPointF> points;
};

// What a chart shows of a query's rows under a definition: the categories along the bottom
// (empty on a timeline) and the series. A ranking shows its first kRankingBars rows and the
// rest summed as "其他", so that every chart adds up to its list.
struct ChartData {
    QStringList categories;
    QList<DrawnSeries> series;
};
inline constexpr int kRankingBars = 10;

ChartData ChartDataOf(const Query &rows, const ChartDefinition &definition);

// The days a timeline's axis spans: its points' first and last, and a day either side when they
// all fall on one day (an axis of no length draws nothing). Invalid when there is no point.
struct TimelineSpan {
    QDateTime from, to;
};
TimelineSpan TimelineSpanOf(const ChartData &data);

// Bars carry their figure as a label while this many or fewer stand side by side; beyond that the
// labels would cover each other, and the figure shows as a tooltip on the bar, as on every bar.
inline constexpr int kLabelledBars = 31;

enum class ChartStyle { Bars, Lines };

// Fills the chart (axes, series, legend, title) anew; the timeline and the ranking draw in their
// own way, the periods as bars or lines.
void DrawChart(QChart &chart, const ChartData &data, const ChartDefinition &definition, ChartStyle style);
