#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TempProfile.h"
#include "simserver/SimServer.h"

namespace qsim::test {

// A simulator started in-process on a free loopback port, with a private HOME so that the
// client programs read no configuration of the machine's user.
class SimServerFixture : public ::testing::Test {
protected:
    void SetUp() override { port_ = server_.Start("127.0.0.1", 0); }
    void TearDown() override { server_.Stop(); }

    // Runs a control command that must succeed; returns its reply.
    std::string Control(const std::string& line) {
        const std::string reply = server_.Command(line);
        EXPECT_EQ(reply.rfind("ok", 0), 0u) << line << " -> " << reply;
        return reply;
    }

    // The chain 51 <- 52 <- 53 (53 waits for 52, which waits for 51) plus an idle process.
    void AddBlockingChain() {
        Control(
            R"(process add {"spid":51,"hostname":"APPSRV01","program_name":"OrderService","inputbuffer":"UPDATE dbo.Orders SET Status = 2"})");
        Control(R"(process add {"spid":52,"hostname":"WEB-03","program_name":"Shop"})");
        Control(R"(process add {"spid":53,"hostname":"WEB-04","program_name":"Shop"})");
        Control(R"(process add {"spid":60,"hostname":"IDLE-01"})");
        Control("block 52 51");
        Control("block 53 52");
    }

    // The text of a template of the engine's SQL template store, lines joined with "\n".
    static std::string Template(const std::string& name) {
        std::ifstream in(QUENVAR_SQL_TEMPLATES);
        std::string text;
        bool inside = false;
        for (std::string line; std::getline(in, line);) {
            if (line == "[" + name + "].[END]") {
                break;
            }
            if (inside) {
                text += (text.empty() ? "" : "\n") + line;
            }
            inside = inside || line == "[" + name + "].[BEGIN]";
        }
        EXPECT_FALSE(text.empty()) << "no template " << name;
        return text;
    }

    quenvar::test::TempProfile profile_;
    SimServer server_;
    uint16_t port_ = 0;
};

}  // namespace qsim::test
