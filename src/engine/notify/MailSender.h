#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "engine/notify/MailAttachment.h"

namespace quenvar {

// Where and how a mail goes.
struct TMailSettings {
    std::string Host;
    int Port = 25;        // outside 1..65535 falls back to 25
    std::string Account;  // empty: no authentication; otherwise AUTH LOGIN
    std::string Password;
    std::string Sender;      // "a@b" or "Name <a@b>"
    std::string Recipients;  // a comma-separated list of such addresses
    std::chrono::milliseconds ConnectTimeout = std::chrono::seconds(15);
    std::chrono::milliseconds TotalTimeout = std::chrono::seconds(30);  // the whole exchange
};

// What a mail says.
struct TMailContent {
    std::string Subject;
    std::string Body;  // split into lines at every CR, LF or CRLF
    std::vector<TMailAttachment> Attachments;
};

struct TMailResult {
    bool Sent = false;  // the server accepted the mail
    std::string Text;   // "Successful" (possibly with a note) or the failure's text
};

// Sends one e-mail over SMTP, plain text or, with attachments, MIME multipart/mixed. Never
// raises for SMTP failures.
//
// STARTTLS is used when the server offers it; a certificate that cannot be verified still
// encrypts, and a failed TLS handshake falls back to plain SMTP, each noted after "Successful".
// The exchange ends at TotalTimeout whatever the server does (a quiet server included). Control
// characters in Host, Account, Sender or Recipients are refused before connecting.
TMailResult SendMail(const TMailSettings& settings, const TMailContent& content);

}  // namespace quenvar
