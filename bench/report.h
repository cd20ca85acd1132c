#pragma once
#include <QString>
#include <vector>

// The benchmark's table: each measure with its figure, its memory and, where the goal sets
// one, its bound or ratio and whether it is met.
class Report {
public:
    void Line(const QString &measure, double ms, double mb = -1);
    // bound < 0: no time bound; mbBound < 0: no memory bound
    void Bound(const QString &measure, double ms, double bound, const char *unit, double mb = -1, double mbBound = -1);
    void Ratio(const QString &measure, double ratio, double bound = -1);
    // A count (round trips, rows) against its bound (< 0: none).
    void Count(const QString &measure, int count, const char *unit, int bound = -1);
    void Print() const;

private:
    struct Row {
        QString measure;
        QString figure;
        QString memory;
        QString goal;
    };
    std::vector<Row> m_rows;
};
