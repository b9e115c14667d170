/*
 * Checks TServerList lookup and deletion, how TServerInfo's tree-node text and image follow its
 * state, how history file names are built, and how TManualClock releases sleepers. Each test
 * builds its own objects, so no state is shared between them. The clock test needs each sleep to
 * have begun before the clock is advanced or the signal is woken, which WaitForSleeps ensures.
 */
#include <gtest/gtest.h>

#include <thread>

#include "ManualClock.h"
#include "engine/monitor/ServerInfo.h"
#include "engine/monitor/ServerList.h"
#include "engine/clock/WakeSignal.h"
#include "engine/servertree/TreeImages.h"

namespace quenvar {
namespace {

// Lookups trim blanks and fold ASCII case only, so two entries match "host\\sales" and the first
// one added (index 0) wins. After Delete(0) the old index 2 moves down to 1, and the lookup
// follows it.
TEST(ServerList, FindsByServerNameAndIdIgnoringAsciiCaseAndBlanks) {
    TServerList list;
    list.Add("{6F9619FF-8B86-4011-B42D-00C04FC964FF}")->Settings.ServerName = "Host\\Sales";
    list.Add("{A}")->Settings.ServerName = "Ünïcode";
    list.Add("{B}")->Settings.ServerName = "host\\sales";

    EXPECT_EQ(list.FindByServerName("  HOST\\SALES\t"), list.Items(0));
    EXPECT_EQ(list.FindByServerName("ünïcode"), nullptr);  // only ASCII letters fold
    EXPECT_EQ(list.FindByServerName("Host"), nullptr);
    EXPECT_EQ(list.IndexOfID(" {6f9619ff-8b86-4011-b42d-00c04fc964ff} "), 0);
    EXPECT_EQ(list.IndexOfID("{b}"), 2);
    EXPECT_EQ(list.IndexOfID("{C}"), -1);

    list.Delete(0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.FindByServerName("host\\sales"), list.Items(1));
    EXPECT_EQ(list.Items(0)->Owner(), &list);
}

TEST(ServerInfo, NodeTextAndImageFollowTheState) {
    struct Case {
        TServerState state;
        int image;
    };
    const Case cases[] = {
        {TServerState::Unverified, TreeImage::None},
        {TServerState::Ready, TreeImage::ServerActive},  // not verified yet
        {TServerState::PasswordNeeded, TreeImage::ServerPasswordNeeded},
        {TServerState::NotSysadmin, TreeImage::ServerNotSysadmin},
        {TServerState::Failed, TreeImage::ServerFailed},
    };
    // TServerInfo is built with no list, clock or listener, so only its node state is used here.
    TServerInfo server;
    server.Settings.ServerName = "host\\sales";
    // With no alias, the node shows the server name. Once Alias is set, each SetState call
    // refreshes the node, so the alias is shown in every state.
    server.RefreshNode();
    EXPECT_EQ(server.NodeText(), "host\\sales");
    server.Settings.Alias = "Sales";
    for (const Case& c : cases) {
        server.SetState(c.state);
        EXPECT_EQ(server.NodeImage(), c.image) << static_cast<int>(c.state);
        EXPECT_EQ(server.NodeText(), "Sales");
    }
}

TEST(ServerInfo, HistoryFileNameKeepsToTheHistoryFolder) {
    const std::string folder = TServerInfo::HistoryFileName("x");
    // HistoryFileName("x") ends in "x.data". Cutting those 6 characters leaves the folder prefix
    // that the other names are checked against.
    const std::string prefix = folder.substr(0, folder.size() - std::string("x.data").size());
    EXPECT_EQ(TServerInfo::HistoryFileName("host\\instance"), prefix + "host.instance.data");
    // Both '\\' and '/' become '.', so "../up" turns into "...up" and the name stays a plain file
    // name inside the folder.
    EXPECT_EQ(TServerInfo::HistoryFileName("../up"), prefix + "...up.data");
}

TEST(ManualClock, SleepersWakeWhenTheTimeComesOrWhenWoken) {
    TManualClock clock(45000.5);
    TWakeSignal signal;
    bool woken = true;
    std::thread sleeper([&] { woken = clock.SleepFor(std::chrono::seconds(2), signal); });
    // Waiting for the first sleep to begin makes sure the Advance calls below act on a sleeper
    // that is really waiting.
    ASSERT_TRUE(clock.WaitForSleeps(1));
    clock.Advance(1.999);
    EXPECT_EQ(clock.Sleepers(), 1);
    // The total reaches exactly 2 s, so SleepFor returns false: it ended on time, not by a wake.
    clock.Advance(0.001);
    sleeper.join();
    EXPECT_FALSE(woken);

    std::thread interrupted([&] { woken = clock.SleepFor(std::chrono::hours(1), signal); });
    // The sleep count adds up over the clock's life, so the second sleep is number 2.
    ASSERT_TRUE(clock.WaitForSleeps(2));
    signal.Wake();
    interrupted.join();
    EXPECT_TRUE(woken);
    EXPECT_EQ(clock.Sleepers(), 0);
}

}  // namespace
}  // namespace quenvar
