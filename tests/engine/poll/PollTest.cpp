/*
 * Tests the polling of a monitored server against the simulator. Each test sets up processes and
 * blocking chains with control commands, then polls either directly with PollNow or through the
 * monitoring ticker on the manual clock. It then checks the snapshot rows, the simulator's
 * counters, the rows of the history database and what the recording listener heard. The fixture's
 * manual clock sets every local time, while the simulator's "clock" commands move only the
 * server's own time. Loops inside a test share one simulator, so processes and blocking episodes
 * carry over from one case to the next unless a step clears them.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "MonitorTestSupport.h"
#include "SmtpTestServer.h"
#include "engine/sqlserver/SqlField.h"
#include "platform/FileUtil.h"

namespace quenvar::test {
namespace {

class PollTest : public MonitorFixture {
protected:
    // WS7 (71) blocks WS12 (72); the blocked batch started ten minutes ago.
    void AddBlockingPair() {
        // Process 72 gets last_batch_ago 600 and 71 gets none, so the tests can show that dt
        // counts from the monitor's first sight of the event and not from the start of the batch.
        Command(R"(process add {"spid":71,"hostname":"WS7","program_name":"Payroll",)"
                R"("inputbuffer":"begin tran update t1"})");
        Command(R"(process add {"spid":72,"hostname":"WS12","program_name":"Reports",)"
                R"("inputbuffer":"select * from t1","last_batch_ago":600})");
        Command("block 72 71");
    }

    // Counts every traceinfo row in the server's history file; count(*) gives a single row with a
    // single value, which is read from [0][0].
    int TraceRows(const TServerInfo& server) {
        return std::stoi(QueryFile(HistoryFile(server), "select count(*) from traceinfo")[0][0]);
    }
};

// Five polls 2 s apart watch one blocking event that does not change.
TEST_F(PollTest, ContinuingEventKeepsFirstSeenAndStatementOverFivePolls) {
    TServerInfo& server = ReadyServer();
    AddBlockingPair();
    Command("stats reset");
    // Taken before the clock moves. The first poll records the event at this instant, and later
    // polls must keep it as firstseen.
    const TDateTime firstPoll = clock_.Now();

    for (int poll = 0; poll < 5; ++poll) {
        SCOPED_TRACE("poll " + std::to_string(poll));
        const TProcessList snapshot = PollNow(server);
        ASSERT_EQ(snapshot.Count(), 2);
        const TProcessItem& victim = Row(snapshot, 72);
        EXPECT_EQ(victim.firstseen, firstPoll);
        // Counted from when this monitor first saw the event, not from the batch's start.
        EXPECT_EQ(victim.dt, 2 * poll);
        // Only the first poll marks the row as new; later polls see the same spid with the same
        // batch.
        EXPECT_EQ(victim.newblocking, poll == 0);
        EXPECT_EQ(victim.newevent, poll == 0);
        EXPECT_EQ(victim.sqlcommand, "select * from t1");
        EXPECT_EQ(victim.blockname, "WS7 (71)");
        EXPECT_EQ(Row(snapshot, 71).sqlcommand, "begin tran update t1");
        // With a 2 s step, dt goes 0, 2, 4, 6, 8 over the five polls.
        clock_.Advance(2);
    }
    // The blocking query runs once per poll, so five polls give 5.
    EXPECT_EQ(Stat("blocking"), 5);
    EXPECT_EQ(Stat("inputbuffer"), 2);  // one per event, at its first poll
    // Two rows (71 and 72) per poll over five polls give 10.
    EXPECT_EQ(TraceRows(server), 10);
    // The last row for 72 comes from the fifth poll: dt 4 × 2 = 8, and it is no longer new
    // blocking.
    EXPECT_EQ(QueryFile(HistoryFile(server),
                        "select dt, newblocking from traceinfo where spid = 72 order by id")
                  .back(),
              (std::vector<std::string>{"8", "0"}));
}

TEST_F(PollTest, NewLastBatchOfTheSameSpidIsANewEvent) {
    TServerInfo& server = ReadyServer();
    AddBlockingPair();
    PollNow(server);
    // Five seconds later, 72 runs a new batch. The poll then treats 72 as new blocking: firstseen
    // resets to now, dt goes back to 0 and the statement is fetched again.
    clock_.Advance(5);
    Command("batch 72 select 2");
    Command("stats reset");

    const TProcessList snapshot = PollNow(server);

    const TProcessItem& victim = Row(snapshot, 72);
    EXPECT_TRUE(victim.newblocking);
    EXPECT_FALSE(victim.newevent);  // the episode goes on
    EXPECT_EQ(victim.firstseen, clock_.Now());
    EXPECT_EQ(victim.dt, 0);
    EXPECT_EQ(victim.sqlcommand, "select 2");
    EXPECT_FALSE(Row(snapshot, 71).newblocking);
    // The blocker keeps counting from its first sight: 5 s.
    EXPECT_EQ(Row(snapshot, 71).dt, 5);
    // Only the changed spid needs its input buffer fetched again.
    EXPECT_EQ(Stat("inputbuffer"), 1);
}

TEST_F(PollTest, OneAlertPerBlockingEpisode) {
    // A 30 s threshold with mail off, so every stored alert has status 0 and an empty result.
    SetOptions([](TOption& o) {
        o.AlertSetting = true;
        o.AlertSeconds = 30;
        o.SentToSetting = false;
    });
    TConnectionProperties settings = Login("sa", "demo");
    // The alias is set, yet the expected header below names the server address.
    settings.Alias = "Sales";
    TServerInfo& server = NewServer(settings);
    ConnectNow(server);
    AddBlockingPair();

    // Trace: 72 is seen at t=0. At t=20, 73 joins and 72 is at 20 s, so no alert. At t=30, 72
    // reaches 30 s and the alert fires. At t=50, 73 reaches 30 s within the same episode.
    PollNow(server);
    clock_.Advance(20);
    Command(R"(process add {"spid":73,"hostname":"WS13","program_name":"Billing"})");
    Command("block 73 71");
    PollNow(server);
    EXPECT_FALSE(server.AlertRaised());
    clock_.Advance(10);
    PollNow(server);  // 72 reaches 30 s
    EXPECT_TRUE(server.AlertRaised());
    clock_.Advance(20);
    PollNow(server);  // 73 reaches 30 s in the same episode: no second alert
    EXPECT_EQ(QueryFile(HistoryFile(server), "select count(*) from alertinfo")[0][0], "1");

    // With both victims gone, the next poll sees no blocking, which ends the episode and clears
    // AlertRaised.
    Command("process remove 72");
    Command("process remove 73");
    PollNow(server);  // no blocking: the episode ends
    EXPECT_FALSE(server.AlertRaised());
    // A new victim starts a new episode; 30 s later it raises the second stored alert.
    Command(R"(process add {"spid":74,"hostname":"WS14","program_name":"Billing"})");
    Command("block 74 71");
    PollNow(server);
    clock_.Advance(30);
    PollNow(server);

    const auto alerts =
        QueryFile(HistoryFile(server), "select message, status, result from alertinfo order by id");
    ASSERT_EQ(alerts.size(), 2u);
    // The message lines are separated by "\r"; the header is followed by an empty line.
    const std::string header =
        "A blocked event longer than 30 seconds occurrence on \"" + ServerName() + "\" server.\r\r";
    for (const auto& alert : alerts) {
        EXPECT_EQ(alert[0].substr(0, header.size()), header);
        EXPECT_EQ(alert[1], "0");
        EXPECT_EQ(alert[2], "");
    }
    // The victim's line names its blocker; the blocker's own line has no "Blocked:" part.
    EXPECT_NE(alerts[1][0].find("Host:WS14(74), Blocked:WS7 (71), Program:Billing\r"),
              std::string::npos);
    EXPECT_NE(alerts[1][0].find("Host:WS7(71), Program:Payroll\r"), std::string::npos);

    // The listener hears of each stored alert once, with what was stored.
    const std::vector<TPollAlert> reported = listener_.Alerts();
    ASSERT_EQ(reported.size(), 2u);
    // ct is read back as text from the database, so the listener's time is compared within a
    // tolerance.
    const auto times = QueryFile(HistoryFile(server), "select ct from alertinfo order by id");
    for (size_t i = 0; i < reported.size(); ++i) {
        EXPECT_EQ(reported[i].Text, alerts[i][0]);
        EXPECT_EQ(reported[i].MailStatus, TAlertMailStatus::Disabled);
        EXPECT_EQ(reported[i].MailResult, "");
        EXPECT_NEAR(reported[i].Time, std::stod(times[i][0]), 1e-9);
    }
}

// Binds to loopback port 0, reads back the port the system chose and closes the socket, so nothing
// listens on the returned port when the "server down" case sends mail to it.
int DeadPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Splits a mail into the CRLF-separated lines after the first blank line. A last line without CRLF
// is kept; with no blank line the result is empty. Example: "H: x\r\n\r\na\r\nb" gives {"a", "b"}.
std::vector<std::string> BodyLines(const std::string& content) {
    std::vector<std::string> lines;
    const size_t body = content.find("\r\n\r\n");
    std::string text = body == std::string::npos ? "" : content.substr(body + 4);
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// AlertSeconds is 0, so the first blocking poll of each case raises an alert. The case's status is
// the stored alertinfo status, and cast to int it is also the listener's MailStatus.
TEST_F(PollTest, AlertMailStatus) {
    struct Case {
        const char* name;
        bool sendMail;
        bool liveServer;
        const char* status;
        size_t mails;
    };
    const Case cases[] = {
        {"mail off", false, true, "0", 0},
        {"sent", true, true, "1", 1},
        {"server down", true, false, "2", 0},
    };
    TServerInfo& server = ReadyServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpTestServer smtp;
        SetOptions([&](TOption& o) {
            o.AlertSetting = true;
            o.AlertSeconds = 0;
            o.SentToSetting = c.sendMail;
            o.SMTPServer = "127.0.0.1";
            o.SMTPPort = c.liveServer ? smtp.Port() : DeadPort();
            o.SendTo = "dba@example.com";
            o.SMTPSender = "quenvar@example.com";
        });
        // Clearing and polling once ends the previous case's episode; without it no new alert
        // would be stored.
        Command("process clear");
        PollNow(server);  // no blocking: the next blocking poll starts a new episode
        AddBlockingPair();
        PollNow(server);

        // Ordered by id descending, [0] is the alert this case just stored.
        const auto alert = QueryFile(HistoryFile(server),
                                     "select status, result from alertinfo order by id desc")[0];
        EXPECT_EQ(alert[0], c.status);
        // Only the failed delivery (status "2") stores a result text.
        EXPECT_EQ(alert[1].empty(), c.status != std::string("2")) << alert[1];
        ASSERT_FALSE(listener_.Alerts().empty());
        EXPECT_EQ(static_cast<int>(listener_.Alerts().back().MailStatus), std::stoi(c.status));
        EXPECT_EQ(listener_.Alerts().back().MailResult, alert[1]);
        if (c.mails > 0) {
            // Delivery can finish after the poll returns, so the test waits for the capture.
            ASSERT_TRUE(smtp.WaitForMessages(c.mails));
        }
        ASSERT_EQ(smtp.Messages().size(), c.mails);
        if (c.mails == 0)
            continue;
        const CapturedMail mail = smtp.Messages()[0];
        EXPECT_EQ(mail.rcpt_tos, std::vector<std::string>{"dba@example.com"});
        EXPECT_NE(mail.content.find("Subject: Quenvar notification"), std::string::npos);
        const std::vector<std::string> lines = BodyLines(mail.content);
        // Six lines: header, blank, the two process lines, blank, closing line.
        ASSERT_EQ(lines.size(), 6u) << mail.content;
        EXPECT_EQ(lines[0], "A blocked event longer than 0 seconds occurrence on \"" +
                                ServerName() + "\" server.");
        EXPECT_EQ(lines[1], "");
        // Compared as a set so that the order of the two process lines is not checked.
        EXPECT_EQ((std::set<std::string>{lines[2], lines[3]}),
                  (std::set<std::string>{"Host:WS7(71), Program:Payroll",
                                         "Host:WS12(72), Blocked:WS7 (71), Program:Reports"}));
        EXPECT_EQ(lines[4], "");
        EXPECT_EQ(lines[5], "Please run the Quenvar to get more details information.");
    }
}

// DeleteDays is 1. The steps show the first poll on day D purging and setting NextPurge to D+1.
// Later polls on D and on D+1 change neither value. The first poll on D+2 purges again and moves
// NextPurge to D+3, and noon on D+3 still leaves it there.
TEST_F(PollTest, PurgesOnTheFirstPollOfDayDAndAgainOnDayDPlus2) {
    SetOptions([](TOption& o) {
        o.DeleteSetting = true;
        o.DeleteDays = 1;
    });
    TServerInfo& server = ReadyServer();
    AddBlockingPair();
    Command("stats reset");
    const int dayD = DayNumber(clock_.Now());
    struct Step {
        TDateTime localTime;
        long purges;  // GetDateTime runs only to purge while blocking goes on
        int nextPurge;
    };
    const Step steps[] = {
        {EncodeDateTime({2024, 3, 4, 10, 0, 0, 0}), 1, dayD + 1},
        {EncodeDateTime({2024, 3, 4, 23, 59, 59, 0}), 1, dayD + 1},
        {EncodeDateTime({2024, 3, 5, 9, 0, 0, 0}), 1, dayD + 1},
        {EncodeDateTime({2024, 3, 6, 0, 0, 5, 0}), 2, dayD + 3},
        {EncodeDateTime({2024, 3, 7, 12, 0, 0, 0}), 2, dayD + 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(FormatDateTime(step.localTime));
        clock_.Set(step.localTime);
        if (step.localTime == steps[3].localTime)
            Command("clock offset 259200");  // the server's date moves on three days
        PollNow(server);
        EXPECT_EQ(Stat("getdate"), step.purges);
        EXPECT_EQ(server.NextPurge(), step.nextPurge);
        if (step.localTime == steps[3].localTime) {
            // Of the eight rows, the six written by the first three polls are gone, leaving the
            // two from this poll.
            EXPECT_EQ(TraceRows(server), 2);  // rows before the server's yesterday are gone
        }
    }
    // The two rows left after the second purge plus the two from the last poll.
    EXPECT_EQ(TraceRows(server), 4);
}

// Switching monitoring off and on starts the snapshots afresh but keeps the purge schedule and
// the episode's alert: no early purge, no second alert for the same blocking.
TEST_F(PollTest, StoppingAndRestartingMonitoringKeepsThePurgeScheduleAndTheAlert) {
    SetOptions([](TOption& o) {
        o.DeleteSetting = true;
        o.DeleteDays = 1;
        o.AlertSetting = true;
        o.AlertSeconds = 0;
        o.SentToSetting = false;
    });
    TServerInfo& server = ReadyServer();
    AddBlockingPair();
    Command("stats reset");
    const int dayD = DayNumber(clock_.Now());
    // The first poll purges (getdate 1) and, with AlertSeconds 0, raises the episode's alert.
    StartMonitoring(server);
    ASSERT_EQ(Stat("getdate"), 1);
    ASSERT_TRUE(server.AlertRaised());

    for (int restart = 1; restart <= 2; ++restart) {
        SCOPED_TRACE("restart " + std::to_string(restart));
        server.SetMonitoring(false);
        // restart / 24.0 adds one hour per restart, giving 09:00 and 10:00 on day D+1: no purge is
        // due, since day D+1 does not change NextPurge.
        clock_.Set(EncodeDateTime({2024, 3, 5, 8, 0, 0, 0}) + restart / 24.0);  // day D + 1
        EXPECT_TRUE(server.AlertRaised());
        const uint64_t polls = server.PollCount();
        StartMonitoring(server);
        // Restarting runs exactly one poll before the ticker sleeps.
        EXPECT_EQ(server.PollCount(), polls + 1);
        EXPECT_TRUE(Row(*server.TakeLatest(), 72).newblocking);  // the snapshots started afresh
        EXPECT_EQ(Stat("getdate"), 1);
        EXPECT_EQ(server.NextPurge(), dayD + 1);
        EXPECT_TRUE(server.AlertRaised());
    }
    // Both restarts together stored no alert beyond the first.
    EXPECT_EQ(QueryFile(HistoryFile(server), "select count(*) from alertinfo")[0][0], "1");
    server.SetMonitoring(false);
}

// When the server is lost during the statement fetches of a poll with many new events (the link
// drops, or the server stops answering), fetching ends at once and the poll fails at stage 1:
// no login behind the user's back, no more waiting on the server, no rows without statements.
TEST_F(PollTest, ServerLostDuringTheStatementFetches) {
    struct Case {
        const char* name;
        const char* fault;  // the fault put on the first fetch once it has been sent
    };
    const Case cases[] = {
        {"link dropped", "fault drop"},
        {"server silent", "fault delay 100 600000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Command("process clear");
        // Spid 70 blocks six victims, so one poll has six new events whose statements must be
        // fetched.
        Command(R"(process add {"spid":70,"hostname":"WS0","program_name":"Payroll"})");
        for (int spid = 71; spid <= 76; ++spid) {
            Command("process add {\"spid\":" + std::to_string(spid) + ",\"hostname\":\"WS" +
                    std::to_string(spid) + "\"}");
            Command("block " + std::to_string(spid) + " 70");
        }
        TConnectionProperties settings = Login("sa", "demo");
        // A one-second execution timeout keeps the silent-server case short.
        settings.ExecutionTimeOut = 1;
        TServerInfo& server = NewServer(settings);
        ConnectNow(server);
        // The second case reuses the simulator, so the listener and counters are reset to count
        // only this poll.
        listener_.Clear();
        Command("stats reset");
        const bool dropLink = std::string(c.fault) == "fault drop";

        // The blocking query's reply is held a moment, so the fault is set between it and the
        // first fetch.
        Command(dropLink ? "fault delay 2 500" : "fault delay 1 500");
        // The poll runs on its own thread because the fault has to be set while it is still in
        // progress.
        std::thread poll([&] { server.Poll(); });
        // For the dropped link, the test also waits until the first fetch has been counted; for
        // the silent server, a short sleep stands in for that wait.
        ASSERT_TRUE(WaitUntil([&] { return Stat("blocking") == 1; }));
        if (dropLink) {
            ASSERT_TRUE(WaitUntil([&] { return Stat("inputbuffer") == 1; }));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        Command(c.fault);
        poll.join();
        // Clearing the fault lets the stats commands below and the next case reach the simulator.
        Command("fault clear");

        // Only the first fetch ran, no new login took place and no trace rows were written for the
        // failed poll.
        EXPECT_EQ(Stat("inputbuffer"), 1);
        EXPECT_EQ(Stat("logins"), 0);
        EXPECT_EQ(server.State(), TServerState::Failed);
        EXPECT_EQ(server.LastError().substr(0, 13), "Error No: 1  ") << server.LastError();
        ASSERT_EQ(listener_.Outcomes().size(), 1u);
        ASSERT_TRUE(listener_.Outcomes()[0].Failure.has_value());
        EXPECT_EQ(listener_.Outcomes()[0].Failure->Stage, TPollStage::Snapshot);
        EXPECT_EQ(TraceRows(server), 0);
    }
}

TEST_F(PollTest, PollWithoutBlockingClosesTheIntervalAtTheServersTime) {
    TServerInfo& server = ReadyServer();
    AddBlockingPair();
    PollNow(server);
    Command("process remove 72");
    Command("stats reset");

    // Milliseconds are stripped because the stored end time has none, as checked below, so it may
    // fall up to a second before the raw reading.
    const TDateTime before =
        StripMilliseconds(TSqlField::FromText(Command("clock now")).AsDateTime());
    const TProcessList snapshot = PollNow(server);
    const TDateTime after = TSqlField::FromText(Command("clock now")).AsDateTime();

    EXPECT_TRUE(snapshot.Empty());
    EXPECT_EQ(Stat("getdate"), 1);
    // Only the earlier blocking poll wrote rows; the poll without blocking adds none.
    EXPECT_EQ(TraceRows(server), 2);
    const auto intervals =
        QueryFile(HistoryFile(server), "select begintime, endtime, processnum from monitorinfo");
    ASSERT_EQ(intervals.size(), 1u);
    const TDateTime end = std::stod(intervals[0][1]);
    EXPECT_GE(SecondsDiff(end, before), -0.001);
    EXPECT_LE(SecondsDiff(end, after), 0.001);
    EXPECT_EQ(DecodeDateTime(end).millisecond, 0);
    EXPECT_EQ(intervals[0][2], "2");
}

TEST_F(PollTest, ShowLatestHandsEachFinishedPollOverOnce) {
    TServerInfo& server = ReadyServer();
    AddBlockingPair();
    // No poll has finished yet, so there is nothing to hand over.
    EXPECT_FALSE(server.ShowLatest());
    server.Poll();

    EXPECT_TRUE(server.ShowLatest());
    EXPECT_FALSE(server.ShowLatest());
    ASSERT_EQ(listener_.Snapshots().size(), 1u);
    EXPECT_EQ(listener_.Snapshots()[0].Count(), 2);
    // The manual clock never moved, so the last poll, the last hand-over and now are the same
    // instant.
    EXPECT_EQ(server.LastShown(), server.LastPoll());
    EXPECT_EQ(server.LastPoll(), clock_.Now());
}

TEST_F(PollTest, FailingBlockingQuery) {
    struct Case {
        bool autoReconnect;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.autoReconnect ? "AutoReconnect on" : "AutoReconnect off");
        SetOptions([&](TOption& o) { o.AutoReconnect = c.autoReconnect; });
        // Removing the log file lets each case check afresh whether an error was logged.
        std::filesystem::remove(options_.LogFile);
        Command("process clear");
        AddBlockingPair();
        // Each case gets a new server, connected after the options of that case are set.
        TServerInfo& server = ReadyServer();
        StartMonitoring(server);
        // Puts an error with this message on the simulator's next blocking query; the tick below
        // polls into it.
        Command("fault error 1 208 Invalid object name 'sysprocesses'.");
        listener_.Clear();

        Tick(server, 2, true);

        const std::string message = "Invalid object name 'sysprocesses'.";
        if (c.autoReconnect) {
            EXPECT_TRUE(server.Monitoring());
            EXPECT_EQ(server.State(), TServerState::Ready);
            EXPECT_EQ(server.LastError(), "");
            // Each log entry holds a tab, the bracketed server name, the error number, a tab, the
            // message and a blank line.
            EXPECT_NE(ReadWholeFile(options_.LogFile)
                          .find("\t[" + ServerName() + "] 0x00000001\t" + message + "\r\n\r\n"),
                      std::string::npos);
            // The next poll runs on the same connection and counts the events from zero.
            Tick(server, 2, true);
            const std::optional<TProcessList> snapshot = server.TakeLatest();
            ASSERT_TRUE(snapshot.has_value());
            EXPECT_TRUE(Row(*snapshot, 72).newblocking);
            EXPECT_EQ(Row(*snapshot, 72).dt, 0);
        } else {
            EXPECT_FALSE(server.Monitoring());
            EXPECT_EQ(server.State(), TServerState::Failed);
            // Without auto-reconnect, the error is kept as LastError, the listener hears one
            // "monitoring off" and one "close history", and no log file is written.
            EXPECT_EQ(server.LastError(), "Error No: 0  " + message);
            EXPECT_EQ(listener_.Count("monitoring off"), 1);
            EXPECT_EQ(listener_.Count("close history"), 1);
            EXPECT_FALSE(FileExists(options_.LogFile));
            // Parked: the ticker no longer sleeps on the clock, so moving it on polls nothing.
            ASSERT_TRUE(WaitUntil([&] { return clock_.Sleepers() == 0; }));
            const uint64_t polls = server.PollCount();
            clock_.Advance(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            EXPECT_EQ(server.PollCount(), polls);
        }
        // Stops monitoring so the next case starts with no ticker running.
        server.SetMonitoring(false);
    }
}

}  // namespace
}  // namespace quenvar::test
