#pragma once

// Small helpers shared by the benchmark programs: order statistics, CPU
// placement and CPU time, and a line that names the machine.

#include <QPoint>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvarn::bench {

// The p-th percentile (0..100) by nearest rank; 0 for no samples.
double percentile(std::vector<double> samples, double p);
inline double median(std::vector<double> samples) {
    return percentile(std::move(samples), 50);
}

// Keeps the calling thread on one CPU, so that "one core" means one core.
// False where that is not possible (other systems, fewer CPUs).
bool pinToCpu(int cpu);
int cpuCount();

// CPU time used so far by the calling thread, in seconds.
double threadCpuSeconds();

// "Intel(R) Xeon(R) ... , 2 CPUs, Linux 6.1" or as much of it as is known.
std::string describeMachine();

// Steady-clock nanoseconds since an arbitrary fixed point shared by every
// process of the machine (the monotonic clock), so a parent and its child can
// compare their readings.
std::int64_t monotonicNs();

// Peak resident memory of this process so far, in MiB.
double peakRssMiB();

// The n-th point of a pointer that wanders over the board the way a drawing
// hand does: steps of a few pixels, turning back at the edges of the area
// from (20, 20) to (640, 600), so consecutive points make short lines.
QPoint strokeWalk(int n);

} // namespace kelvarn::bench
