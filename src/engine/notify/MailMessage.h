#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "engine/notify/MailAttachment.h"

namespace quenvar {

// The text of one mail as it goes over SMTP: RFC 5322 headers and the body, every line ended by
// CRLF. Without attachments the body is the whole plain-text message; with them the message is
// MIME multipart/mixed: the body as its first part, then each attachment in base64. Dot-stuffing
// is left to the transport.
struct MailMessage {
    std::string sender;                   // as typed: "a@b" or "Name <a@b>"
    std::vector<std::string> recipients;  // as typed, one entry each
    std::string subject;
    std::string body;       // lines separated by CR, LF or CRLF
    std::time_t date = 0;   // written in local time with its offset
    std::string messageId;  // without angle brackets
    std::vector<TMailAttachment> attachments;
    std::string boundary;  // between the parts of a multipart message; must not occur in them

    std::string Compose() const;
};

// The lines of a text split at every CR, LF or CRLF; a break at the very end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text);

// The entries of a comma-separated address list, trimmed, empty entries skipped.
std::vector<std::string> SplitAddressList(const std::string& list);

// The address an SMTP envelope needs: the part in angle brackets when there is one, otherwise the
// trimmed text.
std::string EnvelopeAddress(const std::string& mailbox);

// A date in the form of RFC 5322, e.g. "Tue, 02 Jan 2024 10:05:00 +0100", in English whatever
// the locale.
std::string MailDate(std::time_t time);

// data in base64, in lines of at most 76 characters each ended by CRLF.
std::string Base64Lines(const std::string& data);

}  // namespace quenvar
