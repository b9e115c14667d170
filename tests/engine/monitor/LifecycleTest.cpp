#include <algorithm>

#include "MonitorTestSupport.h"
#include "engine/monitor/ServerList.h"
#include "engine/serverlist/ServerListStartup.h"
#include "engine/servertree/TreeImages.h"
#include "platform/FileUtil.h"

namespace quenvar::test {
namespace {

class LifecycleTest : public MonitorFixture {
protected:
    void AddBlockingPair() {
        Command(R"(process add {"spid":71,"hostname":"WS7","program_name":"Payroll"})");
        Command(R"(process add {"spid":72,"hostname":"WS12","program_name":"Reports"})");
        Command("block 72 71");
    }

    int TraceRows(const std::string& history) {
        return std::stoi(QueryFile(history, "select count(*) from traceinfo")[0][0]);
    }

    // Connections of clients to the simulator.
    int ClientSessions() {
        const std::string processes = Command("processes");
        int count = 0;
        for (size_t at = processes.find(kSession); at != std::string::npos;
             at = processes.find(kSession, at + 1))
            ++count;
        return count;
    }
    static constexpr const char* kSession = "\"session\":true";

    // Holds the reply to the next statement back and waits until a poll is waiting for it.
    void StartDelayedPoll(TServerInfo& server, int milliseconds) {
        Command("fault delay 1 " + std::to_string(milliseconds));
        clock_.Advance(options_.RefreshInterval);
        ASSERT_TRUE(WaitUntil([&] { return server.Polling(); }));
    }
};

TEST_F(LifecycleTest, VerificationOutcomes) {
    struct Case {
        const char* login;
        const char* password;
        TServerState state;
        std::string error;  // the start of LastError
    };
    const Case cases[] = {
        {"sa", "demo", TServerState::Ready, ""},
        {"monitor", "demo", TServerState::NotSysadmin,
         "The user credentials supplied do not represent a member of the sysadmin role. "
         "Quenvar requires sysadmin privileges."},
        {"sa", "wrong", TServerState::Failed, "Login failed"},
    };
    Command("clock utcoffset -5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.login + std::string("/") + c.password);
        listener_.Clear();
        TServerInfo& server = NewServer(Login(c.login, c.password));
        ConnectNow(server, true);

        EXPECT_EQ(server.State(), c.state);
        EXPECT_EQ(server.LastError().substr(0, c.error.size()), c.error);
        EXPECT_EQ(server.LastError().empty(), c.error.empty()) << server.LastError();
        EXPECT_TRUE(server.Interactive());
        EXPECT_FALSE(server.Refreshing());
        EXPECT_EQ(server.VerifiedAt(), clock_.Now());
        EXPECT_EQ(listener_.Count("connect done"), 1);
        EXPECT_EQ(listener_.Count("pages"), 1);
        EXPECT_TRUE(FileExists(HistoryFile(server)));
    }
    const TServerProperties properties = servers_[0]->Properties();
    EXPECT_EQ(properties.TimeZone, "GMT-5:00");
    EXPECT_EQ(properties.LoginName, "sa");
    EXPECT_FALSE(properties.ProductVersion.empty());
    EXPECT_FALSE(properties.Platform.empty());
    EXPECT_FALSE(properties.Collation.empty());
}

TEST_F(LifecycleTest, ConnectWhileConnectingDoesNothingAndTheNodeShowsTheAttempt) {
    TServerInfo& server = NewServer(Login("sa", "demo"));
    Command("stats reset");
    Command("fault delay 1 1500");

    server.Connect(false);
    EXPECT_TRUE(server.Refreshing());
    EXPECT_EQ(server.NodeText(), ServerName() + " (refreshing...)");
    EXPECT_EQ(server.NodeImage(), TreeImage::ServerActive);
    server.Connect(true);  // ignored: one attempt at a time
    server.WaitForConnect();

    EXPECT_EQ(server.State(), TServerState::Ready);
    EXPECT_EQ(Stat("logins"), 1);
    EXPECT_EQ(listener_.Count("connect done"), 1);
    std::vector<std::string> nodeEvents;
    for (const std::string& event : listener_.Events())
        if (event.rfind("node ", 0) == 0)
            nodeEvents.push_back(event);
    ASSERT_FALSE(nodeEvents.empty());
    EXPECT_EQ(nodeEvents.front(), "node " + ServerName() + " (refreshing...) | 1");
    EXPECT_EQ(nodeEvents.back(), "node " + ServerName() + " | 9");
    EXPECT_EQ(listener_.Events().back(), "connect done");
    EXPECT_EQ(server.NodeText(), ServerName());
    EXPECT_EQ(server.NodeImage(), TreeImage::ServerIdle);  // Ready, verified, not monitored

    ConnectNow(server);  // after the attempt a new one works
    EXPECT_EQ(listener_.Count("connect done"), 2);
    server.SetMonitoring(true);
    EXPECT_EQ(server.NodeImage(), TreeImage::ServerActive);
    EXPECT_EQ(listener_.Events().back(), "monitoring on");
    server.SetMonitoring(false);
}

TEST_F(LifecycleTest, AutoStartMonitorsAfterAFailedAndThenSuccessfulConnect) {
    SetOptions([](TOption& o) { o.AutoStart = true; });
    AddBlockingPair();
    TServerInfo& server = NewServer(Login("sa", "wrong"));
    ConnectNow(server);
    EXPECT_EQ(server.State(), TServerState::Failed);
    EXPECT_FALSE(server.Monitoring());

    server.Settings.Password = "demo";
    ConnectNow(server);

    EXPECT_EQ(server.State(), TServerState::Ready);
    EXPECT_TRUE(server.Monitoring());
    EXPECT_TRUE(WaitUntil([&] { return server.PollCount() >= 1; }));  // the first poll is at once
    server.SetMonitoring(false);
}

TEST_F(LifecycleTest, RefreshIntervalChangeTakesEffectOnTheNextTurn) {
    TServerInfo& server = ReadyServer();
    StartMonitoring(server);
    Tick(server, 2, true);

    SetOptions([](TOption& o) { o.RefreshInterval = 10; });
    Tick(server, 2, false);  // wakes when 2 s were due, reads 10 s and sleeps on
    EXPECT_EQ(server.PollCount(), 2u);
    clock_.Advance(7.9);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.PollCount(), 2u);
    Tick(server, 0.1, true);
    EXPECT_EQ(server.PollCount(), 3u);

