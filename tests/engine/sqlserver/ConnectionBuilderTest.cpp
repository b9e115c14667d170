/*
 * Checks how TConnectionProperties become an ODBC connect string and how ApplyConnectionProperties
 * prepares a TSqlConnection from them. SqlLogin, WindowsLogin and With build the inputs.
 * Table-driven cases compare BuildConnectString output for the FreeTDS driver name and for the
 * ODBC Driver for SQL Server name, including how values holding ';', '{' or '}' are braced.
 * Further tests cover values FreeTDS cannot carry, the process-wide default driver name, and the
 * login timeout and protocol refusal that applying the properties sets up.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/sqlserver/ConnectionBuilder.h"
#include "engine/sqlserver/OdbcError.h"
#include "engine/sqlserver/SqlConnection.h"

namespace quenvar {
namespace {

// Authentication mode 1 is a SQL Server login with its own name and password. Every field not set
// here keeps the value a default-constructed TConnectionProperties gives it.
TConnectionProperties SqlLogin(const std::string& server, const std::string& login,
                               const std::string& password) {
    TConnectionProperties p;
    p.ServerName = server;
    p.AuthenticationMode = 1;
    p.LoginName = login;
    p.Password = password;
    return p;
}

// Mode 0 is Windows authentication. Login and password are deliberately non-empty, so the cases
// can show that both are left out of the connect string.
TConnectionProperties WindowsLogin(const std::string& server) {
    TConnectionProperties p;
    p.ServerName = server;
    p.AuthenticationMode = 0;
    p.LoginName = "stored";  // ignored under Windows authentication
    p.Password = "ignored";
    return p;
}

// Takes the properties by value and returns the changed copy, so it can wrap SqlLogin(...) inline
// inside a case table.
TConnectionProperties With(TConnectionProperties p, int protocol, bool encryption) {
    p.NetworkProtocol = protocol;
    p.Encryption = encryption;
    return p;
}

// One table row: a label for SCOPED_TRACE, the input, and the expected connect string. For FreeTDS
// the expected string omits the common tail.
struct BuildCase {
    const char* what;
    TConnectionProperties properties;
    const char* expected;
};

TEST(ConnectionBuilder, FreeTdsConnectStrings) {
    // Every FreeTDS string ends with this tail (TDS version, UTF-8 client charset, application
    // name), so the expected texts below leave it off.
    const std::string tail = ";TDS_Version=7.4;ClientCharset=UTF-8;APP=Quenvar";
    const BuildCase cases[] = {
        {"sql login", SqlLogin("db1,1433", "sa", "secret"),
         "Driver={FreeTDS};UID=sa;PWD=secret;Server=db1,1433"},
        {"empty password gives no PWD", SqlLogin("db1", "monitor", ""),
         "Driver={FreeTDS};UID=monitor;Server=db1"},
        {"any non-zero mode is a sql login",
         [] {
             // An immediately invoked lambda lets one row change a field SqlLogin already set.
             // Mode 7 shows that any non-zero mode counts as a SQL login.
             auto p = SqlLogin("db1", "sa", "x");
             p.AuthenticationMode = 7;
             return p;
         }(),
         "Driver={FreeTDS};UID=sa;PWD=x;Server=db1"},
        {"windows authentication ignores login and password", WindowsLogin("db1"),
         "Driver={FreeTDS};Trusted_Connection=Yes;Server=db1"},
        {"(local)", WindowsLogin("(local)"),
         "Driver={FreeTDS};Trusted_Connection=Yes;Server=127.0.0.1"},
        {"(LOCAL) with instance", WindowsLogin("(LOCAL)\\SQLEXPRESS"),
         "Driver={FreeTDS};Trusted_Connection=Yes;Server=127.0.0.1\\SQLEXPRESS"},
        {"dot", WindowsLogin("."), "Driver={FreeTDS};Trusted_Connection=Yes;Server=127.0.0.1"},
        {"dot with port", WindowsLogin(".,1500"),
         "Driver={FreeTDS};Trusted_Connection=Yes;Server=127.0.0.1,1500"},
        {"dotted host name passes through", WindowsLogin(".db.example"),
         "Driver={FreeTDS};Trusted_Connection=Yes;Server=.db.example"},
        {"named instance passes through", WindowsLogin("host\\INST"),
         "Driver={FreeTDS};Trusted_Connection=Yes;Server=host\\INST"},
        {"tcp adds nothing", With(SqlLogin("db1", "sa", "x"), 1, false),
         "Driver={FreeTDS};UID=sa;PWD=x;Server=db1"},
        {"encryption", With(SqlLogin("db1", "sa", "x"), 0, true),
         "Driver={FreeTDS};UID=sa;PWD=x;Server=db1;Encryption=require"},
        // FreeTDS ends a braced value at the first "};" and does not undouble "}}".
        {"password with ; and } is braced, } single", SqlLogin("db1", "sa", "p;w}d"),
         "Driver={FreeTDS};UID=sa;PWD={p;w}d};Server=db1"},
        {"closing brace at the end", SqlLogin("db1", "sa", "pw}"),
         "Driver={FreeTDS};UID=sa;PWD={pw}};Server=db1"},
        {"injection attempt stays inside the value", SqlLogin("db1", "sa", "x;Server=evil"),
         "Driver={FreeTDS};UID=sa;PWD={x;Server=evil};Server=db1"},
        {"leading and trailing blanks are kept", SqlLogin("db1", " me ", " pw"),
         "Driver={FreeTDS};UID={ me };PWD={ pw};Server=db1"},
        {"opening brace", SqlLogin("db1", "sa", "{pw"),
         "Driver={FreeTDS};UID=sa;PWD={{pw};Server=db1"},
    };
    // SCOPED_TRACE adds the row's label to any failure inside this loop body.
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BuildConnectString(c.properties, "FreeTDS"), std::string(c.expected) + tail);
    }
}

// Each value contains "};", which FreeTDS would read as the end of a braced value, so the rest
// would leak out as further keys. For FreeTDS, BuildConnectString throws OdbcError instead.
TEST(ConnectionBuilder, ValuesFreeTdsCannotTakeAreRefusedNotInjected) {
    // The "};" sits in the password, the login and the server name respectively.
    const TConnectionProperties cases[] = {
        SqlLogin("db1", "sa", "x};Server=evil;"),
        SqlLogin("db1", "me};UID=sa", "pw"),
        SqlLogin("db1};Server=evil", "sa", "pw"),
    };
    for (const TConnectionProperties& p : cases) {
        // The rows have no label, so the trace joins all three fields.
        SCOPED_TRACE(p.LoginName + " " + p.Password + " " + p.ServerName);
        EXPECT_THROW(BuildConnectString(p, "FreeTDS"), OdbcError);
        // Microsoft's driver takes them, braced with "}" doubled.
        EXPECT_NO_THROW(BuildConnectString(p, "ODBC Driver 18 for SQL Server"));
        // Applying such settings leaves a connection that refuses to connect and says why.
        TSqlConnection connection;
        // ApplyConnectionProperties does not throw for these values. It leaves the connect string
        // empty, and the refusal comes only from Connect.
        ApplyConnectionProperties(p, connection);
        EXPECT_EQ(connection.ConnectString(), "");
        try {
            connection.Connect();
            ADD_FAILURE() << "connect should be refused";
        } catch (const OdbcError& e) {
            // The refusal message must quote the offending "};" sequence.
            EXPECT_NE(std::string(e.what()).find("\"};\""), std::string::npos) << e.what();
        }
    }
}

// With this driver name there is no TDS_Version or ClientCharset. Encrypt is Optional unless
// encryption is on, then Mandatory, and APP comes last. Braced values double '}': "a;b}" becomes
// "{a;b}}}", that is the text a;b, the doubled brace, then the closing brace.
TEST(ConnectionBuilder, MicrosoftDriverConnectStrings) {
    const BuildCase cases[] = {
        {"sql login, no encryption", SqlLogin("db1,1433", "sa", "secret"),
         "Driver={ODBC Driver 18 for SQL Server};UID=sa;PWD=secret;Server=db1,1433;"
         "Encrypt=Optional;APP=Quenvar"},
        {"encryption", With(SqlLogin("db1", "sa", ""), 0, true),
         "Driver={ODBC Driver 18 for SQL Server};UID=sa;Server=db1;Encrypt=Mandatory;APP=Quenvar"},
        {"windows authentication", WindowsLogin("(local)"),
         "Driver={ODBC Driver 18 for SQL Server};Trusted_Connection=Yes;Server=127.0.0.1;"
         "Encrypt=Optional;APP=Quenvar"},
        {"quoting", SqlLogin("db1", "sa", "a;b}"),
         "Driver={ODBC Driver 18 for SQL Server};UID=sa;PWD={a;b}}};Server=db1;"
         "Encrypt=Optional;APP=Quenvar"},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BuildConnectString(c.properties, "ODBC Driver 18 for SQL Server"), c.expected);
    }
    // The driver is recognised by its library path too.
    EXPECT_EQ(BuildConnectString(SqlLogin("db1", "sa", ""),
                                 "/opt/microsoft/msodbcsql17/lib64/libmsodbcsql-17.10.so.1.1"),
              "Driver={/opt/microsoft/msodbcsql17/lib64/libmsodbcsql-17.10.so.1.1};UID=sa;"
              "Server=db1;Encrypt=Optional;APP=Quenvar");
}

// The driver name is process-wide state. It is restored right after the one call that needs it, so
// later tests see FreeTDS again, and the last check confirms the restore.
TEST(ConnectionBuilder, ProcessWideDriverNameIsUsedAndChangeable) {
    const std::string saved = OdbcDriverName();
    // Assumes no earlier test in the process left a different name set.
    EXPECT_EQ(saved, "FreeTDS");
    SetOdbcDriverName("ODBC Driver 17 for SQL Server");
    // The one-argument BuildConnectString takes the current process-wide driver name.
    const std::string text = BuildConnectString(SqlLogin("db1", "sa", ""));
    SetOdbcDriverName(saved);
    EXPECT_EQ(
        text,
        "Driver={ODBC Driver 17 for SQL Server};UID=sa;Server=db1;Encrypt=Optional;APP=Quenvar");
    EXPECT_EQ(BuildConnectString(SqlLogin("db1", "sa", "")).substr(0, 16), "Driver={FreeTDS}");
}

// A time-out of 0 or below becomes 15 seconds, while a positive one is kept. Protocols 0 and 1 are
// accepted. Protocols 2 and 3 are applied without error but refused when Connect is called.
TEST(ConnectionBuilder, ApplyConfiguresLoginTimeoutAndRefusesUnavailableProtocols) {
    const struct {
        int connectionTimeOut;
        int protocol;
        int expectedTimeout;
        const char* refusalNames;  // nullptr: no refusal
    } cases[] = {
        {0, 0, 15, nullptr},  // 0 would let a silent server hang the connect for good
        {-5, 1, 15, nullptr},       {7, 1, 7, nullptr},
        {30, 2, 30, "Named Pipes"}, {30, 3, 30, "Multi-Protocol (Windows RPC)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        TConnectionProperties p = SqlLogin("127.0.0.1,1", "sa", "x");
        p.ConectionTimeOut = c.connectionTimeOut;
        p.NetworkProtocol = c.protocol;
        TSqlConnection connection;
        ApplyConnectionProperties(p, connection);
        // Applying uses the same text as the one-argument build, that is, the process-wide driver.
        EXPECT_EQ(connection.ConnectString(), BuildConnectString(p));
        EXPECT_EQ(connection.LoginTimeout(), c.expectedTimeout);
        // Applying the properties never connects by itself.
        EXPECT_FALSE(connection.Connected());
        if (c.refusalNames == nullptr) {
            // For accepted protocols there is no refusal text, and Connect is not tried.
            EXPECT_TRUE(connection.ConnectRefusal().empty());
            continue;
        }
        try {
            connection.Connect();
            ADD_FAILURE() << "connect should fail";
        } catch (const OdbcError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.refusalNames), std::string::npos) << message;
            // Besides the refused protocol, the message must name TCP/IP and <Default>.
            EXPECT_NE(message.find("TCP/IP"), std::string::npos) << message;
            EXPECT_NE(message.find("<Default>"), std::string::npos) << message;
        }
        // A refused Connect leaves the connection unconnected.
        EXPECT_FALSE(connection.Connected());
    }
}

}  // namespace
}  // namespace quenvar
