#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace quenvar {

// Reads "--name value" pairs into the integers named; values below 1 count as 1, unknown flags
// are ignored.
inline void ReadBenchFlags(int argc, char** argv,
                           const std::vector<std::pair<std::string, int*>>& flags) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const int value = std::max(1, std::atoi(argv[i + 1]));
        for (const auto& [name, target] : flags)
            if (flag == name)
                *target = value;
    }
}

}  // namespace quenvar
