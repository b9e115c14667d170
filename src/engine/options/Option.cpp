#include "engine/options/Option.h"

#include "platform/SpecialFolders.h"
#include "platform/registry/RegistryKey.h"

namespace quenvar {

namespace {

const char* const kOptionsKey = "\\Software\\Ostrel Software\\Quenvar\\Options";
const char* const kRunKey = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kRunEntry = "Ostrel Software\\Quenvar";

std::string DefaultLogFile() {
    return AddBackslash(SpecialFolderPath(CSIDL_COMMON_APPDATA)) + "Ostrel Software/Quenvar" +
           "/error.log";
}

// Reads the value when it exists, leaving the field as it is otherwise.
void Read(const RegistryKey& key, const char* name, bool& field) {
    if (key.ValueExists(name))
        field = key.ReadBool(name);
}

void Read(const RegistryKey& key, const char* name, std::int32_t& field) {
    if (key.ValueExists(name))
        field = key.ReadInteger(name);
}

void Read(const RegistryKey& key, const char* name, std::string& field) {
    if (key.ValueExists(name))
        field = key.ReadString(name);
}

// A REG_DWORD value; a boolean is stored as 0 or 1.
std::pair<std::string, RegistryValue> Integer(const char* name, std::int32_t value) {
    return {name, RegistryValue{RegistryValueType::Integer, value, {}}};
}

std::pair<std::string, RegistryValue> Text(const char* name, const std::string& value) {
    return {name, RegistryValue{RegistryValueType::String, 0, value}};
}

}  // namespace

TOption::TOption() {
    SetDefaults();
}

void TOption::SetDefaults() {
    AutoRun = false;
    AutoStart = true;
    AutoMinimize = false;
    ShowMonitorWindow = true;
    RefreshInterval = 2;
    IgnoreLatch = false;
    AutoReconnect = false;
    LogFile = DefaultLogFile();
    DeleteSetting = true;
    DeleteDays = 10;
    AlertSetting = false;
    AlertSeconds = 30;
    SentToSetting = true;
    SendTo.clear();
    SMTPServer.clear();
    SMTPPort = 25;
    SMTPAccount.clear();
    SMTPPassword.clear();
    SMTPSender.clear();
}

void TOption::Load() {
    SetDefaults();
    std::optional<RegistryKey> key = RegistryKey::Open(kOptionsKey, true);
    if (key) {
        Read(*key, "AutoRun", AutoRun);
        Read(*key, "AutoStart", AutoStart);
        Read(*key, "AutoMinimize", AutoMinimize);
        Read(*key, "ShowMonitorWindow", ShowMonitorWindow);
        Read(*key, "RefreshInterval", RefreshInterval);
        Read(*key, "IgnoreLatch", IgnoreLatch);
        Read(*key, "AutoReconnect", AutoReconnect);
        Read(*key, "LogFile", LogFile);
        Read(*key, "DeleteSetting", DeleteSetting);
        Read(*key, "DeleteDays", DeleteDays);
        Read(*key, "AlertSetting", AlertSetting);
        Read(*key, "AlertSeconds", AlertSeconds);
        Read(*key, "SMTPServer", SMTPServer);
        Read(*key, "SMTPPort", SMTPPort);
        Read(*key, "SMTPAccount", SMTPAccount);
        Read(*key, "SMTPPassword", SMTPPassword);
        Read(*key, "SMTPSender", SMTPSender);
        Read(*key, "SentToSetting", SentToSetting);
        Read(*key, "SendTo", SendTo);
    }
    UpdateAutoRun(AutoRun);
}

void TOption::Save() const {
    RegistryKey::Create(kOptionsKey)
        .WriteValues({
            Integer("AutoRun", AutoRun),
            Integer("AutoStart", AutoStart),
            Integer("AutoMinimize", AutoMinimize),
            Integer("ShowMonitorWindow", ShowMonitorWindow),
            Integer("RefreshInterval", RefreshInterval),
            Integer("IgnoreLatch", IgnoreLatch),
            Integer("AutoReconnect", AutoReconnect),
            Text("LogFile", LogFile),
            Integer("DeleteSetting", DeleteSetting),
            Integer("DeleteDays", DeleteDays),
            Integer("AlertSetting", AlertSetting),
            Integer("AlertSeconds", AlertSeconds),
            Text("SMTPServer", SMTPServer),
            Integer("SMTPPort", SMTPPort),
            Text("SMTPAccount", SMTPAccount),
            Text("SMTPPassword", SMTPPassword),
            Text("SMTPSender", SMTPSender),
            Integer("SentToSetting", SentToSetting),
            Text("SendTo", SendTo),
        });
    UpdateAutoRun(AutoRun);
}

void TOption::UpdateAutoRun(bool enabled) {
    std::optional<RegistryKey> key = RegistryKey::Open(kRunKey, true);
    if (!key)
        return;
    if (enabled)
        key->WriteString(kRunEntry, ExecutablePath());
    else
        key->DeleteValue(kRunEntry);
}

}  // namespace quenvar
