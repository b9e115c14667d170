#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/RegistryStore.h"
#include "platform/registry/RegistryValue.h"

namespace quenvar {

// One key under HKEY_CURRENT_USER. Opening reads the registry file afresh; reads answer from what
// was read then (plus this key's own writes); every write is saved at once, merged into the file
// under its lock, so writers in other processes keep their changes.
//
// The value "Ostrel Software\Quenvar" of the Run key is the desktop's autostart entry: writing it
// writes $XDG_CONFIG_HOME/autostart/quenvar.desktop, deleting it deletes that file, reading it
// gives back the command path.
class RegistryKey {
public:
    // path: "\Software\..." or "Software\..." below HKEY_CURRENT_USER. Empty when the key does not
    // exist and create is false. Throws RegistryError when the registry file is unreadable.
    static std::optional<RegistryKey> Open(const std::string& path, bool create);
    static std::optional<RegistryKey> Open(const RegistryStore& store, const std::string& path,
                                           bool create);

    // Opens the key for writing, creating it when missing. Unlike Open, a registry file that
    // cannot be parsed is not an error here: it is moved aside (see RegistryStore) and a new one
    // started, so that saving still works once the reading has reported the damage.
    static RegistryKey Create(const std::string& path);
    static RegistryKey Create(const RegistryStore& store, const std::string& path);

    const std::string& Path() const { return path_; }

    bool ValueExists(const std::string& name) const;
    std::optional<RegistryValueType> ValueType(const std::string& name) const;
    std::vector<std::string> GetValueNames() const;

    // Throw RegistryTypeError when the value holds another type, RegistryError when it is missing.
    std::int32_t ReadInteger(const std::string& name) const;
    bool ReadBool(const std::string& name) const;           // any number but 0 is true
    std::string ReadString(const std::string& name) const;  // REG_SZ or REG_EXPAND_SZ, unexpanded

    void WriteInteger(const std::string& name, std::int32_t value);
    void WriteBool(const std::string& name, bool value);  // REG_DWORD 0 or 1
    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);

    // Writes several values in one change of the file: all of them or, on an error, none.
    void WriteValues(const std::vector<std::pair<std::string, RegistryValue>>& values);

    // True when the value existed.
    bool DeleteValue(const std::string& name);

private:
    RegistryKey(RegistryStore store, std::string path, RegistryValues values);

    bool IsAutostartValue(const std::string& name) const;
    const RegistryValue& Find(const std::string& name) const;
    void Write(const std::string& name, RegistryValue value);

    RegistryStore store_;
    std::string path_;
    RegistryValues values_;
};

}  // namespace quenvar
