/*
 * Sets up the demo. For each entry of kDemoServers it starts a simulator on loopback and gives it
 * connection settings pointing at the port the simulator reports. It places the server under a
 * top-level group node created on first use. It then saves the tree as the server list file and
 * changes a few fields of the live Options.
 */
#include "DesktopDemo.h"

#include "engine/monitor/ServerInfo.h"
#include "engine/monitor/ServerList.h"
#include "engine/options/Options.h"
#include "engine/serverlist/ServerListFile.h"
#include "engine/servertree/TreeImages.h"
#include "engine/servertree/TreeNodes.h"
#include "platform/Guid.h"
#include "simserver/SimServer.h"

namespace quenvar::ui {

namespace {

// Seconds of blocking before an alert in the demo.
constexpr int kDemoAlertSeconds = 30;

struct DemoEntry {
    const char* group;
    const char* alias;
    bool lively;
};

// Only entries marked lively get StartDemo; the others just listen.
constexpr DemoEntry kDemoServers[] = {
    {"Production", "Demo SQL Server", true},
    {"Production", "Demo Sales", false},
    {"Test", "Demo Test", false},
};

TConnectionProperties DemoSettings(uint16_t port, const char* alias) {
    TConnectionProperties server;
    // Uses the host,port form of a SQL Server name.
    server.ServerName = "127.0.0.1," + std::to_string(port);
    server.AuthenticationMode = 1;
    server.LoginName = "sa";
    server.Password = "demo";
    server.RememberPassword = true;
    server.Alias = alias;
    server.NetworkPacketSize = 4096;
    server.ConectionTimeOut = 15;
    server.ExecutionTimeOut = 30;
    return server;
}

// Searches top-level nodes only, so the two "Production" entries share one group.
TTreeNode* GroupNamed(TTreeNodes& nodes, const std::string& name) {
    for (int i = 0; i < nodes.TopCount(); ++i)
        if (nodes.TopItem(i)->Text == name)
            return nodes.TopItem(i);
    return nodes.AddChild(nullptr, name, TreeImage::Group);
}

void ApplyDemoOptions() {
    // Starts from the current options so that only these four fields change.
    TOption demo = Options.Snapshot();
    demo.AutoStart = true;
    demo.AlertSetting = true;
    demo.AlertSeconds = kDemoAlertSeconds;
    demo.SentToSetting = false;
    Options.Replace(demo);
}

}  // namespace

// Defined here, where SimServer is complete, as destroying a unique_ptr to it requires.
DesktopDemo::DesktopDemo() = default;

DesktopDemo::~DesktopDemo() = default;

void DesktopDemo::Start(const std::string& serverListPath) {
    TTreeNodes nodes;
    TServerList servers;
    for (const DemoEntry& entry : kDemoServers) {
        auto simulator = std::make_unique<qsim::SimServer>();
        // The port Start returns is the one written into the settings.
        const uint16_t port = simulator->Start("127.0.0.1", 0);
        if (entry.lively)
            simulator->StartDemo();
        // Kept so the simulators run for as long as this object lives.
        simulators_.push_back(std::move(simulator));

        TServerInfo* server = servers.Add(NewGuidString());
        server->Settings = DemoSettings(port, entry.alias);
        nodes.AddChild(GroupNamed(nodes, entry.group), server->DisplayName(), TreeImage::None,
                       server);
    }
    // Written before the options change, so a throw from any step leaves the options untouched.
    // Simulators already started stay in simulators_.
    TServerListFile(serverListPath).SaveServerListFile(nodes);
    ApplyDemoOptions();
}

}  // namespace quenvar::ui
