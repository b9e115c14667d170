#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace quenvar {

// The value below which the given fraction of the samples lie (0.5 median, 1.0 maximum).
inline double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

}  // namespace quenvar
