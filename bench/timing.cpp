/*
 * Times each run on its own, leaving prepare untimed, and returns the middle of the sorted times;
 * the one-argument form uses an empty prepare.
 */
#include "bench/timing.h"

#include <QElapsedTimer>
#include <algorithm>
#include <vector>

double MedianMs(const std::function<void()> &work, int runs)
{
    return MedianMs([] {}, work, runs);
}

double MedianMs(const std::function<void()> &prepare, const std::function<void()> &work, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // runs must be at least 1. With an even count, the upper of the two middle values is returned.
    return ms[ms.size() / 2];
}
