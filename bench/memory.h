#pragma once
#include <cstddef>

// The process's peak resident memory over one measure: Start resets the kernel's high-water
// mark to what is resident now, PeakMB gives how far it rose above that since.
class PeakMemory {
public:
    void Start();
    double PeakMB() const;

private:
    size_t m_base = 0;
};
