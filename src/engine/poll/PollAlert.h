#pragma once

#include <string>

#include "platform/DateTime.h"

namespace quenvar {

// How the alert's mail went, as the alert row stores it (the alerts view shows "Disabled",
// "Successful" and "Fail").
enum class TAlertMailStatus { Disabled = 0, Successful = 1, Fail = 2 };

// An alert a poll raised and stored in the history: its poll time (the server's clock), the alert
// text, and the mail's status with the mailer's result text (empty unless the mail failed).
struct TPollAlert {
    TDateTime Time = 0;
    std::string Text;
    TAlertMailStatus MailStatus = TAlertMailStatus::Disabled;
    std::string MailResult;
};

}  // namespace quenvar
