#pragma once

#include <stdexcept>
#include <string>

namespace quenvar {

// A registry operation failed: the registry file cannot be read, parsed or written, or a value is
// missing. The message says which file and, for a malformed file, which line.
class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A value exists but holds another type than the one asked for.
class RegistryTypeError : public RegistryError {
public:
    explicit RegistryTypeError(const std::string& valueName)
        : RegistryError("Invalid data type for '" + valueName + "'") {}
};

}  // namespace quenvar
