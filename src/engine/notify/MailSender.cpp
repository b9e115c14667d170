#include "engine/notify/MailSender.h"

#include <ctime>
#include <optional>

#include "engine/notify/MailMessage.h"
#include "engine/notify/SmtpTransfer.h"
#include "platform/Guid.h"

namespace quenvar {

namespace {

bool HasControlCharacter(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Line breaks in a field that goes into an SMTP command would start commands of their own.
std::optional<std::string> UnsafeFieldText(const TMailSettings& settings) {
    const std::pair<const std::string*, const char*> fields[] = {
        {&settings.Host, "The mail server name"},
        {&settings.Account, "The account name"},
        {&settings.Sender, "The sender address"},
        {&settings.Recipients, "The recipient address"},
    };
    for (const auto& [value, name] : fields)
        if (HasControlCharacter(*value))
            return std::string(name) + " contains a control character (such as a line break)";
    return std::nullopt;
}

std::string WithoutBraces(const std::string& guid) {
    return guid.substr(1, guid.size() - 2);
}

std::string MessageId(const std::string& sender) {
    std::string address = EnvelopeAddress(sender);
    size_t at = address.rfind('@');
    std::string domain = at == std::string::npos || at + 1 == address.size()
                             ? std::string("quenvar.localhost")
                             : address.substr(at + 1);
    return WithoutBraces(NewGuidString()) + "@" + domain;
}

MailMessage ComposeMessage(const TMailSettings& settings, const TMailContent& content) {
    MailMessage message;
    message.sender = settings.Sender;
    message.recipients = SplitAddressList(settings.Recipients);
    message.subject = content.Subject;
    message.body = content.Body;
    message.attachments = content.Attachments;
    // "=_" cannot occur in base64, and the GUID keeps the boundary out of any text.
    message.boundary = "=_quenvar_" + WithoutBraces(NewGuidString());
    message.date = std::time(nullptr);
    message.messageId = MessageId(settings.Sender);
    return message;
}

// Another exchange after the first one's STARTTLS went wrong; success carries a note of why.
TMailResult Retry(TSmtpTransfer& transfer, TStartTls startTls, const std::string& note) {
    TSmtpOutcome outcome = transfer.Run(startTls);
    if (outcome.Result != TSmtpOutcome::Delivered)
        return {false, outcome.Text};
    return {true, "Successful (" + note + ")"};
}

}  // namespace

TMailResult SendMail(const TMailSettings& settings, const TMailContent& content) {
    if (std::optional<std::string> unsafe = UnsafeFieldText(settings))
        return {false, *unsafe};
    const MailMessage message = ComposeMessage(settings, content);
    if (message.recipients.empty())
        return {false, "No recipient address given"};

    TSmtpTransfer transfer(settings, message.recipients, message.Compose(),
                           TSmtpTransfer::Clock::now() + settings.TotalTimeout);
    // Encryption is taken when offered but never costs the delivery: the way relays do it, an
    // unverifiable certificate still encrypts, a failed handshake falls back to plain text.
    TSmtpOutcome verified = transfer.Run(TStartTls::Verified);
    switch (verified.Result) {
        case TSmtpOutcome::Delivered:
            return {true, "Successful"};
        case TSmtpOutcome::CertificateNotVerified:
            return Retry(
                transfer, TStartTls::Unverified,
                "encrypted, but the server's certificate could not be verified: " + verified.Text);
        case TSmtpOutcome::TlsHandshakeFailed:
            return Retry(transfer, TStartTls::Off, "not encrypted: " + verified.Text);
        case TSmtpOutcome::Failed:
            break;
    }
    return {false, verified.Text};
}

}  // namespace quenvar
