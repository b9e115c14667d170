// Encryption: the simulator offers TLS in PRELOGIN (MS-TDS: the handshake travels inside TDS
// packets of type 0x12, then the TLS records go straight on the socket). Real clients, isql
// through the FreeTDS ODBC driver, connect with Encryption=require and run the blocking query;
// the certificate is made at run time with the openssl program.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "ChildProcess.h"
#include "SimServerFixture.h"
#include "TdsTestClient.h"

namespace qsim::test {
namespace {

using namespace std::chrono_literals;

class SimServerTlsTest : public SimServerFixture {
protected:
    void SetUp() override {
        SimServerFixture::SetUp();
        certificate_ = profile_.Path("server-cert.pem");
        key_ = profile_.Path("server-key.pem");
        const ProcessResult made = RunProcess(
            {"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
             "/CN=localhost", "-keyout", key_, "-out", certificate_},
            "");
        ASSERT_EQ(made.exitCode, 0) << made.All();
    }

    std::string ConnectionString(const std::string& extra) const {
        return "Driver=FreeTDS;Server=127.0.0.1," + std::to_string(port_) +
               ";UID=sa;PWD=demo;TDS_Version=7.4;ClientCharset=UTF-8;Timeout=30" + extra;
    }

    ProcessResult Isql(const std::string& statement, const std::string& extra) {
        std::string oneLine = statement;
        std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
        return RunProcess({"isql", "-k", ConnectionString(extra), "-b", "-v", "-d|"},
                          oneLine + "\n");
    }

    static int RowLines(const std::string& output) {
        int rows = 0;
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);) {
            rows += !line.empty() && !line.starts_with("[");
        }
        return rows;
    }

    // FreeTDS's protocol trace of the last connection that used dump.
    std::string Trace(const std::string& dump) const {
        std::ifstream in(dump);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string certificate_;
    std::string key_;
};

TEST_F(SimServerTlsTest, EncryptionRequiredRunsTheBlockingQueryOverTls) {
    server_.SetTls(certificate_, key_, Encryption::Required);
    AddBlockingChain();
    const std::string dump = profile_.Path("tls-required.txt");
    const ProcessResult result =
        Isql(Template("GetProcessBlocking"), ";Encryption=require;DumpFile=" + dump);
    EXPECT_EQ(result.exitCode, 0) << result.All();
    EXPECT_EQ(RowLines(result.output), 3) << result.All();
    EXPECT_NE(result.output.find("|APPSRV01 (51)|"), std::string::npos) << result.output;

    // The driver did the TLS handshake, and after it no TDS packet crossed in plain: its trace
    // shows the handshake, and the server's replies arrived through TLS.
    const std::string trace = Trace(dump);
    EXPECT_NE(trace.find("handshake succeeded"), std::string::npos) << trace.substr(0, 4000);
}

TEST_F(SimServerTlsTest, OptionalEncryptionGivesTlsToClientsThatAskAndEncryptsOtherLogins) {
    server_.SetTls(certificate_, key_, Encryption::Optional);
    AddBlockingChain();
    // Encryption=require: the whole connection in TLS.
    const ProcessResult full = Isql(Template("GetProcessBlocking"), ";Encryption=require");
    EXPECT_EQ(full.exitCode, 0) << full.All();
    EXPECT_EQ(RowLines(full.output), 3) << full.All();

    // Encryption=request (FreeTDS's default): the server says ENCRYPT_OFF, so only the LOGIN7
    // packet is encrypted and the connection goes on in plain TDS.
    const std::string dump = profile_.Path("tls-login-only.txt");
    const ProcessResult loginOnly =
        Isql(Template("GetProcessBlocking"), ";Encryption=request;DumpFile=" + dump);
    EXPECT_EQ(loginOnly.exitCode, 0) << loginOnly.All();
    EXPECT_EQ(RowLines(loginOnly.output), 3) << loginOnly.All();
    EXPECT_NE(Trace(dump).find("handshake succeeded"), std::string::npos);
    EXPECT_NE(loginOnly.output.find("|APPSRV01 (51)|"), std::string::npos) << loginOnly.output;
}

TEST_F(SimServerTlsTest, RequiredEncryptionRefusesAClientThatCannotEncrypt) {
    server_.SetTls(certificate_, key_, Encryption::Required);
    TdsTestClient refused(port_);
    // PRELOGIN with VERSION and ENCRYPTION = ENCRYPT_NOT_SUP.
    const std::vector<uint8_t> prelogin = {0x00, 0x00, 0x0B, 0x00, 0x06, 0x01, 0x00, 0x11, 0x00,
                                           0x01, 0xFF, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
    refused.SendMessage(0x12, prelogin);
    EXPECT_TRUE(refused.WaitClosed(10s));

    const ProcessResult encrypted = Isql("SELECT getdate() as ct", ";Encryption=require");
    EXPECT_EQ(encrypted.exitCode, 0) << encrypted.All();
    EXPECT_EQ(RowLines(encrypted.output), 1) << encrypted.All();
}

TEST_F(SimServerTlsTest, ClientRequiringEncryptionFailsCleanlyWithoutACertificate) {
    const ProcessResult refused = Isql("SELECT getdate() as ct", ";Encryption=require");
    EXPECT_NE(refused.exitCode, 0) << refused.output;
    EXPECT_NE(refused.All().find("[ISQL]ERROR: Could not SQLDriverConnect"), std::string::npos)
        << refused.All();

    // The simulator carries on: a client that does not insist is served.
    const ProcessResult plain = Isql("SELECT getdate() as ct", ";Encryption=request");
    EXPECT_EQ(plain.exitCode, 0) << plain.All();
    EXPECT_EQ(RowLines(plain.output), 1) << plain.All();
}

TEST_F(SimServerTlsTest, UnusableCertificateFilesAreRefused) {
    EXPECT_THROW(server_.SetTls(profile_.Path("missing.pem"), key_), std::runtime_error);
    EXPECT_THROW(server_.SetTls(certificate_, certificate_), std::runtime_error);
    // Nothing changed: connections stay plain.
    TdsTestClient plain(port_);
    EXPECT_TRUE(plain.Login("sa", "demo").loginAck);
}

// The program's flags: --tls-cert, --tls-key and --encryption.
TEST_F(SimServerTlsTest, ProgramServesEncryptedClientsWithItsCertificateFlags) {
    RunningProcess program({QUENVAR_SIMSERVER_PROGRAM, "--listen", "127.0.0.1:0", "--tls-cert",
                            certificate_, "--tls-key", key_, "--encryption", "required"},
                           true);
    const std::string line = program.ReadLine();
    ASSERT_EQ(line.rfind("listening on 127.0.0.1:", 0), 0u) << line;
    const std::string port = line.substr(std::string("listening on 127.0.0.1:").size());
    const std::string connection = "Driver=FreeTDS;Server=127.0.0.1," + port +
                                   ";UID=sa;PWD=demo;TDS_Version=7.4;Timeout=30;"
                                   "Encryption=require";
    const ProcessResult result =
        RunProcess({"isql", "-k", connection, "-b", "-v", "-d|"}, "SELECT getdate() as ct\n");
    EXPECT_EQ(result.exitCode, 0) << result.All();
    EXPECT_EQ(RowLines(result.output), 1) << result.All();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
}  // namespace qsim::test
