/*
 * Runs one blocking poll of a server and carries its state between polls: each Run swaps the last
 * snapshot into previous_, runs the blocking query, reads the rows into current_, matches them
 * with the previous rows to keep each event's first-seen time and statement, decides on an alert,
 * writes the snapshot into the history, mails and stores the alert and purges old history when
 * due. Run turns every std::exception into a failure tagged with the stage reached. alertRaised_
 * stays set until a poll returns no rows or fails its query under AutoReconnect, so each episode
 * alerts once.
 */
#include "engine/poll/BlockingPoll.h"

#include <cmath>
#include <exception>
#include <utility>

#include "engine/history/TraceInfo.h"
#include "engine/poll/AlertText.h"
#include "engine/clock/EngineClock.h"
#include "engine/poll/EventIndex.h"
#include "engine/poll/ReadSnapshot.h"
#include "engine/sqlserver/OdbcError.h"
#include "engine/sqlserver/RunTemplate.h"
#include "engine/sqlserver/SqlConnection.h"
#include "engine/sqlserver/SqlQuery.h"
#include "engine/notify/ErrorLog.h"
#include "engine/notify/MailSender.h"
#include "engine/options/Option.h"
#include "platform/TextTrim.h"

namespace quenvar {

TBlockingPoll::TBlockingPoll(EngineClock& clock) : clock_(clock) {}

TPollOutcome TBlockingPoll::Run(TSqlQuery& query, TTraceInfo& history, const TOption& options,
                                const std::string& serverName) {
    TPollOutcome outcome;
    // stage is advanced before each step so a failure reports the step it came from.
    TPollStage stage = TPollStage::BlockingQuery;
    pollTime_ = 0;
    try {
        Begin(history);
        const bool queried = RunBlockingQuery(query, options, serverName);
        stage = TPollStage::Snapshot;
        std::string alertText;
        if (!queried)
            alertRaised_ = false;
        else
            ReadCurrent(query);
        if (queried && !current_.Empty())
            alertText = TrackEvents(query, options, serverName);
        stage = TPollStage::History;
        // A query failed under AutoReconnect writes no history and skips the purge; pollTime_
        // stays 0.
        if (queried)
            history.WriteSnapshot(previous_, current_, pollTime_);
        stage = TPollStage::Alert;
        if (!alertText.empty())
            outcome.Alert = StoreAlert(history, options, alertText);
        stage = TPollStage::Purge;
        if (queried && options.DeleteSetting)
            PurgeWhenDue(query, history, options);
    } catch (const std::exception& error) {
        outcome.Failure = TPollFailure{stage, error.what()};
    }
    return outcome;
}

void TBlockingPoll::Begin(TTraceInfo& history) {
    // On the first Run or after Restart both lists are emptied and the history's open interval
    // closed, so nothing is matched against a stale snapshot.
    if (!started_) {
        previous_.Clear();
        current_.Clear();
        started_ = true;
        history.CloseOpenInterval();
    }
    // Swapping moves the last snapshot into previous_ without copying its rows.
    std::swap(previous_, current_);
    current_.Clear();
}

// False when the query failed and the failure is only logged (AutoReconnect).
bool TBlockingPoll::RunBlockingQuery(TSqlQuery& query, const TOption& options,
                                     const std::string& serverName) {
    try {
        RunTemplate(query, options.IgnoreLatch ? "GetProcessBlocking_IL" : "GetProcessBlocking");
        return true;
    } catch (const std::exception& error) {
        if (!options.AutoReconnect)
            throw;
        // The error is logged only when the trimmed log file name is not empty; the poll then goes
        // on without a snapshot.
        const std::string logFile(TrimBlanksAndControls(options.LogFile));
        if (!logFile.empty())
            WriteErrorLog(logFile, "[" + serverName + "] 0x00000001", error.what());
        return false;
    }
}

void TBlockingPoll::ReadCurrent(TSqlQuery& query) {
    // No rows ends the blocking episode, so the next long block may alert again.
    if (query.RecordCount() == 0) {
        alertRaised_ = false;
        // The server's time is asked only when the previous poll had rows; after two empty polls
        // pollTime_ stays 0.
        if (!previous_.Empty())
            pollTime_ = ServerTime(query);
        return;
    }
    ReadSnapshot(query, current_);
    pollTime_ = current_.Items(0).ct;
}

std::string TBlockingPoll::TrackEvents(TSqlQuery& query, const TOption& options,
                                       const std::string& serverName) {
    std::string alertText;
    const TEventIndex previousEvents(previous_);
    for (TProcessItem& row : current_) {
        // When the previous poll had no rows, every row starts a new event.
        row.newevent = previous_.Empty();
        row.newblocking = true;
        // Same spid and last_batch as before means the same event, which keeps its statement and
        // first-seen time.
        if (const TProcessItem* seen = previousEvents.Find(row.spid, row.last_batch)) {
            row.newblocking = false;
            row.sqlcommand = seen->sqlcommand;
            row.firstseen = seen->firstseen;
        }
        if (row.newblocking) {
            row.sqlcommand = FetchInputBuffer(query, row.spid);
            row.firstseen = clock_.Now();
        }
        // Whole seconds on the local clock: first seen at 10:00:00 and now 10:00:45 gives 45,
        // which with AlertSeconds 30 raises the alert.
        row.dt = static_cast<int32_t>(std::fabs(SecondsDiff(clock_.Now(), row.firstseen)));
        // The text lists every row of current_ but uses only server columns this loop does not
        // change, so later rows appear correctly.
        if (!alertRaised_ && options.AlertSetting && row.dt >= options.AlertSeconds) {
            alertRaised_ = true;
            alertText = ComposeAlertText(options.AlertSeconds, serverName, current_);
        }
    }
    return alertText;
}

TPollAlert TBlockingPoll::StoreAlert(TTraceInfo& history, const TOption& options,
                                     const std::string& alertText) {
    int status = 0;
    std::string result;
    if (options.SentToSetting) {
        try {
            TMailSettings mail;
            mail.Host = options.SMTPServer;
            mail.Port = options.SMTPPort;
            mail.Account = options.SMTPAccount;
            mail.Password = options.SMTPPassword;
            mail.Sender = options.SMTPSender;
            mail.Recipients = options.SendTo;
            TMailContent alert;
            alert.Subject = kAlertMailSubject;
            alert.Body = AlertMailBody(alertText);
            const TMailResult sent = SendMail(mail, alert);
            // Matches TAlertMailStatus: 0 when mailing is off, 1 sent, 2 failed with the mailer's
            // text or the exception's message.
            status = sent.Sent ? 1 : 2;
            result = sent.Sent ? std::string() : sent.Text;
        } catch (const std::exception& error) {
            status = 2;
            result = error.what();
        }
    }
    // The alert is stored in the history even when the mail failed.
    history.WriteAlert(alertText, status, result, pollTime_);
    return TPollAlert{pollTime_, alertText, static_cast<TAlertMailStatus>(status), result};
}

void TBlockingPoll::PurgeWhenDue(TSqlQuery& query, TTraceInfo& history, const TOption& options) {
    const int today = DayNumber(clock_.Now());
    // nextPurge_ holds the day after the last purge: purging on day 100 sets it to 101, day 101 is
    // skipped and day 102 purges again.
    if (today <= nextPurge_)
        return;
    const TDateTime serverNow = ServerTime(query);
    // Set only after the server's time was read, so a failing time query is retried at the next
    // poll.
    nextPurge_ = today + 1;
    // The cutoff counts from the server's date, not the local one.
    history.Purge(DayNumber(serverNow) - options.DeleteDays);
}

TDateTime TBlockingPoll::ServerTime(TSqlQuery& query) {
    RunTemplate(query, "GetDateTime");
    return StripMilliseconds(query.FieldByName("ct").AsDateTime());
}

std::string TBlockingPoll::FetchInputBuffer(TSqlQuery& query, int spid) {
    try {
        RunTemplate(query, "dbcc inputbuffer(" + std::to_string(spid) + ")");
        // An empty result or fewer than three columns gives an empty statement.
        if (query.Eof() || query.FieldCount() < 3)
            return {};
        return query.Fields(2).AsString();
    } catch (const OdbcError& error) {
        // Lost links and timeouts propagate so the poll stops instead of waiting once per row; any
        // other failure gives an empty statement.
        if (error.IsConnectionLost() || error.IsTimeout() || !query.Connection().Connected())
            throw;
        return {};
    } catch (...) {
        return {};
    }
}

}  // namespace quenvar
