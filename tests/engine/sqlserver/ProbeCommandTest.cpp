#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "SimulatorFixture.h"

extern char** environ;

namespace quenvar::test {
namespace {

struct ProbeRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs quenvar-monitor with the arguments. With stopAfter set, sends SIGTERM once stdout holds
// that text. Generous deadline: the machine may be busy.
class ProbeProcess {
public:
    explicit ProbeProcess(std::vector<std::string> args) {
        args.insert(args.begin(), QUENVAR_MONITOR_PATH);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int outPipe[2], errPipe[2];
        EXPECT_EQ(pipe(outPipe), 0);
        EXPECT_EQ(pipe(errPipe), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
        posix_spawn_file_actions_addclose(&actions, outPipe[0]);
        posix_spawn_file_actions_addclose(&actions, errPipe[0]);
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(outPipe[1]);
        close(errPipe[1]);
        out_ = outPipe[0];
        err_ = errPipe[0];
    }

    ~ProbeProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
        close(err_);
    }

    ProbeRun Wait(const std::string& stopAfter = {}) {
        ProbeRun run;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool outOpen = true, errOpen = true, stopped = false;
        while ((outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
            pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
            if (poll(fds, 2, 200) <= 0)
                continue;
            outOpen = outOpen && Drain(fds[0], run.out);
            errOpen = errOpen && Drain(fds[1], run.err);
            if (!stopAfter.empty() && !stopped && run.out.find(stopAfter) != std::string::npos) {
                kill(pid_, SIGTERM);
                stopped = true;
            }
        }
        int status = 0;
        if (waitpid(pid_, &status, 0) == pid_) {
            pid_ = -1;
            run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return run;
    }

private:
    static bool Drain(const pollfd& fd, std::string& into) {
        if (!(fd.revents & (POLLIN | POLLHUP)))
            return true;
        char buffer[4096];
        ssize_t n = read(fd.fd, buffer, sizeof(buffer));
        if (n <= 0)
            return false;
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

class ProbeCommandTest : public SimulatorFixture {
protected:
    std::vector<std::string> Args(const std::string& login, const std::string& password) {
        return {"probe", "--server", ServerName(), "--login", login, "--password", password};
    }
};

TEST_F(ProbeCommandTest, PrintsTheBlockingSnapshotAsATable) {
    Command(
        R"(process add {"spid":51,"hostname":"app1","program_name":"Billing","loginame":"billing","cmd":"UPDATE"})");
    Command(
        R"(process add {"spid":52,"hostname":"app2","program_name":"Report","loginame":"reports","last_batch_ago":30})");
    Command("block 52 51");
    auto args = Args("sa", "demo");
    args.push_back("--once");
    ProbeRun run = ProbeProcess(args).Wait();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("  2 processes in blocking\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("spid  blocked by  host  program  login    database  seconds  status"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\n51    -           app1  Billing  billing  master"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\n52    51          app2  Report   reports  master"), std::string::npos)
        << run.out;
}

TEST_F(ProbeCommandTest, RunsUntilTerminatedAndSaysWhenThereIsNoBlocking) {
    auto args = Args("sa", "demo");
    args.insert(args.end(), {"--interval", "0.2"});
    ProbeProcess probe(args);
    ProbeRun run = probe.Wait("no blocking\n");
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("  no blocking\n"), std::string::npos) << run.out;
}

TEST_F(ProbeCommandTest, FailuresGiveOneLineAndTheirExitStatus) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        int exitStatus;
        const char* message;
    } cases[] = {
        {"wrong password", Args("sa", "wrong"), 1, "Login failed for user 'sa'"},
        {"not sysadmin", Args("monitor", "demo"), 3,
         "The user credentials supplied do not represent a member of the sysadmin role. Quenvar "
         "requires sysadmin privileges."},
        {"unknown flag", {"probe", "--server", ServerName(), "--bogus"}, 2, "unknown option"},
        {"missing value", {"probe", "--server"}, 2, "--server needs a value"},
        {"no login", {"probe", "--server", ServerName()}, 2, "--login"},
        {"unreachable server",
         {"probe", "--server", "127.0.0.1,1", "--windows", "--once"},
         1,
         "127.0.0.1,1: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto args = c.args;
        args.push_back("--once");
        ProbeRun run = ProbeProcess(args).Wait();
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace quenvar::test
