/*
 * Gives a key-by-key view of the file that RegistryStore reads and writes. Open and Create take a
 * snapshot of one key's values into values_; reads answer from that snapshot, and each write goes
 * through RegistryStore::Update, which rereads the file under its lock, applies the change to the
 * fresh copy and refreshes values_ from it. Value names are first checked against the autostart
 * value of the Run key, which AutostartEntry keeps in a desktop entry file instead of the registry
 * file.
 */
#include "platform/registry/RegistryKey.h"

#include "platform/registry/AutostartEntry.h"
#include "platform/registry/RegistryError.h"
#include "platform/registry/RegistryText.h"

namespace quenvar {

namespace {

const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kAutostartValue = "Ostrel Software\\Quenvar";

bool EqualNoCase(std::string_view a, std::string_view b) {
    CaseInsensitiveLess less;
    return !less(a, b) && !less(b, a);
}

// Names and paths go on one line of the file between quotes or brackets.
void CheckName(const std::string& text, const char* what) {
    // The explicit length 3 is needed to include the NUL; a plain C string literal would end the
    // set before it.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        throw RegistryError(std::string(what) + " must not contain line breaks or NUL characters");
}

bool HasSubkeys(const RegistryKeys& keys, const std::string& path) {
    std::string prefix = path + "\\";
    // The first key at or after "path\" in the map's order is the nearest candidate child; it must
    // be longer than the prefix and start with it ignoring case, so for "Software\A" the key
    // "Software\A\B" counts while "Software\AB" does not.
    auto next = keys.lower_bound(prefix);
    return next != keys.end() && next->first.size() > prefix.size() &&
           EqualNoCase(std::string_view(next->first).substr(0, prefix.size()), prefix);
}

}  // namespace

std::optional<RegistryKey> RegistryKey::Open(const std::string& path, bool create) {
    return Open(RegistryStore(RegistryStore::DefaultPath()), path, create);
}

std::optional<RegistryKey> RegistryKey::Open(const RegistryStore& store, const std::string& path,
                                             bool create) {
    std::string key = NormalizeKeyPath(path);
    CheckName(key, "A key path");
    RegistryKeys keys = store.Read();
    auto found = keys.find(key);
    // Found keys, the root and implied parents are answered from this one read, without taking the
    // file's lock.
    if (found != keys.end())
        return RegistryKey(store, found->first, found->second);
    // The root and a key that exists only as the parent of other keys open with no values, and
    // nothing is written.
    if (key.empty() || HasSubkeys(keys, key))
        return RegistryKey(store, key, {});
    if (!create)
        return std::nullopt;
    RegistryValues values;
    // try_emplace keeps values another process may have stored under this key after the read
    // above; returning added rewrites the file only when the key was really new.
    store.Update([&](RegistryKeys& fresh) {
        auto [entry, added] = fresh.try_emplace(key);
        values = entry->second;
        return added;
    });
    return RegistryKey(store, key, std::move(values));
}

RegistryKey RegistryKey::Create(const std::string& path) {
    return Create(RegistryStore(RegistryStore::DefaultPath()), path);
}

RegistryKey RegistryKey::Create(const RegistryStore& store, const std::string& path) {
    std::string key = NormalizeKeyPath(path);
    CheckName(key, "A key path");
    RegistryValues values;
    // Update reads through ReadForUpdate, so a file that cannot be parsed is set aside here
    // instead of being reported as an error.
    store.Update([&](RegistryKeys& fresh) {
        auto [entry, added] = fresh.try_emplace(key);
        values = entry->second;
        return added;
    });
    return RegistryKey(store, key, std::move(values));
}

RegistryKey::RegistryKey(RegistryStore store, std::string path, RegistryValues values)
    : store_(std::move(store)), path_(std::move(path)), values_(std::move(values)) {}

bool RegistryKey::IsAutostartValue(const std::string& name) const {
    // Both the key path and the value name match ignoring ASCII case.
    return EqualNoCase(path_, kRunKey) && EqualNoCase(name, kAutostartValue);
}

bool RegistryKey::ValueExists(const std::string& name) const {
    return ValueType(name).has_value();
}

std::optional<RegistryValueType> RegistryKey::ValueType(const std::string& name) const {
    if (IsAutostartValue(name)) {
        // The entry file's existence alone makes the value a string; the file is not read.
        if (AutostartEntry(AutostartEntry::DefaultPath()).Exists())
            return RegistryValueType::String;
        return std::nullopt;
    }
    auto found = values_.find(name);
    if (found == values_.end())
        return std::nullopt;
    return found->second.type;
}

std::vector<std::string> RegistryKey::GetValueNames() const {
    std::vector<std::string> names;
    for (const auto& entry : values_)
        names.push_back(entry.first);
    // The autostart name is listed only under the Run key and only while the entry file exists.
    if (EqualNoCase(path_, kRunKey) && ValueExists(kAutostartValue))
        names.push_back(kAutostartValue);
    return names;
}

const RegistryValue& RegistryKey::Find(const std::string& name) const {
    auto found = values_.find(name);
    if (found == values_.end())
        throw RegistryError("The value '" + name + "' does not exist under " + path_);
    return found->second;
}

std::int32_t RegistryKey::ReadInteger(const std::string& name) const {
    // The autostart value is always a string, so reading it as a number fails either way: a type
    // error when the entry exists, a missing value otherwise.
    if (IsAutostartValue(name)) {
        if (ValueExists(name))
            throw RegistryTypeError(name);
        throw RegistryError("The value '" + name + "' does not exist under " + path_);
    }
    const RegistryValue& value = Find(name);
    if (value.type != RegistryValueType::Integer)
        throw RegistryTypeError(name);
    return value.integer;
}

bool RegistryKey::ReadBool(const std::string& name) const {
    return ReadInteger(name) != 0;
}

std::string RegistryKey::ReadString(const std::string& name) const {
    if (IsAutostartValue(name)) {
        std::optional<std::string> program =
            AutostartEntry(AutostartEntry::DefaultPath()).ReadProgram();
        if (!program)
            throw RegistryError("The value '" + name + "' does not exist under " + path_);
        return *program;
    }
    const RegistryValue& value = Find(name);
    if (value.type != RegistryValueType::String && value.type != RegistryValueType::ExpandString)
        throw RegistryTypeError(name);
    return value.text;
}

void RegistryKey::WriteInteger(const std::string& name, std::int32_t value) {
    Write(name, RegistryValue{RegistryValueType::Integer, value, {}});
}

void RegistryKey::WriteBool(const std::string& name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

void RegistryKey::WriteString(const std::string& name, const std::string& value) {
    if (IsAutostartValue(name)) {
        AutostartEntry(AutostartEntry::DefaultPath()).Write(value);
        return;
    }
    Write(name, RegistryValue{RegistryValueType::String, 0, value});
}

void RegistryKey::WriteExpandString(const std::string& name, const std::string& value) {
    Write(name, RegistryValue{RegistryValueType::ExpandString, 0, value});
}

void RegistryKey::Write(const std::string& name, RegistryValue value) {
    WriteValues({{name, std::move(value)}});
}

void RegistryKey::WriteValues(const std::vector<std::pair<std::string, RegistryValue>>& values) {
    // All names are checked before the file is touched, so one bad name leaves every value
    // unwritten; the autostart value takes only a plain string through WriteString, hence the type
    // error for integers and expand strings.
    for (const auto& [name, value] : values) {
        if (IsAutostartValue(name))
            throw RegistryTypeError(name);
        CheckName(name, "A value name");
    }
    store_.Update([&](RegistryKeys& keys) {
        // operator[] recreates the key if another process removed it after this key was opened.
        RegistryValues& stored = keys[path_];
        for (const auto& [name, value] : values)
            stored[name] = value;
        // values_ takes the merged set, so after a write this key also sees values that other
        // processes stored under it.
        values_ = stored;
        return true;
    });
}

bool RegistryKey::DeleteValue(const std::string& name) {
    if (IsAutostartValue(name))
        return AutostartEntry(AutostartEntry::DefaultPath()).Remove();
    bool existed = false;
    store_.Update([&](RegistryKeys& keys) {
        // operator[] may add an empty key, but when nothing was erased Update is told not to save,
        // so the file stays as it was.
        RegistryValues& values = keys[path_];
        existed = values.erase(name) > 0;
        values_ = values;
        return existed;
    });
    return existed;
}

}  // namespace quenvar
