#pragma once

#include <string>

#include "engine/sqlserver/ConnectionProperties.h"

namespace quenvar {

class TSqlConnection;

// The ODBC driver every connection string names, process-wide: "FreeTDS" unless changed.
// Microsoft's driver ("ODBC Driver 18 for SQL Server" ...) is recognised and gets its own keys.
void SetOdbcDriverName(const std::string& driverName);
std::string OdbcDriverName();

// The ODBC connection string for a server's settings, with the process-wide driver or the given
// one. Values that contain ";", "{", "}" or blanks at either end are written as {value} (with
// "}" doubled for Microsoft's driver). Throws OdbcError for a value the driver cannot be given
// safely (with FreeTDS, one that contains "};").
std::string BuildConnectString(const TConnectionProperties& properties);
std::string BuildConnectString(const TConnectionProperties& properties,
                               const std::string& driverName);

// Disconnects the connection and configures it for the settings: connect string, login
// time-out (ConectionTimeOut seconds; 0 means 15). Does not connect. Settings that cannot work
// here (a Named Pipes or RPC network library, a value BuildConnectString refuses) make the next
// Connect fail with a clear message.
void ApplyConnectionProperties(const TConnectionProperties& properties, TSqlConnection& connection);

}  // namespace quenvar
