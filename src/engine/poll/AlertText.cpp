/*
 * Builds the alert text from a snapshot, one line per row, and the mail body that adds a closing
 * sentence.
 */
#include "engine/poll/AlertText.h"

namespace quenvar {

std::string ComposeAlertText(int alertSeconds, const std::string& serverName,
                             const TProcessList& snapshot) {
    std::string text = "A blocked event longer than " + std::to_string(alertSeconds) +
                       " seconds occurrence on \"" + serverName + "\" server.\r\r";
    for (const TProcessItem& row : snapshot) {
        text += "Host:" + row.hostname + "(" + std::to_string(row.spid) + ")";
        // Only blocked rows name their blocker; other rows show host, spid and program.
        if (!row.blockname.empty())
            text += ", Blocked:" + row.blockname;
        text += ", Program:" + row.program_name + "\r";
    }
    return text;
}

std::string AlertMailBody(const std::string& alertText) {
    return alertText + "\r" + "Please run the " + "Quenvar" + " to get more details information.";
}

}  // namespace quenvar
