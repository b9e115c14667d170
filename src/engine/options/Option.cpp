/*
 * Maps every stored option to its registry value through one table of 19 entries, each holding the
 * value's name, a pointer to the TOption field and its default. Three visitors over an entry's
 * kind set the default, read the stored value or build the value to write. Each TOption method
 * loops over the table with one of them, so adding an option takes a field and a row. Load and
 * Save both end by bringing the Run entry in line with AutoRun.
 */
#include "engine/options/Option.h"

#include <variant>
#include <vector>

#include "platform/SpecialFolders.h"
#include "platform/registry/RegistryKey.h"

namespace quenvar {

namespace {

const char* const kOptionsKey = "\\Software\\Ostrel Software\\Quenvar\\Options";
// Values under this key name programs Windows starts at logon; UpdateAutoRun adds or removes the
// single entry named below.
const char* const kRunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kRunEntry = "Ostrel Software\\Quenvar";

// AddBackslash makes sure the folder ends in a separator before the fixed subpath is appended.
std::string DefaultLogFile() {
    return AddBackslash(SpecialFolderPath(CSIDL_COMMON_APPDATA)) + "Ostrel Software/Quenvar" +
           "/error.log";
}

// TextOption defaults are functions, so options whose default is empty point here.
std::string NoText() {
    return {};
}

// The kinds of option: a boolean and an integer are stored as REG_DWORD (a boolean as 0 or 1), a
// text as REG_SZ. A text's default is computed, since the log file's depends on the folders.
struct BoolOption {
    bool TOption::*field;
    bool byDefault;
};
struct IntegerOption {
    std::int32_t TOption::*field;
    std::int32_t byDefault;
};
struct TextOption {
    std::string TOption::*field;
    // Called each time defaults are set, so the log path is computed from the folder as it is
    // then.
    std::string (*byDefault)();
};

struct OptionEntry {
    const char* name;  // the registry value's name
    std::variant<BoolOption, IntegerOption, TextOption> kind;
};

// Every option, in the order they are read and written.
const OptionEntry kOptionTable[] = {
    {"AutoRun", BoolOption{&TOption::AutoRun, false}},
    {"AutoStart", BoolOption{&TOption::AutoStart, true}},
    {"AutoMinimize", BoolOption{&TOption::AutoMinimize, false}},
    {"ShowMonitorWindow", BoolOption{&TOption::ShowMonitorWindow, true}},
    {"RefreshInterval", IntegerOption{&TOption::RefreshInterval, 2}},
    {"IgnoreLatch", BoolOption{&TOption::IgnoreLatch, false}},
    {"AutoReconnect", BoolOption{&TOption::AutoReconnect, false}},
    {"LogFile", TextOption{&TOption::LogFile, DefaultLogFile}},
    {"DeleteSetting", BoolOption{&TOption::DeleteSetting, true}},
    {"DeleteDays", IntegerOption{&TOption::DeleteDays, 10}},
    {"AlertSetting", BoolOption{&TOption::AlertSetting, false}},
    {"AlertSeconds", IntegerOption{&TOption::AlertSeconds, 30}},
    {"SMTPServer", TextOption{&TOption::SMTPServer, NoText}},
    {"SMTPPort", IntegerOption{&TOption::SMTPPort, 25}},
    {"SMTPAccount", TextOption{&TOption::SMTPAccount, NoText}},
    {"SMTPPassword", TextOption{&TOption::SMTPPassword, NoText}},
    {"SMTPSender", TextOption{&TOption::SMTPSender, NoText}},
    {"SentToSetting", BoolOption{&TOption::SentToSetting, true}},
    {"SendTo", TextOption{&TOption::SendTo, NoText}},
};

// Overloads for std::visit, one per kind.
template <class... Handlers>
struct OnKind : Handlers... {
    using Handlers::operator()...;
};

// Assigns the entry's default to its field; std::visit picks the branch by the entry's kind.
void SetDefault(const OptionEntry& entry, TOption& options) {
    std::visit(OnKind{
                   [&](const BoolOption& o) { options.*o.field = o.byDefault; },
                   [&](const IntegerOption& o) { options.*o.field = o.byDefault; },
                   [&](const TextOption& o) { options.*o.field = o.byDefault(); },
               },
               entry.kind);
}

// Reads the value when it exists, leaving the field as it is otherwise. Throws
// RegistryTypeError for a value of another type.
void ReadStored(const OptionEntry& entry, const RegistryKey& key, TOption& options) {
    // An absent value keeps what the field held, which in Load is the default just set.
    if (!key.ValueExists(entry.name))
        return;
    std::visit(OnKind{
                   [&](const BoolOption& o) { options.*o.field = key.ReadBool(entry.name); },
                   [&](const IntegerOption& o) { options.*o.field = key.ReadInteger(entry.name); },
                   [&](const TextOption& o) { options.*o.field = key.ReadString(entry.name); },
               },
               entry.kind);
}

std::pair<std::string, RegistryValue> StoredValue(const OptionEntry& entry,
                                                  const TOption& options) {
    // Booleans and integers become Integer values with an empty text, texts become String values
    // with a zero number.
    RegistryValue value = std::visit(
        OnKind{
            [&](const BoolOption& o) {
                return RegistryValue{RegistryValueType::Integer, options.*o.field ? 1 : 0, {}};
            },
            [&](const IntegerOption& o) {
                return RegistryValue{RegistryValueType::Integer, options.*o.field, {}};
            },
            [&](const TextOption& o) {
                return RegistryValue{RegistryValueType::String, 0, options.*o.field};
            },
        },
        entry.kind);
    return {entry.name, std::move(value)};
}

}  // namespace

TOption::TOption() {
    SetDefaults();
}

void TOption::SetDefaults() {
    for (const OptionEntry& entry : kOptionTable)
        SetDefault(entry, *this);
}

void TOption::Load() {
    // Defaults first, so options missing from the registry end up with their default rather than
    // an earlier value.
    SetDefaults();
    std::optional<RegistryKey> key = RegistryKey::Open(kOptionsKey, true);
    // When the key cannot be opened every option keeps its default.
    if (key)
        for (const OptionEntry& entry : kOptionTable)
            ReadStored(entry, *key, *this);
    // Reached only when every read succeeded, so the Run entry follows the AutoRun just loaded.
    UpdateAutoRun(AutoRun);
}

void TOption::Save() const {
    std::vector<std::pair<std::string, RegistryValue>> values;
    // Values are gathered in table order and written with a single WriteValues call.
    for (const OptionEntry& entry : kOptionTable)
        values.push_back(StoredValue(entry, *this));
    RegistryKey::Create(kOptionsKey).WriteValues(values);
    // Runs only after the write returned, so a failed save leaves the Run entry untouched.
    UpdateAutoRun(AutoRun);
}

void TOption::UpdateAutoRun(bool enabled) {
    std::optional<RegistryKey> key = RegistryKey::Open(kRunKey, true);
    // Without the Run key nothing is written or removed.
    if (!key)
        return;
    if (enabled)
        key->WriteString(kRunEntry, ExecutablePath());
    else
        key->DeleteValue(kRunEntry);
}

}  // namespace quenvar
