#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quenvar {

struct TMailSettings;

// How one exchange treats a STARTTLS offer of the server.
enum class TStartTls {
    Verified,    // encrypt when offered, with a certificate the system trusts
    Unverified,  // encrypt when offered, whatever the certificate
    Off,         // never encrypt
};

struct TSmtpOutcome {
    enum Kind { Delivered, CertificateNotVerified, TlsHandshakeFailed, Failed };
    Kind Result = Failed;
    std::string Text;  // the library's or our own explanation when not delivered
};

// One SMTP exchange through libcurl that hands a composed message to the server, ending at a
// fixed deadline whatever the server does (libcurl's own wait for a reply is 120 s and is not
// cut by its overall time-out in every step).
class TSmtpTransfer {
public:
    using Clock = std::chrono::steady_clock;

    TSmtpTransfer(const TMailSettings& settings, std::vector<std::string> envelopeRecipients,
                  std::string messageText, Clock::time_point deadline);

    TSmtpOutcome Run(TStartTls startTls);

private:
    const TMailSettings& settings_;
    std::vector<std::string> recipients_;
    std::string messageText_;
    Clock::time_point deadline_;
};

}  // namespace quenvar
