// The protocol as a raw TDS client sees it: login, cancelling, large replies, prepared
// statements, closing connections, many connections at once and malformed input.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "SimServerFixture.h"
#include "TdsTestClient.h"
#include "net/ThreadStart.h"

namespace qsim::test {
namespace {

using namespace std::chrono_literals;

constexpr uint16_t kDoneMore = 0x01;
constexpr uint16_t kDoneError = 0x02;
constexpr uint16_t kDoneAttention = 0x20;
constexpr const char* kGetDate = "SELECT getdate() as ct";

class SimServerProtocolTest : public SimServerFixture {};

TEST_F(SimServerProtocolTest, LoginReplyCarriesTheSpidAndTheNegotiatedPacketSize) {
    TdsTestClient client(port_);
    const DecodedReply login = client.Login("sa", "demo", 8192);
    EXPECT_TRUE(login.loginAck);
    EXPECT_TRUE(login.errors.empty());
    EXPECT_GE(login.spid, 51);
    EXPECT_EQ(login.packetSizeChange, "8192");
    ASSERT_FALSE(login.dones.empty());
    EXPECT_EQ(login.dones.back().status, 0);

    client.SendBatch("select @@spid");
    const DecodedReply spid = client.ReadReply();
    EXPECT_EQ(spid.spid, login.spid);
    ASSERT_EQ(spid.rows.size(), 1u);
    EXPECT_EQ(spid.rows[0][0], std::to_string(login.spid));

    TdsTestClient refused(port_);
    const DecodedReply failure = refused.Login("sa", "not-the-password");
    EXPECT_FALSE(failure.loginAck);
    ASSERT_EQ(failure.errors.size(), 1u);
    EXPECT_EQ(failure.errors[0].number, 18456);
    EXPECT_TRUE(refused.WaitClosed(30s));
}

TEST_F(SimServerProtocolTest, AttentionDuringAHeldBackReplyIsAcknowledgedInTwoMessages) {
    TdsTestClient client(port_);
    client.Login("sa", "demo");
    Control("fault delay 1 60000");
    client.SendBatch(kGetDate);
    client.SendAttention();

    const DecodedReply cancelled = client.ReadReply();
    EXPECT_TRUE(cancelled.rows.empty());
    ASSERT_EQ(cancelled.dones.size(), 1u);
    EXPECT_EQ(cancelled.dones[0].status & kDoneAttention, 0);
    const DecodedReply acknowledgement = client.ReadReply();
    ASSERT_EQ(acknowledgement.dones.size(), 1u);
    EXPECT_EQ(acknowledgement.dones[0].status & kDoneAttention, kDoneAttention);

    // The connection goes on, with nothing of the cancelled reply left over.
    client.SendBatch("select @@spid");
    const DecodedReply next = client.ReadReply();
    ASSERT_EQ(next.columns.size(), 1u);
    EXPECT_EQ(next.rows.size(), 1u);

    // An attention that comes after the reply was sent is acknowledged on its own.
    client.SendAttention();
    const DecodedReply late = client.ReadReply();
    ASSERT_EQ(late.dones.size(), 1u);
    EXPECT_EQ(late.dones[0].status & kDoneAttention, kDoneAttention);
}

TEST_F(SimServerProtocolTest, HeldBackReplyArrivesWholeWhenNotCancelled) {
    TdsTestClient client(port_);
    client.Login("sa", "demo");
    Control("fault delay 1 200");
    client.SendBatch(kGetDate);
    const DecodedReply reply = client.ReadReply();
    EXPECT_EQ(reply.rows.size(), 1u);
}

TEST_F(SimServerProtocolTest, RepliesAreSplitAtTheNegotiatedPacketSize) {
    Control(R"(process add {"spid":71,"hostname":"HEAD"})");
    for (int spid = 72; spid < 72 + 300; ++spid) {
        Control("process add {\"spid\":" + std::to_string(spid) + ",\"hostname\":\"H\"}");
        Control("block " + std::to_string(spid) + " 71");
    }
    TdsTestClient client(port_);
    client.Login("sa", "demo", 512);
    client.SendBatch(Template("GetProcessBlocking"));
    const DecodedReply reply = client.ReadReply();
    EXPECT_EQ(reply.rows.size(), 301u);
    EXPECT_GT(reply.packets, 100u);
    EXPECT_LE(reply.largestPacket, 512u);
    ASSERT_FALSE(reply.dones.empty());
    EXPECT_EQ(reply.dones.back().count, 301u);
}

TEST_F(SimServerProtocolTest, PreparedStatementsKeepTheirHandlesPerSession) {
    TdsTestClient client(port_);
    client.Login("sa", "demo");
    using P = TdsTestClient::Parameter;

    client.SendRpc(13,
                   {P{"@handle", {}, {}, true}, P{"@params", "", {}}, P{"@stmt", kGetDate, {}}});
    const DecodedReply prepexec = client.ReadReply();
    EXPECT_EQ(prepexec.rows.size(), 1u);
    ASSERT_EQ(prepexec.returnValues.size(), 1u);
    const std::string handle = prepexec.returnValues[0].second;
    EXPECT_EQ(prepexec.returnStatuses, std::vector<int32_t>{0});
    ASSERT_FALSE(prepexec.dones.empty());
    EXPECT_EQ(prepexec.dones.back().token, 0xFE);
    for (size_t i = 0; i + 1 < prepexec.dones.size(); ++i) {
        EXPECT_EQ(prepexec.dones[i].status & kDoneMore, kDoneMore);
    }

    client.SendRpc(12, {P{"", {}, std::stoi(handle)}});
    EXPECT_EQ(client.ReadReply().rows.size(), 1u);
    client.SendRpc(15, {P{"", {}, std::stoi(handle)}});
    const DecodedReply unprepare = client.ReadReply();
    EXPECT_TRUE(unprepare.errors.empty());

    client.SendRpc(12, {P{"", {}, std::stoi(handle)}});
    const DecodedReply gone = client.ReadReply();
    ASSERT_EQ(gone.errors.size(), 1u);
    EXPECT_EQ(gone.errors[0].number, 8179);
    EXPECT_EQ(gone.dones.back().status & kDoneError, kDoneError);

    // The statement is sp_executesql's first parameter whatever its name (tedious: @statement).
    client.SendRpc(10, {P{"@statement", kGetDate, {}}});
    EXPECT_EQ(client.ReadReply().rows.size(), 1u);
}

TEST_F(SimServerProtocolTest, FaultDropAndKillCloseConnections) {
    TdsTestClient victim(port_);
    const int16_t victimSpid = static_cast<int16_t>(victim.Login("sa", "demo").spid);
    TdsTestClient killer(port_);
    killer.Login("sa", "demo");
    killer.SendBatch("KILL " + std::to_string(victimSpid));
    const DecodedReply killed = killer.ReadReply();
    EXPECT_TRUE(killed.errors.empty());
    EXPECT_TRUE(victim.WaitClosed(30s));

    std::vector<std::unique_ptr<TdsTestClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<TdsTestClient>(port_));
        clients.back()->Login("sa", "demo");
    }
    EXPECT_EQ(server_.Command("fault drop"), "ok");
    for (const auto& client : clients) {
        EXPECT_TRUE(client->WaitClosed(30s));
    }
    EXPECT_TRUE(killer.WaitClosed(30s));

