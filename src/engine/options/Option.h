#pragma once

#include <cstdint>
#include <string>

namespace quenvar {

// Every system-wide setting, each field named after its value under the options key
// "\Software\Ostrel Software\Quenvar\Options" of HKEY_CURRENT_USER. A plain value: copy it freely.
// Code outside the options dialog reads a copy taken with Options.Snapshot() (Options.h).
class TOption {
public:
    TOption();

    bool AutoRun;
    bool AutoStart;
    bool AutoMinimize;
    bool ShowMonitorWindow;
    std::int32_t RefreshInterval;
    bool IgnoreLatch;
    bool AutoReconnect;
    std::string LogFile;
    bool DeleteSetting;
    std::int32_t DeleteDays;
    bool AlertSetting;
    std::int32_t AlertSeconds;
    bool SentToSetting;
    std::string SendTo;
    std::string SMTPServer;
    std::int32_t SMTPPort;
    std::string SMTPAccount;
    std::string SMTPPassword;
    std::string SMTPSender;

    // Every field to its default; LogFile becomes "<common data folder>/Ostrel
    // Software/Quenvar/error.log".
    void SetDefaults();

    // SetDefaults, then every stored value that exists, then UpdateAutoRun(AutoRun).
    // A value stored with the wrong type stops the reading there: the fields read before it keep
    // the stored values, the rest their defaults, the run entry is left alone, and
    // RegistryTypeError ("Invalid data type for '<name>'") is thrown. An unreadable registry file
    // leaves the defaults, leaves the run entry alone and throws RegistryError.
    void Load();

    // Writes all 19 values, then UpdateAutoRun(AutoRun). Throws RegistryError when it cannot.
    void Save() const;

    // Writes the run entry (the full path of the running executable) when enabled, removes it
    // otherwise.
    static void UpdateAutoRun(bool enabled);

    bool operator==(const TOption&) const = default;
};

}  // namespace quenvar
