#pragma once

#include <functional>
#include <string>

#include "platform/registry/RegistryValue.h"

namespace quenvar {

// The registry of HKEY_CURRENT_USER kept in one text file in the syntax of a registry export
// (RegistryText). Reading never locks: the file is only ever replaced whole. Changing locks a
// lock file beside it, re-reads it, applies the change and writes it back atomically with mode
// 0600. A file that cannot be parsed is never overwritten in place: a change first moves it
// aside to "<file>.broken-<date>-<time>" and starts from an empty registry.
class RegistryStore {
public:
    explicit RegistryStore(std::string path);

    // "<UserConfigFolder()>/registry.reg".
    static std::string DefaultPath();

    const std::string& Path() const { return path_; }

    // All keys; empty when the file does not exist. Throws RegistryError naming the file and line.
    RegistryKeys Read() const;

    // Reads the file under the lock, lets change edit the keys and writes them back unless change
    // returns false (nothing changed). Throws RegistryError.
    void Update(const std::function<bool(RegistryKeys&)>& change) const;

private:
    RegistryKeys ReadForUpdate() const;

    std::string path_;
};

}  // namespace quenvar
