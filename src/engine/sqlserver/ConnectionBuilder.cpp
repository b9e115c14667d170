#include "engine/sqlserver/ConnectionBuilder.h"

#include <mutex>

#include "engine/sqlserver/OdbcError.h"
#include "engine/sqlserver/SqlConnection.h"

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

// {value}. The ODBC rule, which Microsoft's driver follows, doubles every "}" inside. FreeTDS
// reads a braced value up to the first "};" and takes "}}" literally, so there "}" stays single
// and a value holding "};" cannot be written at all: refusing it is the only way to keep it from
// ending the value early and adding keys of its own.
std::string Braced(const std::string& value, bool microsoft, const char* what) {
    if (microsoft) {
        std::string out = "{";
        for (char c : value) {
            out += c;
            if (c == '}')
                out += '}';
        }
        return out + "}";
    }
    if (value.find("};") != std::string::npos)
        throw OdbcError(std::string("The ") + what +
                        " contains \"};\", which the FreeTDS ODBC driver cannot take. Change it "
                        "or choose another ODBC driver.");
    return "{" + value + "}";
}

// A value that may hold ";", braces or blanks at either end is braced; others stay as they are.
std::string Value(const std::string& value, bool microsoft, const char* what) {
    return NeedsBraces(value) ? Braced(value, microsoft, what) : value;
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
    std::string text = "Driver=" + Braced(driverName, microsoft, "ODBC driver name");
    if (properties.AuthenticationMode != 0) {
        text += ";UID=" + Value(properties.LoginName, microsoft, "login name");
        if (!properties.Password.empty())
            text += ";PWD=" + Value(properties.Password, microsoft, "password");
    } else {
        text += ";Trusted_Connection=Yes";
    }
    text += ";Server=" + Value(ServerAddress(properties.ServerName), microsoft, "server name");
    // TCP/IP is the only network library here; NetworkProtocol 1 is what the driver does anyway.
    if (microsoft) {
        text += properties.Encryption ? ";Encrypt=Mandatory" : ";Encrypt=Optional";
    } else {
        if (properties.Encryption)
            text += ";Encryption=require";
        text += ";TDS_Version=7.4;ClientCharset=UTF-8";
    }
    // Last, and never braced: FreeTDS misreads a braced value that ends the string.
    text += ";APP=Quenvar";
    return text;
}

void ApplyConnectionProperties(const TConnectionProperties& properties,
                               TSqlConnection& connection) {
    connection.Disconnect();
    connection.SetLoginTimeout(properties.ConectionTimeOut > 0 ? properties.ConectionTimeOut
                                                               : kDefaultLoginTimeout);
    std::string refusal = UnsupportedProtocolMessage(properties.NetworkProtocol);
    try {
        connection.SetConnectString(BuildConnectString(properties));
    } catch (const OdbcError& error) {
        connection.SetConnectString({});
        if (refusal.empty())
            refusal = error.what();
    }
    connection.SetConnectRefusal(refusal);
}

}  // namespace quenvar
