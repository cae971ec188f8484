#pragma once

// The figures every benchmark prints for a series of measurements: the median, which a
// stray slow run does not move, and the spread around it.

#include <algorithm>
#include <cstddef>
#include <vector>

struct Summary {
    double median = 0;
    double low = 0;   // The 10th percentile.
    double high = 0;  // The 90th percentile.
    double min = 0;
    double max = 0;
    std::size_t count = 0;
};

// The value below which the given fraction of the sorted samples lies, interpolated
// between the two nearest samples so that small series still give even figures.
inline double Percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) return 0;
    double at = fraction * static_cast<double>(sorted.size() - 1);
    std::size_t below = static_cast<std::size_t>(at);
    std::size_t above = std::min(below + 1, sorted.size() - 1);
    double weight = at - static_cast<double>(below);
    return sorted[below] * (1 - weight) + sorted[above] * weight;
}

inline Summary Summarize(std::vector<double> samples) {
    Summary summary;
    if (samples.empty()) return summary;
    std::sort(samples.begin(), samples.end());
    summary.count = samples.size();
    summary.median = Percentile(samples, 0.5);
    summary.low = Percentile(samples, 0.1);
    summary.high = Percentile(samples, 0.9);
    summary.min = samples.front();
    summary.max = samples.back();
    return summary;
}