    SetOptions([](TOption& o) { o.RefreshInterval = 2; });
    Tick(server, 2, true);
    EXPECT_EQ(server.PollCount(), 4u);
    server.SetMonitoring(false);
}

TEST_F(LifecycleTest, PauseHandshakeWaitsForThePollInProgress) {
    AddBlockingPair();
    TServerInfo& server = ReadyServer();
    StartMonitoring(server);
    StartDelayedPoll(server, 3000);

    server.SetPauseRequest(1);
    EXPECT_EQ(server.PauseRequest(), 1);  // not answered during a poll
    ASSERT_TRUE(server.WaitForPause(std::chrono::seconds(30)));
    EXPECT_EQ(server.PauseRequest(), 2);
    EXPECT_FALSE(server.Polling());
    EXPECT_EQ(server.PollCount(), 2u);
    EXPECT_EQ(server.State(), TServerState::Ready);

    clock_.Advance(10);  // paused: nothing is due
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(server.PollCount(), 2u);

    server.SetPauseRequest(0);  // the interval has passed: polls at once
    EXPECT_TRUE(WaitUntil([&] { return server.PollCount() == 3u; }));
    server.SetMonitoring(false);
    // A parked ticker answers a pause request too.
    EXPECT_TRUE(server.WaitForPause(std::chrono::seconds(30)));
}

// Deleting a server waits for its poll or connect attempt to end, then closes its connection
// and its history database: the held-back work is found finished, the server's session on the
// simulator gone and the history's write-ahead log removed, as SQLite does at the last close.
TEST_F(LifecycleTest, DeletingServersWhileThePollOrTheConnectAttemptIsHeldBack) {
    AddBlockingPair();
    TServerList list(clock_, &listener_);
    TServerInfo* polled = list.Add("{POLLED}");
    polled->Settings = Login("sa", "demo");
    ConnectNow(*polled);
    StartMonitoring(*polled);
    TServerInfo* connecting = list.Add("{CONNECTING}");
    connecting->Settings = Login("sa", "demo");
    const std::string history = HistoryFile(*polled);
    ASSERT_EQ(TraceRows(history), 2);
    ASSERT_TRUE(FileExists(history + "-wal"));
    ASSERT_EQ(ClientSessions(), 1);

    StartDelayedPoll(*polled, 1500);
    list.Delete(0);

    // (Before anything reads the file: a reader's connection leaves a log of its own.)
    EXPECT_FALSE(FileExists(history + "-wal")) << "the history database is still open";
    EXPECT_EQ(TraceRows(history), 4) << "the held poll did not finish before the server went";
    EXPECT_TRUE(WaitUntil([&] { return ClientSessions() == 0; }));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.IndexOfID("{CONNECTING}"), 0);

