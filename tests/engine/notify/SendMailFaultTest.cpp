// SendMail against peers that misbehave, encrypt with a certificate nobody can verify, or are
// handed addresses that would smuggle commands into the dialogue.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/notify/MailSender.h"
#include "support/FaultySmtpServer.h"
#include "support/SmtpTestServer.h"

using namespace quenvar;
using namespace quenvar::test;
using namespace std::chrono_literals;

namespace {

// The short connect and total limits keep each faulty case to a couple of seconds.
constexpr auto kConnectTimeout = 1s;
constexpr auto kTotalTimeout = 2s;
// Far beyond the deadline, yet far below the library's own 120 s wait for a reply.
constexpr auto kHangBound = 10 * kTotalTimeout;

// Points at the loopback test peer with the short limits above. No account is set, so no login is
// attempted.
TMailSettings SettingsFor(int port) {
    TMailSettings settings;
    settings.Host = "127.0.0.1";
    settings.Port = port;
    settings.Sender = "monitor@example.com";
    settings.Recipients = "dba@example.com";
    settings.ConnectTimeout = kConnectTimeout;
    settings.TotalTimeout = kTotalTimeout;
    return settings;
}

TMailContent Alert() {
    TMailContent content;
    content.Subject = "Quenvar notification";
    content.Body = "A blocked event longer than 30 seconds.";
    return content;
}

// Each FaultySmtpServer mode misbehaves at one step of the dialogue: it stays silent, drips the
// greeting, drops the connection or stalls. Only the stall at QUIT comes after the message was
// accepted, so only that case counts as sent and reports "Successful". Every other case must fail
// with a non-empty reason.
TEST(SendMailToFaultyPeer, EveryMisbehaviourEndsInTimeWithAReason) {
    struct Case {
        const char* mode;
        bool sent;  // the message was accepted before the peer went wrong
    } cases[] = {
        {"silent", false},           {"drip-greeting", false},   {"drop-at-greeting", false},
        {"drop-at-ehlo", false},     {"drop-at-mail", false},    {"drop-at-rcpt", false},
        {"drop-at-data", false},     {"drop-after-body", false}, {"stall-at-rcpt", false},
        {"stall-after-body", false}, {"stall-at-quit", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        FaultySmtpServer peer(c.mode);
        // steady_clock measures elapsed time without being moved by wall-clock changes.
        auto start = std::chrono::steady_clock::now();
        TMailResult result = SendMail(SettingsFor(peer.Port()), Alert());
        auto took = std::chrono::steady_clock::now() - start;

        // With kTotalTimeout at 2 s the bound is 20 s, so a send that runs past its deadline fails
        // here.
        EXPECT_LT(took, kHangBound);
        EXPECT_EQ(result.Sent, c.sent) << result.Text;
        if (c.sent)
            EXPECT_EQ(result.Text, "Successful");
        else
            EXPECT_FALSE(result.Text.empty() || result.Text == "Successful") << result.Text;
    }
}

// Stalling after the body runs the exchange into the 2 s total limit, and the reason must quote
// that limit as "2 s".
TEST(SendMailToFaultyPeer, TheDeadlineIsNamedWhenItEndsTheExchange) {
    FaultySmtpServer peer("stall-after-body");
    TMailResult result = SendMail(SettingsFor(peer.Port()), Alert());
    EXPECT_FALSE(result.Sent);
    EXPECT_NE(result.Text.find("2 s"), std::string::npos) << result.Text;
}

// A server whose STARTTLS offers a self-signed certificate must still get the message over an
// encrypted link, with a note in the result. A server whose TLS is broken must get it in plain
// text. In both cases the login goes through and the result starts with "Successful".
TEST(SendMailStartTls, EncryptionOfferedNeverCostsTheDelivery) {
    struct Case {
        SmtpEncryption offer;
        bool encrypted;
        const char* note;
    } cases[] = {
        {SmtpEncryption::StartTlsSelfSigned, true, "certificate could not be verified"},
        {SmtpEncryption::StartTlsBroken, false, "not encrypted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        SmtpTestServer server("alerts", "pw", c.offer);
        TMailSettings settings = SettingsFor(server.Port());
        settings.Account = "alerts";
        settings.Password = "pw";
        settings.TotalTimeout = 30s;

        TMailResult result = SendMail(settings, Alert());
        ASSERT_TRUE(result.Sent) << result.Text;
        // rfind with start position 0 can only match at the beginning, so this checks that the
        // text starts with "Successful"; the note may follow it.
        EXPECT_EQ(result.Text.rfind("Successful", 0), 0u) << result.Text;
        EXPECT_NE(result.Text.find(c.note), std::string::npos) << result.Text;
        ASSERT_TRUE(server.WaitForMessages(1));
        CapturedMail mail = server.Messages().at(0);
        EXPECT_EQ(mail.encrypted, c.encrypted);
        EXPECT_EQ(mail.auth_login, "alerts");
        // Exactly one message arrives, so falling back from broken TLS must not deliver a second
        // copy.
        EXPECT_EQ(server.Messages().size(), 1u);
    }
}

// Each case puts a CR, LF, NUL or DEL into one envelope field, and the result must name that field
// and the words "control character". The length 21 keeps the embedded NUL and the "x" after the
// 19-character address, which a plain literal would cut at the NUL.
TEST(SendMailAddresses, ControlCharactersInEnvelopeFieldsAreRefusedBeforeConnecting) {
    struct Case {
        const char* field;
        // A pointer to the TMailSettings member under test, applied with .* below.
        std::string TMailSettings::*member;
        std::string value;
    } cases[] = {
        {"recipient", &TMailSettings::Recipients, "dba@example.com\r\nRSET"},
        {"recipient", &TMailSettings::Recipients,
         "ops@example.com, dba@example.com\nRCPT TO:<x@y.z>"},
        {"sender", &TMailSettings::Sender, "monitor@example.com\rRSET"},
        {"sender", &TMailSettings::Sender, std::string("monitor@example.com\0x", 21)},
        {"account", &TMailSettings::Account, "alerts\r\nQUIT"},
        {"account", &TMailSettings::Account, "alerts\x7F"},
    };
    // One server serves all cases, and the final wait shows that none of them delivered anything
    // within 300 ms.
    SmtpTestServer server("alerts", "pw");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TMailSettings settings = SettingsFor(server.Port());
        settings.Password = "pw";
        settings.*c.member = c.value;
        TMailResult result = SendMail(settings, Alert());
        EXPECT_FALSE(result.Sent);
        EXPECT_NE(result.Text.find(c.field), std::string::npos) << result.Text;
        EXPECT_NE(result.Text.find("control character"), std::string::npos) << result.Text;
    }
    EXPECT_FALSE(server.WaitForMessages(1, 300ms));
}

// Every CR, LF or CRLF in the subject collapses to one blank. The injected Bcc, X-Injected and To
// therefore stay as text inside the Subject header, and the envelope keeps only the configured
// recipient.
TEST(SendMailAddresses, ASubjectWithLineBreaksStaysOneHeader) {
    SmtpTestServer server;
    TMailContent content = Alert();
    content.Subject = "Blocking\r\nBcc: other@example.com\nX-Injected: 1\rTo: evil@example.com";
    TMailResult result = SendMail(SettingsFor(server.Port()), content);
    ASSERT_TRUE(result.Sent) << result.Text;
    ASSERT_TRUE(server.WaitForMessages(1));
    CapturedMail mail = server.Messages().at(0);
    std::string headers = mail.content.substr(0, mail.content.find("\r\n\r\n") + 2);
    EXPECT_NE(headers.find("Subject: Blocking Bcc: other@example.com X-Injected: 1 To: "
                           "evil@example.com\r\n"),
              std::string::npos)
        << headers;
    EXPECT_EQ(headers.find("\r\nBcc:"), std::string::npos) << headers;
    EXPECT_EQ(headers.find("\r\nX-Injected:"), std::string::npos) << headers;
    EXPECT_EQ(mail.rcpt_tos, std::vector<std::string>{"dba@example.com"});
}

}  // namespace
