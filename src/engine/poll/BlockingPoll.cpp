#include "engine/poll/BlockingPoll.h"

#include <cmath>
#include <exception>
#include <utility>

#include "engine/history/TraceInfo.h"
#include "engine/poll/AlertText.h"
#include "engine/clock/EngineClock.h"
#include "engine/poll/EventIndex.h"
#include "engine/poll/ReadSnapshot.h"
#include "engine/sqlserver/RunTemplate.h"
#include "engine/sqlserver/SqlQuery.h"
#include "engine/notify/ErrorLog.h"
#include "engine/notify/MailSender.h"
#include "engine/options/Option.h"

namespace quenvar {

namespace {

std::string TrimControl(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}

}  // namespace

TBlockingPoll::TBlockingPoll(EngineClock& clock) : clock_(clock) {}

std::string TBlockingPoll::Run(TSqlQuery& query, TTraceInfo& history, const TOption& options,
                               const std::string& serverName) {
    stage_ = 0;
    pollTime_ = 0;
    alertText_.clear();
    try {
        Begin(history);
        const bool queried = RunBlockingQuery(query, options, serverName);
        stage_ = 1;
        if (!queried)
            alertRaised_ = false;
        else
            ReadCurrent(query);
        if (queried && !current_.Empty())
            TrackEvents(query, options, serverName);
        stage_ = 2;
        if (queried)
            history.WriteSnapshot(previous_, current_, pollTime_);
        stage_ = 3;
        if (!alertText_.empty())
            SendAlert(history, options);
        stage_ = 4;
        if (queried && options.DeleteSetting)
            PurgeWhenDue(query, history, options);
    } catch (const std::exception& error) {
        return "Error No: " + std::to_string(stage_) + "  " + error.what();
    }
    return {};
}

void TBlockingPoll::Begin(TTraceInfo& history) {
    if (!started_) {
        previous_.Clear();
        current_.Clear();
        started_ = true;
        history.CloseOpenInterval();
    }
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
        const std::string logFile = TrimControl(options.LogFile);
        if (!logFile.empty())
            WriteErrorLog(logFile, "[" + serverName + "] 0x00000001", error.what());
        return false;
    }
}

void TBlockingPoll::ReadCurrent(TSqlQuery& query) {
    if (query.RecordCount() == 0) {
        alertRaised_ = false;
        if (!previous_.Empty())
            pollTime_ = ServerTime(query);
        return;
    }
    ReadSnapshot(query, current_);
    pollTime_ = current_.Items(0).ct;
}

void TBlockingPoll::TrackEvents(TSqlQuery& query, const TOption& options,
                                const std::string& serverName) {
    const TEventIndex previousEvents(previous_);
    for (TProcessItem& row : current_) {
        row.newevent = previous_.Empty();
        row.newblocking = true;
        if (const TProcessItem* seen = previousEvents.Find(row.spid, row.last_batch)) {
            row.newblocking = false;
            row.sqlcommand = seen->sqlcommand;
            row.firstseen = seen->firstseen;
        }
        if (row.newblocking) {
            row.sqlcommand = FetchInputBuffer(query, row.spid);
            row.firstseen = clock_.Now();
        }
        row.dt = static_cast<int32_t>(std::fabs(SecondsDiff(clock_.Now(), row.firstseen)));
        if (!alertRaised_ && options.AlertSetting && row.dt >= options.AlertSeconds) {
            alertRaised_ = true;
            alertText_ = ComposeAlertText(options.AlertSeconds, serverName, current_);
        }
    }
}

void TBlockingPoll::SendAlert(TTraceInfo& history, const TOption& options) {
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
            alert.Body = AlertMailBody(alertText_);
            const TMailResult sent = SendMail(mail, alert);
            status = sent.Sent ? 1 : 2;
            result = sent.Sent ? std::string() : sent.Text;
        } catch (const std::exception& error) {
            status = 2;
            result = error.what();
        }
    }
    history.WriteAlert(alertText_, status, result, pollTime_);
}

void TBlockingPoll::PurgeWhenDue(TSqlQuery& query, TTraceInfo& history, const TOption& options) {
    const int today = DayNumber(clock_.Now());
    if (today <= nextPurge_)
        return;
    const TDateTime serverNow = ServerTime(query);
    nextPurge_ = today + 1;
    history.Purge(DayNumber(serverNow) - options.DeleteDays);
}

TDateTime TBlockingPoll::ServerTime(TSqlQuery& query) {
    RunTemplate(query, "GetDateTime");
    return StripMilliseconds(query.FieldByName("ct").AsDateTime());
}

std::string TBlockingPoll::FetchInputBuffer(TSqlQuery& query, int spid) {
    try {
        RunTemplate(query, "dbcc inputbuffer(" + std::to_string(spid) + ")");
        if (query.Eof() || query.FieldCount() < 3)
            return {};
        return query.Fields(2).AsString();
    } catch (...) {
        return {};
    }
}

}  // namespace quenvar
