#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/registry/CaseInsensitiveLess.h"

namespace quenvar {

enum class RegistryValueType {
    Integer,       // REG_DWORD, a signed 32-bit number
    String,        // REG_SZ
    ExpandString,  // REG_EXPAND_SZ
    Other,         // any other type, kept as its text in the file ("hex:01,02", "hex(7):...")
};

struct RegistryValue {
    RegistryValueType type = RegistryValueType::String;
    std::int32_t integer = 0;
    std::string text;  // String and ExpandString: the text; Other: the data as written in the file

    bool operator==(const RegistryValue&) const = default;
};

// Value names and key paths compare without regard to ASCII case, as in the Windows registry.
using RegistryValues = std::map<std::string, RegistryValue, CaseInsensitiveLess>;
using RegistryKeys = std::map<std::string, RegistryValues, CaseInsensitiveLess>;

}  // namespace quenvar
