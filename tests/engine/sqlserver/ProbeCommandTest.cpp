/*
 * Runs the quenvar-monitor probe command as a child process against the simulator fixture and
 * checks its stdout, stderr and exit status. ProbeProcess spawns the program with piped output,
 * standard input from /dev/null or a pseudo-terminal, and a controlled QUENVAR_PASSWORD. Its Wait
 * method polls both pipes until they close, types a password once a prompt appears or sends
 * SIGTERM once some text is printed, then reaps the child. PseudoTerminal supplies the terminal
 * for the password prompt and lets the test see what was echoed and whether echo is back on.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "SimulatorFixture.h"

// The parent's environment, copied by Environment with QUENVAR_PASSWORD filtered.
extern char** environ;

namespace quenvar::test {
namespace {

// exitStatus stays -1 if the child was not reaped; death by a signal is reported as 128 plus the
// signal number.
struct ProbeRun {
    int exitStatus = -1;
    std::string out;
    std::string err;
};

// Runs quenvar-monitor with the arguments, standard input from /dev/null or the given terminal,
// and an environment without QUENVAR_PASSWORD unless one is given. With stopAfter set, sends
// SIGTERM once stdout holds that text. Generous deadline: the machine may be busy.
class ProbeProcess {
public:
    // args is taken by value, so putting the program path in front leaves the caller's vector
    // alone. The char* arrays point into args and environment, which both live until after
    // posix_spawn.
    explicit ProbeProcess(std::vector<std::string> args, std::string password = {},
                          int terminal = -1) {
        args.insert(args.begin(), QUENVAR_MONITOR_PATH);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = Environment(password);
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        // Child stdout and stderr each get their own pipe, so the two streams are captured
        // separately.
        int outPipe[2], errPipe[2];
        EXPECT_EQ(pipe(outPipe), 0);
        EXPECT_EQ(pipe(errPipe), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The terminal descriptor is duplicated onto the child's fd 0; dup2 leaves the new
        // descriptor open across exec even though the slave was opened with O_CLOEXEC.
        if (terminal >= 0)
            posix_spawn_file_actions_adddup2(&actions, terminal, 0);
        else
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
        // The child drops the read ends. The parent closes the write ends after spawning, so reads
        // hit end of file once the child exits; otherwise Wait would never see the pipes close.
        posix_spawn_file_actions_addclose(&actions, outPipe[0]);
        posix_spawn_file_actions_addclose(&actions, errPipe[0]);
        // posix_spawn takes argv[0] as a path, with no PATH search, and uses default attributes.
        EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(outPipe[1]);
        close(errPipe[1]);
        out_ = outPipe[0];
        err_ = errPipe[0];
    }

    // A child not yet reaped by Wait is killed with SIGKILL and waited for, so no process outlives
    // the test.
    ~ProbeProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
        close(err_);
    }

    // Once stderr holds the prompt, the answer is typed on the terminal's other side.
    void AnswerPrompt(int terminalMaster, std::string prompt, std::string answer) {
        // Only stored here; Wait writes the answer once the prompt shows up on stderr.
        terminalMaster_ = terminalMaster;
        prompt_ = std::move(prompt);
        answer_ = std::move(answer);
    }

    ProbeRun Wait(const std::string& stopAfter = {}) {
        ProbeRun run;
        // Sixty seconds, so a busy machine does not fail the run.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool outOpen = true, errOpen = true, stopped = false;
        while ((outOpen || errOpen) && std::chrono::steady_clock::now() < deadline) {
            pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
            // On a 200 ms poll time-out or error, the loop goes round again so the deadline is
            // checked.
            if (poll(fds, 2, 200) <= 0)
                continue;
            // Once a pipe reports end of file it is not read again; the loop ends when both have
            // closed.
            outOpen = outOpen && Drain(fds[0], run.out);
            errOpen = errOpen && Drain(fds[1], run.err);
            if (!prompt_.empty() && run.err.find(prompt_) != std::string::npos) {
                EXPECT_EQ(write(terminalMaster_, answer_.data(), answer_.size()),
                          static_cast<ssize_t>(answer_.size()));
                // Clearing the prompt makes sure the answer is typed only once.
                prompt_.clear();
            }
            // The stopped flag limits this to a single SIGTERM, even as more output arrives.
            if (!stopAfter.empty() && !stopped && run.out.find(stopAfter) != std::string::npos) {
                kill(pid_, SIGTERM);
                stopped = true;
            }
        }
        int status = 0;
        if (waitpid(pid_, &status, 0) == pid_) {
            pid_ = -1;
            // For example, a child that dies of SIGTERM (15) gives 143, while one that catches it
            // and exits normally gives its own status.
            run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return run;
    }

private:
    // Returns false only when read gives end of file or an error. POLLHUP is included so the final
    // read that sees end of file happens. Each poll round takes at most 4096 bytes.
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

    // rfind at position 0 is a prefix test, so every inherited QUENVAR_PASSWORD entry is dropped.
    // An empty password means the child gets none.
    static std::vector<std::string> Environment(const std::string& password) {
        std::vector<std::string> environment;
        for (char** variable = environ; *variable; ++variable)
            if (std::string_view(*variable).rfind("QUENVAR_PASSWORD=", 0) != 0)
                environment.emplace_back(*variable);
        if (!password.empty())
            environment.push_back("QUENVAR_PASSWORD=" + password);
        return environment;
    }

    pid_t pid_ = -1;
    int terminalMaster_ = -1;
    std::string prompt_;
    std::string answer_;
    int out_ = -1;
    int err_ = -1;
};

// A pseudo-terminal: the program gets the slave side as its terminal, the test types on the
// master side and sees there what the terminal echoes.
class PseudoTerminal {
public:
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal. O_CLOEXEC keeps
    // both sides out of spawned children unless duplicated onto a standard descriptor.
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master_, 0);
        EXPECT_EQ(grantpt(master_), 0);
        EXPECT_EQ(unlockpt(master_), 0);
        slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(slave_, 0);
    }
    ~PseudoTerminal() {
        close(slave_);
        close(master_);
    }

    int Master() const { return master_; }
    int Slave() const { return slave_; }

    // What the terminal has shown so far.
    std::string Shown() const {
        std::string shown;
        char buffer[256];
        pollfd fd = {master_, POLLIN, 0};
        while (poll(&fd, 1, 0) > 0 && (fd.revents & POLLIN)) {
            ssize_t n = read(master_, buffer, sizeof(buffer));
            if (n <= 0)
                break;
            shown.append(buffer, static_cast<size_t>(n));
        }
        return shown;
    }

    // Reads the slave side's settings, which the program changes while it asks for the password.
    bool Echoes() const {
        termios settings{};
        return tcgetattr(slave_, &settings) == 0 && (settings.c_lflag & ECHO);
    }

private:
    int master_ = -1;
    int slave_ = -1;
};

class ProbeCommandTest : public SimulatorFixture {
protected:
    std::vector<std::string> Args(const std::string& login) {
        // The probe command line shared by the tests; callers append further options.
        return {"probe", "--server", ServerName(), "--login", login};
    }
};

// Process 52 is blocked by 51. With --once, the probe prints one snapshot and exits with status 0.
TEST_F(ProbeCommandTest, PrintsTheBlockingSnapshotAsATable) {
    Command(
        R"(process add {"spid":51,"hostname":"app1","program_name":"Billing","loginame":"billing","cmd":"UPDATE"})");
    Command(
        R"(process add {"spid":52,"hostname":"app2","program_name":"Report","loginame":"reports","last_batch_ago":30})");
    Command("block 52 51");
    auto args = Args("sa");
    args.push_back("--once");
    ProbeRun run = ProbeProcess(args, "demo").Wait();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The checks rely on the column widths, which follow the longest value in each column.
    EXPECT_NE(run.out.find("  2 processes in blocking\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("spid  blocked by  host  program  login    database  seconds  status"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\n51    -           app1  Billing  billing  master"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\n52    51          app2  Report   reports  master"), std::string::npos)
        << run.out;
}

// Wait sends SIGTERM once "no blocking" is printed. Exit status 0 shows the program ends normally
// on SIGTERM.
TEST_F(ProbeCommandTest, RunsUntilTerminatedAndSaysWhenThereIsNoBlocking) {
    auto args = Args("sa");
    args.insert(args.end(), {"--interval", "0.2"});
    ProbeProcess probe(args, "demo");
    ProbeRun run = probe.Wait("no blocking\n");
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("  no blocking\n"), std::string::npos) << run.out;
}

// The password on the command line shows in the process list: still taken, for scripts, but
// never without a warning.
TEST_F(ProbeCommandTest, APasswordOnTheCommandLineWorksWithAWarning) {
    // No environment password is passed, so only --password supplies it.
    auto args = Args("sa");
    args.insert(args.end(), {"--password", "demo", "--once"});
    ProbeRun run = ProbeProcess(args).Wait();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.out.find("  no blocking\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("warning: --password shows the password to every local user in the "
                           "process list; set QUENVAR_PASSWORD"),
              std::string::npos)
        << run.err;
}

// No password is in the environment, and standard input is the terminal, so the program must
// prompt. The prompt goes to stderr, and the answer with its newline is typed on the master side.
TEST_F(ProbeCommandTest, AsksForThePasswordOnATerminalWithoutEcho) {
    PseudoTerminal terminal;
    auto args = Args("sa");
    args.push_back("--once");
    ProbeProcess probe(args, {}, terminal.Slave());
    const std::string prompt = "Password for sa on " + ServerName() + ": ";
    probe.AnswerPrompt(terminal.Master(), prompt, "demo\n");
    ProbeRun run = probe.Wait();
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // Stderr holds the prompt and nothing else.
    EXPECT_EQ(run.err, prompt);
    EXPECT_NE(run.out.find("  no blocking\n"), std::string::npos) << run.out;
    // The master side shows what the terminal echoed, so the password must not be there.
    EXPECT_EQ(terminal.Shown().find("demo"), std::string::npos) << "the password was echoed";
    EXPECT_TRUE(terminal.Echoes()) << "the terminal's echo is back on";
}

// Exit status 1 is a failed login or connection, 3 is a missing sysadmin role, and 2 is a usage
// problem. Every failure writes exactly one line to stderr and nothing to stdout.
TEST_F(ProbeCommandTest, FailuresGiveOneLineAndTheirExitStatus) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string password;  // in QUENVAR_PASSWORD
        int exitStatus;
        const char* message;
    } cases[] = {
        {"wrong password", Args("sa"), "wrong", 1, "Login failed for user 'sa'"},
        {"not sysadmin", Args("monitor"), "demo", 3,
         "The user credentials supplied do not represent a member of the sysadmin role. Quenvar "
         "requires sysadmin privileges."},
        {"no password and no terminal", Args("sa"), "", 2,
         "no password: set QUENVAR_PASSWORD, or run on a terminal to be asked for it"},
        {"unknown flag", {"probe", "--server", ServerName(), "--bogus"}, "", 2, "unknown option"},
        {"missing value", {"probe", "--server"}, "", 2, "--server needs a value"},
        {"no login", {"probe", "--server", ServerName()}, "", 2, "--login"},
        {"unreachable server",
         {"probe", "--server", "127.0.0.1,1", "--windows", "--once"},
         "",
         1,
         "127.0.0.1,1: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto args = c.args;
        // --once goes on every row, even where the row already has it, so a row that succeeds by
        // mistake still ends.
        args.push_back("--once");
        ProbeRun run = ProbeProcess(args, c.password).Wait();
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace quenvar::test
