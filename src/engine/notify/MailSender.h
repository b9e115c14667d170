#pragma once

#include <string>

namespace quenvar {

// Sends one plain-text e-mail over SMTP (STARTTLS when the server offers it). With an account
// it logs in with AUTH LOGIN, without one it does not authenticate. body is split into lines at
// every CR, LF or CRLF; recipient is a comma-separated list of addresses. A port outside 1..65535
// falls back to 25. The whole exchange is bounded: 15 s to connect, 30 s in all.
//
// Returns true when the server accepted the mail; resultText is then "Successful", otherwise
// the failure's text. Never raises for SMTP failures.
bool SendMail(const std::string& server, const std::string& account, const std::string& password,
              const std::string& body, const std::string& subject, int port,
              const std::string& recipient, const std::string& sender, std::string& resultText);

}  // namespace quenvar
