#pragma once

#include <string>

namespace quenvar {

// A number as printf's "%.10f" would write it, always with a full stop as the decimal separator
// whatever the locale says. Day numbers in history SQL text are written this way.
std::string DotFormat(double value);

}  // namespace quenvar