    Command("stats reset");
    Command("fault delay 1 1500");
    connecting->Connect(false);
    list.Clear();

    // The attempt logged in and ran its statements to the end, then its connection was closed.
    EXPECT_EQ(Stat("logins"), 1) << "the connect attempt did not finish before the server went";
    EXPECT_GE(Stat("batches") + Stat("rpcs"), 7);  // the sysadmin test and six properties
    EXPECT_TRUE(WaitUntil([&] { return ClientSessions() == 0; }));
    EXPECT_EQ(list.Count(), 0);
}

// A poll that fell due while a connect attempt held the connection, and was refused because a
// pause was asked or monitoring went off meanwhile, is still due when the ticker goes on.
TEST_F(LifecycleTest, APollRefusedAtTheGateIsStillDueWhenTheTickerGoesOn) {
    struct Case {
        const char* name;
        std::function<void(TServerInfo&)> refuse;
        std::function<void(TServerInfo&)> resume;
    };
    const Case cases[] = {
        {"pause asked, then cancelled",
         [](TServerInfo& server) { server.SetPauseRequest(1); },
         [](TServerInfo& server) {
             ASSERT_TRUE(server.WaitForPause(std::chrono::seconds(30)));
             server.SetPauseRequest(0);
         }},
        {"monitoring off, then on again",
         [](TServerInfo& server) { server.SetMonitoring(false); },
         [](TServerInfo& server) { server.SetMonitoring(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TServerInfo& server = ReadyServer();
        StartMonitoring(server);
        const uint64_t polls = server.PollCount();

        Command("fault delay 1 1000");
        server.Connect(false);  // holds the connection while its first reply is held back
        clock_.Advance(options_.RefreshInterval);
        ASSERT_TRUE(WaitUntil([&] { return clock_.Sleepers() == 0; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // at the gate by now
        c.refuse(server);
        server.WaitForConnect();
        const int64_t sleeps = clock_.SleepsBegun();
        c.resume(server);

        // The clock stands still: only a poll that is still due can run before the next sleep.
        ASSERT_TRUE(clock_.WaitForSleeps(sleeps + 1));
        EXPECT_EQ(server.PollCount(), polls + 1);
        server.SetMonitoring(false);
    }
}

// A server that stops answering holds a stop no longer than the statements' time-out.
TEST_F(LifecycleTest, ASilentServerHoldsAStopOnlyForTheStatementTimeOut) {
    AddBlockingPair();
    TServerList list(clock_, &listener_);
    TServerInfo* server = list.Add("{SILENT}");
    server->Settings = Login("sa", "demo");
    server->Settings.ExecutionTimeOut = 1;
    ConnectNow(*server);
    StartMonitoring(*server);

    Command("fault delay 100 600000");
    clock_.Advance(options_.RefreshInterval);
    ASSERT_TRUE(WaitUntil([&] { return server->Polling(); }));
    EXPECT_TRUE(list.PauseAll(std::chrono::seconds(30)));

    EXPECT_FALSE(server->Polling());
    EXPECT_EQ(server->State(), TServerState::Failed);
    EXPECT_EQ(server->LastError().substr(0, 13), "Error No: 0  ");
    Command("fault clear");
}

TEST_F(LifecycleTest, StatementTimeOutOfTheMonitor) {
    struct Case {
        int executionTimeOut;
        int statementTimeout;
    };
    const Case cases[] = {{0, TServerInfo::kUnlimitedStatementTimeout}, {1, 1}, {120, 120}};
    EXPECT_EQ(TServerInfo::kUnlimitedStatementTimeout, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executionTimeOut);
        TConnectionProperties settings = Login("sa", "demo");
        settings.ExecutionTimeOut = c.executionTimeOut;
        TServerInfo& server = NewServer(settings);
        ConnectNow(server);
        EXPECT_EQ(server.StatementTimeout(), c.statementTimeout);
    }
}

// Every report names the server it comes from by the ID it was created with.
TEST_F(LifecycleTest, ListenerCallsCarryTheReportingServersID) {
    AddBlockingPair();
    TServerList list(clock_, &listener_);
    for (const char* id : {"{FIRST}", "{SECOND}"}) {
        SCOPED_TRACE(id);
        listener_.Clear();
        TServerInfo* server = list.Add(id);
        server->Settings = Login("sa", "demo");
        ConnectNow(*server);
        StartMonitoring(*server);
        server->SetMonitoring(false);
        EXPECT_TRUE(server->ShowLatest());

        for (const char* event :
             {"connect done", "pages", "monitoring on", "poll done", "close history",
              "monitoring off", "snapshot 2"})
            EXPECT_EQ(listener_.Count(event), 1) << event;
        const std::vector<std::string> reporters = listener_.Reporters();
        EXPECT_EQ(std::count(reporters.begin(), reporters.end(), id),
                  static_cast<long>(reporters.size()));
    }
}

TEST_F(LifecycleTest, EditingAMonitoredServerWaitsForThePollBeforeResettingTheConnection) {
    AddBlockingPair();
    TServerInfo& server = ReadyServer();
    StartMonitoring(server);
    listener_.Clear();
    const long logins = Stat("logins");
    StartDelayedPoll(server, 1500);

    server.Settings.ExecutionTimeOut = 30;  // changed settings: the connection is made anew
    server.Connect(true);
    server.WaitForConnect();

    EXPECT_EQ(listener_.Count("state 4"), 0) << "a poll ran on a connection being reset";
    EXPECT_EQ(server.PollCount(), 2u);
    EXPECT_EQ(server.State(), TServerState::Ready);
    EXPECT_EQ(Stat("logins"), logins + 1);
    Tick(server, 2, true);
    EXPECT_EQ(server.State(), TServerState::Ready);
    EXPECT_EQ(server.LastError(), "");
    EXPECT_EQ(server.TakeLatest()->Count(), 2);
    server.SetMonitoring(false);
}

TEST_F(LifecycleTest, LoadingTheServerListConnectsTheServersThatNeedNoPassword) {
    TServerListFile file(profile_.Path("config/Server.xml"));
    {
        TServerList stored;
        TTreeNodes nodes;
        TTreeNode* group = nodes.AddChild(nullptr, "Microsoft SQL Server", TreeImage::Group);
        TServerInfo* remembered = stored.Add("{REMEMBERED}");
        remembered->Settings = Login("sa", "demo");
        nodes.AddChild(group, "Sales", TreeImage::None, remembered);
        TServerInfo* asking = stored.Add("{ASKING}");
        asking->Settings = Login("sa", "demo");
        asking->Settings.RememberPassword = false;
        nodes.AddChild(group, "Payroll", TreeImage::None, asking);
        file.SaveServerListFile(nodes);
    }
    Command("stats reset");
    TServerList servers(clock_, &listener_);
    TTreeNodes nodes;

    const TServerListLoad load = LoadAndConnectServers(file, servers, nodes);

    ASSERT_EQ(servers.Count(), 2);
    TServerInfo* remembered = servers.Items(servers.IndexOfID("{REMEMBERED}"));
    TServerInfo* asking = servers.Items(servers.IndexOfID("{ASKING}"));
    remembered->WaitForConnect();
    EXPECT_EQ(remembered->State(), TServerState::Ready);
    EXPECT_EQ(asking->State(), TServerState::PasswordNeeded);
    EXPECT_FALSE(asking->Refreshing());
    EXPECT_EQ(Stat("logins"), 1);
    EXPECT_EQ(load.Servers.size(), 2u);
}

}  // namespace
}  // namespace quenvar::test
