#pragma once

// A console reporter that also remembers each benchmark's time and counters
// (the median when repetitions were asked for), so a program can print
// ratios and target checks after the ordinary table.

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>

namespace kelvarn::bench {

class RecordingReporter : public benchmark::ConsoleReporter {
  public:
    struct Result {
        double realUs = 0;
        double cpuUs = 0;
        std::map<std::string, double> counters;
    };

    explicit RecordingReporter(bool colour) : ConsoleReporter(colour ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const std::string key = r.run_name.str();
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median)
                continue;
            if (!median && m_fromMedian.count(key))
                continue;
            if (median)
                m_fromMedian.insert(key);
            const double toUs = 1e6 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            Result out;
            out.realUs = r.GetAdjustedRealTime() * toUs;
            out.cpuUs = r.GetAdjustedCPUTime() * toUs;
            for (const auto& [name, counter] : r.counters)
                out.counters[name] = counter.value;
            m_results[key] = out;
        }
    }

    // The result of a benchmark by its full name, or nullptr.
    const Result* find(const std::string& name) const {
        const auto it = m_results.find(name);
        return it == m_results.end() ? nullptr : &it->second;
    }

  private:
    std::map<std::string, Result> m_results;
    std::set<std::string> m_fromMedian;
};

} // namespace kelvarn::bench
