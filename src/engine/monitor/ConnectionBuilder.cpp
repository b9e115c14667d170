#include "engine/monitor/ConnectionBuilder.h"

#include <mutex>

#include "engine/monitor/SqlConnection.h"

namespace quenvar {

namespace {

constexpr int kDefaultLoginTimeout = 15;

std::mutex driverMutex;
std::string& DriverNameSetting() {
    static std::string name = "FreeTDS";
    return name;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Microsoft's drivers are named "ODBC Driver 17 for SQL Server", "ODBC Driver 18 for SQL Server"
// ..., or given by the path of their library (libmsodbcsql-18.so).
bool IsMicrosoftDriver(const std::string& driverName) {
    const std::string name = Lower(driverName);
    return (name.find("odbc driver") != std::string::npos &&
            name.find("for sql server") != std::string::npos) ||
           name.find("msodbcsql") != std::string::npos;
}

bool NeedsBraces(const std::string& value) {
    if (value.find_first_of(";{}") != std::string::npos)
        return true;
    return !value.empty() && (value.front() == ' ' || value.back() == ' ' ||
                              value.front() == '\t' || value.back() == '\t');
}

// {value} with every "}" doubled: the only form in which a connection string value may hold ";"
// or braces without ending the element or injecting another key.
std::string Braced(const std::string& value) {
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}')
            out += '}';
    }
    return out + "}";
}

std::string Value(const std::string& value) {
    return NeedsBraces(value) ? Braced(value) : value;
}

// "(local)" and "." name the default instance on this machine; so do they before ",port" or
// "\instance".
std::string ServerAddress(const std::string& serverName) {
    for (const std::string local : {"(local)", "."}) {
        if (Lower(serverName.substr(0, local.size())) != local)
            continue;
        const std::string rest = serverName.substr(local.size());
        if (rest.empty() || rest.front() == ',' || rest.front() == '\\')
            return "127.0.0.1" + rest;
    }
    return serverName;
}

std::string UnsupportedProtocolMessage(int32_t protocol) {
    if (protocol == 2)
        return "The network library Named Pipes is not available on this system. Choose TCP/IP "
               "or <Default> in the server's settings.";
    if (protocol == 3)
        return "The network library Multi-Protocol (Windows RPC) is not available on this "
               "system. Choose TCP/IP or <Default> in the server's settings.";
    return {};
}

}  // namespace

void SetOdbcDriverName(const std::string& driverName) {
    std::lock_guard lock(driverMutex);
    DriverNameSetting() = driverName;
}

std::string OdbcDriverName() {
    std::lock_guard lock(driverMutex);
    return DriverNameSetting();
}

std::string BuildConnectString(const TConnectionProperties& properties) {
    return BuildConnectString(properties, OdbcDriverName());
}

std::string BuildConnectString(const TConnectionProperties& properties,
                               const std::string& driverName) {
    const bool microsoft = IsMicrosoftDriver(driverName);
    std::string text = "Driver=" + Braced(driverName);
    if (properties.AuthenticationMode != 0) {
        text += ";UID=" + Value(properties.LoginName);
        if (!properties.Password.empty())
            text += ";PWD=" + Value(properties.Password);
    } else {
        text += ";Trusted_Connection=Yes";
    }
    text += ";Server=" + Value(ServerAddress(properties.ServerName));
    // TCP/IP is the only network library here; NetworkProtocol 1 is what the driver does anyway.
    if (microsoft) {
        text += properties.Encryption ? ";Encrypt=Mandatory" : ";Encrypt=Optional";
    } else {
        if (properties.Encryption)
            text += ";Encryption=require";
        text += ";TDS_Version=7.4;ClientCharset=UTF-8";
    }
    text += ";APP=Quenvar";
    return text;
}

void ApplyConnectionProperties(const TConnectionProperties& properties,
                               TSqlConnection& connection) {
    connection.Disconnect();
    connection.SetConnectString(BuildConnectString(properties));
    connection.SetLoginTimeout(properties.ConectionTimeOut > 0 ? properties.ConectionTimeOut
                                                               : kDefaultLoginTimeout);
    connection.SetConnectRefusal(UnsupportedProtocolMessage(properties.NetworkProtocol));
}

}  // namespace quenvar
