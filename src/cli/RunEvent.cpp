/*
 * Turns RunEvents into one-line texts. FormatRunEvent joins the event's HH:MM:SS time, the display
 * name and a description chosen by the event kind. Poll events give the process and new-event
 * counts and how the mail of an attached alert went. State events add an explanation for
 * PasswordNeeded, or the error text for Failed and NotSysadmin.
 */
#include "RunEvent.h"

#include <cstdio>

namespace quenvar {

namespace {

// Count(1, ...) gives "1 process", and Count(0, ...) gives "0 processes".
std::string Count(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string AlertText(const std::optional<TPollAlert>& alert) {
    if (!alert)
        return "no alert";
    switch (alert->MailStatus) {
        case TAlertMailStatus::Disabled:
            return "alert raised, mail disabled";
        case TAlertMailStatus::Successful:
            return "alert raised, mail sent";
        case TAlertMailStatus::Fail:
            return "alert raised, mail failed: " + alert->MailResult;
    }
    // Reached only for a MailStatus outside the listed cases.
    return "alert raised";
}

std::string StateText(const RunEvent& event) {
    std::string text = std::string("state ") + StateName(event.state);
    if (event.state == TServerState::PasswordNeeded)
        text += ": SQL Server login without a remembered password, not connected";
    else if (!event.error.empty() &&
             (event.state == TServerState::Failed || event.state == TServerState::NotSysadmin))
        text += ": " + event.error;
    return text;
}

std::string PollText(const PollSummary& poll) {
    // A failed poll shows no counts, even though the summary holds them.
    if (poll.failed)
        return "poll failed";
    // For example, "poll: 3 processes, 1 new event, no alert".
    return "poll: " + Count(poll.processes, "process", "processes") + ", " +
           Count(poll.newEvents, "new event", "new events") + ", " + AlertText(poll.alert);
}

std::string WhatHappened(const RunEvent& event) {
    switch (event.kind) {
        case RunEvent::Kind::State:
            return StateText(event);
        case RunEvent::Kind::Monitoring:
            return event.monitoring ? "monitoring on" : "monitoring off";
        case RunEvent::Kind::Poll:
            return PollText(event.poll);
        case RunEvent::Kind::ConnectDone:
            return "connect attempt done";
    }
    return {};
}

}  // namespace

std::string ClockText(TDateTime time) {
    const DateTimeParts parts = DecodeDateTime(time);
    char text[16];
    // Two-digit fields, so 9:05:07 prints as "09:05:07".
    std::snprintf(text, sizeof(text), "%02d:%02d:%02d", parts.hour, parts.minute, parts.second);
    return text;
}

const char* StateName(TServerState state) {
    switch (state) {
        case TServerState::Unverified:
            return "Unverified";
        case TServerState::Ready:
            return "Ready";
        case TServerState::PasswordNeeded:
            return "PasswordNeeded";
        case TServerState::NotSysadmin:
            return "NotSysadmin";
        case TServerState::Failed:
            return "Failed";
    }
    // Reached only for a state outside the listed cases.
    return "?";
}

std::string FormatRunEvent(const RunEvent& event, const std::string& displayName) {
    return ClockText(event.time) + "  " + displayName + "  " + WhatHappened(event);
}

}  // namespace quenvar
