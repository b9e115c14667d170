#pragma once

#include <string>

#include "engine/process/ProcessList.h"

namespace quenvar {

// The alert of a blocking episode, lines separated by a bare carriage return:
//   A blocked event longer than 30 seconds occurrence on "SQL1" server.<CR><CR>
//   Host:WS12(53), Blocked:WS7 (51), Program:Payroll<CR>     (one line per row of the snapshot;
//   Host:WS7(51), Program:Payroll<CR>                         ", Blocked:" only for blocked rows)
std::string ComposeAlertText(int alertSeconds, const std::string& serverName,
                             const TProcessList& snapshot);

// The alert mail's body: the alert text, a carriage return and the closing sentence.
std::string AlertMailBody(const std::string& alertText);

// The subject of alert mails.
inline constexpr const char* kAlertMailSubject = "Quenvar notification";

}  // namespace quenvar
