#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace quenvar::test {

class PythonPeer;

// One attachment of a received MIME message, decoded by the server.
struct CapturedAttachment {
    std::string file_name;
    std::string content_type;
    std::string data;
};

// One message as the test SMTP server received it.
struct CapturedMail {
    std::string mail_from;
    std::vector<std::string> rcpt_tos;
    std::string content;         // the DATA as received, line breaks as sent (CRLF un-stuffed)
    std::string auth_mechanism;  // "LOGIN", "PLAIN" or empty when the client did not log in
    std::string auth_login;      // the login name accepted, or empty
    bool encrypted = false;      // the session went through STARTTLS
    std::vector<CapturedAttachment> attachments;
};

enum class SmtpEncryption {
    None,                // plain SMTP only
    StartTlsSelfSigned,  // STARTTLS offered with a self-signed certificate; plain still accepted
    StartTlsBroken,      // STARTTLS offered, but every TLS handshake fails; plain still accepted
};

// A real SMTP server (aiosmtpd under /usr/bin/python3) on 127.0.0.1 and a free port, started
// by the constructor and stopped by the destructor. It offers AUTH LOGIN/PLAIN; a login succeeds
// only with the accepted user and password (when none are given, every login is refused but
// unauthenticated mail is still taken). Each message is written to a file in a temporary folder.
class SmtpTestServer {
public:
    explicit SmtpTestServer(std::string acceptedUser = "", std::string acceptedPassword = "",
                            SmtpEncryption encryption = SmtpEncryption::None);
    ~SmtpTestServer();
    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    int Port() const;
    // The messages received so far, in arrival order.
    std::vector<CapturedMail> Messages() const;
    // Waits until at least count messages arrived; false when the time-out passed first.
    bool WaitForMessages(size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

private:
    std::string folder_;
    std::unique_ptr<PythonPeer> peer_;
};

}  // namespace quenvar::test
