/*
 * Runs SendMail end to end against SmtpTestServer, which records each accepted message as a
 * CapturedMail. A capture holds the envelope, the login details, the raw content and the decoded
 * attachments. The fixture starts one server per test with a fixed account and password; Send
 * builds settings for it, keeps the result text in result_ and returns the sent flag. Each test
 * calls WaitForMessages before reading Messages(). The failure tests use raw sockets to find a
 * closed loopback port or to check whether port 25 is taken.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "engine/notify/MailSender.h"
#include "support/SmtpTestServer.h"

using namespace quenvar;
using namespace quenvar::test;

namespace {

constexpr const char* kUser = "alerts";
constexpr const char* kPassword = "s3cret pass";

// The body of a captured message (after the header block).
std::string BodyOf(const CapturedMail& mail) {
    // Without a blank line there is no body, so an empty string is returned.
    size_t end = mail.content.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : mail.content.substr(end + 4);
}

// Keeps the CRLF that ends the last header, so each header can be matched with its own line end.
std::string HeadersOf(const CapturedMail& mail) {
    return mail.content.substr(0, mail.content.find("\r\n\r\n") + 2);
}

// A loopback port where nothing listens: bound, then closed again.
int UnusedPort() {
    // Binding to port 0 makes the kernel pick a free loopback port; getsockname then reads which
    // one it was. listen is never called, so a later connect there is refused.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // sin_port is in network byte order, hence ntohs.
    return ntohs(address.sin_port);
}

// True when a TCP connection to the loopback port succeeds, which means some process listens
// there.
bool SomethingListensOn(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

TMailSettings SettingsFor(int port, const std::string& account = "",
                          const std::string& password = "") {
    TMailSettings settings;
    settings.Host = "127.0.0.1";
    settings.Port = port;
    settings.Account = account;
    settings.Password = password;
    settings.Sender = "monitor@example.com";
    settings.Recipients = "dba@example.com";
    return settings;
}

TMailContent Text(const std::string& body, const std::string& subject = "Quenvar notification") {
    TMailContent content;
    content.Subject = subject;
    content.Body = body;
    return content;
}

class SendMailTest : public ::testing::Test {
protected:
    // Sends the body from the fixed sender to recipient, keeps the result text for the assertions
    // and returns whether the message was sent.
    bool Send(const std::string& account, const std::string& password, const std::string& body,
              const std::string& recipient = "dba@example.com") {
        TMailSettings settings = SettingsFor(server_.Port(), account, password);
        settings.Recipients = recipient;
        TMailResult result = SendMail(settings, Text(body));
        result_ = result.Text;
        return result.Sent;
    }

    // The server accepts only this account and password.
    SmtpTestServer server_{kUser, kPassword};
    std::string result_;
};

// With an empty account no AUTH is sent, and the body gains a final CRLF.
TEST_F(SendMailTest, WithoutAccountSendsWithoutLoggingIn) {
    ASSERT_TRUE(Send("", "", "Hello")) << result_;
    EXPECT_EQ(result_, "Successful");
    ASSERT_TRUE(server_.WaitForMessages(1));
    CapturedMail mail = server_.Messages().at(0);
    EXPECT_EQ(mail.auth_mechanism, "");
    EXPECT_EQ(mail.mail_from, "monitor@example.com");
    EXPECT_EQ(mail.rcpt_tos, std::vector<std::string>{"dba@example.com"});
    EXPECT_NE(HeadersOf(mail).find("Subject: Quenvar notification\r\n"), std::string::npos);
    EXPECT_NE(HeadersOf(mail).find("From: monitor@example.com\r\n"), std::string::npos);
    EXPECT_EQ(BodyOf(mail), "Hello\r\n");
}

// LOGIN is the mechanism used, and the server records the account name it received.
TEST_F(SendMailTest, WithAccountLogsInWithAuthLogin) {
    ASSERT_TRUE(Send(kUser, kPassword, "Hello")) << result_;
    EXPECT_EQ(result_, "Successful");
    ASSERT_TRUE(server_.WaitForMessages(1));
    CapturedMail mail = server_.Messages().at(0);
    EXPECT_EQ(mail.auth_mechanism, "LOGIN");
    EXPECT_EQ(mail.auth_login, kUser);
}

// A wrong password must end the exchange before any message is sent, so the wait for one capture
// times out after 300 ms.
TEST_F(SendMailTest, RefusedLoginReturnsFalseWithTheReasonAndSendsNothing) {
    EXPECT_FALSE(Send(kUser, "wrong", "Hello"));
    EXPECT_NE(result_.find("Login denied"), std::string::npos) << result_;
    EXPECT_FALSE(server_.WaitForMessages(1, std::chrono::milliseconds(300)));
}

// The alert ends its lines with bare CRs, CR CR giving an empty line, and the appended
// LF-separated lines start with dots. Each break must arrive as CRLF, the dot lines unchanged,
// with a CRLF after the last line.
TEST_F(SendMailTest, AlertBodyKeepsItsLayoutAndDotLines) {
    std::string alert =
        "A blocked event longer than 30 seconds occurrence on \"db1\" server.\r\r"
        "Host:app01(52), Blocked:app02 (51), Program:Billing\r"
        "Host:app02(51), Program:Loader\r"
        "\rPlease run the Quenvar to get more details information.";
    ASSERT_TRUE(Send("", "", alert + "\n.\n..two dots")) << result_;
    ASSERT_TRUE(server_.WaitForMessages(1));
    EXPECT_EQ(BodyOf(server_.Messages().at(0)),
              "A blocked event longer than 30 seconds occurrence on \"db1\" server.\r\n"
              "\r\n"
              "Host:app01(52), Blocked:app02 (51), Program:Billing\r\n"
              "Host:app02(51), Program:Loader\r\n"
              "\r\n"
              "Please run the Quenvar to get more details information.\r\n"
              ".\r\n"
              "..two dots\r\n");
}

TEST_F(SendMailTest, SeveralRecipientsEachGetTheMessage) {
    // Entries are trimmed and the empty one is dropped. The envelope gets the bare address from
    // inside the angle brackets, while the To header keeps each entry as written, joined by a
    // comma and a blank.
    ASSERT_TRUE(Send("", "", "Hello", " a@x.com, Ops <ops@y.org>,, c@z.net ")) << result_;
    ASSERT_TRUE(server_.WaitForMessages(1));
    CapturedMail mail = server_.Messages().at(0);
    EXPECT_EQ(mail.rcpt_tos, (std::vector<std::string>{"a@x.com", "ops@y.org", "c@z.net"}));
    EXPECT_NE(HeadersOf(mail).find("To: a@x.com, Ops <ops@y.org>, c@z.net\r\n"), std::string::npos)
        << HeadersOf(mail);
}

TEST_F(SendMailTest, AttachmentsArriveIntactBesideTheBody) {
    std::string pdf;
    // 131 is odd, so i * 131 runs through all 256 residues in every block of 256; i / 256 shifts
    // where each block starts.
    for (int i = 0; i < 3000; ++i)
        pdf += static_cast<char>((i * 131 + i / 256) % 256);  // every byte value, NULs included
    pdf += "\r\n.\r\n";                                       // the end-of-data marker as data
    TMailAttachment report{"Blocking report.pdf", "application/pdf", pdf};
    // The literal is split so that \x9C does not swallow the hex digit "b". An empty content type
    // must arrive as application/octet-stream, and the single 0xFF byte must survive unchanged.
    TMailAttachment oneByte{
        "\xC3\x9C"
        "bersicht \"Mai\".csv",
        "", std::string(1, '\xFF')};
    // The bare CR in the body must become a CRLF in the text part.
    TMailContent content = Text("See the report.\rBye");
    content.Attachments = {report, oneByte};

    TMailResult result = SendMail(SettingsFor(server_.Port()), content);
    ASSERT_TRUE(result.Sent) << result.Text;
    ASSERT_TRUE(server_.WaitForMessages(1));
    CapturedMail mail = server_.Messages().at(0);
    ASSERT_EQ(mail.attachments.size(), 2u) << mail.content;
    EXPECT_EQ(mail.attachments[0].file_name, report.FileName);
    EXPECT_EQ(mail.attachments[0].content_type, "application/pdf");
    // EXPECT_TRUE prints only the note on failure, rather than both 3005-byte strings (3000 bytes
    // plus the 5-byte marker).
    EXPECT_TRUE(mail.attachments[0].data == pdf) << "the PDF's bytes changed on the way";
    EXPECT_EQ(mail.attachments[1].file_name, oneByte.FileName);
    EXPECT_EQ(mail.attachments[1].content_type, "application/octet-stream");
    EXPECT_EQ(mail.attachments[1].data, oneByte.Data);
    EXPECT_NE(mail.content.find("\r\n\r\nSee the report.\r\nBye\r\n"), std::string::npos)
        << mail.content;
}

// The connection error must name the port that refused.
TEST(SendMailFailure, RefusedConnectionReturnsFalseWithTheConnectionError) {
    int port = UnusedPort();
    TMailResult result = SendMail(SettingsFor(port), Text("Hello", "Subject"));
    EXPECT_FALSE(result.Sent);
    EXPECT_NE(result.Text.find("Couldn't connect"), std::string::npos) << result.Text;
    EXPECT_NE(result.Text.find(std::to_string(port)), std::string::npos) << result.Text;
}

// Ports 0, -1, 65536 and 70000 lie outside 1 to 65535 and make SendMail try port 25, which the
// error then names. The test is skipped when something answers on 25, since the send could then
// get further.
TEST(SendMailFailure, UnusablePortFallsBackToTwentyFive) {
    if (SomethingListensOn(25))
        GTEST_SKIP() << "a mail server listens on port 25 here";
    for (int port : {0, -1, 65536, 70000}) {
        TMailResult result = SendMail(SettingsFor(port), Text("Hello", "Subject"));
        EXPECT_FALSE(result.Sent);
        EXPECT_NE(result.Text.find("port 25"), std::string::npos) << port << ": " << result.Text;
    }
}

// A recipient field of only blanks and a comma leaves no address, so sending fails with a reason.
TEST(SendMailFailure, MissingRecipientsAndIpv6LiteralHostsAreHandled) {
    TMailSettings settings = SettingsFor(UnusedPort());
    settings.Recipients = " , ";
    TMailResult result = SendMail(settings, Text("Hello", "Subject"));
    EXPECT_FALSE(result.Sent);
    EXPECT_FALSE(result.Text.empty());
    // An IPv6 literal is bracketed in the URL: the failure is about connecting, not the URL.
    settings = SettingsFor(UnusedPort());
    settings.Host = "::1";
    result = SendMail(settings, Text("Hello", "Subject"));
    EXPECT_FALSE(result.Sent);
    // The text must not mention "URL", so the failure comes from connecting to the bracketed ::1
    // rather than from building the URL.
    EXPECT_EQ(result.Text.find("URL"), std::string::npos) << result.Text;
}

}  // namespace
