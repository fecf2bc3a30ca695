/*
 * Small measuring helpers for the benchmark programs, each standing alone with no shared state. On
 * Linux they read kernel clocks, CPU affinity and resource usage. Elsewhere most of them fall back
 * to 0 or false, while the clock uses the standard steady clock and the machine line uses the CPU
 * architecture name.
 */
#include "bench_support.h"

#include <QFile>
#include <QSysInfo>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#endif

namespace kelvarn::bench {

// Takes the vector by value, so sorting leaves the caller's samples untouched; with 11 samples and
// p=50 the rank is ceil(5.5)=6, giving index 5, the median; p=0 clamps rank 0 up to 1 (the
// minimum) and p=100 gives index 10 (the maximum).
double percentile(std::vector<double> samples, double p) {
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const double rank = std::ceil(p / 100.0 * double(samples.size()));
    const auto index = std::size_t(std::clamp(rank, 1.0, double(samples.size()))) - 1;
    return samples[index];
}

bool pinToCpu(int cpu) {
#if defined(__linux__)
    if (cpu < 0 || cpu >= cpuCount())
        return false;
    // The set holds only the one CPU, so the thread may run nowhere else.
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
#else
    (void)cpu;
    return false;
#endif
}

int cpuCount() {
    // hardware_concurrency may report 0 when unknown, so the count is at least 1.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

double threadCpuSeconds() {
#if defined(__linux__)
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
#else
    return 0;
#endif
}

std::string describeMachine() {
    QString model;
    QFile info(QStringLiteral("/proc/cpuinfo"));
    if (info.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("model name")) {
                // Takes the text after the first colon of the first "model name" line.
                model = QString::fromLatin1(line.mid(line.indexOf(':') + 1)).trimmed();
                break;
            }
        }
    }
    if (model.isEmpty())
        model = QSysInfo::currentCpuArchitecture();
    return QStringLiteral("%1, %2 CPUs, %3 %4")
        .arg(model)
        .arg(cpuCount())
        .arg(QSysInfo::kernelType(), QSysInfo::kernelVersion())
        .toStdString();
}

std::int64_t monotonicNs() {
#if defined(__linux__)
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
#else
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}

double peakRssMiB() {
#if defined(__linux__)
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is in kilobytes on Linux, so dividing by 1024 gives MiB.
    return double(usage.ru_maxrss) / 1024.0;
#else
    return 0;
#endif
}

QPoint strokeWalk(int n) {
    // A point bouncing between two walls moves along a triangle wave.
    const auto bounce = [](int travelled, int low, int high) {
        const int span = high - low;
        const int t = travelled % (2 * span);
        return low + (t < span ? t : 2 * span - t);
    };
    // For n=100, x bounces 700 over a span of 620, giving 20+540=560; y travels 300+5=305, giving
    // 325. The n/97 term slowly shifts y so the path does not repeat.
    return QPoint(bounce(n * 7, 20, 640), bounce(n * 3 + (n / 97) * 5, 20, 600));
}

} // namespace kelvarn::bench