    TdsTestClient after(port_);
    EXPECT_TRUE(after.Login("sa", "demo").loginAck);
}

// A monitoring session holds one connection per server; benchmarks run 200 of them at once.
TEST_F(SimServerProtocolTest, TwoHundredConcurrentSessionsEachRunAQuery) {
    AddBlockingChain();
    const std::string query = Template("GetProcessBlocking");
    constexpr int kSessions = 200;
    std::latch allLoggedIn(kSessions);
    std::atomic<int> succeeded{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kSessions; ++i) {
        threads.emplace_back([&] {
            bool arrived = false;
            try {
                TdsTestClient client(port_);
                const bool loggedIn = client.Login("sa", "demo").loginAck;
                arrived = true;
                allLoggedIn.arrive_and_wait();  // every session is open at this point
                client.SendBatch(query);
                if (loggedIn && client.ReadReply().rows.size() == 3) {
                    ++succeeded;
                }
            } catch (const std::exception& e) {
                if (!arrived) {
                    allLoggedIn.count_down();
                }
                ADD_FAILURE() << e.what();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(succeeded.load(), kSessions);
}

std::vector<uint8_t> Packet(uint8_t type, size_t length, size_t body) {
    std::vector<uint8_t> bytes = {
        type, 0x01, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0, 0, 1, 0};
    bytes.resize(8 + body, 0x20);
    return bytes;
}

TEST_F(SimServerProtocolTest, MalformedInputClosesOnlyThatConnection) {
    TdsTestClient bystander(port_);
    bystander.Login("sa", "demo");

    struct Case {
        const char* what;
        bool loggedIn;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"length below the header", false, Packet(0x12, 3, 0)},
        {"SQL batch before login", false, Packet(0x01, 20, 12)},
        {"truncated LOGIN7", false, Packet(0x10, 40, 32)},
        {"LOGIN7 with offsets past the end", false,
         [] {
             auto p = Packet(0x10, 8 + 94, 94);
             p[8] = 94;  // length field
             p[8 + 1] = 0;
             p[8 + 2] = 0;
             p[8 + 3] = 0;
             p[8 + 4] = 4;
             p[8 + 7] = 0x74;   // TDS 7.4
             p[8 + 40] = 0x50;  // user name at offset 0x2020, 0x50 characters
             p[8 + 42] = 0x50;
             return p;
         }()},
        {"packet larger than negotiated", true, Packet(0x01, 5000, 4992)},
        {"batch text of odd length", true,
         [] {
             auto p = Packet(0x01, 8 + 4 + 3, 7);
             p[8] = 4;  // empty ALL_HEADERS, then three bytes of text
             p[9] = p[10] = p[11] = 0;
             return p;
         }()},
        {"unknown message type", true, Packet(0x55, 8, 0)},
    };
    for (const Case& c : cases) {
        TdsTestClient client(port_);
        if (c.loggedIn) {
            client.Login("sa", "demo");
        }
        client.SendRaw(c.bytes);
        EXPECT_TRUE(client.WaitClosed(30s)) << c.what;
    }

    // A malformed RPC is answered with an error and the connection stays.
    TdsTestClient rpc(port_);
    rpc.Login("sa", "demo");
    const std::vector<uint8_t> badRpc = {4, 0, 0, 0, 0xFF, 0xFF, 10, 0, 0, 0, 0, 0, 0xF3, 0};
    rpc.SendMessage(0x03, badRpc);
    const DecodedReply error = rpc.ReadReply();
    ASSERT_EQ(error.errors.size(), 1u);
    EXPECT_EQ(error.errors[0].number, 8009);
    rpc.SendBatch(kGetDate);
    EXPECT_EQ(rpc.ReadReply().rows.size(), 1u);

    bystander.SendBatch(kGetDate);
    EXPECT_EQ(bystander.ReadReply().rows.size(), 1u);
}

// One failed thread start (the system out of threads) refuses that one connection; the
// simulator goes on accepting.
TEST_F(SimServerProtocolTest, FailedThreadStartRefusesOnlyThatConnection) {
    TdsTestClient bystander(port_);
    bystander.Login("sa", "demo");

    test_hooks::FailThreadStarts(1);
    TdsTestClient refused(port_);
    EXPECT_TRUE(refused.WaitClosed(10s));
    test_hooks::FailThreadStarts(0);

    TdsTestClient next(port_);
    EXPECT_TRUE(next.Login("sa", "demo").loginAck);
    bystander.SendBatch(kGetDate);
    EXPECT_EQ(bystander.ReadReply().rows.size(), 1u);
}

// As a server does: a connection that has not logged in within the login time-out is closed,
// whether it says nothing, stops in the middle of a packet or stops after PRELOGIN. A session
// that logged in may idle as long as it likes.
TEST_F(SimServerProtocolTest, ConnectionsThatDoNotLogInInTimeAreClosed) {
    server_.SetLoginTimeout(400ms);
    const auto start = std::chrono::steady_clock::now();
    TdsTestClient silent(port_);
    TdsTestClient halfPacket(port_);
    const std::vector<uint8_t> halfHeader = {0x12, 0x01, 0x00};
    halfPacket.SendRaw(halfHeader);
    TdsTestClient afterPreLogin(port_);
    const std::vector<uint8_t> prelogin = {0x00, 0x00, 0x0B, 0x00, 0x06, 0x01, 0x00, 0x11, 0x00,
                                           0x01, 0xFF, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
    afterPreLogin.SendMessage(0x12, prelogin);
    TdsTestClient loggedIn(port_);
    loggedIn.Login("sa", "demo");

    EXPECT_TRUE(silent.WaitClosed(10s));
    EXPECT_TRUE(halfPacket.WaitClosed(10s));
    EXPECT_TRUE(afterPreLogin.WaitClosed(10s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 8s);

    std::this_thread::sleep_for(600ms);
    loggedIn.SendBatch(kGetDate);
    EXPECT_EQ(loggedIn.ReadReply().rows.size(), 1u);
}

// Before login a message may not grow beyond 64 KB: a connection that sends a larger PRELOGIN
// is closed instead of making the server hold up to 64 MB.
TEST_F(SimServerProtocolTest, PreLoginMessagesAreCappedAt64KB) {
    TdsTestClient client(port_);
    std::vector<uint8_t> packet(4096, 0x20);
    packet[0] = 0x12;  // PRELOGIN
    packet[1] = 0x00;  // not the end of the message
    packet[2] = 0x10;  // length 4096
    packet[3] = 0x00;
    try {
        for (int i = 0; i < 20; ++i) {
            client.SendRaw(packet);
        }
    } catch (const std::exception&) {
        // the server may close while the packets still go out
    }
    EXPECT_TRUE(client.WaitClosed(5s));
}

// A session whose reply is held back (fault delay) is running its request: sysprocesses
// shows it "running" its command, not sleeping.
TEST_F(SimServerProtocolTest, HeldBackReplyShowsTheSessionRunning) {
    TdsTestClient client(port_);
    const int spid = client.Login("sa", "demo").spid;
    auto row = [&]() -> nlohmann::json {
        const std::string reply = server_.Command("processes");
        for (const auto& process : nlohmann::json::parse(reply.substr(3))) {
            if (process["spid"] == spid) {
                return process;
            }
        }
        return nullptr;
    };
    Control("fault delay 1 2000");
    client.SendBatch(kGetDate);
    bool running = false;
    for (int i = 0; i < 150 && !running; ++i) {
        const auto process = row();
        running = process["status"] == "running" && process["cmd"] == "SELECT";
        if (!running) {
            std::this_thread::sleep_for(10ms);
        }
    }
    EXPECT_TRUE(running) << row().dump();
    EXPECT_EQ(client.ReadReply().rows.size(), 1u);
    EXPECT_EQ(row()["status"], "sleeping");
    EXPECT_EQ(row()["cmd"], "AWAITING COMMAND");
}

}  // namespace
}  // namespace qsim::test
