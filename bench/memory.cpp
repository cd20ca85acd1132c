/*
 * PeakMemory reads the process's own status lines. Start trims the heap, resets the high-water
 * mark and stores the current resident size; PeakMB later reads the high-water mark against that
 * stored base.
 */
#include "bench/memory.h"

#include <QFile>
#include <malloc.h>

namespace {
// A "Vm...:" line of /proc/self/status, in kB.
size_t statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return size_t(line.mid(prefix.size()).trimmed().split(' ').value(0).toULongLong());
    return 0;
}
} // namespace

void PeakMemory::Start()
{
    // Returns freed heap to the system first, so memory released before the measure is not counted
    // in the base.
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5"); // resets VmHWM to VmRSS
    m_base = statusKb("VmRSS");
}

double PeakMemory::PeakMB() const
{
    const size_t peak = statusKb("VmHWM");
    // Returns 0 when the peak is not above the base, which includes a status file that could not
    // be read.
    return peak > m_base ? double(peak - m_base) / 1024.0 : 0.0;
}
