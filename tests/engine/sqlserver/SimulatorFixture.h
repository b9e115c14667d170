#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/sqlserver/ConnectionProperties.h"
#include "engine/sqlserver/SqlField.h"
#include "platform/DateTime.h"
#include "simserver/SimServer.h"

namespace quenvar::test {

// A SQL Server simulator on a free loopback port for one test, with the logins the tests use:
// sa/demo (sysadmin) and monitor/demo (not sysadmin).
class SimulatorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = server_.Start("127.0.0.1", 0);
        Command("login add sa demo sysadmin");
        Command("login add monitor demo user");
    }

    // One control line; a reply other than "ok ..." fails the test.
    std::string Command(const std::string& line) {
        std::string reply = server_.Command(line);
        EXPECT_EQ(reply.substr(0, 2), "ok") << line << " -> " << reply;
        return reply.size() > 3 ? reply.substr(3) : std::string();
    }

    std::string ServerName() const { return "127.0.0.1," + std::to_string(port_); }

    TConnectionProperties Login(const std::string& login, const std::string& password) const {
        TConnectionProperties p;
        p.ServerName = ServerName();
        p.AuthenticationMode = 1;
        p.LoginName = login;
        p.Password = password;
        p.ConectionTimeOut = 20;
        p.ExecutionTimeOut = 60;
        return p;
    }

    TDateTime ServerNow() { return TSqlField::FromText(Command("clock now")).AsDateTime(); }

    // "YYYY-MM-DD HH:MM:SS.mmm" of a server time seconds ago, with the given milliseconds.
    std::string ServerTimeAgo(double seconds, int milliseconds) {
        DateTimeParts parts = DecodeDateTime(IncSeconds(ServerNow(), -seconds));
        char text[40];
        std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%03d", parts.year,
                      parts.month, parts.day, parts.hour, parts.minute, parts.second, milliseconds);
        return text;
    }

    qsim::SimServer server_;
    uint16_t port_ = 0;
};

}  // namespace quenvar::test
